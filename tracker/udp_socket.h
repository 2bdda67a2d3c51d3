#pragma once

#include <cstdint>
#include <memory>

#include "platform/cstring.h"
#include "tracker/datagram_transport.h"

// An IPv4 datagram socket, closed with the object. A receive fails at once when an ICMP error
// report (such as "port unreachable") has come in for a datagram it sent.
class CUdpSocket final : public IDatagramTransport {
public:
    // Null when the socket cannot be created.
    static std::unique_ptr<CUdpSocket> Open();
    // Takes ownership of `fd`.
    explicit CUdpSocket(int fd) : m_fd(fd) {}
    ~CUdpSocket() override;
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    // SO_RCVTIMEO; false when the option could not be set.
    bool SetReceiveTimeout(std::uint32_t milliseconds);
    int Handle() const { return m_fd; }

    void SendTo(std::span<const std::uint8_t> datagram, std::uint32_t address,
                std::uint16_t port) override;
    std::ptrdiff_t ReceiveFrom(std::span<std::uint8_t> buffer, std::uint32_t& address,
                               std::uint16_t& port) override;

private:
    void DiscardErrorReports();
    int m_fd;
};

// The first IPv4 address of `host` (network byte order); false when it has none.
bool ResolveIPv4(const CString& host, std::uint32_t& address);
