// The "SysListView32" class procedure (report view).
#include "platform/user/list_view.h"

#include <algorithm>
#include <tuple>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/user/control_look.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"  // LPSTR_TEXTCALLBACKW
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user {
// Item rectangles, hit tests and painting all take their row height from here through RowHeight,
// so a change to the 4 extra pixels moves them together.
int ListViewRowHeight(HFONT font) { return detail::items::FontHeight(font) + 4; }
}  // namespace qv::user

namespace qv::user::detail {
namespace {

// Column sizing, rectangles, hit tests and painting all reserve this width, whatever the real
// width of the images in the list.
constexpr int kBoxWidth = 16;  // the check box, and the small image, at the start of a row
// State image 1 moved into bits 12 to 15, that is 0x1000; checked is 0x2000, and 0 in those bits
// means that no state image has been given yet.
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr WPARAM kVkUp = 0x26;
constexpr WPARAM kVkDown = 0x28;

// A negative int cast to WPARAM becomes a huge number and fails the first test, which also
// guarantees that an accepted index fits an int. Call it with the lock held, since the answer
// lasts only while the items stay put.
bool ValidItem(const ListViewState& v, WPARAM index) {
  return index <= 0x7FFFFFFF && index < v.items.size();
}

int RowHeight(const Window& w) { return ListViewRowHeight(w.font); }

// Where each column runs from the view's left; the sums stop growing far beyond any window, so that
// columns of any width never overflow.
struct Span {
  // The right edge is exclusive: a column of zero width has left equal to right and contains no
  // pixel.
  int left, right;
};
// Widths 100 and 50 give {0, 100} and {100, 150}. Each span starts where the one before ends, so
// the right edges never decrease; HitTest and Paint rely on that to stop at the first match.
std::vector<Span> Spans(const ListViewState& v) {
  constexpr long long kFar = 0x3FFFFFFF;
  std::vector<Span> spans;
  long long x = 0;
  for (const auto& c : v.columns) {
    // The addition is done in long long and capped before the cast, so the results fit an int with
    // room left for the edge and margins added later.
    const long long right = std::min(kFar, x + c.width);
    spans.push_back(Span{static_cast<int>(x), static_cast<int>(right)});
    x = right;
  }
  return spans;
}

int TotalWidth(const ListViewState& v) {
  auto spans = Spans(v);
  // With no columns the width is 0, and HitTest then finds no row even when there are items.
  return spans.empty() ? 0 : spans.back().right;
}

// Copies a text into a caller's buffer bounded by cchTextMax, always terminated; the count copied.
int CopyOut(const std::u16string& text, LPWSTR out, int cchTextMax) {
  // This must come before the subtraction below: a cchTextMax of 0 would wrap to a huge unsigned
  // count.
  if (!out || cchTextMax <= 0) return 0;
  // One place is kept for the terminator: "abcdef" with cchTextMax 4 copies "abc" and returns 3.
  std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(cchTextMax) - 1);
  std::copy_n(text.data(), count, out);
  out[count] = u'\0';
  return static_cast<int>(count);
}

// An item's texts reach only as far as the highest sub-item ever set, so a missing entry is normal
// and reads as the shared empty string. The result is a reference: use it before the item can
// change.
const std::u16string& TextOf(const ListViewItem& item, int sub) {
  static const std::u16string kEmpty;
  return sub >= 0 && static_cast<std::size_t>(sub) < item.texts.size() ? item.texts[static_cast<std::size_t>(sub)]
                                                                        : kEmpty;
}

bool SetText(ListViewItem& item, const ListViewState& v, int sub, LPCWSTR text) {
  if (text == LPSTR_TEXTCALLBACKW) return false;
  // Sub-item 0 is accepted even when the view has no columns, so items can be inserted before the
  // first column; higher ones need an existing column.
  if (sub < 0 || (sub > 0 && static_cast<std::size_t>(sub) >= v.columns.size())) return false;
  // Grows but never shrinks; the sub-items skipped over become empty texts.
  if (item.texts.size() <= static_cast<std::size_t>(sub)) item.texts.resize(static_cast<std::size_t>(sub) + 1);
  item.texts[static_cast<std::size_t>(sub)] = text ? text : u"";
  return true;
}

// A bordered view keeps its header and rows inside its sunken edge.
int Edge(const Window& w) { return (w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE) ? 2 : 0; }

// The width LVSCW_AUTOSIZE gives a column: its widest text whole, with the margins painting leaves
// (the check box and small image before the first column's). With LVSCW_AUTOSIZE_USEHEADER the
// title too, and the last column fills what the view has left. Called with the lock held.
int AutoWidth(const Window& w, std::size_t column, bool useHeader) {
  const ListViewState& v = w.listView;
  // A view without a font is measured with the system font.
  auto font = qv::gdi::FontOf(w.font ? w.font : GetStockObject(SYSTEM_FONT));
  auto measure = [&font](std::u16string_view text) -> long long {
    return font ? qv::gdi::TextWidth(font->logFont, text) : 0;
  };
  // Painting insets a text by 6 pixels on each side in the columns after the first.
  long long lead = 12;
  // The first column's text is inset by only 2 pixels on each side, after the box and image: with
  // both present the lead is 4 + 16 + 16 = 36.
  if (column == 0)
    lead = 4 + ((v.exStyle & LVS_EX_CHECKBOXES) ? kBoxWidth : 0) + (v.images[LVSIL_SMALL] ? kBoxWidth : 0);
  long long need = 0;
  for (const ListViewItem& item : v.items)
    need = std::max(need, measure(TextOf(item, static_cast<int>(column))) + lead);
  if (useHeader) {
    // Titles are inset by 6 on each side in the first column too, so 12 applies here instead of
    // the lead.
    need = std::max(need, measure(v.columns[column].text) + 12);
    // In a window 300 wide with a 2 pixel edge and other columns totalling 200, the last one gets
    // at least 300 - 4 - 200 = 96. If the others already overfill the view the result is negative
    // and the text widths decide.
    if (column + 1 == v.columns.size()) {
      long long others = 0;
      for (std::size_t c = 0; c + 1 < v.columns.size(); ++c) others += v.columns[c].width;
      need = std::max(need, static_cast<long long>(w.rect.right - w.rect.left) - 2 * Edge(w) - others);
    }
  }
  // The ceiling is the largest width a caller can ask for explicitly, since LVM_SETCOLUMNWIDTH
  // reads a signed 16-bit value.
  return static_cast<int>(std::clamp<long long>(need, 0, 0x7FFF));
}

RECT Shifted(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right + by, r.bottom + by}; }

