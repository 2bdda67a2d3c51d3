// The main window's list interactions, driven by real mouse events on the shown window:
// sorting by a header click, the detail fields of the selected rows, right clicks, the
// tracker query without any tracker, and the about item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <vector>

#include "platform/string_format.h"
#include "tests/torrent/bencode_writer.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text_messages.h"
#include "ui/about_dlg.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

namespace fs = std::filesystem;
using namespace bencode_writer;

namespace {

// The units are 64-bit so that a product such as 5 * kGiB = 5368709120 is computed whole; in int
// arithmetic it would overflow.
constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kGiB = kKiB * kKiB * kKiB;

// The dialog takes paths in the ANSI code page, while the paths built here are UTF-8, so each one
// is converted before it is handed over.
CString PathText(const fs::path& path) {
    return Utf8ToAnsi(path.string());
}

// The point is in viewport coordinates, taken from the cell in column 0. The row must exist and be
// laid out, otherwise the rectangle is empty and the click lands elsewhere.
QPoint RowCentre(CListCtrl& list, int row) {
    QTableView* view = list.GetView();
    return view->visualRect(view->model()->index(row, 0)).center();
}

void ClickRow(CListCtrl& list, int row, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Item views receive their mouse events on the viewport, and RowCentre measures in its
    // coordinates, so the click goes there and not to the view itself.
    QTest::mouseClick(list.GetView()->viewport(), button, modifiers, RowCentre(list, row));
}

void ClickHeader(CListCtrl& list, int column) {
    QHeaderView* header = list.GetView()->horizontalHeader();
    // The middle of the section is used because a press near its edge would start a column resize
    // instead of a sort. A column that starts at 430 and is 90 wide is clicked at 430 + 45 = 475.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Returns the first column from top to bottom, so comparing the whole vector checks the order and
// the number of rows at once.
std::vector<CString> Column0(const CListCtrl& list) {
    std::vector<CString> texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, 0));
    return texts;
}

// A multi-file torrent written by hand, so that files of several GiB cost nothing.
std::string HandMadeTorrent(std::initializer_list<std::pair<std::string, std::int64_t>> files,
                            std::int64_t pieceLength) {
    // The list is put together as bencode text, "l", the encoded entries and a closing "e", and is
    // then used as a value that is already encoded.
    std::string list = "l";
    for (const auto& [name, length] : files)
        list += Dict({{"length", Int(length)}, {"path", List({Str(name)})}});
    list += "e";
    // The 40 bytes of pieces stand for two 20-byte hashes whatever the lengths add up to. Tests
    // that use this torrent look at names, sizes and placement, not at hashes.
    return Dict({{"info", Dict({{"files", list},
                                {"name", Str("set")},
                                {"piece length", Int(pieceLength)},
                                {"pieces", Str(std::string(40, '\x07'))}})}});
}

// These fields follow the selected rows. Details reads them in this order, so two snapshots can be
// compared position by position.
const int kDetailFields[] = {IDC_EDIT_TRACKER, IDC_EDIT_FILE_NAME, IDC_EDIT_PIECE_HEX,
                             IDC_EDIT_FILE_PLACEMENT, IDC_EDIT_PIECE_URL};

// Every test gets its own dialog, shown for real because the mouse helpers aim at laid-out rows
// and headers. Message boxes, file dialogs and modal dialogs go to the recording host, so none of
// them blocks the run.
class MainDlgInteractTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is built, so this comes before
        // Create.
        EnsureQtApp();
        dlg.SetModalHost(&host);
        ASSERT_TRUE(dlg.Create());
        dlg.GetWindow()->show();
        // Until the window is exposed its views may have no final geometry, and the computed click
        // positions would be wrong.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWindow()));
    }
    void Open(const fs::path& torrent) {
        dlg.OpenTorrent(PathText(torrent));
        // A load that failed would have left a box here. A fatal assertion in a helper ends the
        // helper alone, so the calling test still runs on and reports its own mismatches.
        ASSERT_TRUE(host.m_messageBoxes.empty());
        // The views learn of the new rows and lay them out.
        QCoreApplication::processEvents();
    }
    void OpenBytes(const std::string& bytes) {
        const fs::path torrent = dir.Path() / "hand.torrent";
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before Open reads them. Binary mode keeps them unchanged.
        std::ofstream(torrent, std::ios::binary) << bytes;
        Open(torrent);
    }
    // mktorrent over a folder of files of the given sizes.
    void OpenMade(const std::vector<std::pair<std::string, size_t>>& files, int pieceLog,
                  const std::string& options = "") {
        const fs::path content = dir.Path() / "content";
        // Each file gets a seed of its own, counted up from 1 in the order given.
        unsigned seed = 1;
        for (const auto& [name, size] : files) WriteContent(content / name, size, seed++);
        const fs::path torrent = dir.Path() / "made.torrent";
        fs::remove(torrent);  // mktorrent does not overwrite
        // The -l value is the base-2 logarithm of the piece length: 15 gives pieces of 32768 bytes
        // and 18 gives 262144.
        RunTool("mktorrent -l " + std::to_string(pieceLog) + " " + options + " -o " +
                Quote(torrent) + " " + Quote(content));
        Open(torrent);
    }
    CString Text(int id) const { return dlg.GetDlgItemText(id); }
    std::vector<CString> Details() const {
        std::vector<CString> texts;
        for (int id : kDetailFields) texts.push_back(Text(id));
        return texts;
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the host it points
    // to and the directory still exist. Keep dlg last.
    TempDir dir;
    CRecordingModalHost host;
    CMainDlg dlg;
};

}  // namespace

