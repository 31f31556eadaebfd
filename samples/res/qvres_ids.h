// Resource ids of the sample resource library qvres.dll. Ranges:
//   1000-1099 feature display names      1100-1199 option display names
//   1200-1299 tab titles of the property sheets
//   1300-1399 TrueType fonts that device fonts stand in for
//   2000-2099 conflict messages (%1, %2 are feature and option names)
//   3000-3099 about box texts            4000-4010 character rules of texts (hexadecimal byte lists)
//   4011-4167 and 23084-23085 conflict and limit messages (%1, %2 ... their inserts)
//   50126-50128 form size texts
//   100-199 dialogs, 200-299 bitmaps, 300-399 icons,
//   400-499 raw data; controls of the dialogs are 1000 and up within their dialog.
#ifndef QVRES_IDS_H
#define QVRES_IDS_H

// Suffixes that controls append to their captions: 3 for the value controls, 4 for buttons.
#define IDS_CAPTION_SUFFIX 3
#define IDS_BUTTON_SUFFIX 4
// The name of the printer library ("<name>.fpl" in the driver folder).
#define IDS_PRINTER_LIBRARY_NAME 2

// The unit names beside measurements.
#define IDS_UNIT_MILLIMETER 13093
#define IDS_UNIT_INCH 13094
#define IDS_UNIT_POINT 35235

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

#define IDS_TT_COURIER_NEW 1300
#define IDS_TT_ARIAL 1302
#define IDS_TT_TIMES_NEW_ROMAN 1304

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
#define IDS_CHARS_FORM_NAME 4003

#define IDS_PAPER_SAME_AS_PAPER_SIZE 23052
#define IDS_PAPER_NOT_DEFINED 35409

// The watermark's default font (character set as a decimal number, face name) and the shared
// folder of form files (a folder under the public documents, then the forms folder in it).
#define IDS_DEFAULT_FONT_CHARSET 21090
#define IDS_DEFAULT_FONT_FACE 50109
#define IDS_SHARED_FOLDER 20836
#define IDS_FORM_FOLDER 26105

// The header and footer's page-number format.
#define IDS_HF_PAGE_NUMBER 26101

// The fax cover sheet's headings and the sender's number prefixes.
#define IDS_FAX_COVER_SENDER 22547
#define IDS_FAX_COVER_RECIPIENTS 22548
#define IDS_FAX_COVER_COMMENT 22549
#define IDS_FAX_COVER_TEL 22550
#define IDS_FAX_COVER_FAX 22551

