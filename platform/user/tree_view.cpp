// The "SysTreeView32" class procedure.
#include "platform/user/tree_view.h"

#include <algorithm>

#include "platform/user/control_look.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

using Id = std::uintptr_t;

Id IdOf(HTREEITEM item) { return reinterpret_cast<Id>(item); }
HTREEITEM ItemOf(Id id) { return reinterpret_cast<HTREEITEM>(id); }

TreeNode* Node(TreeState& t, HTREEITEM item) {
  auto it = t.nodes.find(IdOf(item));
  return it == t.nodes.end() ? nullptr : &it->second;
}

std::vector<Id>& Siblings(TreeState& t, Id parent) { return parent ? t.nodes.at(parent).children : t.roots; }

void Erase(TreeState& t, Id id) {
  TreeNode& node = t.nodes.at(id);
  for (Id child : std::vector<Id>(node.children)) Erase(t, child);
  if (t.caret == id) t.caret = 0;
  auto& siblings = Siblings(t, node.parent);
  siblings.erase(std::find(siblings.begin(), siblings.end(), id));
  t.nodes.erase(id);
}

HTREEITEM Insert(TreeState& t, const TVINSERTSTRUCTW& in) {
  Id parent = 0;
  if (in.hParent && in.hParent != TVI_ROOT) {
    if (!Node(t, in.hParent)) return nullptr;
    parent = IdOf(in.hParent);
  }
  const TVITEMW& item = in.item;
  if ((item.mask & TVIF_TEXT) && item.pszText == LPSTR_TEXTCALLBACKW) return nullptr;
  TreeNode node;
  node.parent = parent;
  if ((item.mask & TVIF_TEXT) && item.pszText) node.text = item.pszText;
  if (item.mask & TVIF_STATE) node.state = item.state & item.stateMask & ~TVIS_SELECTED;
  if (item.mask & TVIF_PARAM) node.lParam = item.lParam;
  std::vector<Id>& siblings = Siblings(t, parent);
  std::size_t at = siblings.size();
  if (in.hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (in.hInsertAfter == TVI_SORT) {
    at = 0;
    while (at < siblings.size() && t.nodes.at(siblings[at]).text <= node.text) ++at;
  } else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST) {
    auto it = std::find(siblings.begin(), siblings.end(), IdOf(in.hInsertAfter));
    if (it == siblings.end()) return nullptr;
    at = static_cast<std::size_t>(it - siblings.begin()) + 1;
  }
  Id id = t.next++;
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), id);
  t.nodes.emplace(id, std::move(node));
  return ItemOf(id);
}

HTREEITEM Next(TreeState& t, UINT how, HTREEITEM item) {
  auto first = [](const std::vector<Id>& v) { return v.empty() ? nullptr : ItemOf(v.front()); };
  switch (how) {
    case TVGN_ROOT: return first(t.roots);
    case TVGN_CARET: return t.caret ? ItemOf(t.caret) : nullptr;
    case TVGN_CHILD:
      if (!item || item == TVI_ROOT) return first(t.roots);
      if (TreeNode* n = Node(t, item)) return first(n->children);
      return nullptr;
    case TVGN_PARENT:
      if (TreeNode* n = Node(t, item)) return n->parent ? ItemOf(n->parent) : nullptr;
      return nullptr;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      TreeNode* n = Node(t, item);
      if (!n) return nullptr;
      const std::vector<Id>& siblings = Siblings(t, n->parent);
      auto it = std::find(siblings.begin(), siblings.end(), IdOf(item));
      if (how == TVGN_NEXT) return it + 1 == siblings.end() ? nullptr : ItemOf(*(it + 1));
      return it == siblings.begin() ? nullptr : ItemOf(*(it - 1));
    }
    default: return nullptr;
  }
}

