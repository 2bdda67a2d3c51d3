#pragma once

// Resource and control identifiers of the program's dialogs.

constexpr int IDR_MAINFRAME = 132;  // the application icon
constexpr int IDD_MAIN = 102;       // the main window

// System command of the about item (its text is string 101, msg::kAboutMenuItem).
constexpr unsigned IDM_ABOUTBOX = 0x0010u;
// System command of the torrent properties item, above the about item (msg::kPropsMenuItem).
constexpr unsigned IDM_PROPERTIES = 0x0020u;

// Controls of the main window.
constexpr int IDC_LIST_FILES = 1000;
constexpr int IDC_LIST_PIECES = 1001;
constexpr int IDC_LIST_TRACKERS = 1002;
constexpr int IDC_EDIT_ANNOUNCE = 1003;
constexpr int IDC_EDIT_CREATED_BY = 1004;
constexpr int IDC_STATIC_CREATION_DATE = 1005;
constexpr int IDC_STATIC_CREATED_BY = 1006;
constexpr int IDC_EDIT_CREATION_DATE = 1007;
constexpr int IDC_EDIT_PIECE_LENGTH = 1008;
constexpr int IDC_EDIT_PIECE_COUNT = 1009;
constexpr int IDC_STATIC_PIECE_COUNT = 1010;
constexpr int IDC_EDIT_COMMENT = 1011;
constexpr int IDC_GROUP_PUBLISHING = 1012;
constexpr int IDC_EDIT_PATH = 1013;
constexpr int IDC_BUTTON_BROWSE = 1014;
constexpr int IDC_EDIT_NAME = 1015;
constexpr int IDC_EDIT_PUBLISHER = 1016;
constexpr int IDC_EDIT_PUBLISHER_URL = 1017;
constexpr int IDC_STATIC_TRACKER_TOTAL = 1018;
constexpr int IDC_EDIT_NODES = 1019;
constexpr int IDC_EDIT_TRACKER = 1020;
constexpr int IDC_EDIT_FILE_NAME = 1021;
constexpr int IDC_EDIT_PIECE_HEX = 1022;
constexpr int IDC_EDIT_FILE_PLACEMENT = 1024;
constexpr int IDC_EDIT_PIECE_URL = 1025;
