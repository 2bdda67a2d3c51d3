/*
 * Stores entries in blocks that grow by doubling up to a limit, so appending never relocates an
 * entry. Each block records the list index of its first entry, which lets operator[] find the
 * right block by binary search. Append joins lists by moving whole blocks and renumbering those
 * first indexes.
 */
#include "torrent/file_entry.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "platform/bulk_buffer.h"

// Entries live in raw blocks and are never destroyed one by one.
static_assert(std::is_trivially_destructible_v<CFileEntry>);

CFileEntry& CFileEntryList::Add() {
    if (m_blocks.empty() || m_blocks.back().m_nUsed == m_blocks.back().m_nCapacity) {
        // Made whole before the list takes it, so running out of memory changes nothing.
        Block block;
        block.m_pStorage = MakeBulkBuffer<std::byte>(m_nNextBlock * sizeof(CFileEntry));
        block.m_nCapacity = m_nNextBlock;
        block.m_nFirst = m_nSize;
        m_blocks.push_back(std::move(block));
        m_nNextBlock = std::min(m_nNextBlock * 2, kMaxBlock);
    }
    Block& last = m_blocks.back();
    // The storage is raw bytes, so the entry is constructed in place; the counters rise only
    // afterwards.
    CFileEntry* entry =
        ::new (last.m_pStorage.get() + last.m_nUsed * sizeof(CFileEntry)) CFileEntry();
    ++last.m_nUsed;
    ++m_nSize;
    return *entry;
}

void CFileEntryList::Append(CFileEntryList&& other) {
    m_blocks.reserve(m_blocks.size() + other.m_blocks.size());
    // This and the reserve above can run out of memory, so both come before any entry block moves.
    m_texts.Absorb(std::move(other.m_texts));
    for (Block& block : other.m_blocks) {
        if (block.m_nUsed == 0)
            continue;  // iteration takes every block to hold an entry
        // Behind a list of 10 entries, the first block taken over starts at index 10.
        block.m_nFirst = m_nSize;
        m_nSize += block.m_nUsed;
        m_blocks.push_back(std::move(block));
    }
    other.clear();
}

void CFileEntryList::reserve(size_t count) {
    const size_t room =
        m_blocks.empty() ? 0 : m_blocks.back().m_nCapacity - m_blocks.back().m_nUsed;
    // Only sizes the next block and allocates nothing: with 8 entries, no room left and a count of
    // 20, it will hold 12.
    if (count > m_nSize + room)
        m_nNextBlock = std::clamp(count - m_nSize - room, kMinBlock, kMaxBlock);
}

void CFileEntryList::clear() noexcept {
    m_blocks = decltype(m_blocks)();
    m_nSize = 0;
    m_nNextBlock = kMinBlock;
    m_texts.Clear();
}

// `i` must be below size(). With blocks starting at 0 and 8, index 8 finds the end, steps back to
// the second block and reads its offset 0.
CFileEntryPtr CFileEntryList::operator[](size_t i) const {
    // Few blocks: the first usually holds everything.
    auto block = std::upper_bound(m_blocks.begin(), m_blocks.end(), i,
                                  [](size_t index, const Block& b) { return index < b.m_nFirst; });
    --block;
    return CFileEntryPtr(block->Get(i - block->m_nFirst));
}

CFileEntryPtr CFileEntryList::at(size_t i) const {
    if (i >= m_nSize)
        throw std::out_of_range("CFileEntryList::at");
    return (*this)[i];
}
