// A screenshot of the properties dialog filled from a real hybrid torrent (libtorrent's
// creator), opened from the main window, written as a PNG file into the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "tests/torrent/libtorrent_oracle.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "ui/main_dlg.h"
#include "ui/properties_dlg.h"

namespace {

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

TEST(PropertiesScreenshot, HybridTorrent) {
    EnsureQtApp();
    TempDir dir;
    const std::filesystem::path content = dir.Path() / "\xe7\xa4\xba\xe4\xbe\x8b";  // "示例"
    WriteContent(content / "video.mkv", 300000, 1);
    WriteContent(content / "extras" / "notes.txt", 1200, 2);
    const std::filesystem::path torrent = dir.Path() / "hybrid.torrent";
    RunOracle(dir.Path(), {"make", "hybrid", content.string(), torrent.string(), "32768",
                           "tracker=http://tracker.example/announce",
                           "tracker=udp://tracker.example:6969", "private", "source=EXAMPLE",
                           "seed=http://seed.example/files/", "seed=http://mirror.example/"});

    CRecordingModalHost host;
    CMainDlg main;
    main.SetModalHost(&host);
    ASSERT_TRUE(main.Create());
    main.OpenTorrent(Utf8ToAnsi(torrent.string()));
    ASSERT_TRUE(host.m_messageBoxes.empty());

    QImage image;
    std::vector<std::pair<int, QRect>> fields;
    host.m_onRunModal = [&](CDialog& dlg) {
        for (const ControlTemplate& control : dlg.GetTemplate().controls)
            if (control.kind == ControlKind::Edit || control.id == IDC_PROPS_PIECES_NOTE)
                fields.emplace_back(control.id, dlg.GetDlgItem(control.id)->geometry());
        QWidget* window = dlg.GetWindow();
        window->show();
        QApplication::processEvents();
        image = window->grab().toImage();
        QDir().mkpath(QStringLiteral(QF_SCREENSHOT_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(QF_SCREENSHOT_DIR "/properties_hybrid.png")));
        window->hide();
        return IDCANCEL;
    };
    main.OnProperties();
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(fields.empty());
    // Inside its frame every field shows its text; the note that only a v2-only
    // torrent carries stays blank.
    for (const auto& [id, rect] : fields) {
        SCOPED_TRACE(id);
        const QRect inside = rect.adjusted(4, 4, -4, -4);
        EXPECT_EQ(HasInk(image, inside), id != IDC_PROPS_PIECES_NOTE);
    }
}
