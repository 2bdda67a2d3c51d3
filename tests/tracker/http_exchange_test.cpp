// The HTTP exchange through libcurl against a scripted loopback server: the request as it
// arrives, and the answers and faults a real tracker will not produce on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/string_format.h"
#include "tests/tracker/support/http_server.h"
#include "text_messages.h"
#include "tracker/http_client.h"
#include "tracker/tracker_query.h"

namespace {

using namespace std::string_literals;
using Reply = CScriptedHttpServer::Reply;

// Each byte equals its index, so a lost or swapped byte shows up in the escaped form, and the
// leading zero shows that the hash is not handled as a NUL-terminated string.
const std::uint8_t kHash[20] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
// Twenty letters and digits, which need no escaping, so the tests can look for this text unchanged
// in the request.
const char kPeerId[] = "202107020905dartwyn3";
const char kHashEscaped[] = "%00%01%02%03%04%05%06%07%08%09%0A%0B%0C%0D%0E%0F%10%11%12%13";
const std::string kOnePeer =
    "d8:intervali1800e5:peers6:\x0a\x00\x00\x01\x1a\xe1"
    "e"s;

// Holds a copy of the error text, because the query object that produced it is gone once Query
// returns.
struct Outcome {
    bool ok;
    CString error;
};

// Builds a new CTrackerQuery for each call, so no error or connection carries over from an earlier
// one. The default of left is what shows up as left=262144 in the expected request line.
Outcome Query(const std::string& url, CTrackerAnswer& answer, std::int64_t left = 262144,
              CQuerySetup setup = {}, const std::uint8_t* hash = kHash) {
    CTrackerQuery q(std::move(setup));
    bool ok = q.Run(url, hash, kPeerId, &answer, left, 0, 0, 0, 0, 0);
    return {ok, q.GetError()};
}

// One second for receive and send keeps the stall tests short; the other settings stay at their
// defaults.
CQuerySetup ShortStallTimeouts() {
    CQuerySetup setup;
    setup.timeouts.receiveMs = 1000;
    setup.timeouts.sendMs = 1000;
    return setup;
}

// Without a CRLF, find gives npos and the whole text comes back, so a cut-off request still shows
// in the failure message.
std::string RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

TEST(HttpExchange, RequestLineAndHeadersAsReceived) {
    CScriptedHttpServer server({{HttpReply("200 OK", kOnePeer)}});
    CTrackerAnswer answer;
    Outcome out = Query(server.BaseUrl() + "/announce", answer);
    // ASSERT rather than EXPECT here and on the request count: the lines below index Requests()[0]
    // and m_peers[0], which must exist.
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(server.Requests().size(), 1u);
    std::string request = server.Requests()[0];
    EXPECT_EQ(RequestLine(request), "GET /announce?info_hash="s + kHashEscaped + "&peer_id=" +
                                        kPeerId + "&left=262144&downloaded=0&uploaded=0 HTTP/1.1");
    // The CRLF on both sides pins the complete header line, so extra text before or after the
    // value fails the test.
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(request.find("\r\nUser-Agent: " + ProgramFileName() + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nAccept:*/*\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nAccept-Language:zh-cn\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Accept: "), std::string::npos);  // libcurl's own is replaced
    EXPECT_EQ(answer.m_interval, 1800);
    ASSERT_EQ(answer.m_peers.size(), 1u);
    EXPECT_EQ(answer.m_peers[0]->m_strAddress, "10.0.0.1");
    EXPECT_EQ(answer.m_peers[0]->m_nPort, 6881);
    // The User-Agent check above compares against ProgramFileName() itself; this literal pins its
    // value to the name of the test binary, so renaming the binary breaks it.
    EXPECT_EQ(ProgramFileName(), "tracker_http_tests");
}

// The expected target leaves out the method and the HTTP version, which the loop adds around it.
struct TargetCase {
    const char* what;
    std::string path;  // after the base URL
    std::int64_t left;
    std::string target;  // the request target expected
};

TEST(HttpExchange, RequestTargets) {
    // These two keys come first in each target and in this order; the tests compare the whole
    // line, so reordering the keys in the client fails them.
    const std::string keys = "info_hash="s + kHashEscaped + "&peer_id=" + kPeerId;
    // In the 64-bit case 0x100000000 is 4294967296; cut to 32 bits it would go out as left=0.
    const TargetCase cases[] = {
        // A passkey query is joined with "&", not a second "?".
        {"passkey URL", "/announce.php?passkey=abc", 1,
         "/announce.php?passkey=abc&" + keys + "&left=1&downloaded=0&uploaded=0"},
        {"negative left", "/a", -5, "/a?" + keys + "&left=-5&downloaded=0&uploaded=0"},
        {"all 64 bits of left", "/a", 0x100000000,
         "/a?" + keys + "&left=4294967296&downloaded=0&uploaded=0"},
        {"no path", "", 0, "/?" + keys + "&left=0&downloaded=0&uploaded=0"},
        {"space in the path is escaped", "/an nounce", 0,
         "/an%20nounce?" + keys + "&left=0&downloaded=0&uploaded=0"},
        // A fragment is not sent; the keys take its place.
        {"fragment", "/announce#top", 0, "/announce?" + keys + "&left=0&downloaded=0&uploaded=0"},
        {"passkey URL with a fragment", "/a?passkey=abc#x?y", 0,
         "/a?passkey=abc&" + keys + "&left=0&downloaded=0&uploaded=0"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so that Requests() holds this case's request alone. "de" is
        // an empty bencoded dictionary, the smallest body these tests expect to succeed.
        CScriptedHttpServer server({{HttpReply("200 OK", "de")}});
        CTrackerAnswer answer;
        EXPECT_TRUE(Query(server.BaseUrl() + c.path, answer, c.left).ok);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(RequestLine(server.Requests()[0]), "GET " + c.target + " HTTP/1.1");
    }
}

TEST(HttpExchange, AnySchemeButHttpsIsPlainHttpToTheUrlsHostAndPort) {
    CScriptedHttpServer server({{HttpReply("200 OK", kOnePeer)}});
    CTrackerAnswer answer;
    // The mixed-case scheme names another protocol, yet the request must arrive as an HTTP GET
    // with the keys joined to /x.
    Outcome out = Query("FtP://127.0.0.1:" + std::to_string(server.Port()) + "/x", answer);
    EXPECT_TRUE(out.ok) << out.error;
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(server.Requests()[0]).substr(0, 7), "GET /x?");
}

TEST(HttpExchange, UrlThatCannotBeSplitFailsQuietly) {
    CScriptedHttpServer server({});
    // The s suffixes give all elements the type std::string, which the braced list needs to deduce
    // one element type. The URLs fail for different reasons: no scheme, no host, a port above
    // 65535, and text in front of the scheme.
    for (std::string url : {"127.0.0.1:" + std::to_string(server.Port()) + "/announce",
                            "http:///announce"s, "http://127.0.0.1:99999/a"s,
                            // "udp://" further on does not make a UDP query.
                            "x/udp://127.0.0.1:" + std::to_string(server.Port())}) {
        SCOPED_TRACE(url);
        CTrackerAnswer answer;
        Outcome out = Query(url, answer);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, "");
        // The answer keeps what was sent.
        EXPECT_EQ(answer.m_strTracker, url);
        // Index 19 is the last byte of the hash, so this shows that the copy reaches the end even
        // when the query fails before any exchange.
        EXPECT_EQ(answer.m_infoHash[19], 19);
    }
}

// The reply is the raw byte stream the server sends, head included, so a case can choose its own
// framing. The error is compared byte for byte: in the 500 case the six body bytes before the NUL
// are expected as four converted ones.
struct AnswerCase {
    const char* what;
    std::string reply;
    bool ok;
    std::string error;
    size_t peers;
};

TEST(HttpExchange, Answers) {
    // Peers take 6 bytes each, so 13 bytes give two peers and the odd byte is dropped without an
    // error. The chunks of 3, 9 and 5 bytes join to "d5:peers6:ABCDEFe", one peer whose bytes are
    // split across two chunks. The last case has no Content-Length, so the close of the connection
    // marks the end of the body.
    const AnswerCase cases[] = {
        {"404 with a body", HttpReply("404 Not Found", "Not Found"), false, "Not Found", 0},
        {"500 with a UTF-8 body up to its NUL",
         HttpReply("500 Oops", "\xe6\x8b\x92\xe7\xbb\x9d\0tail"s), false, "\xbe\xdc\xbe\xf8", 0},
        {"404 without a body", HttpReply("404 Not Found", ""), false, "", 0},
        {"200 with failure reason", HttpReply("200 OK", "d14:failure reason6:deniede"), false,
         "denied", 0},
        {"200 with an empty body", HttpReply("200 OK", ""), false, "", 0},
        {"200 with a list", HttpReply("200 OK", "l4:spame"), false, "", 0},
        {"200 with HTML", HttpReply("200 OK", "<html></html>"), false, "", 0},
        {"13 bytes of peers", HttpReply("200 OK", "d5:peers13:abcdefghijklme"), true, "", 2},
        {"chunked body",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
         "3\r\nd5:\r\n9\r\npeers6:AB\r\n5\r\nCDEFe\r\n0\r\n\r\n",
         true, "", 1},
        {"body ended by closing", "HTTP/1.0 200 OK\r\n\r\nd8:intervali5ee", true, "", 0},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedHttpServer server({{c.reply}});
        CTrackerAnswer answer;
        Outcome out = Query(server.BaseUrl() + "/announce", answer);
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(answer.m_peers.size(), c.peers);
    }
}

TEST(HttpExchange, RedirectsFollowedOnlyToHttp) {
    {
        // The replies are used in order, one per request: first the redirect, then the peer list.
        CScriptedHttpServer server({{HttpReply("302 Found", "", "Location: /second\r\n")},
                                    {HttpReply("200 OK", kOnePeer)}});
        CTrackerAnswer answer;
        Outcome out = Query(server.BaseUrl() + "/announce", answer);
        EXPECT_TRUE(out.ok) << out.error;
        ASSERT_EQ(server.Requests().size(), 2u);
        // The Location value is requested as it stands: the announce keys are not added to it
        // again.
        EXPECT_EQ(RequestLine(server.Requests()[1]), "GET /second HTTP/1.1");
        EXPECT_EQ(answer.m_peers.size(), 1u);
    }
    // A refused redirect must leave the request count at one. The error is searched for "rotocol",
    // without its first letter, so that either capitalisation matches.
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "dict://127.0.0.1/"}) {
        SCOPED_TRACE(target);
        CScriptedHttpServer server({{HttpReply("302 Found", "", "Location: "s + target + "\r\n")}});
        CTrackerAnswer answer;
        Outcome out = Query(server.BaseUrl() + "/announce", answer);
        EXPECT_FALSE(out.ok);
        // The client's own complaint about the protocol.
        EXPECT_NE(out.error.find("rotocol"), std::string::npos) << out.error;
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(HttpExchange, StalledBodyEndsAtTheReceiveTimeout) {
    // Content-Length promises 100 bytes but only the 11 of "d8:interval" follow, so the client
    // keeps waiting for the other 89 while the server holds the connection open.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nd8:interval";
    CScriptedHttpServer server({{head, /*stall=*/true}});
    CTrackerAnswer answer;
    Outcome out = Query(server.BaseUrl() + "/announce", answer, 1, ShortStallTimeouts());
    EXPECT_FALSE(out.ok);
    // libcurl uses "too slow" when a transfer stays under its low-speed limit, so this tells a
    // stalled body from other failures.
    EXPECT_NE(out.error.find("too slow"), std::string::npos) << out.error;
}

