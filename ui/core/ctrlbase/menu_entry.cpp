/*
 * Builds a tree of menu entries, copies it into system pop-up menus and routes the chosen command
 * id back to the entry that owns it. BuildMenu must run before a menu is inserted or tracked,
 * because it creates the title, the items and the children the later steps read. While building, a
 * menu lends its next command id to a child and takes back the id after the child's last.
 * TrackPopup then fills a new pop-up from the children, waits for the choice and offers it to them
 * in turn.
 */
#include "ui/core/ctrlbase/menu_entry.h"

#include <algorithm>
#include <list>
#include <stdexcept>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

// ---- CMenuEntry

CMenuEntry::CMenuEntry(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
                       UINT firstCommandId, int textId)
    : CCtrlBase(context, dataMgr, dialog, std::move(layoutName), textId),
      firstCommandId_(firstCommandId),
      nextCommandId_(firstCommandId) {
  // The constructor runs before any derived part exists, so virtual calls from here do not reach
  // overrides in derived entries.
  CCtrlBase::Initialize(nullptr);
  GetStateFlags();
  if (CDspInfo* info = GetDspInfo()) info->LoadValue();
}

CMenuEntry::~CMenuEntry() = default;

void CMenuEntry::InsertInto(HMENU menu) {
  // The id doubles as the insert position. Ids rise at least as fast as items are added to a new
  // pop-up, so the position is at or past the end and the item is appended.
  for (const MENUITEMINFOW& item : items_) InsertMenuItemW(menu, item.wID, TRUE, &item);
}

bool CMenuEntry::OnMenuCommand(UINT commandId) { return OwnsCommand(commandId); }

void CMenuEntry::AddMenuItem(UINT mask, UINT type, UINT state, const std::u16string& text) {
  MENUITEMINFOW item{};
  item.cbSize = sizeof(MENUITEMINFOW);
  item.fMask = mask;
  item.fType = type;
  item.fState = state;
  item.wID = nextCommandId_++;
  // A list keeps its strings in place as it grows. In a vector, growth could move short texts and
  // leave the earlier dwTypeData pointers dangling.
  if (type != MFT_SEPARATOR) item.dwTypeData = texts_.emplace_back(text).data();
  items_.push_back(item);
}

UINT CMenuEntry::StateToMenuState(int state) {
  if (state == kMenuStateDimmed) return MFS_GRAYED | MFS_DISABLED;
  if (state == kMenuStateChecked) return MFS_CHECKED;
  return 0;
}

bool CMenuEntry::PadFirstItem(HWND, int width) {
  if (items_.empty()) return false;
  HWND dialog = GetDlgWindow();
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  HFONT font = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)
                   ? CreateFontIndirectW(&metrics.lfMenuFont)
                   : nullptr;
  HDC dc = GetDC(dialog);
  HGDIOBJ previous = dc && font ? SelectObject(dc, font) : nullptr;
  auto measure = [dc](const std::u16string& text) {
    RECT rect{};
    // Without a device context everything measures 0, which the test of the space's width below
    // turns into no padding.
    if (dc) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    return static_cast<int>(rect.right - rect.left);
  };
  const int available = width - 5 * GetSystemMetrics(SM_CXMENUCHECK);
  const int space = measure(u" ");
  const std::u16string text = GetMenuItemText(0);
  const int textWidth = measure(text);
  // A font whose space measures nothing cannot pad: the text stays as it is.
  if (space > 0 && available >= textWidth) {
    // Whole spaces only, rounded down: with width 200 and a check mark of 15, 125 pixels are
    // available; a text of 40 and a space of 4 give 85 / 4 = 21 spaces.
    paddedText_ = text + std::u16string(static_cast<std::size_t>((available - textWidth) / space), u' ');
    items_.front().dwTypeData = paddedText_.data();
  }
  // The old font goes back first, since a font must not be deleted while a device context has it
  // selected.
  if (previous) SelectObject(dc, previous);
  if (dc) ReleaseDC(dialog, dc);
  if (font) DeleteObject(font);
  // True even when nothing was padded: it tells TrackBelow that the first item has been found and
  // the search can stop.
  return true;
}

std::u16string CMenuEntry::GetMenuItemText(std::size_t index) const {
  if (index >= items_.size() || !items_[index].dwTypeData) return {};
  return items_[index].dwTypeData;
}

// ---- CMenu

CMenu::CMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, UINT firstCommandId)
    : CMenuEntry(context, dataMgr, dialog, std::move(layoutName), firstCommandId, 0) {}

CMenu::~CMenu() { DeleteChildren(); }

int CMenu::BuildMenu() {
  // Leaving before any item is added keeps the next id at the first one, which is how a parent
  // menu sees that there is nothing to keep.
  if (GetDisplayState() == kMenuStateHidden) return kMenuStateHidden;
  // The menu's own item must come first: InsertInto takes the front item as the one that carries
  // the sub-menu.
  BuildItems();
  BuildChildren();
  return 0;
}

void CMenu::BuildItems() {
  title_ = GetMenuText();
  AddMenuItem(kSubMenuItemMask, MFT_STRING, StateToMenuState(GetDisplayState()), title_);
}

