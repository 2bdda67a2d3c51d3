// The torrent properties dialog reached from the shown main window (Ctrl+I, the system menu
// and its Alt mnemonic), filled from real v1, v2 and hybrid torrents; what it says when the
// loaded file is gone, changed or not well-formed; and the alternative-tracker double-click
// where no v1 info hash exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/string_format.h"
#include "tests/torrent/libtorrent_oracle.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text/format.h"
#include "text_messages.h"
#include "ui/main_dlg.h"
#include "ui/properties_dlg.h"
#include "ui/resource.h"
#include "widgets/qt_text.h"

namespace fs = std::filesystem;

namespace {

// The text controls copied at each showing. The copy button is left out because its enabled state
// is kept separately in copyEnabled.
constexpr int kFields[] = {IDC_PROPS_KIND,        IDC_PROPS_HASH_V1,    IDC_PROPS_HASH_V2,
                           IDC_PROPS_MAGNET,      IDC_PROPS_PRIVATE,    IDC_PROPS_SOURCE,
                           IDC_PROPS_WEB_SEEDS,   IDC_PROPS_TOTAL_SIZE, IDC_PROPS_FILE_COUNT,
                           IDC_PROPS_PIECE_COUNT, IDC_PROPS_PIECES_NOTE};

// Goes into the generated torrent and is also the expected text of the web seed field, so both
// uses have to stay the same string.
const std::string kSeed = "http://seed.example/files";

// Opens the main window with a host that takes the place of the modal loop. Whenever a dialog is
// run, the hook copies its texts into fields, and the tests read them through Field after the
// dialog has gone. The flow is MakeLibtorrent, Open, some way of opening the properties dialog,
// then Field.
class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        dlg.SetModalHost(&host);
        host.m_onRunModal = [this](CDialog& shown) {
            // Cleared at each showing, so Field answers for the latest dialog and not for an
            // earlier one.
            fields.clear();
            for (int id : kFields) fields[id] = shown.GetDlgItemText(id);
            auto* copy = qobject_cast<QPushButton*>(shown.GetDlgItem(IDC_PROPS_COPY_MAGNET));
            // A missing button counts as disabled, so the tests that expect true also prove that
            // the button exists.
            copyEnabled = copy && copy->isEnabled();
            // Runs after the snapshot, so what it does to the dialog cannot change the recorded
            // fields.
            if (onShown)
                onShown(shown);
            // Returned without entering the dialog's own loop, so a showing ends at once and needs
            // no closing click.
            return IDCANCEL;
        };
        ASSERT_TRUE(dlg.Create());
        dlg.GetWindow()->show();
        dlg.GetWindow()->activateWindow();
        // Key presses for window shortcuts need an active window in Qt, so the tests wait for
        // activation before sending any.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.GetWindow()));
    }

    // A folder of two files made into a torrent by libtorrent's creator.
    fs::path MakeLibtorrent(const char* kind) {
        // 80000 bytes at a piece length of 16384 fill four pieces and 14464 bytes of a fifth. That
        // uneven end is what makes a hybrid torrent need padding before b.txt. Together with its 5
        // bytes the content comes to 80005.
        WriteContent(dir.Path() / "content" / "a.bin", 80000, 1);
        WriteContent(dir.Path() / "content" / "sub" / "b.txt", 5, 2);
        const fs::path out = dir.Path() / (std::string(kind) + ".torrent");
        RunOracle(dir.Path(),
                  {"make", kind, (dir.Path() / "content").string(), out.string(), "16384",
                   "tracker=http://127.0.0.1:1/announce", "tracker=udp://127.0.0.1:2", "private",
                   "source=SRC", "seed=" + kSeed});
        return out;
    }

    // Also requires that no message box is recorded, so a test that has caused boxes must clear
    // them before calling this. A failed assertion here leaves this helper but not the calling
    // test.
    void Open(const fs::path& torrent) {
        dlg.OpenTorrent(Utf8ToAnsi(torrent.string()));
        ASSERT_TRUE(host.m_messageBoxes.empty());
    }

    // The marker text keeps "no dialog was shown" apart from a field that was shown empty.
    CString Field(int id) const {
        const auto found = fields.find(id);
        return found == fields.end() ? CString("<not shown>") : found->second;
    }

    TempDir dir;
    // Declared before dlg, which holds a pointer to it. Members are destroyed in reverse order, so
    // the host outlives the window.
    CRecordingModalHost host;
    CMainDlg dlg;
    std::map<int, CString> fields;
    bool copyEnabled = false;
    std::function<void(CDialog&)> onShown;
};

}  // namespace

