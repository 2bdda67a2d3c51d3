#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/cstring.h"

// A UDP tracker on loopback with an accomplice on another port. Before each answer the
// accomplice sends a burst of copies of it (with the right transaction id) from its own port;
// after an announce answer a further datagram may follow, preceded by its own burst. Each
// transaction is answered once; resent requests are only counted.
class CHostileUdpTracker {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Script {
        int connectBurst = 0;
        int announceBurst = 0;
        // Announce answer after the 8 header bytes (action and transaction id).
        Bytes announceBody;
        int furtherBurst = 0;
        Bytes further;  // none when empty
    };

    explicit CHostileUdpTracker(Script script);
    ~CHostileUdpTracker();
    CHostileUdpTracker(const CHostileUdpTracker&) = delete;
    CHostileUdpTracker& operator=(const CHostileUdpTracker&) = delete;

    std::string Url() const;
    // Handles what is still queued, then stops; the counts are final afterwards.
    void Finish();
    int Connects() const { return m_connects; }
    int Announces() const { return m_announces; }

private:
    void SendBurstThenAnswer(int burst, const Bytes& datagram, const void* to);
    void Serve();

    Script m_script;
    int m_tracker;
    int m_accomplice;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connects{0};
    std::atomic<int> m_announces{0};
    std::thread m_thread;
};

// Script parts: an announce body (interval 1800, `leechers`, no seeders, then `peers`), and
// `count` peer records 10.a.b.c with port 1000 + i, numbered from `first`.
CHostileUdpTracker::Bytes AnnounceBody(std::uint32_t leechers,
                                       const CHostileUdpTracker::Bytes& peers);
CHostileUdpTracker::Bytes PeerRecords(int first, int count);
CString PeerAddressText(int i);
CHostileUdpTracker::Script Bursts(int connectBurst, int announceBurst,
                                  CHostileUdpTracker::Bytes announceBody);
CHostileUdpTracker::Script WithFurther(CHostileUdpTracker::Bytes announceBody, int furtherBurst,
                                       CHostileUdpTracker::Bytes further);
