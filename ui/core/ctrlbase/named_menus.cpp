#include "ui/core/ctrlbase/named_menus.h"

#include <unordered_map>

#include "ui/core/ctrlbase/ctrl_makers.h"

namespace Qvpf {

namespace {


template <class T, auto... extra>
std::unique_ptr<CMenuEntry> Menu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner,
                                 const std::string& layoutName, UINT firstCommandId) {
  return std::make_unique<T>(context, dataMgr, owner, layoutName, firstCommandId, extra...);
}

const std::unordered_map<std::string_view, MenuMaker>& MenuMakers() {
  static const std::unordered_map<std::string_view, MenuMaker> makers = {
      {"CMenu_SPSelectPaper", &Menu<CMenu>},
      {"CMenuItems_PaperSize", &Menu<CMenuItems>},
      {"CMenuItems_InputBin", &Menu<CMenuItems>},
      {"CMenuItems_PaperInDevice", &Menu<CMenuItems>},
      {"CMenuItems_SPPaperInDevice", &Menu<CMenuItems>},
      {"CMenuItems_SPPaper", &Menu<CMenuItems>},
      {"CMenuItems_Watermark", &Menu<CMenuItems>},
      {"CMenuAction_TransparencySeparators", &Menu<CMenuAction>},
      {"CMenuAction_MixedSizeSettings", &Menu<CMenuAction>},
      {"CMenuAction_SeparatorsCovers", &Menu<CMenuAction>},
      {"CMenuAction_SPNoChange", &Menu<CMenuAction>},
      {"CMenuAction_SPTray8Inserter", &Menu<CMenuAction>},
      {"CMenuAction_NewWM", &Menu<CMenuAction>},
      {"CMenuAction_EditWM", &Menu<CMenuAction>},
      {"CMenuAction_DelWM", &Menu<CMenuAction>},
  };
  return makers;
}

}  // namespace

std::unique_ptr<CMenuEntry> MakeNamedMenu(std::string_view className, CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                          HWND owner, const std::string& layoutName, UINT firstCommandId) {
  if (MenuMaker registered = FindMenuMaker(className))
    return registered(context, dataMgr, owner, layoutName, firstCommandId);
  const auto& makers = MenuMakers();
  auto found = makers.find(className);
  return found == makers.end() ? nullptr : found->second(context, dataMgr, owner, layoutName, firstCommandId);
}

}  // namespace Qvpf
