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
using ControlMaker = std::unique_ptr<CCtrlBase> (*)(const Row&, const Args&);

// A summary button's target: the row's literal, else the page's own layout.
std::string SummaryTarget(const Row& row, const Args& a) {
  return row.target.empty() ? a.pageLayout : std::string(row.target);
}

CFavoriteDlgContext* FavoriteContext(const Args& a) { return static_cast<CFavoriteDlgContext*>(a.controlContext); }

// One maker per constructor shape.
template <class T>
std::unique_ptr<CCtrlBase> Plain(const Row&, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName);
}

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
std::unique_ptr<CCtrlBase> AutoEntry(const Row& row, const Args& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.value);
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
std::unique_ptr<CCtrlBase> Objects(const Row&, const Args& a) {
  CFavoriteDlgContext* context = FavoriteContext(a);
  if (!context) return nullptr;
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, context->firstObject, context->secondObject);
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
      {"CActionBitmap_BidiLink", &Plain<CActionBitmap_BidiLink>},
      {"CActionBitmap_Corporation", &Plain<CActionBitmap_Corporation>},
      {"CActionBitmap_Covers", &Plain<CActionBitmap_Covers>},
      {"CActionBitmap_Exceptions", &Plain<CActionBitmap_Exceptions>},
      {"CActionBitmap_Inserts", &Plain<CActionBitmap_Inserts>},
      {"CBitmapCtrl_CorporationLogo", &Plain<CBitmapCtrl_CorporationLogo>},
      {"CBitmapCtrl_CustomFormPreview", &Plain<CBitmapCtrl_CustomFormPreview>},
      {"CBitmapCtrl_Favorites", &Plain<CBitmapCtrl_Favorites>},
      {"CBitmapCtrl_FinisherSummaryA", &Plain<CBitmapCtrl_FinisherSummaryA>},
      {"CBitmapCtrl_FinisherSummaryB", &Plain<CBitmapCtrl_FinisherSummaryB>},
      {"CBitmapCtrl_ImageSettingsPreview", &Plain<CBitmapCtrl_ImageSettingsPreview>},
      {"CBitmapCtrl_ImageTypePreview", &Plain<CBitmapCtrl_ImageTypePreview>},
      {"CBitmapCtrl_Indicator", &Plain<CBitmapCtrl_Indicator>},
      {"CBitmapCtrl_Lightness", &Plain<CBitmapCtrl_Lightness>},
      {"CBitmapCtrl_MixBitmap", &Plain<CBitmapCtrl_MixBitmap>},
      {"CBitmapCtrl_MixBitmap_QNT", &Plain<CBitmapCtrl_MixBitmap_QNT>},
      {"CBitmapCtrl_MixBitmap_Second", &Plain<CBitmapCtrl_MixBitmap_Second>},
      {"CBitmapCtrl_NupBooklet", &Plain<CBitmapCtrl_NupBooklet>},
      {"CBitmapCtrl_OutputColor", &Plain<CBitmapCtrl_OutputColor>},
      {"CBitmapCtrl_WatermarkPreview", &Plain<CBitmapCtrl_WatermarkPreview>},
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
      {"CCheckBox_AddCustomForm", &Plain<CCheckBox_AddCustomForm>},
      {"CCheckBox_ApplicationZoom", &Plain<CCheckBox_ApplicationZoom>},
      {"CCheckBox_HFFontBoldItalic", &Plain<CCheckBox_HFFontBoldItalic>},
      {"CCheckBox_ShareCustomForm", &Plain<CCheckBox_ShareCustomForm>},
      {"CCheckBox_TonerSave", &Plain<CCheckBox_TonerSave>},
      {"CCheckBox_TrimWidth", &Plain<CCheckBox_TrimWidth>},
      {"CComboBox_AccountingSystem", &Plain<CComboBox_AccountingSystem>},
      {"CComboBox_CoverOptions", &Plain<CComboBox_CoverOptions>},
      {"CComboBox_CreepPaperType", &Plain<CComboBox_CreepPaperType>},
      {"CComboBox_Favorite_PS", &Objects<CComboBox_Favorite_PS>},
      {"CComboBox_HFFont", &Plain<CComboBox_HFFont>},
      {"CComboBox_HFFontColor", &Plain<CComboBox_HFFontColor>},
      {"CComboBox_ImageOrder", &Plain<CComboBox_ImageOrder>},
      {"CComboBox_InputBinAndPaperInfo", &AutoEntry<CComboBox_InputBinAndPaperInfo>},
      {"CComboBox_InsertOptions", &Plain<CComboBox_InsertOptions>},
      {"CComboBox_JobType", &Plain<CComboBox_JobType>},
      {"CComboBox_MarginsPaperSize", &Plain<CComboBox_MarginsPaperSize>},
      {"CComboBox_NoChange", &Plain<CComboBox_NoChange>},
      {"CComboBox_OutputColor", &Plain<CComboBox_OutputColor>},
      {"CComboBox_OutputMethod", &Plain<CComboBox_OutputMethod>},
      {"CComboBox_PaperSize", &Plain<CComboBox_PaperSize>},
      {"CComboBox_PaperSizeQNT", &Plain<CComboBox_PaperSizeQNT>},
      {"CComboBox_ProFile", &Plain<CComboBox_ProFile>},
      {"CComboBox_RGBColorCorrection", &Plain<CComboBox_RGBColorCorrection>},
      {"CComboBox_SelectFavoriteName", &Plain<CComboBox_SelectFavoriteName>},
      {"CComboBox_SettingsToChange", &Plain<CComboBox_SettingsToChange>},
      {"CComboBox_SpecifyJobOwnerName", &Plain<CComboBox_SpecifyJobOwnerName>},
      {"CComboBox_TabMarginShift", &Plain<CComboBox_TabMarginShift>},
      {"CComboBox_TonerSave", &Plain<CComboBox_TonerSave>},
      {"CEditBoxMBCS_DocName", &Plain<CEditBoxMBCS_DocName>},
      {"CEditBoxSBCS", &Plain<CEditBoxSBCS>},
      {"CEditBox_AccountID_Popup", &Plain<CEditBox_AccountID_Popup>},
      {"CEditBox_AppZoomValue", &Plain<CEditBox_AppZoomValue>},
      {"CEditBox_ApplicationZoom", &Plain<CEditBox_ApplicationZoom>},
      {"CEditBox_BillingID", &Plain<CEditBox_BillingID>},
      {"CEditBox_BillingIDPassword", &Plain<CEditBox_BillingIDPassword>},
      {"CEditBox_BillingID_Popup", &Plain<CEditBox_BillingID_Popup>},
      {"CEditBox_CommentEdit", &Context<CEditBox_CommentEdit>},
      {"CEditBox_CommentSave", &Plain<CEditBox_CommentSave>},
      {"CEditBox_CustomFormName", &Plain<CEditBox_CustomFormName>},
      {"CEditBox_EmailAddress", &Plain<CEditBox_EmailAddress>},
      {"CEditBox_FinishingSummary", &Plain<CEditBox_FinishingSummary>},
      {"CEditBox_FormFolder", &Plain<CEditBox_FormFolder>},
      {"CEditBox_FormName", &Plain<CEditBox_FormName>},
      {"CEditBox_FormOverlayName", &Plain<CEditBox_FormOverlayName>},
      {"CEditBox_ImageShiftSummary", &Plain<CEditBox_ImageShiftSummary>},
      {"CEditBox_JobOwnerNamePassword", &Plain<CEditBox_JobOwnerNamePassword>},
      {"CEditBox_JobOwnerName_Init", &Plain<CEditBox_JobOwnerName_Init>},
      {"CEditBox_JobOwnerName_Popup", &Plain<CEditBox_JobOwnerName_Popup>},
      {"CEditBox_MailBoxNumber", &Plain<CEditBox_MailBoxNumber>},
      {"CEditBox_Pages", &Plain<CEditBox_Pages>},
      {"CEditBox_PaperSummary", &Plain<CEditBox_PaperSummary>},
      {"CEditBox_SPPaperSummary", &Plain<CEditBox_SPPaperSummary>},
      {"CEditBox_SecurePrintPasscode", &Plain<CEditBox_SecurePrintPasscode>},
      {"CEditBox_SecurePrintUserID", &Plain<CEditBox_SecurePrintUserID>},
      {"CEditBox_SeparatorLocations", &Plain<CEditBox_SeparatorLocations>},
      {"CEditBox_SettingName", &Context<CEditBox_SettingName>},
      {"CEditBox_SheetsPerSubsets", &Plain<CEditBox_SheetsPerSubsets>},
      {"CEditBox_URL", &Plain<CEditBox_URL>},
      {"CEditBox_WatermarkSummary", &Plain<CEditBox_WatermarkSummary>},
      {"CEditBox_WmName", &Plain<CEditBox_WmName>},
      {"CEditComboBox_Favoriate_PCLQNT", &Plain<CEditComboBox_Favoriate_PCLQNT>},
      {"CEditComboBox_Favorite_PS", &Objects<CEditComboBox_Favorite_PS>},
      {"CEditComboBox_FontSize", &Plain<CEditComboBox_FontSize>},
      {"CEditComboBox_HFFontSize", &Plain<CEditComboBox_HFFontSize>},
      {"CEdit_ADCResult", &Plain<CEdit_ADCResult>},
      {"CFinishingBitmap", &Plain<CFinishingBitmap>},
      {"CIconicComboBox_ImageOrder", &Plain<CIconicComboBox_ImageOrder>},
      {"CIconicComboBox_PosterMode", &Plain<CIconicComboBox_PosterMode>},
      {"CListBox_FavoriteList", &Context<CListBox_FavoriteList>},
      {"CListBox_GraphicsMode", &Plain<CListBox_GraphicsMode>},
      {"CListBox_HFPrintedItems", &Plain<CListBox_HFPrintedItems>},
      {"CListBox_ImageType", &Plain<CListBox_ImageType>},
      {"CListBox_MarginsEntry", &Plain<CListBox_MarginsEntry>},
      {"CListBox_OptionList", &Plain<CListBox_OptionList>},
      {"CListBox_WaterMark", &Plain<CListBox_WaterMark>},
      {"CListView_FormList", &Plain<CListView_FormList>},
      {"CListView_SP_Summary", &Plain<CListView_SP_Summary>},
      {"CRadioButtons_BiDirectionalCommunication", &Plain<CRadioButtons_BiDirectionalCommunication>},
      {"CRadioButtons_BookletCreationUnits", &Plain<CRadioButtons_BookletCreationUnits>},
      {"CRadioButtons_BookletFinishing", &Plain<CRadioButtons_BookletFinishing>},
      {"CRadioButtons_BookletFinishingUnits", &Plain<CRadioButtons_BookletFinishingUnits>},
      {"CRadioButtons_CreepSettingUnits", &Plain<CRadioButtons_CreepSettingUnits>},
      {"CRadioButtons_Divide", &Plain<CRadioButtons_Divide>},
      {"CRadioButtons_FoldingType", &Plain<CRadioButtons_FoldingType>},
      {"CRadioButtons_PageLayout", &Plain<CRadioButtons_PageLayout>},
      {"CRadioButtons_PageLayoutQNT", &Plain<CRadioButtons_PageLayoutQNT>},
      {"CRadioButtons_PrintPositionUnits", &Plain<CRadioButtons_PrintPositionUnits>},
      {"CRadioButtons_ProFileSettings", &Plain<CRadioButtons_ProFileSettings>},
      {"CRadioButtons_TabMarginShiftUnits", &Plain<CRadioButtons_TabMarginShiftUnits>},
      {"CRadioButtons_Units", &Plain<CRadioButtons_Units>},
      {"CRadioButtons_WmPosition", &Plain<CRadioButtons_WmPosition>},
      {"CSelectOptionBitmap_NoChange", &Plain<CSelectOptionBitmap_NoChange>},
      {"CSliderCtrl_AppZoomValue", &Plain<CSliderCtrl_AppZoomValue>},
      {"CSpinEditBox_CenterMarginWidth", &Plain<CSpinEditBox_CenterMarginWidth>},
      {"CSpinEditBox_Copies", &Plain<CSpinEditBox_Copies>},
      {"CSpinEditBox_CreepMarginSize", &Decimal2<CSpinEditBox_CreepMarginSize>},
      {"CSpinEditBox_Decimal", &Decimal3<CSpinEditBox_Decimal>},
      {"CSpinEditBox_Decimal_CustomForm", &Decimal2<CSpinEditBox_Decimal_CustomForm>},
      {"CSpinEditBox_Density", &Plain<CSpinEditBox_Density>},
      {"CSpinEditBox_MarginBottom", &Decimal2<CSpinEditBox_MarginBottom>},
      {"CSpinEditBox_MarginLeft", &Decimal2<CSpinEditBox_MarginLeft>},
      {"CSpinEditBox_MarginRight", &Decimal2<CSpinEditBox_MarginRight>},
      {"CSpinEditBox_MarginTop", &Decimal2<CSpinEditBox_MarginTop>},
      {"CSpinEditBox_SheetsPerSubsets", &Plain<CSpinEditBox_SheetsPerSubsets>},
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
