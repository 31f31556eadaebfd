// The "Edit" class procedure.
#include <algorithm>
#include <limits>
#include <tuple>

#include "platform/user/control_look.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

// EM_LIMITTEXT stores this for a limit of 0 and lowers anything larger to it.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

// Tells Report what to send: kNone sends nothing, kChanged sends EN_UPDATE and EN_CHANGE, kRefused
// sends EN_MAXTEXT, and kCut sends all three.
enum class Change { kNone, kChanged, kRefused, kCut };

// Replaces the selection with `insert`, within the limit when `typed`; a replacement that passes
// the limit is refused when typed and cut to what fits otherwise. A change keeps the text before it
// for EM_UNDO when `undoable`; a run of typed changes keeps the text from before the run.
Change Replace(Window& w, std::u16string insert, bool typed, bool undoable = true) {
  EditState& e = w.edit;
  // Both ends are clamped to the text, because std::u16string::replace throws for a start beyond
  // the end.
  std::size_t start = std::min({e.selStart, e.selEnd, w.text.size()});
  std::size_t end = std::min(std::max(e.selStart, e.selEnd), w.text.size());
  // What stays once the selection is gone. With 8 characters, 2 of them selected, and a limit of
  // 10, kept is 6, so 4 more fit: a fifth is cut off a pasted text.
  std::size_t kept = w.text.size() - (end - start);
  bool cut = false;
  if (kept + insert.size() > e.limit) {
    if (typed) return Change::kRefused;
    // The test for kept >= limit keeps the unsigned subtraction from wrapping when EM_LIMITTEXT
    // has set a limit below the length already there.
    insert.resize(kept >= e.limit ? 0 : e.limit - kept);
    cut = true;
  }
  // With nothing to insert or remove, the undo text, the caret and the modified flag stay as they
  // are.
  if (insert.empty() && start == end) return cut ? Change::kCut : Change::kNone;
  // A change that cannot be undone also drops the older undo text, which would otherwise bring
  // back a state from before both changes.
  if (!undoable) {
    e.canUndo = false;
    e.undoText.clear();
  } else if (!(typed && e.typing && e.canUndo)) {
    // Typing a, b and c after "x" saves "x" once, at the a, so one EM_UNDO takes all three letters
    // away.
    e.undoText = w.text;
    e.canUndo = true;
  }
  // Any change that is not typed ends the run, so the next typed character saves a fresh undo
  // text.
  e.typing = typed && undoable;
  w.text.replace(start, end - start, insert);
  e.selStart = e.selEnd = start + insert.size();
  e.modified = true;
  return cut ? Change::kCut : Change::kChanged;
}

