/*
 * Measures the time and resident memory of one load in a process of its own. MeasureFreshLoad
 * forks and executes this binary again with the helper flag; there RunPeakHelper loads the file
 * once and prints three numbers, which the parent reads from a pipe. The memory figures come from
 * /proc in KiB and become bytes only in the parent's result.
 */
#include "bench/peak_memory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

std::int64_t ProcStatusKib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t keyLen = std::strlen(key);
    while (std::getline(status, line)) {
        // The colon test stops a key from matching a longer one that begins with it. stoll skips
        // the blanks and stops at " kB".
        if (line.compare(0, keyLen, key) == 0 && line.size() > keyLen && line[keyLen] == ':') {
            return std::stoll(line.substr(keyLen + 1));
        }
    }
    return -1;
}

std::int64_t ResetPeakResident() {
    std::ofstream refs("/proc/self/clear_refs");
    // Writing 5 to clear_refs makes Linux reset the resident high-water mark.
    refs << "5";
    // The text leaves the stream's buffer only here, so a refusal by the kernel shows in the
    // stream state after the close.
    refs.close();
    return refs ? ProcStatusKib("VmRSS") : -1;
}

int RunPeakHelper(const BenchSubjects& subjects, const char* subjectName, const char* path) {
    for (const BenchSubject& s : subjects) {
        if (s.name != subjectName || !s.load)
            continue;
        // The high-water mark never falls by itself, so a load that fits under the earlier peak
        // counts as 0.
        std::int64_t idle = ProcStatusKib("VmHWM");
        auto start = std::chrono::steady_clock::now();
        bool ok = s.load(path);
        std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        std::int64_t peak = ProcStatusKib("VmHWM");
        if (!ok || idle < 0 || peak < 0)
            return 1;
        std::printf("%lld %lld %.3f\n", static_cast<long long>(idle), static_cast<long long>(peak),
                    ms.count());
        return 0;
    }
    return 2;
}

FreshLoad MeasureFreshLoad(const std::string& subjectName, const std::filesystem::path& path) {
    FreshLoad failed;
    int fds[2];
    if (::pipe(fds) != 0)
        return failed;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return failed;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // The flag is passed twice because argv[0] is the program name; the helper then sees argc
        // 4 and its flag in argv[1].
        std::string flag = kPeakHelperFlag;
        std::string pathText = path.string();
        char* argv[] = {flag.data(), flag.data(), const_cast<char*>(subjectName.c_str()),
                        pathText.data(), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    ::close(fds[1]);
    // read returns 0 only when no write end is open, so the parent had to close its own copy first
    // or this loop would never end.
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Covers death by a signal and the exit codes 1 (load failed), 2 (no such subject) and 127
    // (exec failed).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed;
    long long idle = 0;
    long long peak = 0;
    double ms = 0;
    std::istringstream in(out);
    if (!(in >> idle >> peak >> ms))
        return failed;
    // KiB to bytes: idle 20000 and peak 30000 give 10,240,000.
    return {(peak - idle) * 1024, ms};
}
