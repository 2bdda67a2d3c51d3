#include "bench/whole_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The peer's script: limits raised as for the in-process peer, so that it accepts the input.
// Like qf_open_paint it prints its own resident high-water mark: the parent cannot take it
// from wait4, whose figure keeps the forked parent's size across exec.
constexpr const char* kPeerScript =
    "import os, sys, libtorrent as lt\n"
    "big = 2**31 - 1\n"
    "info = lt.torrent_info(sys.argv[1], {'max_buffer_size': big, 'max_pieces': big,\n"
    "                       'max_decode_depth': 1000, 'max_decode_tokens': big})\n"
    "ok = info.is_valid() and info.num_files() > 0\n"
    "hwm = [l for l in open('/proc/self/status') if l.startswith('VmHWM:')][0]\n"
    "print(hwm.split()[1], flush=True)\n"
    "os._exit(0 if ok else 1)\n";

// Debian's interpreter, which holds the libtorrent module (not one from the user's PATH).
constexpr const char* kPython = "/usr/bin/python3";

struct ProcessRun {
    double ms = -1;
    double peakBytes = -1;
};

ProcessRun RunProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    std::fflush(nullptr);
    // Spawned, not forked: a fork copies this large process's page tables first, which
    // neither program asked for.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, fds[0]);
    ::posix_spawn_file_actions_addclose(&actions, fds[1]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    const long long peakKib = std::atoll(out.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peakKib <= 0) {
        std::fprintf(stderr, "qf_bench: %s failed (status %d)\n", args[0].c_str(), status);
        return {};
    }
    return {ms.count(), static_cast<double>(peakKib) * 1024};
}

std::string OpenPaintBinary() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "qf_open_paint").string();
}

}  // namespace

WholeProcessRuns MeasureWholeProcess(const std::filesystem::path& torrent, int runs) {
    WholeProcessRuns result;
    const std::string ours = OpenPaintBinary();
    for (int i = 0; i < runs; ++i) {
        const ProcessRun a = RunProcess({ours, torrent.string()});
        const ProcessRun b = RunProcess({kPython, "-c", kPeerScript, torrent.string()});
        if (a.ms < 0 || b.ms < 0)
            return result;
        result.oursMs.push_back(a.ms);
        result.oursPeakBytes.push_back(a.peakBytes);
        result.peerMs.push_back(b.ms);
        result.peerPeakBytes.push_back(b.peakBytes);
    }
    result.ok = true;
    return result;
}
