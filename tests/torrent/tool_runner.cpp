/*
 * Runs a child process with its standard output on a pipe, reads until end of file or the
 * deadline, then reaps it. The parent closes its copy of the write end right after the spawn,
 * since otherwise end of file would never arrive.
 */
#include "tests/torrent/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

int RunTool(const std::vector<std::string>& argv, std::string* output, int timeoutMs) {
    int pipeFds[2];
    // O_CLOEXEC keeps the original descriptors out of the child; the copy that dup2 puts on
    // standard output doesn't carry the flag.
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;

    std::vector<char*> args;
    // These pointers refer to the strings in `argv`, which outlive the spawn.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;  // the deadline check above ends the wait
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Output is read even when nobody wants it, because a full pipe would block the child.
        if (output != nullptr)
            output->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // Killing comes before waitpid, which would otherwise wait as long as the child cares to run.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal also gives -1, as there is no exit status.
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
