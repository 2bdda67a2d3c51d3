/*
 * Exercises a link made from a dialog's static control: its text, colours, underline and size, and
 * what hovering and clicking do to it. The setup tests build what they need themselves; the
 * fixture tests share a shown dialog with a link on control 10, a recording host for message boxes
 * and a fake desktop that returns chosen codes. A click tries the shell first and, when that finds
 * no association, the command registered for .htm. The outcome sets or clears the visited flag,
 * and the hover colour wins over the visited and normal ones while the pointer is on the link.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "tests/ui/support/fake_link_desktop.h"
#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "ui/link_label.h"
#include "widgets/controls.h"
#include "widgets/dialog.h"

namespace {

constexpr char kAddress[] = "https://quenfold.example.org/";

// Control ids 10 to 15 follow the order of the array, so a test finds a control's template at
// index id - 10. The entries cover left, centre and right alignment, a text wider than its box and
// an empty text.
DialogTemplate LinkTemplate() {
    DialogTemplate t;
    t.caption = "links";
    t.fontFace = msg::kDialogFont;
    t.cx = 200;
    t.cy = 120;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.controls = {
        {10, ControlKind::Static, "left link", 10, 10, 120, 14, SS_LEFT},
        {11, ControlKind::Static, "centre link", 10, 30, 120, 14, SS_CENTER},
        {12, ControlKind::Static, "right link", 10, 50, 120, 14, SS_RIGHT},
        {13, ControlKind::Static, "centred both ways", 10, 70, 120, 20, SS_CENTER | SS_CENTERIMAGE},
        {14, ControlKind::Static, "a centred text far wider than its box", 60, 95, 20, 8,
         SS_CENTER},
        {15, ControlKind::Static, "", 140, 10, 50, 8, SS_LEFT},
    };
    return t;
}

class CLinkHostDlg : public CDialog {
public:
    CLinkHostDlg() : CDialog(LinkTemplate()) {}
};

// Hands the event straight to the widget without moving the real pointer. The point may lie
// outside the widget, as it does for a widget that has grabbed the mouse.
void MoveMouse(QWidget* widget, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QColor TextColour(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

class LinkLabel : public testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        m_dlg.SetModalHost(&m_host);
        ASSERT_TRUE(m_dlg.Create());
        m_dlg.GetWindow()->show();
        m_link.SetDesktop(&m_desktop);
        // The target is set before the control is attached; otherwise the control's text, "left
        // link", would be taken as the target.
        m_link.SetTarget(kAddress);
        ASSERT_TRUE(m_link.SubclassWindow(m_dlg.GetDlgItem(10)));
    }

    QWidget* Control() { return m_link.GetControl(); }
    void Click() { QTest::mouseClick(Control(), Qt::LeftButton, {}, QPoint(2, 2)); }

    // The link is declared last and so destroyed first, while the desktop and the dialog's control
    // it works with still exist.
    CRecordingModalHost m_host;
    CLinkHostDlg m_dlg;
    CFakeLinkDesktop m_desktop;
    CLinkLabel m_link;
};

}  // namespace

TEST(LinkLabelSetup, StartsAsAnUnvisitedLink) {
    EnsureQtApp();
    // No control is attached yet, so these are the values a new link starts with. The hover colour
    // comes from the application's palette, the other two are fixed.
    CLinkLabel link;
    EXPECT_EQ(link.m_crNormal, QColor(0, 0, 238));
    EXPECT_EQ(link.m_crVisited, QColor(85, 26, 139));
    EXPECT_EQ(link.m_crHover, QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_FALSE(link.m_bHover);
    EXPECT_FALSE(link.m_bVisited);
    EXPECT_TRUE(link.m_bUnderlined);
    EXPECT_TRUE(link.m_bFitToText);
    EXPECT_EQ(link.m_strTarget, "");
    // Setters before the control exists only store.
    link.SetTarget(kAddress);
    link.SetUnderlined(false);
    link.MarkVisited(true);
    link.FitToText();
    EXPECT_EQ(link.m_strTarget, kAddress);
    EXPECT_TRUE(link.m_bVisited);
    EXPECT_EQ(link.CtlColor(), link.m_crVisited);
}

TEST(LinkLabelSetup, SubclassingMakesItALink) {
    EnsureQtApp();
    CLinkHostDlg dlg;
    dlg.Create();
    CLinkLabel named;  // no target yet: the text serves
    ASSERT_TRUE(named.SubclassWindow(dlg.GetDlgItem(11)));
    EXPECT_EQ(named.m_strTarget, "centre link");
    auto* control = named.GetControl();
    EXPECT_EQ(control->toolTip(), QStringLiteral("centre link"));
    // In Win32 a static control without SS_NOTIFY sends no click notifications, so attaching has
    // to add the style.
    EXPECT_TRUE(control->Style() & SS_NOTIFY);
    EXPECT_TRUE(control->font().underline());
    EXPECT_TRUE(named.m_font.underline());
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(TextColour(control), named.m_crNormal);

    named.SetTarget(kAddress);
    EXPECT_EQ(control->toolTip(), QString::fromLatin1(kAddress));
    EXPECT_EQ(control->text(), QStringLiteral("centre link"));  // the label keeps its text
    named.SetUnderlined(false);
    EXPECT_FALSE(control->font().underline());

    CLinkLabel blank;  // empty text: the target serves
    blank.SetTarget(kAddress);
    ASSERT_TRUE(blank.SubclassWindow(dlg.GetDlgItem(15)));
    EXPECT_EQ(blank.GetControl()->GetText(), kAddress);
    EXPECT_EQ(blank.GetControl()->text(), QString::fromLatin1(kAddress));

    CLinkLabel notStatic;
    EXPECT_FALSE(notStatic.SubclassWindow(nullptr));
}

TEST(LinkLabelSetup, FitsItsTextByAlignment) {
    EnsureQtApp();
    CLinkHostDlg dlg;
    dlg.Create();
    struct Case {
        int id;
        const char* what;
    } const cases[] = {
        {10, "left: keeps its left edge"},
        {11, "centre: keeps its centre"},
        {12, "right: keeps its right edge"},
        {13, "centre image: centred vertically too"},
        {14, "centre, wider text: grows on both sides"},
    };
    for (const Case& c : cases) {
        const ControlTemplate& t = dlg.GetTemplate().controls[static_cast<size_t>(c.id - 10)];
        // The starting rectangle comes from the template, converted from dialog units to pixels,
        // because SubclassWindow below resizes the control.
        const QRect before = dlg.MapDialogRect(t.x, t.y, t.cx, t.cy);
        CLinkLabel link;
        ASSERT_TRUE(link.SubclassWindow(dlg.GetDlgItem(c.id)));
        const QRect after = link.GetControl()->geometry();
        const QSize extent =
            TextExtent(link.m_font, link.GetControl(), QString::fromLatin1(t.text.c_str()));
        const int textWidth = extent.width();
        const int textHeight = extent.height();
        // Integer halves: the two sides move by the same amount.
        const int dx = (before.width() - textWidth) / 2;
        const int dy = (before.height() - textHeight) / 2;
        // Example for a centred text: a box 120 wide and a text 81 wide give dx = 39 / 2 = 19, and
        // the result is 120 - 38 = 82 wide. For a box of 20 and the same text dx is -61 / 2 = -30,
        // and the box grows to 80. The rounding can thus leave the width one off the text's.
        QRect expected = before;
        if (t.style & SS_CENTERIMAGE)
            expected.adjust(0, dy, 0, -dy);
        else
            expected.setHeight(textHeight);
        // SS_LEFT is zero and cannot be tested as a bit, so left alignment is the last branch. For
        // SS_RIGHT, setLeft moves only the left edge, so the right one stays and the width becomes
        // the text's.
        if (t.style & SS_CENTER)
            expected.adjust(dx, 0, -dx, 0);
        else if (t.style & SS_RIGHT)
            expected.setLeft(before.left() + before.width() - textWidth);
        else
            expected.setWidth(textWidth);
        EXPECT_EQ(after, expected) << c.what;
        switch (c.id) {
            case 10:
                EXPECT_EQ(after.left(), before.left());
                EXPECT_EQ(after.top(), before.top());
                EXPECT_EQ(after.width(), textWidth);
                break;
            case 12:
                EXPECT_EQ(after.right(), before.right());
                EXPECT_EQ(after.width(), textWidth);
                break;
            case 11:
            case 13:
                EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
                EXPECT_LT(after.width(), before.width());
                break;
            case 14:
                EXPECT_GT(after.width(), before.width());
                EXPECT_LT(after.left(), before.left());
                break;
        }
        if (c.id == 13)
            EXPECT_LE(std::abs(after.center().y() - before.center().y()), 1);
        else
            EXPECT_EQ(after.top(), before.top()) << c.what;
    }
    // Without fit-to-text the control keeps its rectangle.
    CLinkLabel fixed;
    // Must be cleared before attaching, because SubclassWindow does the fitting.
    fixed.m_bFitToText = false;
    const ControlTemplate& t = dlg.GetTemplate().controls[5];
    fixed.SubclassWindow(dlg.GetDlgItem(15));
    EXPECT_EQ(fixed.GetControl()->geometry(), dlg.MapDialogRect(t.x, t.y, t.cx, t.cy));
}

TEST(LinkLabelSetup, TheUnderlineFitsInsideTheFittedText) {
    EnsureQtApp();
    CLinkHostDlg dlg;
    dlg.Create();
    CLinkLabel link;
    link.SubclassWindow(dlg.GetDlgItem(10));
    // Painted, the underline's row holds the text colour.
    QWidget* control = link.GetControl();
    dlg.GetWindow()->show();
    const QImage image = control->grab().toImage();
    bool underlined = false;
    // The underline's exact row depends on the font, so the last three rows are searched. A row
    // counts when over nine tenths of its pixels have exactly the link colour, which letters with
    // gaps between them do not reach: at width 50 that is 46 pixels or more.
    for (int y = image.height() - 3; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) ink += QColor(image.pixel(x, y)) == link.m_crNormal;
        underlined = underlined || ink > image.width() * 9 / 10;
    }
    EXPECT_TRUE(underlined);
}

TEST_F(LinkLabel, HoverCapturesTheMouseAndLeavingRestoresTheColour) {
    QWidget* control = Control();
    const QPoint inside(2, 2);
    const QPoint outside(control->width() + 5, 2);

    MoveMouse(control, inside);
    EXPECT_TRUE(m_link.m_bHover);
    // The grab lets the link see moves outside its own area, which is how it learns that the
    // pointer has left.
    EXPECT_EQ(QWidget::mouseGrabber(), control);
    EXPECT_EQ(TextColour(control), m_link.m_crHover);

    MoveMouse(control, inside);  // still inside: nothing changes
    EXPECT_TRUE(m_link.m_bHover);
    EXPECT_EQ(QWidget::mouseGrabber(), control);

    MoveMouse(control, outside);
    EXPECT_FALSE(m_link.m_bHover);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(TextColour(control), m_link.m_crNormal);

    MoveMouse(control, inside);  // back inside: captured again
    EXPECT_TRUE(m_link.m_bHover);
    EXPECT_EQ(QWidget::mouseGrabber(), control);

    // A leave notification ends the hover as well (window systems without grabs).
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
    EXPECT_FALSE(m_link.m_bHover);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(TextColour(control), m_link.m_crNormal);

    // Hiding with the pointer over the link lets the mouse go.
    MoveMouse(control, inside);
    // A hidden widget that kept the grab would go on taking the mouse from the rest of the
    // program.
    m_dlg.GetWindow()->hide();
    EXPECT_FALSE(m_link.m_bHover);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(LinkLabel, SuccessfulOpenMarksVisitedButHoverColourWinsWhileOver) {
    QWidget* control = Control();
    MoveMouse(control, QPoint(2, 2));
    // The click comes while the pointer is over the link, so the visited flag changes but the
    // shown colour does not until the pointer leaves.
    Click();
    EXPECT_EQ(m_desktop.m_shellOpened, std::vector<CString>{kAddress});
    EXPECT_TRUE(m_link.m_bVisited);
    EXPECT_TRUE(m_host.m_messageBoxes.empty());
    EXPECT_TRUE(m_desktop.m_beeps.empty());
    EXPECT_EQ(TextColour(control), m_link.m_crHover);

    MoveMouse(control, QPoint(control->width() + 5, 2));
    EXPECT_EQ(TextColour(control), m_link.m_crVisited);
    MoveMouse(control, QPoint(2, 2));
    EXPECT_EQ(TextColour(control), m_link.m_crHover);
}

TEST_F(LinkLabel, FailedOpenBeepsShowsTheCodeAndClearsVisited) {
    m_link.MarkVisited(true);
    EXPECT_EQ(TextColour(Control()), m_link.m_crVisited);
    // Codes 1 and -7 have no text of their own and are shown as numbers. The blank at the end of
    // the text for 26 is part of the expected string.
    struct Case {
        int code;
        const char* text;
    } const cases[] = {
        {26, "Unable to open hyperlink:\n\nA sharing violation occurred. "},
        {1, "Unable to open hyperlink:\n\nUnknown Error (1) occurred."},
        {31,
         "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
         "filename extension."},
        {2, "Unable to open hyperlink:\n\nThe specified file was not found."},
        {0, "Unable to open hyperlink:\n\nThe operating system is out\nof memory or resources."},
        {-7, "Unable to open hyperlink:\n\nUnknown Error (-7) occurred."},
    };
    for (const Case& c : cases) {
        m_host.m_messageBoxes.clear();
        m_desktop.m_beeps.clear();
        m_desktop.m_nShellResult = c.code;
        // Hovering first makes the link hold the mouse, so the check after the click shows that it
        // was let go for the box.
        MoveMouse(Control(), QPoint(2, 2));
        Click();
        EXPECT_FALSE(m_link.m_bVisited) << c.code;
        EXPECT_EQ(m_desktop.m_beeps, std::vector<unsigned>{MB_ICONEXCLAMATION}) << c.code;
        ASSERT_EQ(m_host.m_messageBoxes.size(), 1u) << c.code;
        EXPECT_EQ(m_host.m_messageBoxes[0].strText, c.text) << c.code;
        EXPECT_EQ(m_host.m_messageBoxes[0].type, MB_ICONEXCLAMATION);
        EXPECT_EQ(m_host.m_messageBoxes[0].strCaption,
                  QApplication::applicationName().toStdString());
        EXPECT_TRUE(m_host.m_messageBoxes[0].bOwned);
        // The box gets the mouse; moving off the link then shows the normal colour.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.code;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(Control(), &leave);
        EXPECT_EQ(TextColour(Control()), m_link.m_crNormal) << c.code;
    }
}

TEST_F(LinkLabel, FallsBackOnTheRegisteredOpenCommand) {
    // The fallback reads the class named by .htm, then the command under that class's
    // shell\open\command key. The executed list holds the command lines that must be started and
    // is empty when the lookup breaks off. A started command's own error is reported in place of
    // the shell's; with no command to start, the shell's code stays.
    struct Case {
        const char* what;
        std::map<CString, CString> registry;
        int execResult;
        std::vector<CString> executed;
        int reported;  // -1: success, no box
    } const cases[] = {
        {"quoted placeholder: cut there, blank and address",
         {{".htm", "htmlfile"},
          {"htmlfile\\shell\\open\\command", "/opt/web/browser \"%1\" --new-tab"}},
         kOpenStarted,
         {"/opt/web/browser  https://quenfold.example.org/"},
         -1},
        {"no placeholder: blank and address appended",
         {{".htm", "htmlfile"}, {"htmlfile\\shell\\open\\command", "/opt/web/browser"}},
         kOpenStarted,
         {"/opt/web/browser https://quenfold.example.org/"},
         -1},
        {"the started command's failure is reported",
         {{".htm", "htmlfile"}, {"htmlfile\\shell\\open\\command", "missing %1"}},
         ERROR_FILE_NOT_FOUND,
         {"missing  https://quenfold.example.org/"},
         ERROR_FILE_NOT_FOUND},
        {"no class for .htm: the shell's code", {}, kOpenStarted, {}, SE_ERR_NOASSOC},
        {"no open command: the shell's code",
         {{".htm", "htmlfile"}},
         kOpenStarted,
         {},
         SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        CFakeLinkDesktop desktop;
        desktop.m_nShellResult = SE_ERR_NOASSOC;
        desktop.m_registry = c.registry;
        desktop.m_nExecResult = c.execResult;
        m_link.SetDesktop(&desktop);
        m_host.m_messageBoxes.clear();
        Click();
        EXPECT_EQ(desktop.m_executed, c.executed) << c.what;
        EXPECT_EQ(m_link.m_bVisited, c.reported < 0) << c.what;
        if (c.reported < 0) {
            EXPECT_TRUE(m_host.m_messageBoxes.empty()) << c.what;
        } else {
            ASSERT_EQ(m_host.m_messageBoxes.size(), 1u) << c.what;
            EXPECT_EQ(m_host.m_messageBoxes[0].strText,
                      CString(msg::kLinkOpenFailed) + OpenErrorText(c.reported))
                << c.what;
        }
    }
    // The desktops of the loop are gone by now, so the link is pointed back at one that outlives
    // it.
    m_link.SetDesktop(&m_desktop);
}

TEST_F(LinkLabel, ShellSuccessSkipsTheFallback) {
    // The registry holds a usable command, so an empty m_executed shows that the fallback was
    // skipped, not that it found nothing.
    m_desktop.m_registry = {{".htm", "htmlfile"}, {"htmlfile\\shell\\open\\command", "x %1"}};
    EXPECT_EQ(m_link.OpenTarget(kAddress, SW_SHOW), kOpenStarted);
    EXPECT_TRUE(m_desktop.m_executed.empty());
}

TEST_F(LinkLabel, DestroyingTheLinkFirstLeavesTheControlInert) {
    auto link = std::make_unique<CLinkLabel>();
    link->SetDesktop(&m_desktop);
    ASSERT_TRUE(link->SubclassWindow(m_dlg.GetDlgItem(12)));
    auto* control = link->GetControl();
    MoveMouse(control, QPoint(2, 2));
    EXPECT_EQ(QWidget::mouseGrabber(), control);
    // The link ends while it hovers and holds the mouse. It must release the grab and take its
    // click callback off the control, which the dialog keeps, or a later click would call into a
    // destroyed link.
    link.reset();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(control->m_onClicked);
    MoveMouse(control, QPoint(2, 2));  // no one listens any more
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}
