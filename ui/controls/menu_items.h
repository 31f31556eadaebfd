// The menu entries of features, made by the control factory through its maker table: a list of a
// feature's options (CMenuItems), an item that runs the feature's "*Action:" (CMenuAction), a
// separator, and the context menu of controls with a help topic with its help and version items.
//
// - CMenuItems: one item per option that is not hidden, the current one checked; where the user may
//   not change settings every other option is greyed, and a dimmed feature greys them all. Choosing
//   an item selects that visible option through the rules (with their messages) and, when it is now
//   current, runs the option's own action. The page refresh is posted by whoever opened the menu.
// - CMenuAction: one item with the feature's caption; an "OpenDialog" or "OpenMenu" action adds the
//   button suffix (string 4) to it. Choosing it opens an "OpenDialog" target.
// - CMenuActionHelp: shows the help file at the topic of the control that opened the menu; an empty
//   topic shows nothing. CMenuAction_OpenVersions never carries the suffix.
// - CContextMenu: the items of its layout by feature ("Help" and "ContextHelp" the help item,
//   "OpenVersions" the version item, others actions) and separators, never two in a row. Items of
//   features the rules hide are left out.
#pragma once

#include <memory>
#include <string>

#include "ui/core/ctrlbase/menu_entry.h"

namespace Qvpf {

class CMenuItems : public CMenuEntry {
 public:
  CMenuItems(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, UINT firstCommandId)
      : CMenuEntry(context, dataMgr, dialog, std::move(layoutName), firstCommandId, 0) {}
  ~CMenuItems() override;

  int BuildMenu() override;
  bool OnMenuCommand(UINT commandId) override;
  void BuildItems() override;

  // The display name of option entry `index`.
  virtual std::u16string GetItemText(unsigned index);
  virtual bool HasSeparatorAfter(unsigned) { return false; }
  // The position of a command's option among the listed ones.
  virtual unsigned IndexFromCommand(UINT commandId) { return commandId - GetFirstCommandId(); }
};

class CMenuAction : public CMenuEntry {
 public:
  CMenuAction(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, UINT firstCommandId)
      : CMenuEntry(context, dataMgr, dialog, std::move(layoutName), firstCommandId, 0) {}
  ~CMenuAction() override;

  int BuildMenu() override;
  bool OnMenuCommand(UINT commandId) override;
  void BuildItems() override;

  virtual std::u16string GetItemText() { return GetDisplayText(); }
  virtual UINT GetItemState() { return StateToMenuState(GetDspState()); }
};

class CMenuActionHelp : public CMenuAction {
 public:
  CMenuActionHelp(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
                  UINT firstCommandId, std::string helpTopic)
      : CMenuAction(context, dataMgr, dialog, std::move(layoutName), firstCommandId), helpTopic_(std::move(helpTopic)) {}
  ~CMenuActionHelp() override;

  bool OnMenuCommand(UINT commandId) override;

  const std::string& GetHelpTopicOfMenu() const { return helpTopic_; }

 private:
  std::string helpTopic_;
};

class CMenuAction_OpenVersions : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;

  // The caption alone: the suffix the action would add is dropped.
  std::u16string GetDisplayText() override;
};

class CMenuSeparator : public CMenuEntry {
 public:
  CMenuSeparator(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
                 UINT firstCommandId)
      : CMenuEntry(context, dataMgr, dialog, std::move(layoutName), firstCommandId, 0) {}
  ~CMenuSeparator() override;

  int BuildMenu() override;
  void BuildItems() override;
};

class CContextMenu : public CMenu {
 public:
  CContextMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
               UINT firstCommandId, std::string helpTopic)
      : CMenu(context, dataMgr, dialog, std::move(layoutName), firstCommandId), helpTopic_(std::move(helpTopic)) {}
  ~CContextMenu() override;

  // Only the children: the context menu has no item of its own.
  int BuildMenu() override;
  void BuildChildren() override;

  const std::string& GetHelpTopicOfMenu() const { return helpTopic_; }

 private:
  std::string helpTopic_;
};

// Fills the maker table with the menu classes and the named menus made of them, and the context
// menu's maker; the tray menu registers itself (RegisterPaperInDeviceMenu). Called by
// RegisterControlClasses.
void RegisterMenuClasses();

}  // namespace Qvpf
