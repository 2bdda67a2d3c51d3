// The main window showing real torrents made by mktorrent and transmission-create.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <climits>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <tuple>

#include "platform/codepage.h"
#include "platform/string_format.h"
#include "tests/torrent/bencode_writer.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text/format.h"
#include "text_messages.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "widgets/qt_text.h"

namespace fs = std::filesystem;

namespace {

// Every text field of the window that a load fills or clears.
const int kFields[] = {IDC_EDIT_ANNOUNCE,   IDC_EDIT_COMMENT,        IDC_EDIT_CREATION_DATE,
                       IDC_EDIT_CREATED_BY, IDC_EDIT_PIECE_LENGTH,   IDC_EDIT_PIECE_COUNT,
                       IDC_EDIT_NAME,       IDC_EDIT_PUBLISHER,      IDC_EDIT_PUBLISHER_URL,
                       IDC_EDIT_TRACKER,    IDC_EDIT_FILE_NAME,      IDC_EDIT_PIECE_HEX,
                       IDC_EDIT_PIECE_URL,  IDC_EDIT_FILE_PLACEMENT, IDC_EDIT_NODES};

// Paths are UTF-8 on disk, while the window takes and shows text in the ANSI code page. Both the
// inputs and the expected names pass through here.
CString PathText(const fs::path& path) {
    return Utf8ToAnsi(path.string());
}

// "Tue Dec 22 10:03:20 2026" (transmission-show, local time) as the window writes dates.
CString ShowDate(const std::string& shown) {
    // Zeroed first, because strptime sets just the fields that its format names.
    std::tm when{};
    // strptime returns null when the text does not fit the format. The result then cannot equal a
    // date, so the comparison fails and prints what was read.
    if (!strptime(shown.c_str(), "%a %b %d %H:%M:%S %Y", &when))
        return "unparsed: " + shown;
    // tm_year counts from 1900 and tm_mon from 0: December 2026 arrives as 126 and 11 and is
    // written as 2026-12.
    return FormatString("%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                        when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
}

// Gives each test a created window whose message boxes and file dialogs go to a recording host.
// Members are destroyed in reverse order, so the window goes first, while the host it points to
// and the directory still exist. Objects local to a test body die before the window does, so rows
// that point at them must be cleared by the test itself.
class MainDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        // Dates are shown in local time, so the zone is fixed before a torrent is loaded.
        UseShanghaiTime();
        dlg.SetModalHost(&host);
        ASSERT_TRUE(dlg.Create());
    }
    CString Text(int id) const { return dlg.GetDlgItemText(id); }
    // A snapshot by control id, for comparing the window before and after an action. The tracker
    // total and the path box are added by hand because kFields does not hold them.
    std::map<int, CString> AllFields() const {
        std::map<int, CString> fields;
        for (int id : kFields) fields[id] = Text(id);
        fields[IDC_STATIC_TRACKER_TOTAL] = Text(IDC_STATIC_TRACKER_TOTAL);
        fields[IDC_EDIT_PATH] = Text(IDC_EDIT_PATH);
        return fields;
    }
    // Takes the hashes as hex text in piece order and checks each row's number, its text and the
    // item data behind it.
    void ExpectPiecesMatch(const std::vector<std::string>& hashes) {
        // A failed ASSERT leaves this helper but not the calling test. It has to come first, since
        // the loop reads one row for each hash.
        ASSERT_EQ(dlg.m_listPieces.GetItemCount(), static_cast<int>(hashes.size()));
        for (size_t i = 0; i < hashes.size(); ++i) {
            const int row = static_cast<int>(i);
            EXPECT_EQ(dlg.m_listPieces.GetItemText(row, 0), FormatString("%03d", row));
            EXPECT_EQ(dlg.m_listPieces.GetItemText(row, 1), hashes[i]) << row;
            const std::optional<PieceHash> piece = dlg.m_listPieces.GetItemData(row);
            ASSERT_TRUE(piece);
            // Compares addresses, not bytes: the row must refer to the document's own buffer,
            // where each SHA-1 hash takes 20 bytes, so row 2 starts at offset 40. A row that held
            // a copy would fail here.
            EXPECT_EQ(piece->data(), dlg.m_torrent.m_info.m_pPieces.get() + 20 * i);
        }
    }

    TempDir dir;
    CRecordingModalHost host;
    CMainDlg dlg;
};

}  // namespace

