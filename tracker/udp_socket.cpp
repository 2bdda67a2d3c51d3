/*
 * Provides the IPv4 datagram socket and the host lookup behind UDP queries. Open creates the
 * descriptor and asks the kernel to queue ICMP errors, SendTo and ReceiveFrom move single
 * datagrams, and a failed receive empties that error queue. Addresses stay in network byte order
 * throughout, while ports are in host order and are converted at the system calls.
 */
#include "tracker/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

std::unique_ptr<CUdpSocket> CUdpSocket::Open() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    // An ICMP "port unreachable" for a datagram sent makes the next receive fail at once, as
    // on Windows, instead of passing unheard until the time-out. The socket stays
    // unconnected, so datagrams from any sender still arrive and are told apart by the query.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    return std::make_unique<CUdpSocket>(fd);
}

CUdpSocket::~CUdpSocket() {
    ::close(m_fd);
}

bool CUdpSocket::SetReceiveTimeout(std::uint32_t milliseconds) {
    timeval timeout{};
    // The time is split into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us. A
    // value of 0 means no time limit, so a receive would then block until something arrives.
    timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

void CUdpSocket::SendTo(std::span<const std::uint8_t> datagram, std::uint32_t address,
                        std::uint16_t port) {
    // The result of the send is not reported; a caller notices a datagram that did not go out only
    // by the receive that follows.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    ::sendto(m_fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::ptrdiff_t CUdpSocket::ReceiveFrom(std::span<std::uint8_t> buffer, std::uint32_t& address,
                                       std::uint16_t& port) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // A datagram larger than the buffer is cut to its size and the rest is lost. An empty datagram
    // gives 0, which is distinct from the -1 of a failure.
    ssize_t received = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) {
        // Runs after time-outs too, where the queue is usually empty and the first read ends it.
        DiscardErrorReports();
        return -1;
    }
    // A sender that is not IPv4 is reported as address 0 and port 0.
    address = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    port = from.sin_family == AF_INET ? ntohs(from.sin_port) : 0;
    return received;
}

void CUdpSocket::DiscardErrorReports() {
    // The reports stay queued until read; a failed receive has already told what they mean.
    std::uint8_t data[64];
    sockaddr_in offender{};
    iovec part{data, sizeof data};
    // MSG_DONTWAIT ends the loop as soon as the queue is empty, and the limit of 64 bounds it if
    // reports keep coming.
    for (int i = 0; i < 64; ++i) {
        // Rebuilt for each report because recvmsg writes the lengths and flags back into it.
        msghdr message{};
        message.msg_name = &offender;
        message.msg_namelen = sizeof offender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        if (::recvmsg(m_fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            break;
        }
    }
}

bool ResolveIPv4(const CString& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    // Frees the whole list on both returns below; `address` is copied out before that happens.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in in{};
            std::memcpy(&in, entry->ai_addr, sizeof in);
            address = in.sin_addr.s_addr;
            return true;
        }
    }
    return false;
}
