#include "ui/core/ctrlbase/named_menus.h"

#include <unordered_map>

#include "ui/core/ctrlbase/ctrl_makers.h"

namespace Qvpf {

namespace {


template <class T>
std::unique_ptr<CMenuEntry> Menu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner,
                                 const std::string& layoutName, UINT firstCommandId) {
  return std::make_unique<T>(context, dataMgr, owner, layoutName, firstCommandId);
}

const std::unordered_map<std::string_view, MenuMaker>& MenuMakers() {
  static const std::unordered_map<std::string_view, MenuMaker> makers = {
      {"CMenu_SPSelectPaper", &Menu<CMenu_SPSelectPaper>},
      {"CMenuItems_PaperSize", &Menu<CMenuItems_PaperSize>},
      {"CMenuItems_InputBin", &Menu<CMenuItems_InputBin>},
      {"CMenuItems_PaperInDevice", &Menu<CMenuItems_PaperInDevice>},
      {"CMenuItems_SPPaperInDevice", &Menu<CMenuItems_SPPaperInDevice>},
      {"CMenuItems_SPPaper", &Menu<CMenuItems_SPPaper>},
      {"CMenuItems_Watermark", &Menu<CMenuItems_Watermark>},
      {"CMenuAction_TransparencySeparators", &Menu<CMenuAction_TransparencySeparators>},
      {"CMenuAction_MixedSizeSettings", &Menu<CMenuAction_MixedSizeSettings>},
      {"CMenuAction_SeparatorsCovers", &Menu<CMenuAction_SeparatorsCovers>},
      {"CMenuAction_SPNoChange", &Menu<CMenuAction_SPNoChange>},
      {"CMenuAction_SPTray8Inserter", &Menu<CMenuAction_SPTray8Inserter>},
      {"CMenuAction_NewWM", &Menu<CMenuAction_NewWM>},
      {"CMenuAction_EditWM", &Menu<CMenuAction_EditWM>},
      {"CMenuAction_DelWM", &Menu<CMenuAction_DelWM>},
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