// EN_UPDATE, then EN_CHANGE: the text changed (nothing is drawn between them here).
void NotifyChange(HWND hwnd) {
  NotifyParent(hwnd, EN_UPDATE);
  // The parent may destroy the window while it handles EN_UPDATE, so the handle is tested again
  // before the second notification.
  if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

// EditProc calls this after releasing TableMutex, so the parent's handlers do not run under the
// lock. They may destroy the window, hence the IsWindow test before EN_MAXTEXT.
void Report(HWND hwnd, Change change) {
  if (change == Change::kChanged || change == Change::kCut) NotifyChange(hwnd);
  if ((change == Change::kRefused || change == Change::kCut) && IsWindow(hwnd)) NotifyParent(hwnd, EN_MAXTEXT);
}

// Applies one WM_CHAR to the text and says what came of it. The caller holds TableMutex and passes
// the result to Report once the lock is released.
Change TypeChar(Window& w, char16_t c) {
  if (w.style & ES_READONLY) return Change::kNone;
  if (c == VK_BACK) {
    EditState& e = w.edit;
    // Without a selection, backspace selects the UTF-16 unit before the caret and lets Replace
    // remove it: a caret at 3 selects 2 to 3. At the start of the text there is nothing to remove.
    if (e.selStart == e.selEnd) {
      std::size_t caret = std::min(e.selEnd, w.text.size());
      if (caret == 0) return Change::kNone;
      e.selStart = caret - 1;
      e.selEnd = caret;
    }
    // Counted as typed, so backspaces join the undo run of the characters around them.
    return Replace(w, u"", true);
  }
  // In a one-line field a carriage return is no newline and falls to the control character test
  // below.
  bool newline = (c == u'\r' || c == u'\n') && (w.style & ES_MULTILINE);
  if (c < 0x20 && !newline) return Change::kNone;
  if ((w.style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return Change::kNone;
  // A newline goes in as two units and counts as two against the limit, so with room for only one
  // it is refused whole.
  return Replace(w, newline ? std::u16string(u"\r\n") : std::u16string(1, c), true);
}

// The field in the colours its parent answers, bevelled when it has a border, and its text (stars
// for a password) one pixel inside; a focused one-line field shows its selection highlighted.
void Paint(HWND hwnd) {
  // Everything the drawing needs is copied out at once, so the parent can be asked for colours and
  // the text drawn from one consistent snapshot.
  auto read = ReadLocked(hwnd, [](Window& w) {
    const std::size_t start = std::min({w.edit.selStart, w.edit.selEnd, w.text.size()});
    const std::size_t end = std::min(std::max(w.edit.selStart, w.edit.selEnd), w.text.size());
    return std::tuple{w.style, w.exStyle, w.text, w.font, start, end, w.edit.passwordChar};
  });
  if (!read) return;
  auto [style, exStyle, text, font, selStart, selEnd, passwordChar] = *read;
  // The masked text keeps the length of the real one, so the selection offsets still fit it when
  // the highlight is measured below.
  if (style & ES_PASSWORD) text.assign(text.size(), passwordChar);
  const bool disabled = (style & WS_DISABLED) != 0;
  // Disabled and read-only fields both ask the parent for static colours and use the button face
  // as the default background.
  const bool quiet = disabled || (style & ES_READONLY);
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client = paint.client();
  HBRUSH brush = Colours(hwnd, dc, quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, quiet ? COLOR_BTNFACE : COLOR_WINDOW,
                         COLOR_WINDOWTEXT);
  FillRect(dc, &client, brush);
  RECT inside = (style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? Sunken(dc, client) : client;
  RECT line{inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom};
  // Read after Colours has asked the parent, so a text colour the parent set in the DC is the one
  // used.
  const COLORREF ink = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  const DWORD align = style & (ES_CENTER | ES_RIGHT);
  UINT format = DT_NOPREFIX | (align == ES_CENTER ? DT_CENTER : align == ES_RIGHT ? DT_RIGHT : DT_LEFT);
  format |= (style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  DrawLabel(dc, font, text, line, format, ink);
  // The highlight is placed by measuring from the left edge, which holds only for one unwrapped,
  // left-aligned line.
  if ((style & ES_MULTILINE) || align || selStart == selEnd || GetFocus() != hwnd) return;
  const LONG from = line.left + LabelSize(dc, font, text.substr(0, selStart)).cx;
  const std::u16string chosen = text.substr(selStart, selEnd - selStart);
  const SIZE size = LabelSize(dc, font, chosen);
  // The bar covers the text already drawn, so the chosen part is drawn again over it. Its right
  // end stops at the field's edge when the selection is wider.
  Fill(dc, RECT{from, line.top, std::min(line.right, from + size.cx), line.top + size.cy}, COLOR_HIGHLIGHT);
  DrawLabel(dc, font, chosen, RECT{from, line.top, line.right, line.bottom}, DT_NOPREFIX | DT_SINGLELINE,
            GetSysColor(COLOR_HIGHLIGHTTEXT));
}

}  // namespace

// Handles each message in the same order: find the window, change or read its state under
// TableMutex, and only then, with the lock released, notify the parent or ask for a repaint. An
// unknown handle answers 0.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      std::lock_guard lock(TableMutex());
      // All keys are claimed only when the question is about Enter in a multiline field with
      // ES_WANTRETURN, so the dialog keeps handling the other keys.
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (w->style & ES_MULTILINE) &&
          (w->style & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: {
      Change change;
      {
        std::lock_guard lock(TableMutex());
        change = TypeChar(*w, static_cast<char16_t>(wParam));
      }
      Report(hwnd, change);
      return 0;
    }
    case WM_SETTEXT: {
      {
        std::lock_guard lock(TableMutex());
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        // The limit is not applied here, so the new text may be longer than it. A null pointer
        // empties the field.
        w->text = text ? text : u"";
        w->edit.selStart = w->edit.selEnd = 0;
        w->edit.modified = false;
        // The saved text belongs to the contents just replaced, so EM_UNDO must not bring it back.
        w->edit.canUndo = w->edit.typing = false;
        w->edit.undoText.clear();
      }
      NotifyChange(hwnd);
      return TRUE;
    }
    case EM_UNDO: {
      {
        std::lock_guard lock(TableMutex());
        EditState& e = w->edit;
        if (!e.canUndo) return FALSE;
        // The text before the change comes back; the undone text becomes the undo, so a second
        // EM_UNDO redoes the change.
        std::swap(w->text, e.undoText);
        // The old positions belong to the other text and may lie beyond this one, so the caret
        // goes to the end.
        e.selStart = e.selEnd = w->text.size();
        // Otherwise the next typed character would count as part of the old run and would not save
        // the text it changes.
        e.typing = false;
        e.modified = true;
      }
      NotifyChange(hwnd);
      return TRUE;
    }
    case EM_CANUNDO: {
      std::lock_guard lock(TableMutex());
      return w->edit.canUndo ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER: {
      std::lock_guard lock(TableMutex());
      w->edit.canUndo = w->edit.typing = false;
      w->edit.undoText.clear();
      return 0;
    }
    case EM_REPLACESEL: {
      Change change;
      {
        std::lock_guard lock(TableMutex());
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        // Not typed, so text that passes the limit is cut instead of refused. ES_READONLY is
        // tested only in TypeChar, so this message changes a read-only field too.
        change = Replace(*w, text ? text : u"", false, wParam != FALSE);
      }
      Report(hwnd, change);
      return 0;
    }
    case EM_SETSEL: {
      std::lock_guard lock(TableMutex());
      // Narrowing to INT first makes a 32-bit 0xFFFFFFFF in a 64-bit parameter read as -1.
      auto start = static_cast<LONG_PTR>(static_cast<INT>(wParam));
      auto end = static_cast<LONG_PTR>(static_cast<INT>(lParam));
      std::size_t size = w->text.size();
      if (start == -1) {  // no selection: the caret stays
        w->edit.selStart = w->edit.selEnd;
        return 0;
      }
      // Another negative start, or any negative end, means the end of the text: 0 and -1 select
      // everything, and 2 and 100 in a text of 5 give 2 to 5.
      std::size_t s = start < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(start), size);
      std::size_t e = end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
      // Stored in ascending order whichever way they were given, so EM_GETSEL answers the smaller
      // position first.
      w->edit.selStart = std::min(s, e);
      w->edit.selEnd = std::max(s, e);
      w->edit.typing = false;  // typing elsewhere starts a new change
      return 0;
    }
    case EM_GETSEL: {
      std::lock_guard lock(TableMutex());
      auto start = static_cast<DWORD>(w->edit.selStart), end = static_cast<DWORD>(w->edit.selEnd);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // Each half of the packed answer stops at 0xFFFF, while the pointers get the full value: an
      // end at 70000 reads 65535 here and 70000 through lParam.
      return static_cast<LRESULT>(
          MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF))));
    }
    case EM_LIMITTEXT: {
      std::lock_guard lock(TableMutex());
      // A limit below the present length removes nothing. It only affects what Replace lets in
      // later.
      w->edit.limit = wParam == 0 ? kLargestLimit : std::min<std::size_t>(wParam, kLargestLimit);
      return 0;
    }
    case EM_GETLIMITTEXT: {
      std::lock_guard lock(TableMutex());
      return static_cast<LRESULT>(w->edit.limit);
    }
    case EM_SETPASSWORDCHAR: {
      {
        std::lock_guard lock(TableMutex());
        if (wParam) {
          w->edit.passwordChar = static_cast<char16_t>(wParam);
          w->style |= ES_PASSWORD;
        } else {
          // The character itself stays stored. Painting and EM_GETPASSWORDCHAR go by the style
          // bit.
          w->style &= ~ES_PASSWORD;
        }
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR: {
      std::lock_guard lock(TableMutex());
      return (w->style & ES_PASSWORD) ? w->edit.passwordChar : 0;
    }
    case EM_SETREADONLY: {
      {
        std::lock_guard lock(TableMutex());
        if (wParam) w->style |= ES_READONLY;
        else w->style &= ~ES_READONLY;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETMODIFY: {
      std::lock_guard lock(TableMutex());
      return w->edit.modified ? TRUE : FALSE;
    }
    case EM_SETMODIFY: {
      std::lock_guard lock(TableMutex());
      w->edit.modified = wParam != 0;
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS: NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(hwnd, EN_KILLFOCUS); return 0;
    case WM_CONTEXTMENU: return 0;  // the edit's own menu (cut, copy, paste) takes it
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      // Only the handle is stored, and nothing in this procedure deletes the font.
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
// The initialiser runs for its registration, and nothing here reads the flag.
[[maybe_unused]] const bool kEditProcClass = RegisterWindowClass(u"Edit", {ClassKind::kEdit, EditProc});
}  // namespace
}  // namespace qv::user::detail
