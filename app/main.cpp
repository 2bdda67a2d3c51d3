#include <QApplication>
#include <cstdio>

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
    app.m_startFile = args.file;
    app.InitInstance();
    return app.ExitInstance();
}
