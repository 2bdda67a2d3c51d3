// Announces to Debian's opentracker on loopback, over HTTP, UDP and HTTPS (through a TLS
// front with a throw-away CA), after registering seeders with plain HTTP announces.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>

#include "tests/tracker/support/http_server.h"
#include "tests/tracker/support/local_tracker.h"
#include "text_messages.h"
#include "tracker/peer_id.h"
#include "tracker/tracker_query.h"
#include "tracker/udp_socket.h"

namespace {

constexpr InfoHash MakeHash(std::uint8_t first) {
    InfoHash hash{};
    for (size_t i = 0; i < hash.size(); ++i) {
        hash[i] = static_cast<std::uint8_t>(first + i);
    }
    return hash;
}

const InfoHash kListed = MakeHash(0x40);
const InfoHash kUnlisted = MakeHash(0x80);
// opentracker reads only "%20" as a space, and "+" as byte 0x2B.
const InfoHash kWithSpace = {0x20, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,
                             0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41};
const std::set<std::pair<std::string, int>> kSeeders = {
    {"127.0.0.1", 6881}, {"127.0.0.1", 6882}, {"127.0.0.1", 51413}};

// A UDP socket bound on loopback that never answers; closed with the test.
class CSilentUdpPeer {
public:
    CSilentUdpPeer() : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_nPort = ntohs(address.sin_port);
    }
    ~CSilentUdpPeer() { ::close(m_fd); }
    CSilentUdpPeer(const CSilentUdpPeer&) = delete;
    CSilentUdpPeer& operator=(const CSilentUdpPeer&) = delete;

    int Fd() const { return m_fd; }
    std::uint16_t Port() const { return m_nPort; }
    std::string Url() const { return "udp://127.0.0.1:" + std::to_string(m_nPort); }

private:
    int m_fd;
    std::uint16_t m_nPort = 0;
};

class RealTracker : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tracker.Start({kListed, kWithSpace})) << "opentracker did not start";
        for (const auto& [address, port] : kSeeders) {
            ASSERT_TRUE(m_tracker.RegisterSeeder(kListed, static_cast<std::uint16_t>(port)));
        }
    }

    bool Run(CTrackerQuery& query, const std::string& url, const InfoHash& hash,
             CTrackerAnswer& answer) {
        return query.Run(url, hash.data(), m_peerId.c_str(), &answer, 262144, 0, 0, 0, 0, 0);
    }

    // The seeders must all come back; the only other peer may be this query itself (port 0).
    static void ExpectSeeders(const CTrackerAnswer& answer) {
        std::set<std::pair<std::string, int>> got;
        for (const auto& peer : answer.m_peers) {
            if (peer->m_nPort != 0) {
                got.insert({peer->m_strAddress, peer->m_nPort});
            }
        }
        EXPECT_EQ(got, kSeeders);
        EXPECT_LE(answer.m_peers.size(), kSeeders.size() + 1);
    }

    CLocalTracker m_tracker;
    CString m_peerId = MakePeerId();
};

TEST_F(RealTracker, HttpAnnounceReturnsTheRegisteredPeers) {
    CTrackerQuery query;
    CTrackerAnswer answer;
    ASSERT_TRUE(Run(query, m_tracker.HttpUrl(), kListed, answer)) << query.GetError();
    EXPECT_EQ(query.GetError(), "");
    ExpectSeeders(answer);
    // opentracker spreads its intervals around half an hour.
    EXPECT_GT(answer.m_interval, 0);
    EXPECT_LT(answer.m_interval, 7200);
    EXPECT_GT(answer.m_minInterval, 0);
    EXPECT_LE(answer.m_minInterval, answer.m_interval);
    EXPECT_EQ(answer.m_incomplete, 1);  // this query, announced with something left
    EXPECT_EQ(answer.m_downloaded, 0);
    EXPECT_EQ(answer.m_strTracker, m_tracker.HttpUrl());
}

