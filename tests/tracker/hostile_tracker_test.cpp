// Hostile trackers on loopback, through real sockets: each query ends within its time-outs,
// with its error text or its answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tracker/support/hostile_udp_tracker.h"
#include "tests/tracker/support/http_server.h"
#include "text_messages.h"
#include "tracker/big_endian.h"
#include "tracker/network.h"
#include "tracker/tracker_query.h"

namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::uint8_t kHash[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
const char kPeerId[] = "202107020905dartwyn3";

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct UdpOutcome {
    bool ok;
    CString error;
    long long milliseconds;
};

UdpOutcome RunUdp(const std::string& url, CTrackerAnswer& answer, std::uint32_t timeoutMs) {
    CQuerySetup setup;
    setup.timeouts.udpReceiveMs = timeoutMs;
    CTrackerQuery query(setup);
    const auto start = Clock::now();
    bool ok = query.Run(url, kHash, kPeerId, &answer, 16384, 0, 0, 0, 0, 0);
    return {ok, query.GetError(), MillisecondsSince(start)};
}

}  // namespace

// Copies of the right answer from another port are failed receives: a flood longer than the
// attempts ends the connect at once with its error text, without waiting for a time-out.
TEST(HostileUdpTracker, FloodFromAnotherPortUsesUpTheConnectAttempts) {
    CHostileUdpTracker tracker(Bursts(50, 0, {}));
    CTrackerAnswer answer;
    UdpOutcome out = RunUdp(tracker.Url(), answer, 3000);
    tracker.Finish();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, msg::kUdpConnectError);
    EXPECT_LT(out.milliseconds, 3000);  // not one receive ran into its time-out
    EXPECT_EQ(tracker.Connects(), 6);
    EXPECT_EQ(tracker.Announces(), 0);
    EXPECT_TRUE(answer.m_peers.empty());
}

TEST(HostileUdpTracker, FloodDuringTheAnnounceEndsWithItsErrorText) {
    CHostileUdpTracker tracker(Bursts(0, 50, AnnounceBody(0, PeerRecords(0, 2))));
    CTrackerAnswer answer;
    UdpOutcome out = RunUdp(tracker.Url(), answer, 3000);
    tracker.Finish();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, msg::kUdpAnnounceError);
    EXPECT_LT(out.milliseconds, 3000);
    EXPECT_EQ(tracker.Announces(), 2);
    EXPECT_TRUE(answer.m_peers.empty());
}

// Bursts shorter than the attempts: the tracker's own answers, queued behind, get through.
TEST(HostileUdpTracker, ShortBurstsAreOutlastedByTheAttempts) {
    CHostileUdpTracker tracker(Bursts(5, 1, AnnounceBody(0, PeerRecords(0, 3))));
    CTrackerAnswer answer;
    UdpOutcome out = RunUdp(tracker.Url(), answer, 3000);
    tracker.Finish();
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(tracker.Connects(), 6);
    EXPECT_EQ(tracker.Announces(), 2);
    ASSERT_EQ(answer.m_peers.size(), 3u);
    EXPECT_EQ(answer.m_peers[2]->m_strAddress, PeerAddressText(2));
    EXPECT_EQ(answer.m_peers[2]->m_nPort, 1002);
    EXPECT_EQ(answer.m_interval, 1800);
}

// The wait for the further datagram takes six receives; a flood uses them up and the answer
// keeps what the announce answer held.
TEST(HostileUdpTracker, FloodWhileWaitingForTheFurtherDatagram) {
    CHostileUdpTracker tracker(
        WithFurther(AnnounceBody(50, PeerRecords(0, 2)), 6, PeerRecords(100, 10)));
    CTrackerAnswer answer;
    UdpOutcome out = RunUdp(tracker.Url(), answer, 3000);
    tracker.Finish();
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_LT(out.milliseconds, 3000);
    ASSERT_EQ(answer.m_peers.size(), 2u);
    EXPECT_EQ(answer.m_peers[1]->m_strAddress, PeerAddressText(1));
}

// Datagrams longer than a receive takes: the socket keeps 2047 bytes of each, so the answer
// holds 337 peers and the further datagram 341, the records cut at byte 2047 dropped.
TEST(HostileUdpTracker, DatagramsBeyond2047BytesOfPeers) {
    CHostileUdpTracker tracker(WithFurther(AnnounceBody(100000, PeerRecords(0, 2047 / 6 + 1)), 0,
                                           PeerRecords(1000, 2047 / 6 + 1)));
    CTrackerAnswer answer;
    UdpOutcome out = RunUdp(tracker.Url(), answer, 3000);
    tracker.Finish();
    EXPECT_TRUE(out.ok) << out.error;
    ASSERT_EQ(answer.m_peers.size(), 337u + 341u);
    EXPECT_EQ(answer.m_peers[336]->m_strAddress, PeerAddressText(336));
    EXPECT_EQ(answer.m_peers[336]->m_nPort, 1336);
    EXPECT_EQ(answer.m_peers[337]->m_strAddress, PeerAddressText(1000));
    EXPECT_EQ(answer.m_peers[677]->m_strAddress, PeerAddressText(1340));
    EXPECT_EQ(answer.m_peers[677]->m_nPort, 2340);
}

