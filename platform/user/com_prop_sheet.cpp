/*
 * Runs a property sheet whose pages come from callback functions. CommonPropertySheetUIW registers
 * a ComSheet, sends INIT to the first function, which calls ComPropSheet to add pages or further
 * functions, shows the collected pages and then sends DESTROY in reverse order. Pages of option
 * items become tree views: Snapshot turns an item into text, Rebuild fills the tree, and
 * RunOptionTreeStep plays a user's change. Handles are looked up through g_sheets under g_mutex,
 * which is not held while a callback runs. A callback may end the sheet, so page pointers have to
 * be looked up again afterwards.
 */
#include "platform/user/com_prop_sheet.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/resources.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/sheet_internal.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace qv::user {
namespace {

struct CommonId {
  ULONG_PTR id;
  const char* name;
  const char16_t* text;  // null for an icon
};
// The separator is the one entry with a text; the icons have a name for the dumps and the log.
constexpr CommonId kCommonIds[] = {
    {64002, "warning icon", nullptr}, {64062, "printer icon", nullptr}, {64072, "option icon", nullptr},
    {64077, "group icon", nullptr},   {64710, "separator", u": "},
};

}  // namespace

std::optional<std::string> CommonSheetIdName(ULONG_PTR id) {
  for (const CommonId& c : kCommonIds)
    if (c.id == id) return std::string(c.name);
  return std::nullopt;
}

// An icon id answers nullopt just as an unknown id does, so Text goes on to the caller's module
// for it.
std::optional<std::u16string> CommonSheetText(ULONG_PTR id) {
  for (const CommonId& c : kCommonIds)
    if (c.id == id && c.text) return std::u16string(c.text);
  return std::nullopt;
}

}  // namespace qv::user

namespace qv::user::detail {
namespace {

// The template built in AddTreePage gives the tree this id, and TreePageProc finds the tree by it.
constexpr int kTreeId = 0x3E8;

std::u16string Num(long long value) {
  std::string text = std::to_string(value);
  // Copying the characters one to one is enough because the text holds nothing but digits and a
  // minus sign.
  return std::u16string(text.begin(), text.end());
}
std::string N(long long value) { return std::to_string(value); }

// A text field: a text, or a string id of the caller's module or of the common sheet's own table.
std::u16string Text(HINSTANCE caller, LPCWSTR text) {
  if (text && IS_INTRESOURCE(text)) {
    // The common table comes first, so id 64710 gives ": " even if the caller's module has a
    // string of that number. A real pointer or null goes straight to TextOrString.
    if (auto own = CommonSheetText(reinterpret_cast<ULONG_PTR>(text))) return *own;
  }
  return TextOrString(caller, text);
}

// 64062 gives "icon 64062 (printer icon)", and an id outside the table such as 5 gives "icon 5".
std::string IconName(ULONG_PTR id) {
  auto name = CommonSheetIdName(id);
  return "icon " + std::to_string(id) + (name ? " (" + *name + ")" : "");
}

struct Function;

// One option tree page.
struct TreePage {
  // A shallow copy of the caller's record: pOptItem still points at the caller's array, which has
  // to live as long as the sheet, and the user's changes are written there.
  COMPROPSHEETUI cps{};
  DLGPAGE dlgPage{};
  std::u16string title;
  std::u16string rootName;
  HWND hwnd = nullptr;
  HWND tree = nullptr;
  // What the page shows of each item, taken when it was last shown.
  struct Shown {
    bool hidden = false;
    BYTE level = 0;
    // The label in the tree view; line is the fuller form that DumpOptionTree prints.
    std::u16string text;
    std::string line;
  };
  // Runs parallel to cps.pOptItem, with the same index, and is empty until the page's
  // WM_INITDIALOG.
  std::vector<Shown> shown;
  // Holds the items now in the tree; the root and hidden items have no entry.
  std::map<HTREEITEM, std::size_t> items;  // tree item -> OPTITEM index
  // Set while Rebuild empties and refills the tree, so that the selection changes this causes are
  // not passed to the callback as the user's.
  bool rebuilding = false;
};

// handle is the value callbacks are given, page is what PropertySheetW takes. page becomes null
// once the frame has destroyed it, and tree is null for an ordinary page.
struct PageEntry {
  HANDLE handle = nullptr;
  HPROPSHEETPAGE page = nullptr;
  Function* owner = nullptr;
  std::unique_ptr<TreePage> tree;
};

struct ComSheet;

// One info record serves all calls of the function, so a Result it sets during one reason is still
// there at the next.
struct Function {
  PFNPROPSHEETUI fn = nullptr;
  LPARAM lParam = 0;
  PROPSHEETUI_INFO info{};
  HANDLE handle = nullptr;
  ComSheet* sheet = nullptr;
  bool initialised = false;
};

// Lives on the stack of CommonPropertySheetUIW. The functions are held by pointer, so a Function*
// in a PageEntry stays valid when the vector grows.
struct ComSheet {
  std::vector<std::unique_ptr<Function>> functions;
  std::vector<PageEntry> pages;
  bool open = false;  // the sheet is shown: it takes no more pages or functions
};

// Taken for handle lookups and while the lists of sheets, pages and functions change. It must not
// be held across a callback, which may block in a dialog of its own.
std::recursive_mutex g_mutex;
// Holds borrowed pointers, and more than one when a callback opens a sheet inside a sheet.
std::vector<ComSheet*> g_sheets;
// Functions and pages draw from the same counter, so the handle of a page does not match a
// function.
std::uintptr_t g_nextHandle = 0x10000;

HANDLE NewHandle() {
  std::lock_guard lock(g_mutex);
  return reinterpret_cast<HANDLE>(g_nextHandle++);
}

// Compares handle values without following them, so a stale, made-up or null handle answers null.
Function* FunctionOf(HANDLE handle) {
  std::lock_guard lock(g_mutex);
  for (ComSheet* s : g_sheets)
    for (auto& f : s->functions)
      if (f->handle == handle) return f.get();
  return nullptr;
}

// The result points into a vector: adding or dropping a page can make it invalid, so it should be
// used up before the next callback.
PageEntry* PageOf(HANDLE handle) {
  std::lock_guard lock(g_mutex);
  for (ComSheet* s : g_sheets)
    for (PageEntry& p : s->pages)
      if (p.handle == handle) return &p;
  return nullptr;
}

// Pages whose window is not created yet have a null hwnd, so the test on the argument keeps a null
// window from matching them.
TreePage* TreeOfWindow(HWND page) {
  std::lock_guard lock(g_mutex);
  for (ComSheet* s : g_sheets)
    for (PageEntry& p : s->pages)
      if (p.tree && p.tree->hwnd == page && page) return p.tree.get();
  return nullptr;
}

const char* ReasonName(WORD reason) {
  switch (reason) {
    case PROPSHEETUI_REASON_INIT: return "INIT";
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return "GET_INFO_HEADER";
    case PROPSHEETUI_REASON_DESTROY: return "DESTROY";
    case PROPSHEETUI_REASON_SET_RESULT: return "SET_RESULT";
    default: return "?";
  }
}

// The record is written after the function returns, so it shows the Result the function left.
// Calls made from inside the function therefore come before it in the log.
LONG Call(Function& f, WORD reason, LPARAM lParam) {
  f.info.Reason = reason;
  LONG answer = f.fn(&f.info, lParam);
  RecordSheetCall("PFNPROPSHEETUI",
                  {Utf8ToUtf16(std::string("reason=") + ReasonName(reason)),
                   u"handle=" + Num(static_cast<long long>(reinterpret_cast<std::uintptr_t>(f.handle))),
                   u"Result=" + Num(static_cast<long long>(f.info.Result))},
                  reason, answer);
  return answer;
}

// --- the option items ------------------------------------------------------------------------

// What is wrong with an item (its records' size tags, parameters), or empty.
std::string ItemProblem(const OPTITEM& item) {
  // The size tag is tested first because the other fields mean something only in a record of this
  // layout.
  if (item.cbSize != OPTITEM_TAG) return "OPTITEM cbSize " + N(item.cbSize);
  if (const OPTTYPE* type = item.pOptType) {
    if (type->cbSize != OPTTYPE_TAG) return "OPTTYPE cbSize " + N(type->cbSize);
    // Must come before the loop, which reads the array. Null with a count of 0 passes here, and
    // the count tests further down catch it for the types that need parameters.
    if (type->Count && !type->pOptParam) return "null parameter array with count " + N(type->Count);
    for (WORD i = 0; i < type->Count; ++i)
      if (type->pOptParam[i].cbSize != OPTPARAM_TAG) return "OPTPARAM cbSize " + N(type->pOptParam[i].cbSize);
    if (type->Type != TVOT_COMBOBOX && type->Type != TVOT_UDARROW && type->Type != TVOT_PUSHBUTTON)
      return "option type " + N(type->Type) + " is not shown";
    // Snapshot, SpinRange and PushButton index the parameters without asking again, so these
    // counts are what keeps them inside the array.
    if (type->Type == TVOT_UDARROW && type->Count != 2) return "a spin item needs 2 parameters";
    if (type->Type == TVOT_PUSHBUTTON && type->Count != 1) return "a push button needs 1 parameter";
  }
  // The test on pExtChkBox stands for pExtPush as well; OPTIF_EXT_IS_EXTPUSH tells which of the
  // two records the item carries.
  if (item.pExtChkBox) {
    if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) ? item.pExtPush->cbSize != EXTPUSH_TAG
                                            : item.pExtChkBox->cbSize != EXTCHKBOX_TAG)
      return (item.Flags & OPTIF_EXT_IS_EXTPUSH) ? "EXTPUSH cbSize " + N(item.pExtPush->cbSize)
                                                 : "EXTCHKBOX cbSize " + N(item.pExtChkBox->cbSize);
  }
  return "";
}

