// The piece double-click end to end: a torrent made by mktorrent whose trackers are Debian's
// opentracker on loopback (HTTP, UDP, and HTTPS through a TLS front with a throw-away CA),
// with seeders registered beforehand; and a silent UDP tracker, while which the window keeps
// painting and takes no input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bencode/node.h"
#include "tests/tracker/support/local_tracker.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text_messages.h"
#include "tracker/network.h"
#include "ui/main_dlg.h"
#include "ui/peer_info_dlg.h"
#include "ui/resource.h"

namespace fs = std::filesystem;

namespace {

// mktorrent takes the piece length as a power of two, so 15 means 1 << 15 = 32768 bytes.
// kPieceLength comes from the same exponent, which keeps the hashes computed here in step with the
// pieces of the torrent.
constexpr int kPieceLog = 15;
constexpr size_t kPieceLength = size_t{1} << kPieceLog;
// Written the way the peer dialog prints a peer with a port. The ports must match those registered
// in the first test, since the sets are compared for equality.
const std::set<std::string> kSeeders = {"127.0.0.1:6881", "127.0.0.1:6882", "127.0.0.1:51413"};

// The hex text must decode to at least hash.size() bytes, because copy_n reads that many without
// looking at the length of raw.
InfoHash HashBytes(const std::string& hex) {
    const QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(hex));
    InfoHash hash{};
    std::copy_n(raw.begin(), hash.size(), hash.begin());
    return hash;
}

// Qt leaves letters, digits and "-._~" as they are and writes other bytes as %XX, so 0x41 stays
// "A" and 0x20 becomes "%20", not "+".
std::string PercentOf(const InfoHash& hash) {
    return QByteArray(reinterpret_cast<const char*>(hash.data()), hash.size())
        .toPercentEncoding()
        .toStdString();
}

// visualRect answers in viewport coordinates, which is why the click helpers send their events to
// the viewport and not to the view itself.
QPoint RowCentre(CListCtrl& list, int row) {
    QTableView* view = list.GetView();
    return view->visualRect(view->model()->index(row, 0)).center();
}

void ClickRow(CListCtrl& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list.GetView()->viewport(), Qt::LeftButton, modifiers, RowCentre(list, row));
}

// The event is delivered synchronously: the call returns only when the window has finished with
// the double-click, tracker query included.
void DoubleClickRow(CListCtrl& list, int row) {
    QTest::mouseDClick(list.GetView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       RowCentre(list, row));
}

// "a\r\nb" gives "a" and "b", and a trailing "\r\n" adds an empty last line. Empty text gives no
// lines at all: text never changes in the loop, so its condition only matters on entry.
std::vector<std::string> Lines(const CString& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (!text.empty()) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == CString::npos ? CString::npos : end - at));
        if (end == CString::npos)
            break;
        at = end + 2;
    }
    return lines;
}

// What the peer dialog showed when it ran.
struct PeerView {
    CString strTracker;
    CString strHash;
    CString strInterval;
    CString strMinInterval;
    CString strPeers;
};

