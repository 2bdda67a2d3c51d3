/*
 * Stands in for a UDP socket so that tests decide what arrives and see what was sent. A test
 * pushes steps; ReceiveFrom takes one from the front at a call, and SendTo keeps a copy of the
 * datagram. The two meet in the transaction id, which is copied from the latest request into an
 * answer when the step asks for it. Nothing blocks: a time-out returns at once.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "tracker/datagram_transport.h"

// A datagram peer that plays back a script: each receive takes the next step (a datagram
// from some sender, or a time-out); an exhausted script is silence. Sends are recorded.
class CScriptedTransport : public IDatagramTransport {
public:
    struct Step {
        std::vector<std::uint8_t> bytes;
        bool timeout = false;
        bool echoTransaction = true;  // copy the last request's transaction id to bytes 4..7
        std::uint32_t address = 0;    // 0: the tracker's
        std::uint16_t port = 0;       // 0: the tracker's
    };

    CScriptedTransport(std::uint32_t trackerAddress, std::uint16_t trackerPort)
        : m_trackerAddress(trackerAddress), m_trackerPort(trackerPort) {}

    void Push(Step step) { m_script.push_back(std::move(step)); }
    void PushDatagram(std::vector<std::uint8_t> bytes, bool echoTransaction = true) {
        // The values follow the field order of Step, so a change there must be made here too.
        Push({std::move(bytes), false, echoTransaction, 0, 0});
    }
    void PushTimeout() { Push({{}, true, false, 0, 0}); }

    void SendTo(std::span<const std::uint8_t> datagram, std::uint32_t address,
                std::uint16_t port) override {
        // Keeps all datagrams, but the address and port of the last one only.
        m_sent.emplace_back(datagram.begin(), datagram.end());
        m_sentAddress = address;
        m_sentPort = port;
    }

    std::ptrdiff_t ReceiveFrom(std::span<std::uint8_t> buffer, std::uint32_t& address,
                               std::uint16_t& port) override {
        // Counted before the script is looked at, so receives that end in silence count as well.
        ++m_receives;
        if (m_script.empty()) {
            return -1;
        }
        Step step = std::move(m_script.front());
        m_script.pop_front();
        // A time-out uses up its step and leaves the address and port untouched.
        if (step.timeout) {
            return -1;
        }
        // The id lies at bytes 12 to 15 of a request and 4 to 7 of an answer; shorter datagrams on
        // either side are left as they are.
        if (step.echoTransaction && step.bytes.size() >= 8 && !m_sent.empty() &&
            m_sent.back().size() >= 16) {
            std::memcpy(step.bytes.data() + 4, m_sent.back().data() + 12, 4);
        }
        // As with a real datagram socket, bytes beyond the buffer are lost, not kept for the next
        // receive.
        size_t kept = std::min(step.bytes.size(), buffer.size());
        std::copy_n(step.bytes.begin(), kept, buffer.begin());
        address = step.address != 0 ? step.address : m_trackerAddress;
        port = step.port != 0 ? step.port : m_trackerPort;
        return static_cast<std::ptrdiff_t>(kept);
    }

    std::vector<std::vector<std::uint8_t>> m_sent;
    std::uint32_t m_sentAddress = 0;
    std::uint16_t m_sentPort = 0;
    int m_receives = 0;
    std::deque<Step> m_script;

private:
    std::uint32_t m_trackerAddress;
    std::uint16_t m_trackerPort;
};
