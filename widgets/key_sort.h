#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Byte-string sort keys of many rows in one buffer, addressed by slot. Keys hold no zero
// byte; each ends with one, so that a sort reads a key from its start alone.
class CSortKeys {
public:
    // Adds the next slot, whose key is what `append` writes to the buffer it is given.
    // False (and nothing added) once the keys would pass 4 GiB in all.
    template <class Append>
    bool Add(Append&& append) {
        const size_t before = m_pool.size();
        append(m_pool);
        m_pool.push_back('\0');
        if (m_pool.size() > UINT32_MAX) {
            m_pool.resize(before);
            return false;
        }
        m_begins.push_back(static_cast<std::uint32_t>(before));
        return true;
    }
    void Reserve(size_t count, size_t bytes) {
        m_begins.reserve(count);
        m_pool.reserve(bytes);
    }
    // The keys of every part, in order, as one set; the parts are left empty. Null when
    // they would pass 4 GiB in all. Many keys are copied side by side.
    static std::unique_ptr<CSortKeys> Join(std::vector<CSortKeys>& parts);
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_begins.size()); }
    // The buffer, and where in it the key of `slot` starts (the zero after it ends it).
    const char* Bytes() const { return m_pJoined ? m_pJoined.get() : m_pool.c_str(); }
    std::uint32_t Offset(std::uint32_t slot) const { return m_begins[slot]; }

private:
    std::string m_pool;
    std::unique_ptr<char[]> m_pJoined;  // the keys of joined parts, in place of the pool
    std::vector<std::uint32_t> m_begins;
};

// Appends a key of `value` (ten bytes, none zero) whose byte order is the numbers' order.
void AppendInt64Key(std::int64_t value, std::string& out);

// The positions 0..n-1 of `slotAt` (the key slot of each position) in the order of their
// keys: plain byte order with a prefix before its extensions, ascending or descending.
// Keys must hold no zero byte.
// Positions whose keys are equal keep their order, in either direction.
std::vector<std::uint32_t> OrderByKeys(const CSortKeys& keys, std::span<const std::uint32_t> slotAt,
                                       bool bAscending);
