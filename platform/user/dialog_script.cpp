#include "platform/user/dialog_script.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/clock.h"
#include "platform/machine/machine.h"
#include "platform/user/capture.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/cursor.h"
#include "platform/user/date_time_picker.h"
#include "platform/user/dialog_items.h"
#include "platform/user/keyboard.h"
#include "platform/user/list_box.h"
#include "platform/user/list_view.h"
#include "platform/user/menu.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/trackbar.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace qv::user {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  const std::string_view whole = text;
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // A blank after an unescaped '\' is typed text ("type:#5=\ \ \ " types three blanks).
  std::size_t slashes = 0;
  while (slashes < text.size() && text[text.size() - 1 - slashes] == '\\') ++slashes;
  if (slashes % 2 == 1 && text.size() < whole.size()) text = whole.substr(0, text.size() + 1);
  return text;
}

// Splits at separators that no '\' escapes; escapes stay in the parts. At most `maxParts` parts.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char separator, std::size_t maxParts = SIZE_MAX) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == separator && parts.size() + 1 < maxParts) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::u16string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  std::u16string wide;
  return TryUtf8ToUtf16(out, wide) ? wide : std::u16string();
}

enum class Needs { kNothing, kItem, kItemAndValue, kItemMaybeValue };

// A decimal number of at most `digits` digits (with a '-' when `sign`), or nullopt.
std::optional<long long> Decimal(std::u16string_view text, std::size_t digits, bool sign) {
  bool negative = sign && !text.empty() && text[0] == u'-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > digits) return std::nullopt;
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return negative ? -value : value;
}

