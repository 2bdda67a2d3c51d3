#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "torrent/entry_text.h"

// One file of a torrent. Its texts live in the pool of the list that holds it.
class CFileEntry {
public:
    std::int32_t m_nIndex = 0;  // position among the torrent's entries
    CEntryText m_strPath;       // folders and name joined by "/"; the name in single-file form
    CEntryText m_strPathUtf8;   // from "path.utf-8"; empty in single-file form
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

// Entries in file order. They are stored in a few blocks of many entries, and never move:
// pointers to an entry stay valid until the list is cleared, whatever is appended. The list
// also owns the bytes of its entries' texts. Reading it gives CFileEntryPtr values.
class CFileEntryList {
public:
    class const_iterator;

    CFileEntryList() = default;
    CFileEntryList(const CFileEntryList&) = delete;
    CFileEntryList& operator=(const CFileEntryList&) = delete;

    // A new empty entry at the end.
    CFileEntry& Add();
    // A text for one of this list's entries, valid until the list is cleared.
    CEntryText AddText(std::string_view text) { return m_texts.Add(text); }
    // The same, written in place (CTextPool::BeginText, EndText).
    CTextPool& Texts() { return m_texts; }
    // Moves every entry of `other` (and its texts) behind this list's, in order; `other` is
    // left empty. Entries keep their addresses.
    void Append(CFileEntryList&& other);
    // Room for about `count` entries in all (a hint: the list still grows past it).
    void reserve(size_t count);
    // Deletes every entry and gives their memory back.
    void clear() noexcept;

    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    // The first entry's address; null when empty.
    const CFileEntry* data() const { return empty() ? nullptr : m_blocks.front().Get(0); }
    const_iterator begin() const;
    const_iterator end() const;
    CFileEntryPtr operator[](size_t i) const;
    CFileEntryPtr at(size_t i) const;
    CFileEntryPtr front() const { return (*this)[0]; }
    CFileEntryPtr back() const { return (*this)[m_nSize - 1]; }

private:
    static constexpr size_t kMinBlock = 8;
    static constexpr size_t kMaxBlock = (size_t{4} << 20) / sizeof(CFileEntry);  // 4 MiB

    struct Block {
        std::unique_ptr<std::byte[]> m_pStorage;  // room for m_nCapacity entries
        size_t m_nCapacity = 0;
        size_t m_nUsed = 0;
        size_t m_nFirst = 0;  // list index of its first entry
        CFileEntry* Get(size_t i) const {
            return std::launder(reinterpret_cast<CFileEntry*>(m_pStorage.get())) + i;
        }
    };

    std::vector<Block> m_blocks;
    size_t m_nSize = 0;
    size_t m_nNextBlock = kMinBlock;
    CTextPool m_texts;
};

class CFileEntryList::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CFileEntryPtr;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CFileEntryPtr;

    const_iterator() = default;
    const_iterator(const Block* block, size_t offset) : m_pBlock(block), m_nOffset(offset) {}

    CFileEntryPtr operator*() const { return CFileEntryPtr(m_pBlock->Get(m_nOffset)); }
    const_iterator& operator++() {
        if (++m_nOffset == m_pBlock->m_nUsed) {
            ++m_pBlock;
            m_nOffset = 0;
        }
        return *this;
    }
    const_iterator operator++(int) {
        const_iterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

private:
    const Block* m_pBlock = nullptr;
    size_t m_nOffset = 0;
};

inline CFileEntryList::const_iterator CFileEntryList::begin() const {
    return const_iterator(m_blocks.data(), 0);
}
inline CFileEntryList::const_iterator CFileEntryList::end() const {
    // Blocks are filled in turn and only the last one has room, so the end is one past the
    // last block.
    return const_iterator(m_blocks.data() + m_blocks.size(), 0);
}
