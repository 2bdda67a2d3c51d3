/*
 * Checks how an address gets from a link to a browser. The tests build an open command from a
 * registered one, start it directly, and run an opener program whose exit status is turned into a
 * result code. Small shell scripts in temporary directories act as the browser and the opener, and
 * some of them write down the arguments they were given. kOpenStarted means success; the other
 * results are error codes that a caller can report.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/widgets/support/recording_host.h"
#include "ui/link_desktop.h"

namespace {

// Creates missing parent directories first. Setting the permissions replaces the whole mode, so
// the owner's read and write rights are named along with the execute right. A failed assertion
// leaves this helper only, not the test that called it.
void WriteFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Polls `done` until it holds or ten seconds have passed.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TEST(LinkDesktop, BuildsTheFallbackCommand) {
    const CString address = "https://quenfold.example.org/";
    // A command is cut at its placeholder, then a blank and the address are added. The blank that
    // stood before the placeholder stays, which is why the first two results have two blanks. A
    // quoted placeholder is looked for first, so the plain one in the third case is kept as text.
    struct Case {
        const char* what;
        CString registered;
        CString expected;
    } const cases[] = {
        {"quoted placeholder: its quote and the rest go", "/usr/bin/web \"%1\" -new",
         "/usr/bin/web  https://quenfold.example.org/"},
        {"plain placeholder", "/usr/bin/web %1 -new",
         "/usr/bin/web  https://quenfold.example.org/"},
        {"quoted one wins over an earlier plain one", "web -a%1 \"%1\"",
         "web -a%1  https://quenfold.example.org/"},
        {"no placeholder: appended", "/usr/bin/web", "/usr/bin/web https://quenfold.example.org/"},
        {"double-byte text before it", "\xB9\xD8\xD3\xDA \"%1\"",
         "\xB9\xD8\xD3\xDA  https://quenfold.example.org/"},
        {"empty command", "", " https://quenfold.example.org/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildOpenCommand(c.registered, address), c.expected) << c.what;

    // 519 bytes fit the 520-byte buffer with its terminator, 520 do not.
    EXPECT_EQ(BuildOpenCommand(CString(517, 'p'), "a").size(), 519u);
    // 518 characters, the blank and the one-character address make 520, which leaves no room for
    // the terminator; the result is empty rather than a shortened address.
    EXPECT_EQ(BuildOpenCommand(CString(518, 'p'), "a"), "");
}

TEST(LinkDesktop, StartsTheRegisteredCommandWithoutAShell) {
    QTemporaryDir dir;
    const QByteArray out = (dir.path() + "/args.txt").toUtf8();
    const QString script = dir.path() + "/web browser";
    // Written aside and renamed, so that the file appears whole.
    WriteFile(script,
              "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + out + ".part'\nmv '" +
                  out + ".part' '" + out + "'\n",
              true);
    CLinkDesktop& desktop = RealLinkDesktop();
    // The script's path contains a blank and so needs its quotes. The address holds &, $HOME and
    // ;, which a shell would act on; the script must receive them unchanged as one argument.
    const CString command = BuildOpenCommand(
        std::string("\"").append(script.toStdString()) + "\" \"%1\"", "https://x/?a=1&b=$HOME;ls");
    EXPECT_EQ(desktop.Exec(command, SW_SHOW), kOpenStarted);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); })) << "the command never ran";
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[https://x/?a=1&b=$HOME;ls]\n"));

    // A missing file in an existing directory and a missing directory give different codes; a bare
    // name that cannot be found and an empty command count as a missing file.
    EXPECT_EQ(desktop.Exec("no-such-program-anywhere https://x/", SW_SHOW), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(desktop.Exec(dir.path().toStdString() + "/missing https://x/", SW_SHOW),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(desktop.Exec(dir.path().toStdString() + "/no/dir/b https://x/", SW_SHOW),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(desktop.Exec("", SW_SHOW), ERROR_FILE_NOT_FOUND);
}

TEST(LinkDesktop, MapsTheDesktopOpenersVerdict) {
    EnsureQtApp();
    QTemporaryDir dir;
    auto opener = [&](const char* name, const QByteArray& body) {
        const QString path = dir.path() + "/" + name;
        WriteFile(path, "#!/bin/sh\n" + body + "\n", true);
        return path;
    };
    const QString plain = dir.path() + "/not-executable";
    WriteFile(plain, "#!/bin/sh\nexit 0\n");
    struct Case {
        const char* what;
        QString program;
        int expected;
    } const cases[] = {
        {"opened", opener("ok", "exit 0"), kOpenStarted},
        {"no such file", opener("nofile", "exit 2"), ERROR_FILE_NOT_FOUND},
        {"no tool to open it with", opener("notool", "exit 3"), SE_ERR_NOASSOC},
        {"opening failed", opener("failed", "exit 4"), SE_ERR_NOASSOC},
        {"killed", opener("killed", "kill -9 $$"), SE_ERR_NOASSOC},
        {"opener missing", QString(), ERROR_FILE_NOT_FOUND},
        {"opener path missing", dir.path() + "/absent", ERROR_FILE_NOT_FOUND},
        {"opener not executable", plain, SE_ERR_ACCESSDENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunDesktopOpener(c.program, "https://x/", 5000), c.expected) << c.what;

    // The window thread goes on with its events while the opener works.
    int ticks = 0;
    // The timer can tick only if RunDesktopOpener runs an event loop during the opener's 0.3
    // seconds.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    EXPECT_EQ(RunDesktopOpener(opener("slow", "sleep 0.3"), "https://x/", 10000), kOpenStarted);
    timer.stop();
    EXPECT_GT(ticks, 0);

    // An opener still busy when the wait ends counts as started and is left running.
    QElapsedTimer elapsed;
    elapsed.start();
    // The wait is 100 ms and the opener sleeps for 5 seconds, so a return within 4 seconds shows
    // that its end was not awaited.
    EXPECT_EQ(RunDesktopOpener(opener("busy", "exec sleep 5 >/dev/null 2>&1"), "https://x/", 100),
              kOpenStarted);
    EXPECT_LT(elapsed.elapsed(), 4000);
}

// Qt's desktop services start xdg-open detached and call that success, so an opener that
// finds no browser must still be heard: the link shows its failure box then. This desktop
// has no file-type classes for the link's fallback to read.
TEST(LinkDesktop, ShellOpenHearsTheOpenersVerdict) {
    EnsureQtApp();
    QTemporaryDir dir;
    const QString log = dir.path() + "/opened.txt";
    WriteFile(dir.path() + "/xdg-open", "#!/bin/sh\necho \"$@\" > '" + log.toUtf8() + "'\nexit 3\n",
              true);
    // Both variables belong to the whole process, so they are saved here and put back before the
    // first check can leave the test.
    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray savedBrowser = qgetenv("BROWSER");
    qputenv("PATH", dir.path().toUtf8() + ":/usr/bin:/bin");
    qunsetenv("BROWSER");
    const int result = RealLinkDesktop().ShellOpen("https://x/?a=1&b=2 3", SW_SHOW);
    qputenv("PATH", savedPath);
    if (!savedBrowser.isEmpty())
        qputenv("BROWSER", savedBrowser);
    EXPECT_EQ(result, SE_ERR_NOASSOC);
    // The opener had ended when the answer came, the address its one argument.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("https://x/?a=1&b=2 3\n"));

    CString value = "untouched";
    EXPECT_EQ(RealLinkDesktop().ReadClassesRootDefault(".htm", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, "untouched");
}