// Runs the real main dialog against a recording host in place of modal windows. A query that
// succeeds leaves a PeerView in shown, one that fails leaves an entry in host.m_messageBoxes, so
// each test can double-click a piece and then read the outcome from these two.
class MainDlgTrackerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(NetworkStartup()); }
    static void TearDownTestSuite() { NetworkCleanup(); }

    void SetUp() override {
        // dlg is already constructed at this point, but its window comes with Create(), and Qt
        // needs the application object before any widget exists.
        EnsureQtApp();
        dlg.SetModalHost(&host);
        // Stands in for the modal loop: it copies the fields while the peer dialog still exists,
        // then returns IDCANCEL so that the double-click can finish without a user.
        host.m_onRunModal = [this](CDialog& peers) {
            shown.push_back(PeerView{
                peers.GetDlgItemText(IDC_PEER_TRACKER), peers.GetDlgItemText(IDC_PEER_INFO_HASH),
                peers.GetDlgItemText(IDC_PEER_INTERVAL),
                peers.GetDlgItemText(IDC_PEER_MIN_INTERVAL), peers.GetDlgItemText(IDC_PEER_LIST)});
            return IDCANCEL;
        };
        ASSERT_TRUE(dlg.Create());
        dlg.GetWindow()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWindow()));
    }

    // Content of three pieces, the first of which a tracker can be told about: its hash has
    // a byte 0x20, which the window shows as "+" and the query must send as "%20", the only
    // space that opentracker reads.
    fs::path WriteContent3Pieces() {
        const fs::path file = dir.Path() / "payload.bin";
        // A 20-byte hash holds a given byte value with a chance of about 7.5%, so a fitting seed
        // turns up after some 13 tries on average, and running through all 999 is practically
        // impossible.
        for (unsigned seed = 1; seed < 1000; ++seed) {
            // 2 * 32768 + 1000 = 66536 bytes: two full pieces and a last one of 1000 bytes.
            WriteContent(file, 2 * kPieceLength + 1000, seed);
            // Left in the fixture for the tests: when the function returns, hexes belongs to the
            // content that is on disk.
            hexes = PieceHashes({file}, kPieceLength);
            const InfoHash first = HashBytes(hexes[0]);
            if (std::find(first.begin(), first.end(), 0x20) != first.end())
                return file;
        }
        ADD_FAILURE() << "no content with 0x20 in its first hash";
        return file;
    }

    // The order of trackers matters, as the first URL becomes the main announce. A failed ASSERT
    // in here ends only this helper, not the test that called it.
    void OpenMade(const fs::path& content, const std::vector<std::string>& trackers) {
        const fs::path torrent = dir.Path() / "made.torrent";
        std::string command = "mktorrent -l " + std::to_string(kPieceLog);
        for (const std::string& url : trackers) command += " -a " + url;
        RunTool(command + " -o " + Quote(torrent) + " " + Quote(content));
        dlg.OpenTorrent(Utf8ToAnsi(torrent.string()));
        ASSERT_TRUE(host.m_messageBoxes.empty());
        QCoreApplication::processEvents();
    }

    TempDir dir;
    CRecordingModalHost host;
    // Declared after host, so it is destroyed first, while the host it was given a pointer to
    // still exists.
    CMainDlg dlg;
    std::vector<PeerView> shown;
    std::vector<std::string> hexes;
};

// All three URLs lead to the same opentracker, the TLS front being started on its port, so every
// query must bring back the same seeders whichever way it goes.
TEST_F(MainDlgTrackerTest, EachTrackerAndTheMainOneAnswerThePieceDoubleClick) {
    const fs::path content = WriteContent3Pieces();
    const InfoHash listed = HashBytes(hexes[0]);
    CLocalTracker tracker;
    ASSERT_TRUE(tracker.Start({listed})) << "opentracker did not start";
    for (int port : {6881, 6882, 51413})
        ASSERT_TRUE(tracker.RegisterSeeder(listed, static_cast<std::uint16_t>(port)));
    CTlsFront tls;
    ASSERT_TRUE(tls.Start(tracker.Port())) << "TLS front did not start";
    const std::string https = "https://127.0.0.1:" + std::to_string(tls.Port()) + "/announce";
    // The throw-away CA is not in the system's store, so the query has to be told where its
    // certificate is. The hook refers to the local tls and must not run after this test body ends.
    dlg.m_onPrepareQuery = [&](CQuerySetup& setup) { setup.caFile = tls.CaFile(); };

    const std::vector<std::string> urls = {tracker.HttpUrl(), tracker.UdpUrl(), https};
    OpenMade(content, urls);
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 3);
    ASSERT_EQ(dlg.m_torrent.m_strAnnounce, tracker.HttpUrl());

    // Each tracker row, then none: the main tracker.
    std::vector<std::string> expected;
    for (int row = 0; row < 3; ++row) {
        ClickRow(dlg.m_listTrackers, row);
        ASSERT_EQ(dlg.GetDlgItemText(IDC_EDIT_TRACKER), urls[static_cast<size_t>(row)]);
        DoubleClickRow(dlg.m_listPieces, 0);
        expected.push_back(urls[static_cast<size_t>(row)]);
    }
    // Row 2 is still selected from the loop, so a Ctrl-click deselects it and empties the edit
    // field. With no tracker chosen, the next query goes to m_strAnnounce.
    ClickRow(dlg.m_listTrackers, 2, Qt::ControlModifier);
    ASSERT_EQ(dlg.GetDlgItemText(IDC_EDIT_TRACKER), "");
    DoubleClickRow(dlg.m_listPieces, 0);
    expected.push_back(tracker.HttpUrl());

    // Reported before the size check, which would otherwise end the test without showing what the
    // error boxes said.
    for (const auto& box : host.m_messageBoxes) ADD_FAILURE() << box.strText;
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const PeerView& view = shown[i];
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(view.strTracker, expected[i]);
        EXPECT_EQ(view.strHash, hexes[0]);
        // opentracker spreads its intervals around half an hour; UDP carries no minimum.
        const int interval = std::stoi(view.strInterval);
        EXPECT_GT(interval, 0);
        EXPECT_LT(interval, 7200);
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (expected[i].rfind("udp://", 0) == 0) {
            EXPECT_EQ(view.strMinInterval, "0");
        } else {
            EXPECT_GT(std::stoi(view.strMinInterval), 0);
            EXPECT_LE(std::stoi(view.strMinInterval), interval);
        }
        // The seeders; the only other peer may be this program itself, announced with port 0
        // and so shown as the address alone.
        std::set<std::string> seeders;
        for (const std::string& line : Lines(view.strPeers)) {
            if (line == "127.0.0.1")
                continue;
            // A set, because the tracker may return the peers in any order.
            seeders.insert(line);
        }
        EXPECT_EQ(seeders, kSeeders) << view.strPeers;
    }
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_PIECE_HEX), hexes[0]);
    // The display keeps its own escaping of the space.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_PIECE_URL), UrlEncode(listed.data(), listed.size()));
    // Proves that the hash really holds the 0x20 byte. The display writes it as "+", while the
    // answers checked above show that the query itself was understood.
    EXPECT_NE(dlg.GetDlgItemText(IDC_EDIT_PIECE_URL).find('+'), CString::npos);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Only the first hash is given to the tracker and the second piece is double-clicked. The expected