// The parameter an item's Sel chooses, or null (no choice: outside the count, or hidden).
const OPTPARAM* Chosen(const OPTITEM& item) {
  const OPTTYPE* type = item.pOptType;
  if (!type || type->Type != TVOT_COMBOBOX || !type->pOptParam) return nullptr;
  // With a Count of 3, Sel may be 0 to 2. A disabled parameter still counts as the choice; a
  // hidden one does not.
  if (item.Sel < 0 || item.Sel >= type->Count) return nullptr;
  const OPTPARAM& p = type->pOptParam[item.Sel];
  return (p.Flags & OPTPF_HIDE) ? nullptr : &p;
}

std::pair<LONG, LONG> SpinRange(const OPTITEM& item) {
  // The second parameter carries the range, one end in IconID and the other in lParam. The ends
  // may come in either order, so 10 and 1 give 1..10; std::clamp needs low not above high. The
  // item must have passed ItemProblem.
  const OPTPARAM& range = item.pOptType->pOptParam[1];
  LONG low = static_cast<LONG>(range.IconID), high = static_cast<LONG>(range.lParam);
  return {std::min(low, high), std::max(low, high)};
}

std::string Quote(const std::u16string& text) { return "\"" + Utf16ToUtf8(text) + "\""; }

std::string FlagNames(DWORD flags) {
  std::string out;
  if (flags & OPTIF_HIDE) out += " hidden";
  if (flags & OPTIF_DISABLED) out += " disabled";
  if (flags & OPTIF_CALLBACK) out += " callback";
  if (flags & OPTIF_CHANGED) out += " changed";
  return out;
}

