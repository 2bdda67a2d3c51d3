#include <gtest/gtest.h>

#include <string>

#include "text/convert.h"
#include "torrent/text_rule.h"

namespace {

// The text rule spelled out plainly: cut at the first NUL, then convert when asked.
CString Reference(const std::string& bytes, bool convert) {
    const std::string text = bytes.substr(0, bytes.find('\0'));
    return convert ? Utf8ToAnsi(text) : text;
}

// The plain-ASCII check reads words of 8 bytes, the last overlapping, and halves of 4 bytes
// for short texts: a NUL or a non-ASCII byte must count at every position of every length.
TEST(TextRule, EveryPositionOfAStopByteCounts) {
    const std::string stops[] = {std::string(1, '\0'), "\x80", "\xFF", "\xE4\xB8\xAD"};
    for (size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(IsPlainText(plain)) << length;
        EXPECT_EQ(TextFromBytes(plain, true), plain);
        for (size_t at = 0; at < length; ++at) {
            for (const std::string& stop : stops) {
                std::string bytes = plain;
                bytes.replace(at, 1, stop);
                SCOPED_TRACE("length " + std::to_string(length) + ", stop at " +
                             std::to_string(at) + ", stop byte " +
                             std::to_string(static_cast<unsigned char>(stop[0])));
                EXPECT_FALSE(IsPlainText(bytes));
                for (bool convert : {false, true}) {
                    EXPECT_EQ(TextFromBytes(bytes, convert), Reference(bytes, convert));
                    CString appended = "x/";
                    AppendText(appended, bytes, convert);
                    EXPECT_EQ(appended, "x/" + Reference(bytes, convert));
                }
            }
        }
    }
}

}  // namespace
