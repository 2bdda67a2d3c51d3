#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "bencode/node_array.h"

class INode;

// A dictionary key's bytes in 16 bytes: keys of up to 15 bytes (every key a torrent
// defines) sit inside, longer ones on the heap. Compares and converts like the text.
class CMapKey {
public:
    CMapKey() { m_bytes[kTag] = 0; }
    explicit CMapKey(std::string_view key);
    ~CMapKey() { Free(); }
    CMapKey(CMapKey&& other) noexcept { Take(other); }
    CMapKey& operator=(CMapKey&& other) noexcept {
        if (this != &other) {
            Free();
            Take(other);
        }
        return *this;
    }
    CMapKey(const CMapKey&) = delete;
    CMapKey& operator=(const CMapKey&) = delete;

    std::string_view View() const;
    // The read-only text operations of std::string.
    const char* data() const { return View().data(); }
    size_t size() const { return View().size(); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    char operator[](size_t i) const { return View()[i]; }
    size_t find(char c, size_t pos = 0) const { return View().find(c, pos); }
    size_t find(std::string_view s, size_t pos = 0) const { return View().find(s, pos); }
    std::string_view substr(size_t pos, size_t n = std::string_view::npos) const {
        return View().substr(pos, n);
    }
    int compare(std::string_view s) const { return View().compare(s); }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    friend bool operator==(const CMapKey& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const CMapKey& a, const char* b) { return a.View() == b; }
    friend bool operator==(const CMapKey& a, const std::string& b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const CMapKey& key) {
        return out << key.View();
    }

private:
    static constexpr size_t kTag = 15;       // inline length, or kOnHeap
    static constexpr char kOnHeap = '\x7f';  // then bytes 0-7: pointer, 8-11: length
    bool OnHeap() const { return m_bytes[kTag] == kOnHeap; }
    void Free();
    void Take(CMapKey& other);

    char m_bytes[16];
};

// Map with exact byte-wise text keys that owns its values (CMapStringToPtr's role).
// Torrent dictionaries are small, so entries sit in one array and are searched linearly;
// a hash index is added once a dictionary grows large, so hostile input stays linear.
class CMapStringToPtr {
public:
    CMapStringToPtr();
    ~CMapStringToPtr();
    CMapStringToPtr(const CMapStringToPtr&) = delete;
    CMapStringToPtr& operator=(const CMapStringToPtr&) = delete;

    INode* Lookup(std::string_view key) const;
    // Stores `value` under `key`; a value already there is deleted.
    void SetAt(std::string_view key, std::unique_ptr<INode> value);
    void RemoveAll();
    size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }

    using Entry = std::pair<CMapKey, std::unique_ptr<INode>>;
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    static constexpr size_t kIndexThreshold = 16;
    size_t Find(std::string_view key) const;

    CSmallArray<Entry, 2> m_entries;
    std::unique_ptr<std::unordered_map<std::string, size_t>> m_index;
};
