// The select-paper menus of the special pages' dialogs, opened by their buttons and paper summaries.
// They follow the same three rules as the paper controls (special_pages_paper_controls.h):
// - In multi-edit a paper list leads with its "NoChange" entry, and "MI_SPNoChange" (shown only then)
//   keeps each page's size, colour and type at once.
// - Choosing a paper, from a list or from the device's trays, switches both tray-8 inserters off.
// - With "CoverOptions" "Both" a cover's paper chosen here is copied to the other cover.
#pragma once

#include <string>

#include "ui/controls/menu_items.h"
#include "ui/controls/menu_paper_in_device.h"

namespace Qvpf {

class CMenu_SPSelectPaper : public CMenu {
 public:
  using CMenu::CMenu;
  // The feature's display name, else the layout item's "Name" text; either in its layout variant.
  std::u16string GetMenuText() override;
};

class CMenuItems_SPPaper : public CMenuItems {
 public:
  // The list of a special-pages paper setting, with its "NoChange" entry first in multi-edit.
  CMenuItems_SPPaper(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
                     UINT firstCommandId);
  ~CMenuItems_SPPaper() override;

  // The entry of the item chosen, then the inserters off and the "Both" copy of a cover's paper.
  bool OnMenuCommand(UINT commandId) override;
  bool IsNoChangeItem(unsigned index);
  bool IsMultiEdit();
};

class CMenuAction_SPNoChange : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  ~CMenuAction_SPNoChange() override;

  // No item unless several pages are edited at once.
  void BuildItems() override;
  // Disabled where settings may not change; checked while size, colour and type are all kept.
  UINT GetItemState() override;
  bool OnMenuCommand(UINT commandId) override;
  bool IsAllNoChange();
  void SetAllNoChange();
};

class CMenuAction_SPTray8Inserter : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  ~CMenuAction_SPTray8Inserter() override;

  // Disabled where settings may not change; otherwise the setting's state, checked while "On".
  UINT GetItemState() override;
  // Switches the inserter on; an inserter already on stays so.
  bool OnMenuCommand(UINT commandId) override;
};

class CMenuItems_SPPaperInDevice : public CMenuItems_PaperInDevice {
 public:
  using CMenuItems_PaperInDevice::CMenuItems_PaperInDevice;
  ~CMenuItems_SPPaperInDevice() override;

  // The back cover's settings for "MI_SPPaperInDevice2nd", the special pages' own for the others.
  void SetTrayFeatureNames() override;
  // Never checked while a paper setting keeps each page's own value.
  bool IsTrayCurrent(const CTrayRecord& tray) override;
  bool OnMenuCommand(UINT commandId) override;
  // The tray's paper for good: nothing kept, the inserter off, both covers under "Both".
  bool ApplyDevicePaper(const CTrayRecord& tray);

 private:
  void UseCover(bool back);
  bool IsBackItem() const;
};

// Puts the menu classes above into the control factory's maker table.
void RegisterSpecialPagesMenuClasses();

}  // namespace Qvpf
