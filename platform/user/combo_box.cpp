// The "ComboBox" class procedure and the procedure of its list window.
#include "platform/user/combo_box.h"

#include <algorithm>
#include <tuple>

#include "platform/base/win_errors.h"
#include "platform/user/control_look.h"
#include "platform/user/controls.h"
#include "platform/user/list_box.h"
#include "platform/user/menu.h"  // GetSystemMetrics
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_paint.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

// Tested with & this is true for either owner-draw style; passed to items::KeepsTexts it helps
// decide whether an item holds text or only its data.
constexpr DWORD kOwnerDraw = CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE;
constexpr int kBorder = 3;
constexpr WORD kEditId = 1001;

int ItemHeight(Window& w) { return items::ItemHeight(w); }

// A fieldHeight of 0 means none was set, so the field follows the item height: 16-pixel items give
// a field of 18 and, with two borders of 3, a box of 24.
int FieldHeight(Window& w) { return w.combo.fieldHeight > 0 ? w.combo.fieldHeight : ItemHeight(w) + 2; }

// The box's height follows its selection field; the edit field fills the field.
void Layout(Window& w) {
  // Callers hold the table mutex. The bottom is always rewritten from the top, so any other height
  // given to the box is lost here; InitComboBox saves the creation height first.
  w.rect.bottom = w.rect.top + FieldHeight(w) + 2 * kBorder;
  if (auto edit = Find(w.combo.edit)) {
    // Leaves room for the button: with a 17-pixel scroll bar a box 100 wide gives 77, so the edit
    // field ends at 80, where CB_GETCOMBOBOXINFO puts the button. A box too narrow for both gets
    // width 0, not a negative one.
    LONG width = std::max<LONG>(0, w.rect.right - w.rect.left - 2 * kBorder - GetSystemMetrics(SM_CXVSCROLL));
    edit->rect = RECT{kBorder, kBorder, kBorder + width, kBorder + FieldHeight(w)};
  }
}

// Reads lParam in one of two ways: as the item data itself when the box keeps no texts, else as a
// string pointer with data 0. A null pointer then gives an empty text.
std::u16string TextOf(const Window& w, LPARAM lParam, LONG_PTR* data) {
  if (!items::KeepsTexts(w.style, kOwnerDraw, CBS_HASSTRINGS)) {
    *data = lParam;
    return {};
  }
  *data = 0;
  auto text = reinterpret_cast<LPCWSTR>(lParam);
  return text ? std::u16string(text) : std::u16string();
}

// Puts the selected item's text into the edit field without edit notifications.
void ShowSelection(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND edit;
  std::u16string text;
  {
    std::lock_guard lock(TableMutex());
    edit = w->combo.edit;
    // The text is copied under the mutex, so the pointer sent below stays good even if the items
    // change meanwhile. With no selection it stays empty and clears the edit field.
    if (w->list.current >= 0) text = w->list.items[static_cast<std::size_t>(w->list.current)].text;
    w->combo.quietEdit = true;
  }
  // Sent with the mutex released, because the edit field's EN_CHANGE comes back through WM_COMMAND
  // to EditNotification, which locks it and drops the change while quietEdit is set.
  if (edit && IsWindow(edit)) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  std::lock_guard lock(TableMutex());
  w->combo.quietEdit = false;
}

// The caller holds the table mutex. This only sets the state, place and style of the list; it
// neither paints nor notifies, which DropDown and CloseUp do around it.
void ShowList(Window& w, bool show) {
  auto list = Find(w.combo.list);
  w.combo.dropped = show;
  if (!list) return;
  if (show) {
    LONG width = std::max<LONG>(w.combo.droppedWidth, w.rect.right - w.rect.left);
    // The top of the row one past the last item is the height of all rows together, and the frame
    // adds 2: three items of 16 give 50. An empty list still shows one row.
    LONG height = (w.list.items.empty() ? ItemHeight(w) : items::ItemRect(w, w.list.items.size(), 0).top) + 2;
    // The list is a child of the box, so a top equal to the box's height hangs it directly below.
    LONG top = w.rect.bottom - w.rect.top;
    list->rect = RECT{0, top, width, top + height};
    list->style |= WS_VISIBLE;
  } else {
    list->style &= ~WS_VISIBLE;
  }
}

