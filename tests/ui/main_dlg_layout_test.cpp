// The main window against its template: every control of template 102 is a widget of the
// right kind, id and text at the rectangle its dialog units give with the dialog font.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "ui/main_dialog_template.h"
#include "ui/main_dlg.h"
#include "widgets/controls.h"
#include "widgets/qt_text.h"

namespace {

// Static and Icon are both labels, so this check cannot tell them apart; the caller also compares
// id, text and rectangle. The group box is tested with dynamic_cast, which works without Qt's own
// type information for the class.
bool IsKind(const QWidget* w, ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return qobject_cast<const QLineEdit*>(w) != nullptr;
        case ControlKind::Static:
            return qobject_cast<const QLabel*>(w) != nullptr;
        case ControlKind::GroupBox:
            return dynamic_cast<const CGroupBox*>(w) != nullptr;
        case ControlKind::Button:
            return qobject_cast<const QPushButton*>(w) != nullptr;
        case ControlKind::ListView:
            return qobject_cast<const QTableView*>(w) != nullptr;
        case ControlKind::Icon:
            return qobject_cast<const QLabel*>(w) != nullptr;
    }
    // Reached only by a value outside the enumeration, which then matches no widget.
    return false;
}

// Rounds to the nearest pixel by adding half the divisor before the integer division: 403 units
// with a base of 13 give (5239 + 4) / 8 = 655, where plain division would give 654. It is meant
// for values that are not negative.
int Round(int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
}

}  // namespace

TEST(MainDlgLayout, EveryTemplateControlIsWhereItsDialogUnitsSay) {
    EnsureQtApp();
    CMainDlg dlg;
    CRecordingModalHost host;
    dlg.SetModalHost(&host);
    ASSERT_TRUE(dlg.Create());
    QDialog* window = dlg.GetWindow();

    // Base units measured here, the way Windows measures them.
    const QFontMetrics metrics(window->font());
    // Averages the 52 letters and rounds to the nearest pixel. A width of 390 gives 390 / 26 = 15
    // and (15 + 1) / 2 = 8, for a true average of 7.5.
    const int bx = (metrics.horizontalAdvance(
                        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                        26 +
                    1) /
                   2;
    const int by = metrics.height();
    ASSERT_GT(bx, 0);

    const DialogTemplate& t = MainDialogTemplate();
    EXPECT_EQ(t.id, 102);
    EXPECT_EQ(t.cx, 632);
    EXPECT_EQ(t.cy, 403);
    EXPECT_EQ(t.controls.size(), 34u);
    EXPECT_EQ(FromQString(window->windowTitle()), CString(msg::kMainCaption));
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height, hence the divisors 4 and 8.
    EXPECT_EQ(window->size(), QSize(Round(632, bx, 4), Round(403, by, 8)));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    // The search also goes into nested widgets, but geometry is relative to the parent, so a
    // control matches when its parent's origin is the window's own.
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const ControlTemplate& c : t.controls) {
        const QRect expected(Round(c.x, bx, 4), Round(c.y, by, 8), Round(c.cx, bx, 4),
                             Round(c.cy, by, 8));
        // Matches are counted over all widgets, so a control that was created twice fails as well
        // as one that is missing.
        int matches = 0;
        for (const QWidget* w : widgets) {
            // A missing property would convert to 0, so its presence is checked before its value.
            if (w->property(kControlIdProperty).isValid() &&
                w->property(kControlIdProperty).toInt() == c.id && IsKind(w, c.kind) &&
                GetControlText(w) == c.text && w->geometry() == expected)
                ++matches;
        }
        EXPECT_EQ(matches, 1) << "control " << c.id << " '" << ToQString(c.text).toStdString()
                              << "'";
        if (c.kind == ControlKind::Edit) {
            const auto* edit = qobject_cast<const QLineEdit*>(dlg.GetDlgItem(c.id));
            ASSERT_NE(edit, nullptr);
            // Just one edit field, 1013, accepts typing; the others display values.
            EXPECT_EQ(edit->isReadOnly(), c.id != 1013) << c.id;
            EXPECT_EQ(edit->validator() != nullptr, c.id == 1009) << c.id;  // digits only
        }
    }
    auto* total = qobject_cast<QLabel*>(dlg.GetDlgItem(1018));
    EXPECT_EQ(total->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    for (int list : {1000, 1001, 1002}) {
        auto* view = qobject_cast<QTableView*>(dlg.GetDlgItem(list));
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    }
}

TEST(MainDlgLayout, TabOrderIsTemplateOrder) {
    EnsureQtApp();
    CMainDlg dlg;
    CRecordingModalHost host;
    dlg.SetModalHost(&host);
    dlg.Create();
    std::vector<int> expected;
    // The expected chain keeps the kinds that take the keyboard focus and leaves out labels, icons
    // and group boxes.
    for (const ControlTemplate& c : MainDialogTemplate().controls)
        if (c.kind == ControlKind::Edit || c.kind == ControlKind::ListView ||
            c.kind == ControlKind::Button)
            expected.push_back(c.id);
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(dlg.GetWindow()->focusWidget(), dlg.GetDlgItem(1013));  // first control
    std::vector<int> chain;
    QWidget* w = dlg.GetDlgItem(expected.front());
    // Walks Qt's circular focus chain once, from the first control until it comes round again. The
    // body runs before the test because the start is also the end. The size limit stops a chain
    // that keeps adding ids without returning to the start.
    do {
        // The chain also holds widgets that Tab does not stop at, such as labels, and these are
        // skipped.
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(GetControlId(w));
        w = w->nextInFocusChain();
    } while (w && w != dlg.GetDlgItem(expected.front()) && chain.size() < 100);
    EXPECT_EQ(chain, expected);
}
