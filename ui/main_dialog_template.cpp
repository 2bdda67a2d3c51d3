/*
 * Describes the main window as data: size, styles, font and one row per control, with positions
 * and initial texts. The edits start empty and are filled at run time through their ids, so an id
 * here has to match the one the dialog code uses. The description is built on first use and shared
 * from then on.
 */
#include "ui/main_dialog_template.h"

#include "text_messages.h"
#include "ui/resource.h"

namespace {

// A single-line field that scrolls sideways, so a path or address longer than the box can still be
// entered and read.
constexpr unsigned kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Read-only rather than disabled: the user can still tab into the field, select its text and copy
// it.
constexpr unsigned kReadOnly = kEdit | ES_READONLY;
// One selected row at most, which suits handlers that ask only for the first selected one. The
// selection stays visible when the focus moves to another control.
constexpr unsigned kList = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
constexpr unsigned kLabel = SS_LEFT | WS_GROUP;

DialogTemplate Build() {
    DialogTemplate t;
    t.id = IDD_MAIN;
    t.caption = msg::kMainCaption;
    t.fontFace = msg::kDialogFont;
    t.fontPoints = 9;
    // The size leaves a margin of 7 around the group boxes: 7 + 618 + 7 = 632 across, and 199 +
    // 197 + 7 = 403 down. Resizing one means moving the other.
    t.cx = 632;
    t.cy = 403;
    t.style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU |
              WS_MINIMIZEBOX;
    t.exStyle = WS_EX_APPWINDOW;
    using K = ControlKind;
    // Each row gives id, kind, text, x, y, width, height and style. Several captions share
    // IDC_STATIC, so that id cannot single one out; a caption the code must reach needs its own
    // id, as the tracker total has. Right edges are kept in line: the tracker list ends at 308 +
    // 311 = 619, and so does the total below it at 568 + 51.
    t.controls = {
        {IDC_EDIT_PATH, K::Edit, "", 53, 13, 531, 14, kEdit},
        {IDC_EDIT_ANNOUNCE, K::Edit, "", 64, 49, 235, 14, kReadOnly},
        {IDC_EDIT_CREATED_BY, K::Edit, "", 64, 68, 235, 14, kReadOnly},
        {IDC_EDIT_CREATION_DATE, K::Edit, "", 64, 87, 235, 14, kReadOnly},
        {IDC_EDIT_COMMENT, K::Edit, "", 64, 106, 235, 14, kReadOnly},
        {IDC_EDIT_PUBLISHER, K::Edit, "", 64, 125, 235, 14, kReadOnly},
        {IDC_EDIT_PUBLISHER_URL, K::Edit, "", 64, 144, 235, 14, kReadOnly},
        {IDC_EDIT_NAME, K::Edit, "", 54, 215, 344, 14, kReadOnly},
        {IDC_EDIT_PIECE_LENGTH, K::Edit, "", 442, 215, 90, 14, kReadOnly},
        {IDC_EDIT_PIECE_COUNT, K::Edit, "", 574, 215, 43, 14, kReadOnly | ES_NUMBER},
        {IDC_EDIT_FILE_NAME, K::Edit, "", 13, 357, 386, 14, kReadOnly},
        {IDC_EDIT_FILE_PLACEMENT, K::Edit, "", 13, 376, 386, 14, kReadOnly},
        {IDC_EDIT_PIECE_HEX, K::Edit, "", 404, 357, 215, 14, kReadOnly},
        {IDC_EDIT_PIECE_URL, K::Edit, "", 404, 376, 215, 14, kReadOnly},
        {IDC_LIST_FILES, K::ListView, "", 13, 235, 386, 115, kList},
        {IDC_LIST_PIECES, K::ListView, "", 404, 235, 215, 115, kList},
        {IDC_LIST_TRACKERS, K::ListView, "", 308, 49, 311, 110, kList},
        {IDC_STATIC, K::Static, msg::kLabelTrackerUrl, 16, 52, 45, 8, kLabel},
        {IDC_STATIC_CREATED_BY, K::Static, msg::kLabelCreatedBy, 36, 70, 25, 8, kLabel},
        {IDC_STATIC_CREATION_DATE, K::Static, msg::kLabelCreationDate, 28, 90, 33, 8, kLabel},
        {IDC_STATIC, K::Static, msg::kLabelPieceLength, 405, 217, 33, 8, kLabel},
        {IDC_STATIC_PIECE_COUNT, K::Static, msg::kLabelPieceCount, 537, 217, 33, 8, kLabel},
        {IDC_STATIC, K::Static, msg::kLabelComment, 44, 109, 17, 8, kLabel},
        {IDC_STATIC, K::Static, msg::kLabelTorrentFile, 11, 15, 25, 8, kLabel},
        {IDC_GROUP_PUBLISHING, K::GroupBox, msg::kGroupPublishing, 7, 32, 618, 156, BS_GROUPBOX},
        {IDC_BUTTON_BROWSE, K::Button, msg::kButtonBrowse, 596, 13, 23, 14,
         BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_STATIC, K::Static, msg::kLabelName, 16, 217, 33, 8, kLabel},
        {IDC_STATIC, K::Static, msg::kLabelPublisher, 36, 128, 25, 8, kLabel},
        {IDC_STATIC, K::Static, msg::kLabelPublisherUrl, 24, 146, 37, 8, kLabel},
        {IDC_STATIC, K::GroupBox, msg::kGroupContent, 7, 199, 618, 197, BS_GROUPBOX},
        {IDC_STATIC_TRACKER_TOTAL, K::Static, msg::kLabelTrackerTotalInitial, 568, 169, 51, 8,
         SS_RIGHT | WS_GROUP},
        {IDC_EDIT_TRACKER, K::Edit, "", 308, 165, 260, 14, kReadOnly},
        {IDC_STATIC, K::Static, msg::kLabelNodes, 40, 167, 21, 8, kLabel},
        {IDC_EDIT_NODES, K::Edit, "", 64, 165, 235, 14, kReadOnly},
    };
    return t;
}

}  // namespace

const DialogTemplate& MainDialogTemplate() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const DialogTemplate t = Build();
    return t;
}
