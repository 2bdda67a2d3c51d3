#include <algorithm>
#include <cerrno>
#include <new>

#include "tracker/announce_answer.h"
#include "tracker/http_client.h"
#include "tracker/http_error_text.h"
#include "tracker/tracker_query.h"
#include "tracker/url_split.h"

#include "platform/string_format.h"
#include "text/convert.h"
#include "text_messages.h"

namespace {

// UrlEncode writes a space as "+", which trackers that decode the query strictly read as
// byte 0x2B; every other "+" it would have escaped, so each "+" here stands for a space.
CString EscapeInfoHash(const std::uint8_t* infoHash) {
    CString escaped;
    for (char c : UrlEncode(infoHash, 20)) {
        if (c == '+') {
            escaped += "%20";
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

CString BuildAnnounceUrl(std::string_view url, const std::uint8_t* infoHash, const char* peerId,
                         std::int64_t left) {
    // A fragment never reaches the tracker: the keys go before it and it is dropped.
    url = url.substr(0, url.find('#'));
    // A passkey URL already carries a query; the announce keys join it.
    const char* joiner = url.find('?') == std::string_view::npos ? "?" : "&";
    return FormatString("%s%sinfo_hash=%s&peer_id=%s&left=%lld&downloaded=%d&uploaded=%d",
                        CString(url).c_str(), joiner, EscapeInfoHash(infoHash).c_str(), peerId,
                        static_cast<long long>(left), 0, 0);
}

// Spaces, control bytes and bytes above 0x7E cannot stand in a request line.
CString EscapeObject(const CString& object) {
    CString out;
    for (char c : object) {
        auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out.push_back('%');
            out.push_back(HexDigit(b / 16));
            out.push_back(HexDigit(b % 16));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

bool CTrackerQuery::QueryHttp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                              CTrackerAnswer* answer, const CAnnounceParams& params) {
    m_strError.clear();
    if (answer == nullptr || infoHash == nullptr || peerId == nullptr) {
        return false;
    }
    CString announce = BuildAnnounceUrl(url, infoHash, peerId, params.left);
    bool secure = StartsWithNoCase(announce, "https://");
    CUrlParts parts;
    if (!SplitUrl(announce, parts)) {
        return false;
    }
    // Whatever the scheme, HTTP is spoken to the URL's host and port; TLS only for https.
    CHttpGetRequest request;
    request.url = FormatString("%s://%s:%u%s", secure ? "https" : "http", parts.host.c_str(),
                               unsigned{parts.port}, EscapeObject(parts.object).c_str());
    request.connectTimeoutMs = m_connectTimeout;
    request.stallTimeoutMs = std::max(m_sendTimeout, m_receiveTimeout);
    request.exchangeTimeoutMs = m_setup.timeouts.exchangeMs;
    request.caFile = m_setup.caFile;
    request.maxBodySize = m_setup.maxBodySize;

    CHttpGetResult result = HttpGet(request);
    if (result.m_failure != HttpFailure::kNone) {
        m_strError = HttpFailureText(result);
        return false;
    }
    // A large answer can exhaust memory while it becomes peers or text: that ends the query
    // like a body that could not be stored, not the program.
    const size_t peersBefore = answer->m_peers.size();
    try {
        if (result.m_nStatus == 200) {
            return ParseAnnounceAnswer(result.m_body.data(), result.m_body.size(), *answer,
                                       m_strError);
        }
        m_strError = Utf8ToAnsi(TextUpToNul(result.m_body));
    } catch (const std::bad_alloc&) {
        answer->m_peers.erase(answer->m_peers.begin() + static_cast<std::ptrdiff_t>(peersBefore),
                              answer->m_peers.end());
        result.m_body = std::string();
        m_strError = FormatString(msg::kFormatUnknownException, ENOMEM);
    }
    return false;
}