TEST_F(MainDlgTest, StartsWithEmptyListsAndTheirColumns) {
    // One entry per column, so a list with two columns appears twice and its row count and style
    // are checked twice.
    struct Column {
        CListCtrl* list;
        int column;
        CString title;
        int width;
    } const columns[] = {
        {&dlg.m_listFiles, 0, msg::kColumnFileName, 430},
        {&dlg.m_listFiles, 1, msg::kColumnFileSize, 90},
        {&dlg.m_listPieces, 0, msg::kColumnPieceIndex, 40},
        {&dlg.m_listPieces, 1, msg::kColumnPieceHash, 260},
        {&dlg.m_listTrackers, 0, msg::kColumnTrackers, 400},
    };
    for (const Column& c : columns) {
        QTableView* view = c.list->GetView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(FromQString(view->model()->headerData(c.column, Qt::Horizontal).toString()),
                  c.title);
        EXPECT_EQ(view->horizontalHeader()->sectionSize(c.column), c.width);
        EXPECT_EQ(c.list->GetItemCount(), 0);
        EXPECT_EQ(c.list->GetExtendedStyle(), LVS_EX_FULLROWSELECT);
    }
    EXPECT_EQ(dlg.m_listTrackers.GetView()->model()->columnCount(), 1);
    // The file list borrows the image list that the icon list owns, so both sides must name the
    // same object. The piece list has no images.
    EXPECT_EQ(dlg.m_listFiles.GetImageList(LVSIL_SMALL), dlg.m_pIconList->m_pImageList.get());
    EXPECT_EQ(dlg.m_listPieces.GetImageList(LVSIL_SMALL), nullptr);
    EXPECT_EQ(Text(IDC_STATIC_TRACKER_TOTAL), CString(msg::kLabelTrackerTotalInitial));
    // BitTorrent peer ids are exactly 20 bytes long.
    EXPECT_EQ(dlg.m_strPeerId.size(), 20u);
    EXPECT_EQ(dlg.m_bSortAscending, 0);
    EXPECT_FALSE(dlg.m_hIcon.isNull());
    EXPECT_FALSE(dlg.GetWindow()->windowIcon().isNull());
}

TEST_F(MainDlgTest, ShowsAMultiFileTorrentWithChineseNames) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    dlg.OpenTorrent(PathText(f.torrent));
    ASSERT_TRUE(host.m_messageBoxes.empty());

    EXPECT_EQ(Text(IDC_EDIT_ANNOUNCE), "http://tracker.example/announce");
    EXPECT_EQ(Text(IDC_EDIT_CREATED_BY), "mktorrent 1.1");
    // The expected date, and the piece count below, are read from a tool's report on the same
    // torrent, so they do not repeat the window's own arithmetic.
    EXPECT_EQ(Text(IDC_EDIT_CREATION_DATE), ShowDate(ShowField(f.torrent, "Created on")));
    EXPECT_EQ(Text(IDC_EDIT_COMMENT), "multi comment");
    // The value in brackets is the length divided by 1024: 262144 / 1024 = 256.
    EXPECT_EQ(Text(IDC_EDIT_PIECE_LENGTH), "262144 (256 KB)");
    EXPECT_EQ(Text(IDC_EDIT_PIECE_COUNT), ShowField(f.torrent, "Piece Count"));
    EXPECT_EQ(Text(IDC_EDIT_NAME), PathText(f.content.filename()));
    EXPECT_EQ(Text(IDC_EDIT_PUBLISHER), "");
    EXPECT_EQ(Text(IDC_EDIT_NODES), "");
    EXPECT_EQ(Text(IDC_STATIC_TRACKER_TOTAL), FormatString(msg::kFormatTrackerTotal, 2));
    EXPECT_EQ(Text(IDC_STATIC_TRACKER_TOTAL), "\xd7\xdc\xbc\xc6: 2");  // the GBK bytes of the label
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 2);
    EXPECT_EQ(dlg.m_listTrackers.GetItemText(0, 0), "http://tracker.example/announce");
    EXPECT_EQ(dlg.m_listTrackers.GetItemText(1, 0), "udp://tracker.example:6969/announce");
    EXPECT_EQ(dlg.m_listTrackers.GetItemData(0), 0u);

    // File rows: one per entry in document order, the entry as item data.
    const auto& entries = dlg.m_torrent.m_info.m_listEntries;
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 6);
    ASSERT_EQ(entries.size(), 6u);
    // Names are gathered in a set, so the check does not depend on the order in which the files
    // were put into the torrent. The paths in onDisk do keep that order, because the piece hashes
    // below need it.
    std::set<CString> names;
    std::vector<fs::path> onDisk;
    for (int row = 0; row < 6; ++row) {
        const CFileEntry* entry = entries[static_cast<size_t>(row)].get();
        EXPECT_EQ(dlg.m_listFiles.GetItemData(row), entry);
        EXPECT_EQ(dlg.m_listFiles.GetItemText(row, 0), entry->m_strPath);
        EXPECT_EQ(dlg.m_listFiles.GetItemText(row, 1), FormatFileSize(entry->m_nLength));
        names.insert(entry->m_strPath);
        // Entry paths hold code page 936 bytes, so they are decoded and written as UTF-8 again to
        // find the file on disk.
        onDisk.push_back(f.content / EncodeUtf8(DecodeCp936(entry->m_strPath)));
        EXPECT_EQ(entry->m_nLength, static_cast<std::int64_t>(fs::file_size(onDisk.back())));
    }
    // The escapes are the UTF-8 bytes of the Chinese names; PathText turns them into the bytes the
    // entries hold.
    const std::set<CString> expectedNames = {
        PathText("\xe8\xaf\xb4\xe6\x98\x8e.txt"),
        PathText("\xe8\xa7\x86\xe9\xa2\x91/\xe7\x94\xb5\xe5\xbd\xb1.mkv"),
        PathText("\xe6\x96\x87\xe6\xa1\xa3.pdf"),
        PathText("\xe5\x8e\x8b\xe7\xbc\xa9\xe5\x8c\x85.zip"),
        "Setup.EXE",
        "README"};
    EXPECT_EQ(names, expectedNames);

    // Image indexes: 1 for the executable, 0 for the unknown type, a cached image otherwise.
    std::map<CString, int> images;
    // Keyed by name because the row of a given file is not fixed.
    for (int row = 0; row < 6; ++row)
        images[dlg.m_listFiles.GetItemText(row, 0)] = dlg.m_listFiles.GetItemImage(row);
    EXPECT_EQ(images["Setup.EXE"], 1);
    EXPECT_EQ(images["README"], 0);
    EXPECT_EQ(images[PathText("\xe8\xaf\xb4\xe6\x98\x8e.txt")],
              dlg.m_pIconList->Find("txt")->m_nImage);
    for (const char* ext : {"txt", "mkv", "pdf", "zip"})
        EXPECT_GE(dlg.m_pIconList->Find(ext)->m_nImage, 2) << ext;
    EXPECT_EQ(dlg.m_pIconList->Find("EXE"), nullptr);  // the exe rule asks nobody
    // Images 0 and 1 are there for unknown types and executables. The txt, mkv, pdf and zip types
    // add one each, which makes 6; README falls back to 0 and adds none.
    EXPECT_EQ(dlg.m_pIconList->m_pImageList->GetImageCount(), 6);
    // The position of an entry is also its row, as the loop above has checked, so the distance
    // from the first entry gives the row of Setup.EXE.
    EXPECT_EQ(dlg.m_listFiles.GetItemText(
                  static_cast<int>(std::distance(
                      entries.begin(),
                      std::find_if(entries.begin(), entries.end(),
                                   [](const auto& e) { return e->m_strPath == "Setup.EXE"; }))),
                  1),
              "2.00 KB");

    // Pieces are cut from all files joined in torrent order, and one piece may span two files, so
    // the paths must be passed in row order.
    ExpectPiecesMatch(PieceHashes(onDisk, 262144));
}

