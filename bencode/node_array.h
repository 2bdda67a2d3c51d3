#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bencode/node_arena.h"

class INode;

// A child of a list or dictionary. The tree's arena owns the node; this reads like the owning
// pointer it stands for (get, *, ->, comparison with null).
class CNodePtr {
public:
    CNodePtr() = default;
    explicit CNodePtr(INode* node) : m_p(node) {}
    INode* get() const { return m_p; }
    INode& operator*() const { return *m_p; }
    INode* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const CNodePtr& a, std::nullptr_t) { return a.m_p == nullptr; }
    friend bool operator==(const CNodePtr& a, const CNodePtr& b) { return a.m_p == b.m_p; }

private:
    INode* m_p = nullptr;
};

// An ordered run of elements that lives in a tree's arena: a container knows its element
// count only when its end is reached, so its elements are gathered elsewhere and copied here
// once, at their exact number. Held in 12 bytes at 4-byte alignment (the pointer as bytes), so
// the nodes that hold one stay small.
template <class T>
class CNodeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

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

    // Appends `count` elements; the old run, if any, is left to the arena.
    void Append(const T* items, size_t count, CNodeArena& arena) {
        if (count == 0)
            return;
        const size_t total = m_nSize + count;
        T* run = static_cast<T*>(arena.Allocate(total * sizeof(T), alignof(T)));
        std::copy_n(Items(), m_nSize, run);
        std::copy_n(items, count, run + m_nSize);
        std::memcpy(m_p, &run, sizeof run);
        m_nSize = static_cast<std::uint32_t>(total);  // inputs are below 2 GiB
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
