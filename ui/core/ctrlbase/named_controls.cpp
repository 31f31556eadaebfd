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
template <class T>
std::unique_ptr<CCtrlBase> Target(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout);
}

template <class T>
std::unique_ptr<CCtrlBase> TargetText(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, 0);
}

template <class T>
std::unique_ptr<CCtrlBase> Summary(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, SummaryTarget(row, a),
                             std::string(row.summary));
}

template <class T>
std::unique_ptr<CCtrlBase> SummaryText(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, SummaryTarget(row, a),
                             std::string(row.summary), 0);
}

template <class T>
std::unique_ptr<CCtrlBase> Direction(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, row.value);
}

template <class T>
std::unique_ptr<CCtrlBase> Decimal3(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.places, row.factor, row.unitConversion);
}

template <class T>
std::unique_ptr<CCtrlBase> Decimal2(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.places, row.factor);
}

template <class T>
std::unique_ptr<CCtrlBase> Context(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.controlContext);
}

template <class T>
std::unique_ptr<CCtrlBase> TargetContext(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, a.controlContext);
}

template <class T>
std::unique_ptr<CCtrlBase> TargetObjects(const Row&, const Args& a) {
  CFavoriteDlgContext* context = FavoriteContext(a);
  if (!context) return nullptr;
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, context->firstObject,
                             context->secondObject);
}

