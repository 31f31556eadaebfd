/*
 * Keeps menus in one in-memory table keyed by handle and plays pop-up menus from scripted answers
 * instead of clicks. The public functions take g_mutex, resolve a handle or item through the
 * helpers, and read or change it in place. Submenus are linked by handle, so a link is looked up
 * again whenever it is followed. TrackPopupMenuEx notifies the owner, takes an answer, turns it
 * into a list of positions and walks that list with the lock released around each message. The
 * script functions at the end fill the queue it takes answers from; the metrics functions give
 * fixed or DPI-scaled sizes.
 */
#include "platform/user/menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/machine/machine.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace {

struct Item {
  // Holds only 0 or MFT_SEPARATOR, since Apply masks out other bits; the == MFT_SEPARATOR tests
  // rely on that.
  UINT type = MFT_STRING;
  // Greyed covers two bits (MFS_GRAYED is 3) and is tested with &, so an item added with
  // MF_DISABLED (2) is as unpickable as one with MF_GRAYED (1).
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
};

struct Menu {
  std::vector<Item> items;
};

// Guards g_menus and g_next. Apart from Make, the helpers that look into the table do not lock:
// their callers must hold this, and must drop any Menu* or Item* before releasing it.
std::recursive_mutex g_mutex;
std::map<std::uintptr_t, Menu> g_menus;
// Only counts up, so a destroyed menu's handle is not handed out again and a stale one finds
// nothing.
std::uintptr_t g_next = 0x20000;

// Leaves the last error alone, unlike FindOrFail. Map nodes do not move, so the pointer stays
// valid while other menus are added.
Menu* Find(HMENU menu) {
  auto it = g_menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == g_menus.end() ? nullptr : &it->second;
}

