#include "ui/core/ctrlbase/named_controls.h"

#include <unordered_map>

#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/form.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

CForm* SharedForms(IDataMgr_UI* dataMgr) { return CForm::GetInstance(dataMgr ? dataMgr->GetModelMgr() : nullptr); }

using Row = CtrlCatalogueEntry;
using Args = NamedCtrlArgs;

// A summary button's target: the row's literal, else the page's own layout.
std::string SummaryTarget(const Row& row, const Args& a) {
  return row.target.empty() ? a.pageLayout : std::string(row.target);
}

CFavoriteDlgContext* FavoriteContext(const Args& a) { return static_cast<CFavoriteDlgContext*>(a.controlContext); }

// One maker per constructor shape.
template <class T, auto... extra>
std::unique_ptr<CCtrlBase> Target(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> Summary(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, SummaryTarget(row, a),
                             std::string(row.summary), extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> Direction(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, row.value, extra...);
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
      {"CButton_AddSPPages", &Target<CButton, 0>},
      {"CButton_BrowseForm", &Target<CButton, 0>},
      {"CButton_BrowseProFile", &Target<CButton, 0>},
      {"CButton_CustomFormCancel", &Target<CButton, 0>},
      {"CButton_CustomFormOK", &Target<CButton, 0>},
      {"CButton_DOT", &Target<CButton_DOT, 0>},
      {"CButton_DefaultAccounting", &Target<CButton, 0>},
      {"CButton_DefaultColor", &Target<CButton, 0>},
      {"CButton_DefaultLayoutWatermark", &Target<CButton, 0>},
      {"CButton_DefaultOptions", &Target<CButton, 0>},
      {"CButton_DefaultPaperOutput", &Target<CButton, 0>},
      {"CButton_DefaultProFile", &Target<CButton, 0>},
      {"CButton_DefaultSPPaper", &Target<CButton, 0>},
      {"CButton_DefaultT014", &Target<CButton, 0>},
      {"CButton_DefaultWatermark", &Target<CButton, 0>},
      {"CButton_DelWM", &Target<CButton, 0>},
      {"CButton_DeleteCustomForm", &Target<CButton_DeleteCustomForm>},
      {"CButton_DeleteSetting", &TargetObjects<CButton_DeleteSetting>},
      {"CButton_EditWM", &Target<CButton, 0>},
      {"CButton_EmailAddressOk", &Target<CButton, 0>},
      {"CButton_EnterUserDetailsOk", &Target<CButton, 0>},
      {"CButton_FavoriteDelete", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FavoriteDown", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FavoriteFileRead", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FavoriteOk_PS", &Target<CButton, 0>},
      {"CButton_FavoriteUp", &TargetContext<CButton_FavoriteBase>},
      {"CButton_FaxExeTool", &Target<CButton, 0>},
      {"CButton_GetprinterInfomation", &Target<CButton, 0>},
      {"CButton_JobType", &Target<CButton_DOT, 0>},
      {"CButton_NewWM", &Target<CButton, 0>},
      {"CButton_OpenBookletFinishing", &Target<CButton, 0>},
      {"CButton_OpenEditSetting", &Target<CButton, 0>},
      {"CButton_OpenFavoriteFileSave", &TargetContext<CButton_FavoriteBase>},
      {"CButton_OpenLoadSetting", &Target<CButton, 0>},
      {"CButton_OpenRegisterForm", &Target<CButton, 0>},
      {"CButton_OpenSaveSetting", &Target<CButton, 0>},
      {"CButton_OpenSelectBitmap", &Target<CButton, 0>},
      {"CButton_OpenSigmarkSettings", &Target<CButton_OpenSigmarkSettings>},
      {"CButton_OpenStampColor", &Target<CButton, 0>},
      {"CButton_OpenStampFont", &Target<CButton, 0>},
      {"CButton_PrintPosition_Default", &Target<CButton, 0>},
      {"CButton_PrinterStatus", &Target<CButton, 0>},
      {"CButton_SPSelectPaper", &Summary<CButtonSummary, 0>},
      {"CButton_SP_AddCovers", &Target<CButton, 0>},
      {"CButton_SP_AddExceptions", &Target<CButton, 0>},
      {"CButton_SP_AddInserts", &Target<CButton, 0>},
      {"CButton_SP_Delete", &Target<CButton, 0>},
      {"CButton_SP_DeleteAll", &Target<CButton, 0>},
      {"CButton_SP_Edit", &Target<CButton_DOT, 0>},
      {"CButton_SP_Help", &Target<CButton, 0>},
      {"CButton_SP_Move", &Direction<CButton_SP_Move>},
      {"CButton_SP_Undo", &Target<CButton, 0>},
      {"CButton_SaveCustomForm", &Target<CButton_SaveCustomForm>},
      {"CButton_SelectPaper", &Summary<CButtonSummary, 0>},
      {"CButton_URLOk", &Target<CButton, 0>},
      {"CCheckBox_AddCustomForm", &MakePlain<CCheckBox_AddCustomForm>},
      {"CCheckBox_ApplicationZoom", &MakePlain<CCheckBox, 0>},
      {"CCheckBox_HFFontBoldItalic", &MakePlain<CCheckBox, 0>},
      {"CCheckBox_ShareCustomForm", &MakePlain<CCheckBox_ShareCustomForm>},
      {"CCheckBox_TonerSave", &MakePlain<CCheckBox, 0>},
      {"CCheckBox_TrimWidth", &MakePlain<CCheckBox, 0>},
      {"CListBox_FavoriteList", &MakeWithControlContext<CListBox_FavoriteList>},
      {"CListBox_GraphicsMode", &MakePlain<CListBox>},
      {"CListBox_HFPrintedItems", &MakePlain<CListBox>},
      {"CListBox_ImageType", &MakePlain<CListBox>},
      {"CListBox_MarginsEntry", &MakePlain<CListBox>},
      {"CListBox_OptionList", &MakePlain<CListBox>},
      {"CListBox_WaterMark", &MakePlain<CListBox>},
      {"CListView_FormList", &MakePlain<CCtrlBase, 3>},
      {"CListView_SP_Summary", &MakePlain<CCtrlBase, 3>},
      {"CRadioButtons_BiDirectionalCommunication", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_BookletCreationUnits", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_BookletFinishing", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_BookletFinishingUnits", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_CreepSettingUnits", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_Divide", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_FoldingType", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_PageLayout", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_PageLayoutQNT", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_PrintPositionUnits", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_ProFileSettings", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_TabMarginShiftUnits", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_Units", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_WmPosition", &MakePlain<CRadioButtons, 3>},
      {"CSliderCtrl_AppZoomValue", &MakePlain<CSliderCtrl>},
      {"CStaticTextTitle_FoldingType", &Target<CStaticTextTitle, 3>},
      {"CStaticText_BookletCreationUnits", &Target<CStaticText, 0>},
      {"CStaticText_BookletFinishingUnits", &Target<CStaticText, 0>},
      {"CStaticText_CenterMarginInfo", &Target<CStaticText, 0>},
      {"CStaticText_DisplayTrimWidth", &Target<CStaticText, 0>},
      {"CStaticText_Favorites", &Target<CStaticTextTitle, 3>},
      {"CStaticText_FormInfo", &Target<CStaticText, 0>},
      {"CStaticText_FormSizeInfo", &Target<CStaticText_FormSizeInfo>},
      {"CStaticText_Info", &Target<CStaticText, 0>},
      {"CStaticText_MixPageInfo", &Target<CStaticText, 0>},
      {"CStaticText_MixPageSize", &Target<CStaticText, 3>},
      {"CStaticText_OutputBin", &Target<CStaticTextDescription>},
      {"CStaticText_PrintPositionUnits", &Target<CStaticText, 0>},
      {"CStaticText_ProductName", &Target<CStaticText, 0>},
      {"CStaticText_TabMarginShiftUnitsText", &Target<CStaticText, 0>},
      {"CStaticText_TrimmingSize", &Target<CStaticText, 0>},
      {"CStaticText_Units", &Target<CStaticText, 0>},
      {"CStaticText_ZoomInfo_AdvancePaperSelection", &Target<CStaticText, 3>},
      {"CTreeView_Favorite", &MakeWithControlContext<CTreeView_Favorite>},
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

CStaticText_FormSizeInfo::CStaticText_FormSizeInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                   std::string layoutName, std::string targetLayout)
    : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
      forms_(SharedForms(dataMgr)) {}

CCheckBox_AddCustomForm::CCheckBox_AddCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                 std::string layoutName)
    : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0), forms_(SharedForms(dataMgr)) {}

CCheckBox_ShareCustomForm::CCheckBox_ShareCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                     std::string layoutName)
    : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0), forms_(SharedForms(dataMgr)) {}

CButton_SaveCustomForm::CButton_SaveCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                               std::string layoutName, std::string targetLayout)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
      forms_(SharedForms(dataMgr)) {}

CButton_DeleteCustomForm::CButton_DeleteCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                   std::string layoutName, std::string targetLayout)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
      forms_(SharedForms(dataMgr)) {}

CButton_OpenSigmarkSettings::CButton_OpenSigmarkSettings(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                         std::string layoutName, std::string targetLayout)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0),
      krw_(std::make_unique<CKrwHandler>(context ? context->Printer() : nullptr,
                                         dataMgr ? dataMgr->GetModelMgr() : nullptr)) {}

}  // namespace Qvpf