std::optional<int> Number(std::u16string_view text) {
  auto value = Decimal(text, 9, true);
  return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// "#N": a row of a list view.
std::optional<int> RowNumber(std::u16string_view text) {
  if (text.size() < 2 || text[0] != u'#') return std::nullopt;
  auto value = Decimal(text.substr(1), 9, false);
  return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// Splits "A<sep>B<sep>C" into numbers of the given widths.
bool Fields(std::u16string_view text, char16_t separator, std::initializer_list<std::size_t> widths,
            std::vector<int>& out) {
  out.clear();
  for (std::size_t width : widths) {
    std::size_t end = text.find(separator);
    std::u16string_view part = text.substr(0, end);
    if (part.size() != width) return false;
    auto value = Decimal(part, width, false);
    if (!value) return false;
    out.push_back(static_cast<int>(*value));
    if (end == std::u16string_view::npos) return out.size() == widths.size();
    text.remove_prefix(end + 1);
  }
  return false;
}

std::optional<SYSTEMTIME> ParseDate(std::u16string_view text) {
  std::vector<int> f;
  if (!Fields(text, u'-', {4, 2, 2}, f)) return std::nullopt;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(f[0]);
  t.wMonth = static_cast<WORD>(f[1]);
  t.wDay = static_cast<WORD>(f[2]);
  if (!ValidSystemTime(t)) return std::nullopt;
  return t;
}

std::optional<SYSTEMTIME> ParseTime(std::u16string_view text) {
  std::vector<int> f;
  if (!Fields(text, u':', {2, 2, 2}, f) && !Fields(text, u':', {2, 2}, f)) return std::nullopt;
  SYSTEMTIME t{};
  t.wYear = 2000;
  t.wMonth = 1;
  t.wDay = 1;
  t.wHour = static_cast<WORD>(f[0]);
  t.wMinute = static_cast<WORD>(f[1]);
  t.wSecond = static_cast<WORD>(f.size() > 2 ? f[2] : 0);
  if (!ValidSystemTime(t)) return std::nullopt;
  return t;
}

// "X,Y": a client point whose coordinates fit a mouse message's 16 bits.
std::optional<POINT> ParsePoint(std::u16string_view text) {
  const std::size_t comma = text.find(u',');
  if (comma == std::u16string_view::npos) return std::nullopt;
  const auto x = Decimal(text.substr(0, comma), 5, false);
  const auto y = Decimal(text.substr(comma + 1), 5, false);
  if (!x || !y || *x > 0x7FFF || *y > 0x7FFF) return std::nullopt;
  return POINT{static_cast<LONG>(*x), static_cast<LONG>(*y)};
}

thread_local std::string t_stepProblem;
thread_local std::string t_stepNote;

std::string Narrow(const std::u16string& text) {
  std::string out;
  return TryUtf16ToUtf8(text, out) ? out : std::string("?");
}

bool VerbNeeds(const std::string& verb, Needs* needs) {
  if (verb == "click" || verb == "press" || verb == "focus" || verb == "rclick" || verb == "tip" || verb == "page" ||
      verb == "ecb" || verb == "push" || verb == "drop" || verb == "menu" || verb == "timer")
    *needs = Needs::kItem;
  else if (verb == "type" || verb == "select" || verb == "spin" || verb == "tree" || verb == "slide" ||
           verb == "date" || verb == "time" || verb == "key" || verb == "drag")
    *needs = Needs::kItemAndValue;
  else if (verb == "check" || verb == "release") *needs = Needs::kItemMaybeValue;
  else if (verb == "f1" || verb == "ok" || verb == "cancel" || verb == "apply") *needs = Needs::kNothing;
  else return false;
  return true;
}

std::string Problem(const DialogStep& step, bool hasItem) {
  Needs needs;
  if (!VerbNeeds(step.verb, &needs)) return "unknown step; the steps: " + StepVerbs();
  if (needs == Needs::kNothing) return hasItem || step.value ? "takes no item" : "";
  if (!hasItem || step.item.empty()) return "needs an item";
  if (needs == Needs::kItem && step.value) return "takes no value";
  if (needs == Needs::kItemAndValue && !step.value) return "needs '=' and a text";
  if (step.verb == "check" && step.value && *step.value != u"0" && *step.value != u"1" && *step.value != u"2" &&
      !RowNumber(*step.value))
    return "check state must be 0, 1, 2 or #ROW";
  if (step.verb == "slide" && !Number(*step.value)) return "slide takes =N, a whole number";
  if (step.verb == "drag" && !ParsePoint(*step.value)) return "drag takes =X,Y, a point of the item";
  if (step.verb == "date" && !ParseDate(*step.value)) return "date takes =YYYY-MM-DD";
  if (step.verb == "time" && !ParseTime(*step.value)) return "time takes =HH:MM or =HH:MM:SS";
  if (step.verb == "key" && !ParseKey(*step.value)) return "unknown key; keys are F1..F12, Delete, Enter, Escape, a letter or a digit, after Alt+, Ctrl+ or Shift+";
  if (step.verb == "release" && step.value && *step.value != u"outside") return "release takes only =outside";
  if (step.verb == "spin" && *step.value != u"up" && *step.value != u"down") return "spin takes =up or =down";
  if (step.verb == "select" && step.value->empty()) return "needs an item text or #index";
  return "";
}

DialogStep ParseStep(std::string_view text, bool* hasItem) {
  DialogStep step;
  step.text = std::string(text);
  auto verbAndRest = SplitUnescaped(text, ':', 2);
  std::u16string verb = Unescape(Trim(verbAndRest[0]));
  for (char16_t c : verb) step.verb.push_back(c < 0x80 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c) : '?');
  *hasItem = verbAndRest.size() == 2;
  if (*hasItem) {
    auto itemAndValue = SplitUnescaped(verbAndRest[1], '=', 2);
    step.item = Unescape(itemAndValue[0]);
    if (itemAndValue.size() == 2) step.value = Unescape(itemAndValue[1]);
  }
  return step;
}

std::vector<std::string_view> StepTexts(std::string_view script) {
  std::vector<std::string_view> texts;
  for (std::string_view part : SplitUnescaped(script, ';'))
    if (!Trim(part).empty()) texts.push_back(Trim(part));
  return texts;
}

// The item a script names, searched among the dialog's children first, then deeper.
HWND FindItem(HWND dialog, const std::u16string& name) {
  bool byId = name.size() > 1 && name[0] == u'#';
  long long id = 0;
  if (byId) {
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < u'0' || name[i] > u'9' || id > 0x7FFFFFFF) return nullptr;
      id = id * 10 + (name[i] - u'0');
    }
  }
  std::deque<HWND> pending;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) pending.push_back(c);
  while (!pending.empty()) {
    HWND h = pending.front();
    pending.pop_front();
    auto w = detail::Find(h);
    if (!w) continue;
    {
      std::lock_guard lock(detail::TableMutex());
      if (byId ? w->id == id : detail::WithoutAccelerators(w->text) == name) return h;
    }
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) pending.push_back(c);
  }
  return nullptr;
}

// A user reaches only items that are shown and enabled.
bool Reachable(HWND item) { return item && IsWindowVisible(item) && IsWindowEnabled(item); }

// A mouse message at a client point of `item`: the pointer moves there first, and a window holding
// the capture gets the message instead, at the same screen point in its own client area.
LRESULT SendMouse(HWND item, UINT message, WPARAM keys, LPARAM at) {
  POINT point{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at))};
  ClientToScreen(item, &point);
  SetCursorPos(point.x, point.y);
  HWND target = GetCapture();
  if (!target || target == item) return SendMessageW(item, message, keys, at);
  ScreenToClient(target, &point);
  return SendMessageW(
      target, message, keys,
      MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(point.x)), static_cast<WORD>(static_cast<SHORT>(point.y))));
}

