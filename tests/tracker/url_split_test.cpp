/*
 * Checks three helpers of the tracker code: URL splitting, prefix matching that ignores case, and
 * the text made from a failed HTTP fetch. A table drives SplitUrl, each row pairing a URL with
 * either the host, port and object it must yield or a refusal. The other two tests call
 * StartsWithNoCase and HttpFailureText on inputs built by hand. No state is shared between the
 * tests, so they can run in any order.
 */
#include "tracker/url_split.h"

#include <gtest/gtest.h>

#include "tracker/http_client.h"
#include "tracker/http_error_text.h"

namespace {

// host, port and object count only where ok is true; in refused rows they are fillers that are not
// compared.
struct SplitCase {
    const char* url;
    bool ok;
    const char* host;
    std::uint16_t port;
    const char* object;
};

const SplitCase kSplitCases[] = {
    {"http://t.example/announce?a=1", true, "t.example", 80, "/announce?a=1"},
    {"https://t.example/announce", true, "t.example", 443, "/announce"},
    {"HTTPS://t.example:8443/x", true, "t.example", 8443, "/x"},
    {"ftp://t.example/x", true, "t.example", 21, "/x"},
    {"udp://t.example:6969/announce", true, "t.example", 6969, "/announce"},
    {"UDP://t.example", true, "t.example", 80, "/"},  // no port: the HTTP default
    {"http://t.example?x=1", true, "t.example", 80, "/?x=1"},
    {"http://user:pw@t.example:81/a", true, "t.example", 81, "/a"},
    {"http://[::1]:8080/a", true, "[::1]", 8080, "/a"},
    {"http://t.example:/a", true, "t.example", 80, "/a"},
    {"t.example/announce", false, "", 0, ""},     // no scheme
    {"t.example/x?u=udp://a", false, "", 0, ""},  // "://" inside the path
    {"http:///announce", false, "", 0, ""},       // no host
    {"udp://:6969", false, "", 0, ""},            // no host
    {"http://t.example:0/", false, "", 0, ""},
    {"http://t.example:65536/", false, "", 0, ""},
    {"http://t.example:69a/", false, "", 0, ""},
    {"foo://t.example/", false, "", 0, ""},  // no default port for the scheme
    {"foo://t.example:99/", true, "t.example", 99, "/"},
    {"http://[::1/", false, "", 0, ""},
};

TEST(SplitUrl, Table) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.url);
        CUrlParts parts;
        // ASSERT ends the whole table at the first wrong verdict, so later rows stay unchecked
        // until that one is mended.
        ASSERT_EQ(SplitUrl(c.url, parts), c.ok);
        if (c.ok) {
            EXPECT_EQ(parts.host, c.host);
            EXPECT_EQ(parts.port, c.port);
            EXPECT_EQ(parts.object, c.object);
        }
    }
}

TEST(StartsWithNoCase, FoldsAsciiOnly) {
    EXPECT_TRUE(StartsWithNoCase("uDp://x", "udp://"));
    EXPECT_TRUE(StartsWithNoCase("HTTPS://x", "https://"));
    EXPECT_FALSE(StartsWithNoCase("xudp://", "udp://"));
    EXPECT_FALSE(StartsWithNoCase("udp:/", "udp://"));
    // Bytes above 0x7F stand where "u" and "d" would be; folding must not turn them into letters.
    EXPECT_FALSE(StartsWithNoCase("\xb5\xa4p://", "udp://"));
}

// The three kinds of client failure and their texts, in code page 936.
TEST(HttpFailureText, ThreeKinds) {
    CHttpGetResult client;
    client.m_failure = HttpFailure::kClient;
    client.m_strMessage = std::string(300, 'm');
    EXPECT_EQ(HttpFailureText(client), std::string(255, 'm'));
    // The explicit length 8 (3 + 1 + 4) keeps the NUL and "rest" in the message; the text must end
    // at the NUL.
    client.m_strMessage = std::string("SSL\0rest", 8);
    EXPECT_EQ(HttpFailureText(client), "SSL");

    CHttpGetResult file;
    file.m_failure = HttpFailure::kFile;
    file.m_nCode = 26;
    // The literal is split before the digits because a hex escape takes every hex digit that
    // follows: joined, "\xbe26" would be one escape.
    EXPECT_EQ(HttpFailureText(file),
              "FileException occur\xa1\xbe"
              "26\xa1\xbf!");

    CHttpGetResult other;
    other.m_failure = HttpFailure::kOther;
    other.m_nCode = 12;
    EXPECT_EQ(HttpFailureText(other),
              "Unknow Exception occur\xa1\xbe"
              "12\xa1\xbf!");

    CHttpGetResult open;
    open.m_failure = HttpFailure::kOpen;
    EXPECT_EQ(HttpFailureText(open), "");
}

}  // namespace