// A click flips m_bSortAscending before it sorts, and the flag starts at 0, so the first click
// sorts upwards. "B.txt" lands between the others because case is ignored; by byte value it would
// come before "a.txt".
TEST_F(MainDlgInteractTest, NameClicksAlternateTheDirection) {
    OpenMade({{"B.txt", 10}, {"a.txt", 30}, {"c.txt", 20}}, 15);
    ClickHeader(dlg.m_listFiles, 0);
    EXPECT_EQ(dlg.m_bSortAscending, 1);
    EXPECT_EQ(Column0(dlg.m_listFiles), (std::vector<CString>{"a.txt", "B.txt", "c.txt"}));
    ClickHeader(dlg.m_listFiles, 0);
    EXPECT_EQ(dlg.m_bSortAscending, 0);
    EXPECT_EQ(Column0(dlg.m_listFiles), (std::vector<CString>{"c.txt", "B.txt", "a.txt"}));
}

// The direction belongs to the window and not to a column: the name click sets the flag to 1, and
// the size click that follows sets it to 0, so the sizes run 30, 20, 10.
TEST_F(MainDlgInteractTest, OneFlagForBothColumns) {
    OpenMade({{"B.txt", 10}, {"a.txt", 30}, {"c.txt", 20}}, 15);
    ClickHeader(dlg.m_listFiles, 0);  // name, ascending
    EXPECT_EQ(Column0(dlg.m_listFiles), (std::vector<CString>{"a.txt", "B.txt", "c.txt"}));
    ClickHeader(dlg.m_listFiles, 1);  // size, descending
    EXPECT_EQ(Column0(dlg.m_listFiles), (std::vector<CString>{"a.txt", "c.txt", "B.txt"}));

    // A new document keeps the flag: its first sort continues the alternation.
    OpenMade({{"B.txt", 10}, {"a.txt", 30}, {"c.txt", 20}}, 15);
    // The flag was still 0 after the reload, so this click makes it 1 and the sizes run 10, 20,
    // 30.
    ClickHeader(dlg.m_listFiles, 1);
    EXPECT_EQ(Column0(dlg.m_listFiles), (std::vector<CString>{"B.txt", "c.txt", "a.txt"}));
}

TEST_F(MainDlgInteractTest, SizesSortAsSigned64BitNumbers) {
    // As 32-bit numbers 4 GiB would be 0 and 5 GiB 1 GiB, both below 3 GiB.
    OpenBytes(HandMadeTorrent({{"three-gib", 3 * kGiB},
                               {"four-gib", 4 * kGiB},
                               {"one-kib", kKiB},
                               {"five-gib", 5 * kGiB}},
                              1 << 30));
    // 3 GiB is 3221225472, above the signed 32-bit maximum of 2147483647, so a narrowed compare
    // could also take it for a negative number and put it before one-kib.
    ClickHeader(dlg.m_listFiles, 1);
    EXPECT_EQ(Column0(dlg.m_listFiles),
              (std::vector<CString>{"one-kib", "three-gib", "four-gib", "five-gib"}));
    ClickHeader(dlg.m_listFiles, 1);
    EXPECT_EQ(Column0(dlg.m_listFiles),
              (std::vector<CString>{"five-gib", "four-gib", "three-gib", "one-kib"}));
}

