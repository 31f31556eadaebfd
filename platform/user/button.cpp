// The "Button" class procedure.
#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/user/control_look.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

// The type is a number held in the low bits, not a set of flags, so callers compare it with ==.
// BS_AUTORADIOBUTTON is 9, for instance, which shares a bit with BS_DEFPUSHBUTTON (1).
DWORD Kind(DWORD style) { return style & BS_TYPEMASK; }

// The class is checked before the style because a sibling in the group may be of another class,
// where the same low style bits mean something else.
bool IsAutoRadio(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->kind != ClassKind::kButton) return false;
  std::lock_guard lock(TableMutex());
  return Kind(w->style) == BS_AUTORADIOBUTTON;
}

// The siblings of a radio button's group: from the WS_GROUP item at or before it up to the next one.
std::vector<HWND> GroupOf(const Window& w) {
  // Stays empty when the parent is gone or does not list the window. With children A (WS_GROUP),
  // B, C (WS_GROUP), D, the group of B is A and B, and that of D is C and D.
  std::vector<HWND> group;
  auto parent = Find(w.parent);
  if (!parent) return group;
  // The child list is copied so that the lock is free again when isGroupStart looks up and locks
  // for one sibling after another.
  std::vector<HWND> siblings;
  {
    std::lock_guard lock(TableMutex());
    siblings = parent->children;
  }
  std::size_t self = 0;
  while (self < siblings.size() && siblings[self] != w.hwnd) ++self;
  if (self == siblings.size()) return group;
  auto isGroupStart = [](HWND h) {
    auto s = Find(h);
    std::lock_guard lock(TableMutex());
    return s && (s->style & WS_GROUP);
  };
  std::size_t first = self;
  while (first > 0 && !isGroupStart(siblings[first])) --first;
  for (std::size_t i = first; i < siblings.size(); ++i) {
    // The test on i lets the group's own first item through; the next WS_GROUP item belongs to the
    // following group.
    if (i > first && isGroupStart(siblings[i])) break;
    group.push_back(siblings[i]);
  }
  return group;
}

