// Files reaching the main window from the desktop: dropped onto it, named on the command
// line, or with names outside code page 936.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <fstream>
#include <thread>

#include "tests/case_name.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "ui/drop_target.h"
#include "ui/input_free_wait.h"
#include "ui/main_app.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "widgets/modal_host.h"

namespace fs = std::filesystem;

namespace {

// One small torrent, copied under the names a test needs.
class DesktopOpenTest : public ::testing::Test {
protected:
    // The host goes in before Create, so that a message box raised at any later point is recorded
    // and can be counted. The torrent made here has a single piece, which Loaded relies on.
    void SetUp() override {
        EnsureQtApp();
        m_torrent = MakeSingleFileTorrent(m_dir.Path() / "made", 3000, 16);
        dlg.SetModalHost(&host);
        ASSERT_TRUE(dlg.Create());
        dlg.GetWindow()->show();
    }

    // A copy of the torrent named `name` (file-system bytes).
    fs::path Copy(const std::string& name) {
        const fs::path to = m_dir.Path() / name;
        fs::copy_file(m_torrent, to, fs::copy_options::overwrite_existing);
        return to;
    }
    QString PathShown() const {
        return qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_EDIT_PATH))->text();
    }
    // Judges by the piece count on display, so it holds only for the torrent made in SetUp and its
    // copies.
    bool Loaded() const { return dlg.GetDlgItemText(IDC_EDIT_PIECE_COUNT) == "1"; }

    // Sends a drag bringing `data` with `actions` onto `target`: enter, move, drop; whether
    // the drag was accepted, and with which action.
    bool Drag(QWidget* target, const QMimeData& data, Qt::DropActions actions,
              Qt::DropAction* chosen = nullptr) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // sendEvent delivers at once, so the accepted flag can be read straight after each call.
        // The events only point to the mime data, which must outlive them.
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // As in a real drag, a refused enter ends it: no move or drop is sent, and *chosen keeps
        // the caller's value.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        if (chosen)
            *chosen = drop.dropAction();
        // The load runs once the drop has been answered.
        QApplication::processEvents();
        return move.isAccepted() && drop.isAccepted();
    }

    // Passes through UTF-8 text, so it suits only names that are valid UTF-8; SetUriList serves
    // the others.
    static QUrl FileUrl(const fs::path& file) {
        return QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }
    // The URL list as a desktop drag source sends it: percent-encoded bytes, so that a name
    // that is not UTF-8 stays what it is.
    static void SetUriList(QMimeData& data, const std::vector<fs::path>& files) {
        // Slashes are left alone so that the path keeps its parts. For example, "bad\xff\xfe
        // name.torrent" is sent as "bad%FF%FE%20name.torrent".
        QByteArray list;
        for (const fs::path& file : files)
            list += "file://" + QByteArray::fromStdString(file.native()).toPercentEncoding("/") +
                    "\r\n";
        data.setData(QStringLiteral("text/uri-list"), list);
    }

    TempDir m_dir;
    fs::path m_torrent;
    // Declared before dlg, and so destroyed after it, because SetUp hands the dialog this object's
    // address.
    CRecordingModalHost host;
    CMainDlg dlg;
};

struct NameRow {
    const char* note;
    const char* name;  // file-system bytes
};
// Names code page 936 cannot hold: each used to open as "?" and fail.
const NameRow kNames[] = {
    {"Hangul", "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4.torrent"},
    {"emoji", "\xf0\x9f\x98\x80 seed.torrent"},
    {"Latin letters GBK lacks",
     "Gy\xc5\x91r \xc5\x81\xc3\xb3"
     "d\xc5\xba.torrent"},
    {"bytes that are not UTF-8", "bad\xff\xfe name.torrent"},
    {"Chinese in GBK", "\xe4\xb8\xad\xe6\x96\x87.torrent"},
};

