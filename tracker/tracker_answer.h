#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/cstring.h"

// One peer of a tracker's answer.
class CPeerAddress {
public:
    CString m_strAddress;       // dotted decimal IPv4 address
    std::uint16_t m_nPort = 0;  // host byte order
};

using CPeerList = std::vector<std::unique_ptr<CPeerAddress>>;

// The answer of one announce; the UDP exchange fills only the interval and the peers.
class CTrackerAnswer {
public:
    CTrackerAnswer() = default;
    virtual ~CTrackerAnswer() = default;
    CTrackerAnswer(const CTrackerAnswer&) = delete;
    CTrackerAnswer& operator=(const CTrackerAnswer&) = delete;

    CString m_strTracker;  // the URL the query went to, unchanged
    std::int64_t m_interval = 0;
    std::int64_t m_minInterval = 0;
    std::int64_t m_incomplete = 0;
    std::int64_t m_downloaded = 0;
    std::array<std::uint8_t, 20> m_infoHash{};
    CPeerList m_peers;  // in the order received
};

// Appends the whole 6-byte compact records (4 address bytes, big-endian port) of `records`
// to the answer's peers; a trailing partial record is ignored.
void AppendCompactPeers(CTrackerAnswer& answer, std::span<const std::uint8_t> records);
