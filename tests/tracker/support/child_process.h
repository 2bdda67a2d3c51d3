#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A helper program started by a test; stopped (SIGTERM, then reaped) with the object.
class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess() { Stop(); }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts argv[0] found on PATH, its output discarded. False when it cannot start.
    bool Start(const std::vector<std::string>& argv);
    bool Running();
    void Stop();

private:
    pid_t m_pid = -1;
};

// Runs a program to its end; its exit status, or -1.
int RunToEnd(const std::vector<std::string>& argv);

// A TCP port on 127.0.0.1 that is free for both TCP and UDP at the moment of asking.
unsigned short FreeLoopbackPort();

// Connects to 127.0.0.1:port until that succeeds or `milliseconds` pass.
bool WaitForTcpPort(unsigned short port, int milliseconds);

// A fresh world-readable directory under /tmp, removed with the object.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const;

private:
    std::string m_path;
};
