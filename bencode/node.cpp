#include "bencode/node.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "bencode/parse_state.h"
#include "platform/parallel.h"

namespace {

// Inputs longer than a signed 32-bit parsed length can count read as ending there. Every
// container still open at the end counts one byte past it, hence the margin.
std::int64_t MaxInput(int maxDepth) {
    return std::numeric_limits<std::int32_t>::max() - 4 * (std::int64_t{maxDepth} + 1);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtol-like conversion of `count` bytes at `text` (all inside the input): white space,
// sign, digits; the accumulation wraps (unsigned arithmetic), as the integer width demands.
template <class Unsigned>
Unsigned ConvertNumber(const char* text, std::int64_t count) {
    std::int64_t i = 0;
    while (i < count && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < count && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    Unsigned value = 0;
    for (; i < count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            break;
        value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(c - '0'));
    }
    return negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

// Only the piece hashes of a large torrent come near this.
constexpr size_t kBulkCopyFrom = size_t{16} << 20;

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

StrSpan Span(const CParseInput& in, std::int64_t pos, std::int64_t k, std::int32_t declared) {
    const std::int64_t dataBegin = pos + k + 1;
    const std::int64_t remaining = std::max<std::int64_t>(0, in.Size() - dataBegin);
    std::int32_t len = declared;
    if (declared < 0 || declared > remaining)
        len = static_cast<std::int32_t>(remaining);
    return {dataBegin, len, k + 1 + len};
}

StrSpan ScanString(const CParseInput& in, std::int64_t pos) {
    constexpr std::int64_t kMaxLengthText = 32;
    // Digits and a colon, well inside the input (nearly every string): the direct way, with
    // the same result as the general one below.
    if (pos >= 0 && pos + kMaxLengthText < in.Size()) {
        const char* p = in.Data() + pos;
        std::uint32_t value = 0;
        std::int64_t k = 0;
        while (k < kMaxLengthText && p[k] >= '0' && p[k] <= '9') {
            value = value * 10u + static_cast<std::uint32_t>(p[k] - '0');
            ++k;
        }
        if (k < kMaxLengthText && p[k] == ':')
            return Span(in, pos, k, static_cast<std::int32_t>(value));
    }
    std::int64_t k = 0;
    while (k < kMaxLengthText) {
        const char c = in.At(pos + k);
        if (c == ':' || c == '\0')
            break;
        ++k;
    }
    const char* text = in.Data() + (k > 0 ? pos : 0);
    return Span(in, pos, k, static_cast<std::int32_t>(ConvertNumber<std::uint32_t>(text, k)));
}

template <class Word>
Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// A quick hash of a short string's bytes, for finding an equal one made just before. Reads
// whole words (overlapping at the end) and never a byte outside the string.
std::uint64_t HashShort(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    std::uint64_t hash = n;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) hash = Mix(hash, Load<std::uint64_t>(p + i));
        return Mix(hash, Load<std::uint64_t>(p + n - 8));
    }
    if (n >= 4) {
        return Mix(hash,
                   Load<std::uint32_t>(p) | std::uint64_t{Load<std::uint32_t>(p + n - 4)} << 32);
    }
    if (n == 0)
        return hash;
    const auto byte = [&](size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return Mix(hash, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
}

// The bytes up to the first NUL; keys are short, so a plain loop beats a library call.
std::string_view UpToNul(std::string_view bytes) {
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != '\0') ++n;
    return bytes.substr(0, n);
}

// Equality of two strings of at most CParseInput::kMaxSharedLen bytes.
bool SameShort(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Whether a container that starts at nesting level `depth` may be parsed; beyond the limit
// the whole parse is marked failed.
bool EnterContainer(CParseInput& in, std::int64_t pos, int depth) {
    if (depth > in.MaxDepth())
        in.MarkTooDeep(pos);
    return !in.TooDeep();
}

// Creates the node for the element at `pos`, chosen by its first byte, in the tree's arena
// and parses it there. The kind is known here, so the calls need no virtual dispatch.
template <class Node>
INode* ParseNew(CParseInput& in, std::int64_t pos, int depth) {
    Node* node = in.Arena().New<Node>();
    node->Node::Parse(in, pos, depth);
    return node;
}

}  // namespace

INode* ParseElement(CParseInput& in, std::int64_t pos, int depth) {
    in.SetElementAt(pos);
    switch (in.At(pos)) {
        case 'd':
            return ParseNew<CNodeDict>(in, pos, depth);
        case 'l':
            return ParseNew<CNodeList>(in, pos, depth);
        case 'i':
            return ParseNew<CNodeInt>(in, pos, depth);
        default:
            return CNodeStr::ParseNew(in, pos);
    }
}

CParseInput::CParseInput(const char* data, size_t size, const CParseLimits& limits,
                         CNodeArena& arena)
    : m_data(data),
      m_limits(limits),
      m_nMaxDepth(std::clamp(limits.nMaxDepth, 0, 1 << 20)),
      m_arena(arena),
      m_pendingElements(arena),
      m_pendingEntries(arena) {
    m_size = std::min(static_cast<std::int64_t>(std::min<size_t>(size, INT64_MAX)),
                      MaxInput(m_nMaxDepth));
}

CNodeInt::CNodeInt() {
    m_strClassName = "CNodeInt";
}

bool CNodeInt::Parse(CParseInput& in, std::int64_t pos, int /*depth*/) {
    if (in.At(pos) != 'i')
        return false;
    constexpr std::int64_t kMaxText = 63;
    std::int64_t k = 1;
    if (pos + kMaxText < in.Size()) {
        const char* p = in.Data() + pos;
        while (k <= kMaxText && p[k] != 'e' && p[k] != '\0') ++k;
    } else {
        while (k <= kMaxText) {
            const char c = in.At(pos + k);
            if (c == 'e' || c == '\0')
                break;
            ++k;
        }
    }
    const char* text = in.Data() + (k > 1 ? pos + 1 : 0);
    m_nValue = static_cast<std::int64_t>(ConvertNumber<std::uint64_t>(text, k - 1));
    m_nParsedLen = ToParsedLen(k + 1);
    return true;
}

CNodeStr::CNodeStr() {
    m_strClassName = "CNodeStr";
}

void CNodeStr::FreeData() {
    m_pData.m_nOffset = 0;
    m_nLen = 0;
}

CNodeStr* CNodeStr::ParseNew(CParseInput& in, std::int64_t pos) {
    const StrSpan span = ScanString(in, pos);
    const char* source = in.Data() + (span.len > 0 ? span.dataBegin : 0);
    const std::string_view bytes(source, static_cast<size_t>(span.len));
    CNodeStr** shared = nullptr;
    if (span.len == 0) {
        shared = &in.EmptyString(span.parsedLen);
        if (*shared != nullptr && (*shared)->m_nParsedLen == span.parsedLen)
            return *shared;
    } else if (span.len <= CParseInput::kMaxSharedLen) {
        const std::uint64_t hash = HashShort(bytes) ^ static_cast<std::uint64_t>(span.parsedLen);
        CParseInput::RecentSlot& slot = in.RecentString(hash);
        if (slot.pNode != nullptr && slot.nHash == hash &&
            slot.pNode->m_nParsedLen == span.parsedLen && SameShort(slot.pNode->View(), bytes)) {
            return slot.pNode;
        }
        slot.nHash = hash;
        shared = &slot.pNode;
    }
    const size_t size = sizeof(CNodeStr) + bytes.size() + 1;
    void* memory = in.Arena().Allocate(size, alignof(CNodeStr));
    auto* node = ::new (memory) CNodeStr();
    char* buffer = static_cast<char*>(memory) + sizeof(CNodeStr);
    if (bytes.size() >= kBulkCopyFrom) {
        // A consuming parse owns the input: the copy's source pages may go as it passes.
        if (in.Consuming())
            MoveBulk(buffer, const_cast<char*>(bytes.data()), bytes.size());
        else
            CopyBulk(buffer, bytes.data(), bytes.size());
    } else if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    node->m_nLen = span.len;
    node->m_pData.m_nOffset =
        static_cast<std::uint8_t>(buffer - reinterpret_cast<char*>(&node->m_pData));
    node->m_nParsedLen = ToParsedLen(span.parsedLen);
    if (shared != nullptr)
        *shared = node;
    return node;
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
    CParseStack<std::uint32_t>& pending = in.PendingElements();
    const size_t first = pending.size();
    if (EnterContainer(in, pos, depth)) {
        for (char c = in.At(pos + at); c != 'e' && c != '\0' && !in.TooDeep();
             c = in.At(pos + at)) {
            INode* child = ParseElement(in, pos + at, depth + 1);
            at += child->m_nParsedLen;
            pending.push_back(in.Arena().IndexOf(child));
            // A long list (the files of a large torrent) is read in parts side by side.
            if (pending.size() - first == 1 && in.MaySplitAt(pos + at))
                at = ParseListInParts(in, pos, at, depth);
        }
    }
    const size_t count = pending.size() - first;
    auto* run = static_cast<CNodePtr*>(m_list.Create(count, in.Arena()));
    for (size_t i = 0; i < count; ++i)
        ::new (run + i)
            CNodePtr(static_cast<INode*>(in.Arena().AtIndex(pending.data()[first + i])));
    pending.resize(first);
    m_nParsedLen = ToParsedLen(at + 1);
    return true;
}

CTreeOwner::~CTreeOwner() {
    reset();
}

void CTreeOwner::reset() {
    reset(nullptr);
}

void CTreeOwner::reset(std::unique_ptr<CNodeTree> tree) {
    std::unique_ptr<CNodeTree> old(get());
    CNodeTree* raw = tree.release();
    std::memcpy(m_bytes, &raw, sizeof raw);
}

CNodeDict::CNodeDict() {
    m_strClassName = "CNodeDict";
}
CNodeDict::~CNodeDict() = default;

void CNodeDict::RemoveAll() {
    m_map.RemoveAll();
    m_pTree.reset();
}

CParseStatus CNodeDict::ParseStatus() const {
    return m_pTree ? m_pTree->m_status : CParseStatus();
}

bool CNodeDict::Parse(const char* data, size_t size, const CParseLimits& limits) {
    return ParseRoot(data, size, limits, false);
}

bool CNodeDict::ParseConsuming(char* data, size_t size, const CParseLimits& limits) {
    return ParseRoot(data, size, limits, true);
}

bool CNodeDict::ParseRoot(const char* data, size_t size, const CParseLimits& limits, bool consume) {
    // An empty buffer may come as a null pointer (empty vector or view): still empty the root.
    RemoveAll();
    CParseStatus status;
    try {
        m_pTree.reset(std::make_unique<CNodeTree>(size, limits.nMaxMemory));
        if (data == nullptr) {
            status.failure = EParseFailure::kNoInput;
        } else {
            CParseInput in(data, size, limits, m_pTree->m_arena);
            in.SetConsuming(consume);
            try {
                if (!Parse(in, 0, 0)) {
                    status.failure = EParseFailure::kNotADictionary;
                } else if (in.TooDeep()) {
                    status = {EParseFailure::kTooDeep, in.TooDeepAt()};
                }
            } catch (const std::bad_alloc&) {
                status = {EParseFailure::kOutOfMemory, in.ElementAt()};
            }
            status.nPartsKept = in.PartsKept();
            m_pTree->m_arena.EndFilling();
        }
    } catch (const std::bad_alloc&) {
        status.failure = EParseFailure::kOutOfMemory;  // not even the tree's record fit
    }
    if (m_pTree)
        m_pTree->m_status = status;
    if (status.failure == EParseFailure::kNone)
        return true;
    m_map.RemoveAll();
    if (status.failure == EParseFailure::kTooDeep || status.failure == EParseFailure::kOutOfMemory)
        m_nParsedLen = 0;
    if (m_pTree)
        m_pTree->m_arena.Release();
    return false;
}

bool CNodeDict::Parse(CParseInput& in, std::int64_t pos, int depth) {
    m_map.RemoveAll();
    if (in.At(pos) != 'd')
        return false;
    std::int64_t at = 1;
    CParseStack<CPendingEntry>& pending = in.PendingEntries();
    const size_t first = pending.size();
    if (EnterContainer(in, pos, depth)) {
        for (char c = in.At(pos + at); c != 'e' && c != '\0' && !in.TooDeep();
             c = in.At(pos + at)) {
            // Any byte starts a key: keys are always read as byte strings.
            StrSpan key = ScanString(in, pos + at);
            at += key.parsedLen;
            INode* value = ParseElement(in, pos + at, depth + 1);
            at += value->m_nParsedLen;
            std::string_view keyBytes(in.Data() + (key.len > 0 ? key.dataBegin : 0),
                                      static_cast<size_t>(key.len));
            keyBytes = UpToNul(keyBytes);
            pending.push_back({keyBytes.data(), static_cast<std::uint32_t>(keyBytes.size()),
                               in.Arena().IndexOf(value)});
        }
    }
    m_map.Assign(pending.data() + first, pending.size() - first, in.Arena());
    pending.resize(first);
    m_nParsedLen = ToParsedLen(at + 1);
    return true;
}
