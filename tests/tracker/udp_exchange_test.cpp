// The UDP exchange driven through a scripted transport, for what a real tracker will not
// do on demand: short, foreign, mismatched, erroneous and missing answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tick_count.h"
#include "tests/tracker/support/scripted_transport.h"
#include "text_messages.h"
#include "tracker/tracker_query.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first: 1800 (0x708) becomes 00 00 07 08.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

std::uint32_t LittleEndian32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not
    // reach the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// When a step does not echo, the zero id stays and serves as a mismatch with the request.
Bytes Header(std::uint32_t action) {
    Bytes b;
    Put32(b, action);
    Put32(b, 0);  // transaction id, filled in by the script
    return b;
}

Bytes ConnectAnswer(std::uint64_t connectionId) {
    // Two 32-bit halves, high one first, after the header: 16 bytes, the least a connect answer
    // may have.
    Bytes b = Header(0);
    Put32(b, static_cast<std::uint32_t>(connectionId >> 32));
    Put32(b, static_cast<std::uint32_t>(connectionId));
    return b;
}

Bytes ErrorAnswer(const std::string& message, size_t size) {
    Bytes b = Header(3);
    b.insert(b.end(), message.begin(), message.end());
    // Fills up with zeros or cuts to `size`. "bad" at 16 is 8 header bytes, 3 of text and 5 zeros.
    b.resize(size, 0);
    return b;
}

Bytes AnnounceAnswer(std::uint32_t interval, std::uint32_t leechers, int peers) {
    Bytes b = Header(1);
    Put32(b, interval);
    Put32(b, leechers);
    Put32(b, 9);  // seeders
    for (int i = 0; i < peers; ++i) {
        Bytes peer{192, 168, 1, static_cast<std::uint8_t>(2 + i), 0x1a, 0xe1};
        b.insert(b.end(), peer.begin(), peer.end());
    }
    return b;
}

// All bytes differ, so a shifted or reversed copy in the request would show.
const std::uint8_t kHash[20] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const char kPeerId[] = "202107020905dartwyn3";

// Runs one query against scripted transports. The query owns the transport it opens; m_transport
// is a plain pointer to the newest one, so after Reset a test must fetch it and its m_sent again.
// The usual course is to push the answers first and then call the query, since a receive with an
// empty script counts as silence.
class UdpExchange : public testing::Test {
protected:
    void SetUp() override { Reset(); }

    // A fresh scripted tracker and a query and answer as a new run leaves them.
    void Reset() {
        // The error and the answer are cleared here by hand, so that checks in the next case do
        // not see values from the last one.
        m_query.m_strError.clear();
        m_answer.m_peers.clear();
        m_answer.m_interval = 0;
        // Opening goes through ScriptedSetup, which points m_transport at a new transport with an
        // empty script and no recorded sends.
        ASSERT_TRUE(m_query.OpenUdp("tracker.test", kPort));
        ASSERT_EQ(m_query.m_serverAddress, kTracker);
        ASSERT_EQ(m_query.m_connectionId, 0u);
    }

    // Every socket the query opens is a new scripted tracker; every host is kTracker.
    CQuerySetup ScriptedSetup() {
        CQuerySetup setup;
        setup.openTransport = [this](std::uint32_t) {
            auto transport = std::make_unique<CScriptedTransport>(kTracker, kPort);
            // Noted before ownership moves to the query, as the local pointer is empty after that.
            m_transport = transport.get();
            return std::unique_ptr<IDatagramTransport>(std::move(transport));
        };
        setup.resolve = [](const CString&, std::uint32_t& address) {
            address = kTracker;
            return true;
        };
        return setup;
    }

    bool Announce() {
        // The number after the answer is what is left to download; the zeros are downloaded,
        // uploaded, event, address and port.
        return m_query.UdpAnnounce(kHash, kPeerId, &m_answer, 262144, 0, 0, 0, 0, 0);
    }

    // Connects with a scripted answer, then plays `answers` to the announce.
    bool ConnectThenAnnounce(std::vector<Bytes> answers, bool echo = true) {
        // This answer takes the right transaction id whatever `echo` says; the flag is for the
        // announce answers only.
        m_transport->PushDatagram(ConnectAnswer(0x0102030405060708));
        if (!m_query.UdpConnect()) {
            ADD_FAILURE() << "connect failed";
        }
        // Pushed after the connect, so it cannot use them up.
        for (Bytes& a : answers) {
            m_transport->PushDatagram(std::move(a), echo);
        }
        return Announce();
    }