// Calls the compare directly, for rules that are hard to reach through clicks: missing rows,
// negative lengths and columns that do not exist.
TEST(CompareFileRows, Rules) {
    CFileEntry lower{0, "abc", "", 5};
    CFileEntry upper{1, "ABC", "", -1};
    // Taken as one unit, wide1 is 0xb0a1 and wide2 is 0xb0a2, so they differ by one, and both are
    // greater than an ASCII character.
    CFileEntry wide1{2, "\xb0\xa1", "", 2};  // GBK double-byte characters by their two-byte value
    CFileEntry wide2{3, "\xb0\xa2", "", 2};
    const auto data = [](const CFileEntry& e) { return &e; };
    // The parameter packs two values: the direction in bit 16 and the column in the low 16 bits.
    // So kAscending | 1 sorts by size upwards, and a plain 1 sorts by size downwards.
    constexpr SortParam kAscending = 1 << 16;
    struct Case {
        const char* what;
        const CFileEntry* a;
        const CFileEntry* b;
        SortParam param;
        int sign;
    } const cases[] = {
        {"names ignore ASCII case", data(lower), data(upper), kAscending | 0, 0},
        {"double-byte units ascending", data(wide1), data(wide2), kAscending | 0, -1},
        {"double-byte units descending", data(wide1), data(wide2), 0, 1},
        {"a double-byte unit sorts after ASCII", data(wide1), data(lower), kAscending | 0, 1},
        {"a negative length is smaller", data(upper), data(lower), kAscending | 1, -1},
        {"equal lengths", data(wide1), data(wide2), 1, 0},
        {"descending lengths", data(upper), data(lower), 1, 1},
        {"another column", data(wide1), data(lower), kAscending | 2, 0},
        {"no first row", nullptr, data(lower), kAscending | 1, 0},
        {"no second row", data(lower), nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        const int order = CMainDlg::CompareFileRows(c.a, c.b, c.param);
        // Only the sign of the result matters to a sort, so it is reduced to -1, 0 or 1: a result
        // of 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.what;
    }
}

TEST_F(MainDlgInteractTest, SelectingAFileShowsItsPlacement) {
    OpenMade({{"1.bin", 100000}, {"2.bin", 500000}, {"3-empty.txt", 0}}, 18);
    // The numbers below depend on 1.bin standing before 2.bin in the torrent, so the row order is
    // checked first.
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 3);
    ASSERT_EQ(dlg.m_listFiles.GetItemText(1, 0), "2.bin");

    ClickRow(dlg.m_listFiles, 1);
    EXPECT_EQ(Text(IDC_EDIT_FILE_NAME), "2.bin");
    // "文件大小：500000 字节；所在位置：第0个piece的100000字节开始到2个piece的75711字节结束"
    const CString expected = Utf8ToAnsi(
        "\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xa7\xe5\xb0\x8f\xef\xbc\x9a"
        "500000 \xe5\xad\x97\xe8\x8a\x82\xef\xbc\x9b\xe6\x89\x80\xe5\x9c\xa8\xe4\xbd\x8d\xe7\xbd"
        "\xae\xef\xbc\x9a\xe7\xac\xac"
        "0\xe4\xb8\xaapiece\xe7\x9a\x84"
        "100000\xe5\xad\x97\xe8\x8a\x82\xe5\xbc\x80\xe5\xa7\x8b\xe5\x88\xb0"
        "2\xe4\xb8\xaapiece\xe7\x9a\x84"
        "75711\xe5\xad\x97\xe8\x8a\x82\xe7\xbb\x93\xe6\x9d\x9f");
    // 2.bin covers bytes 100000 to 599999 of the joined content. With pieces of 262144 bytes the
    // last one is 2 * 262144 + 75711, so the end offset names the last byte and not the one after
    // it.
    EXPECT_EQ(Text(IDC_EDIT_FILE_PLACEMENT), expected);
    // Ties the format to the sentence spelled out above, so the other tests can build their
    // expected text from the format alone.
    EXPECT_EQ(expected, FormatString(msg::kFormatPlacement, 500000ull, 0, 100000, 2, 75711));

    // A file of length 0 has no placement: four zeros.
    ClickRow(dlg.m_listFiles, 2);
    EXPECT_EQ(Text(IDC_EDIT_FILE_NAME), "3-empty.txt");
    EXPECT_EQ(Text(IDC_EDIT_FILE_PLACEMENT), FormatString(msg::kFormatPlacement, 0ull, 0, 0, 0, 0));

    // Sorting moves rows only: the fields keep what they show.
    const std::vector<CString> shown = Details();
    // The first click sorts upwards and the second downwards, which brings the last name to the
    // top and proves that the rows really moved.
    ClickHeader(dlg.m_listFiles, 0);
    ClickHeader(dlg.m_listFiles, 0);
    EXPECT_EQ(Column0(dlg.m_listFiles).front(), "3-empty.txt");
    EXPECT_EQ(Details(), shown);
}