TEST(HttpExchange, StalledHeadEndsAtTheReceiveTimeout) {
    // Not even a status line is sent. The test asks just for some error text, since the wording is
    // not fixed here.
    CScriptedHttpServer server({{"", /*stall=*/true}});
    CTrackerAnswer answer;
    Outcome out = Query(server.BaseUrl() + "/announce", answer, 1, ShortStallTimeouts());
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.error.empty());
}

TEST(HttpExchange, HugeBodyIsReadWholeOrReportedAsUnknownException) {
    // 50 MiB of "x" is no bencoded data, so even a complete read ends in failure; the empty error
    // in the first block tells that apart from a failed read.
    std::string huge(50u << 20, 'x');
    {
        CScriptedHttpServer server({{HttpReply("200 OK", huge)}});
        CTrackerAnswer answer;
        Outcome out = Query(server.BaseUrl() + "/announce", answer);
        EXPECT_FALSE(out.ok);  // read whole, and not a dictionary
        EXPECT_EQ(out.error, "");
    }
    {
        // Past the body limit the read fails as if memory ran out.
        CScriptedHttpServer server({{HttpReply("200 OK", huge)}});
        CQuerySetup setup;
        // A limit of 1 MiB against a 50 MiB body makes the read stop early. The expected text
        // carries ENOMEM as a decimal number.
        setup.maxBodySize = 1 << 20;
        CTrackerAnswer answer;
        Outcome out = Query(server.BaseUrl() + "/announce", answer, 1, setup);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error,
                  "Unknow Exception occur\xa1\xbe" + std::to_string(ENOMEM) + "\xa1\xbf!");
    }
}

