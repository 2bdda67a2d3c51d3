#include "widgets/key_sort.h"

#include <algorithm>

namespace {

// One position during the sort: eight key bytes from the current depth (big-endian, zero
// padded), how many of them the key really has, and the position itself.
struct Item {
    std::uint64_t chunk;
    std::uint32_t position;
    std::uint32_t length;  // 0..8; 8 means the key may go on
};

void Load(Item& item, std::string_view key, size_t depth) {
    const size_t left = key.size() > depth ? key.size() - depth : 0;
    const size_t take = std::min<size_t>(left, 8);
    std::uint64_t chunk = 0;
    for (size_t i = 0; i < take; ++i)
        chunk |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[depth + i]))
                 << (56 - 8 * i);
    item.chunk = chunk;
    item.length = static_cast<std::uint32_t>(take);
}

struct Range {
    size_t begin;
    size_t end;
    size_t depth;
};

}  // namespace

std::vector<std::uint32_t> OrderByKeys(const CSortKeys& keys, std::span<const std::uint32_t> slotAt,
                                       bool bAscending) {
    // Most-significant-first by eight bytes at a time: sort by the chunk at one depth, then
    // go one chunk deeper only inside runs that agree so far. Two keys agree on a chunk and
    // its length only when they agree on those bytes; a shorter key (a prefix) has the
    // smaller length. The position decides last, so equal keys keep their order.
    std::vector<Item> items(slotAt.size());
    for (size_t i = 0; i < items.size(); ++i) items[i].position = static_cast<std::uint32_t>(i);
    const auto ascending = [](const Item& a, const Item& b) {
        if (a.chunk != b.chunk)
            return a.chunk < b.chunk;
        if (a.length != b.length)
            return a.length < b.length;
        return a.position < b.position;
    };
    const auto descending = [](const Item& a, const Item& b) {
        if (a.chunk != b.chunk)
            return a.chunk > b.chunk;
        if (a.length != b.length)
            return a.length > b.length;
        return a.position < b.position;
    };
    std::vector<Range> pending{{0, items.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        for (size_t i = range.begin; i < range.end; ++i)
            Load(items[i], keys.Key(slotAt[items[i].position]), range.depth);
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(range.begin);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(range.end);
        if (bAscending)
            std::sort(first, last, ascending);
        else
            std::sort(first, last, descending);
        for (size_t run = range.begin; run < range.end;) {
            size_t next = run + 1;
            while (next < range.end && items[next].chunk == items[run].chunk &&
                   items[next].length == items[run].length)
                ++next;
            if (next - run > 1 && items[run].length == 8)
                pending.push_back({run, next, range.depth + 8});
            run = next;
        }
    }
    std::vector<std::uint32_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].position;
    return order;
}
