/*
 * Plays a UDP tracker to a client under test, with a second socket that sends copies of the
 * answers from a wrong port. A background thread reads requests on the tracker socket, builds the
 * connect or announce answer from the script and passes it to the burst sender. The free functions
 * build the byte strings and scripts that a test hands to the constructor. The stop flag and the
 * counters are atomic because the test thread uses them while the serving thread runs.
 */
#include "tests/tracker/support/hostile_udp_tracker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "tracker/big_endian.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = CHostileUdpTracker::Bytes;

// The port stays 0 in the address, so the kernel picks a free one; PortOf reads it back
// afterwards.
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

void Send(int fd, const Bytes& datagram, const sockaddr_in& to) {
    ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

}  // namespace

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

// interval, leechers, seeders, then the peer records.
Bytes AnnounceBody(std::uint32_t leechers, const Bytes& peers) {
    // These 12 bytes follow the 8 header bytes that Serve puts in front, so the peer records start
    // at offset 20 of the datagram.
    std::uint8_t head[12];
    WriteBe32(head, 1800);
    WriteBe32(head + 4, leechers);
    WriteBe32(head + 8, 0);
    Bytes body(head, head + sizeof head);
    for (std::uint8_t byte : peers) body.push_back(byte);
    return body;
}

CHostileUdpTracker::Script Bursts(int connectBurst, int announceBurst, Bytes announceBody) {
    CHostileUdpTracker::Script script;
    script.connectBurst = connectBurst;
    script.announceBurst = announceBurst;
    script.announceBody = std::move(announceBody);
    return script;
}

CHostileUdpTracker::Script WithFurther(Bytes announceBody, int furtherBurst, Bytes further) {
    // Both earlier bursts are zero, so the accomplice speaks only ahead of the further datagram.
    CHostileUdpTracker::Script script = Bursts(0, 0, std::move(announceBody));
    script.furtherBurst = furtherBurst;
    script.further = std::move(further);
    return script;
}

CHostileUdpTracker::CHostileUdpTracker(Script script)
    : m_script(std::move(script)), m_tracker(BoundUdpSocket()), m_accomplice(BoundUdpSocket()) {
    // Started last, since Serve uses the script and both sockets from its first moment.
    m_thread = std::thread([this] { Serve(); });
}

CHostileUdpTracker::~CHostileUdpTracker() {
    // The thread must have ended before its sockets are closed, or it could poll a closed or
    // reused descriptor.
    Finish();
    ::close(m_tracker);
    ::close(m_accomplice);
}

std::string CHostileUdpTracker::Url() const {
    return "udp://127.0.0.1:" + std::to_string(PortOf(m_tracker)) + "/announce";
}

void CHostileUdpTracker::Finish() {
    m_stop = true;
    // A test may call this before the destructor does; the second call finds nothing to join.
    if (m_thread.joinable())
        m_thread.join();
}

void CHostileUdpTracker::SendBurstThenAnswer(int burst, const Bytes& datagram, const void* to) {
    const auto& address = *static_cast<const sockaddr_in*>(to);
    // The copies leave first, so the client is offered wrong-port datagrams before the one it
    // should take.
    for (int i = 0; i < burst; ++i) Send(m_accomplice, datagram, address);
    Send(m_tracker, datagram, address);
}

void CHostileUdpTracker::Serve() {
    // An upper limit on the thread's life, so a test that hangs does not keep it serving.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::uint8_t request[2048];
    Bytes previous;
    while (Clock::now() < deadline) {
        pollfd entry{m_tracker, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0) {
            // The stop flag is looked at only when a 20 ms poll finds nothing, which is how
            // requests already queued still get handled and counted.
            if (m_stop)
                break;
            continue;
        }
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = ::recvfrom(m_tracker, request, sizeof request, 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
        // A connect request has 16 bytes, and the action and transaction id read below end at byte
        // 16.
        if (n < 16)
            continue;
        // A resent request (same transaction) was answered already.
        Bytes received(request, request + n);
        // The whole datagram is compared, and only with the one just before it.
        const bool resent = received == previous;
        previous = std::move(received);
        Bytes answer(8);
        std::memcpy(answer.data() + 4, request + 12, 4);  // the transaction id
        // The exact length and the action at offset 8 together tell the two requests apart; other
        // datagrams get no answer.
        if (n == 16 && ReadBe32(request + 8) == 0) {
            ++m_connects;
            if (resent)
                continue;
            WriteBe32(answer.data(), 0);
            // The connection id is the fixed run 0xC0 to 0xC7, which makes the connect answer 16
            // bytes long.
            for (int i = 0; i < 8; ++i) answer.push_back(static_cast<std::uint8_t>(0xC0 + i));
            SendBurstThenAnswer(m_script.connectBurst, answer, &from);
        } else if (n == 98 && ReadBe32(request + 8) == 1) {
            ++m_announces;
            if (resent)
                continue;
            WriteBe32(answer.data(), 1);
            answer.insert(answer.end(), m_script.announceBody.begin(), m_script.announceBody.end());
            SendBurstThenAnswer(m_script.announceBurst, answer, &from);
            // Sent as scripted, without the 8 header bytes.
            if (!m_script.further.empty())
                SendBurstThenAnswer(m_script.furtherBurst, m_script.further, &from);
        }
    }
}
