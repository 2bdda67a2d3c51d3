#include "bencode/node_map.h"

#include <algorithm>
#include <cstring>

CMapKey::CMapKey(std::string_view key, CNodeArena& arena) {
    if (key.size() < kTag) {
        std::memcpy(m_bytes, key.data(), key.size());
        m_bytes[kTag] = static_cast<char>(key.size());
        return;
    }
    auto* bytes = static_cast<char*>(arena.Allocate(key.size(), 1));
    std::memcpy(bytes, key.data(), key.size());
    auto len = static_cast<std::uint32_t>(key.size());
    std::memcpy(m_bytes, &bytes, sizeof bytes);
    std::memcpy(m_bytes + sizeof bytes, &len, sizeof len);
    m_bytes[kTag] = kInArena;
}

std::string_view CMapKey::View() const {
    if (m_bytes[kTag] != kInArena)
        return std::string_view(m_bytes, static_cast<size_t>(m_bytes[kTag]));
    const char* bytes = nullptr;
    std::uint32_t len = 0;
    std::memcpy(&bytes, m_bytes, sizeof bytes);
    std::memcpy(&len, m_bytes + sizeof bytes, sizeof len);
    return std::string_view(bytes, len);
}

INode* CMapStringToPtr::Lookup(std::string_view key) const {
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

void CMapStringToPtr::Assign(Entry* entries, size_t count, CNodeArena& arena) {
    m_entries.clear();
    size_t kept = 0;
    if (count <= kSortThreshold) {
        for (size_t i = 0; i < count; ++i) {
            Entry* same = std::find_if(entries, entries + kept, [&](const Entry& e) {
                return e.first.View() == entries[i].first.View();
            });
            if (same != entries + kept) {
                same->second = entries[i].second;
            } else {
                entries[kept++] = entries[i];
            }
        }
    } else {
        // Equal keys keep their input order, so the last of each run is the one that wins.
        std::stable_sort(entries, entries + count, [](const Entry& a, const Entry& b) {
            return a.first.View() < b.first.View();
        });
        for (size_t i = 0; i < count; ++i) {
            if (i + 1 < count && entries[i + 1].first.View() == entries[i].first.View())
                continue;
            entries[kept++] = entries[i];
        }
    }
    m_entries.Append(entries, kept, arena);
}

void CMapStringToPtr::RemoveAll() {
    m_entries.clear();
}