// Joins the fixture with a row of kNames: SetUp runs anew for each name, with a fresh folder and
// window.
class AnyName : public DesktopOpenTest, public testing::WithParamInterface<NameRow> {};

TEST_P(AnyName, OpensAndShowsThePathAsItReads) {
    const fs::path file = Copy(GetParam().name);
    dlg.OpenChosenFile(file);
    EXPECT_TRUE(host.m_messageBoxes.empty());
    EXPECT_TRUE(Loaded());
    // The expected text is Qt's own decoding of the bytes, so the row that is not UTF-8 is held to
    // the same reading as the others.
    EXPECT_EQ(PathShown(), QFile::decodeName(QByteArray::fromStdString(file.native())));
    EXPECT_FALSE(PathShown().contains(QLatin1Char('?')));
}

TEST_P(AnyName, DropsAndTheFileDialogCarryTheBytes) {
    const fs::path file = Copy(GetParam().name);
    QMimeData data;
    // setUrls with FileUrl would replace the bytes that are not UTF-8 before the drop even began.
    SetUriList(data, {file});
    EXPECT_TRUE(Drag(dlg.GetWindow(), data, Qt::CopyAction));
    EXPECT_TRUE(Loaded());
    // What the file dialog returns as text finds the same bytes again.
    EXPECT_EQ(
        CFileDialog::FileSystemPath(QFile::decodeName(QByteArray::fromStdString(file.native()))),
        file);
}

INSTANTIATE_TEST_SUITE_P(Names, AnyName, testing::ValuesIn(kNames), CaseName);

TEST_F(DesktopOpenTest, DropOfSeveralFilesOpensTheFirstAsACopy) {
    const fs::path first = Copy("first.torrent");
    // This file is never created, so an attempt to open it could not pass for a normal load.
    const fs::path second = m_dir.Path() / "second-missing.torrent";
    QMimeData data;
    SetUriList(data, {first, second});
    // Starts as IgnoreAction, so that CopyAction afterwards proves the drop was sent and answered.
    Qt::DropAction action = Qt::IgnoreAction;
    // Over the editable path field too, which would otherwise take the URL as text.
    EXPECT_TRUE(Drag(dlg.GetDlgItem(IDC_EDIT_PATH), data,
                     Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &action));
    EXPECT_EQ(action, Qt::CopyAction) << "a move would let the source delete the file";
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(PathShown(), QString::fromStdString(first.string()));
    EXPECT_TRUE(host.m_messageBoxes.empty());
}

TEST_F(DesktopOpenTest, AFileUrlNamingThisMachineIsLocal) {
    const fs::path file = Copy("here.torrent");
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 "file://localhost" + QByteArray::fromStdString(file.native()) + "\r\n");
    EXPECT_TRUE(Drag(dlg.GetWindow(), data, Qt::CopyAction));
    EXPECT_TRUE(Loaded());
}

// The drag itself is accepted, since junk.torrent is a local file and its content plays no part
// yet. The failure comes from the load after the drop, and the path field still shows the file
// that was tried.
TEST_F(DesktopOpenTest, DropOfABrokenFileShowsTheFailureBox) {
    const fs::path junk = m_dir.Path() / "junk.torrent";
    std::ofstream(junk) << "not bencode";
    QMimeData data;
    data.setUrls({FileUrl(junk)});
    EXPECT_TRUE(Drag(dlg.GetWindow(), data, Qt::CopyAction));
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(PathShown(), QString::fromStdString(junk.string()));
}

