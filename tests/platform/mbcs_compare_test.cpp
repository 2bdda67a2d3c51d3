#include "platform/mbcs_compare.h"

#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <string>
#include <vector>

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

struct CompareCase {
    const char* note;
    std::string a;
    std::string b;
    int sign;
};

const CompareCase kCases[] = {
    {"both empty", "", "", 0},
    {"ascii case folded", "Tracker.TORRENT", "tracker.torrent", 0},
    {"order by letter", "abc", "ABD", -1},
    {"prefix sorts first", "ab", "abc", -1},
    {"longer sorts last", "abc", "AB", 1},
    // Letters fold to lower case, so "_" (0x5F) sorts before "a" (0x61), not after "A".
    {"fold to lower, not upper", "_", "A", -1},
    {"same chinese", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4", 0},
    // 0x81 0x41 and 0x81 0x61 are two different characters: the trail is not a letter.
    {"trail byte not folded", "\x81\x41", "\x81\x61", -1},
    {"double byte after ascii", "\xB0\xA1", "z", 1},
    {"lead byte alone at end", "a\xB0", "a\xB0", 0},
    {"high single bytes compare unsigned", "\x80", "a", 1},
};

class MbsICmpTest : public testing::TestWithParam<CompareCase> {};

TEST_P(MbsICmpTest, ComparesCharacterUnits) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(Sign(MbsICmp(c.a, c.b)), c.sign) << c.note;
    EXPECT_EQ(Sign(MbsICmp(c.b, c.a)), -c.sign) << c.note << " (swapped)";
}

INSTANTIATE_TEST_SUITE_P(Cases, MbsICmpTest, testing::ValuesIn(kCases), CaseName);

std::string Key(std::string_view text) {
    std::string key;
    AppendMbsICmpKey(text, key);
    return key;
}

TEST_P(MbsICmpTest, SortKeysOrderAsTheCompare) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(Sign(Key(c.a).compare(Key(c.b))), c.sign) << c.note;
}

// Every pair of short texts over the bytes where the rules meet: letters of both cases, the
// edges of the lead-byte range, trails that look like letters, 0x7F, 0x80 and 0xFF.
TEST(MbsICmpKey, OrdersEveryPairOfShortTextsAsTheCompare) {
    const char alphabet[] = {'\x01', '@',    'A',    'Z',    '[',    '`',    'a',
                             'z',    '\x7f', '\x80', '\x81', '\xb0', '\xfe', '\xff'};
    std::vector<std::string> texts{""};
    for (size_t begin = 0, length = 1; length <= 3; ++length) {
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet) texts.push_back(texts[i] + c);
        begin = end;
    }
    std::vector<std::string> keys;
    for (const std::string& text : texts) {
        keys.push_back(Key(text));
        ASSERT_EQ(keys.back().find('\0'), std::string::npos);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = 0; j < texts.size(); ++j) {
            if (Sign(keys[i].compare(keys[j])) != Sign(MbsICmp(texts[i], texts[j])))
                FAIL() << testing::PrintToString(texts[i]) << " vs "
                       << testing::PrintToString(texts[j]);
        }
    }
}

}  // namespace