// Trackers that decode the query strictly read "+" as byte 0x2B: a space goes out as %20.
TEST(HttpExchange, SpaceAndPlusInTheHashAreEscapedApart) {
    std::uint8_t hash[20];
    std::copy_n(kHash, 20, hash);
    hash[1] = ' ';
    hash[2] = '+';
    CScriptedHttpServer server({{HttpReply("200 OK", "de")}});
    CTrackerAnswer answer;
    EXPECT_TRUE(Query(server.BaseUrl() + "/a", answer, 0, {}, hash).ok);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The 30 characters are the 17 of "GET /a?info_hash=", four escaped bytes, and the "%" that
    // opens the fifth.
    EXPECT_EQ(RequestLine(server.Requests()[0]).substr(0, 30), "GET /a?info_hash=%00%20%2B%03%");
}

// libcurl refuses a header line over 100 KiB as if memory ran out; that is the tracker's
// fault, reported with libcurl's message, not as exhausted memory.
TEST(HttpExchange, OversizedHeadersAreClientErrors) {
    // Here each line is only about 1 KB and the sum of roughly 400 KB is what is too large; the
    // other case is a single line of 110 KiB.
    std::string manyLines;
    for (int i = 0; i < 400; ++i)
        manyLines += "X-Padding-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    for (const std::string& headers :
         {"X-Padding: " + std::string(110 << 10, 'a') + "\r\n", manyLines}) {
        SCOPED_TRACE(headers.size());
        CScriptedHttpServer server({{HttpReply("200 OK", kOnePeer, headers)}});
        CTrackerAnswer answer;
        Outcome out = Query(server.BaseUrl() + "/announce", answer);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.error.empty());
        EXPECT_EQ(out.error.find("Unknow Exception"), std::string::npos) << out.error;
        // The body holds a valid peer, so an empty list shows that nothing was taken from the
        // refused reply.
        EXPECT_TRUE(answer.m_peers.empty());
    }
}

