// Menu entries: the pop-up menus that buttons and summary boxes open below themselves, and the
// context menus of controls with a help topic. A menu is a tree of entries made by the control
// factory from the layout ("*Menu:" 24, "*MenuItem:" 25, "*MenuSeparator:" 26); the tree lives only
// while its opener shows it: made, built, tracked and deleted in one call.
//
// The core keeps the two classes it calls through, as it keeps CCtrlBase: CMenuEntry (an entry's
// command ids and menu items) and CMenu (a menu of child entries that shows itself). The entries of
// features (lists of options, actions, separators) and the context menu live in ui/controls and
// reach the factory through its maker table.
//
// - Command ids are handed out in build order: each entry owns the ids from its first one up to,
//   not including, its next one, and a child continues from its menu's next id, so the ids of a
//   tree are unique. Every item takes an id, separators included.
// - Building a menu (BuildMenu): nothing when hidden (display state 7); otherwise its own item (the
//   stand-in for a sub-menu) and its children, without leading, doubled or trailing separators.
//   Children whose layout type is no menu entry, that the factory cannot make, or that name a menu
//   being built (a menu that holds itself) are passed over, and so are children that add no item.
// - Showing (TrackPopup): a fresh pop-up of the children's items, tracked with TPM_RETURNCMD |
//   TPM_NONOTIFY and owned by the dialog window; the chosen id goes to the children in order.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/menu.h"
#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

// Layout type ids of the menu entries.
inline constexpr int kLayoutTypeMenu = 24;
inline constexpr int kLayoutTypeMenuItem = 25;
inline constexpr int kLayoutTypeMenuSeparator = 26;

// The display states of menu entries.
inline constexpr int kMenuStateChecked = 5;
inline constexpr int kMenuStateDimmed = 6;
inline constexpr int kMenuStateHidden = 7;

// The masks of the items: an item, and a menu's own item that carries its sub-menu.
inline constexpr UINT kMenuItemMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
inline constexpr UINT kSubMenuItemMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;

class CMenuEntry : public CCtrlBase {
 public:
  // Binds the entry to its layout item's feature and loads the current value, so that the entry is
  // ready as soon as it exists. Both command ids start at `firstCommandId`.
  CMenuEntry(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
             UINT firstCommandId, int textId);
  ~CMenuEntry() override;

  // Menus are refreshed by being built again.
  LRESULT UpdateFromDspInfo(CMsgInfo*) override { return 0; }

  // Prepares the entry before the menu shows; nothing in the base. Answers the display state that
  // stopped the build (7 for a hidden menu), else 0.
  virtual int BuildMenu() { return 0; }
  // The first id the following entry may use.
  virtual UINT GetNextCommandId() const { return nextCommandId_; }
  // Appends the entry's items to `menu`, in order.
  virtual void InsertInto(HMENU menu);
  // Whether the entry handled the command: in the base, whether the id is one of its own.
  virtual bool OnMenuCommand(UINT commandId);
  // Appends an item {mask, type, state, the next command id, text} and takes the id. `text` may be
  // empty (separators); the entry keeps it alive.
  virtual void AddMenuItem(UINT mask, UINT type, UINT state, const std::u16string& text);
  // 6 -> MFS_GRAYED|MFS_DISABLED, 5 -> MFS_CHECKED, others 0.
  virtual UINT StateToMenuState(int state);
  // Widens the first item's text with spaces to an anchor `width` pixels wide, less five check-mark
  // widths, measured in the system menu font. False when the entry has no items.
  virtual bool PadFirstItem(HWND anchor, int width);
  // Creates the entry's own items.
  virtual void BuildItems() = 0;

  UINT GetFirstCommandId() const { return firstCommandId_; }
  bool OwnsCommand(UINT commandId) const { return commandId >= firstCommandId_ && commandId < nextCommandId_; }
  const std::vector<MENUITEMINFOW>& GetMenuItems() const { return items_; }
  // The text of item `index`; empty for none.
  std::u16string GetMenuItemText(std::size_t index) const;

 protected:
  std::vector<MENUITEMINFOW>& MenuItems() { return items_; }
  // Puts the next command id back (a dropped trailing separator).
  void SetNextCommandId(UINT id) { nextCommandId_ = id; }

 private:
  UINT firstCommandId_;
  UINT nextCommandId_;
  std::vector<MENUITEMINFOW> items_;
  std::list<std::u16string> texts_;  // what the items' dwTypeData point at
  std::u16string paddedText_;
};

class CMenu : public CMenuEntry {
 public:
  CMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, UINT firstCommandId);
  ~CMenu() override;

  int BuildMenu() override;
  // A sub-menu: a new pop-up of the children's items under the menu's own item; nothing without
  // that item.
  void InsertInto(HMENU menu) override;
  // Asks each child in order until one handles the id.
  bool OnMenuCommand(UINT commandId) override;
  // The menu's own item, with its title.
  void BuildItems() override;

  // Shows the menu at the screen point and runs the chosen command; false when it was dismissed or
  // nothing handled the choice.
  virtual bool TrackPopup(POINT point);
  // Shows the menu below the anchor's lower-left corner; a menu without a title first pads its
  // first item to the anchor's width.
  virtual bool TrackBelow(HWND anchor);
  virtual void BuildChildren();
  virtual void DeleteChildren();
  // The text of the layout item's "Name" resource, else the feature's display name.
  virtual std::u16string GetMenuText();
  // The text of the layout item's "Name" resource; empty without one.
  std::u16string GetLayoutNameText();
  virtual const std::vector<std::unique_ptr<CMenuEntry>>& GetChildren() const { return children_; }
  virtual void AddChild(std::unique_ptr<CMenuEntry> child);

 protected:
  // The layout names of the menu's children in document order; false when there are none to read.
  bool ChildNames(std::list<std::string>& names);
  // The child entry the factory makes of a layout item; null for none.
  std::unique_ptr<CMenuEntry> MakeChild(const std::string& item, int& typeId);
  // The menus whose children are being made on this thread, outermost first.
  static std::vector<std::string>& MenusBeingBuilt();
  std::vector<std::unique_ptr<CMenuEntry>>& Children() { return children_; }

 private:
  std::vector<std::unique_ptr<CMenuEntry>> children_;
  std::u16string title_;
};

}  // namespace Qvpf
