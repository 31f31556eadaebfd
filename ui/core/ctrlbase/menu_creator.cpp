/*
 * Turns layout items into built menu entries, trying the named menus first and the layout type
 * second. Building a menu comes back here for its children through CMenu::MakeChild, so CreateMenu
 * and CMenu::BuildChildren recurse down the tree and hand the next free command id along. A
 * control's context menu enters at CCtrlBase::OnContextMenu, which makes, tracks and drops the
 * whole tree in one call.
 */
#include "ui/core/ctrlbase/menu_creator.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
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
  // The answer of BuildMenu is dropped: a hidden menu still comes back, as an entry without items,
  // and CMenu::BuildChildren knows it by its unmoved command id.
  if (entry) entry->BuildMenu();
  return entry;
}

std::unique_ptr<CMenu> CMenuCreator::CreateContextMenu(HWND owner, const std::string& layoutName,
                                                      const std::string& helpTopic) {
  ContextMenuMaker maker = FindContextMenuMaker();
  if (!maker) return nullptr;
  // Ids start at 1 because TrackPopup takes 0 for a dismissed menu.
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
      // CreateNamedMenu answers null for a hidden item as well as for an unlisted name, and
      // CreateMenu then comes here either way. Without this second test a hidden item would return
      // as an action or a list.
      if (dataMgr_->GetFeatureState(feature) == kCstLevelHide) return nullptr;
      std::vector<std::string> action;
      // Only the success of the look-up decides the class; the values read into the vector are not
      // used here.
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

// The two callers of the factory below it: a control's context menu and a menu's children. They
// live here rather than beside their classes, which the factory's menus derive from.

LRESULT CCtrlBase::OnContextMenu(CMsgInfo* message) {
  const std::string topic = GetHelpTopicFor(message);
  if (topic.empty()) return 0;
  std::unique_ptr<CMenu> menu;
  try {
    menu = CMenuCreator(context_, dataMgr_).CreateContextMenu(dialog_, kContextMenuLayout, topic);
  } catch (const std::invalid_argument&) {
    return 0;  // a description without the context menu's layout offers none
  }
  if (!menu) return 0;
  // The halves of LPARAM are signed screen coordinates: a low word of 0xFFF6 is x = -10, a point
  // on a monitor left of the primary one.
  const LPARAM at = message ? message->LParam() : 0;
  return menu->TrackPopup(POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)}) ? 1 : 0;
}

std::unique_ptr<CMenuEntry> CMenu::MakeChild(const std::string& item, int& typeId) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  typeId = dataMgr->GetLayoutTypeID(item);
  // A menu that holds itself (or one of the menus it sits in) would be built for ever.
  const auto& building = MenusBeingBuilt();
  // With A holding B and B holding A, the list is {A, B} when B asks for A, so A is found and
  // refused. The same menu may still appear twice side by side, since its name leaves the list
  // once its children are made.
  if (std::find(building.begin(), building.end(), item) != building.end()) return nullptr;
  return CMenuCreator(GetContext(), dataMgr).CreateMenu(GetDlgWindow(), typeId, item, GetNextCommandId());
}

}  // namespace Qvpf
