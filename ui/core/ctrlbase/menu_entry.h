// Menu entries: the pop-up menus of buttons and summary boxes, made by the control factory from the
// layout. Each entry is a control of its owner window bound to its feature from construction, and
// hands out command ids from its first one.
//
// Prepare builds what the entry holds: a menu (unless its display state is hidden) its own items and
// then one child entry per item of its layout, in document order, each made by the factory's
// CreateMenu with the next free command id; a list of options one item per option that is not
// hidden; an action entry one item; a separator one separator. The menu window and showing it come
// with the menus themselves. A menu asks for its children through IMenuEntryMaker, which the menu
// creator (menu_creator.h) implements.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

// What a menu asks for its children: one prepared entry per layout item (none for an item that is no
// menu entry, or whose feature the rules hide). A layout name the interpreter does not know throws
// std::invalid_argument.
class CMenuEntry;
class IMenuEntryMaker {
 public:
  virtual ~IMenuEntryMaker() = default;
  virtual std::unique_ptr<CMenuEntry> CreateMenu(HWND owner, int typeId, const std::string& item,
                                                 UINT firstCommandId) = 0;
};

struct CMenuItem {
  UINT commandId = 0;
  std::string option;    // the option a chosen item sets; empty for actions and separators
  std::u16string text;   // what the item shows
  bool separator = false;
};

class CMenuEntry : public CCtrlBase {
 public:
  CMenuEntry(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, std::string layoutName, UINT firstCommandId);

  // `maker` makes the children of a menu.
  virtual void Prepare(IMenuEntryMaker&) { BuildItems(); }
  // Appends this entry's own items, each with the next free command id.
  virtual void BuildItems() {}

  HWND GetOwnerWindow() const { return GetDlgWindow(); }
  UINT GetNextCommandID() const { return nextCommandId_; }
  const std::vector<CMenuItem>& GetItems() const { return items_; }

 protected:
  // A fresh command id.
  UINT TakeCommandID() { return nextCommandId_++; }
  void AddItem(CMenuItem item) { items_.push_back(std::move(item)); }

 private:
  UINT nextCommandId_;
  std::vector<CMenuItem> items_;
};

class CMenu : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;

  // Nothing when hidden; else its items, then its children.
  void Prepare(IMenuEntryMaker& maker) override;
  // One child entry per item of the layout that `maker` makes, in document order.
  virtual void BuildChildren(IMenuEntryMaker& maker);
  // Shows the menu under `anchor` and runs the chosen item; whether an item ran. Showing comes with
  // the menus themselves: until then nothing shows and the answer is false.
  virtual bool TrackBelow(HWND anchor);

  const std::vector<std::unique_ptr<CMenuEntry>>& GetChildren() const { return children_; }

 private:
  std::vector<std::unique_ptr<CMenuEntry>> children_;
};

// One item per option of the feature that is not hidden.
class CMenuItems : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void BuildItems() override;
};

// One item that runs the feature's "*Action:".
class CMenuAction : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void BuildItems() override;
};

class CMenuSeparator : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void BuildItems() override;
};

}  // namespace Qvpf
