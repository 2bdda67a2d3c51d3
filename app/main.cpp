/*
 * Answers help, version and usage errors without needing a display, then checks the display and
 * runs the window. The order matters: CheckDisplay comes before QApplication is built, the Qt
 * setup calls come after it, and m_startFile is set before InitInstance. ExitInstance supplies the
 * exit code of a normal run.
 */
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/display_check.h"
#include "ui/command_line.h"
#include "ui/main_app.h"
#include "widgets/modal_host.h"
#include "widgets/resources.h"

int main(int argc, char** argv) {
    const CCommandLine args = ParseCommandLine(argc, argv);
    switch (args.action) {
        case CCommandLine::Action::Help:
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        case CCommandLine::Action::Version:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case CCommandLine::Action::Fail:
            std::fprintf(stderr, "%s\n", args.strError.c_str());
            return kExitUsage;
        case CCommandLine::Action::Run:
            break;
    }
    if (const std::string missing = CheckDisplay(args.strPlatform, args.strDisplay);
        !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    QApplication qt(argc, argv);
    KeepQtSettingsInMemory();
    PrepareIconTheme();
    InstallChineseQtTexts();
    CMainApp app;
    if (args.file) {
        // As the file dialog would give it: a full path (symbolic links left as they are).
        std::error_code error;
        // The error_code overload does not throw; if the current folder cannot be read, the path
        // is used as it was typed.
        const std::filesystem::path full = std::filesystem::absolute(*args.file, error);
        app.m_startFile = error ? *args.file : full;
    }
    app.InitInstance();
    return app.ExitInstance();
}
