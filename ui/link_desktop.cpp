#include "ui/link_desktop.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <thread>

#include "widgets/qt_text.h"

extern char** environ;

namespace {

constexpr int kOpenerWaitMs = 3000;
constexpr char kOpenCommandSuffix[] = "\\shell\\open\\command";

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

// The value of `key` in group `group` of a desktop-entry style file; empty when absent.
QString ReadIniValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

int SpawnErrorCode(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
            return SE_ERR_ACCESSDENIED;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        case ENOMEM:
            return SE_ERR_OOM;
        default:
            return SE_ERR_OUTOFRESOURCES;
    }
}

// The MIME types whose default application opens files with extension `ext` (".htm").
// HTML does not depend on a MIME database being installed; browsers that register only as
// handlers of web addresses count too.
QStringList MimeTypesOfExtension(const CString& ext) {
    const QString lower = ToQString(ext).toLower();
    if (lower == QLatin1String(".htm") || lower == QLatin1String(".html"))
        return {QStringLiteral("text/html"), QStringLiteral("x-scheme-handler/https"),
                QStringLiteral("x-scheme-handler/http")};
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + lower, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringList() : QStringList{type.name()};
}

class CRealLinkDesktop final : public CLinkDesktop {
public:
    int ShellOpen(const CString& address, int /*showCommand*/) override {
        // Qt's desktop services only start xdg-open detached and take that for success, so
        // a desktop without a browser would fail silently: run the opener here and hear it.
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!opener.isEmpty())
            return RunDesktopOpener(opener, address, kOpenerWaitMs);
        if (QDesktopServices::openUrl(QUrl(ToQString(address), QUrl::TolerantMode)))
            return kOpenStarted;
        return ERROR_FILE_NOT_FOUND;
    }

    int ReadClassesRootDefault(const CString& subKey, CString& value) override {
        CString found;
        if (subKey.size() > 1 && subKey[0] == '.') {
            for (const QString& type : MimeTypesOfExtension(subKey)) {
                found = FindDefaultApplication(type);
                if (!found.empty())
                    break;
            }
        } else {
            const size_t suffixLength = sizeof kOpenCommandSuffix - 1;
            if (subKey.size() > suffixLength &&
                subKey.compare(subKey.size() - suffixLength, suffixLength, kOpenCommandSuffix) == 0)
                found = DesktopExecToOpenCommand(
                    ReadDesktopExec(subKey.substr(0, subKey.size() - suffixLength)));
        }
        if (found.empty())
            return ERROR_FILE_NOT_FOUND;
        if (found.size() >= kRegistryValueSize)
            return ERROR_MORE_DATA;
        value = found;
        return 0;
    }

    int Exec(const CString& commandLine, int /*showCommand*/) override {
        const std::vector<CString> words = SplitCommandLine(commandLine);
        if (words.empty() || words.front().empty())
            return ERROR_FILE_NOT_FOUND;
        QString program = ToQString(words.front());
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
        QStringList arguments;
        for (size_t i = 1; i < words.size(); ++i) arguments << ToQString(words[i]);
        // Detached: the started program is not our child and leaves no zombie behind.
        return QProcess::startDetached(program, arguments) ? kOpenStarted : ERROR_BAD_FORMAT;
    }

    void MessageBeep(unsigned /*type*/) override { QApplication::beep(); }
};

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

CString DesktopExecToOpenCommand(const CString& exec) {
    CString out;
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%') {
            out += exec[i];
            continue;
        }
        if (++i >= exec.size())
            break;
        switch (exec[i]) {
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                out += "%1";
                break;
            case '%':
                out += '%';
                break;
            default:
                break;
        }
    }
    return out;
}

std::vector<CString> SplitCommandLine(const CString& commandLine) {
    std::vector<CString> words;
    CString word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < commandLine.size())
                word += commandLine[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '"')
                quoted = true;
            else
                word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

CString FindDefaultApplication(const QString& mimeType) {
    QStringList names;
    for (const QString& desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names << desktop.toLower() + QStringLiteral("-mimeapps.list");
    names << QStringLiteral("mimeapps.list");
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    dirs << QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& dir : dirs) {
        for (const QString& name : names) {
            const QString value = ReadIniValue(dir + QLatin1Char('/') + name,
                                               QStringLiteral("Default Applications"), mimeType);
            for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id).isEmpty())
                    return FromQString(id);
            }
        }
    }
    return CString();
}

CString ReadDesktopExec(const CString& desktopId) {
    const QString path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, ToQString(desktopId));
    if (path.isEmpty())
        return CString();
    return FromQString(ReadIniValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
}

int RunDesktopOpener(const QString& program, const CString& address, int waitMs) {
    if (program.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray target = ToQString(address).toUtf8();
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(target.constData()),
                    nullptr};
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ))
        return SpawnErrorCode(error);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (!WIFEXITED(status))
                return SE_ERR_NOASSOC;
            // xdg-open: 0 done, 2 no such file, 3 no tool to open it with, 4 opening failed.
            switch (WEXITSTATUS(status)) {
                case 0:
                    return kOpenStarted;
                case 2:
                    return ERROR_FILE_NOT_FOUND;
                default:
                    return SE_ERR_NOASSOC;
            }
        }
        if (done < 0)
            return kOpenStarted;  // reaped elsewhere; it did start
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still busy (a browser in the foreground): let it run and collect it when it ends.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return kOpenStarted;
}