// Gives the part of a row named by an LVIR code, in client coordinates; an unknown code gives the
// whole row. The index is not checked here, so the caller validates it under the same lock.
RECT ItemRect(const Window& w, int index, int code) {
  const ListViewState& v = w.listView;
  int h = RowHeight(w);
  // The header takes the first row height, hence the + 1: with rows 18 high, item 0 runs from 18
  // to 36 before the edge is added.
  RECT r{0, h * (index + 1), TotalWidth(v), h * (index + 2)};
  r = Shifted(r, Edge(w));
  const int x0 = Edge(w);
  int x = x0 + ((v.exStyle & LVS_EX_CHECKBOXES) ? kBoxWidth : 0);
  // Without a small image list this is 0, so the icon rectangle is empty and the label starts
  // right after the check box.
  int icon = v.images[LVSIL_SMALL] ? kBoxWidth : 0;
  int firstRight = x0 + (v.columns.empty() ? 0 : Spans(v).front().right);
  switch (code) {
    case LVIR_ICON: r.left = x; r.right = x + icon; break;
    case LVIR_LABEL:
      r.left = x + icon;
      // A first column narrower than the box and image would put the right side before the left;
      // the maximum makes the rectangle empty instead.
      r.right = std::max(x + icon, firstRight);
      break;
    case LVIR_SELECTBOUNDS:
      r.left = x;
      // With full row select the right side stays at the end of the last column, as set above.
      if (!(v.exStyle & LVS_EX_FULLROWSELECT)) r.right = std::max(x, firstRight);
      break;
    default: break;
  }
  return r;
}

