/*
 * Checks that formatting returns the whole result, with bytes above 0x7F passed through and 5000
 * characters not cut short.
 */
#include "platform/string_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatStringTest, FormatsIntoByteText) {
    EXPECT_EQ(FormatString("%d:%s", -7, "\xD6\xD0"), "-7:\xD6\xD0");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(FormatStringTest, HoldsLongOutputWhole) {
    std::string big(5000, 'x');
    EXPECT_EQ(FormatString("[%s]", big.c_str()), "[" + big + "]");
}

}  // namespace