LPARAM Point(HWND item, bool outside) {
  RECT r{};
  GetClientRect(item, &r);
  if (outside) return MAKELPARAM(static_cast<WORD>(r.right + 5), static_cast<WORD>(r.bottom + 5));
  return MAKELPARAM(static_cast<WORD>(r.right / 2), static_cast<WORD>(r.bottom / 2));
}

// The mouse over the item before its button goes down: the item may set its cursor.
void SetCursorFor(HWND item) {
  SendMessageW(item, WM_SETCURSOR, reinterpret_cast<WPARAM>(item), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
}

bool Click(HWND item) {
  LPARAM at = Point(item, false);
  SetCursorFor(item);
  if (!IsWindow(item)) return true;
  SendMouse(item, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(item)) SendMouse(item, WM_LBUTTONUP, 0, at);
  return true;
}

// The button goes down at the item's centre, the pointer moves one pixel a step (each coordinate
// toward its goal) with the button held, and the button comes up at `to`.
bool Drag(HWND item, POINT to) {
  RECT r{};
  GetClientRect(item, &r);
  POINT at{r.right / 2, r.bottom / 2};
  auto lparam = [](POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); };
  SetCursorFor(item);
  if (!IsWindow(item)) return true;
  SendMouse(item, WM_LBUTTONDOWN, MK_LBUTTON, lparam(at));
  while ((at.x != to.x || at.y != to.y) && IsWindow(item)) {
    at.x += at.x < to.x ? 1 : at.x > to.x ? -1 : 0;
    at.y += at.y < to.y ? 1 : at.y > to.y ? -1 : 0;
    SendMouse(item, WM_MOUSEMOVE, MK_LBUTTON, lparam(at));
  }
  if (IsWindow(item)) SendMouse(item, WM_LBUTTONUP, 0, lparam(to));
  // What the release posted (a page refresh) runs before the user's next step, as on Windows.
  PumpMessages();
  return true;
}

// Focuses the item; the focus may go on to a part of it (a drop-down combo box's edit field).
bool FocusAsDialog(HWND item) {
  SetFocus(item);
  HWND focus = GetFocus();
  if (!focus) return false;
  // An item that passes the focus on as it takes it (a read-only summary box) was still focused;
  // the step says where the focus went.
  if (focus != item && !IsChild(item, focus)) {
    if (!Reachable(item)) return false;
    t_stepNote = "the focus went on to #" + std::to_string(GetDlgCtrlID(focus));
    return true;
  }
  auto w = detail::Find(focus);
  if (w && w->kind == detail::ClassKind::kEdit) SendMessageW(focus, EM_SETSEL, 0, -1);
  return true;
}

detail::ClassKind KindOf(HWND hwnd) {
  auto w = detail::Find(hwnd);
  return w ? w->kind : detail::ClassKind::kGeneric;
}

