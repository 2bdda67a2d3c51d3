// Hostile trackers on loopback, through real sockets: each query ends within its time-outs,
// with its error text or its answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tracker/support/http_server.h"
#include "text_messages.h"
#include "tracker/big_endian.h"
#include "tracker/tracker_query.h"

namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

const std::uint8_t kHash[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
const char kPeerId[] = "202107020905dartwyn3";

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int BoundUdpSocket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

std::uint16_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// `count` peer records 10.a.b.c:port, numbered from `first`.
Bytes PeerRecords(int first, int count) {
    Bytes out;
    for (int i = first; i < first + count; ++i) {
        out.insert(out.end(), {10, static_cast<std::uint8_t>(i >> 16),
                               static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)});
        out.push_back(static_cast<std::uint8_t>((1000 + i) >> 8));
        out.push_back(static_cast<std::uint8_t>(1000 + i));
    }
    return out;
}

CString PeerAddressText(int i) {
    return "10." + std::to_string((i >> 16) & 0xFF) + "." + std::to_string((i >> 8) & 0xFF) + "." +
           std::to_string(i & 0xFF);
}

// A UDP tracker on loopback with an accomplice on another port. Before each answer the
// accomplice sends a burst of copies of it (with the right transaction id) from its own port;
// after an announce answer a further datagram may follow, preceded by its own burst. Each
// transaction is answered once; resent requests are only counted.
class CHostileUdpTracker {
public:
    struct Script {
        int connectBurst = 0;
        int announceBurst = 0;
        // Announce answer after the 8 header bytes (action and transaction id).
        Bytes announceBody;
        int furtherBurst = 0;
        Bytes further;  // none when empty
    };

    explicit CHostileUdpTracker(Script script)
        : m_script(std::move(script)), m_tracker(BoundUdpSocket()), m_accomplice(BoundUdpSocket()) {
        m_thread = std::thread([this] { Serve(); });
    }
    ~CHostileUdpTracker() {
        Finish();
        ::close(m_tracker);
        ::close(m_accomplice);
    }
    CHostileUdpTracker(const CHostileUdpTracker&) = delete;
    CHostileUdpTracker& operator=(const CHostileUdpTracker&) = delete;

    std::string Url() const {
        return "udp://127.0.0.1:" + std::to_string(PortOf(m_tracker)) + "/announce";
    }
    // Handles what is still queued, then stops; the counts are final afterwards.
    void Finish() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Connects() const { return m_connects; }
    int Announces() const { return m_announces; }

private:
    void SendBurstThenAnswer(int burst, const Bytes& datagram, const sockaddr_in& to) {
        for (int i = 0; i < burst; ++i) Send(m_accomplice, datagram, to);
        Send(m_tracker, datagram, to);
    }
    static void Send(int fd, const Bytes& datagram, const sockaddr_in& to) {
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }

    void Serve() {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        std::uint8_t request[2048];
        Bytes previous;
        while (Clock::now() < deadline) {
            pollfd entry{m_tracker, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) {
                if (m_stop)
                    break;
                continue;
            }
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t n = ::recvfrom(m_tracker, request, sizeof request, 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 16)
                continue;
            // A resent request (same transaction) was answered already.
            Bytes received(request, request + n);
            const bool resent = received == previous;
            previous = std::move(received);
            Bytes answer(8);
            std::memcpy(answer.data() + 4, request + 12, 4);  // the transaction id
            if (n == 16 && ReadBe32(request + 8) == 0) {
                ++m_connects;
                if (resent)
                    continue;
                WriteBe32(answer.data(), 0);
                for (int i = 0; i < 8; ++i) answer.push_back(static_cast<std::uint8_t>(0xC0 + i));
                SendBurstThenAnswer(m_script.connectBurst, answer, from);
            } else if (n == 98 && ReadBe32(request + 8) == 1) {
                ++m_announces;
                if (resent)
                    continue;
                WriteBe32(answer.data(), 1);
                answer.insert(answer.end(), m_script.announceBody.begin(),
                              m_script.announceBody.end());
                SendBurstThenAnswer(m_script.announceBurst, answer, from);
                if (!m_script.further.empty())
                    SendBurstThenAnswer(m_script.furtherBurst, m_script.further, from);
            }
        }
    }

    Script m_script;
    int m_tracker;
    int m_accomplice;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connects{0};
    std::atomic<int> m_announces{0};
    std::thread m_thread;
};

// interval, leechers, seeders, then the peer records.
Bytes AnnounceBody(std::uint32_t leechers, const Bytes& peers) {
    std::uint8_t head[12];
    WriteBe32(head, 1800);
    WriteBe32(head + 4, leechers);
    WriteBe32(head + 8, 0);
    Bytes body(head, head + sizeof head);
    for (std::uint8_t byte : peers) body.push_back(byte);
    return body;
}

using Script = CHostileUdpTracker::Script;

Script Bursts(int connectBurst, int announceBurst, Bytes announceBody) {
    Script script;
    script.connectBurst = connectBurst;
    script.announceBurst = announceBurst;
    script.announceBody = std::move(announceBody);
    return script;
}

Script WithFurther(Bytes announceBody, int furtherBurst, Bytes further) {
    Script script = Bursts(0, 0, std::move(announceBody));
    script.furtherBurst = furtherBurst;
    script.further = std::move(further);
    return script;
}

struct UdpOutcome {
    bool ok;
    CString error;
    long long milliseconds;
};

UdpOutcome RunUdp(const std::string& url, CTrackerAnswer& answer, std::uint32_t timeoutMs) {
    CTrackerQuery query;
    query.m_udpReceiveTimeout = timeoutMs;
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

HttpOutcome RunHttp(const std::string& url, CTrackerAnswer& answer, std::uint32_t timeoutMs) {
    CTrackerQuery query;
    query.m_connectTimeout = timeoutMs;
    query.m_sendTimeout = timeoutMs;
    query.m_receiveTimeout = timeoutMs;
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

// 50 MB of compact peers in a valid answer: read whole, every record becomes a peer.
TEST(HostileHttpTracker, FiftyMegabytesOfPeersAreAnAnswer) {
    const int count = (50 << 20) / 6;
    std::string body = "d8:intervali60e5:peers" + std::to_string(count * 6) + ":";
    body.reserve(body.size() + static_cast<size_t>(count) * 6 + 1);
    for (int i = 0; i < count; ++i) {
        const char record[6] = {10,
                                static_cast<char>(i >> 16),
                                static_cast<char>(i >> 8),
                                static_cast<char>(i),
                                static_cast<char>(0x1a),
                                static_cast<char>(0xe1)};
        body.append(record, 6);
    }
    body += "e";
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
