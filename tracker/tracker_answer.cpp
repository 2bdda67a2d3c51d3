/*
 * Turns the packed peer records of a tracker's answer into address objects.
 */
#include "tracker/tracker_answer.h"

#include "platform/string_format.h"
#include "tracker/big_endian.h"

void AppendCompactPeers(CTrackerAnswer& answer, std::span<const std::uint8_t> records) {
    constexpr size_t kRecordSize = 6;
    // `at` never passes the size, so the subtraction cannot wrap. With 14 bytes, records are read
    // at 0 and 6 and the last 2 bytes end the loop.
    for (size_t at = 0; records.size() - at >= kRecordSize; at += kRecordSize) {
        const std::uint8_t* record = records.data() + at;
        auto peer = std::make_unique<CPeerAddress>();
        peer->m_strAddress =
            FormatString("%d.%d.%d.%d", record[0], record[1], record[2], record[3]);
        peer->m_nPort = ReadBe16(record + 4);
        answer.m_peers.push_back(std::move(peer));
    }
}