TreePage::Shown Snapshot(const TreePage& page, const OPTITEM& item) {
  HINSTANCE caller = page.cps.hInstCaller;
  TreePage::Shown s;
  s.level = item.Level;
  s.hidden = (item.Flags & OPTIF_HIDE) != 0;
  std::u16string name = Text(caller, item.pName);
  s.text = name;
  s.line = Quote(name);
  std::string problem = ItemProblem(item);
  // A broken item shows its name and what is wrong, and the rest is not read. AddTreePage refuses
  // such items, but a callback can still alter the caller's array later.
  if (!problem.empty()) {
    s.line += " (" + problem + ")";
    return s;
  }
  const OPTTYPE* type = item.pOptType;
  if (!type) {
    // An item without a type uses Sel as its icon id. Going through DWORD keeps a negative Sel
    // from spreading over the upper half of the 64-bit id: -1 becomes 4294967295.
    s.line += " " + IconName(static_cast<ULONG_PTR>(static_cast<DWORD>(item.Sel)));
  } else if (type->Type == TVOT_COMBOBOX) {
    // With the name "Paper Size", options "Letter" and "A4" and Sel 1, the label is "Paper Size:
    // A4" and the line reads "Paper Size" combobox sel 1 "A4" options "Letter" *"A4".
    const OPTPARAM* chosen = Chosen(item);
    s.line += " combobox sel " + N(item.Sel);
    if (chosen) {
      s.text += u": " + Text(caller, chosen->pData);
      s.line += " " + Quote(Text(caller, chosen->pData));
    } else {
      s.line += " no choice";
    }
    s.line += " options";
    for (WORD i = 0; i < type->Count; ++i) {
      const OPTPARAM& p = type->pOptParam[i];
      s.line += std::string(" ") + (i == item.Sel ? "*" : "") + Quote(Text(caller, p.pData));
      if (p.Flags & OPTPF_HIDE) s.line += "(hidden)";
      if (p.Flags & OPTPF_DISABLED) s.line += "(disabled)";
      if (p.Flags & OPTPF_ICONID_AS_HICON) s.line += "(icon handle)";
      else if (p.IconID) s.line += "(" + IconName(p.IconID) + ")";
    }
  } else if (type->Type == TVOT_UDARROW) {
    auto [low, high] = SpinRange(item);
    // Only the value shown is limited; item.Sel keeps what it holds. A Sel of 0 with the range
    // 1..99 shows as 1.
    LONG value = std::clamp(item.Sel, low, high);
    std::u16string unit = Text(caller, type->pOptParam[0].pData);
    s.text += u": " + Num(value) + (unit.empty() ? u"" : u" " + unit);
    s.line += " spin " + N(value) + " range " + N(low) + ".." + N(high);
    if (!unit.empty()) s.line += " unit " + Quote(unit);
  } else {
    s.line += " push button";
  }
  if (item.pExtChkBox && (item.Flags & OPTIF_EXT_IS_EXTPUSH)) {
    s.line += " extpush " + Quote(Text(caller, item.pExtPush->pTitle));
  } else if (item.pExtChkBox) {
    const EXTCHKBOX& e = *item.pExtChkBox;
    s.line += " ecb " + Quote(Text(caller, e.pTitle)) + ((item.Flags & OPTIF_ECB_CHECKED) ? " checked" : " unchecked");
    if (e.pSeparator) s.line += " separator " + Quote(Text(caller, e.pSeparator));
    // A ticked box adds to the label: "Orientation: Portrait" with the separator ": " and the
    // checked name "Rotated" becomes "Orientation: Portrait: Rotated". The separator is a text
    // field too, so it may be the common id 64710.
    if ((item.Flags & OPTIF_ECB_CHECKED) && !(item.Flags & OPTIF_EXT_HIDE))
      s.text += Text(caller, e.pSeparator) + Text(caller, e.pCheckedName);
  }
  if (item.pExtChkBox && (item.Flags & OPTIF_EXT_HIDE)) s.line += " ext-hidden";
  if (item.pExtChkBox && (item.Flags & OPTIF_EXT_DISABLED)) s.line += " ext-disabled";
  // OPTIF_CHANGED is left out because it is a passing request, which ShowChanged clears right
  // after the snapshot.
  s.line += FlagNames(item.Flags & ~OPTIF_CHANGED);
  return s;
}

