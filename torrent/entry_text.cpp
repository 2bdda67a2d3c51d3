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

void CTextPool::Clear() noexcept {
    m_blocks = decltype(m_blocks)();
    m_pFree = nullptr;
    m_nFree = 0;
    m_nNextBlock = kMinBlock;
}
