#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/cstring.h"
#include "tracker/datagram_transport.h"
#include "tracker/query_setup.h"
#include "tracker/tracker_answer.h"

// One announce to one tracker, over UDP (BEP 15) for "udp://" URLs and over HTTP(S)
// otherwise. Failure is a false result with a ready-to-show text in m_strError (some
// failures leave it empty).
class CTrackerQuery {
public:
    explicit CTrackerQuery(CQuerySetup setup = {});
    virtual ~CTrackerQuery();
    CTrackerQuery(const CTrackerQuery&) = delete;
    CTrackerQuery& operator=(const CTrackerQuery&) = delete;

    // infoHash: 20 bytes; peerId: the 20 characters of MakePeerId(); ip: IPv4 in network
    // byte order, 0 = none; event: 0 none, 1 completed, 2 started, 3 stopped. The HTTP
    // exchange sends only `left` of the numbers.
    bool Run(const CString& url, const std::uint8_t* infoHash, const char* peerId,
             CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
             std::int64_t uploaded, std::int32_t event, std::uint32_t ip, std::uint16_t port) {
        return Run(url, infoHash, peerId, answer, {left, downloaded, uploaded, event, ip, port});
    }
    bool Run(const CString& url, const std::uint8_t* infoHash, const char* peerId,
             CTrackerAnswer* answer, const CAnnounceParams& params);

    bool QueryHttp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                   CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
                   std::int64_t uploaded, std::int32_t event, std::uint32_t ip,
                   std::uint16_t port) {
        return QueryHttp(url, infoHash, peerId, answer,
                         {left, downloaded, uploaded, event, ip, port});
    }
    bool QueryHttp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                   CTrackerAnswer* answer, const CAnnounceParams& params);

    bool QueryUdp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                  CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
                  std::int64_t uploaded, std::int32_t event, std::uint32_t ip, std::uint16_t port) {
        return QueryUdp(url, infoHash, peerId, answer,
                        {left, downloaded, uploaded, event, ip, port});
    }
    bool QueryUdp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                  CTrackerAnswer* answer, const CAnnounceParams& params);

    // Closes the socket of the last UDP query, opens a new one and resolves `host`: false
    // when no socket can be made (no error text) or the host has no IPv4 address.
    bool OpenUdp(const CString& host, std::uint16_t port);
    // The connect exchange over the socket with the tracker at m_serverAddress/m_serverPort;
    // on success m_connectionId holds the connection id.
    bool UdpConnect();
    // The announce exchange that follows; clears m_connectionId on every path.
    bool UdpAnnounce(const std::uint8_t* infoHash, const char* peerId, CTrackerAnswer* answer,
                     std::int64_t left, std::int64_t downloaded, std::int64_t uploaded,
                     std::int32_t event, std::uint32_t ip, std::uint16_t port) {
        return UdpAnnounce(infoHash, peerId, answer, {left, downloaded, uploaded, event, ip, port});
    }
    bool UdpAnnounce(const std::uint8_t* infoHash, const char* peerId, CTrackerAnswer* answer,
                     const CAnnounceParams& params);

    CString GetError() const { return m_strError; }
    // The datagram socket of the last UDP query; null when there is none.
    const IDatagramTransport* GetSocket() const { return m_socket.get(); }

    std::uint32_t m_serverAddress = 0;  // IPv4, network byte order
    std::uint16_t m_serverPort = 0;     // host byte order
    std::uint64_t m_connectionId = 0;   // the 8 bytes received, read big-endian
    CString m_strError;
    const std::uint32_t m_connectTimeout;  // ms, HTTP
    const std::uint32_t m_sendTimeout;     // ms, HTTP, no progress while sending
    const std::uint32_t m_receiveTimeout;  // ms, HTTP, no progress while receiving

private:
    // One receive from the tracker; -1 for a time-out, an error or another sender.
    std::ptrdiff_t ReceiveFromServer(std::span<std::uint8_t> buffer);
    // Up to `attempts` rounds of sending `request` and receiving once; the length of the
    // first datagram received from the tracker, or -1.
    std::ptrdiff_t Exchange(std::span<const std::uint8_t> request, unsigned attempts,
                            std::span<std::uint8_t> buffer);

    CQuerySetup m_setup;
    std::unique_ptr<IDatagramTransport> m_socket;
};
