#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "bencode/node_map.h"
#include "platform/cstring.h"

// The bytes being parsed. A read at or beyond the end yields NUL; nothing outside the
// input is touched. It also carries the nesting limit, shared by the whole parse.
class CParseInput {
public:
    // Nesting deeper than this (no real torrent comes close) fails the root's parse.
    static constexpr int kMaxDepth = 256;

    CParseInput(const char* data, size_t size);

    char At(std::int64_t pos) const {
        return pos >= 0 && pos < m_size ? m_data[pos] : '\0';
    }
    std::int64_t Size() const { return m_size; }
    const char* Data() const { return m_data; }

    bool TooDeep() const { return m_tooDeep; }
    void MarkTooDeep() { m_tooDeep = true; }

private:
    const char* m_data;
    std::int64_t m_size;
    bool m_tooDeep = false;
};

// A bencoded value. The kind is told by the class name text ("CNodeInt", "CNodeStr",
// "CNodeList", "CNodeDict"), compared exactly.
class INode {
public:
    virtual ~INode() = default;
    // Parses the value that begins at `pos`; `depth` is the nesting level of this value.
    virtual bool Parse(CParseInput& in, std::int64_t pos, int depth) = 0;

    CString GetClassName() const { return m_strClassName; }

    std::int32_t m_nParsedLen = 0;
    CString m_strClassName = "INode";
};

class CNodeInt : public INode {
public:
    CNodeInt();
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;

    std::int64_t m_nValue = 0;
};

class CNodeStr : public INode {
public:
    CNodeStr();
    ~CNodeStr() override;
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;
    void FreeData();

    // The bytes, NUL bytes included (without the terminating NUL of the buffer).
    std::string_view View() const {
        return m_pData ? std::string_view(m_pData.get(), static_cast<size_t>(m_nLen))
                       : std::string_view();
    }

    std::unique_ptr<char[]> m_pData;  // m_nLen bytes followed by one NUL
    std::int32_t m_nLen = 0;
};

class CNodeList : public INode {
public:
    CNodeList();
    ~CNodeList() override;
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;
    void RemoveAll();

    std::vector<std::unique_ptr<INode>> m_list;  // in input order
};

class CNodeDict : public INode {
public:
    CNodeDict();
    ~CNodeDict() override;
    // Entry point for callers: parses the dictionary at the start of `size` bytes. False when
    // `data` is null, the first byte is not "d", or the nesting is deeper than the limit;
    // the dictionary is empty then.
    bool Parse(const char* data, size_t size);
    bool Parse(std::string_view input) { return Parse(input.data(), input.size()); }
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;

    void RemoveAll();
    INode* Lookup(std::string_view key) const { return m_map.Lookup(key); }

    CMapStringToPtr m_map;
};

// The node of `kind` stored under `key`, or null when the key is missing or holds
// another kind.
template <class Node>
const Node* LookupAs(const CNodeDict& dict, std::string_view key);

// The node itself when it is of `Node`'s kind, else null.
template <class Node>
const Node* NodeAs(const INode* node);

namespace bencode_detail {
template <class Node>
constexpr std::string_view kClassName = "";
template <>
inline constexpr std::string_view kClassName<CNodeInt> = "CNodeInt";
template <>
inline constexpr std::string_view kClassName<CNodeStr> = "CNodeStr";
template <>
inline constexpr std::string_view kClassName<CNodeList> = "CNodeList";
template <>
inline constexpr std::string_view kClassName<CNodeDict> = "CNodeDict";
}  // namespace bencode_detail

template <class Node>
const Node* NodeAs(const INode* node) {
    if (node == nullptr || node->m_strClassName != bencode_detail::kClassName<Node>) {
        return nullptr;
    }
    return static_cast<const Node*>(node);
}

template <class Node>
const Node* LookupAs(const CNodeDict& dict, std::string_view key) {
    return NodeAs<Node>(dict.Lookup(key));
}
