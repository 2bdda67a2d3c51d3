// Hostile trackers through the shown main window: a double click on a piece ends within the
// query's (shortened) time-outs in the error box or the peer dialog, and the window stays
// usable for the next file and selection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "tests/torrent/bencode_writer.h"
#include "tests/tracker/support/hostile_udp_tracker.h"
#include "tests/tracker/support/http_server.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text_messages.h"
#include "tracker/tracker_answer.h"
#include "ui/main_dlg.h"
#include "ui/peer_info_dlg.h"
#include "ui/resource.h"

namespace fs = std::filesystem;
using namespace bencode_writer;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

namespace {

CString PathText(const fs::path& path) {
    return Utf8ToAnsi(path.string());
}

// Builds a torrent of 300 bytes in pieces of 256, which makes two pieces of 256 and 44 bytes, and
// so two 20-byte hashes. Piece 1 gets a hash of 0x06 bytes, which ExpectIntact looks for in
// hexadecimal.
std::string TorrentFor(const std::string& announce, const std::string& name) {
    return Dict(
        {{"announce", Str(announce)},
         {"info", Dict({{"length", Int(300)},
                        {"name", Str(name)},
                        {"piece length", Int(256)},
                        {"pieces", Str(std::string(20, '\x05') + std::string(20, '\x06'))}})}});
}

class HostileTrackersWindow : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        // The recording host goes in before the window exists, so that message boxes and dialogs
        // are recorded and answered at once instead of waiting for a user.
        dlg.SetModalHost(&host);
        ASSERT_TRUE(dlg.Create());
        dlg.GetWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWindow()));
        // These limits are what the tests' time bounds rest on: 1000 ms for a UDP answer, 2000 ms
        // for an HTTP one.
        dlg.m_onPrepareQuery = [](CQuerySetup& setup) {
            setup.timeouts.connectMs = 2000;
            setup.timeouts.sendMs = 2000;
            setup.timeouts.receiveMs = 2000;
            setup.timeouts.udpReceiveMs = 1000;
        };
        // Called in place of the modal loop. The peer count and the list text are copied here,
        // while the dialog is alive; the tests read them after the double click has returned.
        host.m_onRunModal = [this](CDialog& shown) {
            if (auto* peers = dynamic_cast<CPeerInfoDlg*>(&shown)) {
                m_nPeersShown = peers->m_pAnswer->m_peers.size();
                m_strPeerText = peers->GetDlgItemText(IDC_PEER_LIST);
            }
            return IDOK;
        };
    }
    void Open(const std::string& bytes, const std::string& name) {
        const fs::path file = dir.Path() / (name + ".torrent");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before OpenTorrent reads it.
        std::ofstream(file, std::ios::binary) << bytes;
        dlg.OpenTorrent(PathText(file));
        QCoreApplication::processEvents();
    }
    // Double-clicks piece 1 of a torrent announcing to `url`; the milliseconds it took.
    long long DoubleClickPiece(const std::string& url) {
        Open(TorrentFor(url, "query"), "query");
        QTableView* view = dlg.m_listPieces.GetView();
        const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
        // Timing starts after the file is loaded. The double click is handled before mouseDClick
        // returns, so the span covers the query and the box or dialog that ends it.
        const auto start = Clock::now();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    CString LastBox() const {
        return host.m_messageBoxes.empty() ? CString("(no box)")
                                           : host.m_messageBoxes.back().strText;
    }
    // Another file loads and shows, and its lists take selections.
    void ExpectIntact() {
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        const size_t boxes = host.m_messageBoxes.size();
        Open(TorrentFor("http://after.example/announce", "after"), "after");
        EXPECT_EQ(host.m_messageBoxes.size(), boxes);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_NAME), "after");
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_ANNOUNCE), "http://after.example/announce");
        dlg.m_listFiles.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_FILE_NAME), "after");
        EXPECT_NE(dlg.GetDlgItemText(IDC_EDIT_FILE_PLACEMENT), "");
        dlg.m_listPieces.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        CString hex;
        for (int k = 0; k < 20; ++k) hex += "06";
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_PIECE_HEX), hex);
    }

    // Members are destroyed in reverse order: the dialog goes before the host it was given, and
    // the directory goes last.
    TempDir dir;
    CRecordingModalHost host;
    CMainDlg dlg;
    size_t m_nPeersShown = 0;
    CString m_strPeerText;
};

}  // namespace

