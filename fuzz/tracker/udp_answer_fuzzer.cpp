// Arbitrary datagrams as the answers to a UDP connect and announce. The input is a
// sequence of steps: one flag byte (1: carry the request's transaction id, 2: from another
// port, 4: a time-out), a big-endian 16-bit length, then that many datagram bytes.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/tracker/support/scripted_transport.h"
#include "tracker/tracker_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::uint32_t tracker = htonl(0x7f000001);
    const std::uint16_t port = 6969;
    auto transport = std::make_unique<CScriptedTransport>(tracker, port);
    size_t at = 0;
    while (size - at >= 3) {
        std::uint8_t flags = data[at];
        size_t length = static_cast<size_t>((data[at + 1] << 8) | data[at + 2]);
        at += 3;
        length = std::min(length, size - at);
        CScriptedTransport::Step step;
        step.bytes.assign(data + at, data + at + length);
        step.echoTransaction = (flags & 1) != 0;
        step.port = (flags & 2) != 0 ? port + 1 : 0;
        step.timeout = (flags & 4) != 0;
        transport->Push(std::move(step));
        at += length;
    }
    CScriptedTransport* script = transport.get();

    CQuerySetup setup;
    setup.openTransport = [&transport](std::uint32_t) {
        return std::unique_ptr<IDatagramTransport>(std::move(transport));
    };
    setup.resolve = [tracker](const CString&, std::uint32_t& address) {
        address = tracker;
        return true;
    };
    CTrackerQuery query(setup);
    if (!query.OpenUdp("tracker", port)) {
        std::abort();
    }
    CTrackerAnswer answer;
    const std::uint8_t hash[20] = {};
    if (query.UdpConnect()) {
        bool ok = query.UdpAnnounce(hash, "202107020905dartwyn3", &answer, 262144, 0, 0, 0, 0, 0);
        if (query.m_connectionId != 0 || (!ok && !answer.m_peers.empty())) {
            std::abort();
        }
    }
    // At most 337 peers in the answer and 341 in one further datagram.
    if (answer.m_peers.size() > 337 + 341 || script->m_sent.size() > 6 + 2) {
        std::abort();
    }
    return 0;
}