// The index a choice names in a combo or list box, or -1.
int Choice(HWND box, bool combo, const std::u16string& choice) {
  LRESULT count = SendMessageW(box, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  if (choice.size() > 1 && choice[0] == u'#') {
    long long index = 0;
    for (std::size_t i = 1; i < choice.size(); ++i) {
      if (choice[i] < u'0' || choice[i] > u'9' || index > 0x7FFFFFFF) return -1;
      index = index * 10 + (choice[i] - u'0');
    }
    return index < count ? static_cast<int>(index) : -1;
  }
  LRESULT found = SendMessageW(box, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(choice.c_str()));
  return found >= 0 && found < count ? static_cast<int>(found) : -1;
}

// The middle of an item's row, near its left edge, in a list box or a combo box's list window.
LPARAM ItemPoint(HWND list, int index) {
  RECT row{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
  long long y = (static_cast<long long>(row.top) + row.bottom) / 2;
  return MAKELPARAM(2, static_cast<WORD>(std::clamp<long long>(y, 0, 0x7FFF)));
}

// The row a choice names in a list view ("#index" or the first column's text, any case), or -1.
int ListViewRow(HWND view, const std::u16string& choice) {
  auto count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
  if (auto row = RowNumber(choice)) return *row < count ? *row : -1;
  for (int i = 0; i < count; ++i) {
    char16_t text[260] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (detail::WithoutAccelerators(text).size() == choice.size() &&
        std::equal(choice.begin(), choice.end(), text, [](char16_t a, char16_t b) {
          auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
          return lower(a) == lower(b);
        }))
      return i;
  }
  return -1;
}

// Presses and releases the left button on a part of a list view row.
void PressRow(HWND view, int row, int part) {
  RECT r{};
  r.left = part;
  SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>((r.top + r.bottom) / 2));
  SendMouse(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(view)) SendMouse(view, WM_LBUTTONUP, 0, at);
}

bool SelectRow(HWND view, const std::u16string& choice) {
  int row = ListViewRow(view, choice);
  if (row < 0) return false;
  PressRow(view, row, LVIR_LABEL);
  return IsWindow(view) && (SendMessageW(view, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED);
}

bool CheckRow(HWND view, int row) {
  if (row >= SendMessageW(view, LVM_GETITEMCOUNT, 0, 0)) return FailStep("no row " + std::to_string(row) + " here");
  if (!(SendMessageW(view, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES))
    return FailStep("the list view has no check boxes");
  auto before = SendMessageW(view, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 8), static_cast<WORD>((r.top + r.bottom) / 2));
  SendMouse(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(view)) SendMouse(view, WM_LBUTTONUP, 0, at);
  return IsWindow(view) && SendMessageW(view, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) != before;
}

// Drags the thumb of a trackbar to a position: held, moved, released.
bool Slide(HWND bar, int pos) {
  if (KindOf(bar) != detail::ClassKind::kTrackbar) return false;
  POINT thumb = TrackbarPoint(bar, static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0)));
  SendMouse(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(thumb.x), static_cast<WORD>(thumb.y)));
  POINT to = TrackbarPoint(bar, pos);
  LPARAM at = MAKELPARAM(static_cast<WORD>(std::clamp<LONG>(to.x, -0x7FFF, 0x7FFF)),
                         static_cast<WORD>(std::clamp<LONG>(to.y, -0x7FFF, 0x7FFF)));
  if (IsWindow(bar)) SendMouse(bar, WM_MOUSEMOVE, MK_LBUTTON, at);
  if (IsWindow(bar)) SendMouse(bar, WM_LBUTTONUP, 0, at);
  return IsWindow(bar);
}

// Sets the date or the time part of a picker as a user does, keeping the other part.
bool SetDateTime(HWND picker, const SYSTEMTIME& given, bool date) {
  if (KindOf(picker) != detail::ClassKind::kDateTime) return false;
  SYSTEMTIME now{};
  if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&now)) != GDT_VALID) GetLocalTime(&now);
  if (date) {
    now.wYear = given.wYear;
    now.wMonth = given.wMonth;
    now.wDay = given.wDay;
  } else {
    now.wHour = given.wHour;
    now.wMinute = given.wMinute;
    now.wSecond = given.wSecond;
    now.wMilliseconds = 0;
  }
  return detail::UserSetsDateTime(picker, &now);
}

// Presses a combo box's button so that its list drops.
bool Drop(HWND box) {
  if (KindOf(box) != detail::ClassKind::kComboBox) return false;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(box, &info)) return false;
  if (SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0)) return true;
  LPARAM button = MAKELPARAM(static_cast<WORD>((info.rcButton.left + info.rcButton.right) / 2),
                             static_cast<WORD>((info.rcButton.top + info.rcButton.bottom) / 2));
  SendMouse(box, WM_LBUTTONDOWN, MK_LBUTTON, button);
  if (IsWindow(box)) SendMouse(box, WM_LBUTTONUP, 0, button);
  return IsWindow(box) && SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0);
}

bool Select(HWND box, const std::u16string& choice) {
  detail::ClassKind kind = KindOf(box);
  if (kind == detail::ClassKind::kListView) return SelectRow(box, choice);
  bool combo = kind == detail::ClassKind::kComboBox;
  if (!combo && kind != detail::ClassKind::kListBox) return false;
  int index = Choice(box, combo, choice);
  if (index < 0) return false;
  if (!combo) {
    // The click must land on the item: its caret (a single-selection list's selection) shows it.
    LPARAM at = ItemPoint(box, index);
    SendMouse(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(box)) SendMouse(box, WM_LBUTTONUP, 0, at);
    return IsWindow(box) && SendMessageW(box, LB_GETCARETINDEX, 0, 0) == index;
  }
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(box, &info) || !info.hwndList) return false;
  LPARAM button = MAKELPARAM(static_cast<WORD>((info.rcButton.left + info.rcButton.right) / 2),
                             static_cast<WORD>((info.rcButton.top + info.rcButton.bottom) / 2));
  SendMouse(box, WM_LBUTTONDOWN, MK_LBUTTON, button);
  if (IsWindow(box)) SendMouse(box, WM_LBUTTONUP, 0, button);
  if (!IsWindow(box) || !SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0)) return false;
  LPARAM at = ItemPoint(info.hwndList, index);
  SendMouse(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(info.hwndList)) SendMouse(info.hwndList, WM_LBUTTONUP, 0, at);
  if (IsWindow(box) && SendMessageW(box, CB_GETCURSEL, 0, 0) == index) return true;
  // The box held the choice and took the click: its owner put the selection back.
  return FailStep("the box did not keep \"" + Narrow(choice) + "\": the choice was refused or undone");
}

