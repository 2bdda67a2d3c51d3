/*
 * Builds a dictionary's final run of entries in the tree's arena and finds values in it by key.
 * Assign drops repeated keys from the parser's gathered entries, then creates the run once at its
 * exact size, which Lookup searches. Up to kSortThreshold entries keep their input order and are
 * scanned; more are sorted by key for a binary search.
 */
#include "bencode/node_map.h"

#include <algorithm>
#include <cstring>
#include <new>

CMapKey::CMapKey(std::string_view key, CNodeArena& arena) {
    if (key.size() < kTag + 1) {
        std::memcpy(m_bytes, key.data(), key.size());
        m_bytes[kTag] = static_cast<unsigned char>(kInline | key.size());
        return;
    }
    // The length goes in front of the bytes, and the 4-byte alignment lets the distance be counted
    // in 4-byte units. That distance starts at this key, so a long key must be built in its final
    // place.
    auto* stored = static_cast<char*>(arena.Allocate(4 + key.size(), 4));
    const auto len = static_cast<std::uint32_t>(key.size());
    std::memcpy(stored, &len, sizeof len);
    std::memcpy(stored + 4, key.data(), key.size());
    const auto offset = static_cast<std::int32_t>((stored - reinterpret_cast<char*>(m_bytes)) / 4);
    std::memcpy(m_bytes, &offset, sizeof offset);
}

std::string_view CMapKey::View() const {
    if ((m_bytes[kTag] & kInline) != 0) {
        return std::string_view(reinterpret_cast<const char*>(m_bytes),
                                static_cast<size_t>(m_bytes[kTag] & ~kInline));
    }
    std::int32_t offset = 0;
    std::memcpy(&offset, m_bytes, sizeof offset);
    const char* stored = reinterpret_cast<const char*>(m_bytes) + std::ptrdiff_t{offset} * 4;
    std::uint32_t len = 0;
    std::memcpy(&len, stored, sizeof len);
    return std::string_view(stored + 4, len);
}

INode* CMapStringToPtr::Lookup(std::string_view key) const {
    // Assign chooses by the count before duplicates go, so a run above the threshold here is
    // certainly sorted; a sorted run that shrank below it is simply scanned.
    if (m_entries.size() > kSortThreshold) {
        const Entry* it =
            std::lower_bound(m_entries.begin(), m_entries.end(), key,
                             [](const Entry& e, std::string_view k) { return e.first.View() < k; });
        return it != m_entries.end() && it->first == key ? it->second.get() : nullptr;
    }
    for (const Entry& e : m_entries) {
        if (e.first == key)
            return e.second.get();
    }
    return nullptr;
}

void CMapStringToPtr::Assign(CPendingEntry* entries, size_t count, CNodeArena& arena) {
    m_entries.clear();
    size_t kept = 0;
    if (count <= kSortThreshold) {
        for (size_t i = 0; i < count; ++i) {
            CPendingEntry* same =
                std::find_if(entries, entries + kept,
                             [&](const CPendingEntry& e) { return e.Key() == entries[i].Key(); });
            if (same != entries + kept) {
                // The last value wins but keeps the first one's place: b=1, a=2, b=3 becomes b=3,
                // a=2.
                same->nValue = entries[i].nValue;
            } else {
                // Since kept never passes i, compacting in place overwrites no unread entry.
                entries[kept++] = entries[i];
            }
        }
    } else {
        // Equal keys keep their input order, so the last of each run is the one that wins.
        std::stable_sort(
            entries, entries + count,
            [](const CPendingEntry& a, const CPendingEntry& b) { return a.Key() < b.Key(); });
        for (size_t i = 0; i < count; ++i) {
            if (i + 1 < count && entries[i + 1].Key() == entries[i].Key())
                continue;
            entries[kept++] = entries[i];
        }
    }
    auto* run = static_cast<Entry*>(m_entries.Create(kept, arena));
    for (size_t i = 0; i < kept; ++i) {
        auto* value = static_cast<INode*>(arena.AtIndex(entries[i].nValue));
        ::new (run + i) Entry(entries[i].Key(), value, arena);
    }
}

void CMapStringToPtr::RemoveAll() {
    m_entries.clear();
}
