// The "ListBox" class procedure and the item list it shares with the combo box.
#include "platform/user/list_box.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/user/control_look.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace items {
namespace {

// Folds only a to z; other characters, accented letters among them, compare by their code unit in
// every search and sort here.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool Less(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Upper(x) < Upper(y); });
}

// The current item follows its item when items before it come and go.
void Inserted(ListState& list, int index) {
  // An index of -1 (none) is below any insert position and so stays put. With the current item at
  // 1, an insert at 1 pushes it to 2.
  if (list.current >= index) ++list.current;
  if (list.anchor >= index) ++list.anchor;
  if (list.caret >= index) ++list.caret;
}

}  // namespace

int Add(ListState& list, std::u16string text, bool sorted) {
  std::size_t at = list.items.size();
  if (sorted) {
    // Walks to the first item that sorts after the new text, so a text equal to existing ones
    // lands behind them. This relies on the items being in order already; an item put elsewhere by
    // Insert can make the walk stop early.
    at = 0;
    while (at < list.items.size() && !Less(text, list.items[at].text)) ++at;
  }
  list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), ListItem{std::move(text), 0, false});
  Inserted(list, static_cast<int>(at));
  return static_cast<int>(at);
}

int Insert(ListState& list, int index, std::u16string text) {
  // An index of -1 appends, as does one equal to the item count; anything beyond is refused.
  if (index == -1) index = static_cast<int>(list.items.size());
  if (index < 0 || static_cast<std::size_t>(index) > list.items.size()) return -1;
  list.items.insert(list.items.begin() + index, ListItem{std::move(text), 0, false});
  Inserted(list, index);
  return index;
}

int Remove(ListState& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.items.size()) return -1;
  list.items.erase(list.items.begin() + index);
  // Each position follows its item: with the current item at 3, removing item 1 makes it 2, while
  // removing item 3 itself leaves -1. The result is the number of items left, not an index.
  for (int* i : {&list.current, &list.anchor, &list.caret}) {
    if (*i == index) *i = -1;
    else if (*i > index) --*i;
  }
  return static_cast<int>(list.items.size());
}

std::optional<int> Index(WPARAM value) {
  // Accepts both the full-width -1 and a 32-bit -1 that was widened without its sign. An empty
  // result means the value fits no int, which callers must keep apart from -1.
  if (value == static_cast<WPARAM>(-1) || value == 0xFFFFFFFFu) return -1;
  if (value <= static_cast<WPARAM>(INT_MAX)) return static_cast<int>(value);
  return std::nullopt;
}

int Find(const ListState& list, int start, LPARAM key, bool exact, bool keepsTexts) {
  int count = static_cast<int>(list.items.size());
  if (count == 0) return -1;
  auto text = reinterpret_cast<LPCWSTR>(key);
  if (keepsTexts && !text) return -1;
  std::u16string_view wanted = keepsTexts ? std::u16string_view(text) : std::u16string_view();
  // The search begins after the start item and wraps, so that item is tried last: with 4 items and
  // start 2 the order is 3, 0, 1, 2. A start of -1 or past the end begins at item 0.
  int first = (start < 0 || start >= count) ? 0 : start + 1;
  for (int n = 0; n < count; ++n) {
    int i = (first + n) % count;
    const ListItem& entry = list.items[static_cast<std::size_t>(i)];
    if (!keepsTexts) {
      if (entry.data == key) return i;
      continue;
    }
    std::u16string_view item = entry.text;
    // The length test comes first so that an item shorter than the prefix is not compared at all.
    if (exact ? SameText(item, wanted)
              : (item.size() >= wanted.size() && SameText(item.substr(0, wanted.size()), wanted)))
      return i;
  }
  return -1;
}

bool Valid(const ListState& list, WPARAM index) { return index < list.items.size(); }

LRESULT TextLength(const ListState& list, WPARAM index, bool keepsTexts) {
  if (!Valid(list, index)) return -1;
  // A data-only item is reported as the characters its data fills: an 8-byte LONG_PTR over 2-byte
  // characters gives 4.
  if (!keepsTexts) return static_cast<LRESULT>(sizeof(LONG_PTR) / sizeof(char16_t));
  return static_cast<LRESULT>(list.items[index].text.size());
}

