#include "tracker/tracker_query.h"

#include <algorithm>

#include "tracker/url_split.h"

bool CTrackerQuery::Run(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                        CTrackerAnswer* answer, std::int64_t left, std::int64_t downloaded,
                        std::int64_t uploaded, std::int32_t event, std::uint32_t ip,
                        std::uint16_t port) {
    if (answer == nullptr || infoHash == nullptr || peerId == nullptr) {
        m_strError.clear();
        return false;
    }
    answer->m_strTracker = url;
    std::copy_n(infoHash, answer->m_infoHash.size(), answer->m_infoHash.begin());
    if (StartsWithNoCase(url, "udp://")) {
        return QueryUdp(url, infoHash, peerId, answer, left, downloaded, uploaded, event, ip, port);
    }
    return QueryHttp(url, infoHash, peerId, answer, left, downloaded, uploaded, event, ip, port);
}
