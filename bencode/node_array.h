#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// An ordered array that keeps its first N elements inside itself: most lists and
// dictionaries of a torrent are short (path components, tracker tiers, a file's two keys),
// so they need no allocation of their own. Larger ones move to the heap.
template <class T, size_t N>
class CSmallArray {
public:
    CSmallArray() = default;
    ~CSmallArray() { clear(); }
    CSmallArray(const CSmallArray&) = delete;
    CSmallArray& operator=(const CSmallArray&) = delete;

    T* begin() { return data(); }
    T* end() { return data() + m_nSize; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_nSize; }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[m_nSize - 1]; }
    const T& back() const { return data()[m_nSize - 1]; }

    void push_back(T value) {
        if (m_nSize == m_nCapacity)
            Grow();
        data()[m_nSize++] = std::move(value);
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        push_back(T(std::forward<Args>(args)...));
        return back();
    }

    // Destroys the elements from the first to the last.
    void clear() {
        T* elements = data();
        for (std::uint32_t i = 0; i < m_nSize; ++i) {
            std::destroy_at(&elements[i]);
            std::construct_at(&elements[i]);
        }
        m_nSize = 0;
        m_pHeap.reset();
        m_nCapacity = N;
    }

private:
    T* data() { return m_pHeap ? m_pHeap.get() : m_inline; }
    const T* data() const { return m_pHeap ? m_pHeap.get() : m_inline; }

    void Grow() {
        std::uint32_t capacity = m_nCapacity * 2;
        auto heap = std::make_unique<T[]>(capacity);
        T* old = data();
        for (std::uint32_t i = 0; i < m_nSize; ++i) heap[i] = std::move(old[i]);
        m_pHeap = std::move(heap);
        m_nCapacity = capacity;
    }

    T m_inline[N];
    std::unique_ptr<T[]> m_pHeap;
    std::uint32_t m_nSize = 0;  // inputs are below 2 GiB, so counts fit
    std::uint32_t m_nCapacity = N;
};