LRESULT CopyText(const ListState& list, WPARAM index, LPARAM buffer, bool keepsTexts) {
  if (!Valid(list, index)) return -1;
  if (!keepsTexts) {
    // The caller's buffer receives the item data, as Windows gives it for a data-only list.
    if (buffer) std::memcpy(reinterpret_cast<void*>(buffer), &list.items[index].data, sizeof(LONG_PTR));
    return TextLength(list, index, false);
  }
  const std::u16string& text = list.items[index].text;
  if (auto* out = reinterpret_cast<char16_t*>(buffer)) {
    // The buffer's size is not known here: the caller must provide room for the text and its
    // terminator, that is TextLength plus one characters. A null buffer just gets the length.
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = u'\0';
  }
  return static_cast<LRESULT>(text.size());
}

namespace {
// Asks the owner for an item's height; the answer, or 0 when there was nobody to ask.
UINT Measure(HWND box, UINT ctlType, UINT itemID, ULONG_PTR itemData) {
  // Looks the window up and fills the request under the lock, then sends it with the lock given
  // up, since the owner's handler may call back into this list. The request starts out with the
  // font's height, so an owner that leaves it alone has answered that.
  auto w = detail::Find(box);
  if (!w) return 0;
  MEASUREITEMSTRUCT measure{};
  HWND parent;
  {
    std::lock_guard lock(TableMutex());
    parent = w->parent;
    measure.CtlType = ctlType;
    measure.CtlID = static_cast<UINT>(w->id);
    measure.itemID = itemID;
    measure.itemWidth = static_cast<UINT>(std::max<LONG>(0, w->rect.right - w->rect.left));
    measure.itemHeight = static_cast<UINT>(FontHeight(w->font));
    measure.itemData = itemData;
  }
  if (!parent) return 0;
  SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
  return measure.itemHeight;
}
}  // namespace

void MeasureFixed(HWND box, UINT ctlType) {
  UINT height = Measure(box, ctlType, 0, 0);
  // Found anew, as the owner's handler ran in between and may have destroyed the box. Heights
  // outside 1 to 255 are ignored, and ItemHeight then falls back to the font.
  auto w = detail::Find(box);
  std::lock_guard lock(TableMutex());
  if (w && height >= 1 && height <= 255) {
    w->list.itemHeight = static_cast<int>(height);
    // Marks the height as the owner's choice, which a later WM_SETFONT must not reset.
    w->list.measured = true;
  }
}

void MeasureVariable(HWND box, UINT ctlType, int index, LONG_PTR data) {
  UINT height = Measure(box, ctlType, static_cast<UINT>(index), static_cast<ULONG_PTR>(data));
  auto w = detail::Find(box);
  std::lock_guard lock(TableMutex());
  // The item may have gone while its owner was asked; then nothing is kept.
  if (w && height >= 1 && height <= 255 && Valid(w->list, static_cast<WPARAM>(index)) &&
      w->list.items[static_cast<std::size_t>(index)].data == data)
    w->list.items[static_cast<std::size_t>(index)].height = static_cast<int>(height);
}

int ItemHeight(Window& w) {
  // Zero means not yet known: the height is worked out on first use and kept until something
  // resets it. This writes to the window, so callers need the table lock.
  if (w.list.itemHeight <= 0) w.list.itemHeight = FontHeight(w.font);
  return w.list.itemHeight;
}

bool Variable(const Window& w) {
  constexpr DWORD kOwnerDrawVariable = 0x0020;  // LBS_OWNERDRAWVARIABLE and CBS_OWNERDRAWVARIABLE alike
  // The kind is tested because the same style bit can mean something else for another window
  // class.
  return (w.kind == ClassKind::kListBox || w.kind == ClassKind::kComboBox) && (w.style & kOwnerDrawVariable);
}

int HeightOf(Window& w, std::size_t index) {
  // An item whose height is still 0, because its owner gave no usable answer, takes the common
  // item height.
  if (Variable(w) && index < w.list.items.size() && w.list.items[index].height > 0) return w.list.items[index].height;
  return ItemHeight(w);
}