const std::unordered_map<std::string_view, ControlMaker>& ControlMakers() {
  static const std::unordered_map<std::string_view, ControlMaker> makers = {
      {"CActionBitmap_BidiLink", &MakePlain<CActionBitmap_BidiLink>},
      {"CActionBitmap_Corporation", &MakePlain<CActionBitmap_Corporation>},
      {"CActionBitmap_Covers", &MakePlain<CActionBitmap_Covers>},
      {"CActionBitmap_Exceptions", &MakePlain<CActionBitmap_Exceptions>},
      {"CActionBitmap_Inserts", &MakePlain<CActionBitmap_Inserts>},
      {"CBitmapCtrl_CorporationLogo", &MakePlain<CBitmapCtrl_CorporationLogo>},
      {"CBitmapCtrl_CustomFormPreview", &MakePlain<CBitmapCtrl_CustomFormPreview>},
      {"CBitmapCtrl_Favorites", &MakePlain<CBitmapCtrl_Favorites>},
      {"CBitmapCtrl_FinisherSummaryA", &MakePlain<CBitmapCtrl_FinisherSummaryA>},
      {"CBitmapCtrl_FinisherSummaryB", &MakePlain<CBitmapCtrl_FinisherSummaryB>},
      {"CBitmapCtrl_ImageSettingsPreview", &MakePlain<CBitmapCtrl_ImageSettingsPreview>},
      {"CBitmapCtrl_ImageTypePreview", &MakePlain<CBitmapCtrl_ImageTypePreview>},
      {"CBitmapCtrl_Indicator", &MakePlain<CBitmapCtrl_Indicator>},
      {"CBitmapCtrl_Lightness", &MakePlain<CBitmapCtrl_Lightness>},
      {"CBitmapCtrl_MixBitmap", &MakePlain<CBitmapCtrl_MixBitmap>},
      {"CBitmapCtrl_MixBitmap_QNT", &MakePlain<CBitmapCtrl_MixBitmap_QNT>},
      {"CBitmapCtrl_MixBitmap_Second", &MakePlain<CBitmapCtrl_MixBitmap_Second>},
      {"CBitmapCtrl_NupBooklet", &MakePlain<CBitmapCtrl_NupBooklet>},
      {"CBitmapCtrl_OutputColor", &MakePlain<CBitmapCtrl_OutputColor>},
      {"CBitmapCtrl_WatermarkPreview", &MakePlain<CBitmapCtrl_WatermarkPreview>},
      {"CButtonSummary", &SummaryText<CButtonSummary>},
      {"CButton_AddSPPages", &Target<CButton_AddSPPages>},
      {"CButton_BrowseForm", &Target<CButton_BrowseForm>},
      {"CButton_BrowseProFile", &Target<CButton_BrowseProFile>},
      {"CButton_CustomFormCancel", &Target<CButton_CustomFormCancel>},
      {"CButton_CustomFormOK", &Target<CButton_CustomFormOK>},
      {"CButton_DOT", &TargetText<CButton_DOT>},
      {"CButton_DefaultAccounting", &Target<CButton_DefaultAccounting>},
      {"CButton_DefaultColor", &Target<CButton_DefaultColor>},
      {"CButton_DefaultLayoutWatermark", &Target<CButton_DefaultLayoutWatermark>},
      {"CButton_DefaultOptions", &Target<CButton_DefaultOptions>},
      {"CButton_DefaultPaperOutput", &Target<CButton_DefaultPaperOutput>},
      {"CButton_DefaultProFile", &Target<CButton_DefaultProFile>},
      {"CButton_DefaultSPPaper", &Target<CButton_DefaultSPPaper>},
      {"CButton_DefaultT014", &Target<CButton_DefaultT014>},
      {"CButton_DefaultWatermark", &Target<CButton_DefaultWatermark>},
      {"CButton_DelWM", &Target<CButton_DelWM>},
      {"CButton_DeleteCustomForm", &Target<CButton_DeleteCustomForm>},
      {"CButton_DeleteSetting", &TargetObjects<CButton_DeleteSetting>},
      {"CButton_EditWM", &Target<CButton_EditWM>},
      {"CButton_EmailAddressOk", &Target<CButton_EmailAddressOk>},
      {"CButton_EnterUserDetailsOk", &Target<CButton_EnterUserDetailsOk>},
      {"CButton_ExecuteWebSite", &Target<CButton_ExecuteWebSite>},
      {"CButton_FavoriteDelete", &TargetContext<CButton_FavoriteDelete>},
      {"CButton_FavoriteDown", &TargetContext<CButton_FavoriteDown>},
      {"CButton_FavoriteFileRead", &TargetContext<CButton_FavoriteFileRead>},
      {"CButton_FavoriteOk_PS", &Target<CButton_FavoriteOk_PS>},
      {"CButton_FavoriteUp", &TargetContext<CButton_FavoriteUp>},
      {"CButton_FaxExeTool", &Target<CButton_FaxExeTool>},
      {"CButton_GetprinterInfomation", &Target<CButton_GetprinterInfomation>},
      {"CButton_JobType", &Target<CButton_JobType>},
      {"CButton_NewWM", &Target<CButton_NewWM>},
      {"CButton_OpenBookletFinishing", &Target<CButton_OpenBookletFinishing>},
      {"CButton_OpenEditSetting", &Target<CButton_OpenEditSetting>},
      {"CButton_OpenFavoriteFileSave", &TargetContext<CButton_OpenFavoriteFileSave>},
      {"CButton_OpenLoadSetting", &Target<CButton_OpenLoadSetting>},
      {"CButton_OpenRegisterForm", &Target<CButton_OpenRegisterForm>},
      {"CButton_OpenSaveSetting", &Target<CButton_OpenSaveSetting>},
      {"CButton_OpenSelectBitmap", &Target<CButton_OpenSelectBitmap>},
      {"CButton_OpenSigmarkSettings", &Target<CButton_OpenSigmarkSettings>},
      {"CButton_OpenStampColor", &Target<CButton_OpenStampColor>},
      {"CButton_OpenStampFont", &Target<CButton_OpenStampFont>},
      {"CButton_PrintPosition_Default", &TargetText<CButton_PrintPosition_Default>},
      {"CButton_PrinterStatus", &Target<CButton_PrinterStatus>},
      {"CButton_SPSelectPaper", &Summary<CButton_SPSelectPaper>},
      {"CButton_SP_AddCovers", &Target<CButton_SP_AddCovers>},
      {"CButton_SP_AddExceptions", &Target<CButton_SP_AddExceptions>},
      {"CButton_SP_AddInserts", &Target<CButton_SP_AddInserts>},
      {"CButton_SP_Delete", &Target<CButton_SP_Delete>},
      {"CButton_SP_DeleteAll", &Target<CButton_SP_DeleteAll>},
      {"CButton_SP_Edit", &Target<CButton_SP_Edit>},
      {"CButton_SP_Help", &Target<CButton_SP_Help>},
      {"CButton_SP_Move", &Direction<CButton_SP_Move>},
      {"CButton_SP_Undo", &Target<CButton_SP_Undo>},
      {"CButton_SaveCustomForm", &Target<CButton_SaveCustomForm>},
      {"CButton_SelectPaper", &Summary<CButton_SelectPaper>},
      {"CButton_URLOk", &Target<CButton_URLOk>},
      {"CCheckBox_AddCustomForm", &MakePlain<CCheckBox_AddCustomForm>},
      {"CCheckBox_ApplicationZoom", &MakePlain<CCheckBox_ApplicationZoom>},
      {"CCheckBox_HFFontBoldItalic", &MakePlain<CCheckBox_HFFontBoldItalic>},
      {"CCheckBox_ShareCustomForm", &MakePlain<CCheckBox_ShareCustomForm>},
      {"CCheckBox_TonerSave", &MakePlain<CCheckBox_TonerSave>},
      {"CCheckBox_TrimWidth", &MakePlain<CCheckBox_TrimWidth>},
      {"CEditBoxMBCS_DocName", &MakePlain<CEditBoxMBCS_DocName>},
      {"CEditBoxSBCS", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_AccountID_Popup", &MakePlain<CEditBox_AccountID_Popup>},
      {"CEditBox_AppZoomValue", &MakePlain<CEditBox_AppZoomValue>},
      {"CEditBox_ApplicationZoom", &MakePlain<CEditBox_ApplicationZoom>},
      {"CEditBox_BillingID", &MakePlain<CEditBox_BillingID>},
      {"CEditBox_BillingIDPassword", &MakePlain<CEditBox_BillingIDPassword>},
      {"CEditBox_BillingID_Popup", &MakePlain<CEditBox_BillingID_Popup>},
      {"CEditBox_CommentEdit", &Context<CEditBox_CommentEdit>},
      {"CEditBox_CommentSave", &MakePlain<CEditBox_CommentSave>},
      {"CEditBox_CustomFormName", &MakePlain<CEditBox_CustomFormName>},
      {"CEditBox_EmailAddress", &MakePlain<CEditBox_EmailAddress>},
      {"CEditBox_FinishingSummary", &MakePlain<CEditBox_FinishingSummary>},
      {"CEditBox_FormFolder", &MakePlain<CEditBox_FormFolder>},
      {"CEditBox_FormName", &MakePlain<CEditBox_FormName>},
      {"CEditBox_FormOverlayName", &MakePlain<CEditBox_FormOverlayName>},
      {"CEditBox_ImageShiftSummary", &MakePlain<CEditBox_ImageShiftSummary>},
      {"CEditBox_JobOwnerNamePassword", &MakePlain<CEditBox_JobOwnerNamePassword>},
      {"CEditBox_JobOwnerName_Init", &MakePlain<CEditBox_JobOwnerName_Init>},
      {"CEditBox_JobOwnerName_Popup", &MakePlain<CEditBox_JobOwnerName_Popup>},
      {"CEditBox_MailBoxNumber", &MakePlain<CEditBox_MailBoxNumber>},
      {"CEditBox_Pages", &MakePlain<CEditBox_Pages>},
      {"CEditBox_PaperSummary", &MakePlain<CEditBox_PaperSummary>},
      {"CEditBox_SPPaperSummary", &MakePlain<CEditBox_SPPaperSummary>},
      {"CEditBox_SecurePrintPasscode", &MakePlain<CEditBox_SecurePrintPasscode>},
      {"CEditBox_SecurePrintUserID", &MakePlain<CEditBox_SecurePrintUserID>},
      {"CEditBox_SeparatorLocations", &MakePlain<CEditBox_SeparatorLocations>},
      {"CEditBox_SettingName", &Context<CEditBox_SettingName>},
      {"CEditBox_SheetsPerSubsets", &MakePlain<CEditBox_SheetsPerSubsets>},
      {"CEditBox_URL", &MakePlain<CEditBox_URL>},
      {"CEditBox_WatermarkSummary", &MakePlain<CEditBox_WatermarkSummary>},
      {"CEditBox_WmName", &MakePlain<CEditBox_WmName>},
      {"CEdit_ADCResult", &MakePlain<CEdit_ADCResult>},
      {"CFinishingBitmap", &MakePlain<CFinishingBitmap>},
      {"CListBox_FavoriteList", &Context<CListBox_FavoriteList>},
      {"CListBox_GraphicsMode", &MakePlain<CListBox_GraphicsMode>},
      {"CListBox_HFPrintedItems", &MakePlain<CListBox_HFPrintedItems>},
      {"CListBox_ImageType", &MakePlain<CListBox_ImageType>},
      {"CListBox_MarginsEntry", &MakePlain<CListBox_MarginsEntry>},
      {"CListBox_OptionList", &MakePlain<CListBox_OptionList>},
      {"CListBox_WaterMark", &MakePlain<CListBox_WaterMark>},
      {"CListView_FormList", &MakePlain<CListView_FormList>},
      {"CListView_SP_Summary", &MakePlain<CListView_SP_Summary>},
      {"CRadioButtons_BiDirectionalCommunication", &MakePlain<CRadioButtons_BiDirectionalCommunication>},
      {"CRadioButtons_BookletCreationUnits", &MakePlain<CRadioButtons_BookletCreationUnits>},
      {"CRadioButtons_BookletFinishing", &MakePlain<CRadioButtons_BookletFinishing>},
      {"CRadioButtons_BookletFinishingUnits", &MakePlain<CRadioButtons_BookletFinishingUnits>},
      {"CRadioButtons_CreepSettingUnits", &MakePlain<CRadioButtons_CreepSettingUnits>},
      {"CRadioButtons_Divide", &MakePlain<CRadioButtons_Divide>},
      {"CRadioButtons_FoldingType", &MakePlain<CRadioButtons_FoldingType>},
      {"CRadioButtons_PageLayout", &MakePlain<CRadioButtons_PageLayout>},
      {"CRadioButtons_PageLayoutQNT", &MakePlain<CRadioButtons_PageLayoutQNT>},
      {"CRadioButtons_PrintPositionUnits", &MakePlain<CRadioButtons_PrintPositionUnits>},
      {"CRadioButtons_ProFileSettings", &MakePlain<CRadioButtons_ProFileSettings>},
      {"CRadioButtons_TabMarginShiftUnits", &MakePlain<CRadioButtons_TabMarginShiftUnits>},
      {"CRadioButtons_Units", &MakePlain<CRadioButtons_Units>},
      {"CRadioButtons_WmPosition", &MakePlain<CRadioButtons_WmPosition>},
      {"CSelectOptionBitmap_NoChange", &MakePlain<CSelectOptionBitmap_NoChange>},
      {"CSliderCtrl_AppZoomValue", &MakePlain<CSliderCtrl_AppZoomValue>},
      {"CSpinEditBox_CenterMarginWidth", &MakePlain<CSpinEditBox_CenterMarginWidth>},
      {"CSpinEditBox_Copies", &MakePlain<CSpinEditBox_Copies>},
      {"CSpinEditBox_CreepMarginSize", &Decimal2<CSpinEditBox_CreepMarginSize>},
      {"CSpinEditBox_Decimal", &Decimal3<CSpinEditBox_Decimal>},
      {"CSpinEditBox_Decimal_CustomForm", &Decimal2<CSpinEditBox_Decimal_CustomForm>},
      {"CSpinEditBox_Density", &MakePlain<CSpinEditBox_Density>},
      {"CSpinEditBox_MarginBottom", &Decimal2<CSpinEditBox_MarginBottom>},
      {"CSpinEditBox_MarginLeft", &Decimal2<CSpinEditBox_MarginLeft>},
      {"CSpinEditBox_MarginRight", &Decimal2<CSpinEditBox_MarginRight>},
      {"CSpinEditBox_MarginTop", &Decimal2<CSpinEditBox_MarginTop>},
      {"CSpinEditBox_SheetsPerSubsets", &MakePlain<CSpinEditBox_SheetsPerSubsets>},
      {"CSpinEditBox_TabMarginShiftValue", &Decimal2<CSpinEditBox_TabMarginShiftValue>},
      {"CSpinEditBox_TrimWidth", &Decimal2<CSpinEditBox_TrimWidth>},
      {"CStaticTextTitle_FoldingType", &Target<CStaticTextTitle_FoldingType>},
      {"CStaticText_BookletCreationUnits", &Target<CStaticText_BookletCreationUnits>},
      {"CStaticText_BookletFinishingUnits", &Target<CStaticText_BookletFinishingUnits>},
      {"CStaticText_CenterMarginInfo", &Target<CStaticText_CenterMarginInfo>},
      {"CStaticText_DisplayTrimWidth", &Target<CStaticText_DisplayTrimWidth>},
      {"CStaticText_Favorites", &Target<CStaticText_Favorites>},
      {"CStaticText_FormInfo", &Target<CStaticText_FormInfo>},
      {"CStaticText_FormSizeInfo", &Target<CStaticText_FormSizeInfo>},
      {"CStaticText_Info", &TargetText<CStaticText_Info>},
      {"CStaticText_MixPageInfo", &Target<CStaticText_MixPageInfo>},
      {"CStaticText_MixPageSize", &Target<CStaticText_MixPageSize>},
      {"CStaticText_OutputBin", &Target<CStaticText_OutputBin>},
      {"CStaticText_PrintPositionUnits", &Target<CStaticText_PrintPositionUnits>},
      {"CStaticText_ProductName", &Target<CStaticText_ProductName>},
      {"CStaticText_TabMarginShiftUnitsText", &Target<CStaticText_TabMarginShiftUnitsText>},
      {"CStaticText_TrimmingSize", &Target<CStaticText_TrimmingSize>},
      {"CStaticText_Units", &Target<CStaticText_Units>},
      {"CStaticText_VersionInfo", &Target<CStaticText_VersionInfo>},
      {"CStaticText_ZoomInfo_AdvancePaperSelection", &Target<CStaticText_ZoomInfo_AdvancePaperSelection>},
      {"CTreeView_Favorite", &Context<CTreeView_Favorite>},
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

CEditBox_PaperSummary::CEditBox_PaperSummary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                             std::string layoutName)
    : CEditBox_Summary(context, dataMgr, parent, std::move(layoutName)),
      inputBin_(CreateDspInfo(dataMgr, "InputBin", nullptr)) {}

CSpinEditBox_Decimal_CustomForm::CSpinEditBox_Decimal_CustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                                 HWND parent, std::string layoutName, int decimalPlaces,
                                                                 int scaleFactor)
    : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true),
      forms_(SharedForms(dataMgr)) {}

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