struct RefusedRow {
    const char* note;
    std::vector<const char*> urls;  // "@file" is the fixture's torrent, "@dir" its folder
    const char* text;               // plain text the drag brings, or nullptr
    Qt::DropActions actions;
};
// The first URL decides: a web address followed by a good local file is refused as a whole. The
// last row has a file that would open, and fails only because the source does not offer a copy.
const RefusedRow kRefused[] = {
    {"web address", {"https://example.org/a.torrent"}, nullptr, Qt::CopyAction},
    {"remote file URL", {"file://otherhost.example/tmp/a.torrent"}, nullptr, Qt::CopyAction},
    {"first not local", {"https://example.org/a.torrent", "@file"}, nullptr, Qt::CopyAction},
    {"folder", {"@dir"}, nullptr, Qt::CopyAction},
    {"plain text", {}, "/tmp/a.torrent", Qt::CopyAction},
    {"only a move offered", {"@file"}, nullptr, Qt::MoveAction},
};

class RefusedDrag : public DesktopOpenTest, public testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedDrag, GetsNoDropCursor) {
    const RefusedRow& row = GetParam();
    const fs::path file = Copy("a.torrent");
    QList<QUrl> urls;
    for (const char* url : row.urls) {
        const std::string u = url;
        // The markers are resolved here because the temporary folder is known only at run time;
        // other entries are used as URLs unchanged.
        urls << (u == "@file" ? FileUrl(file) : u == "@dir" ? FileUrl(m_dir.Path()) : QUrl(url));
    }
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (row.text)
        data.setText(QString::fromUtf8(row.text));
    // The path field is tried as well as the window, because a line edit has drop handling of its
    // own that could take the plain text.
    for (QWidget* target : {static_cast<QWidget*>(dlg.GetWindow()), dlg.GetDlgItem(IDC_EDIT_PATH)})
        EXPECT_FALSE(Drag(target, data, row.actions));
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(PathShown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drags, RefusedDrag, testing::ValuesIn(kRefused), CaseName);

TEST_F(DesktopOpenTest, NoDropWhileATrackerQueryRuns) {
    const fs::path file = Copy("a.torrent");
    QMimeData data;
    data.setUrls({FileUrl(file)});
    // Atomic because the waiting thread reads it while this thread sets it; accepted is touched by
    // this thread alone.
    std::atomic<bool> dragged{false};
    // Starts as true, so the test passes only if the drag really ran and was refused.
    bool accepted = true;
    // The timer fires once RunWithoutUserInput processes events, which puts the drag in the middle
    // of the wait. It must fire there: the worker ends only when dragged is set. accepted is
    // written first, so the result is ready by then.
    QTimer::singleShot(0, [&] {
        accepted = Drag(dlg.GetWindow(), data, Qt::CopyAction);
        dragged = true;
    });
    // Stands for the query: the window waits on work of another thread.
    RunWithoutUserInput([&] {
        while (!dragged) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Gives a load that was queued by mistake the chance to run, so that Loaded below would reveal
    // it.
    QApplication::processEvents();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(Loaded());
}

TEST(DesktopStart, TheCommandLineFileLoadsOnceTheWindowRuns) {
    EnsureQtApp();
    TempDir dir;
    const fs::path torrent = MakeSingleFileTorrent(dir.Path() / "made", 3000, 16);
    const fs::path named = dir.Path() / "\xed\x95\x9c seed.torrent";
    fs::copy_file(torrent, named);
    CMainApp app;
    CRecordingModalHost host;
    app.m_pModalHost = &host;
    // Both the host and the file must be set before InitInstance, which brings up the dialog.
    app.m_startFile = named;
    CString pieces;
    QString shown;
    // Takes the place of the user's session. Processing events lets the pending load run, then the
    // texts are copied out while the dialog is at hand, and IDCANCEL ends the session.
    host.m_onRunModal = [&](CDialog& dialog) {
        QApplication::processEvents();
        pieces = dialog.GetDlgItemText(IDC_EDIT_PIECE_COUNT);
        shown = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_EDIT_PATH))->text();
        return IDCANCEL;
    };
    app.InitInstance();
    app.ExitInstance();
    EXPECT_EQ(pieces, "1");
    EXPECT_EQ(shown, QString::fromStdString(named.string()));
    EXPECT_TRUE(host.m_messageBoxes.empty());
}

}  // namespace
