#include "bencode/node_map.h"

#include "bencode/node.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr size_t kNotFound = static_cast<size_t>(-1);
}

CMapKey::CMapKey(std::string_view key) {
    if (key.size() < kTag) {
        std::memcpy(m_bytes, key.data(), key.size());
        m_bytes[kTag] = static_cast<char>(key.size());
        return;
    }
    char* heap = new char[key.size()];
    std::memcpy(heap, key.data(), key.size());
    auto len = static_cast<std::uint32_t>(key.size());
    std::memcpy(m_bytes, &heap, sizeof heap);
    std::memcpy(m_bytes + sizeof heap, &len, sizeof len);
    m_bytes[kTag] = kOnHeap;
}

std::string_view CMapKey::View() const {
    if (!OnHeap())
        return std::string_view(m_bytes, static_cast<size_t>(m_bytes[kTag]));
    const char* heap = nullptr;
    std::uint32_t len = 0;
    std::memcpy(&heap, m_bytes, sizeof heap);
    std::memcpy(&len, m_bytes + sizeof heap, sizeof len);
    return std::string_view(heap, len);
}

void CMapKey::Free() {
    if (OnHeap())
        delete[] View().data();
    m_bytes[kTag] = 0;
}

void CMapKey::Take(CMapKey& other) {
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.m_bytes[kTag] = 0;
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
    m_entries.emplace_back(CMapKey(key), std::move(value));
    if (m_index) {
        m_index->emplace(std::string(m_entries.back().first), m_entries.size() - 1);
    } else if (m_entries.size() > kIndexThreshold) {
        m_index = std::make_unique<std::unordered_map<std::string, size_t>>();
        for (size_t j = 0; j < m_entries.size(); ++j) {
            m_index->emplace(std::string(m_entries[j].first), j);
        }
    }
}

void CMapStringToPtr::RemoveAll() {
    m_index.reset();
    m_entries.clear();
}
