// Parses arbitrary bytes as a root dictionary, then walks the whole tree reading every field,
// so that a bad length, a missing terminator or a node freed too early shows up under ASan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "bencode/node.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

template <class Ptr>
const INode* Raw(const Ptr& p) {
    return &*p;
}

// Returns a checksum of everything read so that the reads are not optimised away.
std::uint64_t Walk(const INode& node) {
    Check(node.m_nParsedLen > 0);
    std::uint64_t sum = static_cast<std::uint32_t>(node.m_nParsedLen);
    const CString name = node.GetClassName();
    if (const auto* n = NodeAs<CNodeInt>(&node))
        return sum + static_cast<std::uint64_t>(n->m_nValue);
    if (const auto* s = NodeAs<CNodeStr>(&node)) {
        Check(s->m_pData != nullptr && s->m_nLen >= 0 && s->m_nLen < s->m_nParsedLen);
        Check(s->m_pData[s->m_nLen] == '\0');
        for (std::int32_t i = 0; i < s->m_nLen; ++i)
            sum += static_cast<unsigned char>(s->m_pData[i]);
        return sum;
    }
    if (const auto* l = NodeAs<CNodeList>(&node)) {
        for (const auto& child : l->m_list) {
            Check(child != nullptr);
            sum += Walk(*Raw(child));
        }
        return sum;
    }
    const auto* d = NodeAs<CNodeDict>(&node);
    Check(d != nullptr && name == "CNodeDict");
    for (const auto& [key, value] : d->m_map) {
        Check(value != nullptr);
        Check(key.find('\0') == std::string_view::npos);
        // The map finds what it holds, under exactly that key.
        Check(d->Lookup(key) == Raw(value));
        sum += key.size() + Walk(*Raw(value));
    }
    return sum;
}

// Whether two trees hold the same nodes: kinds, values, bytes, parsed lengths, keys.
bool Same(const INode& a, const INode& b) {
    if (a.m_strClassName != b.m_strClassName || a.m_nParsedLen != b.m_nParsedLen)
        return false;
    if (const auto* n = NodeAs<CNodeInt>(&a))
        return n->m_nValue == NodeAs<CNodeInt>(&b)->m_nValue;
    if (const auto* s = NodeAs<CNodeStr>(&a))
        return s->View() == NodeAs<CNodeStr>(&b)->View();
    if (const auto* l = NodeAs<CNodeList>(&a)) {
        const auto* m = NodeAs<CNodeList>(&b);
        if (l->m_list.size() != m->m_list.size())
            return false;
        for (size_t i = 0; i < l->m_list.size(); ++i) {
            if (!Same(*Raw(l->m_list[i]), *Raw(m->m_list[i])))
                return false;
        }
        return true;
    }
    const auto* d = NodeAs<CNodeDict>(&a);
    const auto* e = NodeAs<CNodeDict>(&b);
    if (d->m_map.GetCount() != e->m_map.GetCount())
        return false;
    for (const auto& [key, value] : d->m_map) {
        const INode* other = e->Lookup(key);
        if (other == nullptr || !Same(*Raw(value), *other))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The tree must not depend on the input once Parse returns: parse a copy and free it.
    auto copy = std::make_unique<char[]>(size + 1);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    CNodeDict root;
    bool ok = root.Parse(copy.get(), size);
    copy.reset();
    const CParseStatus status = root.ParseStatus();
    if (!ok) {
        CParseLimits split;
        split.nSplitFrom = 16;
        CNodeDict inParts;
        Check(!inParts.Parse(reinterpret_cast<const char*>(data), size, split));
        Check(inParts.ParseStatus().failure == status.failure &&
              inParts.ParseStatus().nPosition == status.nPosition);
        Check(root.m_map.IsEmpty());
        // Inputs this small never reach the memory limit: only the first byte or the
        // nesting can fail them.
        const bool dict = size > 0 && data[0] == 'd';
        Check(status.failure == (dict ? EParseFailure::kTooDeep : EParseFailure::kNotADictionary));
        Check(status.nPosition >= 0 && status.nPosition < static_cast<std::int64_t>(size + 1));
        return 0;
    }
    Check(size > 0 && data[0] == 'd' && status.failure == EParseFailure::kNone);
    volatile std::uint64_t sink = Walk(root);
    (void)sink;

    // Parsing again replaces the content without leaking or reusing the old nodes.
    Check(root.Parse(reinterpret_cast<const char*>(data), size));
    sink = Walk(root);

    // Long lists read in parts side by side (here from a few bytes on) give the same tree.
    CParseLimits split;
    split.nSplitFrom = 16;
    CNodeDict inParts;
    Check(inParts.Parse(reinterpret_cast<const char*>(data), size, split));
    Check(Same(inParts, root));

    // Under tight limits the parse succeeds with the same tree or fails whole, saying why.
    CParseLimits tight;
    tight.nMaxDepth = 3;
    tight.nMaxMemory = 1u << 20;
    CNodeDict small;
    if (small.Parse(reinterpret_cast<const char*>(data), size, tight)) {
        Check(small.m_nParsedLen == root.m_nParsedLen &&
              small.m_map.GetCount() == root.m_map.GetCount());
        sink = Walk(small);
    } else {
        const EParseFailure failure = small.ParseStatus().failure;
        Check(small.m_map.IsEmpty() && small.m_nParsedLen == 0 &&
              (failure == EParseFailure::kTooDeep || failure == EParseFailure::kOutOfMemory));
    }
    return 0;
}
