#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The memory of one parsed tree: one contiguous range of address space, reserved at the first
// allocation and filled in parse order, so that nodes can refer to each other by 32-bit
// distances (CNodePtr) and the whole tree goes back at once. It also keeps the account of the
// whole parse: the range used so far and the parse's working stacks together may not exceed
// the limit; past it, as when the system refuses memory, std::bad_alloc is thrown.
class CNodeArena {
public:
    // The largest range: 32-bit distances counted in 4-byte units reach 8 GiB either way.
    static constexpr size_t kMaxRange = size_t{8} << 30;

    // `inputSize` sizes the range (no tree takes more than kMaxPerInputByte times its input)
    // and its first step in use; `limit` bounds the parse's memory.
    CNodeArena(size_t inputSize, size_t limit);
    static constexpr size_t kMaxPerInputByte = 32;
    // A share of `whole`'s range, [begin, end), for one thread of a parse read in parts:
    // nodes are placed like `whole`'s and the memory counts against its limit. Ends with
    // Adopt or Discard on `whole`.
    CNodeArena(CNodeArena& whole, std::uintptr_t begin, std::uintptr_t end);
    ~CNodeArena();
    CNodeArena(const CNodeArena&) = delete;
    CNodeArena& operator=(const CNodeArena&) = delete;

    void* Allocate(size_t size, size_t align) {
        const std::uintptr_t at = (m_nCur + align - 1) & ~(std::uintptr_t{align} - 1);
        if (at + size <= m_nFastEnd && at >= m_nCur) {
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

    // A node's place as a 32-bit number (4-byte units from the range's start), for the
    // parse's working stacks.
    std::uint32_t IndexOf(const void* p) const {
        return static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(p) - m_nBase) / 4);
    }
    void* AtIndex(std::uint32_t index) const {
        return reinterpret_cast<void*>(m_nBase + std::uintptr_t{index} * 4);
    }

    // Gives the range back; what was carved from it is gone.
    void Release();
    // The tree is whole: no more allocations are expected (they still work), so the pages
    // taken ahead of them go back.
    void EndFilling() noexcept;

    // For a parse read in parts: where the free part of the range begins (the range is
    // reserved by then), and where it ends.
    std::uintptr_t Cursor() const { return m_nCur; }
    std::uintptr_t RangeEnd() const { return m_nRangeEnd; }
    // Allocations stop at `end` (never beyond the range) until RestoreRangeEnd.
    void LimitRangeEnd(std::uintptr_t end) { m_nRangeEnd = std::min(end, m_nBase + m_nRange); }
    void RestoreRangeEnd() { m_nRangeEnd = m_nBase + m_nRange; }
    // Keeps what `part` holds as part of this tree; the pages behind its last node go back.
    // Returns where the kept part ends (the first free page after it).
    std::uintptr_t Adopt(CNodeArena& part) noexcept;
    // Drops everything `part` holds and gives its memory back.
    void Discard(CNodeArena& part) noexcept;
    // Allocation goes on from `at` (a free place of the range, at or after the cursor); the
    // pages behind the last node so far go back.
    void ContinueAt(std::uintptr_t at) noexcept;
    // The part in use ends at the cursor (rounded up to a page), and no pages are taken ahead
    // of it: the range after it is free for parts.
    void StopAtCursor() noexcept;

    // Memory the parse takes outside the range: counted, or std::bad_alloc past the limit.
    void Charge(size_t bytes);
    void Refund(size_t bytes);

    // The range in use plus what was charged.
    size_t UsedBytes() const { return m_nCharged; }
    // What the limit still allows.
    size_t Headroom() const { return m_nLimit - std::min(m_nLimit, UsedBytes()); }

private:
    class CPageTaker;

    void* AllocateSlow(size_t size, size_t align);
    void Reserve();
    void SetFastEnd();
    void StartTaking() noexcept;
    // Gives back the pages after the last node, up to the end of the part in use, and stops
    // counting them.
    void TrimTail() noexcept;

    CNodeArena* m_pWhole = nullptr;  // a share's whole arena, which counts its memory
    std::uintptr_t m_nBase = 0;      // the reserved range
    size_t m_nRange = 0;
    std::uintptr_t m_nRangeEnd = 0;  // where allocation stops
    std::uintptr_t m_nCur = 0;       // next free byte
    std::uintptr_t m_nEnd = 0;       // end of the part in use (counted)
    // Where Allocate leaves the fast path: m_nEnd, or the next huge page that the helper
    // taking pages ahead (large trees only) is to hear of.
    std::uintptr_t m_nFastEnd = 0;
    std::unique_ptr<CPageTaker> m_pTaker;
    size_t m_nStep;  // the next growth of that part
    size_t m_nInputSize;
    std::uintptr_t m_nPartBegin = 0;  // a share's first byte
    // Counted bytes of the range (in all parts in use), and everything counted; the whole
    // arena's total is shared by the threads of a parse read in parts.
    size_t m_nRangeCounted = 0;
    std::atomic<size_t> m_nCharged = 0;
    size_t m_nLimit;
};
