// The real file dialog, driven from inside its modal loop: the filter list as the filter
// text gives it, the folder of the last chosen file, and the program's language in the
// dialog's texts, file types and dates.
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <functional>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "widgets/modal_host.h"
#include "widgets/resources.h"
#include "widgets/win_styles.h"

namespace {

// Runs `check` on the file dialog once it is open, from inside its modal loop.
void WhenOpen(std::function<void(QFileDialog&)> check) {
    // The check is moved into the timer's lambda because it runs after WhenOpen has returned. What
    // the check itself captures by reference must live until the modal call ends.
    QTimer::singleShot(0, [check = std::move(check)] {
        QElapsedTimer waited;
        waited.start();
        // The timer may fire before the dialog is the active modal widget, so events are handled
        // in short turns for up to ten seconds. After that the assertion leaves the lambda, and
        // the check never gets a null dialog.
        while (!qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) &&
               waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        check(*dialog);
    });
}

// Waits until `ready` holds, handling events meanwhile; false at the deadline.
bool WaitFor(const std::function<bool()>& ready) {
    QElapsedTimer waited;
    waited.start();
    // The condition is tried before the deadline is looked at, so one that already holds returns
    // true without handling any events.
    while (!ready()) {
        if (waited.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One character from U+4E00 to U+9FFF is enough. This tests the language of a text without fixing
// its wording, which belongs to Qt's translations; an empty text gives false.
bool HasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

TEST(FileDialog, FiltersFolderAndLanguage) {
    EnsureQtApp();
    KeepQtSettingsInMemory();
    InstallChineseQtTexts();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/chosen");
    QDir().mkpath(folder);
    const QString torrent = folder + QStringLiteral("/a.torrent");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the dialog lists it.
    std::ofstream(torrent.toStdString()) << "d4:infodee";
    const FileDialogRequest request{true, CString(), CString(), OFN_HIDEREADONLY,
                                    msg::kBrowseFilter};
    // Read before the dialog runs and used only in the failure message of the type check.
    const QString englishType =
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-bittorrent")).comment();

    WhenOpen([&](QFileDialog& dialog) {
        // The child widgets are found by the object names Qt gives them in its own, non-native
        // dialog.
        const auto* filters = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(filters, nullptr);
        ASSERT_EQ(filters->count(), 2);
        EXPECT_EQ(filters->itemText(0).toStdString(), "*.torrent");
        EXPECT_EQ(filters->itemText(1).toStdString(), "*.*");
        const auto* nameLabel = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        ASSERT_NE(nameLabel, nullptr);
        EXPECT_TRUE(HasChinese(nameLabel->text())) << nameLabel->text().toStdString();

        dialog.setDirectory(folder);
        QAbstractItemModel* shown = dialog.proxyModel();
        ASSERT_NE(shown, nullptr);
        // Two models are in play: this one knows files by path, while the view shows the proxy's
        // rows. An index from here must go through mapFromSource before its columns are read from
        // the proxy.
        const auto* files = qobject_cast<QFileSystemModel*>(dialog.proxyModel()->sourceModel());
        ASSERT_NE(files, nullptr);
        QModelIndex row;
        // QFileSystemModel reads folders in the background, so the row and its date can arrive
        // late. The lambda leaves the mapped index in row, which the checks below use.
        ASSERT_TRUE(WaitFor([&] {
            row = dialog.proxyModel()->mapFromSource(files->index(torrent));
            return row.isValid() &&
                   !shown->index(row.row(), 3, row.parent()).data().toString().isEmpty();
        }));
        const QString date = shown->index(row.row(), 3, row.parent()).data().toString();
        // The expected text is formatted from the model's own time stamp, so the check does not
        // depend on when or in which time zone the test runs.
        EXPECT_EQ(date.toStdString(),
                  QLocale(QLocale::Chinese, QLocale::China)
                      .toString(files->lastModified(files->index(torrent)), QLocale::ShortFormat)
                      .toStdString());
        const QString size = shown->index(row.row(), 1, row.parent()).data().toString();
        EXPECT_EQ(size.toStdString(), QLocale(QLocale::Chinese, QLocale::China)
                                          .formattedDataSize(files->size(files->index(torrent)))
                                          .toStdString());
        // The columns show their texts whole.
        const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QFontMetrics metrics(view->font());
        // Size, type and date; each section must be wider than its text, or the view would shorten
        // it.
        for (int column : {1, 2, 3})
            EXPECT_GT(view->header()->sectionSize(column),
                      metrics.horizontalAdvance(
                          shown->index(row.row(), column, row.parent()).data().toString()))
                << column;
        const QString type = shown->index(row.row(), 2, row.parent()).data().toString();
        EXPECT_TRUE(HasChinese(type)) << type.toStdString() << " / " << englishType.toStdString();
        dialog.selectFile(torrent);
        // Queued, so the dialog closes only after this check has returned. It is called by name
        // because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
    });
    QString chosen;
    // Blocks until the queued accept() ends the dialog, so the checks above have run by the time
    // it returns.
    ASSERT_TRUE(RealModalHost().FileDialogPath(nullptr, request, chosen));
    EXPECT_EQ(chosen.toStdString(), torrent.toStdString());
    EXPECT_EQ(QLocale(), QLocale::system()) << "the program's locale only while the dialog runs";

    // The next dialog of this run opens where the last file was chosen.
    QString opened;
    // The request is the same as before, so the folder it opens in shows what the first run left
    // behind. It is read before reject(), which makes the call return false.
    WhenOpen([&](QFileDialog& dialog) {
        opened = dialog.directory().absolutePath();
        dialog.reject();
    });
    EXPECT_FALSE(RealModalHost().FileDialogPath(nullptr, request, chosen));
    EXPECT_EQ(opened.toStdString(), folder.toStdString());
}

}  // namespace
