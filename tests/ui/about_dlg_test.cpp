/*
 * Checks the about dialog in three stages: its template against literal values, the created window
 * with its link, and a modal run that ends with OK. Each test calls EnsureQtApp and then builds
 * its own dialog, so nothing carries over between them. Template positions are in dialog units,
 * and MapDialogRect turns them into the pixels that the widgets are compared with. The link is
 * control 1031, reached both by its id and through m_link. In the modal test a recording host and
 * a fake desktop stand in for the user's screen and shell.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <tuple>

#include "tests/ui/support/fake_link_desktop.h"
#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "ui/about_dlg.h"
#include "widgets/controls.h"

TEST(AboutDlg, LayoutFollowsTemplate100) {
    EnsureQtApp();
    // The order matters: the controls are compared index by index with the template's own list.
    const std::vector<ControlTemplate> expected = {
        {IDC_STATIC, ControlKind::Icon, "132", 11, 14, 21, 21, SS_ICON},
        {IDC_STATIC, ControlKind::Static, msg::kAboutVersion, 40, 10, 119, 8,
         SS_LEFT | SS_NOPREFIX},
        {IDC_STATIC, ControlKind::Static, msg::kAboutAuthor, 40, 25, 198, 8, SS_LEFT},
        {IDOK, ControlKind::Button, msg::kAboutOk, 196, 7, 50, 14,
         BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        {1031, ControlKind::Static, msg::kAboutLink, 40, 39, 71, 8, SS_LEFT | SS_NOTIFY},
    };
    CAboutDlg dlg;
    const DialogTemplate& t = dlg.GetTemplate();
    EXPECT_EQ(t.id, 100);
    EXPECT_EQ(t.caption, CString(msg::kAboutCaption));
    EXPECT_EQ(t.fontFace, CString(msg::kDialogFont));
    EXPECT_EQ(t.fontPoints, 9);
    EXPECT_EQ(std::tie(t.cx, t.cy), std::make_tuple(254, 59));
    // Equal sizes are asserted first because the loop indexes both lists with the same i.
    ASSERT_EQ(t.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ControlTemplate& a = t.controls[i];
        const ControlTemplate& e = expected[i];
        // std::tie joins the eight fields into one comparison; the index printed after it tells
        // which control differs.
        EXPECT_EQ(std::tie(a.id, a.kind, a.text, a.x, a.y, a.cx, a.cy, a.style),
                  std::tie(e.id, e.kind, e.text, e.x, e.y, e.cx, e.cy, e.style))
            << "control " << i;
    }

    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetWindow()->size(), dlg.MapDialogRect(0, 0, 254, 59).size());
    // Every control but the link (which fits its text) sits where the template puts it.
    for (const ControlTemplate& c : t.controls) {
        if (c.id == 1031)
            continue;
        bool found = false;
        for (QWidget* child : dlg.GetWindow()->findChildren<QWidget*>()) {
            // The id alone is not enough, since the icon and two texts share IDC_STATIC, so kind
            // and text must match as well. The icon is exempt from the text check because its
            // template text, "132", names a resource and is not a caption.
            if (child->property(kControlIdProperty).toInt() == c.id &&
                child->property(kControlKindProperty).toInt() == static_cast<int>(c.kind) &&
                (c.kind == ControlKind::Icon || GetControlText(child) == c.text)) {
                // The search goes on after a match, so the geometry of every matching child is
                // checked.
                found = true;
                EXPECT_EQ(child->geometry(), dlg.MapDialogRect(c.x, c.y, c.cx, c.cy)) << c.text;
            }
        }
        EXPECT_TRUE(found) << c.text;
    }
    EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->isDefault());
    // The application icon (resource 132) is shown.
    int icons = 0;
    for (QLabel* label : dlg.GetWindow()->findChildren<QLabel*>()) {
        if (label->property(kControlKindProperty).toInt() == static_cast<int>(ControlKind::Icon)) {
            ++icons;
            EXPECT_FALSE(label->pixmap().isNull());
        }
    }
    EXPECT_EQ(icons, 1);
}

TEST(AboutDlg, TheLinkPointsAtTheProjectPage) {
    EnsureQtApp();
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create());
    CStaticText* control = dlg.m_link.GetControl();
    ASSERT_EQ(control, dlg.GetDlgItem(1031));
    EXPECT_EQ(dlg.m_link.m_strTarget, CString(msg::kAboutAddress));
    EXPECT_EQ(control->toolTip(), QString::fromLatin1(msg::kAboutAddress));
    EXPECT_EQ(control->GetText(), CString(msg::kAboutLink));
    EXPECT_TRUE(control->font().underline());
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(dlg.m_link.m_bVisited);
    // Fitted to its text from the template's top left corner.
    const QRect box = dlg.MapDialogRect(40, 39, 71, 8);
    // Only the corner (40, 39) of the template box survives; the 71 by 8 size gives way to the
    // measured extent of the text.
    EXPECT_EQ(control->geometry(),
              QRect(box.topLeft(), TextExtent(control->font(), control, control->text())));
}

TEST(AboutDlg, RunsModallyAndTheLinkHandlesItsClick) {
    EnsureQtApp();
    CRecordingModalHost host;
    CFakeLinkDesktop desktop;
    // A failing shell result makes the click end in a message box, whose text is checked below.
    desktop.m_nShellResult = SE_ERR_SHARE;
    // The hook runs inside DoModal, when the window and its link control exist. It plays the user:
    // click the link, press OK, then enter the loop.
    host.m_onRunModal = [&](CDialog& dialog) {
        auto& about = static_cast<CAboutDlg&>(dialog);
        // The fake must be in place before the click, or the click would not reach it.
        about.m_link.SetDesktop(&desktop);
        QTest::mouseClick(about.m_link.GetControl(), Qt::LeftButton, {}, QPoint(1, 1));
        // OK is pressed before the loop starts, so RunModalLoop has to notice that the dialog has
        // already ended and return IDOK instead of waiting for input.
        qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
        return dialog.RunModalLoop();
    };
    // As the main window's about command does it.
    CAboutDlg dlg;
    dlg.SetModalHost(&host);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(host.m_modalCaptions, std::vector<CString>{msg::kAboutCaption});
    // The address is recorded even though the fake reports failure: the open was attempted once.
    EXPECT_EQ(desktop.m_shellOpened, std::vector<CString>{msg::kAboutAddress});
    ASSERT_EQ(host.m_messageBoxes.size(), 1u);
    EXPECT_EQ(host.m_messageBoxes[0].strText,
              "Unable to open hyperlink:\n\nA sharing violation occurred. ");
    EXPECT_EQ(dlg.m_link.GetControl(), nullptr);  // the window is gone
}
