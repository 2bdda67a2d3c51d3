#include "widgets/key_sort.h"

#include <algorithm>
#include <array>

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

void AppendInt64Key(std::int64_t value, std::string& out) {
    // With the sign bit flipped the unsigned order is the signed one; seven bits a byte, plus
    // one, keeps every byte above zero (1 + 9 * 7 = 64 bits).
    const std::uint64_t bits = static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
    out.push_back(static_cast<char>((bits >> 63) + 1));
    for (int group = 8; group >= 0; --group)
        out.push_back(static_cast<char>(((bits >> (7 * group)) & 0x7F) + 1));
}

std::vector<std::uint32_t> OrderByKeys(const CSortKeys& keys, std::span<const std::uint32_t> slotAt,
                                       bool bAscending) {
    // Most-significant first, eight key bytes at a time: sort by the chunk at one depth, then
    // go one chunk deeper only inside runs that agree so far and whose keys go on (a key has
    // no zero byte, so a chunk ending in zero is the end of its key). Every sort keeps the
    // order of positions among equal chunks, so equal keys keep their order.
    std::vector<Item> items(slotAt.size());
    const char* const base = keys.Bytes();
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = Item{0, static_cast<std::uint32_t>(i), keys.Offset(slotAt[i])};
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
    std::vector<std::uint32_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].position;
    return order;
}
