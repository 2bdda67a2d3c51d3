/*
 * Prepares a tracker query and sends each announce down the UDP or the HTTP path by its URL
 * prefix. The constructor supplies a real socket factory and resolver where the setup has none, so
 * a caller can substitute either one. Run notes the URL and info hash in the answer before the
 * exchange, so they are set even if it fails.
 */
#include "tracker/tracker_query.h"

#include <algorithm>
#include <utility>

#include "tracker/udp_socket.h"
#include "tracker/url_split.h"

// The timeouts are read before `setup` is moved from, because m_setup is declared after them in
// the class; members are initialized in declaration order.
CTrackerQuery::CTrackerQuery(CQuerySetup setup)
    : m_connectTimeout(setup.timeouts.connectMs),
      m_sendTimeout(setup.timeouts.sendMs),
      m_receiveTimeout(setup.timeouts.receiveMs),
      m_setup(std::move(setup)) {
    if (!m_setup.openTransport) {
        m_setup.openTransport = [](std::uint32_t receiveTimeoutMs) {
            std::unique_ptr<IDatagramTransport> transport;
            if (std::unique_ptr<CUdpSocket> socket = CUdpSocket::Open()) {
                socket->SetReceiveTimeout(receiveTimeoutMs);  // the outcome is not consulted
                transport = std::move(socket);
            }
            return transport;
        };
    }
    if (!m_setup.resolve) {
        m_setup.resolve = &ResolveIPv4;
    }
}

CTrackerQuery::~CTrackerQuery() = default;

bool CTrackerQuery::Run(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                        CTrackerAnswer* answer, const CAnnounceParams& params) {
    if (answer == nullptr || infoHash == nullptr || peerId == nullptr) {
        m_strError.clear();
        return false;
    }
    answer->m_strTracker = url;
    std::copy_n(infoHash, answer->m_infoHash.size(), answer->m_infoHash.begin());
    if (StartsWithNoCase(url, "udp://")) {
        return QueryUdp(url, infoHash, peerId, answer, params);
    }
    return QueryHttp(url, infoHash, peerId, answer, params);
}
