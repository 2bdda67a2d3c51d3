/*
 * Fixes how bytes are escaped for a query. Letters, digits and - _ . ~ stay as they are, a space
 * becomes "+", and other bytes become "%" with two upper-case hex digits. The table pins the
 * choice for chosen bytes, and the loop over all 256 values checks that each result leads back to
 * its byte.
 */
#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <string>

#include "text/convert.h"

namespace {

struct UrlCase {
    const char* note;
    std::string bytes;
    const char* escaped;
};

// Builds the text by count rather than from a literal, so it can start with a zero byte: Range(0,
// 3) is 00 01 02.
std::string Range(int from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>(from + i));
    return out;
}

const UrlCase kCases[] = {
    {"empty", "", ""},
    {"space is plus", "a b", "a+b"},
    {"zero byte", std::string(1, '\0'), "%00"},
    {"high byte upper-case hex", "\xAB", "%AB"},
    {"asterisk", "*", "%2A"},
    {"utf-8 bytes", "\xC3\xA9", "%C3%A9"},
    {"bytes 0 to 19", Range(0, 20), "%00%01%02%03%04%05%06%07%08%09%0A%0B%0C%0D%0E%0F%10%11%12%13"},
    {"unreserved kept", "AZaz09-_.~", "AZaz09-_.~"},
    {"reserved escaped", "!*'()+/:%", "%21%2A%27%28%29%2B%2F%3A%25"},
    {"neighbours of letters and digits", "/:@[`{", "%2F%3A%40%5B%60%7B"},
    {"DEL and 0xFF", "\x7F\xFF", "%7F%FF"},
};

class UrlEncodeTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlEncodeTest, EscapesForAQuery) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(UrlEncode(c.bytes.data(), c.bytes.size()), c.escaped) << c.note;
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlEncodeTest, testing::ValuesIn(kCases), CaseName);

TEST(UrlEncodeLengthTest, TwentyZeroToNineteenIsSixtyCharacters) {
    std::string bytes = Range(0, 20);
    // None of the bytes 0 to 19 is kept as it is, so each takes three characters: 20 * 3 = 60.
    EXPECT_EQ(UrlEncode(bytes.data(), bytes.size()).size(), 60u);
}

TEST(UrlEncodeByteTest, EveryByteDecodesBack) {
    // A byte is kept, turned into "+", or escaped as "%XX" that reads back as the byte;
    // bytes from 128 on are never letters.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        CString out = UrlEncode(&byte, 1);
        if (out.size() == 3) {
            ASSERT_EQ(out[0], '%') << b;
            ASSERT_EQ(std::stoi(out.substr(1), nullptr, 16), b) << b;
            // The number parse above accepts either letter case; this line demands upper case. For
            // 171 the digits are 171 / 16 = 10, "A", and 171 % 16 = 11, "B".
            ASSERT_EQ(out.substr(1), std::string(1, HexDigit(b / 16)) + HexDigit(b % 16)) << b;
        } else {
            ASSERT_EQ(out.size(), 1u) << b;
            ASSERT_LT(b, 128) << b;
            // A "+" left unescaped would pass here as well; the table's reserved row is what
            // requires %2B for it.
            ASSERT_EQ(out[0], b == ' ' ? '+' : static_cast<char>(b)) << b;
        }
    }
}

TEST(HexDigitTest, UpperCaseDigits) {
    const std::string digits = "0123456789ABCDEF";
    for (unsigned v = 0; v < 16; ++v) EXPECT_EQ(HexDigit(v), digits[v]) << v;
}

}  // namespace
