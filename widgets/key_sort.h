#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Byte-string sort keys of many rows in one buffer, addressed by slot. Keys hold no zero
// byte.
class CSortKeys {
public:
    // Adds the next slot, whose key is what `append` writes to the buffer it is given.
    // False (and nothing added) once the keys would pass 4 GiB in all.
    template <class Append>
    bool Add(Append&& append) {
        const size_t before = m_pool.size();
        append(m_pool);
        if (m_pool.size() > UINT32_MAX) {
            m_pool.resize(before);
            return false;
        }
        m_ends.push_back(static_cast<std::uint32_t>(m_pool.size()));
        return true;
    }
    void Reserve(size_t count, size_t bytes) {
        m_ends.reserve(count);
        m_pool.reserve(bytes);
    }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_ends.size()); }
    std::string_view Key(std::uint32_t slot) const {
        const std::uint32_t begin = slot == 0 ? 0 : m_ends[slot - 1];
        return std::string_view(m_pool).substr(begin, m_ends[slot] - begin);
    }

private:
    std::string m_pool;
    std::vector<std::uint32_t> m_ends;
};

// The positions 0..n-1 of `slotAt` (the key slot of each position) in the order of their
// keys: plain byte order with a prefix before its extensions, ascending or descending.
// Keys must hold no zero byte.
// Positions whose keys are equal keep their order, in either direction.
std::vector<std::uint32_t> OrderByKeys(const CSortKeys& keys, std::span<const std::uint32_t> slotAt,
                                       bool bAscending);
