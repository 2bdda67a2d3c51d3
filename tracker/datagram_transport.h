#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What the UDP exchange needs of a datagram socket. Addresses are IPv4 in network byte
// order, ports in host byte order.
class IDatagramTransport {
public:
    virtual ~IDatagramTransport() = default;

    // Sends one datagram. A failed send goes unnoticed; only the missing answer shows.
    virtual void SendTo(std::span<const std::uint8_t> datagram, std::uint32_t address,
                        std::uint16_t port) = 0;

    // Waits up to the receive time-out for one datagram and keeps at most buffer.size()
    // bytes of it. Returns the number of bytes kept and the sender, or -1 on time-out or
    // error.
    virtual std::ptrdiff_t ReceiveFrom(std::span<std::uint8_t> buffer, std::uint32_t& address,
                                       std::uint16_t& port) = 0;
};
