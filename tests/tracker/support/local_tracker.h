#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/tracker/support/child_process.h"

using InfoHash = std::array<std::uint8_t, 20>;

std::string HexOf(const InfoHash& hash);
// Every byte as %XX, as a query string carries a binary value.
std::string PercentEncoded(const InfoHash& hash);

// GET over libcurl without a proxy; the body, or an empty text on failure.
std::string FetchBody(const std::string& url);

// Debian's opentracker on 127.0.0.1 (HTTP and UDP on one port), in whitelist mode.
class CLocalTracker {
public:
    CLocalTracker() = default;
    // Starts it with `whitelist` and waits until it answers for the first of them.
    bool Start(const std::vector<InfoHash>& whitelist);
    unsigned short Port() const { return m_port; }
    std::string HttpUrl() const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/announce";
    }
    std::string UdpUrl() const { return "udp://127.0.0.1:" + std::to_string(m_port) + "/announce"; }
    // A plain HTTP announce of a seeder at 127.0.0.1:port; false unless the tracker took it.
    bool RegisterSeeder(const InfoHash& hash, std::uint16_t port);

private:
    bool TryStart(const InfoHash& probe);
    CTempDir m_dir;
    CChildProcess m_process;
    unsigned short m_port = 0;
};

// A TLS front (socat) for a local port, with a throw-away CA and a server certificate for
// 127.0.0.1 made by openssl.
class CTlsFront {
public:
    bool Start(unsigned short backendPort);
    unsigned short Port() const { return m_port; }
    std::string CaFile() const { return m_dir.File("ca.pem"); }

private:
    CTempDir m_dir;
    CChildProcess m_process;
    unsigned short m_port = 0;
};