// Fills the tree view from what the page shows; the selection stays on the same item.
void Rebuild(TreePage& page) {
  if (!page.tree || !IsWindow(page.tree)) return;
  // The selection is remembered as an item index, since the tree's own handles are gone once its
  // items are deleted.
  std::optional<std::size_t> selected;
  if (auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(page.tree, TVM_GETNEXTITEM, TVGN_CARET, 0))) {
    if (auto it = page.items.find(caret); it != page.items.end()) selected = it->second;
  }
  page.rebuilding = true;
  SendMessageW(page.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  page.items.clear();
  HTREEITEM root = TVI_ROOT;
  auto insert = [&page](HTREEITEM parent, const std::u16string& text, LPARAM param) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    // TVM_INSERTITEMW takes a writable pointer, hence a copy that lasts for the message.
    std::u16string copy = text;
    in.item.pszText = copy.data();
    in.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(page.tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  };
  // The root carries -1 and is not entered in page.items, so selecting it calls nothing back.
  // Without a name the items hang directly from the top.
  if (!page.rootName.empty()) root = insert(TVI_ROOT, page.rootName, -1);
  std::vector<HTREEITEM> parents;  // by level
  std::optional<BYTE> hiddenLevel;
  HTREEITEM select = nullptr;
  for (std::size_t i = 0; i < page.shown.size(); ++i) {
    const TreePage::Shown& s = page.shown[i];
    // A hidden item takes its whole branch with it: after a hidden item at level 1, items at level
    // 2 and deeper are skipped until one at level 1 or 0 arrives, which is then judged by its own
    // flag.
    if (hiddenLevel && s.level > *hiddenLevel) continue;
    hiddenLevel.reset();
    if (s.hidden) {
      hiddenLevel = s.level;
      continue;
    }
    // parents[k] is the last item inserted at level k. For the levels 0, 1, 1 the third item cuts
    // the list back to one entry and becomes a sister of the second. A level deeper than the list
    // is pulled up to the next one possible.
    std::size_t level = std::min<std::size_t>(s.level, parents.size());
    parents.resize(level);
    HTREEITEM parent = level ? parents[level - 1] : root;
    HTREEITEM item = insert(parent, s.text, static_cast<LPARAM>(i));
    // A failed insertion ends the filling; what is in the tree so far stays usable because its
    // entries are already recorded.
    if (!item) break;
    page.items[item] = i;
    parents.push_back(item);
    if (selected && *selected == i) select = item;
  }
  // Opens the tree from the top down: first the child, else the next sister, else up through the
  // parents until one has a next sister. For A with child B, followed by C, the order is A, B, C.
  // Climbing above the top gives null, which ends both loops.
  for (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(page.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;) {
    SendMessageW(page.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    auto child = reinterpret_cast<HTREEITEM>(
        SendMessageW(page.tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    if (child) {
      item = child;
      continue;
    }
    while (item) {
      auto next = reinterpret_cast<HTREEITEM>(
          SendMessageW(page.tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
      if (next) {
        item = next;
        break;
      }
      item = reinterpret_cast<HTREEITEM>(
          SendMessageW(page.tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    }
  }
  // Selected while rebuilding is still set, so the callback gets no focus call for it. If the item
  // is now hidden, select is null and no selection is restored.
  if (select) SendMessageW(page.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(select));
  page.rebuilding = false;
}

// Shows again the items flagged OPTIF_CHANGED (all of them when `all`) and clears their flag.
void ShowChanged(TreePage& page, bool all) {
  // The second bound covers a page whose window has not been set up yet, where shown is empty. The
  // flag is cleared in the caller's own array.
  for (WORD i = 0; i < page.cps.cOptItem && i < page.shown.size(); ++i) {
    OPTITEM& item = page.cps.pOptItem[i];
    if (!all && !(item.Flags & OPTIF_CHANGED)) continue;
    page.shown[i] = Snapshot(page, item);
    item.Flags &= ~OPTIF_CHANGED;
  }
  Rebuild(page);
}

// Calls a callback for the page; an OPTIF_CHANGED answer shows the flagged items again. The page
// may be gone afterwards (the callback ended the sheet): callers check `alive`.
LONG Callback(TreePage& page, _CPSUICALLBACK fn, WORD reason, OPTITEM* current, LONG oldSel, bool* alive) {
  *alive = true;
  // Items without OPTIF_CALLBACK arrive here with a null function; nothing is called or recorded,
  // and the page counts as alive.
  if (!fn) return CPSUICB_ACTION_NONE;
  // Kept apart from the page, because after the call this handle is what the check for a living
  // page starts from.
  HWND hwnd = page.hwnd;
  CPSUICBPARAM param{};
  param.cbSize = sizeof(CPSUICBPARAM);
  param.Reason = reason;
  param.hDlg = hwnd;
  param.pOptItem = page.cps.pOptItem;
  param.cOptItem = page.cps.cOptItem;
  param.pCurItem = current;
  param.OldSel = oldSel;
  param.UserData = page.cps.UserData;
  LONG answer = fn(&param);
  RecordSheetCall("CPSUICallback",
                  {u"reason=" + Num(reason), u"item=" + (current ? Text(page.cps.hInstCaller, current->pName) : u""),
                   u"OldSel=" + Num(oldSel)},
                  reason, answer);
  // The window must still exist and still lead to this very page; the second test compares
  // addresses and does not read the page.
  if (!IsWindow(hwnd) || TreeOfWindow(hwnd) != &page) {
    *alive = false;
    return answer;
  }
  // Both answers have the same effect here: the flagged items are read again and the tree is
  // filled anew.
  if (answer == CPSUICB_ACTION_OPTIF_CHANGED || answer == CPSUICB_ACTION_REINIT_ITEMS) ShowChanged(page, false);
  return answer;
}

// Changes need the page's permission, an enabled and visible item, and intact records. The last
// lets the code that follows index the parameters. A hidden parent is not seen here; FindItem has
// skipped such branches already.
bool MayChange(const TreePage& page, const OPTITEM& item) {
  return (page.cps.Flags & CPSUIF_UPDATE_PERMISSION) && !(item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) &&
         ItemProblem(item).empty();
}

INT_PTR TreePageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // The record's lParam is the TreePage that AddTreePage stored. Setting hwnd is what lets
    // TreeOfWindow find the page, so messages that arrive earlier are not handled.
    auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* page = record ? reinterpret_cast<TreePage*>(record->lParam) : nullptr;
    if (!page) return FALSE;
    page->hwnd = hwnd;
    page->tree = GetDlgItem(hwnd, kTreeId);
    // The tree fills the page.
    RECT r{};
    GetClientRect(hwnd, &r);
    MoveWindow(page->tree, 0, 0, r.right, r.bottom, TRUE);
    page->shown.clear();
    // Hidden items get an entry as well, which keeps the indexes equal to those of pOptItem.
    for (WORD i = 0; i < page->cps.cOptItem; ++i) page->shown.push_back(Snapshot(*page, page->cps.pOptItem[i]));
    Rebuild(*page);
    return FALSE;
  }
  TreePage* page = TreeOfWindow(hwnd);
  if (!page || msg != WM_NOTIFY || !lParam) return FALSE;
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  bool alive = true;
  if (header->code == PSN_SETACTIVE) {
    Callback(*page, page->cps.pfnCallBack, CPSUICB_REASON_SETACTIVE, page->cps.pOptItem, 0, &alive);
    // 0 accepts the activation whatever the callback answered. The window is left alone if the
    // callback destroyed it.
    if (alive) SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (header->code == PSN_APPLY) {
    // CPSUICB_ACTION_NO_APPLY_EXIT refuses the apply and keeps the sheet on this page; other
    // answers let it through. Returning TRUE tells the dialog code that DWLP_MSGRESULT holds the
    // result.
    LONG answer = Callback(*page, page->cps.pfnCallBack, CPSUICB_REASON_APPLYNOW, page->cps.pOptItem, -1, &alive);
    if (alive)
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                        answer == CPSUICB_ACTION_NO_APPLY_EXIT ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
    return TRUE;
  }
  // Passes on a selection made by the user or by Focus, not one caused by Rebuild.
  if (header->code == TVN_SELCHANGEDW && header->hwndFrom == page->tree && !page->rebuilding) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
    auto it = page->items.find(nm->itemNew.hItem);
    if (it != page->items.end()) {
      OPTITEM& item = page->cps.pOptItem[it->second];
      if (item.Flags & OPTIF_CALLBACK)
        Callback(*page, page->cps.pfnCallBack, CPSUICB_REASON_OPTITEM_SETFOCUS, &item, item.Sel, &alive);
    }
    return FALSE;
  }
  return FALSE;
}

// The item a path of names ("Group/Paper Size") names among the shown items, or nullopt.
std::optional<std::size_t> FindItem(const TreePage& page, const std::u16string& path) {
  // "Group/Paper Size" becomes two names, and a path without a slash one. As the slash separates,
  // an item whose own name contains one cannot be reached.
  std::vector<std::u16string> names;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find(u'/', start);
    names.push_back(path.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
    if (slash == std::u16string::npos) break;
    start = slash + 1;
  }
  std::vector<std::u16string> trail;  // the names from the top to the current item
  std::optional<BYTE> hiddenLevel;
  for (std::size_t i = 0; i < page.shown.size() && i < page.cps.cOptItem; ++i) {
    const TreePage::Shown& s = page.shown[i];
    if (hiddenLevel && s.level > *hiddenLevel) continue;
    hiddenLevel.reset();
    if (s.hidden) {
      hiddenLevel = s.level;
      continue;
    }
    // Cuts the trail back to the item's parents before adding its name: after "Group", "Paper
    // Size" a level 1 item "Copies" leaves "Group", "Copies". Accelerator marks are removed from
    // the item's name, not from the path. With equal paths the first item is found.
    trail.resize(std::min<std::size_t>(s.level, trail.size()));
    trail.push_back(WithoutAccelerators(Text(page.cps.hInstCaller, page.cps.pOptItem[i].pName)));
    if (trail == names) return i;
  }
  return std::nullopt;
}

bool Focus(TreePage& page, std::size_t index) {
  for (const auto& [tree, i] : page.items) {
    if (i != index) continue;
    // The selection change may run the item's focus callback, which can rebuild page.items or end
    // the sheet. The loop must therefore not go on after this message.
    SendMessageW(page.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tree));
    return IsWindow(page.hwnd) && TreeOfWindow(page.hwnd) == &page;
  }
  return false;
}

// Turns a step's text into the Sel to store, or nullopt if the item does not offer it. It follows
// pOptType unasked, so the caller has to check that first.
std::optional<LONG> Choice(const TreePage& page, const OPTITEM& item, const std::u16string& value) {
  const OPTTYPE* type = item.pOptType;
  auto number = [](const std::u16string& text, std::size_t from) -> std::optional<long long> {
    // Ten characters at most, sign included, so the sum stays far within a long long and is
    // compared with the limits before it is narrowed to LONG.
    if (from >= text.size() || text.size() - from > 10) return std::nullopt;
    bool negative = text[from] == u'-';
    if (negative && ++from >= text.size()) return std::nullopt;
    long long v = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
      if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
      v = v * 10 + (text[i] - u'0');
    }
    return negative ? -v : v;
  };
  if (type->Type == TVOT_UDARROW) {
    // A number outside the range is refused, not moved to the nearest end: with 1..99, "12" gives
    // 12 and "100" gives nullopt.
    auto v = number(value, 0);
    auto [low, high] = SpinRange(item);
    if (!v || *v < low || *v > high) return std::nullopt;
    return static_cast<LONG>(*v);
  }
  if (type->Type != TVOT_COMBOBOX) return std::nullopt;
  std::optional<long long> index;
  // "#2" picks the parameter with index 2; other text is compared with the names, the first equal
  // one winning. An option whose name starts with '#' can thus be chosen by index alone.
  if (!value.empty() && value[0] == u'#') {
    index = number(value, 1);
  } else {
    for (WORD i = 0; i < type->Count && !index; ++i)
      if (WithoutAccelerators(Text(page.cps.hInstCaller, type->pOptParam[i].pData)) == value) index = i;
  }
  if (!index || *index < 0 || *index >= type->Count) return std::nullopt;
  // What the user could not pick in the list is refused, whether it was named or numbered.
  if (type->pOptParam[*index].Flags & (OPTPF_HIDE | OPTPF_DISABLED)) return std::nullopt;
  return static_cast<LONG>(*index);
}

bool HasExtension(const OPTITEM& item) {
  return item.pExtChkBox && !(item.Flags & (OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED));
}

// A push button item the user can push (only buttons that call back are shown working).
bool PushButton(const OPTITEM& item) {
  if (!item.pOptType || item.pOptType->Type != TVOT_PUSHBUTTON || !item.pOptType->Count) return false;
  const OPTPARAM& p = item.pOptType->pOptParam[0];
  // The style test also makes sure that pData is meant as a function, which RunOptionTreeStep
  // relies on when it calls it.
  return p.Style == PUSHBUTTON_TYPE_CALLBACK && !(p.Flags & (OPTPF_DISABLED | OPTPF_HIDE));
}

}  // namespace

// Plays one user action: "tree" sets an option or spin value, "ecb" flips the check box, "push"
// presses a button. The step is checked first, then the item gets the focus, is checked again,
// changed and redrawn, and last the callback is told.
bool RunOptionTreeStep(HWND hwnd, const DialogStep& step) {
  TreePage* page = TreeOfWindow(hwnd);
  if (!page) return FailStep("the page shown has no option tree");
  const std::string name = "\"" + Utf16ToUtf8(step.item) + "\"";
  auto index = FindItem(*page, step.item);
  if (!index) return FailStep("no item " + name + " in the option tree (a path of item names joined by '/')");
  OPTITEM* item = &page->cps.pOptItem[*index];
  if (!MayChange(*page, *item)) return FailStep(name + " cannot be changed (hidden, disabled or not changeable)");
  // What the step wants must be possible before the user reaches for the item.
  std::optional<LONG> choice;
  if (step.verb == "tree") {
    // The order matters: Choice reads the item's type and the step's value, so both are tested
    // before it runs.
    if (!item->pOptType || !step.value || !(choice = Choice(*page, *item, *step.value)))
      return FailStep(name + " has no option \"" + Utf16ToUtf8(step.value.value_or(u"")) + "\"");
  } else if (step.verb == "ecb") {
    if (!HasExtension(*item) || (item->Flags & OPTIF_EXT_IS_EXTPUSH)) return FailStep(name + " has no check box");
  } else if (step.verb == "push") {
    if (!PushButton(*item) && !(HasExtension(*item) && (item->Flags & OPTIF_EXT_IS_EXTPUSH)))
      return FailStep(name + " has no push button");
  } else {
    return false;
  }
  // Moving the focus can call back, and the callback may end the sheet or disable the item; hence
  // the fresh lookup and the second MayChange.
  if (!Focus(*page, *index)) return false;
  page = TreeOfWindow(hwnd);
  if (!page || !MayChange(*page, *item)) return false;
  bool alive = true;
  _CPSUICALLBACK callback = (item->Flags & OPTIF_CALLBACK) ? page->cps.pfnCallBack : nullptr;
  if (step.verb == "tree") {
    LONG old = item->Sel;
    item->Sel = *choice;
    // Set along with the new Sel. The tree is redrawn before the callback, which then gets the new
    // value in the item and the old one in OldSel: going from 0 to 2, Sel is 2 and OldSel 0.
    item->Flags |= OPTIF_CHANGEONCE;
    page->shown[*index] = Snapshot(*page, *item);
    Rebuild(*page);
    Callback(*page, callback, CPSUICB_REASON_SEL_CHANGED, item, old, &alive);
    return true;
  }
  bool hasExt = HasExtension(*item);
  if (step.verb == "ecb") {
    if (!hasExt || (item->Flags & OPTIF_EXT_IS_EXTPUSH)) return false;
    // Flips the tick, so the same step played twice restores the first state.
    item->Flags ^= OPTIF_ECB_CHECKED;
    page->shown[*index] = Snapshot(*page, *item);
    Rebuild(*page);
    Callback(*page, callback, CPSUICB_REASON_ECB_CHANGED, item, item->Sel, &alive);
    return true;
  }
  if (step.verb == "push") {
    if (item->pOptType && item->pOptType->Type == TVOT_PUSHBUTTON) {
      const OPTPARAM& p = item->pOptType->pOptParam[0];
      if (!PushButton(*item)) return false;
      // A push button may bring its own function in pData; without one the page's callback is
      // used. OPTIF_CALLBACK is not asked for here, unlike for the other actions.
      auto fn = p.pData ? reinterpret_cast<_CPSUICALLBACK>(p.pData) : page->cps.pfnCallBack;
      Callback(*page, fn, CPSUICB_REASON_PUSHBUTTON, item, item->Sel, &alive);
      return true;
    }
    if (!hasExt || !(item->Flags & OPTIF_EXT_IS_EXTPUSH)) return false;
    // Without OPTIF_CALLBACK nothing is called, yet the step counts as done.
    Callback(*page, callback, CPSUICB_REASON_EXTPUSH, item, item->Sel, &alive);
    return true;
  }
  return false;
}

// Prints the stored snapshots, not the live items, so a value a callback changed without flagging
// it OPTIF_CHANGED still shows as before. Hidden items are listed too. A level 2 item is indented
// by 6 spaces after the given indent.
std::string DumpOptionTree(HWND hwnd, const std::string& indent) {
  TreePage* page = TreeOfWindow(hwnd);
  if (!page) return "";
  std::string out = indent + "option tree " + Quote(page->rootName) + " " + IconName(page->cps.IconID);
  if (!(page->cps.Flags & CPSUIF_UPDATE_PERMISSION)) out += " read-only";
  out += "\n";
  for (const TreePage::Shown& s : page->shown)
    out += indent + std::string(2 + 2 * static_cast<std::size_t>(s.level), ' ') + s.line + "\n";
  return out;
}

namespace {

// --- pfnComPropSheet -------------------------------------------------------------------------

std::u16string Hex(DWORD value) {
  // Leading zeros are dropped: a digit is written once the value shifted down to it is nonzero, so
  // 0x100 keeps its inner zeros, and the last digit is written even for 0.
  static const char digits[] = "0123456789ABCDEF";
  std::u16string out = u"0x";
  for (int shift = 28; shift >= 0; shift -= 4)
    if ((value >> shift) || shift == 0) out.push_back(static_cast<char16_t>(digits[(value >> shift) & 0xF]));
  return out;
}

std::u16string ItemText(HINSTANCE caller, const OPTITEM& item, WORD i) {
  std::u16string text = u"item " + Num(i) + u" level=" + Num(item.Level) + u" cbSize=" + Num(item.cbSize) + u" name=" +
                        Text(caller, item.pName) + u" flags=" + Hex(item.Flags) + u" sel=" + Num(item.Sel);
  // Runs before ItemProblem has seen the item, so the tag of a nested record is tested here before
  // its contents are read.
  if (item.cbSize == OPTITEM_TAG && item.pOptType) {
    const OPTTYPE& t = *item.pOptType;
    text += u" type=" + Num(t.Type) + u" count=" + Num(t.Count);
    // A callback push button's parameter holds a function, not a text.
    if (t.cbSize == OPTTYPE_TAG && t.pOptParam && t.Type == TVOT_PUSHBUTTON && t.pOptParam[0].cbSize == OPTPARAM_TAG &&
        t.pOptParam[0].Style == PUSHBUTTON_TYPE_CALLBACK) {
      text += u" callback";
    } else if (t.cbSize == OPTTYPE_TAG && t.pOptParam) {
      text += u" options=";
      for (WORD k = 0; k < t.Count; ++k) {
        if (t.pOptParam[k].cbSize != OPTPARAM_TAG) break;
        text += (k ? u"|" : u"") + Text(caller, t.pOptParam[k].pData);
      }
    }
  }
  return text;
}

// Works in two rounds: the first records the caller's data while checking size tags, the second
// checks that the items can be shown. Nothing is added to the sheet until both have passed.
HANDLE AddTreePage(Function& f, const COMPROPSHEETUI* cps, DWORD* count) {
  std::vector<std::u16string> texts;
  // Refusals share this path, so the log keeps the fields read up to the bad one, followed by the
  // reason. The count is left untouched.
  auto refuse = [&](const std::string& why) {
    texts.push_back(u"refused: " + Utf8ToUtf16(why));
    RecordSheetCall("ComPropSheet", texts, CPSFUNC_ADD_PCOMPROPSHEETUIW, 0);
    return static_cast<HANDLE>(nullptr);
  };
  texts.push_back(u"function=ADD_PCOMPROPSHEETUIW");
  if (!cps) return refuse("no COMPROPSHEETUI");
  HINSTANCE caller = cps->hInstCaller;
  texts.push_back(u"cbSize=" + Num(cps->cbSize));
  if (cps->cbSize != COMPROPSHEETUI_TAG) return refuse("COMPROPSHEETUI cbSize " + N(cps->cbSize));
  texts.push_back(u"Flags=" + Hex(cps->Flags));
  texts.push_back(u"caller=" + Text(caller, cps->pCallerName));
  texts.push_back(u"module=" + TemplateName(caller, nullptr));
  texts.push_back(u"IconID=" + Num(static_cast<long long>(cps->IconID)));
  texts.push_back(u"itemTree=" + Text(caller, cps->pOptItemName));
  texts.push_back(u"versions=" + Hex(cps->CallerVersion) + u"," + Hex(cps->OptItemVersion));
  texts.push_back(u"items=" + Num(cps->cOptItem) + u" pages=" + Num(cps->cDlgPage));
  if (cps->cOptItem && !cps->pOptItem) return refuse("null item array with count " + N(cps->cOptItem));
  // An item is read only once its size tag shows the array holds records of this layout; the first
  // bad tag ends the walk, so an array of smaller records is never read past its end.
  for (WORD i = 0; i < cps->cOptItem; ++i) {
    if (cps->pOptItem[i].cbSize != OPTITEM_TAG)
      return refuse("item " + N(i) + ": OPTITEM cbSize " + N(cps->pOptItem[i].cbSize));
    texts.push_back(ItemText(caller, cps->pOptItem[i], i));
  }
  if (cps->cDlgPage != 1 || !cps->pDlgPage) return refuse("one DLGPAGE is needed");
  const DLGPAGE& dp = *cps->pDlgPage;
  texts.push_back(u"DLGPAGE cbSize=" + Num(dp.cbSize) + u" tab=" + Text(caller, dp.pTabName) + u" template=" +
                  Hex(dp.DlgTemplateID));
  if (dp.cbSize != DLGPAGE_TAG) return refuse("DLGPAGE cbSize " + N(dp.cbSize));
  if (dp.DlgTemplateID != DP_STD_TREEVIEWPAGE || dp.DlgProc) return refuse("only the standard tree view page is shown");
  if (!cps->cOptItem) return refuse("no items");
  for (WORD i = 0; i < cps->cOptItem; ++i) {
    const OPTITEM& item = cps->pOptItem[i];
    if (std::string problem = ItemProblem(item); !problem.empty()) return refuse("item " + N(i) + ": " + problem);
    // A level may rise by one at most and fall by any amount, and the first item must be at level
    // 0, as before starts at -1. The levels 0, 1, 3 are refused with "level 3 after 1".
    int before = i ? cps->pOptItem[i - 1].Level : -1;
    if (item.Level > before + 1) return refuse("item " + N(i) + ": level " + N(item.Level) + " after " + N(before));
  }
  auto tree = std::make_unique<TreePage>();
  tree->cps = *cps;
  tree->dlgPage = dp;
  // Points at the page's own copy, so the caller's DLGPAGE need not outlive this call. The title
  // and root name are resolved now for the same reason.
  tree->cps.pDlgPage = &tree->dlgPage;
  tree->title = Text(caller, dp.pTabName);
  tree->rootName = Text(caller, cps->pOptItemName);
  PROPSHEETPAGEW record{};
  record.dwSize = PROPSHEETPAGEW_V4_SIZE;
  record.dwFlags = PSP_USETITLE;
  record.pszTitle = tree->title.c_str();
  record.pfnDlgProc = TreePageProc;
  // The record points at the TreePage and its title. Both stay where they are when the unique_ptr
  // is moved into the PageEntry below.
  record.lParam = reinterpret_cast<LPARAM>(tree.get());
  // The template holds a single tree view as large as the page; TreePageProc fits it to the real
  // size later.
  auto bytes = BuildTemplate(WS_CHILD | DS_CONTROL | DS_SETFONT, 220, 200, tree->title,
                             {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 0, 220, 200,
                               static_cast<WORD>(kTreeId), u"SysTreeView32", u""}});
  HPROPSHEETPAGE hpage = CreateOwnPage(record, std::move(bytes), u"option tree");
  HANDLE handle = NewHandle();
  {
    std::lock_guard lock(g_mutex);
    f.sheet->pages.push_back(PageEntry{handle, hpage, &f, std::move(tree)});
  }
  if (count) *count = 1;
  RecordSheetCall("ComPropSheet", texts, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                  static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(handle)));
  return handle;
}

// Declared ahead because AddFunction stores its address and it calls AddFunction in turn.
LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

// Prepares the info record completely, since the function gets it with INIT and needs the handle
// and ComPropSheet from it to add anything.
Function* AddFunction(ComSheet& sheet, PFNPROPSHEETUI fn, LPARAM lParam) {
  auto f = std::make_unique<Function>();
  f->fn = fn;
  f->lParam = lParam;
  f->handle = NewHandle();
  f->sheet = &sheet;
  f->info.cbSize = sizeof(PROPSHEETUI_INFO);
  f->info.Version = PROPSHEETUI_INFO_VERSION;
  f->info.Flags = PSUIINFO_UNICODE;
  f->info.hComPropSheet = f->handle;
  f->info.pfnComPropSheet = ComPropSheet;
  f->info.lParamInit = lParam;
  std::lock_guard lock(g_mutex);
  sheet.functions.push_back(std::move(f));
  return sheet.functions.back().get();
}

// Runs INIT; on failure the function's pages are dropped and it gets DESTROY.
bool Init(Function& f) {
  LONG answer = Call(f, PROPSHEETUI_REASON_INIT, f.lParam);
  // Marks that a DESTROY is owed. The failure path below sends it at once and clears the mark, so
  // CommonPropertySheetUIW does not send a second one.
  f.initialised = true;
  if (answer > 0) return true;
  std::vector<HPROPSHEETPAGE> dropped;
  {
    std::lock_guard lock(g_mutex);
    auto& pages = f.sheet->pages;
    for (auto it = pages.begin(); it != pages.end();) {
      // Pages are dropped by owner: those of a function that this one added itself stay. The
      // handles are collected under the lock and destroyed after it is released.
      if (it->owner == &f) {
        dropped.push_back(it->page);
        it = pages.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (HPROPSHEETPAGE page : dropped) DestroyPropertySheetPage(page);
  Call(f, PROPSHEETUI_REASON_DESTROY, 0);
  f.initialised = false;
  return false;
}

LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Function* f = FunctionOf(hComPropSheet);
  // Handled before the test for an open sheet, as results are set while the pages are being shown.
  if (function == CPSFUNC_SET_RESULT) {
    PageEntry* entry = f ? PageOf(reinterpret_cast<HANDLE>(lParam1)) : nullptr;
    std::vector<std::u16string> texts = {u"function=SET_RESULT", u"page=" + Num(static_cast<long long>(lParam1)),
                                         u"result=" + Num(lParam2)};
    if (!entry) {
      RecordSheetCall("ComPropSheet", texts, CPSFUNC_SET_RESULT, -1);
      return -1;
    }
    // The result goes to the function that added the page, which need not be the one calling. The
    // entry is not used after the call, which may change the page list.
    Function& owner = *entry->owner;
    SETRESULT_INFO info{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
    Call(owner, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
    // Answers what the owner left in Result after seeing the new value, not the value passed in.
    auto answer = static_cast<LONG_PTR>(owner.info.Result);
    RecordSheetCall("ComPropSheet", texts, CPSFUNC_SET_RESULT, answer);
    return answer;
  }
  if (!f) {
    RecordSheetCall("ComPropSheet", {u"function=" + Num(function), u"refused: not a sheet handle"}, function, 0);
    return 0;
  }
  if ((function == CPSFUNC_ADD_PROPSHEETPAGEW || function == CPSFUNC_ADD_PCOMPROPSHEETUIW ||
       function == CPSFUNC_ADD_PFNPROPSHEETUIW) &&
      f->sheet->open) {
    // The frame took its pages when it opened: a page added now would never be shown nor freed.
    RecordSheetCall("ComPropSheet", {u"function=" + Num(function), u"refused: the sheet is open"}, function, 0);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
      HPROPSHEETPAGE page = record ? CreatePropertySheetPageW(record) : nullptr;
      HANDLE handle = page ? NewHandle() : nullptr;
      std::vector<std::u16string> texts = {u"function=ADD_PROPSHEETPAGEW"};
      // The fields are recorded even if the page was refused, so the log shows what was wrong with
      // them.
      if (record) {
        texts.push_back(u"dwSize=" + Num(record->dwSize));
        texts.push_back(u"dwFlags=" + Hex(record->dwFlags));
        texts.push_back(u"template=" + ((record->dwFlags & PSP_DLGINDIRECT)
                                            ? u"(indirect)"
                                            : TemplateName(record->hInstance, record->pszTemplate)));
        texts.push_back(u"title=" +
                        ((record->dwFlags & PSP_USETITLE) ? TextOrString(record->hInstance, record->pszTitle) : u""));
        texts.push_back(u"actctx=" +
                        ((record->dwFlags & PSP_USEFUSIONCONTEXT)
                             ? Num(static_cast<long long>(reinterpret_cast<std::uintptr_t>(record->hActCtx)))
                             : u""));
      }
      if (!page) texts.push_back(u"refused: not a version-4 page record");
      if (page) {
        std::lock_guard lock(g_mutex);
        f->sheet->pages.push_back(PageEntry{handle, page, f, nullptr});
      }
      RecordSheetCall("ComPropSheet", texts, function,
                      static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(handle)));
      return reinterpret_cast<LONG_PTR>(handle);
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
      return reinterpret_cast<LONG_PTR>(
          AddTreePage(*f, reinterpret_cast<const COMPROPSHEETUI*>(lParam1), reinterpret_cast<DWORD*>(lParam2)));
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto fn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!fn) {
        RecordSheetCall("ComPropSheet", {u"function=ADD_PFNPROPSHEETUIW", u"refused: no function"}, function, 0);
        return 0;
      }
      Function* added = AddFunction(*f->sheet, fn, lParam2);
      // INIT runs at once, inside the caller's own, so the tabs follow the order of calls: page 1,
      // then a function that adds page 2, then page 3.
      bool ok = Init(*added);
      RecordSheetCall("ComPropSheet", {u"function=ADD_PFNPROPSHEETUIW", u"lParam=" + Num(lParam2)}, function,
                      ok ? static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(added->handle)) : 0);
      return ok ? reinterpret_cast<LONG_PTR>(added->handle) : 0;
    }
    default:
      RecordSheetCall("ComPropSheet", {u"function=" + Num(function), u"refused: not offered"}, function, 0);
      return 0;
  }
}

}  // namespace
}  // namespace qv::user::detail

