#include "ui/controls/control_classes.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "ui/controls/adc_controls.h"
#include "ui/controls/adc_info_control.h"
#include "ui/controls/address_controls.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/density_controls.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/fax_image_type.h"
#include "ui/controls/font_controls.h"
#include "ui/controls/form_browse.h"
#include "ui/controls/graphics_controls.h"
#include "ui/controls/image_settings_preview.h"
#include "ui/controls/list_box.h"
#include "ui/controls/list_view.h"
#include "ui/controls/menu_items.h"
#include "ui/controls/menu_paper_in_device.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/controls/named_edit_boxes.h"
#include "ui/controls/preview_bitmaps.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/special_pages_summary_controls.h"
#include "ui/controls/static_text.h"
#include "ui/controls/time_ctrl.h"
#include "ui/controls/tree_view.h"
#include "ui/controls/unit_controls.h"
#include "ui/controls/zoom_info.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/pages/dsp_base.h"

namespace Qvpf {

namespace {

// The decimal boxes: the row's decimals and divisor, with the row's unit flag or a fixed one.
template <class T>
std::unique_ptr<CCtrlBase> MakeDecimal(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.places, row.factor, row.unitConversion);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> MakeDecimalWith(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.places, row.factor, extra...);
}

// The move buttons: the row's value is their direction.
std::unique_ptr<CCtrlBase> MakeMoveButton(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  return std::make_unique<CButton_SP_Move>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, row.value);
}

}  // namespace

