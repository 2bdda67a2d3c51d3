#pragma once

// Window, dialog and control style bits with the values that dialog templates carry, so
// templates read like the resource scripts they come from. Only the bits the layer honours
// or that templates record are listed.

// Window styles.
constexpr unsigned WS_POPUP = 0x80000000u;
constexpr unsigned WS_VISIBLE = 0x10000000u;
constexpr unsigned WS_DISABLED = 0x08000000u;
constexpr unsigned WS_CAPTION = 0x00C00000u;
constexpr unsigned WS_BORDER = 0x00800000u;
constexpr unsigned WS_VSCROLL = 0x00200000u;
constexpr unsigned WS_HSCROLL = 0x00100000u;
constexpr unsigned WS_SYSMENU = 0x00080000u;
constexpr unsigned WS_THICKFRAME = 0x00040000u;
constexpr unsigned WS_GROUP = 0x00020000u;
constexpr unsigned WS_TABSTOP = 0x00010000u;
constexpr unsigned WS_MINIMIZEBOX = 0x00020000u;
constexpr unsigned WS_MAXIMIZEBOX = 0x00010000u;

// Extended window styles.
constexpr unsigned WS_EX_APPWINDOW = 0x00040000u;

// Dialog styles.
constexpr unsigned DS_SETFONT = 0x40u;
constexpr unsigned DS_MODALFRAME = 0x80u;
constexpr unsigned DS_CENTER = 0x0800u;

// Edit styles.
constexpr unsigned ES_LEFT = 0x0000u;
constexpr unsigned ES_MULTILINE = 0x0004u;
constexpr unsigned ES_AUTOVSCROLL = 0x0040u;
constexpr unsigned ES_AUTOHSCROLL = 0x0080u;
constexpr unsigned ES_READONLY = 0x0800u;
constexpr unsigned ES_WANTRETURN = 0x1000u;
constexpr unsigned ES_NUMBER = 0x2000u;

// Static styles.
constexpr unsigned SS_LEFT = 0x0000u;
constexpr unsigned SS_CENTER = 0x0001u;
constexpr unsigned SS_RIGHT = 0x0002u;
constexpr unsigned SS_ICON = 0x0003u;
constexpr unsigned SS_NOPREFIX = 0x0080u;
constexpr unsigned SS_NOTIFY = 0x0100u;
constexpr unsigned SS_CENTERIMAGE = 0x0200u;

// Button styles.
constexpr unsigned BS_PUSHBUTTON = 0x0000u;
constexpr unsigned BS_DEFPUSHBUTTON = 0x0001u;
constexpr unsigned BS_GROUPBOX = 0x0007u;

// List-view styles and extended styles.
constexpr unsigned LVS_REPORT = 0x0001u;
constexpr unsigned LVS_SINGLESEL = 0x0004u;
constexpr unsigned LVS_SHOWSELALWAYS = 0x0008u;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x0020u;

// Command identifiers of the standard buttons and the id of controls nobody addresses.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

// Message box types and results.
constexpr unsigned MB_OK = 0x00u;
constexpr unsigned MB_OKCANCEL = 0x01u;
constexpr unsigned MB_YESNO = 0x04u;
constexpr unsigned MB_ICONERROR = 0x10u;
constexpr unsigned MB_ICONQUESTION = 0x20u;
constexpr unsigned MB_ICONEXCLAMATION = 0x30u;
constexpr unsigned MB_ICONINFORMATION = 0x40u;
constexpr unsigned MB_ICONMASK = 0xF0u;
constexpr unsigned MB_TYPEMASK = 0x0Fu;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog option.
constexpr unsigned OFN_HIDEREADONLY = 0x0004u;

// System commands.
constexpr unsigned SC_MINIMIZE = 0xF020u;
constexpr unsigned SC_CLOSE = 0xF060u;