// Conflict and limit messages (title, then text; 4106 formats one setting line).
#define IDS_MSG_NOTALLOW_TITLE 4011
#define IDS_MSG_NOTALLOW_TEXT 4012
#define IDS_MSG_SELECTION_TITLE 4013
#define IDS_MSG_SELECTION_TEXT 4014
#define IDS_MSG_SELECTION_CHANGES 4015
#define IDS_MSG_LENGTH_HALF_TITLE 4016
#define IDS_MSG_LENGTH_HALF_TEXT 4017
#define IDS_MSG_NUMBER_TITLE 4018
#define IDS_MSG_NUMBER_TEXT 4019
#define IDS_MSG_OVERWRITE_TITLE 4020
#define IDS_MSG_OVERWRITE_TEXT 4021
#define IDS_MSG_DELETE_TITLE 4022
#define IDS_MSG_DELETE_TEXT 4023
#define IDS_MSG_SINGLE_BYTE_TITLE 4024
#define IDS_MSG_SINGLE_BYTE_TEXT 4025
#define IDS_MSG_NUMBER_LENGTH_TITLE 4026
#define IDS_MSG_NUMBER_LENGTH_TEXT 4027
#define IDS_MSG_PRINT_NO_SPOOL_TITLE 4028
#define IDS_MSG_PRINT_NO_SPOOL_TEXT 4029
#define IDS_MSG_RANGE_TITLE 4030
#define IDS_MSG_RANGE_TEXT 4031
#define IDS_MSG_PRINT_CONFIRM_TITLE 4032
#define IDS_MSG_PRINT_CONFIRM_TEXT 4033
#define IDS_MSG_PRINT_USER_TITLE 4034
#define IDS_MSG_PRINT_USER_TEXT 4035
#define IDS_MSG_ACCOUNT_TITLE 4036
#define IDS_MSG_ACCOUNT_TEXT 4037
#define IDS_MSG_REQUIRED_TITLE 4038
#define IDS_MSG_REQUIRED_TEXT 4039
#define IDS_MSG_REQUIRED_USER_ID 4040
#define IDS_MSG_REQUIRED_MAILBOX 4041
#define IDS_MSG_REQUIRED_DOC_NAME 4042
#define IDS_MSG_COVER_TITLE 4043
#define IDS_MSG_COVER_TEXT 4044
#define IDS_MSG_SEPARATOR_TITLE 4045
#define IDS_MSG_SEPARATOR_TEXT 4046
#define IDS_MSG_CUSTOM_SIZE_TURNED_TITLE 4047
#define IDS_MSG_CUSTOM_SIZE_TURNED_TEXT 4048
#define IDS_MSG_PAGES_NOT_ADDED_TITLE 4049
#define IDS_MSG_PAGES_NOT_ADDED_TEXT 4050
#define IDS_MSG_PAGES_SYNTAX_TITLE 4051
#define IDS_MSG_PAGES_SYNTAX_TEXT 4052
#define IDS_MSG_PAGES_RANGE_TITLE 4053
#define IDS_MSG_PAGES_RANGE_TEXT 4054
#define IDS_MSG_PAGES_OPEN_ENDS_TITLE 4055
#define IDS_MSG_PAGES_OPEN_ENDS_TEXT 4056
#define IDS_MSG_DELETE_ONE_TITLE 4057
#define IDS_MSG_DELETE_ONE_TEXT 4058
#define IDS_MSG_DELETE_ALL_TITLE 4059
#define IDS_MSG_DELETE_ALL_TEXT 4060
#define IDS_MSG_WATERMARK_CHANGED_TITLE 4061
#define IDS_MSG_WATERMARK_CHANGED_TEXT 4062
#define IDS_MSG_WATERMARK_ADDED_TITLE 4063
#define IDS_MSG_WATERMARK_ADDED_TEXT 4064
#define IDS_MSG_WATERMARK_DROPPED_TITLE 4065
#define IDS_MSG_WATERMARK_DROPPED_TEXT 4066
#define IDS_MSG_FORM_NAME_TITLE 4067
#define IDS_MSG_FORM_NAME_TEXT 4068
#define IDS_MSG_FORM_FOLDER_TITLE 4069
#define IDS_MSG_FORM_FOLDER_TEXT 4070
#define IDS_MSG_WATERMARK_PREDEFINED_TITLE 4071
#define IDS_MSG_WATERMARK_PREDEFINED_TEXT 4072
#define IDS_MSG_WATERMARK_NO_PICTURE_TITLE 4073
#define IDS_MSG_WATERMARK_NO_PICTURE_TEXT 4074
#define IDS_MSG_FORM_REPLACE_TITLE 4075
#define IDS_MSG_FORM_REPLACE_TEXT 4076
#define IDS_MSG_FORM_INVALID_TITLE 4077
#define IDS_MSG_FORM_INVALID_TEXT 4078
#define IDS_MSG_COMMON_FORMS_TITLE 4079
#define IDS_MSG_COMMON_FORMS_TEXT 4080
#define IDS_MSG_LOCAL_FORMS_TITLE 4081
#define IDS_MSG_LOCAL_FORMS_TEXT 4082
#define IDS_MSG_FORM_DELETE_TITLE 4083
#define IDS_MSG_FORM_DELETE_TEXT 4084
#define IDS_MSG_FORM_SAVE_TITLE 4085
#define IDS_MSG_FORM_SAVE_TEXT 4086
#define IDS_MSG_FILE_OPEN_TITLE 4087
#define IDS_MSG_FILE_OPEN_TEXT 4088
#define IDS_MSG_FILE_FORMAT_TITLE 4091
#define IDS_MSG_FILE_FORMAT_TEXT 4092
#define IDS_MSG_FILE_MODEL_TITLE 4093
#define IDS_MSG_FILE_MODEL_TEXT 4094
#define IDS_MSG_NAME_LENGTH_TITLE 4095
#define IDS_MSG_NAME_LENGTH_TEXT 4096
#define IDS_MSG_FORM_SIZE_TITLE 4097
#define IDS_MSG_FORM_SIZE_TEXT 4098
#define IDS_MSG_NAME_USED_TITLE 4099
#define IDS_MSG_NAME_USED_TEXT 4105
#define IDS_MSG_SETTING_LINE 4106
#define IDS_MSG_MARGIN_TITLE 4107
#define IDS_MSG_MARGIN_TEXT 4108
#define IDS_MSG_FORM_DUPLICATE_TITLE 4109
#define IDS_MSG_FORM_DUPLICATE_TEXT 4110
// The render engine's boxes: the copy-to-folder folder (title, text), a failed output-file write
// (title; 4116 the copy file's text), a failed work-file write (title, text with %c for the drive).
#define IDS_RENDER_FOLDER_TITLE 4111
#define IDS_RENDER_FOLDER_TEXT 4112
#define IDS_RENDER_OUTPUT_TITLE 4115
#define IDS_RENDER_COPY_FILE_TEXT 4116
#define IDS_RENDER_WORKFILE_TITLE 4123
#define IDS_RENDER_WORKFILE_TEXT 4124
#define IDS_MSG_PRINT_SETTINGS_TITLE 4113
#define IDS_MSG_PRINT_SETTINGS_TEXT 4114
#define IDS_MSG_PRINT_PASSWORD_TITLE 4119
#define IDS_MSG_PRINT_PASSWORD_TEXT 4120
#define IDS_MSG_TEXT_LENGTH_TITLE 4125
#define IDS_MSG_TEXT_LENGTH_TEXT 4126
#define IDS_MSG_CHANGE_TITLE 4127
#define IDS_MSG_CHANGE_TEXT 4128
#define IDS_MSG_FOLLOW_TITLE 4129
#define IDS_MSG_FOLLOW_TEXT 4132
#define IDS_MSG_POSTER_TITLE 4133
#define IDS_MSG_POSTER_TEXT 4134
#define IDS_MSG_POSTER_OFF_TITLE 4135
#define IDS_MSG_POSTER_OFF_TEXT 4136
#define IDS_MSG_POSTER_ON_TITLE 4137
#define IDS_MSG_POSTER_ON_TEXT 4138
#define IDS_MSG_LOAD_PARTIAL_TITLE 4139
#define IDS_MSG_LOAD_PARTIAL_TEXT 4140
#define IDS_MSG_LOAD_PARTIAL_QUESTION 4141
#define IDS_MSG_LOAD_CHANGED_TITLE 4142
#define IDS_MSG_LOAD_CHANGED_TEXT 4143
#define IDS_MSG_JOB_TYPE_TITLE 4144
#define IDS_MSG_JOB_TYPE_TEXT 4145
#define IDS_MSG_SAVE_CHANGED_TITLE 4146
#define IDS_MSG_SAVE_CHANGED_TEXT 4147
#define IDS_MSG_PRINT_ERROR1_TITLE 4148
#define IDS_MSG_PRINT_ERROR1_TEXT 4149
#define IDS_MSG_PRINT_ERROR2_TITLE 4150
#define IDS_MSG_PRINT_ERROR2_TEXT 4151
#define IDS_MSG_PRINT_ERROR3_TITLE 4152
#define IDS_MSG_PRINT_ERROR3_TEXT 4153
#define IDS_MSG_PRINT_ERROR4_TITLE 4154
#define IDS_MSG_PRINT_ERROR4_TEXT 4155
#define IDS_MSG_PRINT_ERROR5_TITLE 4156
#define IDS_MSG_PRINT_ERROR5_TEXT 4157
#define IDS_MSG_LOCKED_TITLE 4158
#define IDS_MSG_LOCKED_TEXT 4159
#define IDS_MSG_LOCKED_OPTION_TITLE 4160
#define IDS_MSG_LOCKED_OPTION_TEXT 4161
#define IDS_MSG_AUTOCONFIG_TITLE 4162
#define IDS_MSG_AUTOCONFIG_TEXT 4163
#define IDS_MSG_CONTROL_TITLE 4164
#define IDS_MSG_CONTROL_TEXT 4165
#define IDS_MSG_NOT_ACCEPTED_TITLE 4166
#define IDS_MSG_NOT_ACCEPTED_TEXT 4167
#define IDS_MSG_SETTING_NOT_SAVED_TITLE 4168
#define IDS_MSG_SETTING_NOT_SAVED_TEXT 4169
#define IDS_MSG_SETTING_NOT_LOADED_TITLE 4176
#define IDS_MSG_SETTING_NOT_LOADED_TEXT 4177
#define IDS_MSG_WATERMARK_NOT_STORED_TITLE 4178
#define IDS_MSG_WATERMARK_NOT_STORED_TEXT 4179
#define IDS_MSG_FORM_REGISTERED_TITLE 23084
#define IDS_MSG_FORM_REGISTERED_TEXT 23085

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
// The controls of the later tabs in one dialog: list view 1030, trackbar 1031, date picker 1032,
// owner-drawn tray list 1033 and an edit 1034.
#define IDD_LATER_CONTROLS 103

