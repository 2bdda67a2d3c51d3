/*
 * Describes the about box as a dialog template in code and attaches the link behaviour to one of
 * its static controls. DoDataExchange binds m_link to the control's window, and OnInitDialog then
 * gives the link its target and underline.
 */
#include "ui/about_dlg.h"

#include <string>

#include "text_messages.h"

DialogTemplate AboutTemplate() {
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = msg::kAboutCaption;
    t.fontFace = msg::kDialogFont;
    t.fontPoints = 9;
    t.cx = 254;
    t.cy = 59;
    t.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The icon entry carries its resource number as text. SS_NOPREFIX shows an '&' in the version
    // line literally, and SS_NOTIFY lets the link's static control report mouse clicks, which a
    // plain one does not.
    t.controls = {
        {IDC_STATIC, ControlKind::Icon, std::to_string(IDR_MAINFRAME), 11, 14, 21, 21, SS_ICON},
        {IDC_STATIC, ControlKind::Static, msg::kAboutVersion, 40, 10, 119, 8,
         SS_LEFT | SS_NOPREFIX},
        {IDC_STATIC, ControlKind::Static, msg::kAboutAuthor, 40, 25, 198, 8, SS_LEFT},
        {IDOK, ControlKind::Button, msg::kAboutOk, 196, 7, 50, 14,
         BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_ABOUT_LINK, ControlKind::Static, msg::kAboutLink, 40, 39, 71, 8, SS_LEFT | SS_NOTIFY},
    };
    return t;
}

CAboutDlg::CAboutDlg(CDialog* pParent) : CDialog(AboutTemplate(), pParent) {}

CAboutDlg::~CAboutDlg() {
    // The link control is a member: the window that draws it goes first.
    DestroyWindow();
}

void CAboutDlg::DoDataExchange() {
    m_link.SubclassWindow(GetDlgItem(IDC_ABOUT_LINK));
}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_link.SetTarget(msg::kAboutAddress);
    m_link.SetUnderlined(true);
    return true;
}