    // The address is in network byte order, while the port is in host order.
    static inline const std::uint32_t kTracker = htonl(0x7f000001);
    static constexpr std::uint16_t kPort = 6969;
    CScriptedTransport* m_transport = nullptr;
    CTrackerQuery m_query{ScriptedSetup()};
    CTrackerAnswer m_answer;
};

TEST_F(UdpExchange, ConnectRequestBytes) {
    // Eight different bytes show that the id is read most significant byte first.
    m_transport->PushDatagram(ConnectAnswer(0x8877665544332211));
    std::uint32_t before = GetTickCount();
    ASSERT_TRUE(m_query.UdpConnect());
    std::uint32_t after = GetTickCount();
    ASSERT_EQ(m_transport->m_sent.size(), 1u);
    const Bytes& sent = m_transport->m_sent[0];
    ASSERT_EQ(sent.size(), 16u);
    // A fixed prefix of eight bytes, then action 0 in four. The transaction id follows at offset
    // 12.
    const Bytes head{0x00, 0x00, 0x04, 0x17, 0x27, 0x10, 0x19, 0x80, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), sent.begin()));
    // The transaction id is the tick count, least significant byte first.
    std::uint32_t tick = LittleEndian32(sent.data() + 12);
    EXPECT_GE(tick - before, 0u);
    // Unsigned differences hold even when the counter wraps. From 0xFFFFFFF0 to 0x10 is 0x20, and
    // a tick of 5 lies 0x15 after the start; a tick outside the span gives a larger difference.
    EXPECT_LE(tick - before, after - before);
    EXPECT_EQ(m_transport->m_sentAddress, kTracker);
    EXPECT_EQ(m_transport->m_sentPort, kPort);
    EXPECT_EQ(m_query.m_connectionId, 0x8877665544332211u);
}

