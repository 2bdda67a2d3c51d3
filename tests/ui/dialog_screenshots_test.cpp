// Screenshots of the peer dialog filled from a real opentracker's answers (HTTP and UDP) and
// of the about dialog, written as PNG files into the build tree (QF_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "tests/tracker/support/local_tracker.h"
#include "tests/widgets/support/recording_host.h"
#include "tracker/peer_id.h"
#include "tracker/tracker_query.h"
#include "ui/about_dlg.h"
#include "ui/peer_info_dlg.h"
#include "widgets/read_only_text_box.h"

namespace {

InfoHash ScreenshotHash() {
    InfoHash hash{};
    for (size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<std::uint8_t>(0xC0 + i * 3);
    return hash;
}

// Shows the dialog's window, paints it and writes it to `name` in the screenshot folder.
QImage Shoot(CDialog& dlg, const char* name) {
    QDir().mkpath(QStringLiteral(QF_SCREENSHOT_DIR));
    QWidget* window = dlg.GetWindow();
    window->show();
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    EXPECT_TRUE(image.save(QStringLiteral(QF_SCREENSHOT_DIR "/") + QLatin1String(name)));
    window->hide();
    return image;
}

// True when the image holds more than one colour inside `rect`: something was drawn there.
bool HasInk(const QImage& image, const QRect& rect) {
    const QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

}  // namespace

TEST(DialogScreenshots, PeerDialogFromARealTracker) {
    EnsureQtApp();
    const InfoHash hash = ScreenshotHash();
    CLocalTracker tracker;
    ASSERT_TRUE(tracker.Start({hash})) << "opentracker did not start";
    for (std::uint16_t port : {6881, 6882, 51413}) ASSERT_TRUE(tracker.RegisterSeeder(hash, port));
    const CString peerId = MakePeerId();

    struct Shot {
        std::string url;
        const char* file;
    } const shots[] = {
        {tracker.HttpUrl(), "peer_info_http.png"},
        {tracker.UdpUrl(), "peer_info_udp.png"},
    };
    for (const Shot& shot : shots) {
        CTrackerQuery query;
        CTrackerAnswer answer;
        ASSERT_TRUE(
            query.Run(shot.url, hash.data(), peerId.c_str(), &answer, 262144, 0, 0, 0, 0, 0))
            << query.GetError();
        ASSERT_GE(answer.m_peers.size(), 3u);
        CPeerInfoDlg dlg;
        dlg.m_pAnswer = &answer;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetDlgItemText(1026), shot.url);
        EXPECT_EQ(dlg.GetDlgItemText(1030), HexOf(hash));
        auto* peers = dynamic_cast<CReadOnlyTextBox*>(dlg.GetDlgItem(1027));
        EXPECT_EQ(peers->GetLineCount(), answer.m_peers.size());
        const QImage image = Shoot(dlg, shot.file);
        EXPECT_EQ(image.size(), dlg.GetWindow()->size());
        // The labels, the hash and the peer lines are drawn.
        EXPECT_TRUE(HasInk(image, dlg.MapDialogRect(7, 48, 33, 8)));
        EXPECT_TRUE(HasInk(image, dlg.MapDialogRect(10, 29, 150, 10)));
        EXPECT_TRUE(HasInk(image, dlg.MapDialogRect(10, 66, 60, 30)));
    }
}

TEST(DialogScreenshots, AboutDialog) {
    EnsureQtApp();
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const QImage image = Shoot(dlg, "about.png");
    EXPECT_TRUE(HasInk(image, dlg.MapDialogRect(40, 10, 119, 8)));
    EXPECT_TRUE(HasInk(image, dlg.m_link.GetControl()->geometry()));
}
