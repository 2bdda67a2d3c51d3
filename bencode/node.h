#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bencode/node_arena.h"
#include "bencode/node_array.h"
#include "bencode/node_map.h"
#include "platform/cstring.h"

// The bytes being parsed. A read at or beyond the end yields NUL; nothing outside the
// input is touched. It also carries what the whole parse shares: the nesting limit, the
// tree's arena, and the stacks on which containers gather their elements until their end.
class CParseInput {
public:
    // Nesting deeper than this (no real torrent comes close) fails the root's parse.
    static constexpr int kMaxDepth = 256;

    CParseInput(const char* data, size_t size, CNodeArena& arena);

    char At(std::int64_t pos) const { return pos >= 0 && pos < m_size ? m_data[pos] : '\0'; }
    std::int64_t Size() const { return m_size; }
    const char* Data() const { return m_data; }

    bool TooDeep() const { return m_tooDeep; }
    void MarkTooDeep() { m_tooDeep = true; }
    // Too deep, or the tree outgrew its arena's budget: the root's parse fails.
    bool Stopped() const { return m_tooDeep || m_arena.OverBudget(); }

    CNodeArena& Arena() { return m_arena; }
    std::vector<CNodePtr>& PendingElements() { return m_pendingElements; }
    std::vector<CMapEntry>& PendingEntries() { return m_pendingEntries; }

private:
    const char* m_data;
    std::int64_t m_size;
    bool m_tooDeep = false;
    CNodeArena& m_arena;
    std::vector<CNodePtr> m_pendingElements;
    std::vector<CMapEntry> m_pendingEntries;
};

// The class name of a node: one of the fixed texts "INode", "CNodeInt", "CNodeStr",
// "CNodeList" and "CNodeDict". It compares and converts like that text but is held in one
// byte, since a large torrent has millions of nodes.
class CClassName {
public:
    // `name` must be one of the fixed texts.
    constexpr CClassName(std::string_view name) : m_nIndex(IndexOf(name)) {}
    constexpr CClassName(const char* name) : CClassName(std::string_view(name)) {}

    constexpr std::string_view View() const { return kNames[m_nIndex]; }
    const char* c_str() const { return View().data(); }
    size_t size() const { return View().size(); }
    operator std::string_view() const { return View(); }
    operator CString() const { return CString(View()); }

    friend bool operator==(const CClassName& a, const CClassName& b) {
        return a.m_nIndex == b.m_nIndex;
    }
    friend bool operator==(const CClassName& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const CClassName& a, const char* b) { return a.View() == b; }
    friend bool operator==(const CClassName& a, const CString& b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const CClassName& name) {
        return out << name.View();
    }

private:
    static constexpr std::string_view kNames[] = {"INode", "CNodeInt", "CNodeStr", "CNodeList",
                                                  "CNodeDict"};
    static constexpr std::uint8_t IndexOf(std::string_view name) {
        for (std::uint8_t i = 0; i < std::size(kNames); ++i) {
            if (kNames[i] == name)
                return i;
        }
        throw std::invalid_argument("not a node class name");
    }

    std::uint8_t m_nIndex;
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
    CClassName m_strClassName = "INode";
};

class CNodeInt : public INode {
public:
    CNodeInt();
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;

    std::int64_t m_nValue = 0;
};

// The buffer of a byte string: a plain pointer to the bytes, which live in the tree's arena.
class CStrBuffer {
public:
    char* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    char& operator[](size_t i) const { return m_p[i]; }
    friend bool operator==(const CStrBuffer& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    friend class CNodeStr;
    char* m_p = nullptr;
};

class CNodeStr : public INode {
public:
    CNodeStr();
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;
    // Lets go of the bytes (their memory stays with the arena).
    void FreeData();

    // The bytes, NUL bytes included (without the terminating NUL of the buffer).
    std::string_view View() const {
        return m_pData ? std::string_view(m_pData.get(), static_cast<size_t>(m_nLen))
                       : std::string_view();
    }

    CStrBuffer m_pData;  // m_nLen bytes followed by one NUL
    std::int32_t m_nLen = 0;
};

// Children of a list or dictionary live in the arena of the tree's root: they are created
// only by the parser, and the root releases them all at once.
class CNodeList : public INode {
public:
    CNodeList();
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;
    // Empties the list (the children's memory stays with the arena).
    void RemoveAll();

    CNodeArray<CNodePtr> m_list;  // in input order
};

class CNodeDict : public INode {
public:
    CNodeDict();
    ~CNodeDict() override;
    // Entry point for callers, on a root (a member or local of its owner): parses the
    // dictionary at the start of `size` bytes into a new tree that this root owns. False when
    // `data` is null, the first byte is not "d", the nesting is deeper than the limit, or the
    // tree would take more memory than any real input needs (CNodeArena::BudgetFor); the
    // dictionary is empty then.
    bool Parse(const char* data, size_t size);
    bool Parse(std::string_view input) { return Parse(input.data(), input.size()); }
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;

    // Empties the dictionary; a root also releases the whole tree.
    void RemoveAll();
    INode* Lookup(std::string_view key) const { return m_map.Lookup(key); }

    CMapStringToPtr m_map;

private:
    std::unique_ptr<CNodeArena> m_pArena;  // the tree's memory; null below the root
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
