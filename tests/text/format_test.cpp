/*
 * Pins the text shown for file sizes and for bytes in hex. Sizes below 1024, negative ones
 * included, are a plain number and a space; from there on they have two decimals and a unit. The
 * unit is chosen before rounding, and GB is the largest. Hex digits are lower case, and the
 * separator stands between bytes but not at the ends.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct SizeCase {
    std::int64_t bytes;
    const char* text;
};

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB * 1024;
constexpr std::int64_t kGiB = kMiB * 1024;

// The halfway rows use eighths, which binary floating point holds exactly, so they test the
// rounding rule and not a representation error. The largest value is one byte short of 8589934592
// GB and rounds up to it.
const SizeCase kSizeCases[] = {
    {0, "0 "},
    {512, "512 "},
    {1023, "1023 "},
    {-1, "-1 "},
    {std::numeric_limits<std::int32_t>::min(), "-2147483648 "},
    {1024, "1.00 KB"},
    {1034, "1.01 KB"},  // 1.0098 rounds up
    {1152, "1.13 KB"},  // 1.125: halfway rounds up
    {1536, "1.50 KB"},
    {2688, "2.63 KB"},         // 2.625: halfway rounds up, not to even
    {kMiB - 1, "1024.00 KB"},  // rounding does not switch unit
    {kMiB, "1.00 MB"},
    {kMiB + kMiB / 8, "1.13 MB"},  // 1.125
    {kGiB - 1, "1024.00 MB"},
    {kGiB, "1.00 GB"},
    {5 * kGiB, "5.00 GB"},
    {kGiB * 1000 + kGiB / 8 * 5, "1000.63 GB"},  // 1000.625
    {std::numeric_limits<std::int64_t>::max(), "8589934592.00 GB"},
    // Below the 32-bit range the low 32 bits mean nothing: the whole value is shown.
    {std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, "-2147483649 "},
};

class FormatFileSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatFileSizeTest, ShowsSizeText) {
    EXPECT_EQ(FormatFileSize(GetParam().bytes), GetParam().text) << GetParam().bytes;
}

// Test names may hold only letters, digits and underscores, so the sign is spelled out: -1 becomes
// minus1. The rows need distinct sizes, because names must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, FormatFileSizeTest, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             std::int64_t v = info.param.bytes;
                             return (v < 0 ? "minus" : "") +
                                    std::to_string(v < 0 ? -(v + 1) + 1 : v);
                         });

TEST(BytesToHexTest, LowerCaseDigitsWithSeparator) {
    const unsigned char bytes[] = {0, 171, 16};
    EXPECT_EQ(BytesToHex(bytes, 3, ""), "00ab10");
    EXPECT_EQ(BytesToHex(bytes, 3, ":"), "00:ab:10");
    EXPECT_EQ(BytesToHex(bytes, 3, " - "), "00 - ab - 10");
    EXPECT_EQ(BytesToHex(bytes, 1, ":"), "00");
}

// A count of zero or less reads no byte, which is why a null pointer is accepted with it.
TEST(BytesToHexTest, NoBytesGiveTheEmptyText) {
    const unsigned char bytes[] = {1};
    EXPECT_EQ(BytesToHex(bytes, 0, ""), "");
    EXPECT_EQ(BytesToHex(bytes, -1, ":"), "");
    EXPECT_EQ(BytesToHex(nullptr, 0, ""), "");
}

TEST(BytesToHexTest, PieceValueIsFortyDigits) {
    unsigned char piece[20];
    // The cast wraps modulo 256: i = 2 gives 26 + 240 = 266, stored as 10 and shown as 0a.
    for (int i = 0; i < 20; ++i) piece[i] = static_cast<unsigned char>(i * 13 + 0xF0);
    EXPECT_EQ(BytesToHex(piece, 20, ""), "f0fd0a1724313e4b5865727f8c99a6b3c0cddae7");
}

}  // namespace