TEST_F(MainDlgTest, ShowsASingleFileTorrentWithNodes) {
    const fs::path made = MakeSingleFileTorrent(dir.Path(), 40000, 16);
    // Nodes [["a", 6881], ["b"]] spliced in front of the keys transmission-create wrote.
    std::ifstream in(made, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Position 1 is a place for a new key only if the file opens with a dictionary.
    ASSERT_EQ(bytes.front(), 'd');
    // Goes right after the opening d, ahead of announce, so the keys are no longer in sorted order
    // and the load must cope with that. The second node has no port, which the window shows as 0.
    bytes.insert(1, "5:nodesll1:ai6881eel1:bee");
    const fs::path torrent = dir.Path() / "nodes.torrent";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the window opens it.
    std::ofstream(torrent, std::ios::binary) << bytes;

    dlg.OpenTorrent(PathText(torrent));
    ASSERT_TRUE(host.m_messageBoxes.empty());
    EXPECT_EQ(Text(IDC_EDIT_NODES), "a:6881; b:0");
    EXPECT_EQ(Text(IDC_EDIT_ANNOUNCE), "http://t1.example/announce");
    EXPECT_EQ(Text(IDC_EDIT_CREATED_BY), ShowField(made, "Created by"));
    EXPECT_EQ(Text(IDC_EDIT_CREATION_DATE), ShowDate(ShowField(made, "Created on")));
    EXPECT_EQ(Text(IDC_EDIT_COMMENT), "single comment");
    EXPECT_EQ(Text(IDC_EDIT_PIECE_LENGTH), "16384 (16 KB)");
    // 40000 bytes fill two pieces of 16384, and the remaining 7232 bytes make a third.
    EXPECT_EQ(Text(IDC_EDIT_PIECE_COUNT), "3");
    EXPECT_EQ(Text(IDC_EDIT_NAME), "data.bin");
    // The expected count comes from the loaded document, so this checks that the list and the
    // label agree with it, not how many trackers the tool wrote.
    const int trackers = static_cast<int>(dlg.m_torrent.m_arrAnnounceList.size());
    EXPECT_EQ(dlg.m_listTrackers.GetItemCount(), trackers);
    EXPECT_EQ(Text(IDC_STATIC_TRACKER_TOTAL), FormatString(msg::kFormatTrackerTotal, trackers));
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 1);
    EXPECT_EQ(dlg.m_listFiles.GetItemText(0, 0), "data.bin");
    // 40000 / 1024 = 39.0625, shown with two decimals.
    EXPECT_EQ(dlg.m_listFiles.GetItemText(0, 1), "39.06 KB");
    EXPECT_EQ(dlg.m_listFiles.GetItemImage(0), dlg.m_pIconList->Find("bin")->m_nImage);
    ExpectPiecesMatch(PieceHashes({dir.Path() / "data.bin"}, 16384));
}

