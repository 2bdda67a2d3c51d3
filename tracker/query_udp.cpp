/*
 * Runs a UDP tracker announce as two request/answer rounds over one datagram socket. QueryUdp
 * splits the URL, has OpenUdp make the socket and resolve the host, then UdpConnect fetches a
 * connection id and UdpAnnounce spends it. Both rounds go through Exchange, which sends again when
 * nothing usable arrives, and both take an answer only if it repeats the request's transaction id.
 * The steps are tied together by members, so the order is fixed: m_socket and the server address
 * come first, then m_connectionId. Peers are appended to the caller's answer.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/tick_count.h"
#include "text/convert.h"
#include "text_messages.h"
#include "tracker/big_endian.h"
#include "tracker/tracker_query.h"
#include "tracker/url_split.h"

namespace {

constexpr std::uint64_t kProtocolId = 0x41727101980;
constexpr std::uint32_t kActionConnect = 0;
constexpr std::uint32_t kActionAnnounce = 1;
constexpr std::uint32_t kActionError = 3;
constexpr std::uint32_t kAnnounceKey = 0x51464C44;  // fixed, the same in every announce
constexpr std::uint32_t kPeersWanted = 200;
constexpr size_t kConnectRequestSize = 16;
constexpr size_t kAnnounceRequestSize = 98;
constexpr size_t kConnectAnswerMin = 16;
constexpr size_t kAnnounceAnswerMin = 20;
// One spare byte behind the largest datagram taken, so a message always ends in a NUL.
constexpr size_t kBufferSize = 2048;

using Buffer = std::array<std::uint8_t, kBufferSize>;

// The tick count's bytes, least significant first; only ever compared byte for byte.
void WriteTransactionId(std::uint8_t* out, std::uint32_t tick) {
    // For example, tick 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(tick >> (8 * i));
    }
}

// The UTF-8 message of an error answer, from byte 8 up to the first NUL or the end.
CString ErrorMessage(const Buffer& buffer, size_t length) {
    // Needs a length of at least 8, or the subtraction wraps; both callers have already required
    // 16 or 20 bytes.
    std::string_view text(reinterpret_cast<const char*>(buffer.data()) + 8, length - 8);
    return Utf8ToAnsi(TextUpToNul(text));
}

}  // namespace

bool CTrackerQuery::QueryUdp(const CString& url, const std::uint8_t* infoHash, const char* peerId,
                             CTrackerAnswer* answer, const CAnnounceParams& params) {
    m_strError.clear();
    CUrlParts parts;
    if (!SplitUrl(url, parts)) {
        m_strError = msg::kUrlFormatError;
        return false;
    }
    // UdpConnect relies on the socket and address that OpenUdp stores, and the short circuit keeps
    // the error text of whichever step failed first.
    if (!OpenUdp(parts.host, parts.port) || !UdpConnect()) {
        return false;
    }
    return UdpAnnounce(infoHash, peerId, answer, params);
}

bool CTrackerQuery::OpenUdp(const CString& host, std::uint16_t port) {
    // The previous query's state goes first, so a failed open cannot leave an old socket, address
    // or connection id to be used.
    m_socket.reset();
    m_serverAddress = 0;
    m_serverPort = 0;
    m_connectionId = 0;
    std::unique_ptr<IDatagramTransport> socket =
        m_setup.openTransport(m_setup.timeouts.udpReceiveMs);
    if (!socket) {
        return false;
    }
    std::uint32_t address = 0;
    if (!m_setup.resolve(host, address)) {
        m_strError = msg::kDnsError;
        return false;
    }
    // The new socket becomes a member only once the host has resolved; until then m_socket stays
    // null, and sending and receiving do nothing.
    m_socket = std::move(socket);
    m_serverAddress = address;
    m_serverPort = port;
    return true;
}

std::ptrdiff_t CTrackerQuery::ReceiveFromServer(std::span<std::uint8_t> buffer) {
    if (!m_socket) {
        return -1;
    }
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::ptrdiff_t received = m_socket->ReceiveFrom(buffer, address, port);
    // The socket is not connected to the server, so the sender has to be compared here, port
    // included. A datagram from elsewhere counts as a failed receive and uses up the caller's
    // attempt.
    if (received < 0 || address != m_serverAddress || port != m_serverPort) {
        return -1;
    }
    // Callers use this length to index their buffer, so it is capped in case a transport reports
    // more bytes than it was given room for.
    return std::min<std::ptrdiff_t>(received, static_cast<std::ptrdiff_t>(buffer.size()));
}

std::ptrdiff_t CTrackerQuery::Exchange(std::span<const std::uint8_t> request, unsigned attempts,
                                       std::span<std::uint8_t> buffer) {
    // Each round resends the same bytes, transaction id included, so a late answer to an earlier
    // send still matches. With zero attempts nothing is sent and the result is -1.
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        if (m_socket) {
            m_socket->SendTo(request, m_serverAddress, m_serverPort);
        }
        std::ptrdiff_t received = ReceiveFromServer(buffer);
        // An empty datagram also ends the rounds with length 0; the callers' minimum sizes then
        // reject it.
        if (received >= 0) {
            return received;
        }
    }
    return -1;
}

bool CTrackerQuery::UdpConnect() {
    std::array<std::uint8_t, kConnectRequestSize> request{};
    WriteBe64(request.data(), kProtocolId);
    WriteBe32(request.data() + 8, kActionConnect);
    WriteTransactionId(request.data() + 12, GetTickCount());

    Buffer answer{};
    std::ptrdiff_t received = Exchange(request, m_setup.timeouts.udpConnectAttempts,
                                       std::span(answer).first(kBufferSize - 1));
    // The comparison is kept signed so that -1 falls below the minimum; as a size_t it would be a
    // huge length and pass.
    if (received < static_cast<std::ptrdiff_t>(kConnectAnswerMin)) {
        m_strError = msg::kUdpConnectError;
        return false;
    }
    auto length = static_cast<size_t>(received);
    // The id sits at byte 12 of the request but at byte 4 of the answer, behind the action. A
    // mismatch fails without an error text.
    if (std::memcmp(answer.data() + 4, request.data() + 12, 4) != 0) {
        return false;
    }
    switch (ReadBe32(answer.data())) {
        case kActionConnect:
            m_connectionId = ReadBe64(answer.data() + 8);
            return true;
        case kActionError:
            m_strError = ErrorMessage(answer, length);
            return false;
        default:
            return false;
    }
}

bool CTrackerQuery::UdpAnnounce(const std::uint8_t* infoHash, const char* peerId,
                                CTrackerAnswer* answer, const CAnnounceParams& params) {
    // The fields are packed without gaps: the last one, the port, starts at 96 and takes 2 bytes,
    // which gives the 98 of kAnnounceRequestSize. Zero-filling matters for a short peer id.
    std::array<std::uint8_t, kAnnounceRequestSize> request{};
    WriteBe64(request.data(), m_connectionId);
    m_connectionId = 0;  // a connection id serves one announce only
    if (answer == nullptr || infoHash == nullptr || peerId == nullptr) {
        return false;
    }
    WriteBe32(request.data() + 8, kActionAnnounce);
    WriteTransactionId(request.data() + 12, GetTickCount());
    std::copy_n(infoHash, 20, request.data() + 16);
    // Copies at most 20 characters, so no terminator is needed within them; a shorter id is padded
    // by the zeros already there.
    std::memcpy(request.data() + 36, peerId, strnlen(peerId, 20));
    WriteBe64(request.data() + 56, static_cast<std::uint64_t>(params.downloaded));
    WriteBe64(request.data() + 64, static_cast<std::uint64_t>(params.left));
    WriteBe64(request.data() + 72, static_cast<std::uint64_t>(params.uploaded));
    WriteBe32(request.data() + 80, static_cast<std::uint32_t>(params.event));
    std::memcpy(request.data() + 84, &params.ip, 4);  // already in network order
    WriteBe32(request.data() + 88, kAnnounceKey);
    WriteBe32(request.data() + 92, kPeersWanted);
    WriteBe16(request.data() + 96, params.port);

    Buffer buffer{};
    auto receiveSpan = std::span(buffer).first(kBufferSize - 1);
    std::ptrdiff_t received = Exchange(request, m_setup.timeouts.udpAnnounceAttempts, receiveSpan);
    if (received < static_cast<std::ptrdiff_t>(kAnnounceAnswerMin)) {
        m_strError = msg::kUdpAnnounceError;
        return false;
    }
    auto length = static_cast<size_t>(received);
    if (std::memcmp(buffer.data() + 4, request.data() + 12, 4) != 0) {
        return false;
    }
    std::uint32_t action = ReadBe32(buffer.data());
    if (action == kActionError) {
        m_strError = ErrorMessage(buffer, length);
        return false;
    }
    if (action != kActionAnnounce) {
        return false;
    }
    answer->m_interval = ReadBe32(buffer.data() + 8);
    std::uint32_t leechers = ReadBe32(buffer.data() + 12);
    // The records start after a 20-byte header, and the size check above keeps the subtraction
    // from wrapping. An answer of 32 bytes leaves 12, which is two peers.
    AppendCompactPeers(*answer, std::span(buffer).subspan(20, length - 20));
    // The tracker may send the peers it could not fit in one further bare datagram. A copy of
    // the answer just taken (a reply to a resent request) is not such a datagram.
    if (leechers > answer->m_peers.size()) {
        // The first 8 bytes, action and transaction id, identify the answer. They are saved now
        // because the next receive overwrites the same buffer.
        std::array<std::uint8_t, 8> taken{};
        std::copy_n(buffer.begin(), taken.size(), taken.begin());
        // Failed receives and repeated answers each use up one turn. Running out of turns does not
        // fail the announce, since the peers already taken stay valid.
        for (unsigned i = 0; i < m_setup.timeouts.udpFurtherReceives; ++i) {
            std::ptrdiff_t further = ReceiveFromServer(receiveSpan);
            // The length test must come with the comparison: after a shorter datagram the buffer
            // still holds bytes of the previous one. A single 6-byte record, for instance, leaves
            // bytes 6 and 7 as they were.
            if (further >= 8 && std::equal(taken.begin(), taken.end(), buffer.begin())) {
                continue;
            }
            if (further >= 0) {
                // A bare datagram has no header, so its records are read from byte 0. One such
                // datagram ends the wait.
                AppendCompactPeers(*answer, std::span(buffer).first(static_cast<size_t>(further)));
                break;
            }
        }
    }
    return true;
}
