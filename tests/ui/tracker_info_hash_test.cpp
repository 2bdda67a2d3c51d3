// The alternative-tracker double-click end to end: a torrent made by mktorrent whose trackers
// are Debian's opentracker on loopback (HTTP and UDP), whitelisted for the torrent's real info
// hash as transmission-show reads it, with seeders registered under that hash beforehand.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTableView>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "tests/tracker/support/local_tracker.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "tracker/network.h"
#include "ui/main_dlg.h"
#include "ui/peer_info_dlg.h"

namespace fs = std::filesystem;

namespace {

InfoHash HashBytes(const std::string& hex) {
    const QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(hex));
    InfoHash hash{};
    std::copy_n(raw.begin(), std::min<qsizetype>(raw.size(), hash.size()), hash.begin());
    return hash;
}

// The press of the double-click selects the row, which the handler then reads.
void DoubleClickRow(CListCtrl& list, int row) {
    QTableView* view = list.GetView();
    const QPoint centre = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

std::set<std::string> PeerLines(const CString& text) {
    std::set<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find("\r\n", at), text.size());
        lines.insert(text.substr(at, end - at));
        at = end + 2;
    }
    // This program's own announce (port 0) shows as the address alone.
    lines.erase("127.0.0.1");
    return lines;
}

class TrackerInfoHashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(NetworkStartup()); }
    static void TearDownTestSuite() { NetworkCleanup(); }

    fs::path Make(const fs::path& content, const std::vector<std::string>& trackers,
                  const char* name) {
        const fs::path torrent = dir.Path() / name;
        std::string command = "mktorrent -l 15";
        for (const std::string& url : trackers) command += " -a " + url;
        RunTool(command + " -o " + Quote(torrent) + " " + Quote(content));
        return torrent;
    }

    TempDir dir;
    CRecordingModalHost host;
    CMainDlg dlg;
};

}  // namespace

TEST_F(TrackerInfoHashTest, EachTrackerAnswersForTheTorrentsOwnInfoHash) {
    EnsureQtApp();
    // The info value holds no tracker, so a first torrent tells the hash to whitelist. Its
    // bytes must hold no 0x20, which the query escapes as "+" and opentracker reads as "+".
    const fs::path content = dir.Path() / "payload.bin";
    std::string hex;
    for (unsigned seed = 1; seed < 100; ++seed) {
        WriteContent(content, 70000, seed);
        hex = ShowField(Make(content, {"http://127.0.0.1:1/a"}, "probe.torrent"), "Hash");
        const InfoHash hash = HashBytes(hex);
        if (std::find(hash.begin(), hash.end(), 0x20) == hash.end())
            break;
    }
    ASSERT_EQ(hex.size(), 40u);
    const InfoHash hash = HashBytes(hex);
    CLocalTracker tracker;
    ASSERT_TRUE(tracker.Start({hash})) << "opentracker did not start";
    const std::set<std::string> seeders = {"127.0.0.1:6881", "127.0.0.1:51413"};
    for (std::uint16_t port : {6881, 51413}) ASSERT_TRUE(tracker.RegisterSeeder(hash, port));

    const std::vector<std::string> urls = {tracker.HttpUrl(), tracker.UdpUrl()};
    const fs::path torrent = Make(content, urls, "made.torrent");
    ASSERT_EQ(ShowField(torrent, "Hash"), hex);

    dlg.SetModalHost(&host);
    std::vector<std::pair<CString, CString>> shown;  // tracker, hash
    std::vector<std::set<std::string>> peers;
    host.m_onRunModal = [&](CDialog& dialog) {
        shown.emplace_back(dialog.GetDlgItemText(IDC_PEER_TRACKER),
                           dialog.GetDlgItemText(IDC_PEER_INFO_HASH));
        peers.push_back(PeerLines(dialog.GetDlgItemText(IDC_PEER_LIST)));
        return IDCANCEL;
    };
    ASSERT_TRUE(dlg.Create());
    dlg.GetWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWindow()));
    dlg.OpenTorrent(Utf8ToAnsi(torrent.string()));
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 2);

    for (int row = 0; row < 2; ++row) DoubleClickRow(dlg.m_listTrackers, row);
    for (const auto& box : host.m_messageBoxes) ADD_FAILURE() << box.strText;
    ASSERT_EQ(shown.size(), 2u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        EXPECT_EQ(shown[i].first, urls[i]);
        EXPECT_EQ(shown[i].second, hex);
        EXPECT_EQ(peers[i], seeders);
    }
}