std::vector<std::string>& CMenu::MenusBeingBuilt() {
  thread_local std::vector<std::string> names;
  return names;
}

bool CMenu::ChildNames(std::list<std::string>& names) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  try {
    return dataMgr->EnumLayout(GetLayoutName(), names, true);
  } catch (const std::invalid_argument&) {
    // An unknown layout name leaves the menu with its own item and no children.
    return false;
  }
}

void CMenu::BuildChildren() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::list<std::string> names;
  if (!ChildNames(names)) return;
  MenusBeingBuilt().push_back(GetLayoutName());
  // The guard takes the name off on every way out, exceptions included; a name left behind would
  // make later builds on this thread refuse that menu.
  struct Leave {
    ~Leave() { MenusBeingBuilt().pop_back(); }
  } leave;
  // Separator, A, separator, hidden B, separator, C becomes A, separator, C: the first has no item
  // before it, and B leaves lastIsSeparator set, so the third counts as doubled.
  bool lastIsSeparator = false;
  bool itemsKept = false;
  UINT beforeSeparator = GetNextCommandId();
  for (const auto& name : names) {
    int typeId = 0;
    std::unique_ptr<CMenuEntry> child;
    try {
      const bool separator = dataMgr->GetLayoutTypeID(name) == kLayoutTypeMenuSeparator;
      // No leading and no doubled separator.
      if (separator && (lastIsSeparator || !itemsKept)) continue;
      child = MakeChild(name, typeId);
    } catch (const std::invalid_argument&) {
      continue;  // a child the layout does not know is passed over
    }
    if (!child) continue;
    const bool separator = typeId == kLayoutTypeMenuSeparator;
    const UINT before = GetNextCommandId();
    // The child started at this menu's next id, so equal values mean that it took none.
    const UINT after = child->GetNextCommandId();
    // A child that added no items (hidden, or nothing to list) is dropped, so that the separators
    // around it are tidied as if it were not there.
    if (!separator && after == before) continue;
    if (separator) beforeSeparator = before;
    else itemsKept = true;
    lastIsSeparator = separator;
    AddChild(std::move(child));
    SetNextCommandId(after);
  }
  // No trailing separator: it goes, and its id with it.
  if (lastIsSeparator) {
    // If items took ids 2 and 3 and the separator 4, the next id goes back from 5 to 4.
    children_.pop_back();
    SetNextCommandId(beforeSeparator);
  }
}

void CMenu::DeleteChildren() { children_.clear(); }

void CMenu::AddChild(std::unique_ptr<CMenuEntry> child) { children_.push_back(std::move(child)); }

std::u16string CMenu::GetMenuText() {
  // A layout item's own "Name" names the menu before its feature does.
  std::u16string text = GetLayoutNameText();
  if (text.empty() && HasDspInfo()) text = FormatText(GetFeatureDisplayName());
  return text;
}

std::u16string CMenu::GetLayoutNameText() {
  std::u16string text;
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string library;
  UINT id = 0;
  try {
    if (dataMgr && dataMgr->GetResource(GetLayoutName(), "Name", library, id))
      dataMgr->LoadStringFromDlls(library, id, text);
  } catch (const std::invalid_argument&) {
    // Empty text is what makes GetMenuText fall back to the feature's name.
    text.clear();
  }
  return text;
}

void CMenu::InsertInto(HMENU menu) {
  if (GetMenuItems().empty()) return;
  HMENU popup = CreatePopupMenu();
  if (!popup) return;
  for (const auto& child : children_) child->InsertInto(popup);
  // A copy receives the pop-up's handle, so the stored item never refers to a menu that is
  // destroyed later.
  MENUITEMINFOW own = GetMenuItems().front();
  own.hSubMenu = popup;
  // Once inserted, the pop-up belongs to the parent menu and is destroyed with it; only a failed
  // insertion leaves it to be destroyed here.
  if (!InsertMenuItemW(menu, own.wID, TRUE, &own)) DestroyMenu(popup);
}

bool CMenu::OnMenuCommand(UINT commandId) {
  for (const auto& child : children_)
    if (child->OnMenuCommand(commandId)) return true;
  return false;
}

bool CMenu::TrackPopup(POINT point) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return false;
  for (const auto& child : children_) child->InsertInto(popup);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, GetDlgWindow(), nullptr));
  // Zero means that nothing was chosen, so it is never offered to the children.
  const bool handled = chosen != 0 && OnMenuCommand(chosen);
  DestroyMenu(popup);
  return handled;
}

bool CMenu::TrackBelow(HWND anchor) {
  RECT rect{};
  GetWindowRect(anchor, &rect);
  if (title_.empty()) {
    const int width = static_cast<int>(rect.right - rect.left);
    // Padding has to precede TrackPopup, which hands the texts to the system menu. Children
    // without items are passed over until one has a first item to widen.
    for (const auto& child : children_)
      if (child->PadFirstItem(anchor, width)) break;
  }
  return TrackPopup(POINT{rect.left, rect.bottom});
}

}  // namespace Qvpf