TEST_F(MainDlgTest, PieceNumbersGrowPastThreeDigits) {
    // 1001 full pieces and 5 bytes over make 1002 pieces, so the last row is 1001. Three digits
    // are a minimum width, not a limit: row 5 is padded to 005, while row 1000 takes four.
    const fs::path torrent = MakeSingleFileTorrent(dir.Path(), 1001 * 16384 + 5, 16);
    dlg.OpenTorrent(PathText(torrent));
    ASSERT_EQ(dlg.m_listPieces.GetItemCount(), 1002);
    EXPECT_EQ(Text(IDC_EDIT_PIECE_COUNT), "1002");
    EXPECT_EQ(dlg.m_listPieces.GetItemText(5, 0), "005");
    EXPECT_EQ(dlg.m_listPieces.GetItemText(999, 0), "999");
    EXPECT_EQ(dlg.m_listPieces.GetItemText(1000, 0), "1000");
    // Even the 5-byte last piece has a full hash: 20 bytes, two hex digits each.
    EXPECT_EQ(dlg.m_listPieces.GetItemText(1001, 1).size(), 40u);
}

TEST_F(MainDlgTest, HandMadeEdgeCases) {
    // 45 bytes of pieces (two whole hashes and 5 bytes over), piece length 1000, no date,
    // no announce-list.
    const std::string pieces(45, '\x11');
    // The counts in front of the strings must match their bytes: 45 for the pieces and 12 for the
    // words "piece length".
    const std::string bytes =
        "d4:infod6:lengthi10e4:name1:x12:piece lengthi1000e6:pieces45:" + pieces + "ee";
    const fs::path torrent = dir.Path() / "short-pieces.torrent";
    std::ofstream(torrent, std::ios::binary) << bytes;
    dlg.OpenTorrent(PathText(torrent));
    ASSERT_TRUE(host.m_messageBoxes.empty());
    // Whole hashes count and the rest is dropped: 45 / 20 = 2, with 5 bytes left over.
    EXPECT_EQ(Text(IDC_EDIT_PIECE_COUNT), "2");
    // The division is by whole numbers, so 1000 / 1024 gives 0.
    EXPECT_EQ(Text(IDC_EDIT_PIECE_LENGTH), "1000 (0 KB)");
    // With no date in the torrent the value is 0, shown as the start of 1970 in local time.
    EXPECT_EQ(Text(IDC_EDIT_CREATION_DATE), "1970-01-01 08:00:00");  // UTC+8
    EXPECT_EQ(Text(IDC_STATIC_TRACKER_TOTAL), FormatString(msg::kFormatTrackerTotal, 0));
    ASSERT_EQ(dlg.m_listPieces.GetItemCount(), 2);
    EXPECT_EQ(dlg.m_listPieces.GetItemText(1, 0), "001");
    // Each byte 0x11 is written as "11", so 20 bytes give 40 ones.
    EXPECT_EQ(dlg.m_listPieces.GetItemText(1, 1), CString(40, '1'));
    // Sizes below 1024 are shown as the plain number and a space, with no unit.
    EXPECT_EQ(dlg.m_listFiles.GetItemText(0, 1), "10 ");
}

TEST(CreationDate, LocalTimeOfTheSignedValue) {
    UseShanghaiTime();
    struct Case {
        std::int32_t seconds;
        const char* shown;
    } const cases[] = {
        {1625187900, "2021-07-02 09:05:00"},
        {0, "1970-01-01 08:00:00"},   // a torrent without a date
        {-1, "1970-01-01 07:59:59"},  // negative values are instants before 1970
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCreationDate(c.seconds), c.shown) << c.seconds;
    // The lowest 32-bit value falls in December 1901. The date tool supplies the expected text, so
    // the zone rules for that year come from the system and not from a constant here.
    const std::string oldest =
        RunTool("date -d @" + std::to_string(INT_MIN) + " '+%Y-%m-%d %H:%M:%S'");
    // The tool ends its output with a line break, which is added here to match.
    EXPECT_EQ(FormatCreationDate(INT_MIN) + "\n", oldest);
}

