// The "SysDateTimePick32" class procedure.
#include "platform/user/date_time_picker.h"

#include "platform/kernel/clock.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user {

bool ValidSystemTime(const SYSTEMTIME& time) {
  FILETIME ignored{};
  return SystemTimeToFileTime(&time, &ignored) != FALSE;
}

}  // namespace qv::user

namespace qv::user::detail {
namespace {

// The day of the week, worked out through the file time (1601-01-01 was a Monday).
void FillDayOfWeek(SYSTEMTIME& time) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&time, &ft)) return;
  ULONGLONG days = FromFileTime(ft) / (10000000ULL * 86400);
  time.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
}

// Sets the value (null: none); false when refused.
bool Store(Window& w, const SYSTEMTIME* value) {
  if (!value) {
    if (!(w.style & DTS_SHOWNONE)) return false;
    w.dateTime.none = true;
    return true;
  }
  if (!ValidSystemTime(*value)) return false;
  w.dateTime.value = *value;
  FillDayOfWeek(w.dateTime.value);
  w.dateTime.none = false;
  return true;
}

}  // namespace

bool UserSetsDateTime(HWND picker, const SYSTEMTIME* value) {
  auto w = Find(picker);
  if (!w || w->kind != ClassKind::kDateTime) return false;
  NMDATETIMECHANGE nm{};
  {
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
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      std::lock_guard lock(TableMutex());
      if (w->dateTime.none) return GDT_NONE;
      *out = w->dateTime.value;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      std::lock_guard lock(TableMutex());
      if (wParam == GDT_NONE) return Store(*w, nullptr) ? TRUE : FALSE;
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || !in) return FALSE;
      return Store(*w, in) ? TRUE : FALSE;
    }
    case DTM_SETFORMATW: {
      std::lock_guard lock(TableMutex());
      auto* format = reinterpret_cast<LPCWSTR>(lParam);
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
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

namespace qv::user::detail {
namespace {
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