namespace {

struct HttpOutcome {
    bool ok;
    CString error;
    long long milliseconds;
};

HttpOutcome RunHttp(const std::string& url, CTrackerAnswer& answer, std::uint32_t timeoutMs,
                    std::uint32_t exchangeMs = 140000) {
    CQuerySetup setup;
    setup.timeouts.connectMs = timeoutMs;
    setup.timeouts.sendMs = timeoutMs;
    setup.timeouts.receiveMs = timeoutMs;
    setup.timeouts.exchangeMs = exchangeMs;
    CTrackerQuery query(setup);
    const auto start = Clock::now();
    bool ok = query.Run(url, kHash, kPeerId, &answer, 16384, 0, 0, 0, 0, 0);
    return {ok, query.GetError(), MillisecondsSince(start)};
}

}  // namespace

// A byte now and then keeps every single receive short of its time-out, yet the transfer
// makes no progress worth the name: it ends at the time-out with the client's message.
TEST(HostileHttpTracker, TrickleOfABytePerSecondAndAHalfEndsAtTheTimeout) {
    const std::string answer =
        "d8:intervali1800e5:peers6:\x0a\x00\x00\x01\x1a\xe1"
        "e"s;
    CScriptedHttpServer server(
        {{HttpReply("200 OK", answer), false, std::chrono::milliseconds(1500)}});
    CTrackerAnswer got;
    HttpOutcome out = RunHttp(server.BaseUrl() + "/announce", got, 2000);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find("too slow"), CString::npos) << out.error;
    // The whole reply would take two minutes; the time-out and its one-second check end it.
    EXPECT_LT(out.milliseconds, 2000 + 4000);
    EXPECT_TRUE(got.m_peers.empty());
}

// The head at once, then four body bytes a second pass every stall check, but the whole
// exchange is bounded: it ends at that bound with the text a stalled receive ends with.
TEST(HostileHttpTracker, TrickleFastEnoughForTheStallCheckEndsAtTheExchangeBound) {
    const std::string answer =
        "d8:intervali1800e5:peers6:\x0a\x00\x00\x01\x1a\xe1"
        "e"s;
    CString stallText;
    {
        CScriptedHttpServer stalled({{"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nd", true}});
        CTrackerAnswer got;
        stallText = RunHttp(stalled.BaseUrl() + "/announce", got, 2000).error;
        ASSERT_NE(stallText.find("too slow"), CString::npos) << stallText;
    }
    const std::string reply = HttpReply("200 OK", answer);
    CScriptedHttpServer server(
        {{reply, false, std::chrono::milliseconds(250), reply.find("\r\n\r\n") + 4}});
    CTrackerAnswer got;
    HttpOutcome out = RunHttp(server.BaseUrl() + "/announce", got, 2000, 4000);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, stallText);
    EXPECT_GE(out.milliseconds, 4000);
    EXPECT_LT(out.milliseconds, 4000 + 2000);
    EXPECT_TRUE(got.m_peers.empty());
}

// 50 MB of compact peers in a valid answer: read whole, every record becomes a peer.
TEST(HostileHttpTracker, FiftyMegabytesOfPeersAreAnAnswer) {
    const int count = (50 << 20) / 6;
    std::string body = CompactPeersAnswer(count);
    CScriptedHttpServer server({{HttpReply("200 OK", body)}});
    body = std::string();
    CTrackerAnswer answer;
    HttpOutcome out = RunHttp(server.BaseUrl() + "/announce", answer, 20000);
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(answer.m_interval, 60);
    ASSERT_EQ(answer.m_peers.size(), static_cast<size_t>(count));
    EXPECT_EQ(answer.m_peers.back()->m_strAddress, PeerAddressText(count - 1));
    EXPECT_EQ(answer.m_peers.back()->m_nPort, 6881);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_ASAN_ALLOCATOR 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(QF_ASAN_ALLOCATOR)
namespace {

// Caps the address space a little above what the process maps now, runs one query and exits
// 0 when it failed with the out-of-memory text, 1 for any other outcome, 3 when it threw.
[[noreturn]] void QueryWithLittleMemoryLeft(const std::string& url) {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64 << 20);
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        ::_exit(2);
    try {
        CTrackerQuery query;
        CTrackerAnswer answer;
        const bool ok = query.Run(url, kHash, kPeerId, &answer, 16384, 0, 0, 0, 0, 0);
        const CString expected =
            "Unknow Exception occur\xa1\xbe" + std::to_string(ENOMEM) + "\xa1\xbf!";
        ::_exit(!ok && query.GetError() == expected ? 0 : 1);
    } catch (...) {
        ::_exit(3);
    }
}

}  // namespace
#endif

// Memory that runs out while a valid answer becomes peers ends the query with the "Unknow
// Exception" text, not the program. The query runs in a fresh child process (so no freed
// heap of earlier tests is at hand) whose address space is capped.
TEST(HostileHttpTracker, MemoryRunningOutWhileMakingPeersEndsOnlyTheQuery) {
#if defined(__SANITIZE_ADDRESS__) || defined(QF_ASAN_ALLOCATOR)
    GTEST_SKIP() << "the sanitizer's allocator reports exhaustion instead of throwing";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int count = 2 << 20;  // a 12 MB body, about 130 MB of peers
    CScriptedHttpServer server(
        {{HttpReply("200 OK", "d8:intervali60e5:peers" + std::to_string(count * 6) + ":" +
                                  std::string(static_cast<size_t>(count) * 6, '\x0a') + "e")}});
    ASSERT_TRUE(NetworkStartup());
    EXPECT_EXIT(QueryWithLittleMemoryLeft(server.BaseUrl() + "/announce"),
                testing::ExitedWithCode(0), "");
#endif
}