Menu* FindOrFail(HMENU menu) {
  Menu* m = Find(menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

HMENU Make() {
  std::lock_guard lock(g_mutex);
  std::uintptr_t id = g_next++;
  g_menus[id] = Menu{};
  return reinterpret_cast<HMENU>(id);
}

// Whether `target` is `menu` or lies anywhere below it.
bool Reaches(HMENU menu, HMENU target, int depth = 0) {
  if (menu == target) return true;
  Menu* m = Find(menu);
  // The depth bound ends the recursion even if the table held a loop.
  if (!m || depth > 64) return false;
  for (const Item& item : m->items)
    if (item.sub && Reaches(item.sub, target, depth + 1)) return true;
  return false;
}

// An item by position, or by command searching submenus too; with the menu that holds it.
Item* Locate(HMENU menu, UINT which, bool byPosition, HMENU* holder = nullptr, int depth = 0) {
  Menu* m = Find(menu);
  if (!m || depth > 64) return nullptr;
  if (byPosition) {
    if (which >= m->items.size()) return nullptr;
    if (holder) *holder = menu;
    return &m->items[which];
  }
  // This level is searched in full before any submenu, so of two items with the same id the one
  // nearer the top wins. Separators and items that open a submenu are not found by command.
  for (Item& item : m->items) {
    if (!item.sub && item.id == which && item.type != MFT_SEPARATOR) {
      if (holder) *holder = menu;
      return &item;
    }
  }
  for (Item& item : m->items)
    if (item.sub)
      if (Item* found = Locate(item.sub, which, false, holder, depth + 1)) return found;
  return nullptr;
}

bool SizeOk(UINT size) { return size == sizeof(MENUITEMINFOW) || size == MENUITEMINFOW_SIZE32; }

// Applies a MENUITEMINFOW's parts to an item; false (last error set) when refused.
bool Apply(HMENU owner, Item& item, const MENUITEMINFOW& info) {
  // The only refusal comes before the first write, so a refused call leaves the item untouched. A
  // submenu from which the owner can be reached would close a loop.
  if ((info.fMask & MIIM_SUBMENU) && info.hSubMenu) {
    if (!Find(info.hSubMenu) || Reaches(info.hSubMenu, owner)) {
      SetLastError(Find(info.hSubMenu) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_MENU_HANDLE);
      return false;
    }
  }
  // The older MIIM_TYPE carries type and text together; a separator keeps whatever text the item
  // had. MIIM_FTYPE and MIIM_STRING come later and win if also set.
  if (info.fMask & MIIM_TYPE) {
    item.type = info.fType & MFT_SEPARATOR;
    if (!(info.fType & MFT_SEPARATOR)) item.text = info.dwTypeData ? info.dwTypeData : u"";
  }
  if (info.fMask & MIIM_FTYPE) item.type = info.fType & MFT_SEPARATOR;
  if (info.fMask & MIIM_STRING) item.text = info.dwTypeData ? info.dwTypeData : u"";
  // Replaces the whole state: a flag missing from fState is cleared, and bits outside these three
  // are dropped.
  if (info.fMask & MIIM_STATE) item.state = info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT);
  if (info.fMask & MIIM_ID) item.id = info.wID;
  if (info.fMask & MIIM_SUBMENU) item.sub = info.hSubMenu;
  if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
  return true;
}

void Destroy(HMENU menu, int depth = 0) {
  Menu* m = Find(menu);
  if (!m || depth > 64) return;
  // The handles are copied out because erasing the menu frees its items. Erasing before recursing
  // also means a submenu reached twice is simply not found the second time.
  std::vector<HMENU> subs;
  for (const Item& item : m->items)
    if (item.sub) subs.push_back(item.sub);
  g_menus.erase(reinterpret_cast<std::uintptr_t>(menu));
  for (HMENU sub : subs) Destroy(sub, depth + 1);
}

std::u16string Plain(const std::u16string& text) { return qv::user::detail::WithoutAccelerators(text); }

// The items of a menu as the user saw them, one line each ("ID TEXT [checked] [greyed]", "-" for a
// separator), a sub-menu's items indented under its own line (its id left out when it has none).
// Called with g_mutex held.
void DescribeItems(const Menu& menu, const std::u16string& indent, std::u16string& out, int depth) {
  for (const Item& item : menu.items) {
    if (item.type & MFT_SEPARATOR) {
      out += indent + u"-\n";
      continue;
    }
    // A sub-menu appended without an id shows its text alone.
    std::u16string line = indent;
    if (!item.sub || item.id != 0) line += qv::Utf8ToUtf16(std::to_string(item.id)) + u" ";
    // The text goes in as stored, accelerator marks included, whereas picked paths use Plain.
    line += item.text;
    if (item.state & MFS_CHECKED) line += u" [checked]";
    if (item.state & MFS_GRAYED) line += u" [greyed]";
    out += line + u"\n";
    // Menus never contain themselves; the depth bound only guards a broken table.
    const Menu* sub = item.sub ? Find(item.sub) : nullptr;
    if (sub && depth < 16) DescribeItems(*sub, indent + u"  ", out, depth + 1);
  }
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds A to Z only; other letters must match exactly.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One step down a pick: the item at a position of a menu.
struct Stop {
  // A handle and an index rather than an Item*, because the owner may change menus between the
  // steps of a pick.
  HMENU menu;
  std::size_t position;
};

// The way from the top menu to an item with that command, or to the item a text path names.
bool WayById(HMENU menu, UINT id, std::vector<Stop>& way, int depth = 0) {
  Menu* m = Find(menu);
  if (!m || depth > 64) return false;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const Item& item = m->items[i];
    // Pushed before the test and popped on a miss, so on success the list holds exactly the path.
    // For id 5, first in a submenu opened by the top menu's second item, that is {top, 1},
    // {submenu, 0}.
    way.push_back(Stop{menu, i});
    if (!item.sub && item.type != MFT_SEPARATOR && item.id == id) return true;
    if (item.sub && WayById(item.sub, id, way, depth + 1)) return true;
    way.pop_back();
  }
  return false;
}

bool WayByPath(HMENU menu, std::u16string_view path, std::vector<Stop>& way) {
  while (true) {
    Menu* m = Find(menu);
    if (!m) return false;
    // "Options/Sub1" gives slash 7 and the name "Options"; the next round sees "Sub1" with no
    // slash and ends there. The first item with a matching text is taken, without going back to
    // try a later namesake.
    std::size_t slash = path.find(u'/');
    std::u16string_view name = path.substr(0, slash);
    bool found = false;
    for (std::size_t i = 0; i < m->items.size() && !found; ++i) {
      const Item& item = m->items[i];
      if (item.type == MFT_SEPARATOR || !EqualsNoCase(Plain(item.text), name)) continue;
      way.push_back(Stop{menu, i});
      found = true;
      if (slash != std::u16string_view::npos) menu = item.sub;
    }
    if (!found) return false;
    if (slash == std::u16string_view::npos) return true;
    if (!menu) return false;
    path.remove_prefix(slash + 1);
  }
}

LOGFONTW UiFont() {
  LOGFONTW font{};
  // 9 points at 96 dpi give -12; a negative height asks GDI for the character height rather than
  // the cell height.
  font.lfHeight = -MulDiv(9, qv::gdi::DisplayDpi(), 72);
  font.lfWeight = 400;
  font.lfCharSet = 1;
  const std::u16string face = u"Segoe UI";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

}  // namespace

HMENU CreateMenu() { return Make(); }
HMENU CreatePopupMenu() { return Make(); }

BOOL DestroyMenu(HMENU hMenu) {
  std::lock_guard lock(g_mutex);
  if (!FindOrFail(hMenu)) return FALSE;
  Destroy(hMenu);
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
  std::lock_guard lock(g_mutex);
  return Find(hMenu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  std::lock_guard lock(g_mutex);
  Menu* m = FindOrFail(hMenu);
  if (!m) return FALSE;
  Item item;
  if (uFlags & MF_SEPARATOR) {
    item.type = MFT_SEPARATOR;
  } else {
    item.text = lpNewItem ? lpNewItem : u"";
  }
  item.state = (uFlags & (MF_GRAYED | MF_DISABLED)) | (uFlags & MF_CHECKED ? MFS_CHECKED : 0);
  if (uFlags & MF_POPUP) {
    auto sub = reinterpret_cast<HMENU>(uIDNewItem);
    if (!Find(sub)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    // Appending A to its own submenu B is refused here, since B is reachable from A.
    if (Reaches(sub, hMenu)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    item.sub = sub;
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  m->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi) {
  std::lock_guard lock(g_mutex);
  Menu* m = FindOrFail(hmenu);
  if (!m) return FALSE;
  if (!lpmi || !SizeOk(lpmi->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The end is the default, so an unknown command appends. The search by command covers this
  // menu's own items, not its submenus.
  std::size_t at = m->items.size();
  if (fByPosition) {
    at = std::min<std::size_t>(item, m->items.size());
  } else {
    for (std::size_t i = 0; i < m->items.size(); ++i)
      if (!m->items[i].sub && m->items[i].id == item) {
        at = i;
        break;
      }
  }
  // Built completely before insertion, so a refusal by Apply leaves the menu as it was.
  Item made;
  if (!Apply(hmenu, made, *lpmi)) return FALSE;
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(made));
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii) {
  std::lock_guard lock(g_mutex);
  if (!FindOrFail(hmenu)) return FALSE;
  if (!lpmii || !SizeOk(lpmii->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Item* it = Locate(hmenu, item, fByPosition != FALSE);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  UINT mask = lpmii->fMask;
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) lpmii->fType = it->type;
  if (mask & MIIM_STATE) lpmii->fState = it->state;
  if (mask & MIIM_ID) lpmii->wID = it->id;
  if (mask & MIIM_SUBMENU) lpmii->hSubMenu = it->sub;
  if (mask & MIIM_DATA) lpmii->dwItemData = it->data;
  if ((mask & (MIIM_STRING | MIIM_TYPE)) && it->type != MFT_SEPARATOR) {
    // A length query: the count excludes the terminator, so the caller needs a buffer one larger.
    if (!lpmii->dwTypeData || lpmii->cch == 0) {
      lpmii->cch = static_cast<UINT>(it->text.size());
    } else {
      // With cch 4 and the text "Open", 3 characters are copied, then the terminator, and cch
      // comes back as 3. The zero test above keeps cch - 1 from wrapping.
      std::size_t count = std::min<std::size_t>(it->text.size(), lpmii->cch - 1);
      std::copy_n(it->text.data(), count, lpmii->dwTypeData);
      lpmii->dwTypeData[count] = u'\0';
      lpmii->cch = static_cast<UINT>(count);
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii) {
  std::lock_guard lock(g_mutex);
  if (!FindOrFail(hmenu)) return FALSE;
  if (!lpmii || !SizeOk(lpmii->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The loop check must start from the menu that really holds the item. If the item was found in
  // submenu B of A, checking against A would let B be linked into itself.
  HMENU holder = nullptr;
  Item* it = Locate(hmenu, item, fByPositon != FALSE, &holder);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  Item changed = *it;
  if (!Apply(holder, changed, *lpmii)) return FALSE;
  *it = std::move(changed);
  return TRUE;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  std::lock_guard lock(g_mutex);
  Item* it = Locate(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->state & MFS_CHECKED;
  it->state = (it->state & ~MFS_CHECKED) | (uCheck & MF_CHECKED ? MFS_CHECKED : 0);
  return old;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  std::lock_guard lock(g_mutex);
  Item* it = Locate(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->state & MFS_GRAYED);
  // MF_ENABLED is 0, so it just clears both greyed bits. State 9 with MF_DISABLED becomes 10, and
  // the call answers the old 1.
  it->state = (it->state & ~MFS_GRAYED) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard lock(g_mutex);
  Item* it = Locate(hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->state | it->type;
  if (it->sub) {
    Menu* sub = Find(it->sub);
    // The item count goes above the low byte, so higher state bits such as MFS_DEFAULT are cut
    // first. A checked item opening 3 entries gives 0x318.
    state = (state & 0xFF) | (MF_POPUP) | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return state;
}

int GetMenuItemCount(HMENU hMenu) {
  std::lock_guard lock(g_mutex);
  Menu* m = FindOrFail(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard lock(g_mutex);
  Item* it = nPos < 0 ? nullptr : Locate(hMenu, static_cast<UINT>(nPos), true);
  return !it || it->sub ? static_cast<UINT>(-1) : it->id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard lock(g_mutex);
  Item* it = nPos < 0 ? nullptr : Locate(hMenu, static_cast<UINT>(nPos), true);
  return it ? it->sub : nullptr;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int, int, HWND hwnd, const TPMPARAMS*) {
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool notify = !(uFlags & TPM_NONOTIFY);
  // Sent before the menu is described or searched, so that items the owner adds or greys in its
  // handler count.
  if (notify) SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(0, FALSE));
  std::optional<std::string> answer;
  // A script that cannot be read is treated like one with no answer left: nothing is picked.
  try {
    answer = qv::user::Recorder::TakeTextAnswer(qv::user::kMenuScript);
  } catch (const std::exception&) {
  }
  std::u16string shown;
  {
    std::lock_guard lock(g_mutex);
    if (Menu* m = Find(hMenu)) DescribeItems(*m, u"", shown, 0);
  }
  std::vector<Stop> way;
  std::u16string wanted;
  if (answer && *answer != "none" && !answer->empty()) qv::TryUtf8ToUtf16(*answer, wanted);
  // Up to five digits are read as a command id, which also keeps std::stoul in range; a longer run
  // of digits is looked up as an item text.
  bool numeric = !wanted.empty() && wanted.find_first_not_of(u"0123456789") == std::u16string::npos &&
                 wanted.size() <= 5;
  {
    std::lock_guard lock(g_mutex);
    if (!wanted.empty()) {
      if (numeric) WayById(hMenu, static_cast<UINT>(std::stoul(*answer)), way);
      else WayByPath(hMenu, wanted, way);
    }
  }
  UINT picked = 0;
  std::u16string path;
  bool gone = false;
  for (std::size_t i = 0; i < way.size(); ++i) {
    // Copied under the lock because the handler called below may change or destroy the menu.
    // Reading it anew at each step also picks up what the previous message changed.
    Item item;
    {
      std::lock_guard lock(g_mutex);
      Menu* m = Find(way[i].menu);
      if (!m || way[i].position >= m->items.size()) {
        gone = true;
        break;
      }
      item = m->items[way[i].position];
    }
    if (!path.empty()) path += u'/';
    path += Plain(item.text);
    // Applies on the way down too: a greyed submenu is not opened and its owner gets no message
    // for it.
    if (item.type == MFT_SEPARATOR || (item.state & MFS_GRAYED)) break;
    if (i + 1 == way.size()) {
      if (!item.sub) picked = item.id;
      break;
    }
    if (!item.sub) break;
    if (notify)
      SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.sub),
                   MAKELPARAM(static_cast<WORD>(way[i].position), FALSE));
  }
  // A handler may have destroyed the top menu after its step was read, so it is checked once more.
  if (!IsMenu(hMenu)) gone = true;
  if (gone) picked = 0;
  BOOL result = picked;
  if (!(uFlags & TPM_RETURNCMD)) {
    result = picked ? TRUE : FALSE;
    // Posted, not sent, so the command is handled after this call returns. The owner is checked
    // again because a handler may have destroyed it.
    if (picked && IsWindow(hwnd)) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(picked), 0), 0);
  }
  try {
    qv::user::Recorder::Record(qv::user::RecordedCall{
        "TrackPopupMenu", {qv::Utf8ToUtf16(answer.value_or("")), picked ? path : u"", shown}, uFlags, result, true, hwnd});
  } catch (const std::exception&) {
  }
  // Set last, as the calls above may change it. With TPM_RETURNCMD this tells a dismissed menu
  // from a destroyed one, both of which answer 0.
  SetLastError(gone ? ERROR_INVALID_MENU_HANDLE : ERROR_SUCCESS);
  return result;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:  // the width of a scroll bar's arrow, and of a combo or picker button
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMENUCHECK:
    // Grows with the display: 15 at 96 dpi, 23 at 144 (22.5 rounded by MulDiv).
    case SM_CYMENUCHECK: return MulDiv(15, qv::gdi::DisplayDpi(), 96);
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT) {
  auto* metrics = static_cast<NONCLIENTMETRICSW*>(pvParam);
  constexpr UINT kWithoutPadding = sizeof(NONCLIENTMETRICSW) - sizeof(int);
  if (uiAction != SPI_GETNONCLIENTMETRICS || !metrics ||
      (metrics->cbSize != sizeof(NONCLIENTMETRICSW) && metrics->cbSize != kWithoutPadding)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UINT size = metrics->cbSize;
  NONCLIENTMETRICSW filled{};
  filled.cbSize = size;
  filled.iBorderWidth = 1;
  filled.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  filled.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  filled.iCaptionWidth = filled.iCaptionHeight = 23;
  filled.iSmCaptionWidth = filled.iSmCaptionHeight = 22;
  filled.iMenuWidth = filled.iMenuHeight = 19;
  filled.lfCaptionFont = filled.lfSmCaptionFont = filled.lfMenuFont = filled.lfStatusFont = filled.lfMessageFont =
      UiFont();
  // Only the caller's own size is copied, so a 500-byte structure is not written past its end.
  std::copy_n(reinterpret_cast<const BYTE*>(&filled), size, reinterpret_cast<BYTE*>(metrics));
  return TRUE;
}

namespace qv::user {

bool MenuScriptValid(std::string_view script) {
  for (const std::string& answer : Recorder::SplitTextAnswers(script))
    if (answer.empty()) return false;
  return true;
}

void SetMenuScript(std::string_view script) {
  if (!MenuScriptValid(script))
    throw std::invalid_argument("bad menu answer \"\" in \"" + std::string(script) + "\"");
  // Reached only after validation, so a rejected script leaves the stored answers unchanged.
  if (Trim(script).empty()) Machine::Current().ClearKnob(kMenuScript);
  else Machine::Current().SetKnob(kMenuScript, script);
}

void PushMenuAnswer(std::string_view answer) {
  Machine& machine = Machine::Current();
  // Spans the read of the queue and its rewrite. Pushing "5" onto "none;7" stores "5;none;7"; a
  // blank queue adds no separator.
  Transaction tx(machine.Db());
  std::optional<std::string> knob = machine.Knob(kMenuScript);
  std::string text(Trim(answer));
  if (knob && !Trim(*knob).empty()) text += ";" + *knob;
  machine.SetKnob(kMenuScript, text);
  tx.Commit();
}

}  // namespace qv::user