TEST_F(MainDlgInteractTest, LengthBeyond32BitsShowsWhole) {
    // five-gib starts at byte 1024, after one-kib, and ends at 1024 + 5368709120 - 1 = 5 * 2^30 +
    // 1023. That makes it piece 5, byte 1023, the values expected below.
    OpenBytes(HandMadeTorrent({{"one-kib", kKiB}, {"five-gib", 5 * kGiB}}, 1 << 30));
    // Selecting through the list's state updates the detail fields just as a click does.
    dlg.m_listFiles.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Text(IDC_EDIT_FILE_PLACEMENT),
              FormatString(msg::kFormatPlacement, 5368709120ull, 0, 1024, 5, 1023));
}

TEST_F(MainDlgInteractTest, SelectionsFillAndEmptyTheDetailFields) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    Open(f.torrent);
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 2);
    // Loading selects nothing, so all detail fields start out empty.
    for (const CString& text : Details()) EXPECT_EQ(text, "");

    ClickRow(dlg.m_listTrackers, 1);
    EXPECT_EQ(Text(IDC_EDIT_TRACKER), "udp://tracker.example:6969/announce");
    ClickRow(dlg.m_listTrackers, 0);
    EXPECT_EQ(Text(IDC_EDIT_TRACKER), "http://tracker.example/announce");
    ClickRow(dlg.m_listTrackers, 0, Qt::LeftButton, Qt::ControlModifier);  // deselects
    // Even in a single-selection list, a click with Ctrl on the selected row takes the selection
    // away, and the field has to follow it to empty.
    EXPECT_EQ(dlg.m_listTrackers.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(Text(IDC_EDIT_TRACKER), "");

    ClickRow(dlg.m_listFiles, 0);
    EXPECT_EQ(Text(IDC_EDIT_FILE_NAME), dlg.m_listFiles.GetItemText(0, 0));
    EXPECT_NE(Text(IDC_EDIT_FILE_PLACEMENT), "");
    ClickRow(dlg.m_listFiles, 0, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Text(IDC_EDIT_FILE_NAME), "");
    EXPECT_EQ(Text(IDC_EDIT_FILE_PLACEMENT), "");

    ASSERT_GE(dlg.m_listPieces.GetItemCount(), 2);
    ClickRow(dlg.m_listPieces, 1);
    const std::optional<PieceHash> piece = dlg.m_listPieces.GetItemData(1);
    ASSERT_TRUE(piece);
    // The length is given explicitly because a hash may contain zero bytes, at which a C string
    // would end.
    const QByteArray raw(reinterpret_cast<const char*>(piece->data()), 20);
    EXPECT_EQ(Text(IDC_EDIT_PIECE_HEX), raw.toHex().toStdString());
    // Qt's escaping keeps the same unreserved set in upper-case hex; a space is "+" here.
    EXPECT_EQ(Text(IDC_EDIT_PIECE_URL), raw.toPercentEncoding().replace("%20", "+").toStdString());
    // The last argument is the mask of bits to change and the middle one their new value, so this
    // clears the selection of row 1.
    dlg.m_listPieces.SetItemState(1, 0, LVIS_SELECTED);
    EXPECT_EQ(Text(IDC_EDIT_PIECE_HEX), "");
    EXPECT_EQ(Text(IDC_EDIT_PIECE_URL), "");
}

TEST_F(MainDlgInteractTest, RightClicksChangeNothing) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    Open(f.torrent);
    // One row is selected in each list first, so that the detail fields hold something a right
    // click could disturb.
    ClickRow(dlg.m_listTrackers, 1);
    ClickRow(dlg.m_listFiles, 2);
    ClickRow(dlg.m_listPieces, 0);
    const std::vector<CString> shown = Details();
    const std::vector<CString> files = Column0(dlg.m_listFiles);
    for (CListCtrl* list :
         std::initializer_list<CListCtrl*>{&dlg.m_listFiles, &dlg.m_listTrackers}) {
        const int selected = list->GetNextItem(-1, LVNI_SELECTED);
        ClickRow(*list, selected, Qt::RightButton);
        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), selected);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no context menu
    }
    // The handler is also called directly, with row 0, which is not the row selected in the
    // tracker or file list.
    dlg.OnRClickList(ListNotify{0, 0});
    EXPECT_EQ(Details(), shown);
    EXPECT_EQ(Column0(dlg.m_listFiles), files);
    EXPECT_TRUE(host.m_messageBoxes.empty());
    EXPECT_TRUE(host.m_modalCaptions.empty());
    EXPECT_TRUE(host.m_fileDialogs.empty());
}

