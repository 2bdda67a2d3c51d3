/*
 * Starts real servers for tests: opentracker on a loopback port, and a socat TLS front with
 * certificates freshly made by openssl. Both write their files to a temporary directory, pick a
 * free port, start a child process and wait until it accepts connections, trying again with
 * another port on failure. The tracker is also probed with HTTP announces through libcurl until it
 * accepts a whitelisted hash. Announces made here share one URL builder and one check of the
 * answer.
 */
#include "tests/tracker/support/local_tracker.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// libcurl aborts the transfer when a write callback returns a count other than the one it was
// given.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string Announce(unsigned short trackerPort, const InfoHash& hash, std::uint16_t port,
                     const char* extra) {
    // Eight characters of prefix and a twelve-digit number make the 20 bytes of a peer id: port
    // 6881 gives "-QF0001-100000006881". Different ports are thus different peers.
    std::string peerId = "-QF0001-" + std::to_string(100000000000ull + port);
    // left=0 announces a seeder. `extra` is appended as it is, so it must start with "&".
    std::string url = "http://127.0.0.1:" + std::to_string(trackerPort) +
                      "/announce?info_hash=" + PercentEncoded(hash) + "&peer_id=" + peerId +
                      "&port=" + std::to_string(port) + "&left=0&compact=1" + extra;
    return FetchBody(url);
}

bool Accepted(const std::string& body) {
    // A tracker answers with a bencoded dictionary, which starts with "d", and reports a refusal
    // inside one, so both are checked.
    return !body.empty() && body[0] == 'd' && body.find("failure reason") == std::string::npos;
}

}  // namespace

std::string PercentEncoded(const InfoHash& hash) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : hash) {
        out += '%';
        // High half first: 0x1F becomes "%1F".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string HexOf(const InfoHash& hash) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : hash) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::string FetchBody(const std::string& url) {
    std::string body;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        return body;
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // "*" switches off proxies for all hosts, including those set in the environment, so loopback
    // requests go direct.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for time-outs, which matters in a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl.get()) != CURLE_OK) {
        // Drops a body that was cut short, so callers see a failure as an empty text. An HTTP
        // error status is not a failure here.
        body.clear();
    }
    return body;
}

bool CLocalTracker::Start(const std::vector<InfoHash>& whitelist) {
    // The first hash serves as the probe, so an empty list could not be tested for readiness.
    if (m_dir.Path().empty() || whitelist.empty()) {
        return false;
    }
    std::string list;
    for (const InfoHash& hash : whitelist) {
        list += HexOf(hash) + "\n";
    }
    m_dir.Write("wl.txt", list);
    // The list lies in m_dir, but the path starts at "/": the tracker is started with -d naming
    // that directory.
    m_dir.Write("tracker.conf", "access.whitelist /wl.txt\n");
    // The port is only known to be free at the moment of asking, so another process may take it
    // first; another attempt picks a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (TryStart(whitelist.front())) {
            return true;
        }
    }
    return false;
}

bool CLocalTracker::TryStart(const InfoHash& probe) {
    m_port = FreeLoopbackPort();
    std::string port = std::to_string(m_port);
    if (m_port == 0 ||
        !m_process.Start({"opentracker", "-i", "127.0.0.1", "-p", port, "-P", port, "-f",
                          m_dir.File("tracker.conf"), "-u", "nobody", "-d", m_dir.Path()})) {
        return false;
    }
    // An open port shows that something listens, not yet that it is this tracker or that its list
    // is loaded.
    if (!WaitForTcpPort(m_port, 5000)) {
        m_process.Stop();
        return false;
    }
    // Ready once the whitelist is read (it is loaded after start-up); the probing peer
    // then leaves again.
    for (int i = 0; i < 100 && m_process.Running(); ++i) {
        if (Accepted(Announce(m_port, probe, 1, ""))) {
            // Still ours: a tracker that lost the port race would have exited by now.
            return Accepted(Announce(m_port, probe, 1, "&event=stopped")) && m_process.Running();
        }
        // With 100 rounds this waits about five seconds, plus the time the requests take.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_process.Stop();
    return false;
}

bool CLocalTracker::RegisterSeeder(const InfoHash& hash, std::uint16_t port) {
    return Accepted(Announce(m_port, hash, port, ""));
}

bool CTlsFront::Start(unsigned short backendPort) {
    if (m_dir.Path().empty()) {
        return false;
    }
    // Clients that verify the server by IP address look for it in subjectAltName, not in the
    // subject.
    m_dir.Write("server.ext", "subjectAltName=IP:127.0.0.1\n");
    const std::string ec = "ec";
    const std::string curve = "ec_paramgen_curve:prime256v1";
    // The three steps are a CA, a server key with its request, and the request signed by the CA.
    // Each needs files from before, so the chain stops at the first failure. -nodes leaves the
    // keys without a passphrase, which nobody could type here.
    bool made = RunToEnd({"openssl", "req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes",
                          "-keyout", m_dir.File("ca.key"), "-out", m_dir.File("ca.pem"), "-days",
                          "2", "-subj", "/CN=Quenfold test CA"}) == 0 &&
                RunToEnd({"openssl", "req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout",
                          m_dir.File("server.key"), "-out", m_dir.File("server.csr"), "-subj",
                          "/CN=127.0.0.1"}) == 0 &&
                RunToEnd({"openssl", "x509", "-req", "-in", m_dir.File("server.csr"), "-CA",
                          m_dir.File("ca.pem"), "-CAkey", m_dir.File("ca.key"), "-CAcreateserial",
                          "-out", m_dir.File("server.pem"), "-days", "2", "-extfile",
                          m_dir.File("server.ext")}) == 0;
    if (!made) {
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreeLoopbackPort();
        // fork serves each connection in its own child, so the connection made by WaitForTcpPort
        // does not use up the listener. verify=0 asks no certificate of the client.
        std::string listen =
            "OPENSSL-LISTEN:" + std::to_string(m_port) +
            ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + m_dir.File("server.pem") +
            ",key=" + m_dir.File("server.key");
        std::string backend = "TCP:127.0.0.1:" + std::to_string(backendPort);
        if (m_port != 0 && m_process.Start({"socat", listen, backend}) &&
            WaitForTcpPort(m_port, 5000)) {
            return true;
        }
        m_process.Stop();
    }
    return false;
}