bool Spin(HWND updown, bool up) {
  if (KindOf(updown) != detail::ClassKind::kUpDown) return false;
  RECT r{};
  GetClientRect(updown, &r);
  bool horizontal = (GetWindowLongW(updown, GWL_STYLE) & UDS_HORZ) != 0;
  LONG x = horizontal ? (up ? r.right * 3 / 4 : r.right / 4) : r.right / 2;
  LONG y = horizontal ? r.bottom / 2 : (up ? r.bottom / 4 : r.bottom * 3 / 4);
  LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  SendMouse(updown, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (IsWindow(updown)) SendMouse(updown, WM_LBUTTONUP, 0, at);
  return true;
}

// The mouse at (x, y) of the item, as its parent sees it: rectangle tools belong to the parent, and a
// picture lets the mouse through to it.
bool TipAt(HWND item, POINT at) {
  HWND parent = GetParent(item);
  if (!parent) return false;
  MapWindowPoints(item, parent, &at, 1);
  SendMouse(parent, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
  if (!IsWindow(parent)) return false;
  const auto shown = detail::TipShownInside(parent);
  if (shown) t_stepNote = "shows \"" + Narrow(*shown) + "\"";
  return shown.has_value();
}

// "ITEM@X,Y": the item's name and the point; the whole text as the name otherwise.
std::u16string SplitTipPoint(const std::u16string& text, std::optional<POINT>& at) {
  const std::size_t sign = text.rfind(u'@');
  if (sign == std::u16string::npos) return text;
  const auto point = ParsePoint(std::u16string_view(text).substr(sign + 1));
  if (!point) return text;
  at = point;
  return text.substr(0, sign);
}

bool Tip(HWND item) {
  SendMouse(item, WM_MOUSEMOVE, 0, Point(item, false));
  if (!IsWindow(item)) return false;
  const auto shown = detail::TipShownFor(item);
  if (shown) t_stepNote = "shows \"" + Narrow(*shown) + "\"";
  return shown.has_value();
}

// The key messages of one key press, sent through the window's current procedure.
constexpr LPARAM kKeyDown = 0x00000001;                      // repeat count 1
constexpr LPARAM kKeyUp = static_cast<LPARAM>(0xC0000001u);  // repeat count 1, was down, going up

// The virtual key of a typed character: letters, digits, space and backspace have their own keys;
// anything else comes as VK_PACKET, as characters injected by input methods do.
WPARAM VirtualKeyOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - u'a' + u'A';
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') return c;
  if (c == VK_BACK) return VK_BACK;
  if (c == u'\r' || c == u'\n') return VK_RETURN;
  return VK_PACKET;
}

void Key(HWND target, UINT message, WPARAM key) {
  if (IsWindow(target)) SendMessageW(target, message, key, message == WM_KEYDOWN ? kKeyDown : kKeyUp);
}

void TypeChar(HWND item, char16_t c) {
  WPARAM key = VirtualKeyOf(c);
  Key(item, WM_KEYDOWN, key);
  if (IsWindow(item)) SendMessageW(item, WM_CHAR, c, kKeyDown);
  Key(item, WM_KEYUP, key);
}

bool Command(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return false;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return true;
}

// The Enter key: the dialog's default push button (DM_GETDEFID), else IDOK.
int DefaultButtonId(HWND dialog) {
  auto answer = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
  return HIWORD(answer) == DC_HASDEFID ? static_cast<int>(LOWORD(answer)) : IDOK;
}

// WM_HELP for the window F1 went to, as the dialog's help request.
bool SendHelp(HWND dialog, HWND target) {
  if (!IsWindow(target) || !IsWindow(dialog)) return false;
  HELPINFO info{};
  info.cbSize = sizeof(info);
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = target == dialog ? 0 : GetDlgCtrlID(target);
  info.hItemHandle = target;
  if (auto w = detail::Find(target)) info.dwContextId = w->helpId;
  RECT r{};
  GetWindowRect(target, &r);
  info.MousePos = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  return true;
}

// The dialog's window with the focus, or the dialog itself when the focus is elsewhere.
HWND FocusIn(HWND dialog) {
  HWND focus = GetFocus();
  return focus && (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
}

bool Help(HWND dialog) {
  HWND target = FocusIn(dialog);
  // F1 goes down and up in the focused window first; WM_HELP follows.
  Key(target, WM_KEYDOWN, VK_F1);
  Key(target, WM_KEYUP, VK_F1);
  return SendHelp(dialog, target);
}

}  // namespace
}  // namespace qv::user

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const bool previous = bPrevious != FALSE;
  std::vector<HWND> items;
  for (HWND item = GetWindow(hDlg, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) items.push_back(item);
  if (items.empty()) return nullptr;
  auto at = std::find(items.begin(), items.end(), hCtl);
  std::size_t start = at == items.end() ? (previous ? 0 : items.size() - 1) : static_cast<std::size_t>(at - items.begin());
  for (std::size_t step = 1; step <= items.size(); ++step) {
    std::size_t i = previous ? (start + items.size() - step) % items.size() : (start + step) % items.size();
    if (qv::user::Reachable(items[i]) && (GetWindowLongW(items[i], GWL_STYLE) & WS_TABSTOP)) return items[i];
  }
  return nullptr;
}

