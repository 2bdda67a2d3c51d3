// A long list, such as the files of a large torrent, read in parts side by side. Where each
// part begins is a guess: the bytes that begin the list's first element, found again further
// on. Each guess is proved before its part is kept: the part before it must end exactly there.
// A part that cannot be proved, and every part after it, is dropped and read again in order,
// so the tree is always the one an in-order reading gives.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "bencode/parse_state.h"
#include "platform/parallel.h"

namespace {

constexpr unsigned kMaxParts = 8;
constexpr std::int64_t kSignatureLen = 8;
constexpr int kProbes = 16;
constexpr std::int64_t kMaxProbeWindow = 64 << 10;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kSmallPage = 4096;
constexpr std::int64_t kHugeInput = std::int64_t{4} << 20;

std::uintptr_t RoundUp(std::uintptr_t n, std::uintptr_t to) {
    return (n + to - 1) / to * to;
}

// The first place in [from, to) of the input where `signature` begins, or -1.
std::int64_t Find(const CParseInput& in, std::int64_t from, std::int64_t to,
                  std::string_view signature) {
    to = std::min(to, in.Size());
    if (from < 0 || to - from < static_cast<std::int64_t>(signature.size()))
        return -1;
    const void* hit = ::memmem(in.Data() + from, static_cast<size_t>(to - from), signature.data(),
                               signature.size());
    return hit == nullptr ? -1 : static_cast<const char*>(hit) - in.Data();
}

enum class EPartEnd : std::uint8_t {
    kNextPart,  // ended exactly where the next part begins
    kListEnd,   // met the list's end
    kOvershot,  // its last element ran past the next part's beginning: a wrong guess
    kFailed,    // too deep, or out of memory: read again in order
};

// One part after the first: elements from `begin` until `next` (or the list's end).
struct CPart {
    CPart(CParseInput& in, std::uintptr_t regionBegin, std::uintptr_t regionEnd, std::int64_t begin,
          std::int64_t next)
        : m_arena(in.Arena(), regionBegin, regionEnd),
          m_input(in.Data(), static_cast<size_t>(in.Size()), in.Limits(), m_arena),
          m_nBegin(begin),
          m_nNext(next) {
        // A part splits nothing further. Its input does not consume (a new input never does):
        // a dropped part's bytes are read again in order.
        m_input.AllowSplit(false);
    }

    void Read(int depth) {
        std::int64_t at = m_nBegin;
        try {
            for (;;) {
                if (at == m_nNext) {
                    m_end = EPartEnd::kNextPart;
                    break;
                }
                if (at > m_nNext) {
                    m_end = EPartEnd::kOvershot;
                    break;
                }
                const char c = m_input.At(at);
                if (c == 'e' || c == '\0') {
                    m_end = EPartEnd::kListEnd;
                    break;
                }
                INode* child = ParseElement(m_input, at, depth + 1);
                if (m_input.TooDeep()) {
                    m_end = EPartEnd::kFailed;
                    break;
                }
                at += child->m_nParsedLen;
                m_input.PendingElements().push_back(m_arena.IndexOf(child));
            }
        } catch (...) {
            m_end = EPartEnd::kFailed;
        }
        m_nEndAt = at;
    }

    CNodeArena m_arena;
    CParseInput m_input;
    std::int64_t m_nBegin;
    std::int64_t m_nNext;  // where the next part begins; past the input for the last one
    EPartEnd m_end = EPartEnd::kFailed;
    std::int64_t m_nEndAt = 0;
};

// Where the parts begin: `start` and the first places after even splits of the list's likely
// extent where its first element's bytes recur. Empty when the list does not look long.
std::vector<std::int64_t> PartBeginnings(const CParseInput& in, std::int64_t start,
                                         std::string_view signature) {
    // The list ends where the signature stops recurring: probes at even steps over the rest
    // of the input find that, without reading it all.
    const std::int64_t rest = in.Size() - start;
    const std::int64_t window =
        std::min(kMaxProbeWindow, rest / kProbes + static_cast<std::int64_t>(signature.size()));
    std::int64_t extentEnd = start;
    for (int probe = 1; probe < kProbes; ++probe) {
        const std::int64_t at = start + rest * probe / kProbes;
        if (Find(in, at, at + window, signature) < 0)
            break;
        extentEnd = at + window;
    }
    const std::int64_t extent = std::min(extentEnd, in.Size()) - start;
    const size_t minPart = std::max<size_t>(in.Limits().nSplitFrom / kMaxParts, 16);
    const unsigned parts = PartsFor(static_cast<size_t>(extent), minPart, kMaxParts);
    std::vector<std::int64_t> beginnings;
    if (parts < 2)
        return beginnings;
    beginnings.push_back(start);
    for (unsigned part = 1; part < parts; ++part) {
        const std::int64_t from = start + extent * part / parts;
        const std::int64_t to = start + extent * (part + 1) / parts;
        const std::int64_t at = Find(in, from, to, signature);
        if (at > beginnings.back())
            beginnings.push_back(at);
    }
    if (beginnings.size() < 2)
        beginnings.clear();
    return beginnings;
}

}  // namespace

