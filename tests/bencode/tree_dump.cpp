/*
 * Turns a parsed tree into comparable text and walks it to check what a parse must leave behind.
 * Both walks recurse node by node and tell the kinds apart through NodeAs, whose result is null
 * for a kind that does not match. Neither walk changes the tree. Broken invariants are reported as
 * non-fatal failures, so the calling test keeps running and has to look at the returned count
 * itself.
 */
#include "tests/bencode/tree_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "bencode/node.h"

namespace {

// Dereferencing and taking the address works for plain and smart pointers alike, so the walks do
// not depend on how a container holds its children.
template <class Ptr>
const INode* Raw(const Ptr& p) {
    return &*p;
}

// The quote and the backslash are escaped as well, so the text stays unambiguous: a'b becomes
// 'a\x27b'.
std::string QuoteBytes(std::string_view bytes) {
    std::string out = "'";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "'";
}

}  // namespace

std::string DumpTree(const INode& node) {
    if (const auto* n = NodeAs<CNodeInt>(&node))
        return "i" + std::to_string(n->m_nValue);
    if (const auto* s = NodeAs<CNodeStr>(&node))
        return QuoteBytes(s->View());
    if (const auto* l = NodeAs<CNodeList>(&node)) {
        std::string out = "[";
        for (const auto& child : l->m_list) {
            if (out.size() > 1)
                out += ",";
            out += DumpTree(*Raw(child));
        }
        return out + "]";
    }
    if (const auto* d = NodeAs<CNodeDict>(&node)) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& [key, value] : d->m_map) entries.emplace_back(key, DumpTree(*Raw(value)));
        // Entries are sorted as finished text, by key and then by value, so the map's own
        // iteration order cannot reach the result.
        std::sort(entries.begin(), entries.end());
        std::string out = "{";
        for (const auto& [key, value] : entries) {
            if (out.size() > 1)
                out += ",";
            // Keys are escaped like byte strings but lose the outer quotes: 'ab' has size 4, and
            // substr(1, 2) leaves ab.
            out += QuoteBytes(key).substr(1, QuoteBytes(key).size() - 2) + ":" + value;
        }
        return out + "}";
    }
    return "?" + node.GetClassName();
}

long CheckTree(const INode& node) {
    if (node.m_nParsedLen <= 0) {
        ADD_FAILURE() << node.GetClassName() << " with parsed length " << node.m_nParsedLen;
        return -1;
    }
    if (const auto* s = NodeAs<CNodeStr>(&node)) {
        if (s->m_pData == nullptr || s->m_nLen < 0 || s->m_pData[s->m_nLen] != '\0') {
            ADD_FAILURE() << "byte string of length " << s->m_nLen << " without its buffer";
            return -1;
        }
        // The volatile sum keeps the compiler from dropping reads whose result is unused.
        volatile unsigned sum = 0;
        for (std::int32_t i = 0; i < s->m_nLen; ++i)
            sum = sum + static_cast<unsigned char>(s->m_pData[i]);
        // The length prefix counts as parsed too: 4:spam takes 6 bytes for 4 of data, so equal
        // lengths are already wrong.
        if (s->m_nParsedLen <= s->m_nLen) {
            ADD_FAILURE() << "byte string longer than its parsed length";
            return -1;
        }
        return 1;
    }
    long count = 1;
    auto visit = [&count](const INode* child) {
        if (child == nullptr) {
            ADD_FAILURE() << "null child";
            count = -1;
            return;
        }
        long n = CheckTree(*child);
        // Once -1, the count stays -1, while the remaining siblings are still visited and can
        // report their own failures.
        count = n < 0 || count < 0 ? -1 : count + n;
    };
    if (const auto* l = NodeAs<CNodeList>(&node)) {
        for (const auto& child : l->m_list) visit(Raw(child));
    } else if (const auto* d = NodeAs<CNodeDict>(&node)) {
        for (const auto& [key, value] : d->m_map) {
            if (key.find('\0') != std::string::npos) {
                ADD_FAILURE() << "dictionary key holds a NUL";
                return -1;
            }
            visit(Raw(value));
        }
    } else if (NodeAs<CNodeInt>(&node) == nullptr) {
        ADD_FAILURE() << "unknown kind " << node.GetClassName();
        return -1;
    }
    return count;
}