// The shown items in row order; called with the table lock held.
void Rows(const TreeState& t, const std::vector<Id>& level, std::vector<Id>& out) {
  for (Id id : level) {
    out.push_back(id);
    const TreeNode& node = t.nodes.at(id);
    if (node.state & TVIS_EXPANDED) Rows(t, node.children, out);
  }
}

// The shown rows with their depths, for painting.
void DepthRows(const TreeState& t, const std::vector<Id>& level, int depth, std::vector<std::pair<Id, int>>& out) {
  for (Id id : level) {
    out.emplace_back(id, depth);
    const TreeNode& node = t.nodes.at(id);
    if (node.state & TVIS_EXPANDED) DepthRows(t, node.children, depth + 1, out);
  }
}

// The window colour, then each shown row's text indented 16 pixels a level, the caret's row in the
// highlight; the sunken edge last with WS_BORDER.
void PaintTree(HWND hwnd, Window& w) {
  struct Row {
    std::u16string text;
    int depth;
    bool caret;
  };
  std::vector<Row> rows;
  HFONT font;
  bool border;
  {
    std::lock_guard lock(TableMutex());
    std::vector<std::pair<Id, int>> shown;
    DepthRows(w.tree, w.tree.roots, 0, shown);
    for (const auto& [id, depth] : shown) rows.push_back({w.tree.nodes.at(id).text, depth, id == w.tree.caret});
    font = w.font;
    border = (w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE);
  }
  PaintScope paint(hwnd);
  if (!paint.dc()) return;
  const RECT client = paint.client();
  Fill(paint.dc(), client, COLOR_WINDOW);
  const int inset = border ? 2 : 0;
  const int height = items::FontHeight(font) + 4;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LONG top = static_cast<LONG>(i) * height;  // as RowAt finds the rows
    RECT row{inset + 4 + rows[i].depth * 16, top, client.right - inset, top + height};
    if (rows[i].caret) Fill(paint.dc(), row, COLOR_HIGHLIGHT);
    DrawLabel(paint.dc(), font, rows[i].text, row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
              GetSysColor(rows[i].caret ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
  if (border) Sunken(paint.dc(), client);
}

Id RowAt(const Window& w, LPARAM at) {
  int y = GET_Y_LPARAM(at);
  int height = items::FontHeight(w.font) + 4;
  std::vector<Id> rows;
  Rows(w.tree, w.tree.roots, rows);
  if (y < 0 || y / height >= static_cast<int>(rows.size())) return 0;
  return rows[static_cast<std::size_t>(y / height)];
}

LRESULT Notify(HWND hwnd, NMHDR& header) { return NotifyParentOf(hwnd, header); }

TVITEMW Describe(const TreeState& t, Id id) {
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  item.hItem = id ? ItemOf(id) : nullptr;
  if (auto it = t.nodes.find(id); it != t.nodes.end()) {
    item.state = it->second.state;
    item.stateMask = 0xFFFFFFFFu;
    item.lParam = it->second.lParam;
  }
  return item;
}

BOOL Select(HWND hwnd, Window& w, HTREEITEM item, UINT action) {
  NMTREEVIEWW nm{};
  {
    std::lock_guard lock(TableMutex());
    if (item && !Node(w.tree, item)) return FALSE;
    if (IdOf(item) == w.tree.caret) return TRUE;
    nm.action = action;
    nm.itemOld = Describe(w.tree, w.tree.caret);
    nm.itemNew = Describe(w.tree, IdOf(item));
  }
  nm.hdr.code = TVN_SELCHANGINGW;
  if (Notify(hwnd, nm.hdr) || !IsWindow(hwnd)) return FALSE;
  {
    std::lock_guard lock(TableMutex());
    TreeState& t = w.tree;
    if (item && !Node(t, item)) return FALSE;  // deleted meanwhile
    if (TreeNode* old = Node(t, ItemOf(t.caret))) old->state &= ~TVIS_SELECTED;
    t.caret = IdOf(item);
    if (TreeNode* now = Node(t, item)) {
      now->state |= TVIS_SELECTED;
      for (Id up = now->parent; up; up = t.nodes.at(up).parent)
        t.nodes.at(up).state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    }
    nm.itemOld = Describe(t, IdOf(nm.itemOld.hItem));
    nm.itemNew = Describe(t, t.caret);
  }
  nm.hdr.code = TVN_SELCHANGEDW;
  Notify(hwnd, nm.hdr);
  return TRUE;
}

}  // namespace

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  TreeState& t = w->tree;
  switch (msg) {
    case TVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (!in) return 0;
      std::lock_guard lock(TableMutex());
      return reinterpret_cast<LRESULT>(Insert(t, *in));
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      std::lock_guard lock(TableMutex());
      if (!item || item == TVI_ROOT) {
        t.nodes.clear();
        t.roots.clear();
        t.caret = 0;
        return TRUE;
      }
      if (!Node(t, item)) return FALSE;
      Erase(t, IdOf(item));
      return TRUE;
    }
    case TVM_GETCOUNT: {
      std::lock_guard lock(TableMutex());
      return static_cast<LRESULT>(t.nodes.size());
    }
    case TVM_GETNEXTITEM: {
      std::lock_guard lock(TableMutex());
      return reinterpret_cast<LRESULT>(Next(t, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    }
    case TVM_EXPAND: {
      std::lock_guard lock(TableMutex());
      TreeNode* n = Node(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!n || n->children.empty()) return FALSE;
      UINT how = static_cast<UINT>(wParam) & 0x3;
      bool expand = how == TVE_EXPAND || (how == TVE_TOGGLE && !(n->state & TVIS_EXPANDED));
      if (how != TVE_EXPAND && how != TVE_COLLAPSE && how != TVE_TOGGLE) return FALSE;
      if (expand) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      else n->state &= ~TVIS_EXPANDED;
      return TRUE;
    }
    case TVM_SELECTITEM:
      if (wParam != TVGN_CARET) return FALSE;
      return Select(hwnd, *w, reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
    case TVM_GETITEMSTATE: {
      std::lock_guard lock(TableMutex());
      TreeNode* n = Node(t, reinterpret_cast<HTREEITEM>(wParam));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lParam);
      std::lock_guard lock(TableMutex());
      TreeNode* n = item ? Node(t, item->hItem) : nullptr;
      if (!n) return FALSE;
      if (msg == TVM_SETITEMW) {
        if ((item->mask & TVIF_TEXT) && item->pszText == LPSTR_TEXTCALLBACKW) return FALSE;
        if ((item->mask & TVIF_TEXT) && item->pszText) n->text = item->pszText;
        if (item->mask & TVIF_STATE) n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
        if (item->mask & TVIF_PARAM) n->lParam = item->lParam;
        return TRUE;
      }
      if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        std::size_t count = std::min<std::size_t>(n->text.size(), static_cast<std::size_t>(item->cchTextMax) - 1);
        std::copy_n(n->text.data(), count, item->pszText);
        item->pszText[count] = u'\0';
      }
      if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
      if (item->mask & TVIF_PARAM) item->lParam = n->lParam;
      if (item->mask & TVIF_CHILDREN) item->cChildren = n->children.empty() ? 0 : 1;
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      Id row;
      {
        std::lock_guard lock(TableMutex());
        row = RowAt(*w, lParam);
      }
      if (row) Select(hwnd, *w, ItemOf(row), TVC_BYMOUSE);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      NMHDR header{nullptr, 0, NM_DBLCLK};
      Notify(hwnd, header);
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR header{nullptr, 0, NM_RCLICK};
      if (!Notify(hwnd, header) && IsWindow(hwnd)) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      }
      return 0;
    }
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_PAINT: PaintTree(hwnd, *w); return 0;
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
[[maybe_unused]] const bool kTreeViewProcClass = RegisterWindowClass(u"SysTreeView32", {ClassKind::kTreeView, TreeViewProc});
}  // namespace
}  // namespace qv::user::detail
