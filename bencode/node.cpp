#include "bencode/node.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Inputs longer than a signed 32-bit parsed length can count read as ending there. Every
// container still open at the end counts one byte past it, hence the margin.
constexpr std::int64_t kMaxInput =
    std::numeric_limits<std::int32_t>::max() - 4 * std::int64_t{CParseInput::kMaxDepth};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtol-like conversion of [begin, begin + count): white space, sign, digits; the
// accumulation wraps (unsigned arithmetic), as the integer width demands.
template <class Unsigned>
Unsigned ConvertNumber(const CParseInput& in, std::int64_t begin, std::int64_t count) {
    std::int64_t i = 0;
    while (i < count && IsSpace(in.At(begin + i))) ++i;
    bool negative = false;
    if (i < count && (in.At(begin + i) == '+' || in.At(begin + i) == '-')) {
        negative = in.At(begin + i) == '-';
        ++i;
    }
    Unsigned value = 0;
    for (; i < count; ++i) {
        char c = in.At(begin + i);
        if (c < '0' || c > '9')
            break;
        value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(c - '0'));
    }
    return negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

std::int32_t ToParsedLen(std::int64_t len) {
    return static_cast<std::int32_t>(len);
}

// A byte string's place in the input: where its bytes begin, how many, and the total
// length of the element. Declared lengths that are negative or run past the end are cut
// to the bytes that remain.
struct StrSpan {
    std::int64_t dataBegin;
    std::int32_t len;
    std::int64_t parsedLen;
};

StrSpan ScanString(const CParseInput& in, std::int64_t pos) {
    constexpr std::int64_t kMaxLengthText = 32;
    std::int64_t k = 0;
    while (k < kMaxLengthText) {
        char c = in.At(pos + k);
        if (c == ':' || c == '\0')
            break;
        ++k;
    }
    auto declared = static_cast<std::int32_t>(ConvertNumber<std::uint32_t>(in, pos, k));
    std::int64_t dataBegin = pos + k + 1;
    std::int64_t remaining = std::max<std::int64_t>(0, in.Size() - dataBegin);
    std::int32_t len = declared;
    if (declared < 0 || declared > remaining)
        len = static_cast<std::int32_t>(remaining);
    return {dataBegin, len, k + 1 + len};
}

// Whether a container that starts at nesting level `depth` may be parsed; beyond the limit
// the whole parse is marked failed.
bool EnterContainer(CParseInput& in, int depth) {
    if (depth > CParseInput::kMaxDepth)
        in.MarkTooDeep();
    return !in.Stopped();
}

// Creates the node for the element at `pos`, chosen by its first byte, in the tree's arena
// and parses it there. The kind is known here, so the calls need no virtual dispatch.
template <class Node>
INode* ParseNew(CParseInput& in, std::int64_t pos, int depth) {
    Node* node = in.Arena().New<Node>();
    node->Node::Parse(in, pos, depth);
    return node;
}

INode* ParseElement(CParseInput& in, std::int64_t pos, int depth) {
    switch (in.At(pos)) {
        case 'd':
            return ParseNew<CNodeDict>(in, pos, depth);
        case 'l':
            return ParseNew<CNodeList>(in, pos, depth);
        case 'i':
            return ParseNew<CNodeInt>(in, pos, depth);
        default:
            return ParseNew<CNodeStr>(in, pos, depth);
    }
}

}  // namespace

CParseInput::CParseInput(const char* data, size_t size, CNodeArena& arena)
    : m_data(data),
      m_size(std::min<std::int64_t>(static_cast<std::int64_t>(size), kMaxInput)),
      m_arena(arena) {}

CNodeInt::CNodeInt() {
    m_strClassName = "CNodeInt";
}

bool CNodeInt::Parse(CParseInput& in, std::int64_t pos, int /*depth*/) {
    if (in.At(pos) != 'i')
        return false;
    constexpr std::int64_t kMaxText = 63;
    std::int64_t k = 1;
    while (k <= kMaxText) {
        char c = in.At(pos + k);
        if (c == 'e' || c == '\0')
            break;
        ++k;
    }
    m_nValue = static_cast<std::int64_t>(ConvertNumber<std::uint64_t>(in, pos + 1, k - 1));
    m_nParsedLen = ToParsedLen(k + 1);
    return true;
}

