#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cstring.h"

// One file of a torrent.
class CFileEntry {
public:
    std::int32_t m_nIndex = 0;  // position among the torrent's entries
    CString m_strPath;          // folders and name joined by "/"; the name in single-file form
    CString m_strPathUtf8;      // from "path.utf-8"; empty in single-file form
    std::int64_t m_nLength = 0;
};

// An entry of the list: the list owns it; this reads like the owning pointer it stands for.
class CFileEntryPtr {
public:
    explicit CFileEntryPtr(CFileEntry* entry) : m_p(entry) {}
    CFileEntry* get() const { return m_p; }
    CFileEntry& operator*() const { return *m_p; }
    CFileEntry* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const CFileEntryPtr& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    CFileEntry* m_p;
};

// Entries in file order. They are stored in blocks of many entries rather than one
// allocation each, and never move: pointers to an entry stay valid until the list is
// cleared, whatever is appended.
class CFileEntryList {
public:
    // A new empty entry at the end.
    CFileEntry& Add() {
        if (m_nUsedInLast == m_nLastCapacity)
            AddBlock();
        CFileEntry& entry = m_blocks.back()[m_nUsedInLast++];
        m_order.emplace_back(&entry);
        return entry;
    }
    // Room for `count` entries in all.
    void reserve(size_t count) {
        m_order.reserve(count);
        m_nNextBlock = std::clamp(count - std::min(count, m_order.size()), kMinBlock, kMaxBlock);
    }
    // Deletes every entry and gives their memory back.
    void clear() {
        m_order = decltype(m_order)();
        m_blocks = decltype(m_blocks)();
        m_nUsedInLast = m_nLastCapacity = 0;
        m_nNextBlock = kMinBlock;
    }

    size_t size() const { return m_order.size(); }
    bool empty() const { return m_order.empty(); }
    const CFileEntryPtr* data() const { return m_order.data(); }
    auto begin() const { return m_order.cbegin(); }
    auto end() const { return m_order.cend(); }
    const CFileEntryPtr& operator[](size_t i) const { return m_order[i]; }
    const CFileEntryPtr& at(size_t i) const { return m_order.at(i); }
    const CFileEntryPtr& front() const { return m_order.front(); }
    const CFileEntryPtr& back() const { return m_order.back(); }

private:
    static constexpr size_t kMinBlock = 8;
    static constexpr size_t kMaxBlock = 4096;

    void AddBlock() {
        m_blocks.push_back(std::make_unique<CFileEntry[]>(m_nNextBlock));
        m_nLastCapacity = m_nNextBlock;
        m_nUsedInLast = 0;
        m_nNextBlock = std::min(m_nNextBlock * 2, kMaxBlock);
    }

    std::vector<std::unique_ptr<CFileEntry[]>> m_blocks;
    size_t m_nUsedInLast = 0;
    size_t m_nLastCapacity = 0;
    size_t m_nNextBlock = kMinBlock;
    std::vector<CFileEntryPtr> m_order;
};
