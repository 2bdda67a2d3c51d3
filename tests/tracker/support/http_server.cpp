/*
 * Serves scripted HTTP replies on a loopback port from a background thread, one connection for
 * each reply, in order. For a connection the thread reads the request head, stores it under the
 * mutex, and then sends the reply at once, byte by byte, or with a silent hold at the end. Waits
 * are cut into short polls that look at the stop flag, so the destructor can end the thread in the
 * middle of a reply. Two free functions build reply texts.
 */
#include "tests/tracker/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// No test waits longer than this for its client.
constexpr auto kPatience = std::chrono::seconds(15);

// Repeats because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return where SIGPIPE would otherwise end the test process; the rest is then dropped.
void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

std::string CompactPeersAnswer(int count) {
    // The bencoded string length is in bytes, six a peer: two peers give "5:peers12:", twelve
    // bytes and the closing "e".
    std::string body = "d8:intervali60e5:peers" + std::to_string(count * 6) + ":";
    body.reserve(body.size() + static_cast<size_t>(count) * 6 + 1);
    for (int i = 0; i < count; ++i) {
        const char record[6] = {10,
                                static_cast<char>(i >> 16),
                                static_cast<char>(i >> 8),
                                static_cast<char>(i),
                                static_cast<char>(0x1a),
                                static_cast<char>(0xe1)};
        body.append(record, 6);
    }
    return body + "e";
}

std::string HttpReply(const std::string& status, const std::string& body,
                      const std::string& headers) {
    // The blank line follows `headers` directly, so each line passed there must bring its own
    // "\r\n".
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

CScriptedHttpServer::CScriptedHttpServer(std::vector<Reply> replies)
    : m_replies(std::move(replies)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The socket already listens and the port is known, so a client may connect as soon as the
    // constructor returns.
    m_thread = std::thread([this] { Serve(); });
}

CScriptedHttpServer::~CScriptedHttpServer() {
    m_stop = true;
    // Joined before the listener closes, because the thread may still be polling it.
    m_thread.join();
    ::close(m_listener);
}

std::string CScriptedHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> CScriptedHttpServer::Requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool CScriptedHttpServer::WaitReadable(int fd) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        // A hang-up or a socket error also counts as readable; the accept or recv that follows
        // reports it.
        if (::poll(&entry, 1, 50) > 0) {
            return true;
        }
    }
    return false;
}

void CScriptedHttpServer::Trickle(int fd, const std::string& bytes,
                                  std::chrono::milliseconds pause) {
    for (char byte : bytes) {
        // Ten bytes with a pause of 100 ms take at least a second.
        auto due = std::chrono::steady_clock::now() + pause;
        while (!m_stop && std::chrono::steady_clock::now() < due) {
            // A client that gave up has closed: stop at once.
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) > 0) {
                char ignored[256];
                // Data that still arrives is thrown away; zero or an error means the client is
                // gone.
                if (::recv(fd, ignored, sizeof ignored, MSG_DONTWAIT) <= 0)
                    return;
            }
        }
        if (m_stop || ::send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
            return;
    }
}

void CScriptedHttpServer::Serve() {
    for (const Reply& reply : m_replies) {
        if (!WaitReadable(m_listener)) {
            return;
        }
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        std::string request;
        char chunk[4096];
        // Reads up to the blank line that ends the head. If the client closes or goes quiet, the
        // part received is stored and still answered.
        while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client)) {
            ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) {
                break;
            }
            request.append(chunk, static_cast<size_t>(n));
        }
        {
            // Stored before the reply goes out, so a client that has its reply can already find
            // its request in Requests().
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        if (reply.trickle.count() > 0) {
            // The minimum keeps substr in range. With 100 bytes and an offset of 20, 20 go at once
            // and 80 trickle.
            const size_t burst = std::min(reply.trickleFrom, reply.bytes.size());
            SendAll(client, reply.bytes.substr(0, burst));
            Trickle(client, reply.bytes.substr(burst), reply.trickle);
        } else {
            SendAll(client, reply.bytes);
        }
        if (reply.stall) {
            // Hold on until the client gives up and closes.
            while (WaitReadable(client) && ::recv(client, chunk, sizeof chunk, 0) > 0) {
            }
        }
        ::close(client);
    }
}
