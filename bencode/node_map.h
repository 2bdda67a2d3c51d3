#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bencode/node_arena.h"
#include "bencode/node_array.h"

class INode;

// A dictionary key's bytes in 8 bytes: keys of up to 7 bytes (those of every file entry)
// sit inside, longer ones in the tree's arena behind their length, at a distance counted like
// CNodePtr's; so a key is made in its final place, never copied. Compares and converts like
// the text.
class CMapKey {
public:
    CMapKey() = default;
    CMapKey(std::string_view key, CNodeArena& arena);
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
    static constexpr size_t kTag = 7;  // kInline | length, or 0: bytes 0-3 hold the distance
    static constexpr unsigned char kInline = 0x80;

    alignas(4) unsigned char m_bytes[8] = {};
};

// One key and its value, read as a pair: `for (const auto& [key, value] : dict.m_map)`.
struct CMapEntry {
    CMapEntry(std::string_view key, INode* value, CNodeArena& arena)
        : first(key, arena), second(value) {}

    CMapKey first;
    CNodePtr second;
};

// An entry while its dictionary is open: the key's bytes in the input, and the value's place
// in the arena (CNodeArena::IndexOf).
struct CPendingEntry {
    const char* pKey;
    std::uint32_t nKeyLen;
    std::uint32_t nValue;

    std::string_view Key() const { return std::string_view(pKey, nKeyLen); }
};

// Map with exact byte-wise text keys (CMapStringToPtr's role) over entries in the tree's
// arena, which owns the values. Small dictionaries are searched linearly; large ones are
// sorted by key once and searched by halves, so hostile input stays near linear.
class CMapStringToPtr {
public:
    using Entry = CMapEntry;

    INode* Lookup(std::string_view key) const;
    // Takes the entries a parse gathered, in input order; of equal keys the last one wins
    // (the values it replaces stay in the arena until the tree is released). `entries` is
    // reordered on the way.
    void Assign(CPendingEntry* entries, size_t count, CNodeArena& arena);
    // Forgets every entry.
    void RemoveAll();
    size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }

    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    static constexpr size_t kSortThreshold = 16;

    CNodeArray<Entry> m_entries;  // sorted by key when larger than kSortThreshold
};