void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CComboBox", &MakePlain<CComboBox>},
      {"CIconicComboBox", &MakePlain<CIconicComboBox>},
      {"CEditComboBox", &MakePlain<CEditComboBox>},
      {"CComboBox_AccountingSystem", &MakePlain<CComboBox>},
      {"CComboBox_CoverOptions", &MakePlain<CComboBox>},
      {"CComboBox_CreepPaperType", &MakePlain<CComboBox_CreepPaperType>},
      {"CComboBox_HFFont", &MakePlain<CComboBox_HFFont>},
      {"CComboBox_HFFontColor", &MakePlain<CComboBox_HFFontColor>},
      {"CComboBox_ImageOrder", &MakePlain<CComboBox>},
      {"CComboBox_InsertOptions", &MakePlain<CComboBox>},
      {"CComboBox_JobType", &MakePlain<CComboBox>},
      {"CComboBox_NoChange", &MakePlain<CComboBox>},
      {"CComboBox_OutputColor", &MakePlain<CComboBox>},
      {"CComboBox_OutputMethod", &MakePlain<CComboBox>},
      {"CComboBox_PaperSize", &MakePlain<CComboBox_PaperSize>},
      {"CComboBox_PaperSizeQNT", &MakePlain<CComboBox>},
      {"CComboBox_ProFile", &MakePlain<CComboBox>},
      {"CComboBox_RGBColorCorrection", &MakePlain<CComboBox_RGBColorCorrection>},
      {"CComboBox_SettingsToChange", &MakePlain<CComboBox_SettingsToChange>},
      {"CComboBox_SpecifyJobOwnerName", &MakePlain<CComboBox>},
      {"CComboBox_TabMarginShift", &MakePlain<CComboBox_TabMarginShift>},
      {"CComboBox_TonerSave", &MakePlain<CComboBox_TonerSave>},
      {"CComboBox_InputBinAndPaperInfo", &MakeWithValue<CComboBox_InputBinAndPaperInfo>},
      {"CIconicComboBox_ImageOrder", &MakePlain<CIconicComboBox>},
      {"CIconicComboBox_PosterMode", &MakePlain<CIconicComboBox>},
      {"CEditComboBox_HFFontSize", &MakePlain<CEditComboBox_HFFontSize>},
      {"CEditComboBox_FontSize", &MakePlain<CEditComboBox_FontSize>},
      {"CEditComboBox_Favoriate_PCLQNT", &MakePlain<CEditComboBox_FavoriteLimits>},
      {"CEditComboBox_Favorite_PS", &MakeWithContextObjects<CEditComboBox_Favorite_PS>},
      {"CComboBox_Favorite_PS", &MakeWithContextObjects<CComboBox_Favorite_PS>},
      {"CEditBox", &MakePlain<CEditBox>},
      {"CEditBox_Value", &MakePlain<CEditBox_Value>},
      {"CSpinEditBox", &MakePlain<CSpinEditBox>},
      {"CEditBoxMBCS_DocName", &MakePlain<CEditBoxMBCS>},
      {"CEditBoxSBCS", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_AccountID_Popup", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_AppZoomValue", &MakePlain<CEditBox_AppZoomValue>},
      {"CEditBox_ApplicationZoom", &MakePlain<CEditBox_Value>},
      {"CEditBox_BillingID", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_BillingIDPassword", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_BillingID_Popup", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_CommentEdit", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_CommentSave", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_CustomFormName", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_EmailAddress", &MakePlain<CEditBox_EmailAddress>},
      {"CEditBox_FinishingSummary", &MakePlain<CEditBox_Summary>},
      {"CEditBox_FormFolder", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_FormName", &MakePlain<CEditBox_FormName>},
      {"CEditBox_FormOverlayName", &MakePlain<CEditBox_FormOverlayName>},
      {"CEditBox_ImageShiftSummary", &MakePlain<CEditBox_ImageShiftSummary>},
      {"CEditBox_JobOwnerNamePassword", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_JobOwnerName_Init", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_JobOwnerName_Popup", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_MailBoxNumber", &MakePlain<CEditBox_MailBoxNumber>},
      {"CEditBox_Pages", &MakePlain<CEditBox>},
      {"CEditBox_SPPaperSummary", &MakePlain<CEditBox_Summary>},
      {"CEditBox_SecurePrintPasscode", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_SecurePrintUserID", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_SeparatorLocations", &MakePlain<CEditBoxSBCS>},
      {"CEditBox_SettingName", &MakePlain<CEditBoxMBCS>},
      {"CEditBox_SheetsPerSubsets", &MakePlain<CEditBox_Value>},
      {"CEditBox_URL", &MakePlain<CEditBox_URL>},
      {"CEditBox_WatermarkSummary", &MakePlain<CEditBox_Summary>},
      {"CEditBox_WmName", &MakePlain<CEditBoxMBCS>},
      {"CEdit_ADCResult", &MakePlain<CEdit_ADCResult>},
      {"CSpinEditBox_CenterMarginWidth", &MakePlain<CSpinEditBox_Decimal, 0, 10, true>},
      {"CSpinEditBox_Copies", &MakePlain<CSpinEditBox>},
      {"CSpinEditBox_CreepMarginSize", &MakeDecimalWith<CSpinEditBox_CreepMarginSize, true>},
      {"CSpinEditBox_Decimal", &MakeDecimal<CSpinEditBox_Decimal>},
      {"CSpinEditBox_Decimal_CustomForm", &MakeDecimalWith<CSpinEditBox_Decimal, true>},
      {"CSpinEditBox_Density", &MakePlain<CSpinEditBox_Density>},
      {"CSpinEditBox_TabMarginShiftValue", &MakeDecimalWith<CSpinEditBox_TabMarginShiftValue, true>},
      {"CBitmapCtrl", &MakePlain<CBitmapCtrl>},
      {"CClickBitmap", &MakePlain<CClickBitmap>},
      {"CActionBitmap", &MakePlain<CActionBitmap>},
      {"CSelectOptionBitmap", &MakePlain<CSelectOptionBitmap>},
      {"CActionBitmap_Covers", &MakePlain<CActionBitmap_Covers>},
      {"CActionBitmap_Exceptions", &MakePlain<CActionBitmap_Exceptions>},
      {"CActionBitmap_Inserts", &MakePlain<CActionBitmap_Inserts>},
      {"CBitmapCtrl_CustomFormPreview", &MakePlain<CBitmapCtrl>},
      {"CBitmapCtrl_ImageSettingsPreview", &MakePlain<CBitmapCtrl_ImageSettingsPreview>},
      {"CBitmapCtrl_ImageTypePreview", &MakePlain<CBitmapCtrl_ImageTypePreview>},
      {"CBitmapCtrl_Indicator", &MakePlain<CBitmapCtrl_Indicator>},
      {"CBitmapCtrl_Lightness", &MakePlain<CBitmapCtrl_Lightness>},
      {"CBitmapCtrl_NupBooklet", &MakePlain<CBitmapCtrl_NupBooklet>},
      {"CSelectOptionBitmap_NoChange", &MakePlain<CSelectOptionBitmap>},
      {"CRadioButtons", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_withGroupBox", &MakePlain<CRadioButtons_withGroupBox, 0>},
      {"CRadioButtons_Units", &MakePlain<CRadioButtons_Units, 3>},
      {"CRadioButtons_BiDirectionalCommunication", &MakePlain<CRadioButtons_BiDirectionalCommunication, 3>},
      {"CRadioButtons_BookletCreationUnits", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_BookletFinishing", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_BookletFinishingUnits", &MakePlain<CRadioButtons_BookletFinishingUnits, 3>},
      {"CRadioButtons_CreepSettingUnits", &MakePlain<CRadioButtons_CreepSettingUnits, 3>},
      {"CRadioButtons_Divide", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_FoldingType", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_PageLayout", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_PrintPositionUnits", &MakePlain<CRadioButtons_PrintPositionUnits, 3>},
      {"CRadioButtons_ProFileSettings", &MakePlain<CRadioButtons, 3>},
      {"CRadioButtons_TabMarginShiftUnits", &MakePlain<CRadioButtons_TabMarginShiftUnits, 3>},
      {"CRadioButtons_WmPosition", &MakePlain<CRadioButtons, 3>},
      {"CStaticText", &MakeWithPageLayout<CStaticText, 0>},
      {"CStaticTextWithGroup", &MakeWithPageLayout<CStaticTextWithGroup, 0>},
      {"CStaticTextTitle", &MakeWithPageLayout<CStaticTextTitle, 3>},
      {"CStaticTextDescription", &MakeWithPageLayout<CStaticTextDescription>},
      {"CStaticControl", &MakePlain<CStaticControl>},
      {"CStaticTextTitle_FoldingType", &MakeWithPageLayout<CStaticTextTitle, 3>},
      {"CStaticText_BookletCreationUnits", &MakeWithPageLayout<CStaticText, 0>},
      {"CStaticText_BookletFinishingUnits", &MakeWithPageLayout<CStaticText_BookletFinishingUnits, 0>},
      {"CStaticText_Favorites", &MakeWithPageLayout<CStaticTextTitle, 3>},
      {"CStaticText_FormInfo", &MakeWithPageLayout<CStaticText, 0>},
      {"CStaticText_FormSizeInfo", &MakeWithPageLayout<CStaticText, 0>},
      {"CStaticText_Info", &MakeWithPageLayout<CStaticText, 0>},
      {"CStaticText_MixPageInfo", &MakeWithPageLayout<CStaticText, 0>},
      {"CStaticText_MixPageSize", &MakeWithPageLayout<CStaticText, 3>},
      {"CStaticText_PrintPositionUnits", &MakeWithPageLayout<CStaticText_PrintPositionUnits, 0>},
      {"CStaticText_ProductName", &MakeWithPageLayout<CStaticText_ProductName, 0>},
      {"CStaticText_TabMarginShiftUnitsText", &MakeWithPageLayout<CStaticText_TabMarginShiftUnitsText, 0>},
      {"CStaticText_Units", &MakeWithPageLayout<CStaticText_Units, 0>},
      {"CStaticText_ZoomInfo_AdvancePaperSelection",
       &MakeWithPageLayout<CStaticText_ZoomInfo_AdvancePaperSelection, 3>},
      {"CTimeCtrl", &MakePlain<CTimeCtrl>},
      {"CSliderCtrl", &MakePlain<CSliderCtrl>},
      {"CSliderCtrl_AppZoomValue", &MakePlain<CSliderCtrl_AppZoomValue>},
      {"CCheckBox", &MakePlain<CCheckBox, 0>},
      {"CListBox", &MakePlain<CListBox>},
      {"CTreeView", &MakePlain<CTreeView>},
      {"CCheckBox_AddCustomForm", &MakePlain<CCheckBox, 0>},
      {"CCheckBox_ApplicationZoom", &MakePlain<CCheckBox, 0>},
      {"CCheckBox_HFFontBoldItalic", &MakePlain<CCheckBox_HFFontBoldItalic, 0>},
      {"CCheckBox_ShareCustomForm", &MakePlain<CCheckBox, 0>},
      {"CCheckBox_TonerSave", &MakePlain<CCheckBox_TonerSave, 0>},
      {"CListBox_FavoriteList", &MakePlain<CListBox>},
      {"CListBox_GraphicsMode", &MakePlain<CListBox_GraphicsMode>},
      {"CButton_PrintPosition_Default", &MakeWithPageLayout<CButton_PrintPosition_Default, 0>},
      {"CButton_EmailAddressOk", &MakeWithPageLayout<CButton_EmailAddressOk, 0>},
      {"CButton_URLOk", &MakeWithPageLayout<CButton_URLOk, 0>},
      {"CButton_BrowseForm", &MakeWithPageLayout<CButton_BrowseForm, 0>},
      {"CButton_FaxExeTool", &MakeWithPageLayout<CButton_FaxExeTool, 0>},
      {"CButton_DefaultColor", &MakeWithPageLayout<CButton_DefaultColor, 0>},
      {"CButton_DefaultProFile", &MakeWithPageLayout<CButton_DefaultProFile, 0>},
      {"CListBox_HFPrintedItems", &MakePlain<CListBox_HFPrintedItems>},
      {"CListBox_ImageType", &MakePlain<CListBox_ImageType>},
      {"CListBox_OptionList", &MakePlain<CListBox_OptionList>},
      {"CButton_DefaultOptions", &MakeWithPageLayout<CButton_DefaultOptions, 0>},
      {"CButton_GetprinterInfomation", &MakeWithPageLayout<CButton_GetprinterInfomation, 0>},
      {"CListBox_WaterMark", &MakePlain<CListBox>},
      {"CListView_FormList", &MakePlain<CListView>},
      {"CListView_SP_Summary", &MakePlain<CListView_SP_Summary>},
      {"CButton_SP_AddCovers", &MakeWithPageLayout<CButton_SP_AddCovers>},
      {"CButton_SP_AddExceptions", &MakeWithPageLayout<CButton_SP_AddExceptions>},
      {"CButton_SP_AddInserts", &MakeWithPageLayout<CButton_SP_AddInserts>},
      {"CButton_SP_Delete", &MakeWithPageLayout<CButton_SP_Delete, 0>},
      {"CButton_SP_DeleteAll", &MakeWithPageLayout<CButton_SP_DeleteAll, 0>},
      {"CButton_SP_Edit", &MakeWithPageLayout<CButton_SP_Edit, 0>},
      {"CButton_SP_Help", &MakeWithPageLayout<CButton_SP_Help, 0>},
      {"CButton_SP_Move", &MakeMoveButton},
      {"CButton_SP_Undo", &MakeWithPageLayout<CButton_SP_Undo, 0>},
    };
    for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
    RegisterMenuClasses();
    RegisterPaperInDeviceMenu();
    SetDeviceAutoConfigHook(&RunOpeningAutoConfiguration);
  });
}

}  // namespace Qvpf