RECT ItemRect(Window& w, std::size_t index, LONG width) {
  // An index past the end is taken as the item count, which gives the row just below the last
  // item.
  index = std::min(index, w.list.items.size());
  long long top = 0;
  if (Variable(w)) {
    for (std::size_t i = 0; i < index; ++i) top += HeightOf(w, i);
  } else {
    top = static_cast<long long>(index) * ItemHeight(w);
  }
  // The sum is kept in 64 bits and capped 256 short of the largest LONG, leaving room to add a row
  // height of up to 255 without overflow.
  auto y = static_cast<LONG>(std::min<long long>(top, 0x7FFFFFFF - 256));
  return RECT{0, y, width, y + HeightOf(w, index)};
}

int ItemAt(Window& w, int y) {
  if (y < 0) return -1;
  if (!Variable(w)) {
    // With 16-pixel rows a click at y = 40 gives 40 / 16 = 2. The quotient may lie below the last
    // item, hence the range check.
    std::size_t index = static_cast<std::size_t>(y / ItemHeight(w));
    return index < w.list.items.size() ? static_cast<int>(index) : -1;
  }
  long long top = 0;
  for (std::size_t i = 0; i < w.list.items.size(); ++i) {
    // The first row whose bottom lies below y holds the point: with heights 16 and 30, y = 20
    // passes the first row (16) and stops in the second (46). A y on a boundary belongs to the
    // lower row.
    top += HeightOf(w, i);
    if (y < top) return static_cast<int>(i);
  }
  return -1;
}

int FontHeight(HFONT font) {
  auto f = qv::gdi::FontOf(font ? font : GetStockObject(SYSTEM_FONT));
  return f ? qv::gdi::MetricsOf(f->logFont).height : 16;
}

bool KeepsTexts(DWORD style, DWORD ownerDrawMask, DWORD hasStrings) {
  // Only an owner-drawn list without the has-strings style drops its texts. The masks are
  // parameters because list and combo boxes use different style bits for this.
  return !(style & ownerDrawMask) || (style & hasStrings);
}

}  // namespace items

// Copies the visible rows under the lock and draws from the copy without it, because owner drawing
// runs the parent's code, which may change the list or destroy the windows. The window that holds
// the items and the one painted may differ; the painted one's client height decides how many rows
// are taken.
void PaintItems(HWND owner, HWND painted, HDC dc, COLORREF text) {
  auto w = Find(owner);
  RECT shown{};
  if (!w || !GetClientRect(painted, &shown)) return;
  struct Row {
    std::u16string text;
    LONG_PTR data;
    bool selected;
    RECT rect;
  };
  std::vector<Row> rows;
  UINT ctlType;
  bool ownerDrawn;
  HFONT font;
  {
    std::lock_guard lock(TableMutex());
    const bool combo = w->kind == ClassKind::kComboBox;
    ctlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
    ownerDrawn = (w->style & 0x0030) != 0;  // LBS_ and CBS_OWNERDRAWFIXED | OWNERDRAWVARIABLE alike
    font = w->font;
    const LONG width = std::max<LONG>(
        0, combo ? std::max<LONG>(w->combo.droppedWidth, w->rect.right - w->rect.left) : w->rect.right - w->rect.left);
    // A combo box never counts as multiple, so its selected row comes from the current index and
    // not from the per-item flags.
    const bool multiple = !combo && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    // The rows that show, one under the other from the top.
    LONG top = 0;
    for (std::size_t i = 0; i < w->list.items.size() && top < shown.bottom; ++i) {
      const ListItem& item = w->list.items[i];
      const LONG bottom = top + items::HeightOf(*w, i);
      rows.push_back(Row{item.text, item.data, multiple ? item.selected : static_cast<int>(i) == w->list.current,
                         RECT{0, top, width, bottom}});
      top = bottom;
    }
  }
  // Rows were collected from item 0 without gaps, so the row number doubles as the item's index.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (ownerDrawn) {
      // Checked before every item, as drawing the previous one may have destroyed either window.
      if (!IsWindow(owner) || !IsWindow(painted)) return;
      DrawOwnerItem(owner, painted, ctlType, static_cast<UINT>(i), ODA_DRAWENTIRE, row.selected ? ODS_SELECTED : 0u,
                    row.rect, static_cast<ULONG_PTR>(row.data), dc);
      continue;
    }
    if (row.selected) Fill(dc, row.rect, COLOR_HIGHLIGHT);
    RECT label{row.rect.left + 2, row.rect.top, row.rect.right - 2, row.rect.bottom};
    DrawLabel(dc, font, row.text, label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
              row.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
  }
}

