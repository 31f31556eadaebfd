// The "SysTabControl32" class procedure.
#include "platform/user/tab_control.h"

#include <algorithm>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/user/control_look.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

// The tabs' rectangles, in the control's client coordinates; called with the table lock held.
std::vector<RECT> Layout(const Window& w) {
  // A window without a font of its own is measured with the stock SYSTEM_FONT. If no font is found
  // even then, text counts as 0 wide and a tab is just its 12 pixels of padding.
  auto font = qv::gdi::FontOf(w.font ? static_cast<HGDIOBJ>(w.font) : GetStockObject(SYSTEM_FONT));
  LOGFONTW logFont = font ? font->logFont : LOGFONTW{};
  LONG height = items::FontHeight(w.font) + 8;
  std::vector<RECT> rects;
  LONG x = 0;
  for (const TabItem& item : w.tab.items) {
    // Texts 30 and 20 pixels wide give tabs at x 0..42 and 42..74. The shared edge belongs to the
    // right-hand tab only, because PtInRect leaves out a rectangle's right side, so a point lies
    // in at most one tab.
    LONG width = (font ? qv::gdi::TextWidth(logFont, item.text) : 0) + 12;
    rects.push_back(RECT{x, 0, x + width, height});
    x += width;
  }
  return rects;
}

// WPARAM is unsigned, so a caller's -1 arrives as a huge number and fails here too. It reads the
// item list, so the caller must hold the table lock.
bool ValidIndex(const TabState& t, WPARAM index) { return index < t.items.size(); }

// The header lives on this stack frame, which is enough because SendMessageW returns only after
// the parent has answered. With no parent the answer is 0, which Click takes as consent. Click
// calls this with the table lock released, since the parent's handler may send TCM_ messages back
// to this control.
LRESULT Notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// The pane under the tabs, raised; each tab raised on three sides with its text, the current one
// a little taller and open onto the pane.
void Paint(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  std::vector<RECT> rects;
  std::vector<std::u16string> texts;
  int current;
  HFONT font;
  {
    // Rectangles, texts and current index are copied under one lock, so they match each other. The
    // drawing below works from the copies and needs no lock.
    std::lock_guard lock(TableMutex());
    rects = Layout(*w);
    for (const TabItem& item : w->tab.items) texts.push_back(item.text);
    current = w->tab.current;
    font = w->font;
  }
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT client = paint.client();
  Fill(dc, client, COLOR_BTNFACE);
  const LONG paneTop = rects.empty() ? 0 : rects.front().bottom;
  Raised(dc, RECT{client.left, paneTop, client.right, client.bottom});
  for (std::size_t i = 0; i < rects.size(); ++i) {
    RECT tab = rects[i];
    const bool chosen = static_cast<int>(i) == current;
    // With a height of 20 the current tab covers rows 0..21 and the others rows 2..20. The pane is
    // already drawn, so the extra row wipes out its edge under the current tab.
    tab.top += chosen ? 0 : 2;
    tab.bottom += chosen ? 1 : 0;  // the current tab covers the pane's top edge
    Fill(dc, tab, COLOR_BTNFACE);
    Fill(dc, RECT{tab.left, tab.top, tab.right - 1, tab.top + 1}, COLOR_BTNHIGHLIGHT);
    Fill(dc, RECT{tab.left, tab.top, tab.left + 1, tab.bottom}, COLOR_BTNHIGHLIGHT);
    Fill(dc, RECT{tab.right - 2, tab.top + 1, tab.right - 1, tab.bottom}, COLOR_BTNSHADOW);
    Fill(dc, RECT{tab.right - 1, tab.top + 1, tab.right, tab.bottom}, COLOR_3DDKSHADOW);
    DrawLabel(dc, font, texts[i], tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE, GetSysColor(COLOR_BTNTEXT));
  }
}

