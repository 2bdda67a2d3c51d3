#include "bencode/node_map.h"

#include "bencode/node.h"

namespace {
constexpr size_t kNotFound = static_cast<size_t>(-1);
}

CMapStringToPtr::CMapStringToPtr() = default;
CMapStringToPtr::~CMapStringToPtr() = default;

size_t CMapStringToPtr::Find(std::string_view key) const {
    if (m_index) {
        auto it = m_index->find(std::string(key));
        return it == m_index->end() ? kNotFound : it->second;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key)
            return i;
    }
    return kNotFound;
}

INode* CMapStringToPtr::Lookup(std::string_view key) const {
    size_t i = Find(key);
    return i == kNotFound ? nullptr : m_entries[i].second.get();
}

void CMapStringToPtr::SetAt(std::string_view key, std::unique_ptr<INode> value) {
    size_t i = Find(key);
    if (i != kNotFound) {
        m_entries[i].second = std::move(value);
        return;
    }
    m_entries.emplace_back(std::string(key), std::move(value));
    if (m_index) {
        m_index->emplace(m_entries.back().first, m_entries.size() - 1);
    } else if (m_entries.size() > kIndexThreshold) {
        m_index = std::make_unique<std::unordered_map<std::string, size_t>>();
        for (size_t j = 0; j < m_entries.size(); ++j) m_index->emplace(m_entries[j].first, j);
    }
}

void CMapStringToPtr::RemoveAll() {
    m_index.reset();
    m_entries.clear();
}