// Does nothing on a list that is already dropped, so CBN_DROPDOWN goes out once for each drop.
void DropDown(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  {
    std::lock_guard lock(TableMutex());
    if (w->combo.dropped) return;
  }
  // Sent before ShowList measures the items, so a parent that fills the box in its handler gets a
  // list of the right height. The mutex is free meanwhile, as the handler may send messages back
  // to the box.
  NotifyParent(hwnd, CBN_DROPDOWN);
  HWND list;
  {
    std::lock_guard lock(TableMutex());
    ShowList(*w, true);
    list = w->combo.list;
  }
  // The handler may have destroyed the box, so it is checked again before the list paints at once.
  if (IsWindow(hwnd) && list) RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Closes a dropped list; `cancel` first sends CBN_SELENDCANCEL.
void CloseUp(HWND hwnd, bool cancel) {
  auto w = Find(hwnd);
  if (!w) return;
  {
    std::lock_guard lock(TableMutex());
    // A closed list sends nothing, which lets the focus and cancel paths call this without
    // checking the state first.
    if (!w->combo.dropped) return;
  }
  // The list still counts as dropped during CBN_SELENDCANCEL, so CB_GETDROPPEDSTATE answers TRUE
  // in that handler and FALSE in the one for CBN_CLOSEUP.
  if (cancel) NotifyParent(hwnd, CBN_SELENDCANCEL);
  {
    std::lock_guard lock(TableMutex());
    ShowList(*w, false);
  }
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_CLOSEUP);
}

// The user picked an item of the dropped list.
void Pick(HWND hwnd, int index) {
  auto w = Find(hwnd);
  if (!w) return;
  {
    std::lock_guard lock(TableMutex());
    if (!w->combo.dropped || !items::Valid(w->list, static_cast<WPARAM>(index))) return;
    // Stored before any notification, so CB_GETCURSEL in a CBN_SELCHANGE handler answers the new
    // item. Picking the item already selected notifies just the same.
    w->list.current = index;
  }
  ShowSelection(hwnd);
  // The selection field shows the new item.
  if (w->style & kOwnerDraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  // Each handler may destroy the box, hence the check before every step. The list stays dropped
  // until CloseUp, after CBN_SELENDOK.
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELCHANGE);
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELENDOK);
  if (IsWindow(hwnd)) CloseUp(hwnd, false);
}

// Answers the edit field while that window exists, else the box itself, as for a drop-down list
// box.
HWND FocusTarget(HWND hwnd) {
  auto w = Find(hwnd);
  std::lock_guard lock(TableMutex());
  return w && w->combo.edit && Find(w->combo.edit) ? w->combo.edit : hwnd;
}

// The focus came to the box or one of its parts from outside them: CBN_SETFOCUS, once.
void FocusEntered(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  {
    std::lock_guard lock(TableMutex());
    // One flag stands for the box and its edit field together, so focus passed from one to the
    // other is not announced twice.
    if (w->combo.focused) return;
    w->combo.focused = true;
  }
  NotifyParent(hwnd, CBN_SETFOCUS);
}

// The focus moved; when it left the box and its parts, a dropped list closes (CBN_SELENDCANCEL,
// CBN_CLOSEUP) and CBN_KILLFOCUS follows.
void FocusMaybeLeft(HWND hwnd) {
  // Asks where the focus is now instead of reading the message. When the box hands it to its edit
  // field, that child already has it and nothing is sent; no focus at all counts as having left.
  HWND now = GetFocus();
  if (now && (now == hwnd || IsChild(hwnd, now))) return;
  auto w = Find(hwnd);
  if (!w) return;
  {
    std::lock_guard lock(TableMutex());
    if (!w->combo.focused) return;
    // Cleared before the notifications go out, so a handler that moves the focus again cannot
    // cause a second CBN_KILLFOCUS for the same loss.
    w->combo.focused = false;
  }
  CloseUp(hwnd, true);
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
}