TEST_F(PropertiesTest, CtrlIShowsAHybridTorrentAsLibtorrentReadsIt) {
    const fs::path torrent = MakeLibtorrent("hybrid");
    const OracleLines oracle = RunOracle(dir.Path(), {"show", torrent.string()});
    Open(torrent);
    CString copied;
    onShown = [&](CDialog& shown) {
        // Emptied first, so the text read back can only come from the click on the copy button.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(shown.GetDlgItem(IDC_PROPS_COPY_MAGNET), Qt::LeftButton);
        copied = FromQString(QGuiApplication::clipboard()->text());
    };
    QTest::keyClick(dlg.GetWindow(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(host.m_modalCaptions, std::vector<CString>{CString(msg::kPropsCaption)});

    EXPECT_EQ(Field(IDC_PROPS_KIND), msg::kPropsKindHybrid);
    EXPECT_EQ(Field(IDC_PROPS_HASH_V1), oracle.find("v1")->second);
    EXPECT_EQ(Field(IDC_PROPS_HASH_V2), oracle.find("v2")->second);
    const CString magnet = Field(IDC_PROPS_MAGNET);
    // Both hashes come from the oracle, v1 before v2, and the trackers follow in torrent order.
    // Inside a tracker address ":" becomes %3A and "/" becomes %2F, while dots and digits stay as
    // they are.
    EXPECT_EQ(magnet, "magnet:?xt=urn:btih:" + oracle.find("v1")->second + "&xt=urn:btmh:1220" +
                          oracle.find("v2")->second +
                          "&dn=content&tr=http%3A%2F%2F127.0.0.1%3A1%2Fannounce" +
                          "&tr=udp%3A%2F%2F127.0.0.1%3A2");
    EXPECT_TRUE(copyEnabled);
    EXPECT_EQ(copied, magnet);
    EXPECT_EQ(Field(IDC_PROPS_PRIVATE), msg::kPropsYes);
    EXPECT_EQ(Field(IDC_PROPS_SOURCE), "SRC");
    EXPECT_EQ(Field(IDC_PROPS_WEB_SEEDS), kSeed);
    EXPECT_EQ(Field(IDC_PROPS_TOTAL_SIZE),
              FormatString(msg::kPropsFormatTotalSize, FormatFileSize(80005).c_str(), 80005LL));
    EXPECT_EQ(oracle.find("size")->second, "80005");
    // The two real files are counted apart from the pad files, whose number is taken from the
    // oracle.
    EXPECT_EQ(Field(IDC_PROPS_FILE_COUNT), FormatString(msg::kPropsFormatFileCountPad, 2LL,
                                                        std::stoll(oracle.find("pads")->second)));
    EXPECT_EQ(Field(IDC_PROPS_PIECE_COUNT), oracle.find("pieces")->second);
    EXPECT_EQ(Field(IDC_PROPS_PIECES_NOTE), "");
    // The piece list of a hybrid torrent shows its v1 pieces.
    EXPECT_EQ(std::to_string(dlg.m_listPieces.GetItemCount()), oracle.find("pieces")->second);
}

TEST_F(PropertiesTest, SystemMenuItemStandsAboveAboutAndAnswersItsMnemonic) {
    CSystemMenu* menu = dlg.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<unsigned> ids = menu->GetItemIds();
    // Keeps the unsigned subtraction below from wrapping round when the menu is too short.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[ids.size() - 2], IDM_PROPERTIES);
    EXPECT_EQ(ids.back(), IDM_ABOUTBOX);
    EXPECT_EQ(menu->GetItemText(IDM_PROPERTIES), CString(msg::kPropsMenuItem));

    const QList<QAction*> actions = menu->GetMenu()->actions();
    actions[actions.size() - 2]->trigger();
    QTest::keyClick(dlg.GetWindow(), Qt::Key_I, Qt::AltModifier);
    // Windows uses the low four bits of a system command for itself, so the handler has to mask
    // them off and still recognise the item with 0x2 added.
    dlg.OnSysCommand(IDM_PROPERTIES | 0x2u, 0);
    EXPECT_EQ(host.m_modalCaptions, std::vector<CString>(3, CString(msg::kPropsCaption)));
    // Nothing loaded yet: the hash fields say so, the rest stays empty, nothing to copy.
    EXPECT_EQ(Field(IDC_PROPS_HASH_V1), msg::kPropsNotLoaded);
    EXPECT_EQ(Field(IDC_PROPS_MAGNET), msg::kPropsNotLoaded);
    EXPECT_EQ(Field(IDC_PROPS_KIND), "");
    EXPECT_EQ(Field(IDC_PROPS_TOTAL_SIZE), "");
    EXPECT_FALSE(copyEnabled);
}

TEST_F(PropertiesTest, V2OnlyHasNoV1HashAndKeepsItsPiecesPerFile) {
    const fs::path torrent = MakeLibtorrent("v2");
    const OracleLines oracle = RunOracle(dir.Path(), {"show", torrent.string()});
    Open(torrent);
    dlg.OnProperties();
    EXPECT_EQ(Field(IDC_PROPS_KIND), msg::kPropsKindV2);
    EXPECT_EQ(Field(IDC_PROPS_HASH_V1), msg::kPropsNoV1);
    EXPECT_EQ(Field(IDC_PROPS_HASH_V2), oracle.find("v2")->second);
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    // It also proves that no v1 hash comes before the v2 one.
    EXPECT_EQ(
        Field(IDC_PROPS_MAGNET).rfind("magnet:?xt=urn:btmh:1220" + oracle.find("v2")->second, 0),
        0u);
    EXPECT_EQ(Field(IDC_PROPS_PIECES_NOTE), msg::kPropsPiecesPerFile);
    EXPECT_EQ(Field(IDC_PROPS_PIECE_COUNT), oracle.find("pieces")->second);
    EXPECT_EQ(Field(IDC_PROPS_FILE_COUNT), "2");
    // The list stays empty even though the piece count field above gives a number, which is what
    // the note about pieces per file accounts for.
    EXPECT_EQ(dlg.m_listPieces.GetItemCount(), 0);

    // A tracker cannot be asked about it: the reason, and no announce.
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 2);
    dlg.m_listTrackers.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const QTableView* view = dlg.m_listTrackers.GetView();
    // Item views take mouse events on their viewport, and visualRect is in viewport coordinates,
    // so the click goes there and not to the view.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->visualRect(view->model()->index(0, 0)).center());
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strText, msg::kTrackerNoV1Hash);
    EXPECT_EQ(host.m_messageBoxes[0].strCaption, msg::kPrompt);
    EXPECT_EQ(host.m_modalCaptions.size(), 1u);  // only the properties dialog
}