TEST_F(RealTracker, UdpAnnounceReturnsTheSamePeers) {
    std::string url = m_tracker.UdpUrl();
    url.replace(0, 3, "UdP");
    int fd = -1;
    {
        CTrackerQuery query;
        CTrackerAnswer answer;
        ASSERT_TRUE(Run(query, url, kListed, answer)) << query.GetError();
        ExpectSeeders(answer);
        EXPECT_GT(answer.m_interval, 0);
        EXPECT_LT(answer.m_interval, 7200);
        EXPECT_EQ(answer.m_minInterval, 0);  // not carried over UDP
        EXPECT_EQ(query.m_connectionId, 0u);
        EXPECT_EQ(query.m_serverAddress, htonl(INADDR_LOOPBACK));
        EXPECT_EQ(query.m_serverPort, m_tracker.Port());
        auto* socket = dynamic_cast<const CUdpSocket*>(query.GetSocket());
        ASSERT_NE(socket, nullptr);
        fd = socket->Handle();
        EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    }
    // The query closed its socket on the way out.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST_F(RealTracker, UnlistedHashFailsWithTheTrackersOwnReason) {
    CTrackerQuery query;
    CTrackerAnswer answer;
    EXPECT_FALSE(Run(query, m_tracker.HttpUrl(), kUnlisted, answer));
    EXPECT_EQ(query.GetError(), "Requested download is not authorized for use with this tracker.");
    EXPECT_TRUE(answer.m_peers.empty());

    // Over UDP opentracker answers such a hash with a bare 8-byte header.
    CTrackerAnswer udpAnswer;
    EXPECT_FALSE(Run(query, m_tracker.UdpUrl(), kUnlisted, udpAnswer));
    EXPECT_EQ(query.GetError(), msg::kUdpAnnounceError);
}

TEST_F(RealTracker, HttpsThroughATlsFront) {
    CTlsFront front;
    ASSERT_TRUE(front.Start(m_tracker.Port())) << "TLS front did not start";
    std::string url = "HTTPS://127.0.0.1:" + std::to_string(front.Port()) + "/announce";
    {
        CQuerySetup setup;
        setup.caFile = front.CaFile();
        CTrackerQuery query(setup);
        CTrackerAnswer answer;
        ASSERT_TRUE(Run(query, url, kListed, answer)) << query.GetError();
        ExpectSeeders(answer);
        EXPECT_GT(answer.m_minInterval, 0);
    }
    {
        // Without the test CA the certificate is not trusted, and the query says so.
        CTrackerQuery query;
        CTrackerAnswer answer;
        EXPECT_FALSE(Run(query, url, kListed, answer));
        EXPECT_NE(query.GetError().find("certificate"), std::string::npos) << query.GetError();
        EXPECT_TRUE(answer.m_peers.empty());
    }
    {
        // Plain HTTP to the TLS port is not TLS: the front drops it.
        CTrackerQuery query;
        CTrackerAnswer answer;
        url.replace(0, 5, "http");
        EXPECT_FALSE(Run(query, url, kListed, answer));
    }
}

