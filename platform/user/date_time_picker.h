// The "SysDateTimePick32" class: one date and time, or none.
// - Styles: DTS_SHORTDATEFORMAT (0), DTS_LONGDATEFORMAT, DTS_TIMEFORMAT (a time picker),
//   DTS_UPDOWN, DTS_SHOWNONE (the value may be none). The value starts as the local time (the
//   machine's clock).
// - DTM_GETSYSTEMTIME answers GDT_VALID and fills the SYSTEMTIME, or GDT_NONE when there is no
//   value; GDT_ERROR for a null pointer. DTM_SETSYSTEMTIME(GDT_VALID, time) takes a valid time
//   (years 1601 to 30827, every field in range; wDayOfWeek is worked out), GDT_NONE clears the value
//   of a DTS_SHOWNONE picker; anything else answers FALSE and changes nothing. Messages notify
//   nothing.
// - DTM_SETFORMATW keeps a display format (null: the style's own); TRUE. A format is a picture:
//   d dd ddd dddd (day, two digits, weekday abbreviated, weekday), M MM MMM MMMM (month likewise),
//   y (last digit) yy (last two) yyy yyyy (the year), h hh (12-hour) H HH (24-hour), m mm, s ss,
//   t tt (A or AM, P or PM), text between single quotes ('' for a quote) as it is, any other
//   character as it is. The style's own: DTS_SHORTDATEFORMAT "M/d/yyyy" ("dd/MM/yyyy" when the
//   locale's LOCALE_IDATE is 1, "yyyy/MM/dd" when 2), DTS_LONGDATEFORMAT "dddd, MMMM d, yyyy",
//   DTS_TIMEFORMAT "h:mm:ss tt".
// - Painting (WM_PAINT): a sunken field with the value in its format (grey when none), a drop-down
//   button at the right (up and down arrows with DTS_UPDOWN) and with DTS_SHOWNONE a check box at
//   the left, ticked while there is a value.
// - A user's change (the date and time steps of dialog scripts) sets the value and sends
//   DTN_DATETIMECHANGE (NMDATETIMECHANGE with dwFlags GDT_VALID or GDT_NONE) to the parent.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr const char16_t* DATETIMEPICK_CLASSW = u"SysDateTimePick32";

inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_SHOWNONE = 0x0002;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;

inline constexpr UINT DTM_FIRST = 0x1000;
inline constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
inline constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
inline constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;

inline constexpr LRESULT GDT_ERROR = -1;
inline constexpr DWORD GDT_VALID = 0;
inline constexpr DWORD GDT_NONE = 1;

inline constexpr UINT DTN_FIRST2 = static_cast<UINT>(-753);
inline constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};

namespace qv::user {
// Whether every field of a time is in range (wDayOfWeek aside), years 1601 to 30827.
bool ValidSystemTime(const SYSTEMTIME& time);
// A time shown through a format picture (see above).
std::u16string FormatDateTime(const SYSTEMTIME& time, std::u16string_view picture);
}  // namespace qv::user
