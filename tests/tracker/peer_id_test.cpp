/*
 * Checks that a peer id is the local time down to the minute, a fixed name and one digit drawn
 * from a generator seeded with the time. The expected digit comes from a separate copy of the
 * generator's formula, so the tests do not lean on the code they check. Fixed times make the
 * results repeatable; one test uses the current clock and checks the form alone.
 */
#include "tracker/peer_id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies, so the hour holds in
    // any time zone.
    when.tm_isdst = -1;
    return std::mktime(&when);
}

// The first value of the MSVC generator after srand(seed), written out independently.
int FirstMsvcRand(std::uint32_t seed) {
    std::uint32_t state = seed * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

TEST(MakePeerId, LocalMinuteThenNameThenOneGeneratorDigit) {
    std::time_t now = LocalTime(2021, 7, 2, 9, 5, 42);
    CString id = MakePeerId(now);
    ASSERT_EQ(id.size(), 20u);
    EXPECT_EQ(id.substr(0, 19), "202107020905dartwyn");
    // The remainder of 9 gives 0 to 8, so the digit 9 does not occur.
    int digit = FirstMsvcRand(static_cast<std::uint32_t>(now)) % 9;
    EXPECT_EQ(id[19], '0' + digit);
}

TEST(MakePeerId, SameSecondSameIdNextSecondsMayDiffer) {
    std::time_t now = LocalTime(2021, 7, 2, 9, 5, 0);
    EXPECT_EQ(MakePeerId(now), MakePeerId(now));
    // Within one minute only the last digit moves, and it follows the seed.
    bool sawAnotherDigit = false;
    // Seconds 1 to 59 stay within 09:05, so the first 19 characters must not change.
    for (int s = 1; s < 60; ++s) {
        CString other = MakePeerId(now + s);
        EXPECT_EQ(other.substr(0, 19), "202107020905dartwyn");
        EXPECT_EQ(other[19], '0' + FirstMsvcRand(static_cast<std::uint32_t>(now + s)) % 9);
        sawAnotherDigit = sawAnotherDigit || other[19] != MakePeerId(now)[19];
    }
    EXPECT_TRUE(sawAnotherDigit);
}

TEST(MakePeerId, CurrentClockGivesTwentyLettersAndDigits) {
    CString id = MakePeerId();
    ASSERT_EQ(id.size(), 20u);
    for (char c : id) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << id;
    }
    EXPECT_EQ(id.substr(12, 7), "dartwyn");
    EXPECT_LE(id[19], '8');
}

}  // namespace
