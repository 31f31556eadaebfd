// Resource ids of the sample resource library qvres.dll. Ranges:
//   1000-1099 feature display names      1100-1199 option display names
//   2000-2099 conflict messages (%1, %2 are feature and option names)
//   3000-3099 about box texts            4000-4099 character rules of texts (hexadecimal byte lists)
//   100-199 dialogs, 200-299 bitmaps, 300-399 icons,
//   400-499 raw data; controls of the dialogs are 1000 and up within their dialog.
#ifndef QVRES_IDS_H
#define QVRES_IDS_H

#define IDS_FEATURE_PAPER_SIZE 1000
#define IDS_FEATURE_PAPER_SOURCE 1001
#define IDS_FEATURE_DUPLEX 1002
#define IDS_FEATURE_COLOR_MODE 1003
#define IDS_FEATURE_STAPLE 1004
#define IDS_FEATURE_PUNCH 1005
#define IDS_FEATURE_OUTPUT_BIN 1006
#define IDS_FEATURE_ORIENTATION 1007
#define IDS_FEATURE_COPIES 1008
#define IDS_FEATURE_RESOLUTION 1009

#define IDS_OPTION_A4 1100
#define IDS_OPTION_A3 1101
#define IDS_OPTION_A5 1102
#define IDS_OPTION_LETTER 1103
#define IDS_OPTION_LEGAL 1104
#define IDS_OPTION_AUTO_SELECT 1110
#define IDS_OPTION_TRAY1 1111
#define IDS_OPTION_TRAY2 1112
#define IDS_OPTION_MANUAL_FEED 1113
#define IDS_OPTION_DUPLEX_OFF 1120
#define IDS_OPTION_LONG_EDGE 1121
#define IDS_OPTION_SHORT_EDGE 1122
#define IDS_OPTION_COLOR 1130
#define IDS_OPTION_GRAYSCALE 1131
#define IDS_OPTION_STAPLE_OFF 1140
#define IDS_OPTION_STAPLE_TOP_LEFT 1141
#define IDS_OPTION_STAPLE_DOUBLE_LEFT 1142
#define IDS_OPTION_PUNCH_OFF 1150
#define IDS_OPTION_PUNCH_2HOLES 1151
#define IDS_OPTION_PUNCH_4HOLES 1152
#define IDS_OPTION_FACE_DOWN_TRAY 1160
#define IDS_OPTION_FACE_UP_TRAY 1161
#define IDS_OPTION_PORTRAIT 1170
#define IDS_OPTION_LANDSCAPE 1171
#define IDS_OPTION_600DPI 1180
#define IDS_OPTION_1200DPI 1181

#define IDS_CONFLICT_TITLE 2000
#define IDS_CONFLICT_NOT_AVAILABLE 2001
#define IDS_CONFLICT_CHANGED 2002
#define IDS_CONFLICT_MEDIA 2003
#define IDS_CONFLICT_RESOLVE 2004

#define IDS_ABOUT_TITLE 3000
#define IDS_ABOUT_PRODUCT 3001
#define IDS_ABOUT_VERSION 3002
#define IDS_ABOUT_COPYRIGHT 3003
#define IDS_ABOUT_LONG_NOTICE 3004

#define IDS_CHARS_PRINTABLE_ASCII 4000
#define IDS_CHARS_NO_DOUBLE_QUOTE 4001
#define IDS_CHARS_SJIS_DOUBLE_BYTE 4002

// A user's form as paper lists show it: its name and size in millimetres or inches, and the shape
// of a size with one decimal (the point is replaced by the user's decimal separator).
#define IDS_FORM_SIZE_MM 50126
#define IDS_FORM_SIZE_INCH 50127
#define IDS_FORM_SIZE_DECIMAL 50128

#define IDD_OPTIONS 100
#define IDD_ABOUT 101
#define IDC_PAPER_SIZE 1000
#define IDC_DUPLEX 1001
#define IDC_COPIES 1002
#define IDC_ABOUT_TEXT 1010

#define IDB_PREVIEW16 200
#define IDB_LOGO24 201

#define IDI_PRINTER 300

#define IDR_SAMPLE_DATA 400

#endif