// The property sheets' tabs: a page template each, its title, and the items the layout names by id.
#define IDD_TAB_BASIC 110
#define IDD_TAB_PAPER_OUTPUT 111
#define IDD_TAB_FINISHING 112
#define IDD_TAB_DEVICE_OPTIONS 113
#define IDS_TAB_BASIC 1200
#define IDS_TAB_PAPER_OUTPUT 1201
#define IDS_TAB_FINISHING 1202
#define IDS_TAB_DEVICE_OPTIONS 1203
// A dialog that a button of the Basic tab opens: its template and title.
#define IDD_JOB_NOTIFICATION 102
#define IDS_DLG_JOB_NOTIFICATION 1204
// The secure-print dialog that the job-type box's "Secure Print" opens: template and title.
#define IDD_SECURE_PRINT 130
#define IDS_DLG_SECURE_PRINT 1205
// The quick-settings menu's sub-menu of paper.
#define IDS_MENU_PAPER_IN_TRAYS 1206
// The marks around the bracketed part that the tray menu leaves out of size and type names.
#define IDS_SIZE_BRACKETS 35091
#define IDS_TYPE_BRACKETS 35092
// The margin-shift dialog that the Finishing tab's button opens.
#define IDD_MARGIN_SHIFT 131
// The advanced tab's option tree: the tab, the tree's caption and its group nodes.
#define IDS_TAB_ADVANCED 1220
#define IDS_TREE_ADVANCED 1221
#define IDS_NODE_GRAPHICS 1222
#define IDS_NODE_DETAIL 1223
// The Finishing tab's tree: its group node.
#define IDS_NODE_FINISHING 1224