TEST_F(MainDlgInteractTest, DoubleClickWithoutSelectionSendsNothing) {
    // The torrent names a tracker, so a missing query cannot be put down to having nobody to ask.
    // 70000 bytes make three pieces, which leaves free space below the rows.
    OpenMade({{"a.bin", 70000}}, 15, "-a http://127.0.0.1:9/announce");
    // Leftover text makes it visible that a double click without a selected piece empties both
    // fields.
    dlg.SetDlgItemText(IDC_EDIT_PIECE_HEX, "old");
    dlg.SetDlgItemText(IDC_EDIT_PIECE_URL, "old");
    int prepared = 0;
    // The hook is called when a query is being prepared, so a count of 0 shows that the double
    // click stopped before that point.
    dlg.m_onPrepareQuery = [&](CQuerySetup&) { ++prepared; };
    // Three pixels above the lower edge of the viewport is below the last row, so the double click
    // hits no item.
    QTest::mouseDClick(dlg.m_listPieces.GetView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(5, dlg.m_listPieces.GetView()->viewport()->height() - 3));
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(Text(IDC_EDIT_PIECE_HEX), "");
    EXPECT_EQ(Text(IDC_EDIT_PIECE_URL), "");
    EXPECT_TRUE(host.m_messageBoxes.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainDlgInteractTest, NoTrackerAtAllShowsAnEmptyBox) {
    OpenMade({{"a.bin", 70000}}, 15);
    ASSERT_EQ(dlg.m_torrent.m_strAnnounce, "");
    dlg.m_listPieces.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The field is saved and then emptied, so that finding the same text at the end proves that
    // the double click filled it in again.
    const CString hex = Text(IDC_EDIT_PIECE_HEX);
    dlg.SetDlgItemText(IDC_EDIT_PIECE_HEX, "");
    dlg.OnDblClkPieceList(ListNotify{1, 0});
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strText, "");
    EXPECT_EQ(host.m_messageBoxes[0].strCaption, "\xcc\xe1\xca\xbe");  // "提示"
    EXPECT_EQ(host.m_messageBoxes[0].type, MB_OK | MB_ICONERROR);
    // The box belongs to the window, and the wait cursor must be gone when the handler returns,
    // even though no query was sent.
    EXPECT_TRUE(host.m_messageBoxes[0].bOwned);
    EXPECT_TRUE(host.m_modalCaptions.empty());
    EXPECT_EQ(Text(IDC_EDIT_PIECE_HEX), hex);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainDlgInteractTest, TheAboutItemOpensTheAboutDialog) {
    CSystemMenu* menu = dlg.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<unsigned> ids = menu->GetItemIds();
    ASSERT_FALSE(ids.empty());
    // The about item was added after the platform's own items and the properties item, so it is
    // the last one.
    EXPECT_EQ(ids.back(), IDM_ABOUTBOX);
    EXPECT_EQ(menu->GetItemText(IDM_ABOUTBOX), CString(msg::kAboutMenuItem));
    const QList<QAction*> actions = menu->GetMenu()->actions();
    ASSERT_GE(actions.size(), 3);
    // The separator comes before the properties item, which stands right above this one.
    EXPECT_TRUE(actions[actions.size() - 3]->isSeparator());

    CString link;
    // Runs in place of the modal loop. The about dialog's controls can be read while it is open,
    // so the link text is copied out here before the answer ends it.
    host.m_onRunModal = [&](CDialog& about) {
        link = about.GetDlgItemText(IDC_ABOUT_LINK);
        return IDOK;
    };
    actions.back()->trigger();
    ASSERT_EQ(host.m_modalCaptions.size(), 1u);
    EXPECT_EQ(host.m_modalCaptions[0], CString(msg::kAboutCaption));
    EXPECT_NE(link, "");
    // The low four bits of a system command are the platform's own.
    dlg.OnSysCommand(IDM_ABOUTBOX | 0x3u, 0);
    // The count rises from 1 to 2: the handler masked out the low bits, still recognised the about
    // command and opened the dialog again.
    EXPECT_EQ(host.m_modalCaptions.size(), 2u);
    // Other commands keep their meaning: close ends the window.
    dlg.OnSysCommand(SC_CLOSE, 0);
    EXPECT_EQ(host.m_modalCaptions.size(), 2u);
    EXPECT_FALSE(dlg.GetWindow()->isVisible());
}