namespace qv::user {
namespace {

// The next (or previous) item after `from` that Tab stops at.
HWND NextTabItem(HWND dialog, HWND from, bool previous) { return GetNextDlgTabItem(dialog, from, previous); }

// The item whose text marks `c` with '&' ("&&" is a plain '&'): buttons and statics only.
HWND MnemonicItem(HWND dialog, char16_t c) {
  auto upper = [](char16_t x) { return x >= u'a' && x <= u'z' ? static_cast<char16_t>(x - 32) : x; };
  for (HWND item = GetWindow(dialog, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
    detail::ClassKind kind = KindOf(item);
    DWORD style = static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE));
    if (kind != detail::ClassKind::kButton && (kind != detail::ClassKind::kStatic || (style & SS_NOPREFIX))) continue;
    if (!Reachable(item)) continue;
    char16_t text[256] = {};
    GetWindowTextW(item, text, 256);
    for (std::size_t i = 0; text[i] && text[i + 1]; ++i) {
      if (text[i] != u'&') continue;
      if (text[i + 1] == u'&') {
        ++i;
        continue;
      }
      if (upper(text[i + 1]) == upper(c)) return item;
      break;
    }
  }
  return nullptr;
}

// What the dialog manager does with one key message before the focused item sees it; true when it
// took the message. The item keeps what its WM_GETDLGCODE asks for.
bool DialogKey(HWND dialog, HWND focus, UINT msg, WPARAM key, LPARAM flags) {
  MSG m{focus, msg, key, flags, 0, POINT{0, 0}};
  LRESULT code = focus != dialog ? SendMessageW(focus, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&m)) : 0;
  if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
  if (msg == WM_KEYDOWN && key == VK_TAB) {
    if (code & DLGC_WANTTAB) return false;
    if (HWND next = NextTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) FocusAsDialog(next);
    return true;
  }
  if (msg == WM_KEYDOWN && key == VK_ESCAPE) {
    Command(dialog, IDCANCEL);
    return true;
  }
  if (msg == WM_KEYDOWN && key == VK_RETURN) {
    // A focused push button is the one Enter presses; else the default one.
    DWORD type = static_cast<DWORD>(GetWindowLongW(focus, GWL_STYLE)) & BS_TYPEMASK;
    bool pushButton = focus != dialog && KindOf(focus) == detail::ClassKind::kButton &&
                      (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    Command(dialog, pushButton ? GetDlgCtrlID(focus) : DefaultButtonId(dialog));
    return true;
  }
  if (msg == WM_SYSCHAR) {
    HWND item = MnemonicItem(dialog, static_cast<char16_t>(key));
    if (!item) return false;
    DWORD type = static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE)) & BS_TYPEMASK;
    if (KindOf(item) == detail::ClassKind::kStatic || type == BS_GROUPBOX) {
      // A label names the item after it.
      if (HWND next = NextTabItem(dialog, item, false)) FocusAsDialog(next);
    } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      Command(dialog, GetDlgCtrlID(item));
    } else {
      FocusAsDialog(item);
      if (IsWindow(item)) SendMessageW(item, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// Presses a key in the dialog as a user would: each message goes to the window with the focus at
// that moment unless the dialog manager takes it; a plain F1 then asks for help.
void PressInDialog(HWND dialog, const KeyPress& press) {
  HWND helped = nullptr;
  PressKey(press, [dialog, &helped](UINT msg, WPARAM key, LPARAM flags) {
    if (!IsWindow(dialog)) return;
    HWND focus = FocusIn(dialog);
    if (msg == WM_KEYDOWN && key == VK_F1) helped = focus;
    if (!DialogKey(dialog, focus, msg, key, flags) && IsWindow(focus)) SendMessageW(focus, msg, key, flags);
  });
  if (helped && !press.alt && !press.ctrl && !press.shift) SendHelp(dialog, helped);
}

}  // namespace

std::vector<DialogStep> ParseDialogScript(std::string_view script) {
  std::vector<DialogStep> steps;
  for (std::string_view text : StepTexts(script)) {
    bool hasItem = false;
    steps.push_back(ParseStep(text, &hasItem));
  }
  return steps;
}

std::optional<std::string> DialogScriptsProblem(std::string_view scripts) {
  for (std::string_view script : SplitUnescaped(scripts, '|')) {
    for (std::string_view text : StepTexts(script)) {
      bool hasItem = false;
      DialogStep step = ParseStep(text, &hasItem);
      if (std::string problem = Problem(step, hasItem); !problem.empty())
        return "bad dialog step \"" + std::string(text) + "\": " + problem;
    }
  }
  return std::nullopt;
}

void SetDialogScripts(std::string_view scripts) {
  if (auto problem = DialogScriptsProblem(scripts)) throw std::invalid_argument(*problem);
  if (Trim(scripts).empty()) Machine::Current().ClearKnob(kDialogScript);
  else Machine::Current().SetKnob(kDialogScript, scripts);
}

std::string TakeDialogScript() {
  if (!Machine::IsOpen()) return {};
  Machine& machine = Machine::Current();
  Transaction tx(machine.Db());
  std::optional<std::string> knob = machine.Knob(kDialogScript);
  if (!knob) return {};
  auto parts = SplitUnescaped(*knob, '|', 2);
  std::string first(parts[0]);
  if (parts.size() == 2) machine.SetKnob(kDialogScript, parts[1]);
  else machine.ClearKnob(kDialogScript);
  tx.Commit();
  return first;
}

namespace {
std::atomic<bool> g_endSheetScriptsAtFailure{false};
}  // namespace

void EndSheetScriptsAtFailure(bool on) { g_endSheetScriptsAtFailure = on; }
bool SheetScriptsEndAtFailure() { return g_endSheetScriptsAtFailure; }

const std::string& StepProblem() { return t_stepProblem; }

bool FailStep(std::string problem) {
  t_stepProblem = std::move(problem);
  return false;
}

void ClearStepProblem() {
  t_stepProblem.clear();
  t_stepNote.clear();
}

const std::string& StepNote() { return t_stepNote; }

std::string StepVerbs() {
  return "click:ITEM, press:ITEM, release:ITEM, check:ITEM[=STATE], type:ITEM=TEXT, focus:ITEM, "
         "select:ITEM=CHOICE, spin:ITEM=up|down, slide:ITEM=N, date:ITEM=YYYY-MM-DD, time:ITEM=HH:MM[:SS], "
         "key:ITEM=KEY, drop:ITEM, menu:ID|TEXT|none, tip:ITEM[@X,Y], drag:ITEM=X,Y, rclick:ITEM, timer:ITEM, "
         "f1, ok, cancel; in sheets also page:N|TITLE, apply, tree:ITEM=OPTION, ecb:ITEM, push:ITEM";
}

bool RunDialogStep(HWND dialog, const DialogStep& step) {
  ClearStepProblem();
  if (!IsWindow(dialog)) return FailStep("the window had closed");
  const std::string& verb = step.verb;
  if (verb == "menu") {
    // The answer of the next popup menu, whatever window tracks it.
    std::string answer = Narrow(step.item);
    try {
      PushMenuAnswer(answer);
    } catch (const std::exception& e) {
      return FailStep(e.what());
    }
    return true;
  }
  if (verb == "ok" || verb == "cancel") {
    // The press on the button lands outside any dropped list, which closes first.
    for (HWND item = GetWindow(dialog, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT))
      if (KindOf(item) == detail::ClassKind::kComboBox && SendMessageW(item, CB_GETDROPPEDSTATE, 0, 0))
        SendMessageW(item, WM_CANCELMODE, 0, 0);
    if (!IsWindow(dialog)) return FailStep("the window had closed");
    return Command(dialog, verb == "ok" ? DefaultButtonId(dialog) : IDCANCEL);
  }
  if (verb == "f1") return Help(dialog);
  Needs needs;
  if (!VerbNeeds(verb, &needs)) return FailStep("unknown step; the steps: " + StepVerbs());
  if (step.item.empty()) return FailStep("no item named");
  std::optional<POINT> tipPoint;
  const std::u16string itemName = verb == "tip" ? SplitTipPoint(step.item, tipPoint) : step.item;
  HWND item = FindItem(dialog, itemName);
  if (!item) return FailStep("no item \"" + Narrow(itemName) + "\" here");
  // Timers tick whether their window shows or not.
  if (verb == "timer")
    return qv::user::TickTimers(item) ? true : FailStep("\"" + Narrow(step.item) + "\" has no timer");
  if (!Reachable(item)) return FailStep("\"" + Narrow(step.item) + "\" is hidden or disabled");
  if (verb == "click") return Click(item);
  if (verb == "press") {
    SetCursorFor(item);
    if (IsWindow(item)) SendMouse(item, WM_LBUTTONDOWN, MK_LBUTTON, Point(item, false));
    return true;
  }
  if (verb == "release") {
    if (step.value && *step.value != u"outside") return false;
    SendMouse(item, WM_LBUTTONUP, 0, Point(item, step.value.has_value()));
    return true;
  }
  if (verb == "rclick") {
    LPARAM at = Point(item, false);
    SendMouse(item, WM_RBUTTONDOWN, MK_RBUTTON, at);
    if (IsWindow(item)) SendMouse(item, WM_RBUTTONUP, 0, at);
    return true;
  }
  if (verb == "check" && step.value && RowNumber(*step.value)) {
    if (KindOf(item) != detail::ClassKind::kListView) return FailStep("#ROW checks a list view's row");
    return CheckRow(item, *RowNumber(*step.value));
  }
  if (verb == "slide") return step.value && Number(*step.value) && Slide(item, *Number(*step.value));
  if (verb == "date" || verb == "time") {
    auto value = step.value ? (verb == "date" ? ParseDate(*step.value) : ParseTime(*step.value)) : std::nullopt;
    return value && SetDateTime(item, *value, verb == "date");
  }
  if (verb == "key") {
    auto press = step.value ? ParseKey(*step.value) : std::nullopt;
    if (!press || !FocusAsDialog(item)) return false;
    PressInDialog(dialog, *press);
    return true;
  }
  if (verb == "drop") return Drop(item);
  if (verb == "drag") {
    auto to = step.value ? ParsePoint(*step.value) : std::nullopt;
    return to ? Drag(item, *to) : FailStep("drag takes =X,Y, a point of the item");
  }
  if (verb == "check") {
    auto w = detail::Find(item);
    if (!w || w->kind != detail::ClassKind::kButton) return false;
    LRESULT wanted = 1;
    if (step.value) {
      if (*step.value == u"0") wanted = 0;
      else if (*step.value == u"2") wanted = 2;
      else if (*step.value != u"1") return false;
    }
    for (int tries = 0; tries < 3 && IsWindow(item); ++tries) {
      if (SendMessageW(item, BM_GETCHECK, 0, 0) == wanted) return true;
      Click(item);
    }
    return IsWindow(item) && SendMessageW(item, BM_GETCHECK, 0, 0) == wanted;
  }
  if (verb == "focus") return FocusAsDialog(item);
  if (verb == "select") {
    if (step.value && Select(item, *step.value)) return true;
    return StepProblem().empty() &&
           FailStep("\"" + Narrow(step.item) + "\" holds no choice \"" + Narrow(step.value.value_or(u"")) + "\"");
  }
  if (verb == "spin")
    return step.value && (*step.value == u"up" || *step.value == u"down") && Spin(item, *step.value == u"up");
  if (verb == "tip") return tipPoint ? TipAt(item, *tipPoint) : Tip(item);
  if (verb == "type") {
    if (KindOf(item) == detail::ClassKind::kComboBox) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof(info);
      if (!GetComboBoxInfo(item, &info) || info.hwndItem == item) return false;
      item = info.hwndItem;
    }
    if (!step.value || !FocusAsDialog(item)) return false;
    // What the focus change posted (a page refresh) runs before the keys typed after it, as it
    // would on Windows; then the edit's text is selected again for the typing to replace.
    PumpMessages();
    HWND focus = GetFocus();
    if (!IsWindow(item) || !focus || (focus != item && !IsChild(item, focus))) return false;
    if (KindOf(focus) == detail::ClassKind::kEdit) SendMessageW(focus, EM_SETSEL, 0, -1);
    if (step.value->empty()) {
      TypeChar(item, VK_BACK);
      return true;
    }
    for (char16_t c : *step.value) {
      if (!IsWindow(item)) return false;
      TypeChar(item, c);
    }
    return true;
  }
  return false;
}

}  // namespace qv::user