CNodeStr::CNodeStr() {
    m_strClassName = "CNodeStr";
}

void CNodeStr::FreeData() {
    m_pData.m_p = nullptr;
    m_nLen = 0;
}

bool CNodeStr::Parse(CParseInput& in, std::int64_t pos, int /*depth*/) {
    StrSpan span = ScanString(in, pos);
    FreeData();
    m_nLen = span.len;
    const auto size = static_cast<size_t>(m_nLen) + 1;
    auto* bytes = static_cast<char*>(in.Arena().Allocate(size, 1));
    if (m_nLen > 0)
        std::memcpy(bytes, in.Data() + span.dataBegin, size - 1);
    bytes[size - 1] = '\0';
    m_pData.m_p = bytes;
    m_nParsedLen = ToParsedLen(span.parsedLen);
    return true;
}

CNodeList::CNodeList() {
    m_strClassName = "CNodeList";
}

void CNodeList::RemoveAll() {
    m_list.clear();
}

bool CNodeList::Parse(CParseInput& in, std::int64_t pos, int depth) {
    if (in.At(pos) != 'l')
        return false;
    std::int64_t at = 1;
    std::vector<CNodePtr>& pending = in.PendingElements();
    const size_t first = pending.size();
    if (EnterContainer(in, depth)) {
        for (char c = in.At(pos + at); c != 'e' && c != '\0' && !in.Stopped();
             c = in.At(pos + at)) {
            INode* child = ParseElement(in, pos + at, depth + 1);
            at += child->m_nParsedLen;
            pending.emplace_back(child);
        }
    }
    m_list.Append(pending.data() + first, pending.size() - first, in.Arena());
    pending.resize(first);
    m_nParsedLen = ToParsedLen(at + 1);
    return true;
}

CNodeDict::CNodeDict() {
    m_strClassName = "CNodeDict";
}
CNodeDict::~CNodeDict() {
    RemoveAll();
}

void CNodeDict::RemoveAll() {
    m_map.RemoveAll();
    m_pArena.reset();
}

bool CNodeDict::Parse(const char* data, size_t size) {
    // An empty buffer may come as a null pointer (empty vector or view): still empty the root.
    RemoveAll();
    if (data == nullptr)
        return false;
    m_pArena = std::make_unique<CNodeArena>(size);
    CParseInput in(data, size, *m_pArena);
    bool ok = Parse(in, 0, 0);
    if (in.Stopped() || !ok) {
        const bool stopped = in.Stopped();
        RemoveAll();
        if (stopped)
            m_nParsedLen = 0;
        return false;
    }
    return true;
}

bool CNodeDict::Parse(CParseInput& in, std::int64_t pos, int depth) {
    m_map.RemoveAll();
    if (in.At(pos) != 'd')
        return false;
    std::int64_t at = 1;
    std::vector<CMapEntry>& pending = in.PendingEntries();
    const size_t first = pending.size();
    if (EnterContainer(in, depth)) {
        for (char c = in.At(pos + at); c != 'e' && c != '\0' && !in.Stopped();
             c = in.At(pos + at)) {
            // Any byte starts a key: keys are always read as byte strings.
            StrSpan key = ScanString(in, pos + at);
            at += key.parsedLen;
            INode* value = ParseElement(in, pos + at, depth + 1);
            at += value->m_nParsedLen;
            std::string_view keyBytes(in.Data() + (key.len > 0 ? key.dataBegin : 0),
                                      static_cast<size_t>(key.len));
            pending.push_back(
                {CMapKey(keyBytes.substr(0, keyBytes.find('\0')), in.Arena()), CNodePtr(value)});
        }
    }
    m_map.Assign(pending.data() + first, pending.size() - first, in.Arena());
    pending.resize(first);
    m_nParsedLen = ToParsedLen(at + 1);
    return true;
}