using namespace qv::user::detail;

// Answers CPSUI_OK, CPSUI_CANCEL or an error, and puts the first function's final Result in
// pResult, also when its INIT failed.
LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, DWORD* pResult) {
  if (!pfnPropSheetUI) {
    RecordSheetCall("CommonPropertySheetUIW", {u"refused: no function"}, 0, ERR_CPSUI_GETLASTERROR);
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  ComSheet sheet;
  {
    std::lock_guard lock(g_mutex);
    // Must come before Init: ComPropSheet finds a handle by searching g_sheets, and INIT is when
    // the function starts using it.
    g_sheets.push_back(&sheet);
  }
  Function* top = AddFunction(sheet, pfnPropSheetUI, lParam);
  LONG answer = CPSUI_CANCEL;
  if (Init(*top)) {
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof(header);
    header.hWndParent = hWndOwner;
    // The function fills in the header here; its title, instance and flags are read only
    // afterwards.
    Call(*top, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
    std::vector<HPROPSHEETPAGE> pages;
    for (PageEntry& p : sheet.pages) pages.push_back(p.page);
    PROPSHEETHEADERW psh{};
    psh.dwSize = PROPSHEETHEADERW_V2_SIZE;
    psh.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0;
    psh.hwndParent = hWndOwner;
    psh.hInstance = header.hInst;
    // Kept in a variable because pszCaption points into it for as long as the sheet is shown.
    std::u16string title = Text(header.hInst, header.pTitle);
    psh.pszCaption = title.c_str();
    psh.nPages = static_cast<UINT>(pages.size());
    psh.phpage = pages.data();
    // Starts as failure, so a sheet to which no page was added ends with ERROR_INVALID_PARAMETER
    // without being shown.
    INT_PTR shown = -1;
    if (pages.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
    } else {
      // Set before the sheet runs, so that pages and functions offered by its callbacks are
      // refused from now on.
      sheet.open = true;
      // Cleared so that a failure which leaves no reason of its own can be told apart below.
      SetLastError(ERROR_SUCCESS);
      shown = PropertySheetW(&psh);
      // The frame took (and has destroyed) exactly the pages it was given.
      for (std::size_t k = 0; k < pages.size() && k < sheet.pages.size(); ++k) sheet.pages[k].page = nullptr;
      // A sheet that ended without OK or Cancel (its window destroyed under it) gives a reason.
      if (shown < 0 && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    // Saved because the DESTROY calls may change the last error; it is put back once they are
    // done.
    DWORD lastError = GetLastError();
    answer = shown < 0 ? ERR_CPSUI_GETLASTERROR : shown > 0 ? CPSUI_OK : CPSUI_CANCEL;
    // Functions added last are told first and the top one last. A function that failed INIT has
    // had its DESTROY already. The parameter is 1 after OK and 0 otherwise.
    for (auto it = sheet.functions.rbegin(); it != sheet.functions.rend(); ++it)
      if ((*it)->initialised) Call(**it, PROPSHEETUI_REASON_DESTROY, shown > 0 ? 1 : 0);
    // The result as it stands once every function has been told the sheet is gone.
    if (pResult) *pResult = static_cast<DWORD>(top->info.Result);
    if (shown < 0) SetLastError(lastError);
  } else if (pResult) {
    *pResult = static_cast<DWORD>(top->info.Result);
  }
  // Frees pages the frame did not take, such as those left by an added function when the top
  // function's INIT failed.
  for (PageEntry& p : sheet.pages)
    if (p.page) DestroyPropertySheetPage(p.page);
  {
    std::lock_guard lock(g_mutex);
    // Must happen before returning, since the list points at a local variable. From here on the
    // sheet's handles are no longer found.
    g_sheets.erase(std::find(g_sheets.begin(), g_sheets.end(), &sheet));
  }
  RecordSheetCall("CommonPropertySheetUIW", {}, 0, answer);
  return answer;
}