#define IDB_PREVIEW16 200
#define IDB_LOGO24 201

#define IDI_PRINTER 300
// The pictures of the staple options in the iconic staple box, from the layout library (one staple
// shows the printer icon).
#define IDI_STAPLE_OFF 301
#define IDI_STAPLE_TWO 302
// The warning icons of the option trees (Vista and later, earlier systems); the sample shows its
// printer icon for both.
#define IDI_WARNING_VISTA 7018
#define IDI_WARNING_LEGACY 7019
// The summary buttons' icon, from the layout library.
#define IDI_SUMMARY 3045

#define IDR_SAMPLE_DATA 400

// The direct-fax cover sheet's labels are 1770 to 1789.
#define IDS_FAXCOVER_FIRST 1770
// The glyph runs of the character-set-128 device fonts: resource 6 of type 260.
#define IDR_GLYPH_RUNS_932 6
#define IDT_GLYPH_RUNS 260

// The fax library's phonebook: its per-user registry key, and its folder under the shared folder.
#define IDS_FAX_PHONEBOOK_KEY 20835
#define IDS_FAX_PHONEBOOK_FOLDER 26107

#endif

// The bitmap controls' pictures (make_images.py): the orientation pictures, one per two-sided
// option, the About picture, the finishing picture's layers and the About dialog's logo.
#define IDB_ORIENT_PORTRAIT 202
#define IDB_ORIENT_LANDSCAPE 203
#define IDB_DUPLEX_NONE 204
#define IDB_DUPLEX_LONG 205
#define IDB_DUPLEX_SHORT 206
#define IDB_ABOUT 207
#define IDB_FINISH_PAPER 208
#define IDB_FINISH_STAPLE 209
#define IDB_FINISH_PUNCH 210
#define IDB_CORPORATE_LOGO 211
// The About dialog of the bitmap controls and version texts: its template and strings.
#define IDD_ABOUT_VERSION 104
#define IDS_VERSION_FORMAT 8303
#define IDS_VERSION_PRODUCT 8304
#define IDS_VERSION_TITLE 8307
#define IDS_LANGUAGE_ID 8308
#define IDS_VERSION_CORE 8309
#define IDS_MAKER_ADDRESS 8311
#define IDS_VERSION_PRODUCT_ID 26305
#define IDS_VERSION_COMMENT 26306
