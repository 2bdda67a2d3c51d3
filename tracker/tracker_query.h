#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/cstring.h"
#include "tracker/datagram_transport.h"
#include "tracker/tracker_answer.h"

// One announce to one tracker, over UDP (BEP 15) for "udp://" URLs and over HTTP(S)
// otherwise. Failure is a false result with a ready-to-show text in m_strError (some
// failures leave it empty).
class CTrackerQuery {
public:
    CTrackerQuery() = default;
    virtual ~CTrackerQuery() = default;
    CTrackerQuery(const CTrackerQuery&) = delete;
    CTrackerQuery& operator=(const CTrackerQuery&) = delete;

    // infoHash: 20 bytes; peerId: the 20 characters of MakePeerId(); ip: IPv4 in network
    // byte order, 0 = none; event: 0 none, 1 completed, 2 started, 3 stopped. The HTTP
    // exchange sends only `left` of the numbers.
    bool Run(const CString& url, const std::uint8_t* infoHash, const char* peerId,
             CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
             std::int64_t uploaded, std::int32_t event, std::uint32_t ip, std::uint16_t port);

    bool QueryHttp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                   CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
                   std::int64_t uploaded, std::int32_t event, std::uint32_t ip, std::uint16_t port);
    bool QueryUdp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                  CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
                  std::int64_t uploaded, std::int32_t event, std::uint32_t ip, std::uint16_t port);

    // The connect exchange over m_socket with the tracker at m_serverAddress/m_serverPort;
    // on success m_connectionId holds the connection id.
    bool UdpConnect();
    // The announce exchange that follows; clears m_connectionId on every path.
    bool UdpAnnounce(const std::uint8_t* infoHash, const char* peerId, CTrackerAnswer* answer,
                     std::int64_t left, std::int64_t downloaded, std::int64_t uploaded,
                     std::int32_t event, std::uint32_t ip, std::uint16_t port);

    CString GetError() const { return m_strError; }

    // The datagram socket of the last UDP query (null when there is none); a test may put
    // a scripted transport here and drive UdpConnect/UdpAnnounce directly.
    std::unique_ptr<IDatagramTransport> m_socket;
    std::uint32_t m_serverAddress = 0;  // IPv4, network byte order
    std::uint16_t m_serverPort = 0;     // host byte order
    std::uint64_t m_connectionId = 0;   // the 8 bytes received, read big-endian
    CString m_strError;
    std::uint32_t m_connectTimeout = 20000;  // ms, HTTP
    std::uint32_t m_sendTimeout = 60000;     // ms, HTTP, no progress while sending
    std::uint32_t m_receiveTimeout = 60000;  // ms, HTTP, no progress while receiving

    std::uint32_t m_udpReceiveTimeout = 10000;  // ms, each UDP receive
    unsigned m_nUdpConnectAttempts = 6;
    unsigned m_nUdpAnnounceAttempts = 2;
    unsigned m_nUdpFurtherReceives = 6;  // waiting for the one further datagram of peers

    // A body longer than this is handled like memory running out.
    size_t m_nMaxBodySize = size_t{256} << 20;
    // Test seam only: a CA file that libcurl trusts instead of the system store.
    CString m_strCaFile;

private:
    // One receive from the tracker; -1 for a time-out, an error or another sender.
    std::ptrdiff_t ReceiveFromServer(std::span<std::uint8_t> buffer);
    // Up to `attempts` rounds of sending `request` and receiving once; the length of the
    // first datagram received from the tracker, or -1.
    std::ptrdiff_t Exchange(std::span<const std::uint8_t> request, unsigned attempts,
                            std::span<std::uint8_t> buffer);
};
