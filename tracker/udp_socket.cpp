#include "tracker/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

std::unique_ptr<CUdpSocket> CUdpSocket::Open() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<CUdpSocket>(fd);
}

CUdpSocket::~CUdpSocket() {
    ::close(m_fd);
}

bool CUdpSocket::SetReceiveTimeout(std::uint32_t milliseconds) {
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

void CUdpSocket::SendTo(std::span<const std::uint8_t> datagram, std::uint32_t address,
                        std::uint16_t port) {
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
    ssize_t received = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) {
        return -1;
    }
    address = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    port = from.sin_family == AF_INET ? ntohs(from.sin_port) : 0;
    return received;
}

bool ResolveIPv4(const CString& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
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
