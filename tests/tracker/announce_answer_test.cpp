/*
 * Feeds bencoded tracker answers to ParseAnnounceAnswer and checks the returned flag, the error
 * text, the integers and the peers. A table covers single answers, each parsed into fresh objects;
 * the tests after it cover the integer fields, repeated use of one answer object and a null body.
 */
#include "tracker/announce_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct Peer {
    const char* address;
    std::uint16_t port;
};

// The body is a std::string because peer records contain NUL bytes. Literals with a NUL need the s
// suffix, without which the string would end at the first one.
struct AnswerCase {
    const char* what;
    std::string body;
    bool ok;
    std::string error;
    std::int64_t interval;
    std::vector<Peer> peers;
};

// A compact peer takes six bytes, four of address and two of port with the high byte first: 1a e1
// is 26 * 256 + 225 = 6881. Some literals are split before the closing "e" because a hex escape
// would otherwise take that letter in as another digit.
const AnswerCase kAnswerCases[] = {
    {"one compact peer",
     "d8:intervali1800e5:peers6:\x0a\x00\x00\x01\x1a\xe1"
     "e"s,
     true,
     "",
     1800,
     {{"10.0.0.1", 6881}}},
    {"failure reason wins over everything else",
     "d14:failure reason6:denied8:intervali5ee",
     false,
     "denied",
     0,
     {}},
    {"failure reason of another kind: failure, no text",
     "d14:failure reasoni3ee",
     false,
     "",
     0,
     {}},
    {"failure reason in UTF-8 becomes code page 936",
     "d14:failure reason6:\xe6\x8b\x92\xe7\xbb\x9d"
     "e",
     false,
     "\xbe\xdc\xbe\xf8",
     0,
     {}},
    {"failure text stops at its first NUL", "d14:failure reason5:ab\0cde"s, false, "ab", 0, {}},
    {"empty body", "", false, "", 0, {}},
    {"not a dictionary", "li1ee", false, "", 0, {}},
    {"13 peer bytes: two records, the 13th byte ignored",
     "d5:peers13:\x01\x02\x03\x04\x00\x50\xff\xfe\xfd\xfc\xff\xff\x07"
     "e"s,
     true,
     "",
     0,
     {{"1.2.3.4", 80}, {"255.254.253.252", 65535}}},
    {"5 peer bytes: none", "d5:peers5:abcdee", true, "", 0, {}},
    {"list-of-dictionaries peers are not read",
     "d5:peersld2:ip8:10.0.0.14:porti6881eeee",
     true,
     "",
     0,
     {}},
    {"interval as a byte string is ignored", "d8:interval4:1800e", true, "", 0, {}},
    {"zero peers", "d8:intervali60e5:peers0:e", true, "", 60, {}},
};

TEST(ParseAnnounceAnswer, Table) {
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.what);
        CTrackerAnswer answer;
        CString error;
        EXPECT_EQ(ParseAnnounceAnswer(c.body.data(), c.body.size(), answer, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(answer.m_interval, c.interval);
        // Stops the test on a wrong count, since the loop below indexes the parsed peers by the
        // expected number.
        ASSERT_EQ(answer.m_peers.size(), c.peers.size());
        for (size_t i = 0; i < c.peers.size(); ++i) {
            EXPECT_EQ(answer.m_peers[i]->m_strAddress, c.peers[i].address);
            EXPECT_EQ(answer.m_peers[i]->m_nPort, c.peers[i].port);
        }
    }
}

// The values all differ, so a field filled from the wrong key shows up, such as incomplete taking
// the 9 of complete.
TEST(ParseAnnounceAnswer, CopiesTheFourIntegersAndSkipsComplete) {
    std::string body =
        "d8:completei9e10:downloadedi-3e10:incompletei7e8:intervali4294967296e"
        "12:min intervali900ee";
    CTrackerAnswer answer;
    CString error;
    ASSERT_TRUE(ParseAnnounceAnswer(body.data(), body.size(), answer, error));
    EXPECT_EQ(answer.m_downloaded, -3);
    EXPECT_EQ(answer.m_incomplete, 7);
    // This is 2 to the power of 32, which a 32-bit field would cut to 0.
    EXPECT_EQ(answer.m_interval, 4294967296);
    EXPECT_EQ(answer.m_minInterval, 900);
    EXPECT_TRUE(error.empty());
}

TEST(ParseAnnounceAnswer, AppendsAfterPeersAlreadyHeld) {
    CTrackerAnswer answer;
    CString error;
    std::string body =
        "d5:peers6:\x7f\x00\x00\x01\x00\x01"
        "e"s;
    ASSERT_TRUE(ParseAnnounceAnswer(body.data(), body.size(), answer, error));
    ASSERT_TRUE(ParseAnnounceAnswer(body.data(), body.size(), answer, error));
    EXPECT_EQ(answer.m_peers.size(), 2u);
}

// The error text is left alone here, so after a false return it may still be what the caller had
// in it before.
TEST(ParseAnnounceAnswer, NullBodyIsNotADictionary) {
    CTrackerAnswer answer;
    CString error = "kept";
    EXPECT_FALSE(ParseAnnounceAnswer(nullptr, 0, answer, error));
    EXPECT_EQ(error, "kept");
}

}  // namespace