// text is fetched from the tracker itself, so the test does not depend on opentracker's wording.
TEST_F(MainDlgTrackerTest, AnUnlistedPieceShowsTheFailureReason) {
    const fs::path content = WriteContent3Pieces();
    CLocalTracker tracker;
    ASSERT_TRUE(tracker.Start({HashBytes(hexes[0])})) << "opentracker did not start";
    OpenMade(content, {tracker.HttpUrl()});

    // What opentracker says of that hash, asked directly.
    const InfoHash unlisted = HashBytes(hexes[1]);
    const std::string body = FetchBody(tracker.HttpUrl() + "?info_hash=" + PercentOf(unlisted) +
                                       "&peer_id=-QF0001-000000000001&port=1&left=0");
    CNodeDict answer;
    ASSERT_TRUE(answer.Parse(body)) << body;
    const CNodeStr* reason = LookupAs<CNodeStr>(answer, "failure reason");
    ASSERT_NE(reason, nullptr) << body;
    ASSERT_FALSE(reason->View().empty());

    // No tracker row is selected, so the query goes to the main tracker, the only one in this
    // torrent.
    DoubleClickRow(dlg.m_listPieces, 1);
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strText, reason->View());
    EXPECT_EQ(host.m_messageBoxes[0].strCaption, CString(msg::kPrompt));
    EXPECT_EQ(host.m_messageBoxes[0].type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(host.m_messageBoxes[0].bOwned);
    // The hash of the piece is shown even though the query failed.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_PIECE_HEX), hexes[1]);
}

// Counts the paint events of one widget.
class PaintCounter final : public QObject {
public:
    int m_nPaints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_nPaints;
        // The base class returns false, so the event still reaches the widget and counting does
        // not disturb the painting.
        return QObject::eventFilter(watched, event);
    }
};

