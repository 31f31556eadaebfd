// The "SysDateTimePick32" class procedure.
#include "platform/user/date_time_picker.h"

#include <algorithm>
#include <tuple>

#include "platform/kernel/clock.h"
#include "platform/kernel/locale_info.h"
#include "platform/user/control_look.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"  // GetSystemMetrics
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user {

bool ValidSystemTime(const SYSTEMTIME& time) {
  FILETIME ignored{};
  return SystemTimeToFileTime(&time, &ignored) != FALSE;
}

// Walks the picture run by run: a run of one letter is one field, and its length picks the form.
// "h:mm tt" at 13:05 gives "1:05 PM".
std::u16string FormatDateTime(const SYSTEMTIME& time, std::u16string_view picture) {
  static constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
  static constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
  std::u16string out;
  auto ascii = [&out](std::string_view text) { out.append(text.begin(), text.end()); };
  // Pads with zeros on the left up to the wanted digits; a longer number is never cut.
  auto number = [&ascii](unsigned value, std::size_t digits) {
    std::string text = std::to_string(value);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    ascii(text);
  };
  auto name = [&ascii](std::string_view full, std::size_t run) { ascii(run >= 4 ? full : full.substr(0, 3)); };
  for (std::size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    // With hour 3, "h 'o''clock'" gives "3 o'clock": the doubled quote adds one quote and the text
    // goes on, the lone one ends it.
    if (c == u'\'') {
      // Quoted text up to the next lone quote (or the end); two quotes in a row are one quote,
      // inside quoted text or out of it.
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != u'\'') {
          out += picture[i];
        } else if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
          out += u'\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    // Time fields have no form longer than two, so "HHH" is used up whole but writes two digits.
    const std::size_t two = std::min<std::size_t>(run, 2);
    switch (c) {
      case u'd':
        if (run <= 2) number(time.wDay, run);
        else name(kDays[time.wDayOfWeek % 7], run);
        break;
      case u'M':
        // Adding 11 instead of taking 1 away keeps the index in the table: month 1 gives 0, and
        // even month 0 gives 11 rather than a negative index.
        if (run <= 2) number(time.wMonth, run);
        else name(kMonths[(time.wMonth + 11) % 12], run);
        break;
      case u'y':
        // For 2024, one letter writes 4, two write 24, three or more write 2024.
        if (run == 1) number(time.wYear % 10, 1);
        else if (run == 2) number(time.wYear % 100, 2);
        else number(time.wYear, 4);
        break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case u'h': number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, two); break;
      case u'H': number(time.wHour, two); break;
      case u'm': number(time.wMinute, two); break;
      case u's': number(time.wSecond, two); break;
      // The view's length does the cutting: one letter keeps A or P, two keep the whole mark.
      case u't': ascii(std::string_view(time.wHour < 12 ? "AM" : "PM", two)); break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace qv::user

namespace qv::user::detail {
namespace {

// The day of the week, worked out through the file time (1601-01-01 was a Monday).
void FillDayOfWeek(SYSTEMTIME& time) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&time, &ft)) return;
  // File times count 100-nanosecond ticks from 1601-01-01, so this is whole days since then. Day 0
  // gives (0 + 1) % 7 = 1, Monday, with Sunday as 0.
  ULONGLONG days = FromFileTime(ft) / (10000000ULL * 86400);
  time.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
}

// Sets the value (null: none); false when refused.
bool Store(Window& w, const SYSTEMTIME* value) {
  // Callers hold TableMutex. Each refusal comes before the first write, so a refused value leaves
  // the picker as it was.
  if (!value) {
    if (!(w.style & DTS_SHOWNONE)) return false;
    // The last date stays in the value; Paint still shows it, in grey.
    w.dateTime.none = true;
    return true;
  }
  if (!ValidSystemTime(*value)) return false;
  w.dateTime.value = *value;
  // Replaces the weekday the caller passed, so "dddd" matches the date even when that field was
  // wrong.
  FillDayOfWeek(w.dateTime.value);
  w.dateTime.none = false;
  return true;
}


// The picture of the style: the short date in the order of the locale's LOCALE_IDATE.
std::u16string StyleFormat(DWORD style) {
  // DTS_TIMEFORMAT (9) contains the DTS_UPDOWN bit (1), so the whole mask is compared; testing for
  // any bit would turn a date picker with up and down arrows into a time picker.
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"h:mm:ss tt";
  if (style & DTS_LONGDATEFORMAT) return u"dddd, MMMM d, yyyy";
  // LOCALE_RETURN_NUMBER writes a DWORD into the buffer, whose size is still counted in WCHARs. A
  // value other than 1 or 2 falls to month first.
  DWORD order = 0;
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&order),
                 sizeof(order) / sizeof(WCHAR));
  return order == 1 ? u"dd/MM/yyyy" : order == 2 ? u"yyyy/MM/dd" : u"M/d/yyyy";
}

