// The main window's lists at the seams: the name sort against the compare it stands for, keys
// on the shown window, and the window's tear-down before the document its rows point into.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "torrent/entry_text.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

namespace {

// Paths that meet the compare's rules: letters of both cases (many names equal under
// folding), double-byte characters with trails that look like letters, high single bytes,
// shared folders; lengths beyond 32 bits, negative ones too, with many ties.
std::vector<CFileEntry> MakeEntries(size_t count, CTextPool& pool) {
    static const char* const pieces[] = {"a",    "B",        "b",        "Dir/",     "dir/",
                                         "x\\",  "\xb0\xa1", "\xb0\xa2", "\x81\x41", "\x81\x61",
                                         "\xff", "\x80",     "-",        ".TXT",     ".txt"};
    std::mt19937 random(11);
    std::vector<CFileEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t parts = 1 + random() % 5;
        CString path;
        for (size_t p = 0; p < parts; ++p) path += pieces[random() % 15];
        entries[i].m_strPath = pool.Add(path);
        entries[i].m_nIndex = static_cast<std::int32_t>(i);
        entries[i].m_nLength = (static_cast<std::int64_t>(random() % 5) - 2) * (1ll << 31);
    }
    return entries;
}

std::vector<const CFileEntry*> Rows(const CMainDlg& dlg) {
    std::vector<const CFileEntry*> rows;
    for (int i = 0; i < dlg.m_listFiles.GetItemCount(); ++i)
        rows.push_back(dlg.m_listFiles.GetItemData(i));
    return rows;
}

class MainDlgListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        dlg.SetModalHost(&host);
        ASSERT_TRUE(dlg.Create());
    }
    CRecordingModalHost host;
    CMainDlg dlg;
};

}  // namespace

TEST_F(MainDlgListsTest, ColumnClicksSortAsAStableSortByCompareFileRows) {
    CTextPool pool;
    std::vector<CFileEntry> entries = MakeEntries(3000, pool);
    for (CFileEntry& entry : entries) dlg.AddFileRow(&entry);
    std::vector<const CFileEntry*> expected = Rows(dlg);
    // Every sort starts from the order the last one left, so equal names and sizes show
    // whether ties keep that order as the compare's stable sort keeps it.
    for (const int column : {0, 0, 1, 1, 0, 1, 0}) {
        dlg.OnColumnClickFileList(ListNotify{-1, column});
        const SortParam param = (static_cast<SortParam>(dlg.m_bSortAscending) << 16) | column;
        std::stable_sort(expected.begin(), expected.end(),
                         [param](const CFileEntry* a, const CFileEntry* b) {
                             return CMainDlg::CompareFileRows(a, b, param) < 0;
                         });
        ASSERT_EQ(Rows(dlg), expected)
            << "column " << column << ", ascending " << dlg.m_bSortAscending;
    }
    dlg.ClearDisplay();
}

TEST_F(MainDlgListsTest, HomeAndEndSelectTheFirstAndLastPiece) {
    TempDir dir;
    dlg.GetWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWindow()));
    dlg.OpenTorrent(Utf8ToAnsi(MakeSingleFileTorrent(dir.Path(), 200000, 16).string()));
    QCoreApplication::processEvents();
    const int last = dlg.m_listPieces.GetItemCount() - 1;
    ASSERT_GT(last, 1);
    dlg.m_listPieces.GetView()->setFocus();
    QTest::keyClick(dlg.m_listPieces.GetView(), Qt::Key_End);
    EXPECT_EQ(dlg.m_listPieces.GetNextItem(-1, LVNI_SELECTED), last);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_PIECE_HEX), dlg.m_listPieces.GetItemText(last, 1));
    QTest::keyClick(dlg.m_listPieces.GetView(), Qt::Key_Home);
    EXPECT_EQ(dlg.m_listPieces.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_PIECE_HEX), dlg.m_listPieces.GetItemText(0, 1));
}

TEST(MainDlgTearDown, TheWindowGoesBeforeTheDocument) {
    EnsureQtApp();
    TempDir dir;
    const MultiFileFixture fixture = MakeMultiFileTorrent(dir.Path());
    CRecordingModalHost host;
    auto dlg = std::make_unique<CMainDlg>();
    dlg->SetModalHost(&host);
    ASSERT_TRUE(dlg->Create());
    dlg->GetWindow()->show();
    dlg->OpenTorrent(Utf8ToAnsi(fixture.torrent.string()));
    QCoreApplication::processEvents();
    ASSERT_GT(dlg->m_listFiles.GetItemCount(), 0);
    dlg->m_listFiles.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    dlg->m_listFiles.GetView()->setFocus();

    // While the window is torn down, what its rows point into is still there (reading it
    // after the document went is what the sanitizer build catches).
    CString seen;
    const CMainDlg* dying = dlg.get();
    QObject::connect(dlg->GetWindow(), &QObject::destroyed, [&seen, dying] {
        seen = dying->m_torrent.m_info.m_listEntries.front()->m_strPath;
    });
    const CString first = dlg->m_listFiles.GetItemText(0, 0);
    dlg.reset();
    EXPECT_EQ(seen, first);
}
