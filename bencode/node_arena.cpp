#include "bencode/node_arena.h"

#include <algorithm>

#include "platform/bulk_buffer.h"

namespace {

constexpr size_t kMinBlock = 4u << 10;
constexpr size_t kMaxBlock = 64u << 20;
// Blocks this large are aligned to huge pages and advised to use them: a tree is written
// once into fresh memory, and huge pages take 512 times fewer faults.
constexpr size_t kHugePage = 2u << 20;
constexpr size_t kHugeBlock = 2 * kHugePage;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

size_t BlockAlignment(size_t bytes) {
    return bytes >= kHugeBlock ? kHugePage : alignof(std::max_align_t);
}

}  // namespace

struct CNodeArena::Block {
    Block* pNext;
    size_t nBytes;  // the whole allocation, header included
};

CNodeArena::CNodeArena(size_t inputSize, size_t limit)
    : m_nNextBlock(RoundUp(std::clamp(inputSize, kMinBlock, kMaxBlock / 2), kMinBlock)),
      m_nLimit(limit) {}

CNodeArena::~CNodeArena() {
    Release();
}

void CNodeArena::Release() {
    while (m_pBlocks != nullptr) {
        Block* block = m_pBlocks;
        m_pBlocks = block->pNext;
        const size_t bytes = block->nBytes;
        block->~Block();
        ::operator delete (static_cast<void*>(block), std::align_val_t{BlockAlignment(bytes)});
        m_nCharged -= bytes;
    }
    m_nCur = 0;
    m_nEnd = 0;
}

void CNodeArena::Charge(size_t bytes) {
    if (bytes > m_nLimit - std::min(m_nLimit, m_nCharged))
        throw std::bad_alloc();
    m_nCharged += bytes;
}

CNodeArena::Block* CNodeArena::NewBlock(size_t size, size_t align, size_t wanted) {
    const size_t header = RoundUp(sizeof(Block), std::max(align, alignof(Block)));
    const size_t needed = header + size;
    const size_t room = m_nLimit - std::min(m_nLimit, m_nCharged);
    // Near the limit a smaller block still serves; Charge refuses one that does not fit.
    size_t bytes = std::max(needed, std::min(wanted, room));
    if (bytes >= kHugeBlock)
        bytes = std::max(needed, std::min(RoundUp(bytes, kHugePage), room));
    Charge(bytes);
    void* memory = nullptr;
    try {
        memory = ::operator new (bytes, std::align_val_t{BlockAlignment(bytes)});
    } catch (...) {
        Refund(bytes);
        throw;
    }
    AdviseHugePages(memory, bytes);
    auto* block = ::new (memory) Block{m_pBlocks, bytes};
    m_pBlocks = block;
    return block;
}

void* CNodeArena::AllocateSlow(size_t size, size_t align) {
    const size_t header = RoundUp(sizeof(Block), std::max(align, alignof(Block)));
    // A value much larger than a shared block (the piece values) gets a block of its own,
    // and the current block keeps serving the small ones.
    if (size > m_nNextBlock / 4) {
        Block* block = NewBlock(size, align, 0);
        return reinterpret_cast<char*>(block) + header;
    }
    Block* block = NewBlock(size, align, m_nNextBlock);
    m_nNextBlock = std::min(m_nNextBlock * 2, kMaxBlock);
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    m_nCur = begin + header + size;
    m_nEnd = begin + block->nBytes;
    return reinterpret_cast<void*>(begin + header);
}
