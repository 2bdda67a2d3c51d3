#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// The memory of one parsed tree: nodes, their bytes and their child arrays are carved from a
// few large blocks in parse order and released together when the root lets the tree go.
// Nothing carved from it is destroyed one by one, so only types whose destruction does
// nothing that matters may live here.
class CNodeArena {
public:
    // `inputSize` sizes the first block (a tree takes a few times its input) and the budget.
    explicit CNodeArena(size_t inputSize);
    ~CNodeArena();
    CNodeArena(const CNodeArena&) = delete;
    CNodeArena& operator=(const CNodeArena&) = delete;

    void* Allocate(size_t size, size_t align) {
        const std::uintptr_t at = (m_nCur + align - 1) & ~(std::uintptr_t{align} - 1);
        if (at + size <= m_nEnd && at >= m_nCur) {
            m_nCur = at + size;
            return reinterpret_cast<void*>(at);
        }
        return AllocateSlow(size, align);
    }

    template <class T, class... Args>
    T* New(Args&&... args) {
        return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // Bytes reserved from the system (blocks, whether touched or not).
    size_t ReservedBytes() const { return m_nReserved; }
    // Real trees take a few times their input; hostile bytes (one node per stray byte) can
    // take fifty times. Past the budget the arena still serves, and the parse gives up.
    bool OverBudget() const { return m_nReserved > m_nBudget; }
    static size_t BudgetFor(size_t inputSize);

private:
    struct Block;
    void* AllocateSlow(size_t size, size_t align);
    // A block with room for `size` bytes at alignment `align` behind its header.
    Block* NewBlock(size_t size, size_t align);

    std::uintptr_t m_nCur = 0;  // free room of the current block
    std::uintptr_t m_nEnd = 0;
    Block* m_pBlocks = nullptr;  // every block, newest first
    size_t m_nNextBlock;         // size of the next shared block
    size_t m_nReserved = 0;
    size_t m_nBudget;
};
