#include <QApplication>
#include <cstdio>

#include "ui/main_app.h"
#include "widgets/resources.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("quenfold: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n", stderr);
        return 1;
    }
    QApplication qt(argc, argv);
    PrepareIconTheme();
    InstallChineseQtTexts();
    CMainApp app;
    app.InitInstance();
    return app.ExitInstance();
}
