#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "bencode/node_array.h"

class INode;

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

    using Entry = std::pair<std::string, std::unique_ptr<INode>>;
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    static constexpr size_t kIndexThreshold = 16;
    size_t Find(std::string_view key) const;

    CSmallArray<Entry, 2> m_entries;
    std::unique_ptr<std::unordered_map<std::string, size_t>> m_index;
};