// Translates the edit field's codes into the box's own notifications. Codes without a case here
// are dropped, not passed to the parent.
LRESULT EditNotification(HWND hwnd, WORD code) {
  switch (code) {
    case EN_CHANGE: {
      auto w = Find(hwnd);
      bool quiet;
      {
        std::lock_guard lock(TableMutex());
        quiet = w && w->combo.quietEdit;
      }
      // The text came from ShowSelection, not from typing, so the parent hears nothing.
      if (quiet) return 0;
      NotifyParent(hwnd, CBN_EDITUPDATE);
      if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case EN_SETFOCUS: FocusEntered(hwnd); return 0;
    case EN_KILLFOCUS: FocusMaybeLeft(hwnd); return 0;
    default: return 0;
  }
}

// The sunken box, the drop-down button and the selection field: an owner-drawn box has its field
// drawn by its owner (ODS_COMBOBOXEDIT), a drop-down box's edit field paints itself.
void Paint(HWND hwnd) {
  // Copies all that painting needs under the mutex, since the owner's drawing code runs later
  // without it. With no selection the copied item stays empty with data 0.
  auto read = ReadLocked(hwnd, [](Window& w) {
    ListItem chosen;
    if (items::Valid(w.list, static_cast<WPARAM>(w.list.current)))
      chosen = w.list.items[static_cast<std::size_t>(w.list.current)];
    return std::tuple{w.style, w.combo.edit != nullptr, w.list.current, chosen, w.font};
  });
  if (!read) return;
  const auto& [style, hasEdit, current, chosen, font] = *read;
  const LONG_PTR data = chosen.data;
  const std::u16string& text = chosen.text;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  // Takes the rectangles from CB_GETCOMBOBOXINFO, so what is painted matches what callers are
  // told.
  if (!GetComboBoxInfo(hwnd, &info)) return;
  const bool focused = GetFocus() == hwnd;
  const bool disabled = (style & WS_DISABLED) != 0;
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  Fill(dc, Sunken(dc, paint.client()), disabled ? COLOR_BTNFACE : COLOR_WINDOW);
  Fill(dc, Raised(dc, info.rcButton), COLOR_BTNFACE);
  DrawArrow(dc, info.rcButton, ArrowDirection::kDown, disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  if (hasEdit) return;
  if (style & kOwnerDraw) {
    UINT state = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
    // With no selection the -1 becomes 0xFFFFFFFF as itemID, and the owner is still asked to draw
    // the empty field.
    DrawOwnerItem(hwnd, hwnd, ODT_COMBOBOX, static_cast<UINT>(current), ODA_DRAWENTIRE, state, info.rcItem,
                  static_cast<ULONG_PTR>(data), dc);
    return;
  }
  if (focused) Fill(dc, Inset(info.rcItem, 1), COLOR_HIGHLIGHT);
  RECT label{info.rcItem.left + 2, info.rcItem.top, info.rcItem.right - 2, info.rcItem.bottom};
  DrawLabel(dc, font, text, label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
            GetSysColor(disabled  ? COLOR_GRAYTEXT
                        : focused ? COLOR_HIGHLIGHTTEXT
                                  : COLOR_WINDOWTEXT));
}

// The dropped list: the colours the box's parent answers for a list, a frame, the items.
void PaintList(HWND list) {
  HWND combo = GetParent(list);
  PaintScope paint(list);
  if (!paint.dc() || !combo) return;
  RECT client = paint.client();
  // This call can change the text colour of the DC as well as choose the brush, so the items below
  // take their colour from the DC after it.
  HBRUSH brush = Colours(combo, paint.dc(), WM_CTLCOLORLISTBOX, COLOR_WINDOW, COLOR_WINDOWTEXT);
  FillRect(paint.dc(), &client, brush);
  PaintItems(combo, list, paint.dc(), GetTextColor(paint.dc()));
  // Drawn last, so that the items' rows do not cover the frame.
  Frame(paint.dc(), client, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
}

}  // namespace

// Runs as the box is created. The child windows are made without the mutex, and their handles
// stored under it before the first Layout needs the edit field.
void InitComboBox(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  DWORD kind;
  {
    std::lock_guard lock(TableMutex());
    kind = w->style & 0x3;
    // Must come before Layout, which replaces the creation height with that of the selection field
    // alone.
    w->combo.droppedHeight = w->rect.bottom - w->rect.top;
  }
  CreateParams list;
  list.className = u"ComboLBox";
  list.comboPart = true;
  // Without WS_VISIBLE the list starts hidden; ShowList turns that bit on and off.
  list.style = WS_CHILD | WS_BORDER;
  list.parent = hwnd;
  list.instance = w->instance;
  HWND listWindow = CreateWindowInternal(std::move(list));
  HWND editWindow = nullptr;
  // Compared as whole values, because CBS_DROPDOWNLIST (3) contains the bits of both other kinds
  // and must get no edit field.
  if (kind == CBS_DROPDOWN || kind == CBS_SIMPLE) {
    CreateParams edit;
    edit.className = u"Edit";
    edit.style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    edit.parent = hwnd;
    edit.id = kEditId;
    edit.instance = w->instance;
    editWindow = CreateWindowInternal(std::move(edit));
  }
  {
    std::lock_guard lock(TableMutex());
    w->combo.list = listWindow;
    w->combo.edit = editWindow;
    Layout(*w);
  }
  if (w->style & CBS_OWNERDRAWFIXED) {
    // The owner is asked without the mutex held, and its answer can change the item height, so the
    // box is laid out again: an answer of 20 makes the field 22 and the box 28.
    items::MeasureFixed(hwnd, ODT_COMBOBOX);
    std::lock_guard lock(TableMutex());
    Layout(*w);
  }
}

// The mutex is held from the top, so simple cases read and change the state directly and release
// it on return. A case that sends messages, notifies or calls a helper doing so must unlock first.
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  std::unique_lock lock(TableMutex());
  ListState& list = w->list;
  // Null also when the edit window is gone, so such a box answers like one without an edit field.
  // The handle is a copy and can be used after unlocking.
  HWND edit = w->combo.edit && Find(w->combo.edit) ? w->combo.edit : nullptr;
  bool keepsTexts = items::KeepsTexts(w->style, kOwnerDraw, CBS_HASSTRINGS);
  switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      LONG_PTR data = 0;
      std::u16string text = TextOf(*w, lParam, &data);
      auto index = items::Index(wParam);
      // CB_ADDSTRING ignores wParam, so a bad index matters only for an insertion.
      if (msg == CB_INSERTSTRING && !index) return CB_ERR;
      // CBS_SORT affects only additions; an insertion keeps the place it was given.
      int at = msg == CB_ADDSTRING ? items::Add(list, std::move(text), (w->style & CBS_SORT) != 0)
                                   : items::Insert(list, *index, std::move(text));
      if (at >= 0) list.items[static_cast<std::size_t>(at)].data = data;
      if (at >= 0 && (w->style & CBS_OWNERDRAWVARIABLE)) {
        // The owner is asked for the new item's height, and its handler may call back into the
        // box.
        lock.unlock();
        items::MeasureVariable(hwnd, ODT_COMBOBOX, at, data);
      }
      return at;
    }
    case CB_DELETESTRING: {
      auto index = items::Index(wParam);
      return index ? items::Remove(list, *index) : CB_ERR;
    }
    case CB_RESETCONTENT:
      list.items.clear();
      // Reset together with the items, because ShowSelection uses any current of 0 or more as an
      // index into them.
      list.current = -1;
      lock.unlock();
      ShowSelection(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(list.items.size());
    case CB_GETCURSEL: return list.current;
    case CB_SETCURSEL: {
      // Any index that is not an item clears the selection, and ShowSelection then empties the
      // edit field.
      list.current = items::Valid(list, wParam) ? static_cast<int>(wParam) : -1;
      int result = list.current;  // CB_ERR for -1 too, as Windows answers
      lock.unlock();
      ShowSelection(hwnd);
      return result;
    }
    case CB_GETLBTEXT: return items::CopyText(list, wParam, lParam, keepsTexts);
    case CB_GETLBTEXTLEN: return items::TextLength(list, wParam, keepsTexts);
    case CB_GETITEMDATA: return items::Valid(list, wParam) ? list.items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!items::Valid(list, wParam)) return CB_ERR;
      list.items[wParam].data = lParam;
      return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      auto start = items::Index(wParam);
      return start ? items::Find(list, *start, lParam, msg == CB_FINDSTRINGEXACT, keepsTexts) : CB_ERR;
    }
    case CB_SELECTSTRING: {
      auto start = items::Index(wParam);
      // The search is by prefix. When nothing matches, the old selection and the edit text stay as
      // they are.
      int found = start ? items::Find(list, *start, lParam, false, keepsTexts) : -1;
      if (found < 0) return CB_ERR;
      list.current = found;
      lock.unlock();
      ShowSelection(hwnd);
      return found;
    }
    case CB_SETITEMHEIGHT: {
      auto index = items::Index(wParam);
      if (lParam < 1 || lParam > 255 || !index) return CB_ERR;
      // Index -1 means the selection field, so the box itself changes height at once.
      if (*index == -1) {
        w->combo.fieldHeight = static_cast<int>(lParam);
        Layout(*w);
      } else if (items::Variable(*w) && items::Valid(list, wParam)) {
        list.items[wParam].height = static_cast<int>(lParam);
      } else if (!items::Variable(*w) && (wParam == 0 || items::Valid(list, wParam))) {
        list.itemHeight = static_cast<int>(lParam);  // one height for every item of a fixed list
      } else {
        return CB_ERR;
      }
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT: {
      auto index = items::Index(wParam);
      if (!index) return CB_ERR;
      // Answers the height in use, also when it was never set and comes from the item height.
      if (*index == -1) return FieldHeight(*w);
      if (wParam != 0 && !items::Valid(list, wParam)) return CB_ERR;
      return items::HeightOf(*w, wParam);
    }
    case CB_SETDROPPEDWIDTH:
      // A negative width becomes 0, which leaves the box's own width in force. On a box 120 wide,
      // setting 80 answers 120 and setting 200 answers 200.
      w->combo.droppedWidth = std::clamp(static_cast<int>(wParam), 0, 0x4000000);
      [[fallthrough]];
    case CB_GETDROPPEDWIDTH: return std::max<LONG>(w->combo.droppedWidth, w->rect.right - w->rect.left);
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wParam) < 1) return FALSE;
      w->combo.minVisible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE: return w->combo.minVisible;
    case CB_GETDROPPEDSTATE: return w->combo.dropped ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
      lock.unlock();
      if (wParam) DropDown(hwnd);
      else CloseUp(hwnd, false);
      return TRUE;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      if (!info || info->cbSize != sizeof(COMBOBOXINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
      // For a box of 100 by 24 and a 17-pixel scroll bar, the field spans 3 to 80 and the button
      // 80 to 97, both from 3 to 21 in height. The maximum keeps the button from starting left of
      // the border in a narrow box.
      LONG buttonLeft = std::max<LONG>(kBorder, width - kBorder - GetSystemMetrics(SM_CXVSCROLL));
      info->rcItem = RECT{kBorder, kBorder, buttonLeft, height - kBorder};
      info->rcButton = RECT{buttonLeft, kBorder, width - kBorder, height - kBorder};
      info->stateButton = w->combo.dropped ? STATE_SYSTEM_PRESSED : 0;
      info->hwndCombo = hwnd;
      info->hwndItem = edit ? edit : hwnd;
      info->hwndList = w->combo.list;
      return TRUE;
    }
    case CB_LIMITTEXT:
      lock.unlock();
      if (!edit) return CB_ERR;
      SendMessageW(edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL: {
      lock.unlock();
      if (!edit) return CB_ERR;
      // The low word is the start and the high word the end. Going through SHORT keeps the sign,
      // so 0xFFFF0000 becomes start 0 and end -1, which selects the whole text.
      auto start = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
      auto end = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
      SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<LONG_PTR>(start)), end);
      return TRUE;
    }
    case CB_GETEDITSEL: {
      lock.unlock();
      if (!edit) return CB_ERR;
      DWORD start = 0, end = 0;
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (auto* out = reinterpret_cast<DWORD*>(wParam)) *out = start;
      if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = end;
      // The result has room for 16 bits of each position, while the optional outputs get the full
      // values: 2 and 5 answer 0x00050002.
      return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (edit) {
        lock.unlock();
        return SendMessageW(edit, msg, wParam, lParam);
      }
      std::u16string text = list.current >= 0 ? list.items[static_cast<std::size_t>(list.current)].text : u"";
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator too: a buffer of 5 takes 4 characters of a longer text and 4
      // is answered. The check for 0 above keeps the subtraction from wrapping.
      std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = u'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT: {
      lock.unlock();
      if (edit) return SendMessageW(edit, WM_SETTEXT, wParam, lParam);
      return CB_ERR;  // a drop-down list box has no edit field to take the text
    }
    case WM_LBUTTONDOWN: {
      // Read before the focus moves. If that move itself closes the list, this press still counts
      // as a closing one and does not drop it again.
      bool dropped = w->combo.dropped;
      lock.unlock();
      HWND target = FocusTarget(hwnd);
      if (GetFocus() != target) SetFocus(target);
      if (!IsWindow(hwnd)) return 0;
      if (dropped) CloseUp(hwnd, true);
      else DropDown(hwnd);
      return 0;
    }
    case WM_SETFOCUS:
      lock.unlock();
      if (edit) SetFocus(edit);  // its EN_SETFOCUS speaks for the box
      else FocusEntered(hwnd);
      return 0;
    case WM_KILLFOCUS:
      lock.unlock();
      FocusMaybeLeft(hwnd);
      return 0;
    case WM_CANCELMODE:  // the user pressed elsewhere: the dropped list closes unpicked
      lock.unlock();
      CloseUp(hwnd, true);
      return 0;
    case WM_COMMAND:
      // Only the box's own edit field is heard; its notification code is in the high word of
      // wParam.
      if (edit && reinterpret_cast<HWND>(lParam) == edit) {
        lock.unlock();
        return EditNotification(hwnd, HIWORD(wParam));
      }
      return 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      // An item height marked as measured outlives the new font; otherwise it goes back to 0, as
      // does the field height, which then follows the items again. Layout must come after both.
      if (!list.measured) list.itemHeight = 0;
      w->combo.fieldHeight = 0;
      Layout(*w);
      lock.unlock();
      if (edit) SendMessageW(edit, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_PAINT:
      lock.unlock();
      Paint(hwnd);
      return 0;
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The list-box questions the list window answers from its combo box's items.
UINT ComboMessageFor(UINT msg) {
  // The parameters are forwarded unchanged because both message families take the same ones. 0
  // means not forwarded, which is unambiguous since none of these CB_ values is 0.
  switch (msg) {
    case LB_GETCOUNT: return CB_GETCOUNT;
    case LB_GETCURSEL: return CB_GETCURSEL;
    case LB_GETTEXT: return CB_GETLBTEXT;
    case LB_GETTEXTLEN: return CB_GETLBTEXTLEN;
    case LB_GETITEMDATA: return CB_GETITEMDATA;
    case LB_GETITEMHEIGHT: return CB_GETITEMHEIGHT;
    case LB_FINDSTRING: return CB_FINDSTRING;
    case LB_FINDSTRINGEXACT: return CB_FINDSTRINGEXACT;
    default: return 0;
  }
}

// The list window holds no items: it forwards questions to its parent box, and works out rows and
// picks from the box's state.
LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (UINT forwarded = ComboMessageFor(msg)) return SendMessageW(GetParent(hwnd), forwarded, wParam, lParam);
  if (msg == WM_LBUTTONUP || msg == LB_GETITEMRECT) {
    HWND combo = GetParent(hwnd);
    auto w = Find(combo);
    if (!w) return msg == LB_GETITEMRECT ? LB_ERR : 0;
    std::unique_lock lock(TableMutex());
    if (msg == LB_GETITEMRECT) {
      auto* out = reinterpret_cast<RECT*>(lParam);
      // The row is as wide as ShowList makes the list, so the answer fits the window on screen.
      if (!out || !items::Valid(w->list, wParam)) return LB_ERR;
      *out = items::ItemRect(*w, wParam, std::max<LONG>(w->combo.droppedWidth, w->rect.right - w->rect.left));
      return TRUE;
    }
    // Only the height of the release counts: with rows of 16, y 40 is item 2. A negative index
    // means no item was hit, and the list stays dropped.
    int index = items::ItemAt(*w, GET_Y_LPARAM(lParam));
    // Pick locks the mutex itself and notifies the parent.
    lock.unlock();
    if (index >= 0) Pick(combo, index);
    return 0;
  }
  // The pick waits for the release, so the press is swallowed.
  if (msg == WM_LBUTTONDOWN) return 0;
  if (msg == WM_PAINT) {
    PaintList(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qv::user::detail

BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  if (!pcbi || pcbi->cbSize != sizeof(COMBOBOXINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A window that does not know the message answers 0, which becomes FALSE.
  return SendMessageW(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)) ? TRUE : FALSE;
}

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
// The constant exists only so that the registration runs during static initialisation; its
// callback gives each new box its child windows.
[[maybe_unused]] const bool kComboBoxProcClass = RegisterWindowClass(u"ComboBox", {ClassKind::kComboBox, ComboBoxProc,
                           [](HWND hwnd, DWORD) { InitComboBox(hwnd); }});
[[maybe_unused]] const bool kComboListProcClass = RegisterWindowClass(kComboListClass, {ClassKind::kComboList, ComboListProc, nullptr, true});
}  // namespace
}  // namespace qv::user::detail
