#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bencode/node_array.h"
#include "bencode/node_map.h"
#include "platform/cstring.h"

// The bytes being parsed. A read at or beyond the end yields NUL; nothing outside the
// input is touched. It also carries the nesting limit, shared by the whole parse.
class CParseInput {
public:
    // Nesting deeper than this (no real torrent comes close) fails the root's parse.
    static constexpr int kMaxDepth = 256;

    CParseInput(const char* data, size_t size);

    char At(std::int64_t pos) const { return pos >= 0 && pos < m_size ? m_data[pos] : '\0'; }
    std::int64_t Size() const { return m_size; }
    const char* Data() const { return m_data; }

    bool TooDeep() const { return m_tooDeep; }
    void MarkTooDeep() { m_tooDeep = true; }

private:
    const char* m_data;
    std::int64_t m_size;
    bool m_tooDeep = false;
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

// The buffer of a byte string: a plain pointer to the bytes, which the string node owns and
// frees (they sit in the node's own allocation when the parser made it, else on the heap).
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
    ~CNodeStr() override;
    CNodeStr(const CNodeStr&) = delete;
    CNodeStr& operator=(const CNodeStr&) = delete;
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;
    void FreeData();

    // The bytes, NUL bytes included (without the terminating NUL of the buffer).
    std::string_view View() const {
        return m_pData ? std::string_view(m_pData.get(), static_cast<size_t>(m_nLen))
                       : std::string_view();
    }

    // A node with room for `bytes` bytes in its own allocation, so that a later Parse of a
    // string that fits needs no second allocation.
    static std::unique_ptr<CNodeStr> WithRoom(size_t bytes);

    // Nodes may carry their bytes behind themselves; new and delete know that.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }

    CStrBuffer m_pData;  // m_nLen bytes followed by one NUL
    std::int32_t m_nLen = 0;

private:
    struct Room {
        size_t bytes;
    };
    static void* operator new(size_t size, Room room) { return ::operator new(size + room.bytes); }
    static void operator delete(void* p, Room) { ::operator delete(p); }
    char* RoomBytes() { return reinterpret_cast<char*>(this) + sizeof(CNodeStr); }

    std::uint32_t m_nRoom = 0;  // bytes behind the node
};

class CNodeList : public INode {
public:
    CNodeList();
    ~CNodeList() override;
    bool Parse(CParseInput& in, std::int64_t pos, int depth) override;
    void RemoveAll();

    CSmallArray<std::unique_ptr<INode>, 4> m_list;  // in input order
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