std::int64_t ParseListInParts(CParseInput& in, std::int64_t listPos, std::int64_t at, int depth) {
    // The first element (at listPos + 1) is read: its leading bytes are the signature. Only
    // lists of containers have one worth looking for.
    const std::int64_t firstLen = at - 1;
    const char kind = in.At(listPos + 1);
    if ((kind != 'd' && kind != 'l') || firstLen < 4)
        return at;
    const std::string_view signature(in.Data() + listPos + 1,
                                     static_cast<size_t>(std::min(kSignatureLen, firstLen)));
    const std::int64_t start = listPos + at;
    const std::vector<std::int64_t> beginnings = PartBeginnings(in, start, signature);
    if (beginnings.empty())
        return at;

    // Each part gets a region of the range as large as its input could ever need, so no
    // region can run into the next; the last one's also holds whatever follows the list.
    // Only that much memory left under the limit, and room in the range, allow it: a wrong
    // guess must not make a parse fail that would succeed in order.
    CNodeArena& arena = in.Arena();
    const size_t perByte = CNodeArena::kMaxPerInputByte;
    if (arena.Headroom() / perByte < static_cast<size_t>(in.Size() - start))
        return at;
    const size_t count = beginnings.size();
    // Regions of large trees start on huge pages (small ones keep to small pages).
    const std::uintptr_t align = in.Size() >= kHugeInput ? kHugePage : kSmallPage;
    std::vector<std::uintptr_t> regions(count + 1);  // region k is [regions[k], regions[k+1])
    regions[0] = arena.Cursor();
    for (size_t k = 0; k < count; ++k) {
        const std::int64_t next = k + 1 < count ? beginnings[k + 1] : in.Size();
        const std::uintptr_t end =
            regions[k] + perByte * static_cast<std::uintptr_t>(next - beginnings[k]);
        regions[k + 1] = k + 1 < count ? RoundUp(end, align) : end;
    }
    if (regions[count] > arena.RangeEnd() || regions[count] < regions[0])
        return at;

    std::vector<std::unique_ptr<CPart>> parts;
    try {
        for (size_t k = 1; k < count; ++k) {
            const std::int64_t next = k + 1 < count ? beginnings[k + 1] : INT64_MAX;
            parts.push_back(
                std::make_unique<CPart>(in, regions[k], regions[k + 1], beginnings[k], next));
        }
    } catch (const std::bad_alloc&) {
        return at;
    }
    arena.StopAtCursor();

    // The first part is read here, in order, into the arena itself. Its last element may
    // reach far past the next part's beginning and outgrow the region: then it is read again
    // after the parts are dropped, with the whole range free.
    CParseStack<std::uint32_t>& pending = in.PendingElements();
    const size_t pendingEntries = in.PendingEntries().size();
    std::int64_t firstEnd = start;
    bool outgrown = false;
    // An element outgrowing its region is read again, so its input must stay whole meanwhile.
    const bool consuming = in.Consuming();
    in.SetConsuming(false);
    in.AllowSplit(false);
    arena.LimitRangeEnd(regions[1]);
    RunInParallel(static_cast<unsigned>(count), [&](unsigned part) {
        if (part > 0) {
            parts[part - 1]->Read(depth);
            return;
        }
        while (firstEnd < beginnings[1]) {
            const char c = in.At(firstEnd);
            if (c == 'e' || c == '\0' || in.TooDeep())
                break;
            const size_t elements = pending.size();
            try {
                INode* child = ParseElement(in, firstEnd, depth + 1);
                firstEnd += child->m_nParsedLen;
                pending.push_back(arena.IndexOf(child));
            } catch (const std::bad_alloc&) {
                // What the element's containers had gathered is dropped with it.
                pending.resize(elements);
                in.PendingEntries().resize(pendingEntries);
                outgrown = true;
                break;
            }
        }
    });
    in.AllowSplit(true);
    in.SetConsuming(consuming);
    arena.RestoreRangeEnd();
    if (outgrown) {
        parts.clear();
        arena.ContinueAt(regions[1]);
        return firstEnd - listPos;
    }

    // Keep the parts in order while each is proved by the one before.
    std::int64_t end = firstEnd;
    std::uintptr_t continueAt = arena.Cursor();
    std::int32_t kept = 0;
    if (firstEnd == beginnings[1]) {
        for (size_t k = 1; k < count; ++k) {
            CPart& part = *parts[k - 1];
            if (part.m_end == EPartEnd::kOvershot || part.m_end == EPartEnd::kFailed) {
                continueAt = regions[k];  // this region and those after it are dropped
                break;
            }
            CParseStack<std::uint32_t>& elements = part.m_input.PendingElements();
            for (size_t i = 0; i < elements.size(); ++i) pending.push_back(elements.data()[i]);
            continueAt = arena.Adopt(part.m_arena);
            ++kept;
            end = part.m_nEndAt;
            if (part.m_end == EPartEnd::kListEnd)
                break;
        }
    }
    if (kept > 0)
        in.CountPartsKept(kept + 1);  // with the first
    parts.clear();                    // drops what was not adopted
    arena.ContinueAt(continueAt);
    return end - listPos;
}