TEST(HttpExchange, RefusedConnectionIsAClientError) {
    unsigned short port;
    {
        CScriptedHttpServer server({});
        // The port is read before the server goes out of scope, which gives a number that was just
        // in use and is now closed.
        port = server.Port();
    }  // closed: nothing listens there now
    CTrackerAnswer answer;
    Outcome out = Query("http://127.0.0.1:" + std::to_string(port) + "/announce", answer);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.error.empty());
    EXPECT_LE(out.error.size(), 255u);
}

// The proxy comes from the environment, as the system's settings do.
TEST(HttpExchange, ProxyFromTheEnvironment) {
    // The variable must be set before the query runs, and it is removed before the first check so
    // that a failed assertion cannot leave later tests going through a dead proxy.
    CScriptedHttpServer proxy({{HttpReply("200 OK", kOnePeer)}});
    ::setenv("http_proxy", proxy.BaseUrl().c_str(), 1);
    CTrackerAnswer answer;
    // Names under .invalid do not resolve, so success means the proxy was used.
    Outcome out = Query("http://tracker.invalid/announce", answer);
    ::unsetenv("http_proxy");
    EXPECT_TRUE(out.ok) << out.error;
    ASSERT_EQ(proxy.Requests().size(), 1u);
    std::string line = RequestLine(proxy.Requests()[0]);
    // A proxy receives the absolute URL in the request line, unlike the bare path in the direct
    // requests above.
    EXPECT_EQ(line.substr(0, 26), "GET http://tracker.invalid") << line;
    EXPECT_NE(line.find("/announce?info_hash=%00%01"), std::string::npos) << line;
}

}  // namespace
