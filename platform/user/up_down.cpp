// The "msctls_updown32" class procedure.
#include "platform/user/up_down.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/kernel/locale_info.h"
#include "platform/user/control_look.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

int Lowest(const UpDownState& u) { return std::min(u.low, u.high); }
int Highest(const UpDownState& u) { return std::max(u.low, u.high); }
int Clamp(const UpDownState& u, long long v) {
  return static_cast<int>(std::clamp<long long>(v, Lowest(u), Highest(u)));
}

// The user's thousands separator (LOCALE_STHOUSAND, "," when the locale gives none).
std::u16string ThousandsSeparator() {
  char16_t text[8] = {};
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, text, 8);
  return n > 1 ? std::u16string(text, static_cast<std::size_t>(n - 1)) : std::u16string(u",");
}

// The number with `separator` between groups of three digits (none when it is empty).
std::u16string Format(int value, const std::u16string& separator) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
  std::u16string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out.push_back(static_cast<char16_t>(digits[i]));
  }
  return value < 0 ? u"-" + out : out;
}

// The number a buddy's text shows ("1,234" with the user's separator, and "-5" included); nullopt
// when it shows none.
std::optional<long long> Parse(const std::u16string& text, const std::u16string& separator) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = i < text.size() && text[i] == u'-';
  if (negative) ++i;
  long long value = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    if (!separator.empty() && text.compare(i, separator.size(), separator) == 0) {
      i += separator.size() - 1;
      continue;
    }
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    if (value > 0x80000000ll) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  return negative ? -value : value;
}

// The live buddy, forgetting one that is gone.
HWND Buddy(Window& w) {
  if (w.updown.buddy && !Find(w.updown.buddy)) w.updown.buddy = nullptr;
  return w.updown.buddy;
}

void ShowInBuddy(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND buddy;
  std::u16string text;
  std::u16string separator = ThousandsSeparator();
  {
    std::lock_guard lock(TableMutex());
    buddy = Buddy(*w);
    if (!buddy || !(w->style & UDS_SETBUDDYINT)) return;
    text = Format(w->updown.pos, (w->style & UDS_NOTHOUSANDS) ? std::u16string() : separator);
  }
  SendMessageW(buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Takes the position from the buddy's text; false when the text holds no number within the range.
bool ReadBuddy(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return false;
  HWND buddy;
  {
    std::lock_guard lock(TableMutex());
    buddy = Buddy(*w);
    if (!buddy || !(w->style & UDS_SETBUDDYINT)) return true;
  }
  int length = GetWindowTextLengthW(buddy);
  std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(buddy, text.data(), static_cast<int>(text.size()))));
  auto value = Parse(text, ThousandsSeparator());
  std::lock_guard lock(TableMutex());
  if (!value || *value < Lowest(w->updown) || *value > Highest(w->updown)) return false;
  w->updown.pos = static_cast<int>(*value);
  return true;
}

// Takes a buddy and, when asked by the style, lines up with it.
HWND SetBuddy(Window& w, HWND buddy) {
  HWND previous = Buddy(w);
  auto b = Find(buddy);
  w.updown.buddy = b ? buddy : nullptr;
  if (!b || b->parent != w.parent || !(w.style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return previous;
  LONG width = w.rect.right - w.rect.left;
  RECT& r = b->rect;
  width = std::min(width, r.right - r.left);
  if (w.style & UDS_ALIGNRIGHT) {
    r.right -= width;
    w.rect = RECT{r.right, r.top, r.right + width, r.bottom};
  } else {
    w.rect = RECT{r.left, r.top, r.left + width, r.bottom};
    r.left += width;
  }
  return previous;
}

void Scroll(HWND hwnd, WORD code) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND parent;
  UINT msg;
  int pos;
  {
    std::lock_guard lock(TableMutex());
    parent = w->parent ? w->parent : w->owner;
    msg = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    pos = w->updown.pos;
  }
  if (parent) SendMessageW(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

void Step(HWND hwnd, int direction) {
  ReadBuddy(hwnd);
  auto w = Find(hwnd);
  if (!w) return;
  NMUPDOWN nm{};
  HWND parent;
  {
    std::lock_guard lock(TableMutex());
    parent = w->parent ? w->parent : w->owner;
    nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(w->id), UDN_DELTAPOS};
    nm.iPos = w->updown.pos;
    nm.iDelta = direction;
    w->updown.stepped = false;
  }
  if (parent && SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm)))
    return;
  if (!Find(hwnd)) return;
  bool changed;
  {
    std::lock_guard lock(TableMutex());
    UpDownState& u = w->updown;
    long long step = u.low <= u.high ? nm.iDelta : -static_cast<long long>(nm.iDelta);
    long long next = static_cast<long long>(u.pos) + step;
    int lowest = Lowest(u), highest = Highest(u);
    if (w->style & UDS_WRAP) {
      if (next > highest) next = lowest;
      else if (next < lowest) next = highest;
    }
    int pos = Clamp(u, next);
    changed = pos != u.pos;
    u.pos = pos;
    u.stepped = changed;
  }
  if (!changed) return;
  ShowInBuddy(hwnd);
  Scroll(hwnd, SB_THUMBPOSITION);
}

}  // namespace

