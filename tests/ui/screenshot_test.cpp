// Writes the main window, showing a real multi-file torrent with Chinese names, to
// screenshots/main_window.png in the build tree, and checks what the picture shows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <map>
#include <set>

#include "platform/codepage.h"
#include "tests/ui/support/picture_checks.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text_messages.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

namespace {

std::string Utf8(const CString& text) {
    return EncodeUtf8(DecodeCp936(text));
}

}  // namespace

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
    QWidget* window = dlg.GetWindow();
    window->show();
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString out = QStringLiteral(QF_SCREENSHOT_DIR);
    QDir().mkpath(out);
    ASSERT_TRUE(shot.save(out + QStringLiteral("/main_window.png")));

    // Every label and group title is drawn, and every field shows text inside its frame but
    // the three that this torrent leaves empty.
    const std::set<int> emptyFields = {IDC_EDIT_PUBLISHER, IDC_EDIT_PUBLISHER_URL, IDC_EDIT_NODES};
    std::map<CString, QRect> labels;
    for (const ControlTemplate& c : dlg.GetTemplate().controls) {
        const QRect rect = dlg.MapDialogRect(c.x, c.y, c.cx, c.cy);
        if (c.kind == ControlKind::Static || c.kind == ControlKind::GroupBox) {
            EXPECT_TRUE(HasInk(shot, rect)) << "label " << Utf8(c.text);
            labels[c.text] = rect;
        } else if (c.kind == ControlKind::Edit) {
            const QRect inside = RectIn(window, dlg.GetDlgItem(c.id)).adjusted(3, 3, -3, -3);
            EXPECT_EQ(HasInk(shot, inside), !emptyFields.contains(c.id)) << "field " << c.id;
        }
    }
    // Chinese labels of equal length differ on screen: missing glyphs would all be one box.
    const CString sameLength[][2] = {
        {msg::kLabelCreatedBy, msg::kLabelPublisher},
        {msg::kLabelCreationDate, msg::kLabelPieceLength},
        {msg::kLabelPieceLength, msg::kLabelPieceCount},
        {msg::kLabelPieceCount, msg::kLabelName},
        {msg::kLabelName, msg::kLabelCreationDate},
    };
    for (const auto& pair : sameLength)
        EXPECT_FALSE(SamePixels(shot, labels.at(pair[0]), labels.at(pair[1])))
            << Utf8(pair[0]) << " / " << Utf8(pair[1]);

    int colouredIcons = 0;
    // Each list draws its headers and every row that fits, cell by cell, and nothing below
    // its last row; file rows start with their icon.
    for (CListCtrl* list : std::initializer_list<CListCtrl*>{&dlg.m_listFiles, &dlg.m_listPieces,
                                                             &dlg.m_listTrackers}) {
        QTableView* view = list->GetView();
        const QAbstractItemModel* model = view->model();
        const QWidget* viewport = view->viewport();
        EXPECT_TRUE(HasInk(shot, RectIn(window, view->horizontalHeader())));
        int bottom = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                QRect cell = view->visualRect(model->index(row, column));
                cell.moveTopLeft(viewport->mapTo(window, cell.topLeft()));
                cell &= RectIn(window, viewport);
                if (cell.isEmpty())
                    continue;
                EXPECT_TRUE(HasInk(shot, cell)) << "row " << row << ", column " << column;
                if (column == 0 && list == &dlg.m_listFiles &&
                    row != list->GetNextItem(-1, LVNI_SELECTED))
                    colouredIcons +=
                        HasColour(shot, QRect(cell.topLeft(), QSize(20, cell.height())));
                bottom = std::max(bottom, cell.bottom());
            }
        }
        const QRect below = RectIn(window, viewport).adjusted(0, 0, 0, -1);
        if (bottom + 2 < below.bottom()) {
            EXPECT_FALSE(HasInk(shot, below.adjusted(0, bottom + 2 - below.top(), 0, 0)));
        }
    }
    // Text is drawn in greys; only icons bring colour into unselected rows.
    EXPECT_GT(colouredIcons, 0);
    window->hide();
}