// What opentracker is asked must be what the query means: a space in the hash arrives as a
// space, and a fragment in the URL costs no key.
TEST_F(RealTracker, StrictDecodingTrackerSeesTheHashAsSent) {
    const struct {
        const char* what;
        std::string url;
        InfoHash hash;
    } cases[] = {
        {"space in the hash", m_tracker.HttpUrl(), kWithSpace},
        {"fragment in the URL", m_tracker.HttpUrl() + "#section", kListed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTrackerQuery query;
        CTrackerAnswer answer;
        EXPECT_TRUE(Run(query, c.url, c.hash, answer)) << query.GetError();
        EXPECT_EQ(query.GetError(), "");
        if (c.hash == kListed) {
            ExpectSeeders(answer);
        }
    }
}

// Only https may follow https: a redirect to plain HTTP would send the hash and the peer id
// in the clear, so it is refused before anything goes out; the other way is allowed.
TEST_F(RealTracker, RedirectsBetweenHttpAndHttps) {
    CScriptedHttpServer plain({{HttpReply("200 OK", "d8:intervali60ee")}});
    CScriptedHttpServer redirecting(
        {{HttpReply("302 Found", "", "Location: " + plain.BaseUrl() + "/announce\r\n")}});
    CTlsFront downgrading;
    ASSERT_TRUE(downgrading.Start(redirecting.Port())) << "TLS front did not start";
    CQuerySetup setup;
    setup.caFile = downgrading.CaFile();
    {
        CTrackerQuery query(setup);
        CTrackerAnswer answer;
        EXPECT_FALSE(Run(query, "https://127.0.0.1:" + std::to_string(downgrading.Port()) + "/a",
                         kListed, answer));
        EXPECT_EQ(query.GetError(), msg::kHttpsRedirectRefused);
        EXPECT_EQ(redirecting.Requests().size(), 1u);
        // The plain server may see the connection, never a byte on it.
        for (const std::string& request : plain.Requests()) {
            EXPECT_EQ(request, "");
        }
    }

    CTlsFront secure;
    ASSERT_TRUE(secure.Start(m_tracker.Port())) << "TLS front did not start";
    std::string target = "https://127.0.0.1:" + std::to_string(secure.Port()) +
                         "/announce?info_hash=" + PercentEncoded(kListed) + "&peer_id=" + m_peerId +
                         "&left=262144&downloaded=0&uploaded=0";
    CScriptedHttpServer upgrading({{HttpReply("302 Found", "", "Location: " + target + "\r\n")}});
    setup.caFile = secure.CaFile();
    CTrackerQuery query(setup);
    CTrackerAnswer answer;
    EXPECT_TRUE(Run(query, upgrading.BaseUrl() + "/announce", kListed, answer)) << query.GetError();
    ExpectSeeders(answer);
}

// Nobody listens on the port: each ICMP "port unreachable" fails its receive at once, so the
// six connect attempts end in a moment despite the real 10-second receive time-out.
TEST(UdpSocket, ClosedPortFailsAtOnce) {
    std::string url;
    {
        CSilentUdpPeer closed;
        ASSERT_NE(closed.Port(), 0);
        url = closed.Url();
    }
    CTrackerQuery query;
    CTrackerAnswer answer;
    std::uint8_t hash[20] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(query.Run(url, hash, "202107020905dartwyn3", &answer, 1, 0, 0, 0, 0, 0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(query.GetError(), msg::kUdpConnectError);
    EXPECT_LT(took, std::chrono::seconds(2));
}

// A loopback UDP peer that never answers: the real socket's receive time-out and the
// attempt count, with the wait shortened.
TEST(UdpSocket, SilentTrackerGetsSixConnectRequests) {
    CSilentUdpPeer silent;
    ASSERT_NE(silent.Port(), 0);

    CQuerySetup setup;
    setup.timeouts.udpReceiveMs = 100;
    CTrackerQuery query(setup);
    CTrackerAnswer answer;
    std::uint8_t hash[20] = {};
    EXPECT_FALSE(query.Run(silent.Url(), hash, "202107020905dartwyn3", &answer, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(query.GetError(), msg::kUdpConnectError);

    int requests = 0;
    std::uint8_t datagram[64];
    while (::recv(silent.Fd(), datagram, sizeof datagram, MSG_DONTWAIT) == 16) {
        ++requests;
    }
    EXPECT_EQ(requests, 6);
}

// The socket outlives its query until the next UDP query on the same object closes it; a
// URL that cannot be split leaves it as it is.
TEST(UdpSocket, NextQueryClosesTheSocketOfTheLast) {
    CSilentUdpPeer silent;
    ASSERT_NE(silent.Port(), 0);
    const std::string url = silent.Url();

    CQuerySetup setup;
    setup.timeouts.udpReceiveMs = 50;
    setup.timeouts.udpConnectAttempts = 1;
    CTrackerQuery query(setup);
    std::uint8_t hash[20] = {};
    auto run = [&](const std::string& target) {
        CTrackerAnswer answer;
        return query.Run(target, hash, "202107020905dartwyn3", &answer, 1, 0, 0, 0, 0, 0);
    };
    // The same descriptor number may come back for the next socket: tell sockets by inode.
    auto inode = [](int fd) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_ino : ino_t{0};
    };
    auto handle = [&] {
        auto* socket = dynamic_cast<const CUdpSocket*>(query.GetSocket());
        return socket != nullptr ? socket->Handle() : -1;
    };

    EXPECT_FALSE(run(url));
    const int first = handle();
    ASSERT_NE(first, -1);
    const ino_t firstInode = inode(first);
    ASSERT_NE(firstInode, ino_t{0});

    EXPECT_FALSE(run("udp://:1/"));
    EXPECT_EQ(query.GetError(), msg::kUrlFormatError);
    EXPECT_EQ(handle(), first);
    EXPECT_EQ(inode(first), firstInode);

    EXPECT_FALSE(run(url));
    EXPECT_EQ(query.GetError(), msg::kUdpConnectError);
    ASSERT_NE(handle(), -1);
    EXPECT_NE(inode(handle()), firstInode);
    EXPECT_NE(inode(first), firstInode);  // closed, or the number now names the new socket
}

TEST(UdpSocket, UrlWithoutHostIsAFormatError) {
    CTrackerQuery query;
    CTrackerAnswer answer;
    std::uint8_t hash[20] = {};
    EXPECT_FALSE(query.Run("UDP://:6969/announce", hash, "x", &answer, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(query.GetError(), msg::kUrlFormatError);
    EXPECT_EQ(query.GetSocket(), nullptr);
}

}  // namespace