// A UDP socket on loopback that receives and never answers.
class SilentUdpTracker {
public:
    // Binding with port 0 lets the system pick a free one, and getsockname writes it back into
    // address. If any step fails, m_port stays 0, which the test checks for.
    SilentUdpTracker() : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentUdpTracker() {
        if (m_fd >= 0)
            close(m_fd);
    }
    std::string Url() const { return "udp://127.0.0.1:" + std::to_string(m_port) + "/announce"; }
    unsigned short Port() const { return m_port; }
    // Datagrams received so far.
    int Received() {
        // MSG_DONTWAIT makes recv fail once the queue is empty, which ends the loop. The total
        // carries over between calls, so a later call never returns less than an earlier one.
        char buffer[2048];
        while (recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++m_nReceived;
        return m_nReceived;
    }

private:
    int m_fd;
    unsigned short m_port = 0;
    int m_nReceived = 0;
};

// The double-click does not return until the query gives up, after about 6 * 500 ms = 3 s. The
// timers at 150 and 600 ms therefore fire inside that call, and must be set up before it.
TEST_F(MainDlgTrackerTest, ASilentTrackerLeavesTheWindowPaintingButDeaf) {
    // Two, so that the tracker list has rows to click.
    SilentUdpTracker silent;
    SilentUdpTracker second;
    ASSERT_NE(silent.Port(), 0);
    ASSERT_NE(second.Port(), 0);
    const fs::path content = WriteContent3Pieces();
    OpenMade(content, {silent.Url(), second.Url()});
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 2);
    // 6 connect attempts of 500 ms instead of 10 s.
    dlg.m_onPrepareQuery = [](CQuerySetup& setup) {
        setup.timeouts.udpReceiveMs = 500;
        setup.timeouts.udpConnectAttempts = 6;
    };
    // Selects the file first, so that the Ctrl-click made during the query would visibly deselect
    // it if it got through.
    ClickRow(dlg.m_listFiles, 0);
    const CString fileShown = dlg.GetDlgItemText(IDC_EDIT_FILE_NAME);
    QWidget* window = dlg.GetWindow();
    PaintCounter paints;
    window->installEventFilter(&paints);

    // The probes count the connect requests that have come in: fewer than 6 means that the
    // query is still waiting for an answer.
    struct Probe {
        // Stays -1 if the timer never fires, which the checks after the query can tell from a
        // count of 0.
        int nEarlyRequests = -1;
        int nLateRequests = -1;
        bool bWaitCursor = false;
        int nPaintsBefore = 0;
        int nPaintsAfter = -1;
        bool bGrabbed = false;
    } probe;
    // While the query runs: ask for a repaint and try the mouse and keyboard on the window.
    QTimer::singleShot(150, [&] {
        probe.nEarlyRequests = silent.Received();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        probe.bWaitCursor = cursor && cursor->shape() == Qt::WaitCursor;
        probe.nPaintsBefore = paints.m_nPaints;
        window->update();
        // Supplies an answer for the file dialog, which a Browse click that got through would open
        // and leave recorded in m_fileDialogs.
        host.m_fileAnswers = {Utf8ToAnsi((dir.Path() / "made.torrent").string())};
        QTest::mouseClick(dlg.GetDlgItem(IDC_BUTTON_BROWSE), Qt::LeftButton);
        ClickRow(dlg.m_listTrackers, 1);
        ClickRow(dlg.m_listFiles, 0, Qt::ControlModifier);
        // Escape would normally close a dialog, hence the isVisible check further down.
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QTimer::singleShot(600, [&] {
        probe.nLateRequests = silent.Received();
        probe.nPaintsAfter = paints.m_nPaints;
        probe.bGrabbed = !window->grab().isNull();
    });
    DoubleClickRow(dlg.m_listPieces, 0);
    window->removeEventFilter(&paints);

    EXPECT_GE(probe.nEarlyRequests, 0);  // it ran
    EXPECT_LT(probe.nLateRequests, 6);
    EXPECT_GE(probe.nLateRequests, probe.nEarlyRequests);
    // One connect request for each of the 6 attempts, counted after the query has given up.
    EXPECT_EQ(silent.Received(), 6);
    EXPECT_TRUE(probe.bWaitCursor);
    EXPECT_GT(probe.nPaintsAfter, probe.nPaintsBefore);
    EXPECT_TRUE(probe.bGrabbed);
    // None of the input reached the window.
    EXPECT_TRUE(host.m_fileDialogs.empty());
    // -1 means that no row is selected: the click on the second tracker had no effect.
    EXPECT_EQ(dlg.m_listTrackers.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TRACKER), "");
    EXPECT_EQ(dlg.m_listFiles.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_FILE_NAME), fileShown);
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strText, CString(msg::kUdpConnectError));
    EXPECT_EQ(host.m_messageBoxes[0].strCaption, CString(msg::kPrompt));
    EXPECT_EQ(host.m_messageBoxes[0].type, MB_OK | MB_ICONERROR);
    // The wait cursor must be taken off on the failure path too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Input works again afterwards.
    ClickRow(dlg.m_listTrackers, 1);
    // Shows that the window takes input again once the query is over, with the same click that was
    // ignored before.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_TRACKER), second.Url());
}

}  // namespace