TEST_F(HostileTrackersWindow, UdpFloodFromAnotherPortShowsTheConnectError) {
    CHostileUdpTracker tracker(Bursts(50, 0, {}));
    const long long took = DoubleClickPiece(tracker.Url());
    EXPECT_EQ(LastBox(), msg::kUdpConnectError);
    // Below the 1000 ms UDP receive time-out, so the query ended without sitting it out.
    EXPECT_LT(took, 1000);
    EXPECT_TRUE(host.m_modalCaptions.empty());
    ExpectIntact();
}

TEST_F(HostileTrackersWindow, UdpDatagramsPast2047BytesShowTheirWholePeers) {
    // Each list has 2047 / 6 + 1 = 342 peers, 2052 bytes, so both datagrams pass 2047 bytes. After
    // the 20-byte announce header, the first 2047 bytes hold (2047 - 20) / 6 = 337 whole peers;
    // the further datagram carries peers alone and gives 2047 / 6 = 341.
    CHostileUdpTracker tracker(WithFurther(AnnounceBody(100000, PeerRecords(0, 2047 / 6 + 1)), 0,
                                           PeerRecords(1000, 2047 / 6 + 1)));
    DoubleClickPiece(tracker.Url());
    EXPECT_TRUE(host.m_messageBoxes.empty()) << LastBox();
    EXPECT_EQ(m_nPeersShown, 337u + 341u);
    EXPECT_EQ(std::count(m_strPeerText.begin(), m_strPeerText.end(), '\n'), 337 + 341 - 1);
    ExpectIntact();
}

TEST_F(HostileTrackersWindow, HttpTrickleShowsTheClientsTimeOut) {
    // The s suffix keeps the zero bytes inside the peer entry. The closing e is a literal of its
    // own because \xe1e would be read as one longer hex escape.
    const std::string answer =
        "d8:intervali1800e5:peers6:\x0a\x00\x00\x01\x1a\xe1"
        "e"s;
    CScriptedHttpServer server(
        {{HttpReply("200 OK", answer), false, std::chrono::milliseconds(1500)}});
    const long long took = DoubleClickPiece(server.BaseUrl() + "/announce");
    EXPECT_NE(LastBox().find("too slow"), CString::npos) << LastBox();
    EXPECT_LT(took, 2000 + 4000);
    ExpectIntact();
}

TEST_F(HostileTrackersWindow, HttpRedirectToAFileUrlShowsTheClientsRefusal) {
    CScriptedHttpServer server({{HttpReply("302 Found", "", "Location: file:///etc/passwd\r\n")}});
    DoubleClickPiece(server.BaseUrl() + "/announce");
    // Leaves out the first letter so that both Protocol and protocol match.
    EXPECT_NE(LastBox().find("rotocol"), CString::npos) << LastBox();
    EXPECT_EQ(server.Requests().size(), 1u);
    ExpectIntact();
}

// A megabyte of compact peers: 174,762 lines in the peer dialog, shown in a moment.
TEST_F(HostileTrackersWindow, HttpAnswerWithAMegabyteOfPeers) {
    const int count = (1 << 20) / 6;
    const std::string body = CompactPeersAnswer(count);
    CScriptedHttpServer server({{HttpReply("200 OK", body)}});
    DoubleClickPiece(server.BaseUrl() + "/announce");
    EXPECT_TRUE(host.m_messageBoxes.empty()) << LastBox();
    EXPECT_EQ(m_nPeersShown, static_cast<size_t>(count));
    // Newlines separate the peers and do not follow the last, hence one fewer than the peers.
    EXPECT_EQ(std::count(m_strPeerText.begin(), m_strPeerText.end(), '\n'), count - 1);
    ExpectIntact();
}
