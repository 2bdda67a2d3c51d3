#include "widgets/key_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/bulk_buffer.h"
#include "platform/parallel.h"

namespace {

// One position during the sort: eight key bytes from the current depth (big-endian, zero
// padded), the position and where its key starts.
struct Item {
    std::uint64_t chunk;
    std::uint32_t position;
    std::uint32_t key;  // offset of the key in the keys' buffer
};

// Eight bytes of a zero-terminated key, no further than its end.
std::uint64_t ChunkAt(const char* bytes) {
    std::uint64_t chunk = 0;
    for (int i = 0; i < 8 && bytes[i] != '\0'; ++i)
        chunk |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (56 - 8 * i);
    return chunk;
}

// Stable sort of `items` by chunk, a byte at a time from the lowest (LSD radix); a byte that
// all items share costs no pass.
void RadixSort(std::span<Item> items, std::vector<Item>& scratch, bool bAscending) {
    const size_t n = items.size();
    std::array<std::array<size_t, 256>, 8> counts{};
    for (const Item& item : items)
        for (size_t d = 0; d < 8; ++d) ++counts[d][(item.chunk >> (8 * d)) & 0xFF];
    scratch.resize(n);
    Item* from = items.data();
    Item* to = scratch.data();
    for (size_t d = 0; d < 8; ++d) {
        std::array<size_t, 256>& count = counts[d];
        if (count[(from[0].chunk >> (8 * d)) & 0xFF] == n)
            continue;
        size_t offset = 0;
        for (size_t b = 0; b < 256; ++b) {
            const size_t bucket = bAscending ? b : 255 - b;
            const size_t size = count[bucket];
            count[bucket] = offset;
            offset += size;
        }
        for (size_t i = 0; i < n; ++i) to[count[(from[i].chunk >> (8 * d)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(from, from + n, items.data());
}

void SmallSort(std::span<Item> items, bool bAscending) {
    if (bAscending) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.chunk != b.chunk ? a.chunk < b.chunk : a.position < b.position;
        });
    } else {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.chunk != b.chunk ? a.chunk > b.chunk : a.position < b.position;
        });
    }
}

struct Range {
    size_t begin;
    size_t end;
    size_t depth;
};

constexpr size_t kRadixAbove = 256;

}  // namespace

std::unique_ptr<CSortKeys> CSortKeys::Join(std::vector<CSortKeys>& parts) {
    std::vector<size_t> poolAt(parts.size() + 1);
    std::vector<size_t> slotAt(parts.size() + 1);
    for (size_t p = 0; p < parts.size(); ++p) {
        poolAt[p + 1] = poolAt[p] + parts[p].m_pool.size();
        slotAt[p + 1] = slotAt[p] + parts[p].m_begins.size();
    }
    if (poolAt.back() > UINT32_MAX)
        return nullptr;
    auto joined = std::make_unique<CSortKeys>();
    joined->m_pJoined = MakeBulkBuffer<char>(poolAt.back() + 1);
    joined->m_pJoined[poolAt.back()] = '\0';  // Bytes() of no keys is still a text
    joined->m_begins.resize(slotAt.back());
    RunInParallel(static_cast<unsigned>(parts.size()), [&](unsigned p) {
        CSortKeys& part = parts[p];
        CopyBulk(joined->m_pJoined.get() + poolAt[p], part.m_pool.data(), part.m_pool.size());
        const auto shift = static_cast<std::uint32_t>(poolAt[p]);
        std::uint32_t* begins = joined->m_begins.data() + slotAt[p];
        for (size_t k = 0; k < part.m_begins.size(); ++k) begins[k] = part.m_begins[k] + shift;
        part = CSortKeys();
    });
    return joined;
}

void AppendInt64Key(std::int64_t value, std::string& out) {
    // With the sign bit flipped the unsigned order is the signed one; seven bits a byte, plus
    // one, keeps every byte above zero (1 + 9 * 7 = 64 bits).
    const std::uint64_t bits = static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
    out.push_back(static_cast<char>((bits >> 63) + 1));
    for (int group = 8; group >= 0; --group)
        out.push_back(static_cast<char>(((bits >> (7 * group)) & 0x7F) + 1));
}

