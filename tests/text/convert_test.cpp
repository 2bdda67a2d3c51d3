/*
 * Covers the conversion of UTF-8 text to code page 936 bytes and to UTF-16. Input with no
 * counterpart in the code page, or that is no valid UTF-8, becomes "?" and the text after it
 * survives. Lengths are carried explicitly, so a NUL is ordinary data until a caller cuts the text
 * there.
 */
#include "text/convert.h"

#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <string>

namespace {

// N includes the literal's closing NUL, so N - 1 keeps the embedded ones: "a\0b" has N = 4 and
// gives 3 bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

struct AnsiCase {
    const char* note;
    std::string utf8;
    std::string ansi;
};

const AnsiCase kAnsiCases[] = {
    {"empty", "", ""},
    {"ascii", "Tracker URL", "Tracker URL"},
    {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
    {"NUL carried", Bytes("a\0\xE4\xB8\xAD"), Bytes("a\0\xD6\xD0")},
    {"NUL between characters", Bytes("\xE4\xB8\xAD\0\xE6\x96\x87"), Bytes("\xD6\xD0\0\xCE\xC4")},
    {"euro", "\xE2\x82\xAC", "\x80"},
    {"latin letter in GBK", "caf\xC3\xA9", "caf\xA8\xA6"},
    {"not in the code page", "\xC3\x9F", "?"},
    {"outside the BMP", "\xF0\x9F\x98\x80", "?"},
    {"U+FFFD itself", "\xEF\xBF\xBD", "?"},
    {"invalid byte", "\xFF", "?"},
    {"lone continuation", "\x80", "?"},
    {"cut two-byte at end", "\xC3", "?"},
    {"cut three-byte, then ascii",
     "\xE4\xB8"
     "A",
     "?A"},
    {"overlong: two subparts", "\xC0\xAF", "??"},
    {"encoded surrogate: three", "\xED\xA0\x80", "???"},
    {"above U+10FFFF: four", "\xF4\x90\x80\x80", "????"},
    {"invalid between characters", "\xE4\xB8\xAD\xFF\xE6\x96\x87", "\xD6\xD0?\xCE\xC4"},
};

class Utf8ToAnsiTest : public testing::TestWithParam<AnsiCase> {};

TEST_P(Utf8ToAnsiTest, ConvertsToCodePage936) {
    EXPECT_EQ(Utf8ToAnsi(GetParam().utf8), GetParam().ansi) << GetParam().note;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToAnsiTest, testing::ValuesIn(kAnsiCases), CaseName);

// The conversion itself yields five bytes, D6 D0 00 CE C4; TextUpToNul then keeps the first two.
TEST(Utf8ToAnsiTextTest, StoredAsCStringKeepsTheTextBeforeTheNul) {
    EXPECT_EQ(TextUpToNul(Utf8ToAnsi(Bytes("\xE4\xB8\xAD\0\xE6\x96\x87"))), "\xD6\xD0");
}

TEST(Utf8ToWideTest, DecodesToUtf16) {
    EXPECT_EQ(Utf8ToWide(""), u"");
    EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD\xE6\x96\x87"), u"\u4E2D\u6587");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(Utf8ToWide(Bytes("a\0b")), std::u16string(u"a\0b", 3));
    // The literal is split because "a" is a hex digit and would otherwise join the escape.
    EXPECT_EQ(Utf8ToWide("\xFF"
                         "a"),
              u"\uFFFDa");
}

}  // namespace
