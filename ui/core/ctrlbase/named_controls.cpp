#include "ui/core/ctrlbase/named_controls.h"

#include <unordered_map>

#include "framework/description/model/device_model_mgr.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

using Row = CtrlCatalogueEntry;
using Args = NamedCtrlArgs;

// A summary button's target: the row's literal, else the page's own layout.
std::string SummaryTarget(const Row& row, const Args& a) {
  return row.target.empty() ? a.pageLayout : std::string(row.target);
}

CFavoriteDlgContext* FavoriteContext(const Args& a) { return static_cast<CFavoriteDlgContext*>(a.controlContext); }

// One maker per constructor shape.
template <class T, auto... extra>
std::unique_ptr<CCtrlBase> Summary(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, SummaryTarget(row, a),
                             std::string(row.summary), extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> TargetContext(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, a.controlContext, extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> TargetObjects(const Row&, const Args& a) {
  CFavoriteDlgContext* context = FavoriteContext(a);
  if (!context) return nullptr;
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, context->firstObject,
                             context->secondObject, extra...);
}

const std::unordered_map<std::string_view, ControlMaker>& ControlMakers() {
  static const std::unordered_map<std::string_view, ControlMaker> makers = {
      {"CButtonSummary", &Summary<CButtonSummary, 0>},
      {"CButton_AddSPPages", &MakeWithPageLayout<CButton, 0>},
      {"CButton_BrowseForm", &MakeWithPageLayout<CButton, 0>},
      {"CButton_BrowseProFile", &MakeWithPageLayout<CButton, 0>},
      {"CButton_CustomFormCancel", &MakeWithPageLayout<CButton, 0>},
      {"CButton_CustomFormOK", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DOT", &MakeWithPageLayout<CButton_DOT, 0>},
      {"CButton_DefaultAccounting", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultColor", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultLayoutWatermark", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultOptions", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultPaperOutput", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultProFile", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultSPPaper", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultT014", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DefaultWatermark", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DelWM", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DeleteCustomForm", &MakeWithPageLayout<CButton, 0>},
      {"CButton_DeleteSetting", &TargetObjects<CButton_DeleteSetting>},
      {"CButton_EditWM", &MakeWithPageLayout<CButton, 0>},
      {"CButton_EmailAddressOk", &MakeWithPageLayout<CButton, 0>},
      {"CButton_EnterUserDetailsOk", &MakeWithPageLayout<CButton, 0>},
      {"CButton_FavoriteDelete", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FavoriteDown", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FavoriteFileRead", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FavoriteOk_PS", &MakeWithPageLayout<CButton_FavoriteOk_PS, 0>},
      {"CButton_FavoriteUp", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FaxExeTool", &MakeWithPageLayout<CButton, 0>},
      {"CButton_GetprinterInfomation", &MakeWithPageLayout<CButton, 0>},
      {"CButton_JobType", &MakeWithPageLayout<CButton_DOT, 0>},
      {"CButton_NewWM", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenBookletFinishing", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenEditSetting", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenFavoriteFileSave", &TargetContext<CButton_FavoriteBase>},
      {"CButton_OpenLoadSetting", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenRegisterForm", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenSaveSetting", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenSelectBitmap", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenSigmarkSettings", &MakeWithPageLayout<CButton_OpenSigmarkSettings>},
      {"CButton_OpenStampColor", &MakeWithPageLayout<CButton, 0>},
      {"CButton_OpenStampFont", &MakeWithPageLayout<CButton, 0>},
      {"CButton_PrintPosition_Default", &MakeWithPageLayout<CButton, 0>},
      {"CButton_PrinterStatus", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SPSelectPaper", &Summary<CButtonSummary, 0>},
      {"CButton_SP_AddCovers", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SP_AddExceptions", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SP_AddInserts", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SP_Delete", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SP_DeleteAll", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SP_Edit", &MakeWithPageLayout<CButton_DOT, 0>},
      {"CButton_SP_Help", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SP_Undo", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SaveCustomForm", &MakeWithPageLayout<CButton, 0>},
      {"CButton_SelectPaper", &Summary<CButtonSummary, 0>},
      {"CButton_URLOk", &MakeWithPageLayout<CButton, 0>},
  };
  return makers;
}

}  // namespace

std::unique_ptr<CCtrlBase> MakeNamedControl(std::string_view className, const CtrlCatalogueEntry& entry,
                                            const NamedCtrlArgs& args) {
  if (ControlMaker registered = FindControlMaker(className)) return registered(entry, args);
  const auto& makers = ControlMakers();
  auto found = makers.find(className);
  return found == makers.end() ? nullptr : found->second(entry, args);
}

CButton_OpenSigmarkSettings::CButton_OpenSigmarkSettings(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                         std::string layoutName, std::string targetLayout)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
      krw_(std::make_unique<CKrwHandler>(context ? context->Printer() : nullptr,
                                         dataMgr ? dataMgr->GetModelMgr() : nullptr)) {}

LRESULT CButton_OpenSigmarkSettings::OnCommand(CMsgInfo* message) {
  if (krw_ && krw_->ShowSettingsDialog(GetDlgWindow()) == 1 && message) message->PostUpdate();
  return 1;
}

int CButton_OpenSigmarkSettings::GetDisplayState() {
  return krw_ && krw_->IsEnabled() ? CButton::GetDisplayState() : 7;
}

}  // namespace Qvpf
