#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP peer that answers its connections in turn with scripted bytes and keeps
// the request heads it received.
class CScriptedHttpServer {
public:
    struct Reply {
        std::string bytes;
        bool stall = false;  // keep the connection open after the bytes, sending nothing
        // When set, the bytes go out one at a time with this pause before each.
        std::chrono::milliseconds trickle{0};
        size_t trickleFrom = 0;  // the bytes before this offset go out at once
    };

    explicit CScriptedHttpServer(std::vector<Reply> replies);
    ~CScriptedHttpServer();
    CScriptedHttpServer(const CScriptedHttpServer&) = delete;
    CScriptedHttpServer& operator=(const CScriptedHttpServer&) = delete;

    unsigned short Port() const { return m_port; }
    std::string BaseUrl() const;  // "http://127.0.0.1:port"
    std::vector<std::string> Requests();

private:
    void Serve();
    bool WaitReadable(int fd);
    void Trickle(int fd, const std::string& bytes, std::chrono::milliseconds pause);

    std::vector<Reply> m_replies;
    int m_listener = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A tracker answer "d8:intervali60e5:peers...e" with `count` compact peers 10.x.y.z:6881,
// where x.y.z is the peer's number.
std::string CompactPeersAnswer(int count);

// "HTTP/1.1 <status>" with Content-Length, Connection: close, `headers` and `body`.
std::string HttpReply(const std::string& status, const std::string& body,
                      const std::string& headers = "");
