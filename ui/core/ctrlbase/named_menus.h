// The menu entries the control factory makes by name, each over its family with the family's five
// construction arguments. What they list and run comes with the menus themselves; until then they
// prepare as their family. The watermark entries' process-wide watermark list comes with that list.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/ctrlbase/menu_entry.h"

namespace Qvpf {

// The special-pages paper menus of the covers, inserts and exceptions.
class CMenu_SPSelectPaper : public CMenu {
 public:
  using CMenu::CMenu;
};

// The trays as the device reports them. Its texts and list start empty.
class CMenuItems_PaperInDevice : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;

 protected:
  std::u16string trayText_;
  std::u16string sizeText_;
  std::u16string typeText_;
  std::vector<std::string> trays_;
};

class CMenuItems_SPPaperInDevice : public CMenuItems_PaperInDevice {
 public:
  using CMenuItems_PaperInDevice::CMenuItems_PaperInDevice;
};

class CMenuItems_PaperSize : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
};

class CMenuItems_InputBin : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
};

// A special-pages paper choice. Its display info comes from the special-pages list with the
// special pages; until then it lists its feature as any option list does.
class CMenuItems_SPPaper : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
};

class CMenuItems_Watermark : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
};

class CMenuAction_DelWM : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_EditWM : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_MixedSizeSettings : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_NewWM : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_SPNoChange : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_SPTray8Inserter : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_SeparatorsCovers : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

class CMenuAction_TransparencySeparators : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
};

// The menu entry of class `className` with the five menu construction arguments; null for a class
// name that is not a named menu class.
std::unique_ptr<CMenuEntry> MakeNamedMenu(std::string_view className, CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                          HWND owner, const std::string& layoutName, UINT firstCommandId);

}  // namespace Qvpf
