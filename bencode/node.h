#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "bencode/node_arena.h"
#include "bencode/node_array.h"
#include "bencode/node_map.h"
#include "bencode/parse_limits.h"
#include "platform/cstring.h"

class CParseInput;  // the state of one parse (bencode/parse_state.h)
class CNodeTree;    // what a root owns: the tree's memory and the record of its parse

// The owner of a root's tree: a unique pointer kept at 4-byte alignment (as bytes), so that
// the dictionaries below the root, which hold a null one, stay small.
class CTreeOwner {
public:
    CTreeOwner() = default;
    ~CTreeOwner();
    CTreeOwner(const CTreeOwner&) = delete;
    CTreeOwner& operator=(const CTreeOwner&) = delete;

    CNodeTree* get() const {
        CNodeTree* tree = nullptr;
        std::memcpy(&tree, m_bytes, sizeof tree);
        return tree;
    }
    CNodeTree* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Destroys the tree held, then holds `tree` (or none).
    void reset(std::unique_ptr<CNodeTree> tree);
    void reset();

private:
    unsigned char m_bytes[sizeof(CNodeTree*)] = {};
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
// "CNodeList", "CNodeDict"), compared exactly: it is the only type tag, so nodes carry no
// virtual table (a large torrent has millions of them). Nodes below a root live in its
// tree's arena and are never destroyed one by one (kArenaPlaceable); nothing deletes a node
// through INode.
class INode {
public:
    CString GetClassName() const { return m_strClassName; }

    std::int32_t m_nParsedLen = 0;
    CClassName m_strClassName = "INode";

protected:
    INode() = default;
    ~INode() = default;
};

class CNodeInt : public INode {
public:
    CNodeInt();
    // Parses the value that begins at `pos`; `depth` is the nesting level of this value.
    bool Parse(CParseInput& in, std::int64_t pos, int depth);

    std::int64_t m_nValue = 0;
};

// The buffer of a byte string: the bytes live in the tree's arena right behind their node,
// and this holds their distance from itself (0: no buffer). It takes one byte, which sits in
// the padding behind INode's fields, so a string node takes 12 bytes.
class CStrBuffer {
public:
    char* get() const {
        return m_nOffset == 0 ? nullptr
                              : const_cast<char*>(reinterpret_cast<const char*>(this) + m_nOffset);
    }
    explicit operator bool() const { return m_nOffset != 0; }
    char& operator[](size_t i) const { return get()[i]; }
    friend bool operator==(const CStrBuffer& a, std::nullptr_t) { return a.m_nOffset == 0; }

private:
    friend class CNodeStr;
    std::uint8_t m_nOffset = 0;
};

class CNodeStr : public INode {
public:
    CNodeStr();
    // Makes the node for the byte string (or stray bytes) at `pos` in the tree's arena, with
    // its bytes behind it. Nodes never change after the parse, so equal short strings may be
    // one shared node: a stray byte, or a folder name repeated in every path, costs no node
    // of its own.
    static CNodeStr* ParseNew(CParseInput& in, std::int64_t pos);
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
    bool Parse(CParseInput& in, std::int64_t pos, int depth);
    // Empties the list (the children's memory stays with the arena).
    void RemoveAll();

    CNodeArray<CNodePtr> m_list;  // in input order
};

// A dictionary. The caller's own dictionary becomes the root of a tree when its public
// Parse runs: it then owns the tree (CNodeTree: the arena of every node below it, and the
// record of the parse). Dictionaries inside the tree are made by the parser and own nothing.
class CNodeDict : public INode {
public:
    CNodeDict();
    ~CNodeDict();
    CNodeDict(const CNodeDict&) = delete;
    CNodeDict& operator=(const CNodeDict&) = delete;

    // Entry point for callers, on a root (a member or local of its owner): parses the
    // dictionary at the start of `size` bytes into a new tree that this root owns. False when
    // `data` is null, the first byte is not "d", the nesting is deeper than the limit, or the
    // parse would take more memory than the limit allows or the system gives; the dictionary
    // is empty then. The input may be freed as soon as Parse returns.
    bool Parse(const char* data, size_t size) { return Parse(data, size, CParseLimits()); }
    bool Parse(const char* data, size_t size, const CParseLimits& limits);
    bool Parse(std::string_view input) { return Parse(input.data(), input.size()); }
    // As Parse, for an input that the caller frees right after: the pages inside long byte
    // strings may go back to the system once copied into the tree (they read as zero then),
    // which keeps a large torrent's piece hashes from being held twice.
    bool ParseConsuming(char* data, size_t size, const CParseLimits& limits = CParseLimits());
    bool Parse(CParseInput& in, std::int64_t pos, int depth);

    // Empties the dictionary; a root also releases the whole tree.
    void RemoveAll();
    INode* Lookup(std::string_view key) const { return m_map.Lookup(key); }

    // How the last public Parse of this root ended (kNone before any, and after RemoveAll).
    CParseStatus ParseStatus() const;

    CMapStringToPtr m_map;

private:
    bool ParseRoot(const char* data, size_t size, const CParseLimits& limits, bool consume);

    CTreeOwner m_pTree;  // a root's; null below the root
};

static_assert(sizeof(CNodeStr) <= 12 && sizeof(CNodeDict) <= 28, "nodes are many");
static_assert(std::is_trivially_destructible_v<CNodeInt> &&
              std::is_trivially_destructible_v<CNodeStr> &&
              std::is_trivially_destructible_v<CNodeList> &&
              std::is_trivially_destructible_v<CMapStringToPtr>);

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
