#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

class CNodeDict;

// What may live in the arena. Nothing carved from it is ever destroyed one by one: the
// memory goes back all at once when the tree is let go. So a type placed there must be
// trivially destructible, or have a destructor that does nothing for the objects the parser
// makes. CNodeDict is the one such type: its destructor releases the tree only of a root, and
// the parser's dictionaries are never roots (only CNodeDict::Parse on the caller's own
// dictionary makes one).
template <class T>
inline constexpr bool kArenaPlaceable = std::is_trivially_destructible_v<T>;
template <>
inline constexpr bool kArenaPlaceable<CNodeDict> = true;

// The memory of one parsed tree: nodes, their bytes and their child arrays are carved from a
// few large blocks in parse order and released together. It also keeps the account of the
// whole parse: blocks and the parse's working stacks together may not exceed the limit;
// past it, as when the system refuses memory, std::bad_alloc is thrown.
class CNodeArena {
public:
    // `inputSize` sizes the first block (a tree takes a few times its input).
    CNodeArena(size_t inputSize, size_t limit);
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
        static_assert(kArenaPlaceable<T>, "the arena never runs destructors");
        return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // Gives every block back; what was carved from them is gone.
    void Release();

    // Memory the parse takes outside the arena: counted, or std::bad_alloc past the limit.
    void Charge(size_t bytes);
    void Refund(size_t bytes) { m_nCharged -= bytes; }

    // Bytes reserved from the system (blocks, whether touched or not) plus those charged.
    size_t UsedBytes() const { return m_nCharged; }

private:
    struct Block;
    void* AllocateSlow(size_t size, size_t align);
    // A block with room for at least `size` bytes at alignment `align` behind its header,
    // and `wanted` bytes in all when the limit allows.
    Block* NewBlock(size_t size, size_t align, size_t wanted);

    std::uintptr_t m_nCur = 0;  // free room of the current block
    std::uintptr_t m_nEnd = 0;
    Block* m_pBlocks = nullptr;  // every block, newest first
    size_t m_nNextBlock;         // size of the next shared block
    size_t m_nCharged = 0;
    size_t m_nLimit;
};