// Hit test in client coordinates; fills item, sub-item and flags.
void HitTest(const Window& w, LVHITTESTINFO& info) {
  const ListViewState& v = w.listView;
  int h = RowHeight(w);
  // The miss is written first, so each early return below leaves a complete answer: no item,
  // sub-item 0, LVHT_NOWHERE.
  info.flags = LVHT_NOWHERE;
  info.iItem = -1;
  info.iSubItem = 0;
  // Works on a copy moved inside the edge; info.pt keeps the caller's client coordinates, which
  // Press goes on using.
  const POINT pt{info.pt.x - Edge(w), info.pt.y - Edge(w)};
  // The header counts as a miss, so Press has to recognise it separately. Rejecting y below h also
  // keeps negative values out of the division.
  if (pt.y < h || pt.x < 0 || pt.x >= TotalWidth(v)) return;
  // With h = 18 and y = 40, 40 / 18 - 1 = 1: the second item, which covers 36 to 54.
  int row = pt.y / h - 1;
  if (row >= static_cast<int>(v.items.size())) return;
  info.iItem = row;
  const auto spans = Spans(v);
  for (std::size_t c = 0; c < spans.size(); ++c) {
    // The first right edge beyond the point decides. A zero-width column is passed over, because
    // its right edge equals the one before it.
    if (pt.x < spans[c].right) {
      info.iSubItem = static_cast<int>(c);
      break;
    }
  }
  int x = pt.x;
  int box = (v.exStyle & LVS_EX_CHECKBOXES) ? kBoxWidth : 0;
  int icon = v.images[LVSIL_SMALL] ? kBoxWidth : 0;
  // The flags depend on x alone, so a hit in a later column, past the box and image, reports the
  // label as well.
  if (x < box) info.flags = LVHT_ONITEMSTATEICON;
  else if (x < box + icon) info.flags = LVHT_ONITEMICON;
  else info.flags = LVHT_ONITEMLABEL;
}

// Changes one item's state within a mask as a user or a message would: LVN_ITEMCHANGING may refuse.
bool ChangeState(HWND hwnd, Window& w, int index, UINT state, UINT mask) {
  NMLISTVIEW nm{};
  {
    // The lock covers only the reading here and the writing below. It is released for both
    // notifications, because the parent's handler may send messages back to this view that take
    // it.
    std::lock_guard lock(TableMutex());
    if (!ValidItem(w.listView, static_cast<WPARAM>(index))) return false;
    const ListViewItem& item = w.listView.items[static_cast<std::size_t>(index)];
    // Bits outside the mask survive: state 0x2002 with new state 0x1000 and mask 0xF000 becomes
    // 0x1002, unchecked and still selected.
    UINT now = (item.state & ~mask) | (state & mask);
    // Setting what is already set succeeds without any notification.
    if (now == item.state) return true;
    nm.iItem = index;
    nm.uOldState = item.state;
    nm.uNewState = now;
    nm.uChanged = LVIF_STATE;
    nm.lParam = item.lParam;
    nm.ptAction = POINT{-1, -1};
  }
  nm.hdr.code = LVN_ITEMCHANGING;
  // The handler may also have destroyed the window, which counts as a refusal since there is
  // nothing left to change.
  if (NotifyParentOf(hwnd, nm.hdr) || !IsWindow(hwnd)) return false;
  {
    std::lock_guard lock(TableMutex());
    if (!ValidItem(w.listView, static_cast<WPARAM>(index))) return false;  // deleted meanwhile
    // Stores the value that was announced, so that both notifications and the item agree.
    w.listView.items[static_cast<std::size_t>(index)].state = nm.uNewState;
  }
  nm.hdr.code = LVN_ITEMCHANGED;
  NotifyParentOf(hwnd, nm.hdr);
  return true;
}

// Sets a state; selection and focus belong to one item at a time, so another holder loses them first.
bool SetState(HWND hwnd, Window& w, int index, UINT state, UINT mask) {
  // Only bits being turned on matter here; clearing a selection or focus involves no other item.
  UINT exclusive = state & mask & (LVIS_SELECTED | LVIS_FOCUSED);
  if (exclusive) {
    // The holders are gathered first and changed after the lock is released, because ChangeState
    // takes the lock itself and its notifications may alter the items.
    std::vector<int> others;
    {
      std::lock_guard lock(TableMutex());
      for (std::size_t i = 0; i < w.listView.items.size(); ++i)
        if (static_cast<int>(i) != index && (w.listView.items[i].state & exclusive)) others.push_back(static_cast<int>(i));
    }
    // One refusal stops everything before the target is touched, so the old holder and the new one
    // are never both selected; holders cleared earlier in the loop stay cleared.
    for (int other : others)
      if (!ChangeState(hwnd, w, other, 0, exclusive)) return false;
  }
  return ChangeState(hwnd, w, index, state, mask);
}

// Tells the parent of a click. The item is -1 when the press hit no row, and the state fields stay
// zero, as a click describes no change.
void Activate(HWND hwnd, UINT code, int item, int sub, LPARAM at) {
  NMITEMACTIVATE nm{};
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  NotifyParentOf(hwnd, nm.hdr);
}

