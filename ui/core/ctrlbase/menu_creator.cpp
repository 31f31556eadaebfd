#include "ui/core/ctrlbase/menu_creator.h"

#include <vector>

#include "framework/constraints/cst_handler.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/named_menus.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

std::string CMenuCreator::ItemFeature(const std::string& item) {
  std::string feature;
  if (!dataMgr_ || !dataMgr_->GetFeature(item, feature)) feature.clear();
  return feature;
}

std::unique_ptr<CMenuEntry> CMenuCreator::CreateMenu(HWND owner, int typeId, const std::string& item,
                                                    UINT firstCommandId) {
  auto entry = CreateNamedMenu(owner, typeId, item, firstCommandId);
  if (!entry) entry = CreateMenuByType(owner, typeId, item, firstCommandId);
  if (entry) entry->BuildMenu();
  return entry;
}

std::unique_ptr<CMenu> CMenuCreator::CreateContextMenu(HWND owner, const std::string& layoutName,
                                                      const std::string& helpTopic) {
  ContextMenuMaker maker = FindContextMenuMaker();
  if (!maker) return nullptr;
  auto menu = maker(context_, dataMgr_, owner, layoutName, 1, helpTopic);
  if (menu) menu->BuildMenu();
  return menu;
}

std::unique_ptr<CMenuEntry> CMenuCreator::CreateMenuByType(HWND owner, int typeId, const std::string& item,
                                                          UINT firstCommandId) {
  switch (typeId) {
    case kLayoutTypeMenu: return std::make_unique<CMenu>(context_, dataMgr_, owner, item, firstCommandId);
    case kLayoutTypeMenuItem: {
      if (!dataMgr_) return nullptr;
      const std::string feature = ItemFeature(item);
      if (dataMgr_->GetFeatureState(feature) == kCstLevelHide) return nullptr;
      std::vector<std::string> action;
      const bool acts = dataMgr_->GetFeatureKeyword(feature, "*Action:", action) == S_OK;
      return MakeNamedMenu(acts ? "CMenuAction" : "CMenuItems", context_, dataMgr_, owner, item, firstCommandId);
    }
    case kLayoutTypeMenuSeparator:
      return MakeNamedMenu("CMenuSeparator", context_, dataMgr_, owner, item, firstCommandId);
    default: return nullptr;
  }
}

std::unique_ptr<CMenuEntry> CMenuCreator::CreateNamedMenu(HWND owner, int typeId, const std::string& item,
                                                         UINT firstCommandId) {
  if (typeId != kLayoutTypeMenu && typeId != kLayoutTypeMenuItem) return nullptr;
  // A hidden feature's item is left out whatever its name.
  if (typeId == kLayoutTypeMenuItem && (!dataMgr_ || dataMgr_->GetFeatureState(ItemFeature(item)) == kCstLevelHide))
    return nullptr;
  const NamedMenuEntry* entry = FindNamedMenu(typeId, item);
  return entry ? MakeNamedMenu(entry->className, context_, dataMgr_, owner, item, firstCommandId) : nullptr;
}

}  // namespace Qvpf
