// Real message boxes, shown on the offscreen platform and closed from a timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "widgets/modal_host.h"
#include "widgets/qt_text.h"

namespace {

// Shows a real box with `text` and `caption` and returns its width once it is on screen.
int ShownWidth(const CString& text, const CString& caption) {
    int width = -1;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            box->accept();
        }
    });
    RealModalHost().MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR);
    return width;
}

}  // namespace

TEST(MessageBox, IsWideEnoughForItsCaptionWhateverItsText) {
    EnsureQtApp();
    QWidget probe;
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    // The window icon and three title-bar buttons beside the caption.
    const int decorations = 4 * probe.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QString prompt = ToQString(msg::kPrompt);

    const int empty = ShownWidth(CString(), msg::kPrompt);
    EXPECT_GE(empty, title.horizontalAdvance(prompt) + decorations);
    EXPECT_EQ(empty, ShownWidth("x", msg::kPrompt));  // a short text changes nothing

    // A longer caption widens the box; a long text still sets its own width.
    const CString longCaption = msg::kParseFailed;
    EXPECT_GT(ShownWidth(CString(), longCaption), empty);
    EXPECT_GT(ShownWidth(CString(120, 'W'), msg::kPrompt), empty);
}
