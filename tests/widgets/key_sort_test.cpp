#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "widgets/key_sort.h"

namespace {

// Enough rows for the sort to split them among threads: keys with long shared prefixes,
// prefixes of each other, many equal ones, and one key that all rows share.
TEST(OrderByKeys, ManyRowsGiveTheStableSortsOrder) {
    std::mt19937 random(20261224);
    const char* const pieces[] = {"dir0/", "dir1/", "a", "b", "B", "\x01", "\xfe\xfe", "zz"};
    for (const bool allEqual : {false, true}) {
        std::vector<std::string> names;
        for (int i = 0; i < 200000; ++i) {
            std::string name = "x";
            for (size_t p = allEqual ? 0 : 1 + random() % 7; p > 0; --p)
                name += pieces[random() % std::size(pieces)];
            names.push_back(name);
        }
        // Keys made in parts and joined, as the report list makes them for many rows.
        std::vector<CSortKeys> parts(3);
        for (size_t i = 0; i < names.size(); ++i)
            parts[i * 3 / names.size()].Add([&](std::string& out) { out += names[i]; });
        const std::unique_ptr<CSortKeys> joined = CSortKeys::Join(parts);
        ASSERT_TRUE(joined);
        const CSortKeys& keys = *joined;
        // Rows in another order than their slots.
        std::vector<std::uint32_t> slotAt(names.size());
        std::iota(slotAt.begin(), slotAt.end(), 0u);
        std::shuffle(slotAt.begin(), slotAt.end(), random);
        for (const bool ascending : {true, false}) {
            std::vector<std::uint32_t> expected(names.size());
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(
                expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
                    const int order =
                        std::strcmp(names[slotAt[a]].c_str(), names[slotAt[b]].c_str());
                    return ascending ? order < 0 : order > 0;
                });
            EXPECT_TRUE(OrderByKeys(keys, slotAt, ascending) == expected)
                << "ascending " << ascending << ", all equal " << allEqual;
        }
    }
}

}  // namespace