void InitUpDown(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  {
    std::lock_guard lock(TableMutex());
    if (!(w->style & UDS_AUTOBUDDY)) return;
  }
  HWND previous = GetWindow(hwnd, GW_HWNDPREV);
  std::lock_guard lock(TableMutex());
  if (previous) SetBuddy(*w, previous);
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  std::unique_lock lock(TableMutex());
  UpDownState& u = w->updown;
  switch (msg) {
    case UDM_SETRANGE32:
      u.low = static_cast<int>(wParam);
      u.high = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (auto* low = reinterpret_cast<int*>(wParam)) *low = u.low;
      if (auto* high = reinterpret_cast<int*>(lParam)) *high = u.high;
      return 0;
    case UDM_SETPOS32: {
      int previous = u.pos;
      u.pos = Clamp(u, static_cast<int>(lParam));
      lock.unlock();
      ShowInBuddy(hwnd);
      return previous;
    }
    case UDM_GETPOS32: {
      lock.unlock();
      bool ok = ReadBuddy(hwnd);
      if (auto* error = reinterpret_cast<BOOL*>(lParam)) *error = ok ? FALSE : TRUE;
      std::lock_guard relock(TableMutex());
      return w->updown.pos;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(*w, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(Buddy(*w));
    case WM_LBUTTONDOWN: {
      LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
      bool up = (w->style & UDS_HORZ) ? GET_X_LPARAM(lParam) >= width / 2 : GET_Y_LPARAM(lParam) < height / 2;
      lock.unlock();
      Step(hwnd, up ? 1 : -1);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool stepped = std::exchange(u.stepped, false);
      lock.unlock();
      if (stepped) Scroll(hwnd, SB_ENDSCROLL);
      return 0;
    }
    case WM_PAINT: {
      const bool horizontal = (w->style & UDS_HORZ) != 0;
      const bool disabled = (w->style & WS_DISABLED) != 0;
      lock.unlock();
      // Two raised buttons: up above down, or (UDS_HORZ) left then right.
      PaintScope paint(hwnd);
      if (!paint.dc()) return 0;
      const RECT all = paint.client();
      const LONG half = horizontal ? (all.left + all.right) / 2 : (all.top + all.bottom) / 2;
      const RECT first =
          horizontal ? RECT{all.left, all.top, half, all.bottom} : RECT{all.left, all.top, all.right, half};
      const RECT second =
          horizontal ? RECT{half, all.top, all.right, all.bottom} : RECT{all.left, half, all.right, all.bottom};
      const int ink = disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
      Fill(paint.dc(), Raised(paint.dc(), first), COLOR_BTNFACE);
      Fill(paint.dc(), Raised(paint.dc(), second), COLOR_BTNFACE);
      DrawArrow(paint.dc(), first, horizontal ? ArrowDirection::kLeft : ArrowDirection::kUp, ink);
      DrawArrow(paint.dc(), second, horizontal ? ArrowDirection::kRight : ArrowDirection::kDown, ink);
      return 0;
    }
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
[[maybe_unused]] const bool kUpDownProcClass = RegisterWindowClass(u"msctls_updown32", {ClassKind::kUpDown, UpDownProc,
                           [](HWND hwnd, DWORD) { InitUpDown(hwnd); }});
}  // namespace
}  // namespace qv::user::detail