void Click(HWND hwnd, Window& w, LPARAM at) {
  POINT pt{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  int hit = -1, current;
  {
    std::lock_guard lock(TableMutex());
    std::vector<RECT> rects = Layout(w);
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (PtInRect(&rects[i], pt)) hit = static_cast<int>(i);
    current = w.tab.current;
  }
  // With no current tab, current is -1 and a press on any tab goes on.
  if (hit < 0 || hit == current) return;
  // The parent's handler can destroy this window, so it is checked before the state is touched
  // again.
  if (Notify(hwnd, TCN_SELCHANGING) || !IsWindow(hwnd)) return;
  {
    std::lock_guard lock(TableMutex());
    if (hit >= static_cast<int>(w.tab.items.size())) return;  // removed meanwhile
    w.tab.current = hit;
  }
  Notify(hwnd, TCN_SELCHANGE);
}

}  // namespace

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  // The cases below take the lock themselves before they touch t. Click and Paint are called
  // without it because they lock on their own.
  TabState& t = w->tab;
  switch (msg) {
    case TCM_GETITEMCOUNT: {
      std::lock_guard lock(TableMutex());
      return static_cast<LRESULT>(t.items.size());
    }
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      // This test comes before the clamp below, so -1 is refused instead of being appended as a
      // very large index.
      if (!item || static_cast<INT_PTR>(wParam) < 0 || wParam > 0x7FFFFFFF) return -1;
      TabItem added;
      if ((item->mask & TCIF_TEXT) && item->pszText) added.text = item->pszText;
      if (item->mask & TCIF_PARAM) added.lParam = item->lParam;
      std::lock_guard lock(TableMutex());
      // With 3 tabs an index of 10 becomes 3, and 3 is also the answer.
      std::size_t at = std::min<std::size_t>(wParam, t.items.size());
      t.items.insert(t.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
      // With tab 1 current, an insertion at 1 makes it 2, still the same tab. A current of -1 is
      // below every index and stays.
      if (t.current >= static_cast<int>(at)) ++t.current;
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM: {
      std::lock_guard lock(TableMutex());
      if (!ValidIndex(t, wParam)) return FALSE;
      t.items.erase(t.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // With tab 2 current, deleting 0 makes it 1, deleting 2 makes it -1, and deleting 3 leaves
      // it alone.
      if (t.current == static_cast<int>(wParam)) t.current = -1;
      else if (t.current > static_cast<int>(wParam)) --t.current;
      return TRUE;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      std::lock_guard lock(TableMutex());
      if (!item || !ValidIndex(t, wParam)) return FALSE;
      TabItem& tab = t.items[wParam];
      if (msg == TCM_SETITEMW) {
        if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
        if (item->mask & TCIF_PARAM) tab.lParam = item->lParam;
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // cchTextMax counts the terminator: 5 gives at most 4 characters and the null. The test
        // for a positive size comes first because a negative one would turn into a huge count in
        // the cast.
        std::size_t n = std::min<std::size_t>(tab.text.size(), static_cast<std::size_t>(item->cchTextMax) - 1);
        std::copy_n(tab.text.data(), n, item->pszText);
        item->pszText[n] = u'\0';
      }
      if (item->mask & TCIF_PARAM) item->lParam = tab.lParam;
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      std::lock_guard lock(TableMutex());
      if (!rect || !ValidIndex(t, wParam)) return FALSE;
      *rect = Layout(*w)[wParam];
      return TRUE;
    }
    case TCM_GETCURSEL: {
      std::lock_guard lock(TableMutex());
      return t.current;
    }
    case TCM_SETCURSEL: {
      std::lock_guard lock(TableMutex());
      if (!ValidIndex(t, wParam)) return -1;
      int previous = t.current;
      t.current = static_cast<int>(wParam);
      return previous;
    }
    case WM_LBUTTONDOWN: Click(hwnd, *w, lParam); return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      // Layout reads the font on each call, so the tabs' places follow the new font with nothing
      // to recompute here.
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

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
// The constant exists for the registration its initializer performs; its value is not read here,
// hence maybe_unused.
[[maybe_unused]] const bool kTabProcClass = RegisterWindowClass(u"SysTabControl32", {ClassKind::kTab, TabProc});
}  // namespace
}  // namespace qv::user::detail
