/*
 * Checks conversions between UTF-8, UTF-16 and code page 936, by hand-written rows and by walking
 * the BMP. Two parameterised suites feed tables to DecodeUtf8 and EncodeCp936, where ill-formed or
 * unmappable input must come out as U+FFFD or a question mark. The later tests read code page
 * bytes back, require encoded characters to survive a round trip, and hold the encoder against the
 * system's iconv.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "tests/case_name.h"

#include <string>

namespace {

struct DecodeCase {
    const char* note;
    // A string object rather than a char pointer, so that a row can carry a NUL; such rows must
    // pass their length, since a bare literal would end there.
    std::string utf8;
    std::u16string utf16;
};

// Each maximal subpart of an ill-formed sequence is one U+FFFD (Unicode 15, 3.9).
const DecodeCase kDecodeCases[] = {
    {"empty", "", u""},
    {"ascii", "Ab~", u"Ab~"},
    {"nul carried", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"two-byte lowest", "\xC2\x80", u"\u0080"},
    {"three-byte", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
    {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"U+FFFF", "\xEF\xBF\xBF", u"\uFFFF"},
    {"four-byte to pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"lone continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"overlong C0 AF",
     "A\xC0\xAF"
     "A",
     u"A\uFFFD\uFFFDA"},
    {"overlong C1", "\xC1\xBF", u"\uFFFD\uFFFD"},
    {"overlong three-byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
    {"FE FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
    {"three-byte cut at end", "\xE4\xB8", u"\uFFFD"},
    {"four-byte cut at end", "\xF0\x9F\x98", u"\uFFFD"},
    {"cut by ascii, which is kept",
     "\xE4\xB8"
     "A",
     u"\uFFFDA"},
    {"cut by a new lead", "\xE4\xB8\xE4\xB8\xAD", u"\uFFFD\u4E2D"},
    {"cut by nul", std::string("\xC3\0", 2), std::u16string(u"\uFFFD\0", 2)},
};

class DecodeUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, DecodesOrReplacesEachMaximalSubpart) {
    EXPECT_EQ(DecodeUtf8(GetParam().utf8), GetParam().utf16) << GetParam().note;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeUtf8Test, testing::ValuesIn(kDecodeCases), CaseName);

struct EncodeCase {
    const char* note;
    // May hold lone or reversed surrogates, which the rows use on purpose.
    std::u16string utf16;
    std::string cp936;
};

// One question mark stands for one character, not one code unit: D83D DE00 gives a single mark,
// while the reversed DE00 D83D forms no pair and gives two.
const EncodeCase kEncodeCases[] = {
    {"empty", u"", ""},
    {"ascii and nul", std::u16string(u"a\0~", 3), std::string("a\0~", 3)},
    {"chinese", u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
    {"prompt", u"\u63D0\u793A", "\xCC\xE1\xCA\xBE"},
    {"euro is the single byte 0x80", u"\u20AC", "\x80"},
    {"latin with pinyin form", u"\u00E9", "\xA8\xA6"},
    {"currency sign", u"\u00A4", "\xA1\xE8"},
    {"trail byte 0x5C", u"\u4E57", "\x81\x5C"},
    {"unrepresentable BMP", u"a\u00DFb", "a?b"},
    {"replacement character", u"\uFFFD", "?"},
    {"pair is one character", u"\U0001F600x", "?x"},
    {"lone high surrogate", u"\xD83Dx", "?x"},
    {"lone low surrogate", u"\xDE00", "?"},
    {"reversed pair", u"\xDE00\xD83D", "??"},
};

class EncodeCp936Test : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCp936Test, EncodesOrReplacesEachCharacter) {
    EXPECT_EQ(EncodeCp936(GetParam().utf16), GetParam().cp936) << GetParam().note;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeCp936Test, testing::ValuesIn(kEncodeCases), CaseName);

TEST(DecodeCp936Test, ReadsSingleAndDoubleBytes) {
    EXPECT_EQ(DecodeCp936("\xD6\xD0\xCE\xC4"), u"\u4E2D\u6587");
    EXPECT_EQ(DecodeCp936("\x80"), u"\u20AC");
    EXPECT_EQ(DecodeCp936("\x81\x5C"), u"\u4E57");  // trail byte looks like a backslash
    EXPECT_EQ(DecodeCp936(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(DecodeCp936Test, ReplacesBytesThatFormNoCharacter) {
    EXPECT_EQ(DecodeCp936("\xD6"), u"\uFFFD");  // lead byte at the end
    // The digit is 0x30, so only the lead byte is replaced and the digit is read again as ASCII.
    // The literal is split because \xD60 would be one escape.
    EXPECT_EQ(DecodeCp936("\xD6"
                          "0"),
              u"\uFFFD0");  // a byte below 0x40 is no trail
    EXPECT_EQ(DecodeCp936("\xFF"), u"\uFFFD");
}

TEST(CodepageRoundTripTest, EveryEncodableCharacterDecodesBack) {
    // Walks the whole BMP: what the encoder emits must be read back by the decoder as a
    // character that encodes to the same bytes.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::u16string one(1, static_cast<char16_t>(c));
        std::string bytes = EncodeCp936(one);
        // Skips characters without a code, and with them U+003F, whose own encoding looks the
        // same.
        if (bytes == "?")
            continue;
        std::u16string back = DecodeCp936(bytes);
        ASSERT_EQ(back.size(), 1u) << std::hex << static_cast<unsigned>(c);
        // Compares bytes, not characters, so two characters that share a code would still pass.
        ASSERT_EQ(EncodeCp936(back), bytes) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(CodepageTablesTest, EncodeAsTheSystemConverterDoes) {
    // The tables are made at build time; this machine's converter must agree on every
    // character of the BMP.
    iconv_t cd = iconv_open("CP936", "UTF-32LE");
    // iconv_open reports failure as -1 rather than null.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // Little-endian UTF-32: U+4E2D becomes 2D 4E 00 00. The upper two bytes stay zero because
        // c is below 0x10000.
        char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
        char out[8];
        char* inPtr = in;
        size_t inLeft = sizeof in;
        char* outPtr = out;
        size_t outLeft = sizeof out;
        // Null buffers reset the converter, so that a character it refused leaves no state behind
        // for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        // iconv lowers outLeft by what it writes: two bytes leave 6 of 8, so the length is 2. A
        // refused character must match the encoder's question mark.
        const std::string expected = converted ? std::string(out, sizeof out - outLeft) : "?";
        ASSERT_EQ(EncodeCp936(std::u16string(1, static_cast<char16_t>(c))), expected)
            << std::hex << static_cast<unsigned>(c);
    }
    iconv_close(cd);
}

TEST(EncodeUtf8Test, InvertsDecodeUtf8) {
    // Holds sequences of one to four bytes; the last decodes to a surrogate pair, which the
    // encoder must join again.
    const std::string text = "a\xC2\x80\xE4\xB8\xAD\xF0\x9F\x98\x80";
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
    EXPECT_EQ(EncodeUtf8(u"\xD83D"), "\xEF\xBF\xBD");  // lone surrogate
}

}  // namespace