void Paint(HWND hwnd) {
  // Takes style, value and font as copies in one read, so the drawing works from a single state
  // even if a message changes the picker meanwhile.
  auto read = ReadLocked(hwnd, [](Window& w) { return std::tuple{w.style, w.dateTime, w.font}; });
  if (!read) return;
  const auto& [style, value, font] = *read;
  const bool disabled = (style & WS_DISABLED) != 0;
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT field = Sunken(dc, paint.client());
  Fill(dc, field, disabled ? COLOR_BTNFACE : COLOR_WINDOW);
  // In a field narrower than a scroll bar the button shrinks to the field instead of starting left
  // of it.
  RECT button{std::max(field.left, field.right - GetSystemMetrics(SM_CXVSCROLL)), field.top, field.right, field.bottom};
  if (style & DTS_UPDOWN) {
    const LONG middle = (button.top + button.bottom) / 2;
    RECT up{button.left, button.top, button.right, middle}, down{button.left, middle, button.right, button.bottom};
    Fill(dc, Raised(dc, up), COLOR_BTNFACE);
    Fill(dc, Raised(dc, down), COLOR_BTNFACE);
    DrawArrow(dc, up, ArrowDirection::kUp, disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    DrawArrow(dc, down, ArrowDirection::kDown, disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  } else {
    Fill(dc, Raised(dc, button), COLOR_BTNFACE);
    DrawArrow(dc, button, ArrowDirection::kDown, disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  }
  LONG left = field.left + 2;
  if (style & DTS_SHOWNONE) {
    // Centres the 13-pixel box: a field from 2 to 22 puts it at (24 - 13) / 2 = 5. The text then
    // starts 17 pixels on, leaving a gap of 4.
    DrawCheckBox(dc, left, (field.top + field.bottom - 13) / 2, value.none ? BST_UNCHECKED : BST_CHECKED, disabled);
    left += 17;
  }
  const std::u16string text = FormatDateTime(value.value, value.format.empty() ? StyleFormat(style) : value.format);
  DrawLabel(dc, font, text, RECT{left, field.top, button.left - 1, field.bottom},
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
            GetSysColor(disabled || value.none ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
}

}  // namespace

bool UserSetsDateTime(HWND picker, const SYSTEMTIME* value) {
  auto w = Find(picker);
  if (!w || w->kind != ClassKind::kDateTime) return false;
  NMDATETIMECHANGE nm{};
  {
    // The lock covers the change and the copy for the notification, and ends before
    // NotifyParentOf, so the parent's handler runs without it. Setting the same value again still
    // notifies.
    std::lock_guard lock(TableMutex());
    if (!Store(*w, value)) return false;
    nm.dwFlags = w->dateTime.none ? GDT_NONE : GDT_VALID;
    if (!w->dateTime.none) nm.st = w->dateTime.value;
  }
  nm.nmhdr.code = DTN_DATETIMECHANGE;
  NotifyParentOf(picker, nm.nmhdr);
  return true;
}

LRESULT DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Holds the window for the whole message. Each case takes TableMutex for itself; Paint and
  // DefWindowProcW are called without it.
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      std::lock_guard lock(TableMutex());
      // With no value the caller's SYSTEMTIME is left untouched.
      if (w->dateTime.none) return GDT_NONE;
      *out = w->dateTime.value;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      std::lock_guard lock(TableMutex());
      // Tested before the pointer is looked at: clearing needs no time, so lParam may be null
      // here.
      if (wParam == GDT_NONE) return Store(*w, nullptr) ? TRUE : FALSE;
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || !in) return FALSE;
      return Store(*w, in) ? TRUE : FALSE;
    }
    case DTM_SETFORMATW: {
      std::lock_guard lock(TableMutex());
      auto* format = reinterpret_cast<LPCWSTR>(lParam);
      // A null format is kept as an empty one, which Paint takes as the sign to use StyleFormat.
      w->dateTime.format = format ? format : u"";
      return TRUE;
    }
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard lock(TableMutex());
      return reinterpret_cast<LRESULT>(w->font);
    }
    case WM_PAINT: Paint(hwnd); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

namespace qv::user::detail {
namespace {
// Registers the class during static initialisation, with a callback that gives a new picker its
// starting value. The clock is read before the lock is taken, and GetLocalTime fills in the
// weekday itself, so FillDayOfWeek is not needed.
[[maybe_unused]] const bool kDateTimeClass = RegisterWindowClass(
    u"SysDateTimePick32", {ClassKind::kDateTime, DateTimeProc, [](HWND hwnd, DWORD) {
                             auto w = Find(hwnd);
                             SYSTEMTIME now{};
                             GetLocalTime(&now);
                             std::lock_guard lock(TableMutex());
                             if (w) w->dateTime.value = now;
                           }});
}  // namespace
}  // namespace qv::user::detail
