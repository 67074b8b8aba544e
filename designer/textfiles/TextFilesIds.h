#pragma once
// Dialog, control and message numbers of the text import wizard and the file list.
#include "designer/sources/SourcesIds.h"  // IDC_TABLE_NAME: the same edit id as the table dialogs'
#include "platform/core/window_types.h"

// The result of a wizard ended with Finish.
inline constexpr int ID_WIZFINISH = 12325;

inline constexpr UINT IDS_WIZARD_CAPTION = 104;
inline constexpr UINT IDD_TEXTFILE_FIRST = 105;
inline constexpr UINT IDD_TEXTFILE_FIXED = 107;
inline constexpr UINT IDD_TEXTFILE_DELIMITED = 115;
inline constexpr UINT IDD_TEXTFILE_FIELDS = 144;
inline constexpr UINT IDD_FILE_LIST = 8605;

// First page.
inline constexpr int IDC_DELIMITED = 1032;
inline constexpr int IDC_FIXED_WIDTH = 1033;
inline constexpr int IDC_PREVIEW_LIST = 1050;
inline constexpr int IDC_ENCODING = 1128;
// Delimited page (the radio buttons in this order: Tab, Semicolon, Comma, Space, Other).
inline constexpr int IDC_TAB = 1035;
inline constexpr int IDC_SEMICOLON = 1036;
inline constexpr int IDC_COMMA = 1037;
inline constexpr int IDC_SPACE = 1038;
inline constexpr int IDC_OTHER = 1039;
inline constexpr int IDC_OTHER_EDIT = 1040;
inline constexpr int IDC_COLUMN_LIST = 1041;
inline constexpr int IDC_HEADER = 1042;
inline constexpr int IDC_QUALIFIER = 1045;
inline constexpr int IDC_FIELD_NAME = 1046;
// Fixed-width pages.
inline constexpr int IDC_FIXED_LIST = 1048;
inline constexpr int IDC_FIELD_TYPE = 1077;
inline constexpr int IDC_FIELD_FORMAT = 1129;
// File list.
inline constexpr int IDC_ADD = 1064;
inline constexpr int IDC_DELETE = 1065;
inline constexpr int IDC_FILE_LIST = 1067;
inline constexpr int IDC_MODIFY_BUTTON = 1131;
inline constexpr UINT ID_MODIFY = 32854;
inline constexpr UINT IDR_FILES_ACCEL = 160;
inline constexpr UINT IDR_FILES_MENU = 132;

// A grid column was chosen; wParam is its index.
inline constexpr UINT WM_COLUMN_CHOSEN = WM_USER + 3;