TEST_F(MainDlgTest, FileRowRules) {
    // The extension is whatever follows the last dot, even across a path separator, so this entry
    // is looked up as "b\c".
    CFileEntry dotted{0, "a.b\\c", "", 1};
    CFileEntry upperExe{1, "dir/Setup.EXE", "", 2};
    // A name without a dot is looked up whole, as "README". Its size, 1023, is the largest that is
    // still shown without a unit.
    CFileEntry noDot{2, "README", "", 1023};
    for (CFileEntry* e : {&dotted, &upperExe, &noDot}) dlg.AddFileRow(e);
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 3);
    EXPECT_NE(dlg.m_pIconList->Find("b\\c"), nullptr);
    // The exe rule ignores case and gives image 1 without a lookup, so the icon list has no entry
    // for it.
    EXPECT_EQ(dlg.m_pIconList->Find("EXE"), nullptr);
    EXPECT_NE(dlg.m_pIconList->Find("README"), nullptr);
    // A type that is looked up but has no icon of its own keeps its entry in the icon list and
    // shows image 0.
    EXPECT_EQ(dlg.m_listFiles.GetItemImage(0), 0);
    EXPECT_EQ(dlg.m_listFiles.GetItemImage(1), 1);
    EXPECT_EQ(dlg.m_listFiles.GetItemImage(2), 0);
    EXPECT_EQ(dlg.m_listFiles.GetItemText(2, 1), "1023 ");
    EXPECT_EQ(dlg.m_listFiles.GetItemData(1), &upperExe);
    // The entries are locals and die before the fixture's window, so the rows pointing at them are
    // removed here.
    dlg.ClearDisplay();
}

// Adds the same entries to two windows, in bulk to one and row by row to the other, and expects
// the same item data, images and order of icon lookups.
TEST_F(MainDlgTest, FileRowsAppendedAtOnceAreTheRowsAddedOneByOne) {
    // Repeated and case-changed extensions, the exe rule and names without a dot, in a short
    // list and in one long enough to be read in slices side by side, with types first used
    // in later slices: the images must be numbered as the rows one by one number them.
    const auto pathOf = [](size_t i, size_t count) -> std::string {
        static const char* const kShort[] = {"a.b\\c", "dir/Setup.EXE", "README", "x.txt",
                                             "y.TXT",  "z.exe",         "x.txt",  "v2/README",
                                             "readme", "w.Txt"};
        if (count <= std::size(kShort))
            return kShort[i];
        // ZIP and pdf repeat types seen earlier, ZIP in another case, while mkv and png appear for
        // the first time in the last part of the list.
        static const char* const kLate[] = {"mkv", "ZIP", "pdf", "png", "exe"};
        const std::string n = "f" + std::to_string(i) + ".";
        // For 100000 entries, rows 0 to 39999 are txt, rows 40000 to 69999 alternate between pdf
        // (even) and zip (odd), and the rest cycle through kLate.
        if (i < count * 4 / 10)
            return n + "txt";
        if (i < count * 7 / 10)
            return n + (i % 2 ? "zip" : "pdf");
        return n + kLate[i % std::size(kLate)];
    };
    for (const size_t count : {size_t{10}, size_t{100000}}) {
        CFileEntryList entries;
        for (size_t i = 0; i < count; ++i) {
            CFileEntry& entry = entries.Add();
            entry.m_nIndex = static_cast<int>(i);
            entry.m_strPath = entries.AddText(pathOf(i, count));
        }
        // Declared after the entries, so this window is destroyed before the entries its rows
        // point to.
        CMainDlg single;
        single.SetModalHost(&host);
        ASSERT_TRUE(single.Create());
        dlg.AddFileRows(entries);
        // Both windows get the very same entry objects, so the item data can be compared by
        // address below.
        for (const auto& entry : entries) single.AddFileRow(entry.get());
        ASSERT_EQ(dlg.m_listFiles.GetItemCount(), static_cast<int>(count));
        ASSERT_EQ(single.m_listFiles.GetItemCount(), static_cast<int>(count));
        // ASSERT stops at the first row that differs; otherwise one early slip in the numbering
        // could report tens of thousands of rows.
        for (int row = 0; row < static_cast<int>(count); ++row) {
            ASSERT_EQ(dlg.m_listFiles.GetItemData(row), single.m_listFiles.GetItemData(row));
            ASSERT_EQ(dlg.m_listFiles.GetItemImage(row), single.m_listFiles.GetItemImage(row))
                << pathOf(static_cast<size_t>(row), count);
        }
        std::vector<CString> asked, askedSingly;
        // The icon list keeps its entries in the order the types were first looked up, so equal
        // sequences mean that both ways asked for the same types in the same order.
        for (const auto& e : dlg.m_pIconList->m_entries) asked.push_back(e->m_strExt);
        for (const auto& e : single.m_pIconList->m_entries) askedSingly.push_back(e->m_strExt);
        EXPECT_EQ(asked, askedSingly);
        if (count == 10) {
            EXPECT_EQ(dlg.m_listFiles.GetItemImage(1), 1);
            EXPECT_EQ(dlg.m_listFiles.GetItemImage(9), dlg.m_pIconList->Find("txt")->m_nImage);
        } else {
            // Row 40000 is even, so pdf comes before zip. From row 70000 on, mkv and png are new,
            // ZIP counts as zip, and exe is never looked up.
            EXPECT_EQ(asked, (std::vector<CString>{"txt", "pdf", "zip", "mkv", "png"}));
        }
        // The fixture's window outlives this round's entries, so its rows must go before the
        // entries do.
        dlg.ClearDisplay();
        // The next list starts from a fresh icon list, as a fresh window would.
        dlg.m_listFiles.SetImageList(nullptr, LVSIL_SMALL);
        // The file list was detached first because replacing the icon list destroys the image list
        // it was using.
        dlg.m_pIconList = std::make_unique<CFileIconList>();
        dlg.m_listFiles.SetImageList(dlg.m_pIconList->m_pImageList.get(), LVSIL_SMALL);
    }
}

