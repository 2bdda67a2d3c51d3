#pragma once

#include <vector>

#include "platform/cstring.h"
#include "widgets/win_styles.h"

// The kinds of control a dialog template can hold.
enum class ControlKind {
    Edit,    // single-line QLineEdit, or QPlainTextEdit with ES_MULTILINE
    Static,  // text label (SS_LEFT / SS_CENTER / SS_RIGHT, SS_CENTERIMAGE, SS_NOTIFY, SS_NOPREFIX)
    Icon,    // static icon; the text is the icon resource number ("132")
    GroupBox,  // frame with a title
    Button,    // push button (BS_DEFPUSHBUTTON marks the default one)
    ListView,  // report list, reached through CListCtrl
};

// One control: position and size in dialog units, text in code page 936.
struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    CString text;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned style = 0;
};

// A dialog as data: caption and font face in code page 936, client size in dialog units,
// controls in template (and tab) order.
struct DialogTemplate {
    int id = 0;
    CString caption;
    CString fontFace;
    int fontPoints = 9;
    int cx = 0, cy = 0;
    unsigned style = 0;
    unsigned exStyle = 0;
    std::vector<ControlTemplate> controls;
};
