#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "ui/link_desktop.h"

namespace {

void WriteFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Points the XDG configuration and data directories at a temporary tree for one test.
class CXdgSandbox {
public:
    CXdgSandbox() {
        for (const char* name : kNames) {
            m_saved.push_back(qgetenv(name));
            m_had.push_back(qEnvironmentVariableIsSet(name));
        }
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", Path("etc-xdg").toUtf8());
        qputenv("XDG_DATA_HOME", Path("data").toUtf8());
        qputenv("XDG_DATA_DIRS", Path("usr-share").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~CXdgSandbox() {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_had[i])
                qputenv(kNames[i], m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    QString Path(const QString& relative) const { return m_dir.path() + "/" + relative; }

private:
    static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                             "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"};
    QTemporaryDir m_dir;
    std::vector<QByteArray> m_saved;
    std::vector<bool> m_had;
};

}  // namespace

TEST(LinkDesktop, BuildsTheFallbackCommand) {
    const CString address = "https://quenfold.example.org/";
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
    EXPECT_EQ(BuildOpenCommand(CString(518, 'p'), "a"), "");
}

TEST(LinkDesktop, DesktopExecBecomesAnOpenCommand) {
    struct Case {
        CString exec, expected;
    } const cases[] = {
        {"firefox-esr %u", "firefox-esr %1"},
        {"chromium --flag %U", "chromium --flag %1"},
        {"/opt/b/browser %f --x", "/opt/b/browser %1 --x"},
        {"app %i %c %k 100%% %F", "app    100% %1"},
        {"plain", "plain"},
        {"trailing %", "trailing "},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecToOpenCommand(c.exec), c.expected) << c.exec;
}

TEST(LinkDesktop, SplitsCommandLinesWithoutAShell) {
    EXPECT_EQ(SplitCommandLine("/usr/bin/web  https://x/?a=1&b=$HOME"),
              (std::vector<CString>{"/usr/bin/web", "https://x/?a=1&b=$HOME"}));
    EXPECT_EQ(SplitCommandLine("\"/opt/my web/b\" \"a \\\"q\\\" b\" \"\""),
              (std::vector<CString>{"/opt/my web/b", "a \"q\" b", ""}));
    EXPECT_EQ(SplitCommandLine("  "), std::vector<CString>{});
}

TEST(LinkDesktop, ReadsTheXdgDefaultBrowserAsTheHtmlClass) {
    CXdgSandbox xdg;
    CLinkDesktop& desktop = RealLinkDesktop();
    CString value = "untouched";
    EXPECT_EQ(desktop.ReadClassesRootDefault(".htm", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, "untouched");

    const QString script = xdg.Path("bin/web browser");
    WriteFile(xdg.Path("usr-share/applications/web.desktop"),
              "[Desktop Entry]\nName=Web\nExec=\"" + script.toUtf8() +
                  "\" --new %u\n[Desktop Action x]\nExec=other\n");
    WriteFile(xdg.Path("usr-share/applications/mimeapps.list"),
              "[Default Applications]\ntext/html=gone.desktop;web.desktop;\n");
    ASSERT_EQ(desktop.ReadClassesRootDefault(".htm", value), 0);
    EXPECT_EQ(value, "web.desktop");
    ASSERT_EQ(desktop.ReadClassesRootDefault("web.desktop\\shell\\open\\command", value), 0);
    // Not "\"" + std::string: g++ 12 at -O3 reports a false -Wrestrict for that.
    EXPECT_EQ(value, std::string("\"").append(script.toStdString()) + "\" --new %1");
    EXPECT_EQ(desktop.ReadClassesRootDefault("gone.desktop\\shell\\open\\command", value),
              ERROR_FILE_NOT_FOUND);

    // The user's own choice comes first.
    WriteFile(xdg.Path("data/applications/mine.desktop"), "[Desktop Entry]\nExec=mine %U\n");
    WriteFile(xdg.Path("config/mimeapps.list"),
              "[Added Associations]\ntext/html=web.desktop\n[Default Applications]\n"
              "text/html=mine.desktop\n");
    ASSERT_EQ(desktop.ReadClassesRootDefault(".htm", value), 0);
    EXPECT_EQ(value, "mine.desktop");

    // A value of 260 bytes or more does not fit.
    WriteFile(xdg.Path("data/applications/long.desktop"),
              "[Desktop Entry]\nExec=" + QByteArray(260, 'x') + "\n");
    EXPECT_EQ(desktop.ReadClassesRootDefault("long.desktop\\shell\\open\\command", value),
              ERROR_MORE_DATA);
}

TEST(LinkDesktop, StartsTheRegisteredCommandWithoutAShell) {
    QTemporaryDir dir;
    const QString out = dir.path() + "/args.txt";
    const QString script = dir.path() + "/web browser";
    WriteFile(script,
              "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + out.toUtf8() + "'\n",
              true);
    CLinkDesktop& desktop = RealLinkDesktop();
    const CString command = BuildOpenCommand(
        std::string("\"").append(script.toStdString()) + "\" \"%1\"", "https://x/?a=1&b=$HOME;ls");
    EXPECT_EQ(desktop.Exec(command, SW_SHOW), kOpenStarted);
    QFile file(out);
    for (int i = 0; i < 200 && !file.exists(); ++i) QThread::msleep(10);
    QThread::msleep(50);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[https://x/?a=1&b=$HOME;ls]\n"));

    EXPECT_EQ(desktop.Exec("no-such-program-anywhere https://x/", SW_SHOW), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(desktop.Exec(dir.path().toStdString() + "/missing https://x/", SW_SHOW),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(desktop.Exec(dir.path().toStdString() + "/no/dir/b https://x/", SW_SHOW),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(desktop.Exec("", SW_SHOW), ERROR_FILE_NOT_FOUND);
}

TEST(LinkDesktop, MapsTheDesktopOpenersVerdict) {
    QTemporaryDir dir;
    auto opener = [&](const char* name, const QByteArray& body) {
        const QString path = dir.path() + "/" + name;
        WriteFile(path, "#!/bin/sh\n" + body + "\n", true);
        return path;
    };
    struct Case {
        const char* what;
        QString program;
        int expected;
    } const cases[] = {
        {"opened", opener("ok", "exit 0"), kOpenStarted},
        {"no such file", opener("nofile", "exit 2"), ERROR_FILE_NOT_FOUND},
        {"no tool to open it with", opener("notool", "exit 3"), SE_ERR_NOASSOC},
        {"opening failed", opener("failed", "exit 4"), SE_ERR_NOASSOC},
        {"opener missing", QString(), ERROR_FILE_NOT_FOUND},
        {"opener path missing", dir.path() + "/absent", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunDesktopOpener(c.program, "https://x/", 5000), c.expected) << c.what;

    // An opener still busy when the wait ends counts as started and is left running.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(RunDesktopOpener(opener("busy", "sleep 1"), "https://x/", 100), kOpenStarted);
    EXPECT_LT(timer.elapsed(), 900);
}

// Qt's desktop services start xdg-open detached and call that success, so an opener that
// finds no browser must still be heard: the link shows its failure box then.
TEST(LinkDesktop, ShellOpenHearsTheOpenersVerdict) {
    QTemporaryDir dir;
    const QString log = dir.path() + "/opened.txt";
    WriteFile(dir.path() + "/xdg-open", "#!/bin/sh\necho \"$1\" > '" + log.toUtf8() + "'\nexit 3\n",
              true);
    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray savedBrowser = qgetenv("BROWSER");
    qputenv("PATH", dir.path().toUtf8() + ":/usr/bin:/bin");
    qunsetenv("BROWSER");
    const int result = RealLinkDesktop().ShellOpen("https://x/", SW_SHOW);
    qputenv("PATH", savedPath);
    if (!savedBrowser.isEmpty())
        qputenv("BROWSER", savedBrowser);
    EXPECT_EQ(result, SE_ERR_NOASSOC);
    QFile file(log);
    for (int i = 0; i < 200 && !file.exists(); ++i) QThread::msleep(10);
    EXPECT_TRUE(file.exists());
}
