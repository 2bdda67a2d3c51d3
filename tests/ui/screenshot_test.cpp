// Writes the main window, showing a real multi-file torrent with Chinese names, to
// screenshots/main_window.png in the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

TEST(Screenshot, MainWindowWithAMultiFileTorrent) {
    EnsureQtApp();
    UseShanghaiTime();
    TempDir dir;
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    CRecordingModalHost host;
    CMainDlg dlg;
    dlg.SetModalHost(&host);
    ASSERT_TRUE(dlg.Create());
    const CString path = Utf8ToAnsi(f.torrent.string());
    dlg.SetDlgItemText(IDC_EDIT_PATH, path);
    dlg.OpenTorrent(path);
    dlg.m_listFiles.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    dlg.m_listPieces.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg.m_listTrackers.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg.GetWindow()->show();
    QApplication::processEvents();
    const QPixmap shot = dlg.GetWindow()->grab();
    ASSERT_FALSE(shot.isNull());
    const QString out = QStringLiteral(QF_SCREENSHOT_DIR);
    QDir().mkpath(out);
    ASSERT_TRUE(shot.save(out + QStringLiteral("/main_window.png")));
    dlg.GetWindow()->hide();
}
