#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// std::allocator, except that a vector's resize leaves new elements of a trivial type
// default-initialised (unwritten) rather than zeroed. For arrays of millions of elements that
// are written right after, by several threads: the zero-fill would take every page fault on
// the resizing thread alone.
template <class T>
class CDefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = CDefaultInitAllocator<U>;
    };

    CDefaultInitAllocator() noexcept = default;
    template <class U>
    CDefaultInitAllocator(const CDefaultInitAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