namespace {

constexpr DWORD kOwnerDraw = LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE;

bool Multiple(const Window& w) { return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Splits the message argument by the kind of list: a data-only list keeps it as item data with an
// empty text, any other copies the string and starts with data 0. A null string counts as empty.
std::u16string TextOf(const Window& w, LPARAM lParam, LONG_PTR* data) {
  if (!items::KeepsTexts(w.style, kOwnerDraw, LBS_HASSTRINGS)) {
    *data = lParam;
    return {};
  }
  *data = 0;
  auto text = reinterpret_cast<LPCWSTR>(lParam);
  return text ? std::u16string(text) : std::u16string();
}

void NotifyIf(HWND hwnd, bool notify, WORD code) {
  if (notify) NotifyParent(hwnd, code);
}

}  // namespace

// Runs each message under the table lock, taken once here and released by the returns. A case that
// sends messages, moves the focus or paints must unlock first, because handlers reached that way
// may need the same lock, and must copy the window state it needs beforehand.
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  std::unique_lock lock(TableMutex());
  ListState& list = w->list;
  bool multiple = Multiple(*w);
  bool notify = (w->style & LBS_NOTIFY) != 0;
  bool keepsTexts = items::KeepsTexts(w->style, kOwnerDraw, LBS_HASSTRINGS);
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      LONG_PTR data = 0;
      std::u16string text = TextOf(*w, lParam, &data);
      auto index = items::Index(wParam);
      // Only an insert uses wParam as a position; for LB_ADDSTRING it is not looked at.
      if (msg == LB_INSERTSTRING && !index) return LB_ERR;
      int at = msg == LB_ADDSTRING ? items::Add(list, std::move(text), (w->style & LBS_SORT) != 0)
                                   : items::Insert(list, *index, std::move(text));
      if (at >= 0) list.items[static_cast<std::size_t>(at)].data = data;
      if (at >= 0 && (w->style & LBS_OWNERDRAWVARIABLE)) {
        // Asking the owner for the height sends it a message, so the item is stored completely and
        // the lock dropped before that.
        lock.unlock();
        items::MeasureVariable(hwnd, ODT_LISTBOX, at, data);
      }
      return at;
    }
    case LB_DELETESTRING: {
      auto index = items::Index(wParam);
      return index ? items::Remove(list, *index) : LB_ERR;
    }
    case LB_RESETCONTENT:
      list.items.clear();
      // All three positions are cleared along with the items, as they would otherwise point at
      // items that no longer exist.
      list.current = list.anchor = list.caret = -1;
      return 0;
    case LB_GETCOUNT:
    case LB_GETLISTBOXINFO: return static_cast<LRESULT>(list.items.size());
    case LB_GETTEXT: return items::CopyText(list, wParam, lParam, keepsTexts);
    case LB_GETTEXTLEN: return items::TextLength(list, wParam, keepsTexts);
    case LB_GETITEMDATA: return items::Valid(list, wParam) ? list.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!items::Valid(list, wParam)) return LB_ERR;
      list.items[wParam].data = lParam;
      return TRUE;
    case LB_GETCURSEL:
      // A multiple-selection list answers its caret, or 0 while nothing is selected.
      if (multiple && std::none_of(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; }))
        return 0;
      return list.current;
    case LB_SETCURSEL:
      if (multiple) return LB_ERR;
      list.current = items::Valid(list, wParam) ? static_cast<int>(wParam) : -1;
      return list.current;  // LB_ERR for -1 too, as Windows answers
    case LB_GETSEL:
      if (!items::Valid(list, wParam)) return LB_ERR;
      return multiple ? (list.items[wParam].selected ? 1 : 0) : (static_cast<int>(wParam) == list.current ? 1 : 0);
    case LB_SETSEL: {
      if (!multiple) return LB_ERR;
      // The index travels in lParam and the wanted state in wParam. An index of -1 sets every item
      // and leaves the caret where it is, while a single item also becomes caret and anchor.
      auto index = items::Index(static_cast<WPARAM>(lParam));
      if (index && *index == -1) {
        for (auto& item : list.items) item.selected = wParam != 0;
        return LB_OKAY;
      }
      if (!index || !items::Valid(list, static_cast<WPARAM>(*index))) return LB_ERR;
      list.items[static_cast<std::size_t>(*index)].selected = wParam != 0;
      list.current = list.anchor = *index;
      return LB_OKAY;
    }
    case LB_GETSELCOUNT:
      if (!multiple) return LB_ERR;
      return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multiple) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      LRESULT n = 0;
      // Writes at most wParam indexes in ascending order and answers how many were written, which
      // may be fewer than are selected. A null buffer gives 0.
      for (std::size_t i = 0; i < list.items.size() && out && n < static_cast<LRESULT>(wParam); ++i)
        if (list.items[i].selected) out[n++] = static_cast<int>(i);
      return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      auto start = items::Index(wParam);
      if (!start) return LB_ERR;
      return items::Find(list, *start, lParam, msg == LB_FINDSTRINGEXACT, keepsTexts);
    }
    case LB_SELECTSTRING: {
      auto start = items::Index(wParam);
      if (multiple || !start) return LB_ERR;
      int found = items::Find(list, *start, lParam, false, keepsTexts);
      // A failed search leaves the old selection in place.
      if (found >= 0) list.current = found;
      return found;
    }
    case LB_GETTOPINDEX: return 0;
    case LB_GETCARETINDEX:
      // The caret item; a single-selection list's is its selection; 0 when there is none.
      if (list.current >= 0) return list.current;
      return !multiple && list.caret >= 0 ? list.caret : 0;
    case LB_SETCARETINDEX:
      if (!items::Valid(list, wParam)) return LB_ERR;
      if (multiple) {
        // In a multiple-selection list the current index is the caret; which items are selected is
        // kept in their own flags.
        list.current = static_cast<int>(wParam);
        return LB_OKAY;
      }
      // A single-selection list moves its caret only while nothing is selected.
      if (list.current >= 0) return LB_ERR;
      list.caret = static_cast<int>(wParam);
      return LB_OKAY;
    case LB_SETITEMHEIGHT:
      // A variable-height list sets the one item's height, a fixed one every item's.
      if (lParam < 1 || lParam > 255) return LB_ERR;
      if (items::Variable(*w)) {
        if (!items::Valid(list, wParam)) return LB_ERR;
        list.items[wParam].height = static_cast<int>(lParam);
      } else {
        list.itemHeight = static_cast<int>(lParam);
      }
      return LB_OKAY;
    case LB_GETITEMHEIGHT:
      // An empty variable-height list accepts any index and answers the common height.
      if (items::Variable(*w) && !list.items.empty() && !items::Valid(list, wParam)) return LB_ERR;
      return items::HeightOf(*w, wParam);
    case LB_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || !items::Valid(list, wParam)) return LB_ERR;
      *out = items::ItemRect(*w, wParam, w->rect.right - w->rect.left);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int index = items::ItemAt(*w, GET_Y_LPARAM(lParam));
      bool hit = index >= 0;
      bool changed = false;
      int before = list.current;
      // The old flags are saved so that, after the click is applied, comparing them item by item
      // shows which rows need drawing again.
      std::vector<bool> selectedBefore;
      for (const auto& item : list.items) selectedBefore.push_back(item.selected);
      // A double click skips this block: it changes no selection and only leads to LBN_DBLCLK
      // below.
      if (hit && msg == WM_LBUTTONDOWN) {
        if (w->style & LBS_MULTIPLESEL) {
          list.items[static_cast<std::size_t>(index)].selected = !list.items[static_cast<std::size_t>(index)].selected;
          list.anchor = index;
          changed = true;
        } else if (multiple) {
          // An extended-selection list: a plain click selects the clicked item alone.
          for (std::size_t i = 0; i < list.items.size(); ++i) {
            bool wanted = static_cast<int>(i) == index;
            // Clicking the item that is already the only one selected changes no flag, so no
            // LBN_SELCHANGE follows. A click that also clears other items counts as a change.
            changed = changed || list.items[i].selected != wanted;
            list.items[i].selected = wanted;
          }
          list.anchor = index;
        } else {
          changed = list.current != index;
        }
        list.current = index;
      }
      // An owner-drawn list has the items whose selection changed drawn again (ODA_SELECT).
      std::vector<std::pair<int, bool>> redraw;
      if (changed && (w->style & kOwnerDraw)) {
        if (multiple) {
          for (std::size_t i = 0; i < list.items.size(); ++i)
            if (list.items[i].selected != selectedBefore[i]) redraw.emplace_back(static_cast<int>(i), list.items[i].selected);
        } else {
          // The item losing the selection comes before the one gaining it: moving from 2 to 5
          // queues (2, false), then (5, true). With nothing selected before, only the new item is
          // queued.
          if (before >= 0) redraw.emplace_back(before, false);
          redraw.emplace_back(index, true);
        }
      }
      LONG width = w->rect.right - w->rect.left;
      // Everything below may run other window procedures, so the list is no longer touched without
      // taking the lock again.
      lock.unlock();
      if (msg == WM_LBUTTONDOWN) {
        SetFocus(hwnd);
        for (auto [item, selected] : redraw) {
          // Focus handlers and each drawn item can run the parent's code, which may destroy the
          // list or delete items. The window is checked on every round and the index again under
          // the lock; either failing ends the redraw.
          if (!IsWindow(hwnd)) break;
          LPARAM data = SendMessageW(hwnd, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
          RECT row{};
          {
            std::lock_guard again(TableMutex());
            if (!items::Valid(list, static_cast<WPARAM>(item))) break;
            row = items::ItemRect(*w, static_cast<std::size_t>(item), width);
          }
          DrawOwnerItem(hwnd, hwnd, ODT_LISTBOX, static_cast<UINT>(item), ODA_SELECT, selected ? ODS_SELECTED : 0, row,
                        static_cast<ULONG_PTR>(data));
        }
        // Sent last, when the selection is stored and the changed rows are drawn, so a parent that
        // queries the list in its handler gets the new state.
        if (changed && IsWindow(hwnd)) NotifyIf(hwnd, notify, LBN_SELCHANGE);
      } else if (hit) {
        NotifyIf(hwnd, notify, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_SETFOCUS:
      lock.unlock();
      NotifyIf(hwnd, notify, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lock.unlock();
      NotifyIf(hwnd, notify, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      // Zero makes ItemHeight measure the new font on next use. A height the owner gave through
      // WM_MEASUREITEM is kept.
      if (!list.measured) list.itemHeight = 0;
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_PAINT: {
      // The styles are read before unlocking, as painting asks the parent for colours and perhaps
      // to draw the items.
      const bool border = (w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE);
      const bool disabled = (w->style & WS_DISABLED) != 0;
      lock.unlock();
      PaintScope paint(hwnd);
      if (!paint.dc()) return 0;
      RECT client = paint.client();
      HBRUSH brush = Colours(hwnd, paint.dc(), WM_CTLCOLORLISTBOX, COLOR_WINDOW, COLOR_WINDOWTEXT);
      FillRect(paint.dc(), &client, brush);
      // The text colour is read from the DC only after Colours has run, so that a colour set by
      // the parent's WM_CTLCOLORLISTBOX handler takes effect. A disabled list ignores it and uses
      // grey.
      PaintItems(hwnd, hwnd, paint.dc(), disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(paint.dc()));
      // Drawn after the items so that their rows, which span the full width, do not cover the
      // edge.
      if (border) Sunken(paint.dc(), client);
      return 0;
    }
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
// The initialiser exists for its side effect of registering the class during static
// initialisation. The second function passed along asks for the common height of a fixed
// owner-drawn list; variable lists ask per item in LB_ADDSTRING and LB_INSERTSTRING instead.
[[maybe_unused]] const bool kListBoxProcClass = RegisterWindowClass(u"ListBox", {ClassKind::kListBox, ListBoxProc,
                           [](HWND hwnd, DWORD style) {
                            if (style & LBS_OWNERDRAWFIXED) items::MeasureFixed(hwnd, ODT_LISTBOX);
                          }});
}  // namespace
}  // namespace qv::user::detail

DWORD GetListBoxInfo(HWND hwnd) {
  const LRESULT count = SendMessageW(hwnd, LB_GETLISTBOXINFO, 0, 0);
  // A negative answer such as LB_ERR becomes 0 and not a huge unsigned count.
  return count > 0 ? static_cast<DWORD>(count) : 0;
}
