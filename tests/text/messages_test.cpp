/*
 * Checks that the message constants hold code page 936 bytes and that the generator's escaping
 * reproduces the intended bytes exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "generator_texts.h"
#include "platform/codepage.h"
#include "text_messages.h"

namespace {

TEST(MessagesTest, PromptIsHeldAsCodePage936Bytes) {
    EXPECT_EQ(std::string(msg::kPrompt), "\xCC\xE1\xCA\xBE");
    // Four bytes of text and the closing NUL; sizeof sees them because the constant is an array.
    EXPECT_EQ(sizeof msg::kPrompt, 5u);
}

TEST(MessagesTest, MixedTextKeepsItsAsciiPart) {
    const std::string failed = msg::kParseFailed;
    EXPECT_EQ(failed.substr(0, 7), "Torrent");
    EXPECT_EQ(EncodeUtf8(DecodeCp936(failed)).substr(0, 7), "Torrent");
    EXPECT_EQ(failed.size(), 7u + 2 * 7);  // six characters and the full-width "!"
}

// The generator's escaping, on a table of its own.
TEST(MessagesTest, GeneratorEscapesEveryByteOfADoubleByteCharacter) {
    // The trail byte 0x5C is also the backslash, so it must arrive as data and not form an escape
    // with the "x" after it.
    EXPECT_EQ(std::string(gen_test::kTrailBackslash),
              "\x81\x5C"
              "x");
    EXPECT_EQ(std::string(gen_test::kMixed), "\xD6\xD0\n\xCE\xC4");
    EXPECT_EQ(std::string(gen_test::kEscapes), "a\n\"b\"\\");
    EXPECT_EQ(std::string(gen_test::kEuro), "\x80");
    EXPECT_EQ(std::string(gen_test::kAscii), "plain text");
}

}  // namespace
