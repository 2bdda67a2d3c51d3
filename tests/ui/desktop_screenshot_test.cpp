// Screenshots in the build tree: the window after a file was dropped onto it, and the
// window showing a torrent whose path is outside code page 936.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

namespace fs = std::filesystem;

namespace {

// Pending events are handled first so that the picture shows the finished state. A failed ASSERT
// leaves only this function: the test is marked as failed, but its caller goes on.
void Save(CMainDlg& dlg, const char* name) {
    QApplication::processEvents();
    const QPixmap shot = dlg.GetWindow()->grab();
    ASSERT_FALSE(shot.isNull());
    const QString out = QStringLiteral(QF_SCREENSHOT_DIR);
    // Creates missing parent folders too, and does no harm if the folder exists.
    QDir().mkpath(out);
    ASSERT_TRUE(shot.save(out + QLatin1Char('/') + QLatin1String(name)));
}

TEST(DesktopScreenshot, DropAndAPathOutsideGbk) {
    EnsureQtApp();
    UseShanghaiTime();
    TempDir dir;
    // The torrent is used twice: dropped from its plain path first, then opened from the copy
    // whose path GBK cannot hold.
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    // Hangul and a Latin letter that GBK lacks, in the folder and the file name.
    const fs::path folder = dir.Path() / "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 Gy\xc5\x91r";
    fs::create_directories(folder);
    const fs::path named = folder /
                           "\xc5\x81\xc3\xb3"
                           "d\xc5\xba \xec\x94\xa8\xec\x95\x97.torrent";
    fs::copy_file(f.torrent, named);

    CRecordingModalHost host;
    CMainDlg dlg;
    dlg.SetModalHost(&host);
    ASSERT_TRUE(dlg.Create());
    dlg.GetWindow()->show();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.torrent.string()))});
    const QPoint at(dlg.GetWindow()->width() / 2, dlg.GetWindow()->height() / 2);
    // The enter event comes before the drop, as in a real drag; both point to data, which stays
    // alive until they are handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.GetWindow(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.GetWindow(), &drop);
    // The load waits in the event queue after the drop, so the file list is filled only once this
    // has run.
    QApplication::processEvents();
    // Stops here if nothing was loaded, rather than saving a picture of an empty window.
    ASSERT_NE(dlg.m_listFiles.GetItemCount(), 0);
    Save(dlg, "drop.png");

    // Opens in the same window, so the second picture also shows one torrent replacing another.
    dlg.OpenChosenFile(named);
    ASSERT_TRUE(host.m_messageBoxes.empty());
    // Confirms the full path before the picture is taken, since the image itself is not compared
    // with anything.
    ASSERT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_EDIT_PATH))->text(),
              QString::fromStdString(named.string()));
    Save(dlg, "non_gbk_path.png");
    dlg.GetWindow()->hide();
}

}  // namespace