// The check state changes before BN_CLICKED goes out, so a parent that asks with BM_GETCHECK in
// its handler gets the new state. The kinds without "AUTO" in their style are left unchanged for
// the parent to set.
void Click(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  DWORD kind;
  {
    std::lock_guard lock(TableMutex());
    kind = Kind(w->style);
    if (kind == BS_AUTOCHECKBOX) w->button.check = w->button.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    // Steps 0 (unchecked), 1 (checked), 2 (indeterminate) and back to 0.
    if (kind == BS_AUTO3STATE) w->button.check = (w->button.check + 1) % 3;
    if (kind == BS_AUTORADIOBUTTON) w->button.check = BST_CHECKED;
  }
  // Runs after the lock is released, since the BM_SETCHECK handler of a sibling takes it again.
  // That handler does not notify the parent, so clearing the others raises no further BN_CLICKED.
  if (kind == BS_AUTORADIOBUTTON) {
    for (HWND other : GroupOf(*w))
      if (other != hwnd && IsAutoRadio(other)) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  NotifyParent(hwnd, BN_CLICKED);
}

// In client coordinates: a 75 by 23 button gives (37, 11). It takes no lock itself; BM_CLICK calls
// it with the table locked.
LPARAM Centre(const Window& w) {
  return MAKELPARAM(static_cast<WORD>((w.rect.right - w.rect.left) / 2),
                    static_cast<WORD>((w.rect.bottom - w.rect.top) / 2));
}

// An owner-drawn button is drawn again as it is pressed and released (ODA_SELECT).
void SelectOwnerDrawn(HWND hwnd, bool pressed) {
  // The style and size are read under the lock, and the drawing happens once it is released.
  auto w = Find(hwnd);
  if (!w) return;
  RECT client;
  {
    std::lock_guard lock(TableMutex());
    if (Kind(w->style) != BS_OWNERDRAW) return;
    client = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  }
  UINT state = (pressed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0);
  DrawOwnerItem(hwnd, hwnd, ODT_BUTTON, 0, ODA_SELECT, state, client, 0);
}

// Push buttons bevelled with their text or image in the middle (the default one framed, a pressed
// one sunk); check boxes and radio buttons with their box left of the text; group boxes as an
// etched frame under their title. An owner-drawn button is drawn by its owner.
void Paint(HWND hwnd) {
  // Painting works on a copy taken under the lock, so a change made meanwhile does not mix old and
  // new state in one picture.
  auto read = ReadLocked(hwnd, [](Window& w) { return std::tuple{w.style, w.button, w.text, w.font}; });
  if (!read) return;
  const auto& [style, state, text, font] = *read;
  const DWORD kind = Kind(style);
  const bool focused = GetFocus() == hwnd;
  const bool disabled = (style & WS_DISABLED) != 0;
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client = paint.client();
  if (kind == BS_OWNERDRAW) {
    UINT itemState = (state.pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
    DrawOwnerItem(hwnd, hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, itemState, client, 0, dc);
    return;
  }
  const bool push = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
  HBRUSH brush = Colours(hwnd, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_BTNTEXT);
  // The text colour is read after Colours has had the device context, so a colour set there is
  // used; a disabled button is grey regardless.
  const COLORREF ink = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  // An image handle alone is not enough: without BS_BITMAP or BS_ICON in the style the text is
  // drawn.
  const bool image = state.image && ((style & BS_BITMAP) || (style & BS_ICON));
  if (push) {
    Fill(dc, client, COLOR_BTNFACE);
    RECT face = client;
    if (kind == BS_DEFPUSHBUTTON) {
      Frame(dc, face, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
      face = Inset(face, 1);
    }
    if (state.pushed) {
      Frame(dc, face, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
      face = RECT{face.left + 2, face.top + 2, face.right, face.bottom};  // the face moves down and right
    } else {
      face = Raised(dc, face);
    }
    if (image) DrawImage(dc, state.image, state.imageType, face, true);
    else DrawLabel(dc, font, text, face, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
    return;
  }
  if (kind == BS_GROUPBOX) {
    // The frame runs through the middle of the title's line; the title sits on the parent's colour.
    SIZE title = LabelSize(dc, font, text);
    const LONG line = title.cy / 2;
    // The light frame lies one pixel right of and below the dark one, which gives the etched look.
    // A title 16 pixels high puts the dark line at y 8 and the light one at y 9.
    Frame(dc, RECT{1, line + 1, client.right, client.bottom}, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
    Frame(dc, RECT{0, line, client.right - 1, client.bottom - 1}, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    if (!text.empty()) {
      // Filled after the frames to blank out the line behind the title, with two pixels to spare
      // on both sides: a title 40 wide is drawn from x 8 to 48 on a patch from 6 to 50.
      RECT behind{6, 0, std::min<LONG>(client.right, 10 + title.cx), title.cy};
      FillRect(dc, &behind, brush);
      DrawLabel(dc, font, text, RECT{8, 0, behind.right, title.cy}, DT_LEFT | DT_SINGLELINE, ink);
    }
    return;
  }
  FillRect(dc, &client, brush);
  const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  // Centres the mark vertically; in a client area 20 high the radio button starts at y 4 and the
  // check box at y 3.
  if (radio) DrawRadioButton(dc, 0, (client.bottom - 12) / 2, state.check == BST_CHECKED, disabled);
  else DrawCheckBox(dc, 0, (client.bottom - 13) / 2, state.check, disabled);
  DrawLabel(dc, font, text, RECT{17, 0, client.right, client.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
}

}  // namespace

// A window no longer in the table answers 0 without default handling. The lock is taken inside the
// single cases and given back before they send messages or draw.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_LBUTTONDOWN: {
      {
        std::lock_guard lock(TableMutex());
        // A group box does not become pushed, so the release that follows is no click either.
        if (Kind(w->style) == BS_GROUPBOX) return 0;
        w->button.pushed = true;
      }
      SetFocus(hwnd);
      SelectOwnerDrawn(hwnd, true);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool clicked;
      {
        std::lock_guard lock(TableMutex());
        RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        // A click needs a press on this button before and a release inside it. The coordinates are
        // signed, so a pointer dragged off to the left is negative and misses; the right and
        // bottom edges are outside.
        clicked = w->button.pushed && PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        w->button.pushed = false;
      }
      SelectOwnerDrawn(hwnd, false);
      // Drawing the released state may run the owner's code, so the window is checked again before
      // the click.
      if (clicked && IsWindow(hwnd)) Click(hwnd);
      return 0;
    }
    case BM_CLICK: {
      LPARAM centre;
      {
        std::lock_guard lock(TableMutex());
        if (Kind(w->style) == BS_GROUPBOX || (w->style & WS_DISABLED)) return 0;
        centre = Centre(*w);
      }
      // Goes through the mouse messages, so focus, owner drawing, automatic check and BN_CLICKED
      // follow as for a real click. The release is left out if the press destroyed the window.
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, centre);
      if (IsWindow(hwnd)) SendMessageW(hwnd, WM_LBUTTONUP, 0, centre);
      return 0;
    }
    case BM_GETCHECK: {
      std::lock_guard lock(TableMutex());
      return w->button.check;
    }
    case BM_SETCHECK: {
      std::lock_guard lock(TableMutex());
      DWORD kind = Kind(w->style);
      // Two-state kinds turn a nonzero value into checked; three-state kinds take 0 to 2 and turn
      // larger values into checked. Other kinds ignore the message.
      if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
        w->button.check = wParam == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
      else if (kind == BS_3STATE || kind == BS_AUTO3STATE)
        w->button.check = wParam <= BST_INDETERMINATE ? static_cast<UINT>(wParam) : BST_CHECKED;
      return 0;
    }
    case BM_GETSTATE: {
      std::lock_guard lock(TableMutex());
      // The check state fills the low two bits and the flags lie above it: checked with the focus
      // is 1 | 8 = 9.
      return w->button.check | (w->button.pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    }
    case BM_SETSTYLE: {
      std::lock_guard lock(TableMutex());
      // The low half is replaced and the general window styles in the high half, such as
      // WS_DISABLED and WS_GROUP, are kept.
      w->style = (w->style & 0xFFFF0000u) | static_cast<DWORD>(wParam & 0xFFFF);
      return 0;
    }
    case BM_SETIMAGE: {
      std::lock_guard lock(TableMutex());
      // There is one image slot for both types; the old handle is handed back when its type is the
      // one being set, and null otherwise.
      HANDLE previous = w->button.imageType == wParam ? w->button.image : nullptr;
      w->button.image = reinterpret_cast<HANDLE>(lParam);
      w->button.imageType = wParam;
      return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE: {
      std::lock_guard lock(TableMutex());
      return reinterpret_cast<LRESULT>(w->button.imageType == wParam ? w->button.image : nullptr);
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

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
// The constant exists for its initialiser, which registers the class as a side effect.
[[maybe_unused]] const bool kButtonProcClass = RegisterWindowClass(u"Button", {ClassKind::kButton, ButtonProc});
}  // namespace
}  // namespace qv::user::detail
