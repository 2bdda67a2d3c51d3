/*
 * Packs many short texts into shared blocks by moving a free pointer forward, so a text costs its
 * bytes plus a terminator. Add copies a finished text; BeginText and EndText let the caller write
 * straight into the free room, which is consumed only by EndText. Blocks never move or shrink,
 * which keeps handed-out pointers valid until Clear.
 */
#include "torrent/entry_text.h"

#include <algorithm>

#include "platform/bulk_buffer.h"

CEntryText CTextPool::Add(std::string_view text) {
    CEntryText result;
    if (text.empty())
        return result;
    const size_t need = text.size() + 1;
    char* at = nullptr;
    if (need > m_nFree) {
        // With a next block of 512, a text needing 300 bytes goes alone, while one needing 200
        // starts a new shared block and gives up the old one's remainder.
        if (need > m_nNextBlock / 2) {
            // A long text gets a block of its own; the shared block keeps its room.
            m_blocks.push_back(MakeBulkBuffer<char>(need));
            at = m_blocks.back().get();
        } else {
            m_blocks.push_back(MakeBulkBuffer<char>(m_nNextBlock));
            m_pFree = m_blocks.back().get();
            m_nFree = m_nNextBlock;
            m_nNextBlock = std::min(m_nNextBlock * 2, kMaxBlock);
        }
    }
    if (at == nullptr) {
        at = m_pFree;
        m_pFree += need;
        m_nFree -= need;
    }
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    result.m_p = at;
    return result;
}

char* CTextPool::BeginText(size_t size) {
    const size_t need = size + 1;
    if (need > m_nFree) {
        if (need > m_nNextBlock / 2)
            return nullptr;
        m_blocks.push_back(MakeBulkBuffer<char>(m_nNextBlock));
        m_pFree = m_blocks.back().get();
        m_nFree = m_nNextBlock;
        m_nNextBlock = std::min(m_nNextBlock * 2, kMaxBlock);
    }
    return m_pFree;
}

CEntryText CTextPool::EndText(size_t size) {
    CEntryText result;
    // An empty text points at the default literal and uses no room.
    if (size == 0)
        return result;
    // Fits because BeginText made room for one byte more than the size asked for; `size` must not
    // exceed that.
    m_pFree[size] = '\0';
    result.m_p = m_pFree;
    m_pFree += size + 1;
    m_nFree -= size + 1;
    return result;
}

void CTextPool::Absorb(CTextPool&& other) {
    // Reserving first means no later step can throw and leave the blocks split between two pools.
    m_blocks.reserve(m_blocks.size() + other.m_blocks.size());
    for (auto& block : other.m_blocks) m_blocks.push_back(std::move(block));
    other.Clear();
}

void CTextPool::Clear() noexcept {
    m_blocks = decltype(m_blocks)();
    m_pFree = nullptr;
    m_nFree = 0;
    m_nNextBlock = kMinBlock;
}
