#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bencode/node_arena.h"

class INode;

// A child of a list or dictionary. The tree's arena owns the node; this reads like the owning
// pointer it stands for (get, *, ->, comparison with null). It holds the node's distance from
// itself in 4-byte units, so it takes 4 bytes and is made in its final place, never copied.
class CNodePtr {
public:
    CNodePtr() = default;
    explicit CNodePtr(INode* node) : m_nOffset(node == nullptr ? 0 : OffsetTo(node)) {}
    CNodePtr(const CNodePtr&) = delete;
    CNodePtr& operator=(const CNodePtr&) = delete;

    INode* get() const {
        if (m_nOffset == 0)
            return nullptr;
        auto* self = const_cast<char*>(reinterpret_cast<const char*>(this));
        return reinterpret_cast<INode*>(self + std::ptrdiff_t{m_nOffset} * 4);
    }
    INode& operator*() const { return *get(); }
    INode* operator->() const { return get(); }
    explicit operator bool() const { return m_nOffset != 0; }
    friend bool operator==(const CNodePtr& a, std::nullptr_t) { return a.m_nOffset == 0; }
    friend bool operator==(const CNodePtr& a, const CNodePtr& b) { return a.get() == b.get(); }

private:
    // Both lie in one arena range (CNodeArena::kMaxRange) at 4-byte alignment.
    std::int32_t OffsetTo(const INode* node) const {
        const std::ptrdiff_t bytes =
            reinterpret_cast<const char*>(node) - reinterpret_cast<const char*>(this);
        return static_cast<std::int32_t>(bytes / 4);
    }

    std::int32_t m_nOffset = 0;
};

// An ordered run of elements that lives in a tree's arena: a container knows its element
// count only when its end is reached, so its elements are gathered elsewhere and made here
// once, at their exact number. Held in 12 bytes at 4-byte alignment (the pointer as bytes), so
// the nodes that hold one stay small.
template <class T>
class CNodeArray {
    static_assert(kArenaPlaceable<T>);

public:
    T* begin() { return Items(); }
    T* end() { return Items() + m_nSize; }
    const T* begin() const { return Items(); }
    const T* end() const { return Items() + m_nSize; }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    T& operator[](size_t i) { return Items()[i]; }
    const T& operator[](size_t i) const { return Items()[i]; }
    T& front() { return Items()[0]; }
    const T& front() const { return Items()[0]; }
    T& back() { return Items()[m_nSize - 1]; }
    const T& back() const { return Items()[m_nSize - 1]; }

    // Room for `count` elements in the arena, which the caller makes in place (placement
    // new) right away; the old run, if any, is left to the arena.
    void* Create(size_t count, CNodeArena& arena) {
        void* run = count == 0 ? nullptr : arena.Allocate(count * sizeof(T), alignof(T));
        std::memcpy(m_p, &run, sizeof run);
        m_nSize = static_cast<std::uint32_t>(count);  // inputs are below 2 GiB
        return run;
    }

    // Forgets the elements (their memory stays with the arena).
    void clear() {
        std::memset(m_p, 0, sizeof m_p);
        m_nSize = 0;
    }

private:
    T* Items() const {
        T* items = nullptr;
        std::memcpy(&items, m_p, sizeof items);
        return items;
    }

    std::uint32_t m_nSize = 0;
    unsigned char m_p[sizeof(T*)] = {};
};
