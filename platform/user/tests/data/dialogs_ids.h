// Ids of the window tests' dialog templates (tests/data/dialogs.rc).
#pragma once

#define IDD_CHECK_EDIT 100
#define IDD_CLASSIC 101
#define IDD_UNKNOWN_CLASS 102
#define IDD_NO_FONT 103
#define IDD_MESSAGE_FONT 104

#define IDC_CHECK 1001
#define IDC_EDIT 1002
#define IDC_GROUP 1100
#define IDC_PORTRAIT 1101
#define IDC_LANDSCAPE 1102
#define IDC_ROTATED 1103
#define IDC_OTHER 1104
#define IDC_NOTE 1105
#define IDC_DISABLED 1106

#define IDD_CONTROLS 105
#define IDC_PAPER 1200
#define IDC_NAME 1201
#define IDC_TRAYS 1202
#define IDC_COPIES 1203
#define IDC_SPIN 1204
#define IDS_TIP 200