namespace {

// Sorts `items` (positions in ascending order, each with its key's offset) by their keys.
void OrderItems(std::span<Item> items, const char* base, bool bAscending) {
    // Most-significant first, eight key bytes at a time: sort by the chunk at one depth, then
    // go one chunk deeper only inside runs that agree so far and whose keys go on (a key has
    // no zero byte, so a chunk ending in zero is the end of its key). Every sort keeps the
    // order of positions among equal chunks, so equal keys keep their order.
    std::vector<Item> scratch;
    std::vector<Range> pending{{0, items.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const std::span<Item> part(items.data() + range.begin, range.end - range.begin);
        for (Item& item : part) item.chunk = ChunkAt(base + item.key + range.depth);
        if (part.size() > kRadixAbove)
            RadixSort(part, scratch, bAscending);
        else
            SmallSort(part, bAscending);
        for (size_t run = range.begin; run < range.end;) {
            size_t next = run + 1;
            while (next < range.end && items[next].chunk == items[run].chunk) ++next;
            if (next - run > 1 && (items[run].chunk & 0xFF) != 0)
                pending.push_back({run, next, range.depth + 8});
            run = next;
        }
    }
}

// Below this many rows a single thread sorts faster than several can share the work.
constexpr size_t kPartsFrom = size_t{1} << 16;
constexpr unsigned kMaxParts = 16;
constexpr size_t kSamplesPerPart = 64;

bool KeyLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;  // unsigned bytes, a prefix first: the keys' order
}

}  // namespace

std::vector<std::uint32_t> OrderByKeys(const CSortKeys& keys, std::span<const std::uint32_t> slotAt,
                                       bool bAscending) {
    const size_t n = slotAt.size();
    const char* const base = keys.Bytes();
    const unsigned parts =
        n < kPartsFrom ? 1 : static_cast<unsigned>(std::min<size_t>(kMaxParts, UsableCores()));
    std::vector<Item> items(n);
    if (parts <= 1) {
        for (size_t i = 0; i < n; ++i)
            items[i] = Item{0, static_cast<std::uint32_t>(i), keys.Offset(slotAt[i])};
        OrderItems(items, base, bAscending);
    } else {
        // Sample sort: keys sampled evenly give splitters that cut the rows into buckets of
        // about equal size, in key order. Equal keys always share a bucket, and each bucket
        // takes its rows in position order, so the buckets sorted side by side and joined
        // keep every promise of the sort in one piece.
        std::vector<const char*> samples;
        const size_t sampleCount = kSamplesPerPart * parts;
        for (size_t s = 0; s < sampleCount; ++s)
            samples.push_back(base + keys.Offset(slotAt[s * n / sampleCount]));
        std::sort(samples.begin(), samples.end(), KeyLess);
        std::vector<const char*> splitters;
        for (unsigned b = 1; b < parts; ++b) splitters.push_back(samples[b * sampleCount / parts]);
        const auto bucketOf = [&](const char* key) {
            return static_cast<std::uint8_t>(
                std::upper_bound(splitters.begin(), splitters.end(), key, KeyLess) -
                splitters.begin());
        };
        // Each thread takes a slice of positions: it finds their buckets, then, once every
        // slice is counted, writes them to their places.
        std::vector<std::uint8_t> bucketAt(n);
        std::vector<std::vector<size_t>> counts(parts, std::vector<size_t>(parts));
        // Counters are the threads' own until the end: shared cache lines would be fought over.
        RunInParallel(parts, [&](unsigned t) {
            const auto [begin, end] = SliceOf(n, t, parts);
            std::array<size_t, kMaxParts> count{};
            for (size_t i = begin; i < end; ++i) {
                bucketAt[i] = bucketOf(base + keys.Offset(slotAt[i]));
                ++count[bucketAt[i]];
            }
            std::copy_n(count.begin(), parts, counts[t].begin());
        });
        std::vector<size_t> bucketBegin(parts + 1);
        std::vector<std::vector<size_t>> next(parts, std::vector<size_t>(parts));
        size_t at = 0;
        for (unsigned b = 0; b < parts; ++b) {
            bucketBegin[b] = at;
            for (unsigned t = 0; t < parts; ++t) {
                next[t][b] = at;
                at += counts[t][b];
            }
        }
        bucketBegin[parts] = at;
        RunInParallel(parts, [&](unsigned t) {
            const auto [begin, end] = SliceOf(n, t, parts);
            std::array<size_t, kMaxParts> place{};
            std::copy_n(next[t].begin(), parts, place.begin());
            for (size_t i = begin; i < end; ++i)
                items[place[bucketAt[i]]++] =
                    Item{0, static_cast<std::uint32_t>(i), keys.Offset(slotAt[i])};
        });
        RunInParallel(parts, [&](unsigned b) {
            OrderItems(
                std::span<Item>(items.data() + bucketBegin[b], bucketBegin[b + 1] - bucketBegin[b]),
                base, bAscending);
        });
        if (!bAscending) {
            // Buckets in reverse; each is sorted descending already.
            std::vector<Item> reversed;
            reversed.reserve(n);
            for (unsigned b = parts; b-- > 0;)
                reversed.insert(reversed.end(), items.begin() + bucketBegin[b],
                                items.begin() + bucketBegin[b + 1]);
            items.swap(reversed);
        }
    }
    std::vector<std::uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = items[i].position;
    return order;
}
