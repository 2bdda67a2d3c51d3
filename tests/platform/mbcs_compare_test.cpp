#include "platform/mbcs_compare.h"

#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <string>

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

}  // namespace
