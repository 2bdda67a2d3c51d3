#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cstring.h"
#include "tracker/datagram_transport.h"

// The numbers of one announce after the URL, the hash, the peer id and the answer. The HTTP
// exchange sends only `left`; the UDP exchange sends them all.
struct CAnnounceParams {
    std::int64_t left = 0;
    std::int64_t downloaded = 0;
    std::int64_t uploaded = 0;
    std::int32_t event = 0;  // 0 none, 1 completed, 2 started, 3 stopped
    std::uint32_t ip = 0;    // IPv4 in network byte order, 0 = none
    std::uint16_t port = 0;
};

// How long a query waits and how often it tries.
struct CQueryTimeouts {
    std::uint32_t connectMs = 20000;  // HTTP connect
    std::uint32_t sendMs = 60000;     // HTTP, no progress while sending
    std::uint32_t receiveMs = 60000;  // HTTP, no progress while receiving
    // The whole HTTP exchange, the UDP exchange's worst case: 60 s connect, 20 s announce,
    // 60 s for the further datagram.
    std::uint32_t exchangeMs = 140000;
    std::uint32_t udpReceiveMs = 10000;  // each UDP receive
    unsigned udpConnectAttempts = 6;
    unsigned udpAnnounceAttempts = 2;
    unsigned udpFurtherReceives = 6;  // waiting for the one further datagram of peers
};

// What a query takes from the world, handed to its constructor; every part left empty is the
// real one (an IPv4 UDP socket, getaddrinfo, the system's trust store).
struct CQuerySetup {
    // A datagram socket whose receives wait at most `receiveTimeoutMs`; null when none can
    // be made.
    std::function<std::unique_ptr<IDatagramTransport>(std::uint32_t receiveTimeoutMs)>
        openTransport;
    // The first IPv4 address (network byte order) of a host; false when it has none.
    std::function<bool(const CString& host, std::uint32_t& address)> resolve;
    // Trust anchors for HTTPS instead of the system store.
    CString caFile;
    CQueryTimeouts timeouts;
    // A longer HTTP body is handled like memory running out.
    size_t maxBodySize = size_t{256} << 20;
};
