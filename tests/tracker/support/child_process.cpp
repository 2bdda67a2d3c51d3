/*
 * Starts helper programs for the tests, finds ports for them, waits until they accept connections
 * and gives them a temporary directory. A long-running child is started, polled and stopped
 * through one object that holds its pid, while a short command is run to its exit code. Both ways
 * share one spawn helper that discards the child's output. The usual order is to pick a port,
 * start the server on it, then wait for that port.
 */
#include "tests/tracker/support/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& argv) {
    // The pointers refer to the strings in argv, which must outlive the spawn call; the closing
    // null ends the list as exec requires. argv must not be empty, since args[0] names the
    // program.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, and searches PATH for the
    // program.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int BindLoopback(int type, unsigned short port) {
    int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool CChildProcess::Start(const std::vector<std::string>& argv) {
    // Stops a child still held by this object first; overwriting its pid would leave it running
    // and unreaped.
    Stop();
    m_pid = Spawn(argv);
    return m_pid > 0;
}

bool CChildProcess::Running() {
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    // WNOHANG returns at once, with 0 while the child lives. A finished child is reaped here, so
    // the pid is cleared to keep Stop from signalling a number the system may reuse.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void CChildProcess::Stop() {
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    // The blocking wait reaps the child, so it has ended by the time Stop returns.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

int RunToEnd(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv);
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    // A child killed by a signal has no exit code and gives -1, as does a failed start.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

unsigned short FreeLoopbackPort() {
    for (int tries = 0; tries < 50; ++tries) {
        // Port 0 lets the system choose. The TCP socket stays open while UDP is tried on the same
        // number, so the result was free for both; after 50 failed tries it is 0.
        int tcp = BindLoopback(SOCK_STREAM, 0);
        if (tcp < 0) {
            continue;
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(tcp, reinterpret_cast<sockaddr*>(&bound), &length);
        unsigned short port = ntohs(bound.sin_port);
        int udp = BindLoopback(SOCK_DGRAM, port);
        ::close(tcp);
        if (udp >= 0) {
            ::close(udp);
            return port;
        }
    }
    return 0;
}

bool WaitForTcpPort(unsigned short port, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try needs a new socket, as one whose connect failed should not be reused. A
        // successful try reaches the server as a connection that closes without data.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

CTempDir::CTempDir() {
    char pattern[] = "/tmp/qf-tracker-XXXXXX";
    // mkdtemp fills in the pattern and creates the directory for its owner alone; the chmod lets
    // other users enter it. On failure m_path stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern) != nullptr) {
        m_path = pattern;
        ::chmod(m_path.c_str(), 0755);
    }
}

CTempDir::~CTempDir() {
    if (!m_path.empty()) {
        // Passing an error_code keeps remove_all from throwing a filesystem error out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

void CTempDir::Write(const std::string& name, const std::string& content) const {
    // The stream is a temporary, so the file is flushed and closed before its mode is set.
    std::ofstream(File(name), std::ios::binary) << content;
    ::chmod(File(name).c_str(), 0644);
}