TEST_F(UdpExchange, AnnounceRequestBytesFieldByField) {
    m_transport->PushDatagram(ConnectAnswer(0xA1B2C3D4E5F60718));
    ASSERT_TRUE(m_query.UdpConnect());
    m_transport->PushDatagram(AnnounceAnswer(1800, 0, 0));
    std::uint32_t before = GetTickCount();
    // Left, downloaded, uploaded and event get different values, so that swapped fields would be
    // noticed.
    ASSERT_TRUE(m_query.UdpAnnounce(kHash, kPeerId, &m_answer, 262144, 5, 7, 2,
                                    inet_addr("10.1.2.3"), 6881));
    ASSERT_EQ(m_transport->m_sent.size(), 2u);
    const Bytes r = m_transport->m_sent[1];  // a copy: more sends follow
    ASSERT_EQ(r.size(), 98u);
    auto field = [&](size_t offset, size_t size) {
        return Bytes(r.begin() + static_cast<long>(offset),
                     r.begin() + static_cast<long>(offset + size));
    };
    // The connection id goes back in the byte order in which it came.
    EXPECT_EQ(field(0, 8), (Bytes{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18}));
    EXPECT_EQ(field(8, 4), (Bytes{0, 0, 0, 1}));
    EXPECT_LE(LittleEndian32(r.data() + 12) - before, GetTickCount() - before);
    EXPECT_EQ(field(16, 20), Bytes(kHash, kHash + 20));
    EXPECT_EQ(field(36, 20), Bytes(kPeerId, kPeerId + 20));
    // The wire order differs from the argument order: downloaded (5), then left, then uploaded
    // (7).
    EXPECT_EQ(field(56, 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 5}));
    // 262144 is 0x40000, hence the 4 in the sixth byte.
    EXPECT_EQ(field(64, 8), (Bytes{0, 0, 0, 0, 0, 0x04, 0, 0}));
    EXPECT_EQ(field(72, 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(field(80, 4), (Bytes{0, 0, 0, 2}));
    // The address is passed in network order and must arrive with its bytes unchanged.
    EXPECT_EQ(field(84, 4), (Bytes{10, 1, 2, 3}));
    // 0xC8 is 200, sent although the caller passes no such number. The four bytes before it, at
    // 88, are the key compared further down.
    EXPECT_EQ(field(92, 4), (Bytes{0, 0, 0, 0xC8}));
    EXPECT_EQ(field(96, 2), (Bytes{0x1a, 0xe1}));
    // An announce uses up the connection id, so the query has to connect again before the next
    // one.
    EXPECT_EQ(m_query.m_connectionId, 0u);

    // The key is the same in every announce; a negative left goes out in two's complement.
    m_transport->PushDatagram(ConnectAnswer(1));
    ASSERT_TRUE(m_query.UdpConnect());
    m_transport->PushDatagram(AnnounceAnswer(1800, 0, 0));
    ASSERT_TRUE(m_query.UdpAnnounce(kHash, kPeerId, &m_answer, -2, 0, 0, 0, 0, 0));
    // Index 3, because the transport is still the same: connect, announce, connect, announce.
    const Bytes& again = m_transport->m_sent[3];
    EXPECT_TRUE(std::equal(r.begin() + 88, r.begin() + 92, again.begin() + 88));
    EXPECT_EQ(Bytes(again.begin() + 64, again.begin() + 72),
              (Bytes{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}));
}

struct ConnectCase {
    const char* what;
    Bytes answer;
    bool echo;
    bool ok;
    std::string error;
};

// Three outcomes are told apart. An error answer of at least 16 bytes gives the tracker's own
// message, a shorter datagram gives the general connect error, and a wrong transaction id or
// action fails with no text. In all of them one datagram is enough to end the exchange.
TEST_F(UdpExchange, ConnectAnswers) {
    const ConnectCase cases[] = {
        {"error action with a message", ErrorAnswer("bad", 16), true, false, "bad"},
        {"error message in UTF-8", ErrorAnswer("\xe6\x8b\x92\xe7\xbb\x9d", 16), true, false,
         "\xbe\xdc\xbe\xf8"},
        {"error message to the end of a longer datagram", ErrorAnswer("no such torrent!", 24), true,
         false, "no such torrent!"},
        {"12-byte error answer is too short", ErrorAnswer("bad", 12), true, false,
         msg::kUdpConnectError},
        {"empty datagram", Bytes{}, true, false, msg::kUdpConnectError},
        {"wrong transaction id", ConnectAnswer(5), false, false, ""},
        {"unknown action",
         [] {
             // Byte 3 is the low byte of the big-endian action, so the action becomes 2.
             Bytes b = ConnectAnswer(5);
             b[3] = 2;
             return b;
         }(),
         true, false, ""},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in each round, because the checks below count sends from zero and expect no
        // earlier error text.
        Reset();
        m_transport->PushDatagram(c.answer, c.echo);
        EXPECT_EQ(m_query.UdpConnect(), c.ok);
        EXPECT_EQ(m_query.GetError(), c.error);
        EXPECT_EQ(m_transport->m_sent.size(), 1u);  // any datagram ends the attempts
        EXPECT_EQ(m_query.m_connectionId, 0u);
    }
}

struct AnnounceCase {
    const char* what;
    Bytes answer;
    bool echo;
    bool ok;
    std::string error;
    size_t peers;
};

TEST_F(UdpExchange, AnnounceAnswers) {
    // Two peers make 32 bytes; without the last byte, 11 remain after the 20 of the header, which
    // is one whole record and five bytes to ignore.
    Bytes truncated = AnnounceAnswer(60, 0, 2);
    truncated.pop_back();
    Bytes otherAction = AnnounceAnswer(60, 0, 1);
    otherAction[3] = 2;
    // The smallest announce answer is 20 bytes. That limit also holds for error answers: "denied"
    // is read from 20 bytes but not from 19.
    const AnnounceCase cases[] = {
        {"20 bytes, no peers", AnnounceAnswer(60, 0, 0), true, true, "", 0},
        {"32 bytes: two peers", AnnounceAnswer(60, 0, 2), true, true, "", 2},
        {"31 bytes: one whole peer", truncated, true, true, "", 1},
        {"19 bytes is too short", Bytes(19, 0), true, false, msg::kUdpAnnounceError, 0},
        {"error action", ErrorAnswer("denied", 20), true, false, "denied", 0},
        {"short error answer", ErrorAnswer("denied", 19), true, false, msg::kUdpAnnounceError, 0},
        // A failure, as in the connect exchange, not an empty success.
        {"wrong transaction id", AnnounceAnswer(60, 0, 2), false, false, "", 0},
        {"unknown action", otherAction, true, false, "", 0},
    };
    for (const AnnounceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        EXPECT_EQ(ConnectThenAnnounce({c.answer}, c.echo), c.ok);
        EXPECT_EQ(m_query.GetError(), c.error);
        EXPECT_EQ(m_answer.m_peers.size(), c.peers);
        // A failed announce leaves the interval as Reset set it.
        EXPECT_EQ(m_answer.m_interval, c.ok ? 60 : 0);
        // The connection id is gone after a failed announce too.
        EXPECT_EQ(m_query.m_connectionId, 0u);
        // One connect and one announce: an answer that is refused does not lead to another send.
        EXPECT_EQ(m_transport->m_sent.size(), 2u);
    }
}

TEST_F(UdpExchange, AnnouncePeersAndUnsignedInterval) {
    // The largest 32-bit value must not turn into -1. Zero leechers keep the query from waiting
    // for a further datagram.
    ASSERT_TRUE(ConnectThenAnnounce({AnnounceAnswer(0xFFFFFFFF, 0, 2)}));
    EXPECT_EQ(m_answer.m_interval, 4294967295);
    ASSERT_EQ(m_answer.m_peers.size(), 2u);
    EXPECT_EQ(m_answer.m_peers[0]->m_strAddress, "192.168.1.2");
    EXPECT_EQ(m_answer.m_peers[0]->m_nPort, 6881);
    EXPECT_EQ(m_answer.m_peers[1]->m_strAddress, "192.168.1.3");
    EXPECT_EQ(m_answer.m_minInterval, 0);
    EXPECT_EQ(m_answer.m_incomplete, 0);
}

TEST_F(UdpExchange, ReceiveKeepsAtMost2047Bytes) {
    Bytes big = AnnounceAnswer(60, 0, 400);  // 2420 bytes
    ASSERT_TRUE(ConnectThenAnnounce({big}));
    // Of the 2420 bytes 2047 are kept; less the 20 of the header that is 2027, or 337 whole
    // records and five bytes over.
    EXPECT_EQ(m_answer.m_peers.size(), 337u);
}

TEST_F(UdpExchange, SilentTrackerSixConnectSendsThenTwoAnnounceSends) {
    EXPECT_FALSE(m_query.UdpConnect());
    EXPECT_EQ(m_query.GetError(), msg::kUdpConnectError);
    // Each unanswered connect is sent again until six have gone out.
    EXPECT_EQ(m_transport->m_sent.size(), 6u);
    for (const Bytes& sent : m_transport->m_sent) {
        EXPECT_EQ(sent, m_transport->m_sent[0]);  // the same request every time
    }

    Reset();
    // The connect is answered here, so only the announce meets silence: one connect send and two
    // announce sends make three.
    EXPECT_FALSE(ConnectThenAnnounce({}));
    EXPECT_EQ(m_query.GetError(), msg::kUdpAnnounceError);
    ASSERT_EQ(m_transport->m_sent.size(), 3u);
    EXPECT_EQ(m_transport->m_sent[1].size(), 98u);
    // The repeat is byte for byte the same, so it carries the same transaction id.
    EXPECT_EQ(m_transport->m_sent[2], m_transport->m_sent[1]);
    EXPECT_EQ(m_query.m_connectionId, 0u);
}

TEST_F(UdpExchange, DatagramFromAnotherSenderIsAFailedReceive) {
    m_transport->Push({ConnectAnswer(7), false, true, kTracker, kPort + 1});       // other port
    m_transport->Push({ConnectAnswer(7), false, true, htonl(0x7f000002), kPort});  // other host
    m_transport->PushDatagram(ConnectAnswer(9));
    // Each foreign datagram costs an attempt and causes another send, so the third request gets
    // the valid answer. The id 9, not 7, shows which answer was taken.
    ASSERT_TRUE(m_query.UdpConnect());
    EXPECT_EQ(m_query.m_connectionId, 9u);
    EXPECT_EQ(m_transport->m_sent.size(), 3u);

    // Six foreign datagrams use up the connect attempts.
    Reset();
    for (int i = 0; i < 6; ++i) {
        m_transport->Push({ConnectAnswer(7), false, true, kTracker, kPort + 1});
    }
    // A valid answer in seventh place comes too late.
    m_transport->PushDatagram(ConnectAnswer(9));
    EXPECT_FALSE(m_query.UdpConnect());
    EXPECT_EQ(m_query.GetError(), msg::kUdpConnectError);
}

TEST_F(UdpExchange, FurtherDatagramWhenLeechersExceedPeers) {
    m_transport->PushDatagram(ConnectAnswer(1));
    ASSERT_TRUE(m_query.UdpConnect());
    // Five leechers against two peers received makes the query wait for more.
    m_transport->PushDatagram(AnnounceAnswer(60, 5, 2));
    m_transport->PushTimeout();
    // Twelve bytes would pass as two records, so the peer count below shows that the sender is
    // checked.
    m_transport->Push({Bytes(12, 1), false, false, kTracker, kPort + 1});  // foreign
    // Bare peer records from the first byte; a partial record at the end is dropped.
    m_transport->PushDatagram({10, 0, 0, 1, 0, 80, 10, 0, 0, 2, 0, 81, 10, 0, 0, 3, 0, 82, 1, 2},
                              false);
    m_transport->PushDatagram({10, 9, 9, 9, 0, 1}, false);  // a third is never awaited
    ASSERT_TRUE(Announce());
    // Two peers from the answer and three from the 20-byte datagram, whose last two bytes are no
    // whole record.
    ASSERT_EQ(m_answer.m_peers.size(), 5u);
    EXPECT_EQ(m_answer.m_peers[2]->m_strAddress, "10.0.0.1");
    EXPECT_EQ(m_answer.m_peers[4]->m_nPort, 82);
    EXPECT_EQ(m_transport->m_sent.size(), 2u);  // nothing is sent while waiting
    // The step left over is the third datagram.
    EXPECT_EQ(m_transport->m_script.size(), 1u);
}

TEST_F(UdpExchange, FurtherDatagramLimits) {
    // Never comes: six receives, then success with what arrived.
    ASSERT_TRUE(ConnectThenAnnounce({AnnounceAnswer(60, 3, 2)}));
    EXPECT_EQ(m_answer.m_peers.size(), 2u);
    // One receive for the connect, one for the announce answer and six for the datagram that does
    // not come.
    EXPECT_EQ(m_transport->m_receives, 1 + 1 + 6);

    // Shorter than one record: taken, nothing appended, no further wait.
    Reset();
    // The script's echo leaves these five bytes alone, since it needs at least eight.
    ASSERT_TRUE(ConnectThenAnnounce({AnnounceAnswer(60, 3, 0), Bytes{1, 2, 3, 4, 5}}));
    EXPECT_EQ(m_answer.m_peers.size(), 0u);
    // The short datagram ends the wait with the first of the six possible receives.
    EXPECT_EQ(m_transport->m_receives, 3);

    // Leechers not above the peers received: no wait at all.
    Reset();
    // Two leechers and two peers: the comparison is strict, so equal numbers do not start a wait.
    ASSERT_TRUE(ConnectThenAnnounce({AnnounceAnswer(60, 2, 2), Bytes{1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(m_answer.m_peers.size(), 2u);
    EXPECT_EQ(m_transport->m_script.size(), 1u);
}

TEST_F(UdpExchange, NoTransportFailsLikeSilence) {
    CQuerySetup setup;
    // An opener that returns null stands for a socket that could not be created.
    setup.openTransport = [](std::uint32_t) { return std::unique_ptr<IDatagramTransport>(); };
    CTrackerQuery query(setup);
    EXPECT_FALSE(query.OpenUdp("127.0.0.1", kPort));
    EXPECT_EQ(query.GetSocket(), nullptr);
    // Calls without a transport must fail with the same text as a silent tracker, and must not use
    // the null pointer.
    EXPECT_FALSE(query.UdpConnect());
    EXPECT_EQ(query.GetError(), msg::kUdpConnectError);
    EXPECT_FALSE(query.UdpAnnounce(kHash, kPeerId, &m_answer, 262144, 0, 0, 0, 0, 0));
    EXPECT_EQ(query.GetError(), msg::kUdpAnnounceError);
}

// The steps before any datagram: no socket fails quietly, an unknown host with its text, and
// the receive time-out reaches the socket.
TEST_F(UdpExchange, SocketAndResolverFailures) {
    std::uint32_t timeoutSeen = 0;
    CQuerySetup setup = ScriptedSetup();
    setup.timeouts.udpReceiveMs = 1234;
    // `open` holds a copy of the scripted opener made before the assignment. Calling
    // setup.openTransport inside would reach this lambda itself.
    setup.openTransport = [&, open = setup.openTransport](std::uint32_t timeout) {
        timeoutSeen = timeout;
        return open(timeout);
    };
    setup.resolve = [](const CString& host, std::uint32_t& address) {
        // The address is filled in even for an unknown host, so the query has to go by the return
        // value.
        address = kTracker;
        return host == "known";
    };
    CTrackerQuery query(setup);
    EXPECT_FALSE(query.Run("udp://unknown:6969", kHash, kPeerId, &m_answer, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(query.GetError(), msg::kDnsError);
    // The opener did run, as the time-out it saw shows, but after the failed lookup the query
    // holds no transport.
    EXPECT_EQ(query.GetSocket(), nullptr);
    EXPECT_EQ(timeoutSeen, 1234u);
    EXPECT_FALSE(query.Run("udp://known:6969", kHash, kPeerId, &m_answer, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(query.GetError(), msg::kUdpConnectError);
    // After a failed connect the transport stays with the query, so its sends can still be
    // counted.
    EXPECT_EQ(query.GetSocket(), m_transport);
    EXPECT_EQ(m_transport->m_sent.size(), 6u);

    CQuerySetup noSocket;
    noSocket.openTransport = [](std::uint32_t) { return std::unique_ptr<IDatagramTransport>(); };
    CTrackerQuery quiet(noSocket);
    EXPECT_FALSE(quiet.Run("udp://127.0.0.1:6969", kHash, kPeerId, &m_answer, 1, 0, 0, 0, 0, 0));
    // Run stops without a text here, unlike a direct UdpConnect without a transport, which sets
    // the connect error.
    EXPECT_EQ(quiet.GetError(), "");
}

// A tracker that answers a resent announce twice: the copy that arrives while the further
// datagram is awaited is not peer records, and the wait goes on.
TEST_F(UdpExchange, RepeatedAnswerWhileWaitingForTheFurtherDatagram) {
    using Step = CScriptedTransport::Step;
    const Bytes records{10, 0, 0, 1, 0, 80, 10, 0, 0, 2, 0, 81, 10, 0, 0, 3, 0, 82};
    const Bytes answer = AnnounceAnswer(60, 5, 2);
    // By the time this is played the latest request is the announce, so the echo gives the copy
    // the same transaction id as the answer already taken.
    const Step copy{answer, false, /*echoTransaction=*/true, 0, 0};
    const Step bare{records, false, false, 0, 0};
    Step otherTransaction = copy;
    otherTransaction.echoTransaction = false;
    // Without the echo the id bytes are ff 00 00 00, which differ from those of the answer taken.
    otherTransaction.bytes[4] = 0xff;
    struct Case {
        const char* what;
        std::vector<Step> further;
        size_t peers;
        size_t left;  // datagrams never taken
    } cases[] = {
        {"one copy, then the records", {copy, bare}, 5, 0},
        {"copies use up the six receives", {copy, copy, copy, copy, copy, copy, bare}, 2, 1},
        // Not the answer taken: read as bare records, as any further datagram is.
        {"another transaction id", {otherTransaction, bare}, 2 + answer.size() / 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // The order matters: the connect answer is used up first, and the announce answer and the
        // further steps wait in the script for Announce.
        m_transport->PushDatagram(ConnectAnswer(1));
        ASSERT_TRUE(m_query.UdpConnect());
        m_transport->PushDatagram(answer);
        for (const Step& step : c.further) {
            m_transport->Push(step);
        }
        ASSERT_TRUE(Announce());
        ASSERT_EQ(m_answer.m_peers.size(), c.peers);
        // The peers of the first answer stay in front, whatever is appended after them.
        EXPECT_EQ(m_answer.m_peers[1]->m_strAddress, "192.168.1.3");
        // With another transaction id, 32 bytes are read as five records, 2 + 5 = 7 peers, and the
        // third peer is then made of header bytes, so its address is checked only for the real
        // records.
        if (c.peers == 5) {
            EXPECT_EQ(m_answer.m_peers[2]->m_strAddress, "10.0.0.1");
        }
        EXPECT_EQ(m_transport->m_script.size(), c.left);
        // Copies do not make the query send again; the two are the connect and the announce.
        EXPECT_EQ(m_transport->m_sent.size(), 2u);
    }
}

}  // namespace
