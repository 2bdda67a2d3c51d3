#include "platform/msvc_rand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Draw(MsvcRand& rand, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(rand.Next());
    return values;
}

TEST(MsvcRandTest, SeedOneGivesTheMicrosoftSequence) {
    // The well-known first values of rand() after srand(1) in the Microsoft C run-time.
    MsvcRand rand(1);
    EXPECT_EQ(Draw(rand, 10),
              (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
}

TEST(MsvcRandTest, ValuesStayWithinRandMax) {
    MsvcRand rand(0xFFFFFFFFu);
    for (int v : Draw(rand, 1000)) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7FFF);
    }
}

}  // namespace