TEST_F(MainDlgTest, AFailedLoadShowsTheBox) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    const fs::path junk = dir.Path() / "junk.torrent";
    std::ofstream(junk) << "this is not bencode";
    // One path cannot be opened and the other opens but does not parse; the user sees the same box
    // for both.
    for (const fs::path& file : {dir.Path() / "missing.torrent", junk}) {
        dlg.OpenTorrent(PathText(f.torrent));
        // Drops whatever the good load may have recorded, so the count below belongs to the
        // failing load alone.
        host.m_messageBoxes.clear();
        dlg.OpenTorrent(PathText(file));
        ASSERT_EQ(host.m_messageBoxes.size(), 1u) << file;
        EXPECT_EQ(host.m_messageBoxes[0].strText, CString(msg::kParseFailed));
        EXPECT_EQ(host.m_messageBoxes[0].strCaption, CString(msg::kPrompt));
        // The same caption as literal GBK bytes, which also pins down the encoding of the
        // constant.
        EXPECT_EQ(host.m_messageBoxes[0].strCaption, "\xcc\xe1\xca\xbe");
        EXPECT_EQ(host.m_messageBoxes[0].type, MB_OK | MB_ICONERROR);
        EXPECT_TRUE(host.m_messageBoxes[0].bOwned);
    }
}

namespace {

// Everything the window shows: the text of every control that has an id, and every row of
// the three lists with its texts, image and item data.
struct WindowState {
    std::map<int, CString> texts;
    // For each list id, the rows in order: text of column 0, text of column 1, image index and
    // item data.
    std::map<int, std::vector<std::tuple<CString, CString, int, ItemData>>> rows;
    // Compares both maps member by member, item data included, so rows rebuilt around other data
    // differ even when their texts are equal.
    bool operator==(const WindowState&) const = default;
};

WindowState StateOf(const CMainDlg& d) {
    WindowState state;
    for (const ControlTemplate& c : d.GetTemplate().controls)
        if (c.id != IDC_STATIC)
            state.texts[c.id] = d.GetDlgItemText(c.id);
    // The lists go through base class pointers, so the data of each row comes back as the common
    // ItemData type and fits one tuple.
    for (const auto& [id, list] : std::initializer_list<std::pair<int, const CListCtrl*>>{
             {IDC_LIST_FILES, &d.m_listFiles},
             {IDC_LIST_PIECES, &d.m_listPieces},
             {IDC_LIST_TRACKERS, &d.m_listTrackers}}) {
        auto& rows = state.rows[id];
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.emplace_back(list->GetItemText(row, 0), list->GetItemText(row, 1),
                              list->GetItemImage(row), list->GetItemData(row));
    }
    return state;
}

// Lists just the differences, for the failure message. Both states must hold the same ids, since
// at() throws on a missing one; states taken from windows of the same template do.
std::string Describe(const WindowState& got, const WindowState& want) {
    std::string out;
    for (const auto& [id, text] : want.texts)
        if (got.texts.at(id) != text)
            out +=
                FormatString("%d: [%s], want [%s]\n", id, got.texts.at(id).c_str(), text.c_str());
    for (const auto& [id, rows] : want.rows)
        if (got.rows.at(id) != rows)
            out += FormatString("list %d: %d rows, want %d\n", id,
                                static_cast<int>(got.rows.at(id).size()),
                                static_cast<int>(rows.size()));
    return out;
}

}  // namespace

