// qf_open_paint FILE: the program's window, offscreen, opening FILE as the program opens the
// file named on its command line and painting it once; prints its resident high-water mark
// (KiB) and ends at once (exit code 0 when the torrent was shown). The benchmark starts it as
// a whole process beside python3-libtorrent's torrent_info on the same file.
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/silent_host.h"
#include "ui/main_dlg.h"
#include "widgets/resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: qf_open_paint FILE.torrent\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    PrepareIconTheme();
    InstallChineseQtTexts();
    CSilentHost host;
    CMainDlg dlg;
    dlg.SetModalHost(&host);
    // As the program opens the file named on its command line: read beside the window's
    // start, shown once the window runs.
    dlg.OpenWhenShown(std::filesystem::path(argv[1]));
    if (!dlg.Create())
        return 1;
    dlg.GetWindow()->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QPixmap image = dlg.GetWindow()->grab();
    const bool shown = !image.isNull() && host.m_nMessageBoxes == 0 &&
                       dlg.m_listFiles.GetItemCount() + dlg.m_listPieces.GetItemCount() > 0;
    // The window is on screen: what a user waits for ends here, as it does for the peer. The
    // benchmark reads the process's resident high-water mark from the output.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            std::printf("%lld\n", std::atoll(line.c_str() + 6));
    }
    std::fflush(nullptr);
    ::_exit(shown ? 0 : 1);
}