TEST_F(PropertiesTest, SaysWhyWhenTheFileIsNotTheOneLoaded) {
    // mktorrent's torrent, then the same file in each state.
    WriteContent(dir.Path() / "payload.bin", 50000, 3);
    const fs::path torrent = dir.Path() / "made.torrent";
    // The option -l 15 gives pieces of 2^15 = 32768 bytes, the number searched for below.
    RunTool("mktorrent -l 15 -a http://127.0.0.1:1/announce -a udp://127.0.0.1:2 -o " +
            Quote(torrent) + " " + Quote(dir.Path() / "payload.bin"));
    std::string bytes;
    {
        std::ifstream in(torrent, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto write = [&](const std::string& content) {
        // The temporary stream is closed at the end of the statement, so the whole content is on
        // disk before the next step reads it.
        std::ofstream(torrent, std::ios::binary | std::ios::trunc) << content;
    };
    // The lenient parser reads "i0032768e" as 32768; the strict scan refuses it.
    std::string lenient = bytes;
    const size_t at = lenient.find("12:piece lengthi32768e");
    ASSERT_NE(at, std::string::npos);
    // The 22 characters replaced are the key and its value. Bencode dictionaries carry no byte
    // length, so the two added zeros leave the rest of the file readable.
    lenient.replace(at, 22, "12:piece lengthi0032768e");

    // The steps run in order and build on each other: the second and third change the disk while
    // the file from the first is still loaded. A null expected text marks the step that must
    // succeed.
    struct Step {
        const char* note;
        std::function<void()> act;
        const char* expected;
    } const steps[] = {
        {"loaded", [&] { Open(torrent); }, nullptr},
        {"rewritten with one more byte", [&] { write(bytes + "x"); }, msg::kPropsFileChanged},
        {"removed", [&] { fs::remove(torrent); }, msg::kPropsFileGone},
        {"not well-formed",
         [&] {
             write(lenient);
             Open(torrent);
         },
         msg::kPropsInfoNotWellFormed},
        {"a load that fails to parse forgets it",
         [&] {
             write("not bencode");
             // Calls OpenTorrent directly because Open would fail the test on any message box.
             dlg.OpenTorrent(Utf8ToAnsi(torrent.string()));
         },
         msg::kPropsNotLoaded},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.note);
        step.act();
        dlg.OnProperties();
        if (!step.expected) {
            // A v1 hash is 20 bytes, so 40 hex digits mean a real hash and not a reason text.
            EXPECT_EQ(Field(IDC_PROPS_HASH_V1).size(), 40u);
            continue;
        }
        EXPECT_EQ(Field(IDC_PROPS_HASH_V1), step.expected);
        EXPECT_EQ(Field(IDC_PROPS_HASH_V2), step.expected);
        EXPECT_EQ(Field(IDC_PROPS_MAGNET), step.expected);
        EXPECT_FALSE(copyEnabled);
    }

    // The tracker double-click gives the same reason in the usual box.
    write(bytes);
    // Drops whatever the steps above recorded, since Open insists on an empty list.
    host.m_messageBoxes.clear();
    Open(torrent);
    write(bytes + "x");
    dlg.m_listTrackers.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg.OnDblClkTrackerList(ListNotify{0, 0});
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strText, msg::kPropsFileChanged);
    EXPECT_EQ(host.m_messageBoxes[0].type, MB_OK | MB_ICONERROR);
}

TEST(PropertiesTemplateLayout, ControlsStayInsideAndApart) {
    const DialogTemplate t = PropertiesTemplate();
    const QRect client(0, 0, t.cx, t.cy);
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const ControlTemplate& a = t.controls[i];
        const QRect ra(a.x, a.y, a.cx, a.cy);
        EXPECT_TRUE(client.contains(ra)) << a.text;
        // Starting after i compares each pair once and never a control with itself.
        for (size_t j = i + 1; j < t.controls.size(); ++j) {
            const ControlTemplate& b = t.controls[j];
            // QRect counts whole units, so controls that merely touch pass: one at x 7 with width
            // 50 covers 7 to 56, and a neighbour may start at 57.
            EXPECT_FALSE(ra.intersects(QRect(b.x, b.y, b.cx, b.cy))) << a.id << " / " << b.id;
        }
    }
}