// A failed load clears the display only when the file was opened and its parse changed the
// document; a path that cannot be opened leaves every control as it was.
TEST_F(MainDlgTest, FailedLoadsLeaveTheDisplayTrue) {
    using namespace bencode_writer;
    // Writes the bytes unchanged and returns the path as window text. The temporary stream closes
    // the file before the path is used.
    auto write = [&](const char* name, const std::string& bytes) {
        const fs::path file = dir.Path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return PathText(file);
    };
    // Every field of the window filled, the publisher's two included.
    const CString full = write(
        "full.torrent",
        Dict({{"announce", Str("http://a.example/announce")},
              {"announce-list", List({List({Str("http://b.example/")}), List({Str("udp://c:1")})})},
              {"comment", Str("note")},
              {"created by", Str("maker 1")},
              {"creation date", Int(1625187900)},
              {"info",
               Dict({{"files",
                      List({Dict({{"length", Int(300)}, {"path", List({Str("d"), Str("a.txt")})}}),
                            Dict({{"length", Int(9)}, {"path", List({Str("b")})}})})},
                     {"name", Str("full")},
                     {"piece length", Int(256)},
                     {"pieces", Str(std::string(40, '\x07'))},
                     {"publisher", Str("pub")},
                     {"publisher-url", Str("http://pub.example/")}})},
              {"nodes", List({List({Str("n1"), Int(6881)})})}}));
    // An empty dictionary: it loads without a failure box but leaves the document with no content.
    const CString empty = write("de.torrent", "de");
    // Well-formed bencode, but the outermost value is a list and not a dictionary, so the file
    // opens and the load then fails.
    const CString broken = write("broken.torrent", "l1:ae");
    const CString missing = PathText(dir.Path() / "missing.torrent");
    const CString folder = PathText(dir.Path());

    const WindowState fresh = StateOf(dlg);
    // A cleared window differs from a fresh one in a single control: the tracker total is empty
    // and no longer shows its initial label.
    WindowState cleared = fresh;
    cleared.texts[IDC_STATIC_TRACKER_TOTAL] = "";

    struct Case {
        const char* what;
        std::optional<CString> first;  // none: a fresh window
        CString failing;
        // True just for the case where a file that opens but fails to parse follows a document
        // with content.
        bool clears;  // else every control stays as the first load left it
    } const cases[] = {
        {"full then broken", full, broken, true},
        {"full then missing", full, missing, false},
        {"full then a folder", full, folder, false},
        {"fresh then missing", std::nullopt, missing, false},
        {"fresh then a folder", std::nullopt, folder, false},
        {"de then missing", empty, missing, false},
        {"de then broken: the document was empty and still is", empty, broken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own window, so nothing shown in one case can carry over to the next.
        CMainDlg window;
        window.SetModalHost(&host);
        ASSERT_TRUE(window.Create());
        host.m_messageBoxes.clear();
        if (c.first)
            window.OpenTorrent(*c.first);
        // The first load, even of the empty dictionary, must raise no box, or the count of one
        // below would not belong to the failing load.
        ASSERT_TRUE(host.m_messageBoxes.empty());
        const WindowState before = StateOf(window);
        // An empty optional never equals a value, so the cases with a fresh window skip this. The
        // checks make sure there is something on display for the failing load to clear.
        if (c.first == full) {
            ASSERT_EQ(before.texts.at(IDC_EDIT_PUBLISHER), "pub");
            ASSERT_EQ(before.texts.at(IDC_EDIT_PUBLISHER_URL), "http://pub.example/");
            ASSERT_EQ(before.texts.at(IDC_EDIT_NODES), "n1:6881");
            ASSERT_EQ(before.rows.at(IDC_LIST_FILES).size(), 2u);
        }
        window.OpenTorrent(c.failing);
        ASSERT_EQ(host.m_messageBoxes.size(), 1u);
        EXPECT_EQ(host.m_messageBoxes[0].strText, CString(msg::kParseFailed));
        // A document that kept the old content would still be shown; this one empties it.
        const bool emptied = window.m_torrent.m_info.m_pPieces == nullptr;
        // The display must follow the document: it is cleared when the failed parse emptied the
        // content, and otherwise stays exactly as it was before the call.
        const WindowState& want = c.clears && emptied ? cleared : before;
        const WindowState got = StateOf(window);
        // The states are compared inside EXPECT_TRUE so that a failure prints the short list of
        // differences.
        EXPECT_TRUE(got == want) << Describe(got, want);
    }
}

TEST_F(MainDlgTest, ASecondLoadLeavesNothingOfTheFirst) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    dlg.OpenTorrent(PathText(f.torrent));
    // What selecting rows would have shown.
    for (int id : {IDC_EDIT_TRACKER, IDC_EDIT_FILE_NAME, IDC_EDIT_FILE_PLACEMENT,
                   IDC_EDIT_PIECE_HEX, IDC_EDIT_PIECE_URL})
        dlg.SetDlgItemText(id, "old");
    // The next torrent has a single row, so row 2 will no longer exist and its selection must go
    // with it.
    dlg.m_listFiles.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);

    const fs::path single = MakeSingleFileTorrent(dir.Path(), 40000, 16);
    dlg.OpenTorrent(PathText(single));
    for (int id : {IDC_EDIT_TRACKER, IDC_EDIT_FILE_NAME, IDC_EDIT_FILE_PLACEMENT,
                   IDC_EDIT_PIECE_HEX, IDC_EDIT_PIECE_URL})
        EXPECT_EQ(Text(id), "") << id;
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 1);
    // -1 means that no row is selected.
    EXPECT_EQ(dlg.m_listFiles.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(dlg.m_listPieces.GetItemCount(), 3);
    // The first torrent's trackers are on tracker.example and the second's are not, so a match
    // would be a row left over.
    for (int row = 0; row < dlg.m_listTrackers.GetItemCount(); ++row)
        EXPECT_EQ(dlg.m_listTrackers.GetItemText(row, 0).find("tracker.example"), CString::npos);
    EXPECT_EQ(Text(IDC_EDIT_NAME), "data.bin");
    EXPECT_EQ(Text(IDC_EDIT_COMMENT), "single comment");
    EXPECT_EQ(Text(IDC_EDIT_PIECE_LENGTH), "16384 (16 KB)");
}