// Handles a button press in order: the header, then the focus, then the item's state, then the
// click notification. The lock is taken only for short reads, since each of the later steps can
// run other window code.
LRESULT Press(HWND hwnd, Window& w, LPARAM at, bool twice) {
  LVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  int height, edge;
  {
    std::lock_guard lock(TableMutex());
    HitTest(w, hit);
    height = RowHeight(w);
    edge = Edge(w);
  }
  // HitTest reports the header as no item, so its band is tested here, in client coordinates and
  // therefore with the edge added.
  if (hit.pt.y >= edge && hit.pt.y < edge + height && hit.iItem < 0) {
    // The header: which column was clicked.
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    bool found = false;
    {
      std::lock_guard lock(TableMutex());
      const auto spans = Spans(w.listView);
      for (std::size_t c = 0; c < spans.size() && !found; ++c) {
        if (hit.pt.x >= edge + spans[c].left && hit.pt.x < edge + spans[c].right) {
          nm.iSubItem = static_cast<int>(c);
          found = true;
        }
      }
    }
    // A press on the blank header to the right of the last column sends nothing. A header press
    // leaves focus and selection alone.
    if (found) NotifyParentOf(hwnd, nm.hdr);
    return 0;
  }
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Moving the focus can run handlers that destroy the window.
  if (!IsWindow(hwnd)) return 0;
  // A double click changes no state here and only notifies.
  if (hit.iItem >= 0 && !twice) {
    if (hit.flags == LVHT_ONITEMSTATEICON) {
      UINT state = 0;
      {
        std::lock_guard lock(TableMutex());
        state = w.listView.items[static_cast<std::size_t>(hit.iItem)].state & LVIS_STATEIMAGEMASK;
      }
      // Anything but checked turns into checked, including an item that has no state image.
      UINT toggled = state == INDEXTOSTATEIMAGEMASK(2) ? kUnchecked : INDEXTOSTATEIMAGEMASK(2);
      // Only the state image is in the mask, so clicking a check box does not move the selection.
      // A refusal by the parent does not hold back the click notification below.
      ChangeState(hwnd, w, hit.iItem, toggled, LVIS_STATEIMAGEMASK);
    } else {
      SetState(hwnd, w, hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  if (IsWindow(hwnd)) Activate(hwnd, twice ? NM_DBLCLK : NM_CLICK, hit.iItem, hit.iSubItem, at);
  return 0;
}

// Returns the first item after start that carries the wanted states, or -1; it does not wrap round
// to the beginning.
int NextItem(const ListViewState& v, WPARAM start, UINT flags) {
  // Minus one may arrive at full width or as 32 bits, and both mean from the first item. Start 3
  // searches from 4; a start too big for an int begins at the end and finds nothing.
  int from = start == static_cast<WPARAM>(-1) || start == 0xFFFFFFFFu ? 0
             : start <= 0x7FFFFFFF                                 ? static_cast<int>(start) + 1
                                                                   : static_cast<int>(v.items.size());
  // LVNI_ALL leaves 0 here, which every item satisfies; with both flags given an item must have
  // both.
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
  for (int i = from; i < static_cast<int>(v.items.size()); ++i)
    if ((v.items[static_cast<std::size_t>(i)].state & want) == want) return i;
  return -1;
}

// Serves the insert, set and get column messages, with the lock held by the caller. Only the
// fields named in the mask are read or written.
LRESULT Column(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListViewState& v = w.listView;
  auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
  // A failed insert answers -1, because 0 is a valid column index; the other two answer FALSE.
  if (!col || wParam > 0x7FFFFFFF) return msg == LVM_INSERTCOLUMNW ? -1 : FALSE;
  std::size_t at = wParam;
  if (msg == LVM_INSERTCOLUMNW) {
    ListViewColumn c;
    if (col->mask & LVCF_TEXT) {
      if (col->pszText == LPSTR_TEXTCALLBACKW) return -1;
      c.text = col->pszText ? col->pszText : u"";
    }
    if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
    if (col->mask & LVCF_FMT) c.fmt = col->fmt;
    if (col->mask & LVCF_SUBITEM) c.subItem = col->iSubItem;
    // An index past the end appends, and the answer is the place really used.
    at = std::min(at, v.columns.size());
    v.columns.insert(v.columns.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
    // Texts move along with their columns: {a, b} with a column inserted at 1 becomes {a, "", b}.
    // The very first column is the exception, since it takes over the texts that items already
    // hold as sub-item 0.
    if (v.columns.size() > 1)
      for (auto& item : v.items)
        if (at < item.texts.size()) item.texts.insert(item.texts.begin() + static_cast<std::ptrdiff_t>(at), u"");
    return static_cast<LRESULT>(at);
  }
  if (at >= v.columns.size()) return FALSE;
  ListViewColumn& c = v.columns[at];
  if (msg == LVM_SETCOLUMNW) {
    // Checked before any assignment, so a refused call leaves the column as it was.
    if ((col->mask & LVCF_TEXT) && col->pszText == LPSTR_TEXTCALLBACKW) return FALSE;
    if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : u"";
    if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
    if (col->mask & LVCF_FMT) c.fmt = col->fmt;
    if (col->mask & LVCF_SUBITEM) c.subItem = col->iSubItem;
    return TRUE;
  }
  if (col->mask & LVCF_TEXT) CopyOut(c.text, col->pszText, col->cchTextMax);
  if (col->mask & LVCF_WIDTH) col->cx = c.width;
  if (col->mask & LVCF_FMT) col->fmt = c.fmt;
  if (col->mask & LVCF_SUBITEM) col->iSubItem = c.subItem;
  return TRUE;
}

LRESULT Insert(ListViewState& v, const LVITEMW& in) {
  // Only whole items are inserted; texts of other columns are set afterwards through SetText.
  if (in.iSubItem != 0 || in.iItem < 0) return -1;
  ListViewItem item;
  // The item is built up locally, so a refused text leaves the list unchanged.
  if ((in.mask & LVIF_TEXT) && !SetText(item, v, 0, in.pszText)) return -1;
  if (in.mask & LVIF_PARAM) item.lParam = in.lParam;
  if (in.mask & LVIF_IMAGE) item.image = in.iImage;
  // A new item is neither selected nor focused: those come with notifications.
  if (in.mask & LVIF_STATE) item.state = in.state & in.stateMask & LVIS_STATEIMAGEMASK;
  // While check boxes are on no item stays without a state image; one given by the caller is kept.
  if ((v.exStyle & LVS_EX_CHECKBOXES) && !(item.state & LVIS_STATEIMAGEMASK)) item.state |= kUnchecked;
  // The index is known not to be negative here, so the cast is exact; one beyond the end appends.
  std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(in.iItem), v.items.size());
  v.items.insert(v.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  return static_cast<LRESULT>(at);
}

// The header's cells with the column titles, then each row within the view: its check box, its
// small image, its texts cut with an ellipsis to their columns; the selected row highlighted (in the
// button face while the view lacks the focus, only with LVS_SHOWSELALWAYS), grid lines, the border.
void Paint(HWND hwnd) {
  // Copies the columns, items and settings under the lock and draws from the copy, so other code
  // can change the view during painting without disturbing these loops.
  auto read = ReadLocked(hwnd, [](Window& w) {
    return std::tuple{w.listView, w.style, w.font, RowHeight(w), Edge(w)};
  });
  if (!read) return;
  const auto& [v, style, font, h, edge] = *read;
  const bool focused = GetFocus() == hwnd;
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT client = paint.client();
  Fill(dc, client, COLOR_WINDOW);
  // The header and rows are laid out from the inside of the edge.
  POINT origin{};
  // From here to the restoring call, coordinate 0,0 is the inner corner of the edge, so the layout
  // below needs no edge terms.
  SetViewportOrgEx(dc, edge, edge, &origin);
  const RECT inside{0, 0, client.right - 2 * edge, client.bottom - 2 * edge};
  auto alignOf = [](int fmt) -> UINT {
    constexpr int kRight = 1, kCenter = 2;  // LVCFMT_RIGHT, LVCFMT_CENTER
    // The low two bits of the format hold the alignment; anything but right or centre is drawn
    // left.
    return (fmt & 3) == kRight ? DT_RIGHT : (fmt & 3) == kCenter ? DT_CENTER : DT_LEFT;
  };
  constexpr UINT kCell = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  // Only the columns that begin inside the view are drawn.
  const auto spans = Spans(v);
  // Left edges never decrease, so the first column starting outside the view ends the count. A
  // column cut by the right border is still drawn.
  std::size_t columns = 0;
  while (columns < spans.size() && spans[columns].left < inside.right) ++columns;
  LONG x = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    RECT cell{spans[c].left, 0, spans[c].right, h};
    Fill(dc, cell, COLOR_BTNFACE);
    Frame(dc, cell, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    DrawLabel(dc, font, v.columns[c].text, RECT{cell.left + 6, 0, cell.right - 6, h}, kCell | alignOf(v.columns[c].fmt),
              GetSysColor(COLOR_BTNTEXT));
    x = cell.right;
  }
  // The header continues as one blank raised cell up to the right side of the view.
  if (x < inside.right) {
    Fill(dc, RECT{x, 0, inside.right, h}, COLOR_BTNFACE);
    Frame(dc, RECT{x, 0, inside.right, h}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  }
  const auto small = static_cast<HIMAGELIST>(v.images[LVSIL_SMALL]);
  int iconWidth = 0, iconHeight = 0;
  if (small) ImageList_GetIconSize(small, &iconWidth, &iconHeight);
  const int box = (v.exStyle & LVS_EX_CHECKBOXES) ? kBoxWidth : 0;
  const LONG total = TotalWidth(v);
  for (std::size_t i = 0; i < v.items.size(); ++i) {
    const LONG top = h * static_cast<LONG>(i + 1);
    // Rows only go further down, so the rest are hidden too; a row that shows in part is still
    // drawn.
    if (top >= inside.bottom) break;
    const ListViewItem& item = v.items[i];
    const bool shown = (item.state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
    const int firstWidth = spans.empty() ? 0 : spans[0].right;
    const LONG labelLeft = box + (small ? kBoxWidth : 0);
    if (shown) {
      // The band begins after the check box and image, which keep the window colour; the maximum
      // stops a narrow first column from turning it inside out.
      RECT band{labelLeft, top, (v.exStyle & LVS_EX_FULLROWSELECT) ? total : std::max<LONG>(labelLeft, firstWidth),
                top + h};
      Fill(dc, band, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    if (box) {
      UINT check = (item.state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? BST_CHECKED : BST_UNCHECKED;
      // Centres a box 13 pixels high in the row: with h = 19 it starts (19 - 13) / 2 = 3 pixels
      // down.
      DrawCheckBox(dc, 1, top + (h - 13) / 2, check, false);
    }
    if (small) ImageList_Draw(small, item.image, dc, box, top + (h - iconHeight) / 2, ILD_NORMAL);
    for (std::size_t c = 0; c < columns; ++c) {
      const LONG left = spans[c].left, right = spans[c].right;
      // Without full row select only the first column lies on the band. The highlight text colour
      // also needs the focus, because the button face band keeps normal text.
      const bool inBand = shown && (c == 0 || (v.exStyle & LVS_EX_FULLROWSELECT));
      const COLORREF ink = GetSysColor(inBand && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
      // AutoWidth counts these same insets, 2 and 2 for the first column and 6 and 6 for the
      // others; change them together or sized columns will cut their texts.
      RECT cell = c == 0 ? RECT{labelLeft + 2, top, right - 2, top + h} : RECT{left + 6, top, right - 6, top + h};
      DrawLabel(dc, font, TextOf(item, static_cast<int>(c)), cell, kCell | alignOf(v.columns[c].fmt), ink);
    }
  }
  if (v.exStyle & LVS_EX_GRIDLINES) {
    const LONG bottom = inside.bottom;
    // The first line lies on the last pixel row of item 0: with h = 18 at y = 35, then 53 and so
    // on, down to the bottom even where there are no items.
    for (LONG y = 2 * h - 1; y < bottom; y += h) Fill(dc, RECT{0, y, total, y + 1}, COLOR_BTNFACE);
    for (std::size_t c = 0; c < columns; ++c)
      Fill(dc, RECT{spans[c].right - 1, h, spans[c].right, bottom}, COLOR_BTNFACE);
  }
  // The sunken edge is drawn in client coordinates, so the origin has to be put back first.
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
  if (edge) Sunken(dc, client);
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  // This refers to the window's own state and is not a copy, so each case locks before using it.
  // ChangeState, SetState and Press must be called without the lock: they take it themselves and
  // notify the parent outside it.
  ListViewState& v = w->listView;
  switch (msg) {
    case LVM_INSERTCOLUMNW:
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      std::lock_guard lock(TableMutex());
      return Column(*w, msg, wParam, lParam);
    }
    case LVM_DELETECOLUMN: {
      std::lock_guard lock(TableMutex());
      if (wParam >= v.columns.size()) return FALSE;
      v.columns.erase(v.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Keeps texts aligned with the columns that remain. Deleting column 0 makes the next
      // column's text the item's label.
      for (auto& item : v.items)
        if (wParam < item.texts.size()) item.texts.erase(item.texts.begin() + static_cast<std::ptrdiff_t>(wParam));
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      std::lock_guard lock(TableMutex());
      return wParam < v.columns.size() ? v.columns[wParam].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      std::lock_guard lock(TableMutex());
      if (wParam >= v.columns.size()) return FALSE;
      // The width is the signed low word, so 0xFFFF is -1 and 0xFFFE is -2, the two automatic
      // sizes; other negative values become 0.
      const int asked = static_cast<SHORT>(LOWORD(lParam));
      if (asked == LVSCW_AUTOSIZE || asked == LVSCW_AUTOSIZE_USEHEADER)
        v.columns[wParam].width = AutoWidth(*w, wParam, asked == LVSCW_AUTOSIZE_USEHEADER);
      else
        v.columns[wParam].width = std::max(0, asked);
      return TRUE;
    }
    case LVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return -1;
      std::lock_guard lock(TableMutex());
      return Insert(v, *in);
    }
    case LVM_SETITEMW:
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item) return FALSE;
      // The state goes first and outside the lock, because it asks the parent; a refusal leaves
      // the text, parameter and image unset.
      if (msg == LVM_SETITEMW && (item->mask & LVIF_STATE)) {
        bool known;
        {
          std::lock_guard lock(TableMutex());
          known = ValidItem(v, static_cast<WPARAM>(item->iItem));
        }
        if (!known || !SetState(hwnd, *w, item->iItem, item->state, item->stateMask)) return FALSE;
      }
      std::lock_guard lock(TableMutex());
      // Needed again even after the check above, because the notifications may have let the parent
      // delete items.
      if (item->iItem < 0 || !ValidItem(v, static_cast<WPARAM>(item->iItem))) return FALSE;
      ListViewItem& it = v.items[static_cast<std::size_t>(item->iItem)];
      if (msg == LVM_SETITEMW) {
        if ((item->mask & LVIF_TEXT) && !SetText(it, v, item->iSubItem, item->pszText)) return FALSE;
        if (item->mask & LVIF_PARAM) it.lParam = item->lParam;
        if (item->mask & LVIF_IMAGE) it.image = item->iImage;
        return TRUE;
      }
      if (item->mask & LVIF_TEXT) CopyOut(TextOf(it, item->iSubItem), item->pszText, item->cchTextMax);
      // Only the bits the caller asked for in stateMask come back; the rest read as zero.
      if (item->mask & LVIF_STATE) item->state = it.state & item->stateMask;
      if (item->mask & LVIF_PARAM) item->lParam = it.lParam;
      if (item->mask & LVIF_IMAGE) item->iImage = it.image;
      return TRUE;
    }
    case LVM_SETITEMTEXTW:
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      std::lock_guard lock(TableMutex());
      if (!item || !ValidItem(v, wParam)) return msg == LVM_SETITEMTEXTW ? FALSE : 0;
      // The item comes from wParam and only the sub-item from the structure, whose iItem and mask
      // are ignored.
      ListViewItem& it = v.items[wParam];
      if (msg == LVM_SETITEMTEXTW) return SetText(it, v, item->iSubItem, item->pszText) ? TRUE : FALSE;
      return CopyOut(TextOf(it, item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item) return FALSE;
      std::size_t count;
      {
        std::lock_guard lock(TableMutex());
        count = v.items.size();
      }
      if (wParam == static_cast<WPARAM>(-1) || wParam == 0xFFFFFFFFu) {
        // Every item: selection may go to all of them only when it is being cleared.
        UINT state = item->state & ~(LVIS_SELECTED | LVIS_FOCUSED);
        UINT mask = item->stateMask;
        // Each notification may destroy the window, so that is tested at every step; an item
        // deleted meanwhile is turned down by ChangeState. The answer is TRUE even if the parent
        // refused some items.
        for (std::size_t i = 0; i < count && IsWindow(hwnd); ++i) ChangeState(hwnd, *w, static_cast<int>(i), state, mask);
        return TRUE;
      }
      if (wParam >= count) return FALSE;
      return SetState(hwnd, *w, static_cast<int>(wParam), item->state, item->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
      std::lock_guard lock(TableMutex());
      return ValidItem(v, wParam) ? static_cast<LRESULT>(v.items[wParam].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETITEMCOUNT: {
      std::lock_guard lock(TableMutex());
      return static_cast<LRESULT>(v.items.size());
    }
    case LVM_GETSELECTEDCOUNT: {
      std::lock_guard lock(TableMutex());
      return std::count_if(v.items.begin(), v.items.end(), [](const auto& i) { return (i.state & LVIS_SELECTED) != 0; });
    }
    case LVM_DELETEITEM: {
      std::lock_guard lock(TableMutex());
      if (!ValidItem(v, wParam)) return FALSE;
      // Later items move up by one index, and their states move with them.
      v.items.erase(v.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      std::lock_guard lock(TableMutex());
      v.items.clear();
      return TRUE;
    }
    case LVM_GETNEXTITEM: {
      std::lock_guard lock(TableMutex());
      return NextItem(v, wParam, static_cast<UINT>(LOWORD(lParam)));
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      std::lock_guard lock(TableMutex());
      // On input r->left carries the LVIR code; it is read before the result overwrites the
      // rectangle.
      if (!r || !ValidItem(v, wParam)) return FALSE;
      *r = ItemRect(*w, static_cast<int>(wParam), r->left);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      std::lock_guard lock(TableMutex());
      HitTest(*w, *info);
      // Only LVM_SUBITEMHITTEST reports the column.
      if (msg == LVM_HITTEST) info->iSubItem = 0;
      return info->iItem;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      std::lock_guard lock(TableMutex());
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      DWORD old = v.exStyle;
      v.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // Acts only when check boxes are switched on. Existing state images are kept, and switching
      // off does not clear them, so the checks reappear when the style returns.
      if ((v.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& item : v.items)
          if (!(item.state & LVIS_STATEIMAGEMASK)) item.state |= kUnchecked;
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: {
      std::lock_guard lock(TableMutex());
      return static_cast<LRESULT>(v.exStyle);
    }
    case LVM_SETIMAGELIST:
    case LVM_GETIMAGELIST: {
      std::lock_guard lock(TableMutex());
      if (wParam > LVSIL_STATE) return 0;
      void* old = v.images[wParam];
      // Both messages answer the handle held before; a replaced list is handed back and not
      // destroyed.
      if (msg == LVM_SETIMAGELIST) v.images[wParam] = reinterpret_cast<void*>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_NCDESTROY: {
      // The view owns the lists it holds unless they are shared; one list may sit in two kinds.
      void* held[3];
      bool shared;
      {
        std::lock_guard lock(TableMutex());
        // The handles are taken out and cleared under the lock, so the view no longer refers to
        // any list by the time it is destroyed.
        std::copy(std::begin(v.images), std::end(v.images), held);
        std::fill(std::begin(v.images), std::end(v.images), nullptr);
        shared = (w->style & LVS_SHAREIMAGELISTS) != 0;
      }
      // Testing each handle just before destroying it keeps a list held as two kinds from being
      // destroyed twice.
      if (!shared)
        for (void* list : held)
          if (qv::user::IsImageList(static_cast<HIMAGELIST>(list))) ImageList_Destroy(static_cast<HIMAGELIST>(list));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN: return Press(hwnd, *w, lParam, false);
    case WM_LBUTTONDBLCLK: return Press(hwnd, *w, lParam, true);
    case WM_KEYDOWN: {
      NMLVKEYDOWN nm{};
      nm.hdr.code = LVN_KEYDOWN;
      nm.wVKey = static_cast<WORD>(wParam);
      // The parent hears of every key before the arrows act, and its handler may destroy the
      // window, hence the test that follows.
      NotifyParentOf(hwnd, nm.hdr);
      if ((wParam != kVkUp && wParam != kVkDown) || !IsWindow(hwnd)) return 0;
      int target;
      {
        std::lock_guard lock(TableMutex());
        int focused = NextItem(v, static_cast<WPARAM>(-1), LVNI_FOCUSED);
        // With no focused item either arrow goes to the first one.
        target = focused < 0 ? 0 : focused + (wParam == kVkDown ? 1 : -1);
        // The arrows stop at both ends instead of wrapping; an empty view ends here too, as target
        // 0 is not below size 0.
        if (target < 0 || target >= static_cast<int>(v.items.size())) return 0;
      }
      SetState(hwnd, *w, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return 0;
    }
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      // Only the handle is kept, and this class does not delete the font. Row height follows it at
      // once, since it is computed on each use.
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
// Initialising this constant registers the class before any window can ask for it by name; the
// value itself is not read here.
[[maybe_unused]] const bool kListViewClass = RegisterWindowClass(u"SysListView32", {ClassKind::kListView, ListViewProc});
}  // namespace
}  // namespace qv::user::detail
