#include "ui/link_desktop.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include "ui/input_free_wait.h"
#include "widgets/qt_text.h"

extern char** environ;

namespace {

constexpr int kOpenerWaitMs = 3000;

// How the opener's fate reads as the link's result codes: the error of starting it, or the
// status it exits with (xdg-open's documented statuses).
enum class Stage { Start, Exit };
struct Verdict {
    Stage stage;
    int value;
    int code;
};
constexpr Verdict kVerdicts[] = {
    {Stage::Start, ENOENT, ERROR_FILE_NOT_FOUND},
    {Stage::Start, ENOTDIR, ERROR_PATH_NOT_FOUND},
    {Stage::Start, EACCES, SE_ERR_ACCESSDENIED},
    {Stage::Start, EPERM, SE_ERR_ACCESSDENIED},
    {Stage::Start, ENOEXEC, ERROR_BAD_FORMAT},
    {Stage::Start, ENOMEM, SE_ERR_OOM},
    {Stage::Exit, 0, kOpenStarted},          // opened
    {Stage::Exit, 2, ERROR_FILE_NOT_FOUND},  // no such file
    {Stage::Exit, 3, SE_ERR_NOASSOC},        // no tool to open it with
    {Stage::Exit, 4, SE_ERR_NOASSOC},        // the tool failed
};

int CodeFor(Stage stage, int value) {
    for (const Verdict& v : kVerdicts)
        if (v.stage == stage && v.value == value)
            return v.code;
    return stage == Stage::Start ? SE_ERR_OUTOFRESOURCES : SE_ERR_NOASSOC;
}

// The wait status of `pid` once it has ended within `waitMs`; nothing while it still runs.
std::optional<int> AwaitExit(pid_t pid, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A descriptor that turns readable when the process ends (Linux 5.3 and later).
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            if (fd >= 0)
                ::close(fd);
            // Reaped by someone else: it did start, and that is all anyone knows.
            return done == pid ? status : 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (fd >= 0) {
            // Readable once the process has ended.
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(left.count()));
        } else {
            // No process descriptors on this kernel: look again shortly.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
    if (fd >= 0)
        ::close(fd);
    return std::nullopt;
}

// Collects `pid` whenever it ends, so that it leaves no zombie behind.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the zombie goes when the program does.
    }
}

class CRealLinkDesktop final : public CLinkDesktop {
public:
    int ShellOpen(const CString& address, int /*showCommand*/) override {
        // Qt's desktop services start xdg-open detached and take that for success, so a
        // desktop without a browser would fail silently: run the opener here and hear it.
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!opener.isEmpty())
            return RunDesktopOpener(opener, address, kOpenerWaitMs);
        if (QDesktopServices::openUrl(QUrl(ToQString(address), QUrl::TolerantMode)))
            return kOpenStarted;
        return ERROR_FILE_NOT_FOUND;
    }

    int ReadClassesRootDefault(const CString& /*subKey*/, CString& /*value*/) override {
        return ERROR_FILE_NOT_FOUND;
    }

    int Exec(const CString& commandLine, int /*showCommand*/) override {
        QStringList words = QProcess::splitCommand(ToQString(commandLine));
        if (words.isEmpty() || words.front().isEmpty())
            return ERROR_FILE_NOT_FOUND;
        QString program = words.takeFirst();
        if (program.contains(QLatin1Char('/'))) {
            const QFileInfo info(program);
            if (!info.exists())
                return info.dir().exists() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            if (!info.isFile() || !info.isExecutable())
                return SE_ERR_ACCESSDENIED;
        } else {
            program = QStandardPaths::findExecutable(program);
            if (program.isEmpty())
                return ERROR_FILE_NOT_FOUND;
        }
        // Detached: the started program is not our child and leaves no zombie behind.
        return QProcess::startDetached(program, words) ? kOpenStarted : ERROR_BAD_FORMAT;
    }

    void MessageBeep(unsigned /*type*/) override { QApplication::beep(); }
};

// First occurrence of `needle` that starts on a character boundary of the code page 936
// text (a lead byte 0x81-0xFE takes the next byte with it).
size_t FindMbs(const CString& text, std::string_view needle) {
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, needle.size(), needle) == 0)
            return i;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
    }
    return CString::npos;
}

}  // namespace

CLinkDesktop& RealLinkDesktop() {
    static CRealLinkDesktop desktop;
    return desktop;
}

CString BuildOpenCommand(const CString& registered, const CString& address) {
    CString command = registered;
    size_t cut = FindMbs(command, "\"%1\"");
    if (cut == CString::npos)
        cut = FindMbs(command, "%1");
    if (cut != CString::npos)
        command.resize(cut);
    command += ' ';
    command += address;
    // Too long for the command buffer: no command rather than a cut-off address.
    if (command.size() + 1 > kOpenCommandSize)
        return CString();
    return command;
}

int RunDesktopOpener(const QString& program, const CString& address, int waitMs) {
    if (program.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray target = ToQString(address).toUtf8();
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(target.constData()),
                    nullptr};
    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ))
        return CodeFor(Stage::Start, error);
    std::optional<int> status;
    RunWithoutUserInput([&] { status = AwaitExit(pid, waitMs); });
    if (!status) {
        // Still busy (a browser in the foreground): it did start; let it run.
        ReapLater(pid);
        return kOpenStarted;
    }
    return WIFEXITED(*status) ? CodeFor(Stage::Exit, WEXITSTATUS(*status)) : SE_ERR_NOASSOC;
}