TEST_F(MainDlgTest, BrowseCancelledChangesNothing) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    // Set before the load: OpenTorrent leaves the path box alone, so the typed text must still be
    // there at the end.
    dlg.SetDlgItemText(IDC_EDIT_PATH, "typed");
    dlg.OpenTorrent(PathText(f.torrent));
    const std::map<int, CString> shown = AllFields();
    // One prepared answer without a value stands for a cancelled dialog.
    host.m_fileAnswers = {std::nullopt};
    dlg.OnBrowse();
    ASSERT_EQ(host.m_fileDialogs.size(), 1u);
    const FileDialogRequest& request = host.m_fileDialogs[0];
    EXPECT_TRUE(request.bOpen);
    // The filter is pairs of label and pattern separated by bars, ended by a double bar.
    EXPECT_EQ(request.strFilter, "*.torrent|*.torrent|*.*|*.*||");
    EXPECT_EQ(request.flags, OFN_HIDEREADONLY);
    EXPECT_EQ(request.strDefExt, "");
    EXPECT_EQ(request.strFileName, "");
    EXPECT_EQ(AllFields(), shown);
    EXPECT_EQ(Text(IDC_EDIT_PATH), "typed");
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 6);
    EXPECT_TRUE(host.m_messageBoxes.empty());
}

TEST_F(MainDlgTest, TheBrowseButtonLoadsTheChosenFile) {
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    host.m_fileAnswers = {PathText(f.torrent)};
    // click() runs the connected handler before it returns, so the results can be checked at once.
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_BUTTON_BROWSE))->click();
    // Choosing a file also fills the path box, which OpenTorrent by itself does not do.
    EXPECT_EQ(Text(IDC_EDIT_PATH), PathText(f.torrent));
    EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 6);
    EXPECT_EQ(Text(IDC_EDIT_NAME), PathText(f.content.filename()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the wait cursor is off again
}

// The file named at the start is read and parsed beside the window's own start, and shown
// once the window runs, as if it were opened then: the same fields and rows, or the failure
// box. A file opened before the window runs does not stop the start file from showing.
TEST(MainDlgStartFile, ShowsOnceTheWindowRunsAsIfOpenedThen) {
    EnsureQtApp();
    UseShanghaiTime();
    TempDir dir;
    const MultiFileFixture f = MakeMultiFileTorrent(dir.Path());
    const fs::path single = MakeSingleFileTorrent(dir.Path(), 40000, 16);
    CRecordingModalHost referenceHost;
    CMainDlg reference;
    reference.SetModalHost(&referenceHost);
    ASSERT_TRUE(reference.Create());
    // OpenChosenFile, not OpenTorrent, because the path box is part of the comparison.
    reference.OpenChosenFile(f.torrent);
    // Puts the texts and the three row counts into one list, so a single comparison covers both.
    const auto fields = [](const CMainDlg& d) {
        std::vector<CString> texts;
        for (int id : kFields) texts.push_back(d.GetDlgItemText(id));
        texts.push_back(d.GetDlgItemText(IDC_EDIT_PATH));
        texts.push_back(FormatString("%d %d %d", d.m_listFiles.GetItemCount(),
                                     d.m_listPieces.GetItemCount(),
                                     d.m_listTrackers.GetItemCount()));
        return texts;
    };
    struct Case {
        const char* note;
        fs::path start;
        bool openAnotherFirst;
    };
    const Case cases[] = {{"start file", f.torrent, false},
                          {"another file opened first", f.torrent, true},
                          {"missing start file", dir.Path() / "missing.torrent", false}};
    for (const Case& c : cases) {
        CRecordingModalHost host;
        CMainDlg dlg;
        dlg.SetModalHost(&host);
        // Set before Create, so the start file is already named when the window is built.
        dlg.OpenWhenShown(c.start);
        ASSERT_TRUE(dlg.Create()) << c.note;
        if (c.openAnotherFirst)
            dlg.OpenTorrent(single);
        else
            EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0) << c.note;  // not before it runs
        // The start file is shown from the event loop, so nothing appears until pending events are
        // handled. When another file was opened first, this is where the start file replaces it.
        QCoreApplication::processEvents();
        if (c.start == f.torrent) {
            EXPECT_TRUE(host.m_messageBoxes.empty()) << c.note;
            // Equal fields also show that nothing is left of the file opened first, its row counts
            // included.
            EXPECT_EQ(fields(dlg), fields(reference)) << c.note;
        } else {
            // The failure, too, is reported once the events run: one box, and the file list stays
            // empty.
            ASSERT_EQ(host.m_messageBoxes.size(), 1u) << c.note;
            EXPECT_EQ(host.m_messageBoxes[0].strText, CString(msg::kParseFailed));
            EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
        }
    }
}
