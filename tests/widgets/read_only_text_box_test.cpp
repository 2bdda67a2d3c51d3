/*
 * Checks CTextLines, which splits a text into lines and finds character and word boundaries, and
 * then CReadOnlyTextBox, the widget that shows such a text. Both speak in byte offsets into the
 * unchanged text, where CR LF counts as two bytes and a double-byte character as two. The widget
 * tests send keys, mouse and wheel events and compare selection, caret and first visible line with
 * offsets written out or taken from a CTextLines over the same text. Caret, selection and scroll
 * position carry over from one step to the next within a box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "widgets/qt_text.h"
#include "widgets/read_only_text_box.h"
#include "widgets/text_lines.h"

namespace {

// The style the tests use unless they pass another. ES_AUTOHSCROLL means long lines scroll
// sideways instead of wrapping, and ES_WANTRETURN is the bit the Return test takes away.
constexpr unsigned kPeerBoxStyle = ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOHSCROLL |
                                   WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// "line 0\r\nline 1\r\n...": `count` lines.
CString NumberedLines(int count) {
    CString text;
    for (int i = 0; i < count; ++i) {
        // The break goes between lines, not after the last one, because a final break would open
        // one more empty line and upset the scroll ranges expected below.
        if (i > 0)
            text += "\r\n";
        text += "line " + std::to_string(i);
    }
    return text;
}

// A shown box in a window of its own, about ten lines high.
struct ShownBox {
    // The window owns the layout and both child widgets, so the raw pointers live as long as the
    // struct. The line edit is created before the box, which puts it first in the tab order.
    explicit ShownBox(const CString& text, unsigned style = kPeerBoxStyle) {
        window.resize(240, 200);
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        box = new CReadOnlyTextBox(style, &window);
        box->setFocusPolicy(Qt::StrongFocus);
        // Ten line heights plus the frame above and below leave exactly ten rows in the viewport;
        // the page steps and scroll limits in the tests depend on it.
        box->setFixedHeight(box->fontMetrics().height() * 10 + 2 * box->frameWidth());
        layout->addWidget(before);
        layout->addWidget(box);
        box->SetText(text);
        window.show();
        window.activateWindow();
        // A widget only has keyboard focus while its window is active, so the tests must wait for
        // that. gtest's ASSERT macros cannot be used in a constructor, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Just right of where `prefix` ends on visible row `row` (viewport coordinates).
    QPoint At(int row, const char* prefix) const {
        // Rows count from the top of the view, not of the text, so after scrolling the same row
        // means another line. Half a line height aims at the middle of the row, and a row beyond
        // the tenth gives a point below the view.
        const QFontMetrics metrics = box->fontMetrics();
        return {2 + metrics.horizontalAdvance(QLatin1String(prefix)) + 1,
                row * metrics.height() + metrics.height() / 2};
    }
    QWidget window;
    QLineEdit* before = nullptr;
    CReadOnlyTextBox* box = nullptr;
};

}  // namespace

TEST(TextLines, SplitsAtBreaksAndKeepsTheText) {
    struct Case {
        const char* what;
        CString text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"empty: one empty line", "", {""}},
        {"no break", "a:80", {"a:80"}},
        {"CR LF breaks", "a:80\r\nb\r\nc", {"a:80", "b", "c"}},
        {"a final break opens an empty line", "a\r\n", {"a", ""}},
        {"a bare LF breaks too", "a\nb", {"a", "b"}},
        {"empty lines between", "a\r\n\r\nb", {"a", "", "b"}},
        {"a CR alone stays in its line", "a\rb", {"a\rb"}},
    };
    for (const Case& c : cases) {
        const CTextLines lines(c.text);
        EXPECT_EQ(lines.Text(), c.text) << c.what;
        // Stops here on a wrong count, since the loop below asks for every expected line by its
        // index.
        ASSERT_EQ(lines.LineCount(), c.lines.size()) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(lines.Line(i), c.lines[i]) << c.what << " line " << i;
            EXPECT_EQ(lines.LineOf(lines.LineStart(i)), i) << c.what;
            EXPECT_EQ(lines.LineOf(lines.LineEnd(i)), i) << c.what << ": a break ends its line";
        }
    }
}

TEST(TextLines, StepsOverCharactersAndBreaks) {
    // "\xD6\xD0" is one double-byte character; "\x81" at the end and "\x81\x7F" are not.
    const CTextLines lines(CString("a\xD6\xD0z\r\nb\x81\x7F\r\n\x81"));
    // Stops are counted from the start of their line and include its end. The double-byte
    // character fills bytes 1 and 2, so there is no stop at 2.
    EXPECT_EQ(lines.CharStops(0), (std::vector<size_t>{0, 1, 3, 4}));
    EXPECT_EQ(lines.CharStops(1), (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(lines.CharStops(2), (std::vector<size_t>{0, 1}));
    // These offsets count from the start of the text. CR LF is crossed in one step, 4 to 6 and 9
    // to 11, and the double-byte character too, 1 to 3.
    const size_t steps[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12};  // forwards from 0 to the end
    for (size_t i = 0; i + 1 < std::size(steps); ++i) {
        EXPECT_EQ(lines.NextChar(steps[i]), steps[i + 1]) << steps[i];
        EXPECT_EQ(lines.PrevChar(steps[i + 1]), steps[i]) << steps[i + 1];
    }
    // At either end of the text a step stays where it is.
    EXPECT_EQ(lines.NextChar(12), 12u);
    EXPECT_EQ(lines.PrevChar(0), 0u);
}

TEST(TextLines, WordsForCtrlArrowsAndDoubleClicks) {
    const CTextLines lines(CString("10.0.0.1:6881 peer\r\nx"));
    EXPECT_EQ(lines.WordAt(1), (std::pair<size_t, size_t>{0, 2}));
    EXPECT_EQ(lines.WordAt(9), (std::pair<size_t, size_t>{9, 13}));
    EXPECT_EQ(lines.WordAt(8), (std::pair<size_t, size_t>{8, 9}));  // a separator alone
    // A step forward passes the rest of the word and the separator behind it: from 0 over "10." to
    // 3, and from 9 over "6881 " to 14.
    EXPECT_EQ(lines.NextWord(0), 3u);
    EXPECT_EQ(lines.NextWord(9), 14u);
    EXPECT_EQ(lines.NextWord(18), 20u);  // from a line's end to the next line
    EXPECT_EQ(lines.PrevWord(18), 14u);
    EXPECT_EQ(lines.PrevWord(14), 9u);
    // Going back over a break stops at the end of the line before, 18, and not at the start of its
    // last word, 14.
    EXPECT_EQ(lines.PrevWord(20), 18u);
}

TEST(ReadOnlyTextBox, KeysMoveTheCaretAndExtendTheSelection) {
    EnsureQtApp();
    // Lines start at 0, 10, 13 and 15 ("alpha 10" / "b" / "" / "gamma"); 20 bytes in all.
    const CString text = "alpha 10\r\nb\r\n\r\ngamma";
    // One key press and the state expected after it. Equal anchor and caret mean no selection; a
    // caret below the anchor means the selection was extended backwards.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        size_t anchor, caret;
    };
    // Steps run on from each other. In the Up and Down case the column left is 8: the caret lands
    // at 11, the end of "b", then at 13 on the empty line, yet returns to 8 on the first line, so
    // the short lines must not overwrite the remembered column.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } const cases[] = {
        {"End, Home", {{Qt::Key_End, {}, 8, 8}, {Qt::Key_Home, {}, 0, 0}}},
        {"Shift+End selects the line without its break", {{Qt::Key_End, Qt::ShiftModifier, 0, 8}}},
        {"Right over the break is one step",
         {{Qt::Key_End, {}, 8, 8}, {Qt::Key_Right, {}, 10, 10}, {Qt::Key_Left, {}, 8, 8}}},
        {"Up and Down come back to the column they left",
         {{Qt::Key_End, {}, 8, 8},
          {Qt::Key_Down, {}, 11, 11},
          {Qt::Key_Down, Qt::ShiftModifier, 11, 13},
          {Qt::Key_Up, Qt::ShiftModifier, 11, 11},
          {Qt::Key_Up, {}, 8, 8}}},
        {"Ctrl+End, Ctrl+Shift+Home",
         {{Qt::Key_End, Qt::ControlModifier, 20, 20},
          {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 20, 0}}},
        {"Ctrl+Right and Ctrl+Left by words",
         {{Qt::Key_Right, Qt::ControlModifier, 6, 6},
          {Qt::Key_Right, Qt::ControlModifier, 8, 8},
          {Qt::Key_Right, Qt::ControlModifier, 10, 10},
          {Qt::Key_Left, Qt::ControlModifier, 8, 8},
          {Qt::Key_Left, Qt::ControlModifier, 6, 6}}},
        {"Ctrl+A", {{Qt::Key_A, Qt::ControlModifier, 0, 20}}},
    };
    for (const Case& c : cases) {
        // A new box for each case puts the caret back at 0, where the first step expects it.
        ShownBox shown(text);
        for (const Step& s : c.steps) {
            QTest::keyClick(shown.box, s.key, s.mods);
            // GetSel gives the lower offset first, so the direction is lost; GetCaret tells which
            // end moves. Ctrl+Shift+Home from 20 gives the selection 0 to 20 with the caret at 0.
            const auto [first, last] = shown.box->GetSel();
            EXPECT_EQ(first, std::min(s.anchor, s.caret)) << c.what;
            EXPECT_EQ(last, std::max(s.anchor, s.caret)) << c.what;
            EXPECT_EQ(shown.box->GetCaret(), s.caret) << c.what;
        }
    }
}

TEST(ReadOnlyTextBox, CopiesTheSelectionAndReadsBackTheExactText) {
    EnsureQtApp();
    const CString text = "10.0.0.1:80\r\n10.0.0.2\r\n\xC4\xE3:1";  // a GBK character too
    ShownBox shown(text);
    EXPECT_EQ(shown.box->GetText(), text);
    QTest::keyClick(shown.box, Qt::Key_Down);
    QTest::keyClick(shown.box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown.box->GetSelectedText(), CString("10.0.0.2\r\n\xC4\xE3:1"));
    // Emptied first, so that text left from an earlier copy cannot satisfy the check.
    QApplication::clipboard()->clear();
    QTest::keyClick(shown.box, Qt::Key_C, Qt::ControlModifier);
    // The clipboard gets Unicode text with plain LF breaks, while the box itself keeps its CR LF
    // and its GBK bytes.
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("10.0.0.2\n你:1"));
    QTest::keyClick(shown.box, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+Insert copies as well. Selecting everything first makes the expected text differ from
    // the last copy, so a key that did nothing would show.
    QTest::keyClick(shown.box, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("10.0.0.1:80\n10.0.0.2\n你:1"));
}

TEST(ReadOnlyTextBox, ContextMenuCopiesAndSelectsAll) {
    EnsureQtApp();
    ShownBox shown("a:1\r\nb:2");
    std::unique_ptr<QMenu> menu = shown.box->CreateContextMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), ToQString(msg::kTextBoxCopy));
    EXPECT_EQ(items[1]->text(), ToQString(msg::kTextBoxSelectAll));
    EXPECT_FALSE(items[0]->isEnabled());  // nothing selected yet
    items[1]->trigger();
    EXPECT_EQ(shown.box->GetSelectedText(), CString("a:1\r\nb:2"));
    // The copy entry's enabled state was settled when the first menu was made, so a new menu is
    // needed to see it follow the selection.
    menu = shown.box->CreateContextMenu();
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    QApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a:1\nb:2"));
}

TEST(ReadOnlyTextBox, ScrollsByLinesPagesAndTheCaret) {
    EnsureQtApp();
    ShownBox shown(NumberedLines(1000));
    CReadOnlyTextBox* box = shown.box;
    QScrollBar* bar = box->verticalScrollBar();
    // The bar's value is the first visible line; with ten rows in view the last full page of 1000
    // lines starts at 990.
    ASSERT_EQ(bar->maximum(), 1000 - 10);
    EXPECT_EQ(bar->pageStep(), 10);
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_EQ(box->GetFirstVisibleLine(), 10u);
    EXPECT_EQ(box->GetCaret(), CTextLines(NumberedLines(1000)).LineStart(10));
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(box->GetFirstVisibleLine(), 990u);
    QTest::keyClick(box, Qt::Key_Up, Qt::ControlModifier);  // the view alone, by a line
    EXPECT_EQ(box->GetFirstVisibleLine(), 989u);
    // The wheel scrolls the view and leaves the caret.
    const size_t caret = box->GetCaret();
    QWheelEvent wheel(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &wheel);
    // An angle delta of 120 is one wheel notch, and a positive one scrolls up: three lines, from
    // 989 to 986.
    EXPECT_EQ(box->GetFirstVisibleLine(), 986u);
    EXPECT_EQ(box->GetCaret(), caret);
    // A caret taken above the view brings its line back.
    box->SetSel(0, 0);
    EXPECT_EQ(box->GetFirstVisibleLine(), 0u);
}

TEST(ReadOnlyTextBox, MouseSetsTheCaretDragsAndDoubleClicksWords) {
    EnsureQtApp();
    ShownBox shown(NumberedLines(100));
    QWidget* view = shown.box->viewport();
    const CTextLines lines(NumberedLines(100));
    QTest::mouseClick(view, Qt::LeftButton, {}, shown.At(2, "li"));
    EXPECT_EQ(shown.box->GetCaret(), lines.LineStart(2) + 2);
    // Shift keeps the anchor from the click before, and a point beyond the text takes the line's
    // end: the selection runs from 16 + 2 = 18 to 24 + 6 = 30.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier,
                      shown.At(3, "line 3 and far beyond its end"));
    EXPECT_EQ(shown.box->GetSel(),
              (std::pair<size_t, size_t>{lines.LineStart(2) + 2, lines.LineEnd(3)}));
    // A drag below the view extends the selection and scrolls.
    QTest::mousePress(view, Qt::LeftButton, {}, shown.At(0, ""));
    // A move has no button of its own, so the button is NoButton while the held buttons name the
    // left one; that is what marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(shown.At(12, "")),
                     view->mapToGlobal(QPointF(shown.At(12, ""))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, shown.At(12, ""));
    EXPECT_EQ(shown.box->GetSel(), (std::pair<size_t, size_t>{0, lines.LineStart(12)}));
    EXPECT_EQ(shown.box->GetFirstVisibleLine(), 3u);
    QTest::mouseDClick(view, Qt::LeftButton, {}, shown.At(1, "line "));  // row 1 is "line 4"
    EXPECT_EQ(shown.box->GetSelectedText(), CString("4"));
}

// The events are built by hand because their accepted flag is what is tested: an ignored key goes
// on to the parent, where a dialog can act on it. These boxes have no parent, so the flag stays as
// the box left it.
TEST(ReadOnlyTextBox, ReturnStaysInTheBoxOnlyWhenItWantsIt) {
    EnsureQtApp();
    for (const bool wants : {true, false}) {
        CReadOnlyTextBox box(wants ? kPeerBoxStyle : kPeerBoxStyle & ~ES_WANTRETURN, nullptr);
        box.SetText("a\r\nb");
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
            EXPECT_EQ(press.isAccepted(), wants) << wants;
            EXPECT_EQ(box.GetText(), CString("a\r\nb"));
        }
    }
}

TEST(ReadOnlyTextBox, TabbingInShowsAFocusMarkAndSelectsAll) {
    EnsureQtApp();
    ShownBox shown(NumberedLines(100));
    // The frame's inner left column: no text reaches it, only the focus mark.
    auto markPixels = [&] {
        // Paints the viewport into an image and counts the pixels in its leftmost column that
        // differ from the base colour; each comparison adds 0 or 1.
        const QImage image = shown.box->viewport()->grab().toImage();
        const QColor base = shown.box->palette().color(QPalette::Base);
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) marked += image.pixelColor(0, y) != base;
        return marked;
    };
    // Focus starts on the line edit, so the first count is taken while the box has none.
    shown.before->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(markPixels(), 0);
    QTest::keyClick(shown.before, Qt::Key_Tab);
    ASSERT_TRUE(shown.box->hasFocus());
    // The limit is a quarter of the height, not all of it, so a dotted line, which colours only
    // part of the column, passes too.
    EXPECT_GT(markPixels(), shown.box->viewport()->height() / 4);
    EXPECT_EQ(shown.box->GetSelectedText(), shown.box->GetText());
    EXPECT_EQ(shown.box->GetFirstVisibleLine(), 0u);  // the view stays at the top
    // The box does not keep Tab for itself: with Shift it hands the focus back, and the mark goes
    // with it.
    QTest::keyClick(shown.box, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(shown.before->hasFocus());
    EXPECT_EQ(markPixels(), 0);
}
