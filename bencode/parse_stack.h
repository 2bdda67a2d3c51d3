#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "bencode/node_arena.h"

// A stack on which open containers gather their elements until their end, shared by every
// level of one parse. Its memory counts against the arena's limit.
template <class T>
class CParseStack {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit CParseStack(CNodeArena& arena) : m_arena(arena) {}
    ~CParseStack() { m_arena.Refund(m_nCapacity * sizeof(T)); }
    CParseStack(const CParseStack&) = delete;
    CParseStack& operator=(const CParseStack&) = delete;

    size_t size() const { return m_nSize; }
    T* data() { return m_p.get(); }
    void resize(size_t size) { m_nSize = std::min(size, m_nSize); }  // shrinks only
    void push_back(const T& item) {
        if (m_nSize == m_nCapacity)
            Grow();
        m_p[m_nSize++] = item;
    }

private:
    void Grow() {
        const size_t capacity = std::max<size_t>(256, m_nCapacity * 2);
        // The old and the new run are both held while the elements move.
        m_arena.Charge(capacity * sizeof(T));
        std::unique_ptr<T[]> grown;
        try {
            grown = std::make_unique_for_overwrite<T[]>(capacity);
        } catch (...) {
            m_arena.Refund(capacity * sizeof(T));
            throw;
        }
        std::copy_n(m_p.get(), m_nSize, grown.get());
        m_p = std::move(grown);
        m_arena.Refund(m_nCapacity * sizeof(T));
        m_nCapacity = capacity;
    }

    CNodeArena& m_arena;
    std::unique_ptr<T[]> m_p;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
};
