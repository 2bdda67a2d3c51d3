// Screenshots of the peer dialog filled from a real opentracker's answers (HTTP and UDP) and
// of the about dialog, written as PNG files into the build tree (QF_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include "tests/tracker/support/local_tracker.h"
#include "tests/ui/support/picture_checks.h"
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

// Every label and button of the dialog is drawn, and every field shows text inside its frame.
void ExpectEveryControlDrawn(const CDialog& dlg, const QImage& image) {
    for (const ControlTemplate& c : dlg.GetTemplate().controls) {
        const QRect rect = dlg.MapDialogRect(c.x, c.y, c.cx, c.cy);
        if (c.kind == ControlKind::Edit)
            EXPECT_TRUE(
                HasInk(image, RectIn(dlg.GetWindow(), dlg.GetDlgItem(c.id)).adjusted(3, 3, -3, -3)))
                << "field " << c.id;
        else
            EXPECT_TRUE(HasInk(image, rect)) << "control " << c.id << " at " << c.x << "," << c.y;
    }
}

// The first `count` Chinese characters of two labels: the same pixels only when each became
// the missing-glyph box.
bool SameGlyphs(const CDialog& dlg, const QImage& image, QRect a, QRect b, int count) {
    const int width = QFontMetrics(dlg.GetDialogFont()).horizontalAdvance(QChar(0x4E2D)) * count;
    a.setWidth(width);
    b.setWidth(width);
    return SamePixels(image, a, b);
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
        // The labels, the numbers, the hash and the peer lines are drawn; the first lines of
        // the peer list hold its first peers' texts, one per line.
        ExpectEveryControlDrawn(dlg, image);
        EXPECT_TRUE(HasInk(image, dlg.MapDialogRect(10, 29, 150, 10)));
        EXPECT_TRUE(HasInk(image, dlg.MapDialogRect(10, 66, 60, 30)));
        // "查询时间" and "最小查询时间" begin with different characters.
        EXPECT_FALSE(SameGlyphs(dlg, image, dlg.MapDialogRect(7, 48, 33, 8),
                                dlg.MapDialogRect(109, 48, 49, 8), 2));
    }
}

TEST(DialogScreenshots, AboutDialog) {
    EnsureQtApp();
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const QImage image = Shoot(dlg, "about.png");
    ExpectEveryControlDrawn(dlg, image);
    const QRect link = dlg.m_link.GetControl()->geometry();
    EXPECT_TRUE(HasInk(image, link));
    // The link fitted its text: the text reaches its right end.
    EXPECT_TRUE(HasInk(image, link.adjusted(link.width() - 4, 0, 0, 0)));
    // "访问" and "项目", the link's first two pairs of characters, differ on screen.
    const int pair = QFontMetrics(dlg.m_link.m_font).horizontalAdvance(QChar(0x4E2D)) * 2;
    EXPECT_FALSE(SameGlyphs(dlg, image, link, link.translated(pair, 0), 2));
}
