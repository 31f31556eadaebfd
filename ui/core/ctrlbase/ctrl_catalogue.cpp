/*
 * Maps the layout names of particular controls and menu entries to the class names that serve
 * them, as tables built at compile time. Small constexpr builders fill the control rows, and each
 * row carries a tag saying which extra values it holds. A lookup goes by exact name to a row, or
 * to null when the name has none; ChooseNamedClass then turns a control row into a class name,
 * which may depend on a control context or on two settings read through the data manager.
 * DescribeExtras puts the same row's extras into words. Nothing here creates a control, and the
 * tables are constant, so the lookups keep no state between calls.
 */
#include "ui/core/ctrlbase/ctrl_catalogue.h"

#include <algorithm>

#include "framework/constraints/data_mgr_interface.h"

namespace Qvpf {

namespace {

using E = CtrlCatalogueEntry;

// The common builder under the other row builders, setting the four fields that each row has. The
// extras tag decides which of the remaining fields mean something: target and summary for
// kSummary, value for kDirection and kAutoEntry, places, factor and unitConversion for kDecimal. A
// new kind of row needs a tag of its own and a matching case in DescribeExtras, and in
// ChooseNamedClass if its class is conditional.
constexpr E Row(std::string_view name, std::string_view cls, int position, CtrlExtras extras) {
  // The fields not assigned here keep the defaults of CtrlCatalogueEntry. kCatalogue is constexpr,
  // so a scalar field left without any value would stop the table from compiling rather than hold
  // garbage at run time.
  E e;
  // Only views are stored, no copies of the text. The rows pass string literals, which live as
  // long as the process, so names and class names taken from a row stay valid after the lookup; a
  // row built from a temporary string would not have that property.
  e.name = name;
  e.className = cls;
  e.position = position;
  e.extras = extras;
  return e;
}

// For a class that needs nothing beyond its name. ChooseNamedClass answers the row's class
// whatever the settings or the context are, and DescribeExtras answers an empty string.
constexpr E Std(std::string_view name, std::string_view cls, int position) {
  return Row(name, cls, position, CtrlExtras::kNone);
}

// For a button tied to a second control that shows a summary. `target` is the layout the button
// works for and `summary` the layout name of the summary control. The summary names used below are
// rows of this table too: BTN_T006_Watermark names EDT_T006_Watermark, which has its own row at
// the same position. They are plain strings that the compiler does not match up, so renaming a
// summary row means renaming it here as well.
constexpr E Summary(std::string_view name, std::string_view cls, int position, std::string_view target,
                    std::string_view summary) {
  E e = Row(name, cls, position, CtrlExtras::kSummary);
  // An empty target is a legal value and does not mean that the row is incomplete: DescribeExtras
  // words it as the page's own layout.
  e.target = target;
  e.summary = summary;
  return e;
}

// Shared by the builders whose class takes one extra integer. The number alone says nothing about
// its meaning; the tag passed with it does, so a reader of `value` must look at `extras` first. A
// 1 is a direction under kDirection but an Auto-entry flag under kAutoEntry.
constexpr E Valued(std::string_view name, std::string_view cls, int position, CtrlExtras extras, int value) {
  E e = Row(name, cls, position, extras);
  e.value = value;
  return e;
}

// Lets one class serve a pair of opposite buttons. CButton_SP_Move stands in four rows: the two
// IncreasePageOrder buttons carry 0 and the two DecreasePageOrder buttons carry 1. Since the class
// name is the same, swapping the numbers would swap which button of a pair gets which direction,
// with no compile error.
constexpr E Direction(std::string_view name, std::string_view cls, int position, int direction) {
  return Valued(name, cls, position, CtrlExtras::kDirection, direction);
}

// Used for the tray lists of CComboBox_InputBinAndPaperInfo, where one class appears with both
// flag values. CMB_D008_FrontCoverTray, CMB_T016_InputBin and CMB_D066_InputBin are among the rows
// with 1, while the two OHPPaperTray rows, CMB_D009_OHPPaperTray and CMB_D060_OHPPaperTray, have
// 0. A 0 is therefore a deliberate value of this kind of row, not a missing one.
constexpr E AutoEntry(std::string_view name, std::string_view cls, int position, int flag) {
  return Valued(name, cls, position, CtrlExtras::kAutoEntry, flag);
}

// `places` and `factor` are separate because neither follows from the other. The rows pair 1 place
// with factor 10 and 2 places with factor 100, but also 0 places with factor 10, as in
// SPN_D028_MarginShiftSide1. Deriving the factor as a power of ten from the places would give 1
// for that row instead of 10. Unit conversion is off only for the two scale fields of D074.
constexpr E Decimal(std::string_view name, std::string_view cls, int position, int places, int factor,
                    bool unitConversion) {
  // The tag kDecimal is what makes the three fields set below readable to DescribeExtras. It is
  // the same for derived spin boxes such as CSpinEditBox_TrimWidth and CSpinEditBox_MarginLeft, so
  // the tag tells which arguments a class takes and not which class it is.
  E e = Row(name, cls, position, CtrlExtras::kDecimal);
  e.places = places;
  e.factor = factor;
  e.unitConversion = unitConversion;
  return e;
}

// For the favorite controls of D048, whose extra is the control context as a whole. Unlike
// ContextObjects and OnlyWithContext, this tag does not make the class conditional:
// ChooseNamedClass answers the class name even when hasControlContext is false. A caller that
// needs a context for these rows has to see to that itself.
constexpr E WholeContext(std::string_view name, std::string_view cls, int position) {
  return Row(name, cls, position, CtrlExtras::kControlContext);
}

// For controls that take two objects out of the control context instead of the context itself.
// Without a context there is nothing to take them from, so ChooseNamedClass then answers an empty
// name and the generic control is used.
constexpr E ContextObjects(std::string_view name, std::string_view cls, int position) {
  return Row(name, cls, position, CtrlExtras::kContextObjects);
}

// The context decides whether the class is used at all, but it is not described as an argument.
// BTN_D018_SaveSetting is the one row of this kind. ChooseNamedClass treats it exactly like a
// ContextObjects row; the separate tag matters to whoever has to supply the constructor's
// arguments and to DescribeExtras.
constexpr E OnlyWithContext(std::string_view name, std::string_view cls, int position) {
  return Row(name, cls, position, CtrlExtras::kOnlyWithContext);
}

// The class stored here is just the last choice of three. For kBySettings rows ChooseNamedClass
// does not read className but asks MixBitmapClass, so changing the name here alone would alter
// what the catalogue lists and not which class is chosen.
constexpr E MixBitmap(std::string_view name, int position) {
  return Row(name, "CBitmapCtrl_MixBitmap", position, CtrlExtras::kBySettings);
}

// Rows in chain order; the comment before a group is the creator's position. A creator that serves
// several pages keeps their names together; a page split over two creators (paper summaries, zoom
// information, the booklet bitmaps and margins, the brightness family, the transparency trays, the
// creep settings) has its rows under each.
constexpr E kCatalogue[] = {
    // 1
    Std("CMB_D001_AccountingSystem", "CComboBox_AccountingSystem", 1),
    Std("CMB_D001_SpecifyJobOwnerName", "CComboBox_SpecifyJobOwnerName", 1),
    Std("EDT_D001_JobOwnerName", "CEditBox_JobOwnerName_Init", 1),
    Std("EDT_D001_JobOwnerNamePassword", "CEditBox_JobOwnerNamePassword", 1),
    Std("EDT_D001_AccountID", "CEditBoxSBCS", 1),
    Std("EDT_D001_BillingID", "CEditBox_BillingID", 1),
    Std("EDT_D001_BillingIDPassword", "CEditBox_BillingIDPassword", 1),
    Std("BTN_D001_Defaults", "CButton_DefaultAccounting", 1),
    Std("EDT_D030_JobOwnerNamePassword_Popup", "CEditBox_JobOwnerNamePassword", 1),
    Std("EDT_D030_BillingIDPassword_Popup", "CEditBox_BillingIDPassword", 1),
    Std("EDT_D030_JobOwnerName_Popup", "CEditBox_JobOwnerName_Popup", 1),
    Std("EDT_D030_AccountID_Popup", "CEditBox_AccountID_Popup", 1),
    Std("EDT_D030_BillingID_Popup", "CEditBox_BillingID_Popup", 1),
    Std("BTN_D030_OK", "CButton_EnterUserDetailsOk", 1),
    // 2
    Std("EDT_D002_SecurePrintUserID", "CEditBox_SecurePrintUserID", 2),
    Std("EDT_D002_SecurePrintPasscode", "CEditBox_SecurePrintPasscode", 2),
    Std("EDT_D002_RetrieveDocName", "CEditBoxMBCS_DocName", 2),
    Std("EDT_D003_SecurePrintUserID", "CEditBox_SecurePrintUserID", 2),
    Std("EDT_D003_RetrieveDocName", "CEditBoxMBCS_DocName", 2),
    Std("EDT_D004_RetrieveDocName", "CEditBoxMBCS_DocName", 2),
    Std("EDT_D005_RetrieveDocName", "CEditBoxMBCS_DocName", 2),
    Std("EDT_D005_MailboxNumber", "CEditBox_MailBoxNumber", 2),
    Std("EDT_D005_MailboxPassword", "CEditBoxSBCS", 2),
    // 3
    Std("EDT_T003_PaperSummary", "CEditBox_PaperSummary", 3),
    Std("EDT_D007_PaperSummary", "CEditBox_PaperSummary", 3),
    Std("EDT_D009_PaperSummary", "CEditBox_PaperSummary", 3),
    // 4
    Std("EDT_D008_SeparatorLocations", "CEditBox_SeparatorLocations", 4),
    AutoEntry("CMB_D008_FrontCoverTray", "CComboBox_InputBinAndPaperInfo", 4, 1),
    AutoEntry("CMB_D008_BackCoverTray", "CComboBox_InputBinAndPaperInfo", 4, 1),
    AutoEntry("CMB_D008_SeparatorTray", "CComboBox_InputBinAndPaperInfo", 4, 1),
    // 5
    Std("TXT_D010_MixPageSize", "CStaticText_MixPageSize", 5),
    Std("TXT_D010_MixSizeInfo", "CStaticText_MixPageInfo", 5),
    MixBitmap("BMP_D010_MixBitmap", 5),
    // 6
    Std("EDT_D016_SheetsPerSubsets", "CEditBox_SheetsPerSubsets", 6),
    Std("RBN_D016_Units", "CRadioButtons_BookletCreationUnits", 6),
    Std("RBN_D016_Divide", "CRadioButtons_Divide", 6),
    Std("RBN_D016_BookletFinishing", "CRadioButtons_BookletFinishing", 6),
    Std("TXT_D016_CenterMarginsUnit", "CStaticText_BookletCreationUnits", 6),
    Std("EDT_D025_SheetsPerSubsets", "CEditBox_SheetsPerSubsets", 6),
    Std("RBN_D025_Units", "CRadioButtons_BookletFinishingUnits", 6),
    Std("TXT_D025_CenterMarginsUnit", "CStaticText_BookletFinishingUnits", 6),
    Std("RBN_D025_Divide", "CRadioButtons_Divide", 6),
    Std("RBN_D025_BookletFinishing", "CRadioButtons_BookletFinishing", 6),
    // 7
    Std("BMP_D023_INDICATOR", "CBitmapCtrl_Indicator", 7),
    Std("SPN_D023_LowDensity", "CSpinEditBox_Density", 7),
    Std("SPN_D023_MiddleDensity", "CSpinEditBox_Density", 7),
    Std("SPN_D023_HighDensity", "CSpinEditBox_Density", 7),
    // 8
    Std("BTN_C006_Defaults", "CButton_PrintPosition_Default", 8),
    Std("BTN_T005_Defaults", "CButton_PrintPosition_Default", 8),
    Decimal("SPN_D024_LeftRightShift", "CSpinEditBox_Decimal", 8, 1, 10, true),
    Decimal("SPN_D024_UpDownShift", "CSpinEditBox_Decimal", 8, 1, 10, true),
    Std("TXT_D024_LeftRightShift", "CStaticText_PrintPositionUnits", 8),
    Std("TXT_D024_UpDownShift", "CStaticText_PrintPositionUnits", 8),
    Std("RBN_D024_Units", "CRadioButtons_PrintPositionUnits", 8),
    Std("BTN_D024_Defaults", "CButton_PrintPosition_Default", 8),
    // 9
    Std("EDT_D027_EMailAddress", "CEditBox_EmailAddress", 9),
    Std("BTN_D027_OK", "CButton_EmailAddressOk", 9),
    // 10
    Decimal("SPN_D028_MarginShiftSide1", "CSpinEditBox_Decimal", 10, 0, 10, true),
    Decimal("SPN_D028_MarginShiftSide2", "CSpinEditBox_Decimal", 10, 0, 10, true),
    Std("TXT_D028_MarginShiftSide1_Units", "CStaticText_Units", 10),
    Std("TXT_D028_MarginShiftSide2_Units", "CStaticText_Units", 10),
    Std("RBN_D028_Units", "CRadioButtons_Units", 10),
    // 11
    Std("TXT_D029_AboutModelName", "CStaticText_VersionInfo", 11),
    Std("TXT_D029_VersionInfo", "CStaticText_VersionInfo", 11),
    Std("TXT_D029_CommentInfo", "CStaticText_VersionInfo", 11),
    Std("TXT_D029_CopyRightInfo", "CStaticText_VersionInfo", 11),
    Std("BTN_D029_ExecuteWebSite", "CButton_ExecuteWebSite", 11),
    Std("BMP_D029_CORPORATELOGO", "CBitmapCtrl_CorporationLogo", 11),
    // 12
    Std("LST_D032_InstallableOptionList", "CListBox_OptionList", 12),
    Std("ST_D032_ProductName", "CStaticText_ProductName", 12),
    Std("CMB_D032_SettingsToChange", "CComboBox_SettingsToChange", 12),
    Std("BTN_D032_OptionsDefault", "CButton_DefaultOptions", 12),
    // 13
    Std("EDT_T003_FinishingSummary", "CEditBox_FinishingSummary", 13),
    Std("BTN_T003_InvokeEWS", "CButton_PrinterStatus", 13),
    Std("BTN_T003_LoadSetting", "CButton_OpenLoadSetting", 13),
    Summary("BTN_T003_SelectPaper", "CButton_SelectPaper", 13, "TAB_T003_PaperOutput", "EDT_T003_PaperSummary"),
    Std("BMP_T003_Corporation", "CActionBitmap_Corporation", 13),
    Std("BMP_T003_BidiLink", "CActionBitmap_BidiLink", 13),
    Std("CMB_T003_OutputMethod", "CComboBox_OutputMethod", 13),
    Std("CMB_T003_OutputColor", "CComboBox_OutputColor", 13),
    Std("BMP_T003_OutputColor", "CBitmapCtrl_OutputColor", 13),
    Std("BMP_T003_Favorites", "CBitmapCtrl_Favorites", 13),
    Std("TXT_T003_Favorites", "CStaticText_Favorites", 13),
    Std("CMB_T003_SelectFavoriteName", "CComboBox_SelectFavoriteName", 13),
    Std("BTN_T003_SaveSetting", "CButton_OpenSaveSetting", 13),
    Std("BTN_T003_EditSetting", "CButton_OpenEditSetting", 13),
    Std("BMP_T003_SelectFinishingA", "CBitmapCtrl_FinisherSummaryA", 13),
    Std("BMP_T003_SelectFinishingB", "CBitmapCtrl_FinisherSummaryB", 13),
    Summary("BTN_T003_SelectFinishing", "CButtonSummary", 13, "TAB_T003_PaperOutput", "EDT_T003_FinishingSummary"),
    Std("BTN_T003_JobTypeSetup", "CButton_DOT", 13),
    Std("BTN_PaperOutputDefaults", "CButton_DefaultPaperOutput", 13),
    // 14
    Std("EDT_T005_ImageShiftSummary", "CEditBox_ImageShiftSummary", 14),
    Std("SPN_T005_Brightness", "CSpinEditBox_Density", 14),
    Std("EDT_T005_AppZoomValue", "CEditBox_AppZoomValue", 14),
    Std("SLD_T005_AppZoomValue", "CSliderCtrl_AppZoomValue", 14),
    Std("CHK_T005_TonerSave", "CCheckBox_TonerSave", 14),
    Std("CMB_T005_TonerSave", "CComboBox_TonerSave", 14),
    // 15
    Std("CMB_T006_ImageOrder", "CComboBox_ImageOrder", 15),
    Std("BMP_T006_BookletFinishingBitmap", "CBitmapCtrl_NupBooklet", 15),
    Std("EDT_T006_Watermark", "CEditBox_WatermarkSummary", 15),
    Summary("BTN_T006_Watermark", "CButtonSummary", 15, "TAB_T006_LayoutWatermark", "EDT_T006_Watermark"),
    Std("RBN_T006_PageLayout", "CRadioButtons_PageLayout", 15),
    Std("BTN_T006_Defaults", "CButton_DefaultLayoutWatermark", 15),
    Std("BTN_T006_OpenBookletFinishing", "CButton_OpenBookletFinishing", 15),
    // 16
    ContextObjects("CMB_D018_SaveSettingName", "CEditComboBox_Favorite_PS", 16),
    ContextObjects("BTN_D018_DeleteSetting", "CButton_DeleteSetting", 16),
    OnlyWithContext("BTN_D018_SaveSetting", "CButton_FavoriteOk_PS", 16),
    ContextObjects("BTN_D019_DeleteSetting", "CButton_DeleteSetting", 16),
    ContextObjects("CMB_D019_LoadSettingName", "CComboBox_Favorite_PS", 16),
    // 17
    Std("CMB_D022_RGBColorCorrection", "CComboBox_RGBColorCorrection", 17),
    Std("CMB_D022_CMYKColorCorrection", "CComboBox_RGBColorCorrection", 17),
    // 18
    Std("BTN_D026_wmOpenStampColor", "CButton_OpenStampColor", 18),
    Std("BTN_D026_wmOpenStampFont", "CButton_OpenStampFont", 18),
    Std("BTN_D026_wmOpenSelectBitmap", "CButton_OpenSelectBitmap", 18),
    Std("BMP_D026_wmPreviewBitmap", "CBitmapCtrl_WatermarkPreview", 18),
    Decimal("SPN_D026_wmHorizontal", "CSpinEditBox_Decimal", 18, 0, 10, true),
    Decimal("SPN_D026_wmVertical", "CSpinEditBox_Decimal", 18, 0, 10, true),
    Std("RBN_D026_wmPosition", "CRadioButtons_WmPosition", 18),
    Std("EDT_D026_wmName", "CEditBox_WmName", 18),
    Std("EDT_D026_wmText", "CEditBox_WmName", 18),
    Std("BTN_D026_Defaults", "CButton_DefaultWatermark", 18),
    Std("RBN_D026_wmUnits", "CRadioButtons_Units", 18),
    // 19
    Std("BTN_D038_GetPrinterInfomation", "CButton_GetprinterInfomation", 19),
    Std("RBN_D038_BiDirectionalCommunication", "CRadioButtons_BiDirectionalCommunication", 19),
    Std("EDT_D038_ADCResult", "CEdit_ADCResult", 19),
    // 20
    Std("LST_T010_SpecialPagesSummary", "CListView_SP_Summary", 20),
    Std("BTN_T010_SpecialPagesEdit", "CButton_SP_Edit", 20),
    Std("BTN_T010_SpecialPagesDelete", "CButton_SP_Delete", 20),
    Std("BTN_T010_SpecialPagesDeleteAll", "CButton_SP_DeleteAll", 20),
    Direction("BTN_T010_IncreasePageOrder", "CButton_SP_Move", 20, 0),
    Direction("BTN_T010_DecreasePageOrder", "CButton_SP_Move", 20, 1),
    Std("BTN_T010_SpecialPagesUndo", "CButton_SP_Undo", 20),
    Std("BTN_T010_AddCovers", "CButton_SP_AddCovers", 20),
    Std("BTN_T010_AddInserts", "CButton_SP_AddInserts", 20),
    Std("BTN_T010_AddExceptions", "CButton_SP_AddExceptions", 20),
    Std("BMP_T010_AddCovers", "CActionBitmap_Covers", 20),
    Std("BMP_T010_AddInserts", "CActionBitmap_Inserts", 20),
    Std("BMP_T010_AddExceptions", "CActionBitmap_Exceptions", 20),
    Std("BTN_T010_SpecialPagesHelp", "CButton_SP_Help", 20),
    // 21
    Std("EDT_D035_CoverPaperSummary", "CEditBox_SPPaperSummary", 21),
    Std("EDT_D035_JobSettingReferenceSummary", "CEditBox_SPPaperSummary", 21),
    Std("EDT_D035_BackCoverPaperSummary", "CEditBox_SPPaperSummary", 21),
    Summary("BTN_D035_CoverSelectPaper", "CButton_SPSelectPaper", 21, "DLG_D035_AddCovers",
            "EDT_D035_CoverPaperSummary"),
    Summary("BTN_D035_BackCoverSelectPaper", "CButton_SPSelectPaper", 21, "DLG_D035_AddCovers",
            "EDT_D035_BackCoverPaperSummary"),
    Std("BTN_D035_Defaults", "CButton_DefaultSPPaper", 21),
    Std("CMB_D035_CoverOptions", "CComboBox_CoverOptions", 21),
    // 22
    Std("EDT_D036_InsertPaperSummary", "CEditBox_SPPaperSummary", 22),
    Std("EDT_D036_JobSettingReferenceSummary", "CEditBox_SPPaperSummary", 22),
    Std("CMB_D036_InsertOptions", "CComboBox_InsertOptions", 22),
    Std("EDT_D036_InsertPages", "CEditBox_Pages", 22),
    Summary("BTN_D036_InsertSelectPaper", "CButton_SPSelectPaper", 22, "", "EDT_D036_InsertPaperSummary"),
    Std("BTN_D036_OK", "CButton_AddSPPages", 22),
    Std("BTN_D036_Defaults", "CButton_DefaultSPPaper", 22),
    // 23
    Std("EDT_D037_ExceptionPaperSummary", "CEditBox_SPPaperSummary", 23),
    Std("EDT_D037_JobSettingReferenceSummary", "CEditBox_SPPaperSummary", 23),
    Std("EDT_D037_ExceptionPages", "CEditBox_Pages", 23),
    Summary("BTN_D037_ExceptionSelectPaper", "CButton_SPSelectPaper", 23, "DLG_D037_AddExceptions",
            "EDT_D037_ExceptionPaperSummary"),
    Std("BMP_D037_ExceptionDuplex", "CSelectOptionBitmap_NoChange", 23),
    Std("CMB_D037_ExceptionDuplex", "CComboBox_NoChange", 23),
    Std("BTN_D037_OK", "CButton_AddSPPages", 23),
    Std("BTN_D037_Defaults", "CButton_DefaultSPPaper", 23),
    // 24
    Std("BMP_T009_ImageTypePreview", "CBitmapCtrl_ImageTypePreview", 24),
    Std("LST_T009_RGBColorCorrection", "CListBox_GraphicsMode", 24),
    Std("LST_T009_CMYKColorCorrection", "CListBox_GraphicsMode", 24),
    Std("BMP_T011_ImageTypePreview", "CBitmapCtrl_ImageTypePreview", 24),
    Std("BTN_T011_Defaults", "CButton_DefaultColor", 24),
    // 25
    Std("CMB_D007_PaperSize", "CComboBox_PaperSize", 25),
    Std("TXT_D007_ZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", 25),
    // 26
    Decimal("SPN_D034_CustomPageWidth", "CSpinEditBox_Decimal", 26, 1, 10, true),
    Decimal("SPN_D034_CustomPageLength", "CSpinEditBox_Decimal", 26, 1, 10, true),
    Std("TXT_D034_UNITCUSTOMPAGEWIDTH", "CStaticText_Units", 26),
    Std("TXT_D034_UNITCUSTOMPAGELENGTH", "CStaticText_Units", 26),
    Std("RBN_D034_CustomPageUnits", "CRadioButtons_Units", 26),
    // 27
    Std("CMB_D039_SPPaperSize", "CComboBox_NoChange", 27),
    Std("CMB_D039_SPPaperSize2nd", "CComboBox_NoChange", 27),
    Std("CMB_D039_SPPaperColor", "CComboBox_NoChange", 27),
    Std("CMB_D039_SPPaperColor2nd", "CComboBox_NoChange", 27),
    Std("CMB_D039_SPPaperType", "CComboBox_NoChange", 27),
    Std("CMB_D039_SPPaperType2nd", "CComboBox_NoChange", 27),
    Std("EDT_D039_SPPaperSummary", "CEditBox_SPPaperSummary", 27),
    Std("EDT_D039_SPPaperSummary2nd", "CEditBox_SPPaperSummary", 27),
    Std("BTN_D039_Defaults", "CButton_DefaultSPPaper", 27),
    Std("BTN_D039_Defaults2nd", "CButton_DefaultSPPaper", 27),
    // 28
    Decimal("SPN_D040_CustomPageWidth", "CSpinEditBox_Decimal", 28, 1, 10, true),
    Decimal("SPN_D040_CustomPageWidth2nd", "CSpinEditBox_Decimal", 28, 1, 10, true),
    Decimal("SPN_D040_CustomPageLength", "CSpinEditBox_Decimal", 28, 1, 10, true),
    Decimal("SPN_D040_CustomPageLength2nd", "CSpinEditBox_Decimal", 28, 1, 10, true),
    Std("TXT_D040_CustomPageWidth_Unit", "CStaticText_Units", 28),
    Std("TXT_D040_CustomPageWidth_Unit2nd", "CStaticText_Units", 28),
    Std("TXT_D040_CustomPageLength_Unit", "CStaticText_Units", 28),
    Std("TXT_D040_CustomPageLength_Unit2nd", "CStaticText_Units", 28),
    Std("RBN_D040_CustomPageUnits", "CRadioButtons_Units", 28),
    Std("RBN_D040_CustomPageUnits2nd", "CRadioButtons_Units", 28),
    // 29
    Decimal("SPN_D046_TabMarginShiftValue", "CSpinEditBox_TabMarginShiftValue", 29, 1, 10, true),
    Std("RBN_D046_Units", "CRadioButtons_TabMarginShiftUnits", 29),
    Std("CMB_D046_TabMarginShift", "CComboBox_TabMarginShift", 29),
    Std("TXT_D046_TabMarginShiftUnit", "CStaticText_TabMarginShiftUnitsText", 29),
    // 30
    Std("CMB_D054_FontSetupNotAppFontSize", "CEditComboBox_FontSize", 30),
    // 31
    Std("BMP_D016_BookletFinishingBitmap", "CBitmapCtrl_NupBooklet", 31),
    Std("SPN_D016_CenterMarginWidth", "CSpinEditBox_CenterMarginWidth", 31),
    // 32
    Std("BMP_D025_BookletFinishingBitmap", "CBitmapCtrl_NupBooklet", 32),
    Std("SPN_D025_CenterMarginWidth", "CSpinEditBox_CenterMarginWidth", 32),
    // 33
    Std("LST_D045_SpecialPagesSummary", "CListView_SP_Summary", 33),
    Std("BTN_D045_SpecialPagesEdit", "CButton_SP_Edit", 33),
    Std("BTN_D045_SpecialPagesDelete", "CButton_SP_Delete", 33),
    Std("BTN_D045_SpecialPagesDeleteAll", "CButton_SP_DeleteAll", 33),
    Direction("BTN_D045_IncreasePageOrder", "CButton_SP_Move", 33, 0),
    Direction("BTN_D045_DecreasePageOrder", "CButton_SP_Move", 33, 1),
    Std("BTN_D045_SpecialPagesUndo", "CButton_SP_Undo", 33),
    Std("BTN_D045_AddCovers", "CButton_SP_AddCovers", 33),
    Std("BTN_D045_AddInserts", "CButton_SP_AddInserts", 33),
    Std("BTN_D045_AddExceptions", "CButton_SP_AddExceptions", 33),
    Std("BMP_D045_AddCovers", "CActionBitmap_Covers", 33),
    Std("BMP_D045_AddInserts", "CActionBitmap_Inserts", 33),
    Std("BMP_D045_AddExceptions", "CActionBitmap_Exceptions", 33),
    Std("BTN_D045_SpecialPagesHelp", "CButton_SP_Help", 33),
    // 34
    Std("BTN_D047_Browse", "CButton_BrowseForm", 34),
    Std("EDT_D047_FormName", "CEditBox_FormName", 34),
    Std("EDT_D047_Folder", "CEditBox_FormFolder", 34),
    Std("BTN_D053_Browse", "CButton_BrowseForm", 34),
    Std("EDT_D053_FormOverlayName", "CEditBox_FormOverlayName", 34),
    Std("EDT_D053_Folder", "CEditBox_FormFolder", 34),
    // 35
    Decimal("SPN_D052_CustomFormWidth", "CSpinEditBox_Decimal_CustomForm", 35, 1, 10, true),
    Decimal("SPN_D052_CustomFormLength", "CSpinEditBox_Decimal_CustomForm", 35, 1, 10, true),
    Std("TXT_D052_UNITCUSTOMFORMWIDTH", "CStaticText_Units", 35),
    Std("TXT_D052_UNITCUSTOMFORMLENGTH", "CStaticText_Units", 35),
    Std("TXT_D052_CustomFormSizeInfo", "CStaticText_FormSizeInfo", 35),
    Std("RBN_D052_CustomFormUnits", "CRadioButtons_Units", 35),
    Std("LST_D052_CustomFormListView", "CListView_FormList", 35),
    Std("BTN_D052_SaveCustomForm", "CButton_SaveCustomForm", 35),
    Std("BTN_D052_DeleteCustomForm", "CButton_DeleteCustomForm", 35),
    Std("TXT_D052_CustomFormInfo", "CStaticText_FormInfo", 35),
    Std("BTN_D052_OK", "CButton_CustomFormOK", 35),
    Std("BTN_D052_Cancel", "CButton_CustomFormCancel", 35),
    Std("CHK_D052_AddCustomForm", "CCheckBox_AddCustomForm", 35),
    Std("CHK_D052_ShareCustomForm", "CCheckBox_ShareCustomForm", 35),
    Std("EDT_D052_CustomFormName", "CEditBox_CustomFormName", 35),
    Std("BMP_D052_CustomFormPreview", "CBitmapCtrl_CustomFormPreview", 35),
    // 36
    Std("LST_D056_HFPrintedItems", "CListBox_HFPrintedItems", 36),
    Std("CMB_D056_HFFont", "CComboBox_HFFont", 36),
    Std("CMB_D056_HFFontSize", "CEditComboBox_HFFontSize", 36),
    Std("CHK_D056_HFFontBold", "CCheckBox_HFFontBoldItalic", 36),
    Std("CHK_D056_HFFontItalic", "CCheckBox_HFFontBoldItalic", 36),
    Std("CMB_D056_HFFontColor", "CComboBox_HFFontColor", 36),
    // 37
    Std("BTN_C002_Pro_BrowseMonitor", "CButton_BrowseProFile", 37),
    Std("BTN_C002_InputImage", "CButton_BrowseProFile", 37),
    Std("CMB_C002_PRO_MONITOR", "CComboBox_ProFile", 37),
    Std("CMB_C002_PRO_INPUTIMAGE", "CComboBox_ProFile", 37),
    Std("RBN_C002_ProFileSettings", "CRadioButtons_ProFileSettings", 37),
    Std("BTN_C002_Defaults", "CButton_DefaultProFile", 37),
    // 38
    Std("BMP_T009_Brightness", "CBitmapCtrl_Lightness", 38),
    Std("BMP_T017_Lightness", "CBitmapCtrl_Lightness", 38),
    Std("BMP_T017_Contrast", "CBitmapCtrl_Lightness", 38),
    Std("SPN_T017_Lightness", "CSpinEditBox_Density", 38),
    Std("SPN_T017_Contrast", "CSpinEditBox_Density", 38),
    Std("SPN_T017_Saturation", "CSpinEditBox_Density", 38),
    Std("BMP_D049_ImageSettingsPreview", "CBitmapCtrl_ImageSettingsPreview", 38),
    Std("SPN_D049_Lightness", "CSpinEditBox_Density", 38),
    Std("SPN_D049_Contrast", "CSpinEditBox_Density", 38),
    Std("SPN_D049_Saturation", "CSpinEditBox_Density", 38),
    Std("BMP_D049_Lightness", "CBitmapCtrl_Lightness", 38),
    Std("BMP_D049_Contrast", "CBitmapCtrl_Lightness", 38),
    Std("BMP_D049_Saturation", "CBitmapCtrl_Lightness", 38),
    // 39
    WholeContext("BTN_D048_FavoriteFileRead", "CButton_FavoriteFileRead", 39),
    WholeContext("BTN_D048_FavoriteFileSave", "CButton_OpenFavoriteFileSave", 39),
    WholeContext("LST_D048_FavoriteList", "CListBox_FavoriteList", 39),
    WholeContext("EDT_D048_FavoriteNameEdit", "CEditBox_SettingName", 39),
    WholeContext("EDT_D048_FavoriteCommentEdit", "CEditBox_CommentEdit", 39),
    WholeContext("BTN_D048_FavoriteUp", "CButton_FavoriteUp", 39),
    WholeContext("BTN_D048_FavoriteDown", "CButton_FavoriteDown", 39),
    WholeContext("BTN_D048_FavoriteDelete", "CButton_FavoriteDelete", 39),
    WholeContext("TV_D048_FavoriteTreeView", "CTreeView_Favorite", 39),
    // 40
    Std("CMB_D058_SaveSettingName", "CEditComboBox_Favoriate_PCLQNT", 40),
    Std("EDT_D058_FavoriteCommentSave", "CEditBox_CommentSave", 40),
    // 41
    Std("CHK_D059_BookletTrim", "CCheckBox_TrimWidth", 41),
    Decimal("SPN_D059_TrimWidth", "CSpinEditBox_TrimWidth", 41, 1, 10, true),
    Std("TXT_D059_DisplayTrimWidth", "CStaticText_DisplayTrimWidth", 41),
    Std("TXT_D059_UnitTrimWidth", "CStaticText_Units", 41),
    Std("RBN_D059_Units", "CRadioButtons_Units", 41),
    // 42
    Std("CMB_T013_SelectFavoriteName", "CComboBox_SelectFavoriteName", 42),
    Std("CMB_T013_ImageOrder", "CIconicComboBox_ImageOrder", 42),
    Std("BTN_T013_InvokeEWS", "CButton_PrinterStatus", 42),
    Std("TXT_T013_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", 42),
    Std("BTN_T013_Defaults", "CButton_DefaultPaperOutput", 42),
    Std("BMP_T013_FinishingBitmap", "CFinishingBitmap", 42),
    Std("CHK_T013_ApplicationZoom", "CCheckBox_ApplicationZoom", 42),
    Std("CMB_T013_PaperSize", "CComboBox_PaperSizeQNT", 42),
    Std("CMB_T013_OutputPaperSize", "CComboBox_PaperSizeQNT", 42),
    Std("EDT_T013_SpecifyZoomValue", "CEditBox_ApplicationZoom", 42),
    Std("BTN_T013_JobTypeSetup", "CButton_JobType", 42),
    Std("CMB_T013_JobType", "CComboBox_JobType", 42),
    Std("SPN_T013_Copies", "CSpinEditBox_Copies", 42),
    Std("TXT_D060_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", 42),
    Std("TXT_D061_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", 42),
    // 43
    Std("BTN_T014_NewWatermark", "CButton_NewWM", 43),
    Std("BTN_T014_EditWatermark", "CButton_EditWM", 43),
    Std("BTN_T014_DeleteWatermark", "CButton_DelWM", 43),
    Std("BTN_T014_Defaults", "CButton_DefaultT014", 43),
    Std("LST_T014_Watermark", "CListBox_WaterMark", 43),
    Std("BMP_T014_wmPreviewBitmap", "CBitmapCtrl_WatermarkPreview", 43),
    Std("EDT_T014_FormOverlayName", "CEditBox_FormOverlayName", 43),
    Std("BTN_T014_RegisterForm", "CButton_OpenRegisterForm", 43),
    Std("BTN_T014_OpenSigmarkSettings", "CButton_OpenSigmarkSettings", 43),
    // 44
    Std("BTN_T016_InvokeEWS", "CButton_PrinterStatus", 44),
    Std("TXT_T016_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", 44),
    AutoEntry("CMB_T016_InputBin", "CComboBox_InputBinAndPaperInfo", 44, 1),
    Std("BMP_T016_FinishingBitmap", "CFinishingBitmap", 44),
    Std("TXT_T016_OutputBin", "CStaticText_OutputBin", 44),
    Std("BTN_T016_OpenStapleOrPunch", "CButton_DOT", 44),
    // 45
    AutoEntry("CMB_D066_InputBin", "CComboBox_InputBinAndPaperInfo", 45, 1),
    // 46
    Decimal("SPN_D014_TrimWidth", "CSpinEditBox_TrimWidth", 46, 1, 10, true),
    Std("TXT_D014_TrimmingSize", "CStaticText_TrimmingSize", 46),
    Std("TXT_D014_UnitTrimWidth", "CStaticText_Units", 46),
    Std("RBN_D014_Units", "CRadioButtons_Units", 46),
    Std("RBN_D014_FoldingType", "CRadioButtons_FoldingType", 46),
    Std("TXT_D014_BIFOLDSINGLETITLE", "CStaticTextTitle_FoldingType", 46),
    Std("TXT_D014_BIFOLDMULTIPLETITLE", "CStaticTextTitle_FoldingType", 46),
    Std("TXT_D014_CTRIFOLDSINGLETITLE", "CStaticTextTitle_FoldingType", 46),
    Std("TXT_D014_ZTRIFOLDSINGLETITLE", "CStaticTextTitle_FoldingType", 46),
    // 47
    Std("BTN_T012_FaxExeTool", "CButton_FaxExeTool", 47),
    // 48
    Std("BMP_T017_ImageSettingsPreview", "CBitmapCtrl_ImageSettingsPreview", 48),
    Std("LST_T017_ImageType", "CListBox_ImageType", 48),
    // 49
    Std("TXT_D061_CenterMarginInfo", "CStaticText_CenterMarginInfo", 49),
    Decimal("SPN_D061_CenterMarginWidth", "CSpinEditBox_Decimal", 49, 0, 10, true),
    Decimal("SPN_D061_TrimWidth", "CSpinEditBox_TrimWidth", 49, 1, 10, true),
    Std("TXT_D061_TrimmingSize", "CStaticText_TrimmingSize", 49),
    Std("TXT_D061_UnitTrimWidth", "CStaticText_Units", 49),
    Std("TXT_D061_CenterMarginsUnit", "CStaticText_Units", 49),
    Std("RBN_D061_Units", "CRadioButtons_Units", 49),
    Std("BMP_D061_FinishingBitmap", "CFinishingBitmap", 49),
    Std("RBN_D061_PageLayout", "CRadioButtons_PageLayoutQNT", 49),
    Std("CMB_D061_PosterMode", "CIconicComboBox_PosterMode", 49),
    Std("RBN_D061_Divide", "CRadioButtons_Divide", 49),
    Std("SPN_D061_SheetsPerSubsets", "CSpinEditBox_SheetsPerSubsets", 49),
    // 50
    AutoEntry("CMB_D009_OHPPaperTray", "CComboBox_InputBinAndPaperInfo", 50, 0),
    Std("BMP_D060_FinishingBitmap", "CFinishingBitmap", 50),
    AutoEntry("CMB_D060_OHPPaperTray", "CComboBox_InputBinAndPaperInfo", 50, 0),
    // 51
    Decimal("SPN_D071_MarginsEntry_Left", "CSpinEditBox_MarginLeft", 51, 1, 10, true),
    Decimal("SPN_D071_MarginsEntry_Right", "CSpinEditBox_MarginRight", 51, 1, 10, true),
    Decimal("SPN_D071_MarginsEntry_Top", "CSpinEditBox_MarginTop", 51, 1, 10, true),
    Decimal("SPN_D071_MarginsEntry_Bottom", "CSpinEditBox_MarginBottom", 51, 1, 10, true),
    Std("TXT_D071_UnitMargins_Left", "CStaticText_Units", 51),
    Std("TXT_D071_UnitMargins_Right", "CStaticText_Units", 51),
    Std("TXT_D071_UnitMargins_Top", "CStaticText_Units", 51),
    Std("TXT_D071_UnitMargins_Bottom", "CStaticText_Units", 51),
    Std("RBN_D071_Units", "CRadioButtons_Units", 51),
    Std("LST_D071_MarginsEntryList", "CListBox_MarginsEntry", 51),
    Std("CMB_D071_MarginsPaperSize", "CComboBox_MarginsPaperSize", 51),
    // 52
    Std("TXT_T001_BiDiSetupInfo", "CStaticText_Info", 52),
    Std("TXT_T001_InstallableOptionsInfo", "CStaticText_Info", 52),
    Std("TXT_T001_AccountingInfo", "CStaticText_Info", 52),
    // 53
    Decimal("SPN_D074_ScaleVertical", "CSpinEditBox_Decimal", 53, 2, 100, false),
    Decimal("SPN_D074_ScaleHorizontal", "CSpinEditBox_Decimal", 53, 2, 100, false),
    // 54
    Std("EDT_D075_SpecifyURL", "CEditBox_URL", 54),
    Std("BTN_D075_OK", "CButton_URLOk", 54),
    // 55
    Std("CMB_D061_CreepPaperType", "CComboBox_CreepPaperType", 55),
    Decimal("SPN_D061_CreepSize", "CSpinEditBox_Decimal", 55, 2, 100, true),
    Decimal("SPN_D061_CreepMarginSize", "CSpinEditBox_CreepMarginSize", 55, 0, 10, true),
    Std("RBN_D078_Units", "CRadioButtons_CreepSettingUnits", 55),
    Std("CMB_D078_CreepPaperType", "CComboBox_CreepPaperType", 55),
    Decimal("SPN_D078_CreepSize", "CSpinEditBox_Decimal", 55, 2, 100, true),
    Decimal("SPN_D078_CreepMarginSize", "CSpinEditBox_CreepMarginSize", 55, 0, 10, true),
};

// Menu entries are keyed by type id and name together, unlike controls, which are found by name
// alone. The rows named MN_ have type id 24 and those named MI_ have 25. Several names may share a
// class: the twelve size, color and type entries for cover, back cover, insert and exception all
// lead to CMenuItems_SPPaper, and names ending in 2nd use the class of their first counterpart. A
// menu entry has no position and no extras.
constexpr NamedMenuEntry kNamedMenus[] = {
    {"MN_CoverSelectPaper", 24, "CMenu_SPSelectPaper"},
    {"MN_BackCoverSelectPaper", 24, "CMenu_SPSelectPaper"},
    {"MN_InsertSelectPaper", 24, "CMenu_SPSelectPaper"},
    {"MN_ExceptionSelectPaper", 24, "CMenu_SPSelectPaper"},
    {"MI_PaperSize", 25, "CMenuItems_PaperSize"},
    {"MI_InputBin", 25, "CMenuItems_InputBin"},
    {"MI_TransparencySeparators", 25, "CMenuAction_TransparencySeparators"},
    {"MI_MixedSizeSettings", 25, "CMenuAction_MixedSizeSettings"},
    {"MI_SeparatorsCovers", 25, "CMenuAction_SeparatorsCovers"},
    {"MI_PaperInDevice", 25, "CMenuItems_PaperInDevice"},
    {"MI_SPPaperInDevice", 25, "CMenuItems_SPPaperInDevice"},
    {"MI_SPPaperInDevice2nd", 25, "CMenuItems_SPPaperInDevice"},
    {"MI_SPNoChange", 25, "CMenuAction_SPNoChange"},
    {"MI_SPTray8Inserter", 25, "CMenuAction_SPTray8Inserter"},
    {"MI_SPTray8Inserter2nd", 25, "CMenuAction_SPTray8Inserter"},
    {"MI_CoverPaperSize", 25, "CMenuItems_SPPaper"},
    {"MI_CoverPaperColor", 25, "CMenuItems_SPPaper"},
    {"MI_CoverPaperType", 25, "CMenuItems_SPPaper"},
    {"MI_BackCoverPaperSize", 25, "CMenuItems_SPPaper"},
    {"MI_BackCoverPaperColor", 25, "CMenuItems_SPPaper"},
    {"MI_BackCoverPaperType", 25, "CMenuItems_SPPaper"},
    {"MI_InsertPaperSize", 25, "CMenuItems_SPPaper"},
    {"MI_InsertPaperColor", 25, "CMenuItems_SPPaper"},
    {"MI_InsertPaperType", 25, "CMenuItems_SPPaper"},
    {"MI_ExceptionPaperSize", 25, "CMenuItems_SPPaper"},
    {"MI_ExceptionPaperColor", 25, "CMenuItems_SPPaper"},
    {"MI_ExceptionPaperType", 25, "CMenuItems_SPPaper"},
    {"MI_Watermark", 25, "CMenuItems_Watermark"},
    {"MI_NewWatermark", 25, "CMenuAction_NewWM"},
    {"MI_EditWatermark", 25, "CMenuAction_EditWM"},
    {"MI_DeleteWatermark", 25, "CMenuAction_DelWM"},
};

// Folds each way of having no setting into one answer, the empty string: no data manager, a failed
// read, or a value that really is empty. The callers compare only with fixed non-empty words, so
// they need no error path and an unreadable setting simply fails to match.
std::string ReadSetting(IDataMgr* dataMgr, const char* feature) {
  std::string value;
  // The null test comes first, so GetValue is not called without a data manager. Anything other
  // than S_OK counts as failure, a success code such as S_FALSE included. Clearing matters because
  // GetValue gets `value` by reference and may have written part of an answer before failing;
  // without it that remainder could be compared as if it were the setting.
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

}  // namespace

// The span views the static array directly, so it needs no release and stays valid for the life of
// the process. Its length comes from the array, which means a row added to kCatalogue appears here
// and in FindNamedControl with no count to update.
std::span<const CtrlCatalogueEntry> ControlCatalogue() { return kCatalogue; }

// A linear scan that compares whole names, upper and lower case included: BTN_D001_Defaults finds
// its row, BTN_D001_DEFAULTS finds none. The first match wins, so if two rows had the same name
// the later one could never be reached; names must stay unique over all positions, also where a
// page is split between two groups.
const CtrlCatalogueEntry* FindNamedControl(std::string_view layoutName) {
  auto* found = std::find_if(std::begin(kCatalogue), std::end(kCatalogue),
                             [&](const E& entry) { return entry.name == layoutName; });
  // Null is the normal answer for a layout name without a class of its own, so callers must test
  // it before passing the row by reference to ChooseNamedClass or DescribeExtras. A pointer that
  // is not null points into the constant table and must not be deleted.
  return found == std::end(kCatalogue) ? nullptr : found;
}

// Holds the order of the choice in one place and reads no settings itself, so it can be asked with
// any pair of values. The pattern outranks the PDL kind: "Second" with "QNT" gives
// CBitmapCtrl_MixBitmap_Second, another pattern with "QNT" gives CBitmapCtrl_MixBitmap_QNT, and
// any other pair gives CBitmapCtrl_MixBitmap. Two empty strings, as ReadSetting returns them on
// failure, therefore end at the plain class. The result refers to a literal and not to the
// arguments, so it outlives them.
std::string_view MixBitmapClass(std::string_view pattern, std::string_view pdlKind) {
  // This test has to stay ahead of the one for "QNT". With the two swapped, a QNT driver whose
  // pattern is "Second" would get CBitmapCtrl_MixBitmap_QNT, and the early return in
  // ChooseNamedClass, which skips the PDL kind, would no longer agree with this function.
  if (pattern == "Second") return "CBitmapCtrl_MixBitmap_Second";
  if (pdlKind == "QNT") return "CBitmapCtrl_MixBitmap_QNT";
  return "CBitmapCtrl_MixBitmap";
}

// Turns a row that was found into the class to make. An empty view is an answer of its own: the
// row exists, but its class cannot be used without a control context, and the generic control
// takes its place. So a caller has two separate cases to handle, no row at all and a row with an
// empty class name. `dataMgr` is used only for kBySettings rows and may be null, in which case the
// settings read as empty.
std::string_view ChooseNamedClass(const CtrlCatalogueEntry& entry, IDataMgr* dataMgr, bool hasControlContext) {
  switch (entry.extras) {
    case CtrlExtras::kContextObjects:
    // For BTN_D018_SaveSetting this gives CButton_FavoriteOk_PS with a context and an empty view
    // without one. The explicit std::string_view{} gives both arms of the conditional the same
    // type.
    case CtrlExtras::kOnlyWithContext: return hasControlContext ? entry.className : std::string_view{};
    case CtrlExtras::kBySettings: {
      // The string is kept in a local because it is compared here and then passed on as a view.
      // The class name returned does not point into it, so its end at the closing brace does no
      // harm.
      const std::string pattern = ReadSetting(dataMgr, "pfsst_MixSizeSettingPattern");
      // "PDLKind" is read only when the pattern does not decide.
      if (pattern == "Second") return MixBitmapClass(pattern, {});
      // The temporary string from ReadSetting lives until the whole return expression has been
      // evaluated, long enough for MixBitmapClass to compare its view. Storing that view in a
      // variable first would leave it dangling. A failed read gives an empty kind, and the choice
      // falls to CBitmapCtrl_MixBitmap.
      return MixBitmapClass(pattern, ReadSetting(dataMgr, "PDLKind"));
    }
    // Covers the rows whose class is fixed, those with kControlContext among them;
    // hasControlContext plays no part here. A tag added later also lands here unnoticed, so a new
    // conditional kind needs its own case above.
    default: return entry.className;
  }
}

// Renders a row's extras as readable text and reads only the fields that its tag makes meaningful.
// It works from the row alone, without settings or a context, so for conditional rows it states
// the rule and not the outcome; ChooseNamedClass gives the outcome.
std::string DescribeExtras(const CtrlCatalogueEntry& entry) {
  switch (entry.extras) {
    // An empty text means that the class takes no extras, which lets a listing leave the note out.
    case CtrlExtras::kNone: return {};
    case CtrlExtras::kSummary:
      // BTN_T006_Watermark gives: target layout "TAB_T006_LayoutWatermark", summary layout
      // "EDT_T006_Watermark". The explicit std::string conversions are needed because a
      // string_view cannot be joined to a string with + here, and because both arms of the
      // conditional must have one type. The parentheses around the conditional keep the leading
      // text out of its test.
      return "target layout " +
             (entry.target.empty() ? std::string("(the page's own layout)") : "\"" + std::string(entry.target) + "\"") +
             ", summary layout \"" + std::string(entry.summary) + "\"";
    // The bare number is printed, without a word for up or down: BTN_T010_DecreasePageOrder reads
    // "direction 1".
    case CtrlExtras::kDirection: return "direction " + std::to_string(entry.value);
    case CtrlExtras::kAutoEntry: return "Auto-entry flag " + std::to_string(entry.value);
    case CtrlExtras::kDecimal:
      // SPN_D024_LeftRightShift reads "decimal places 1, scale factor 10, unit conversion on", and
      // SPN_D074_ScaleVertical reads "decimal places 2, scale factor 100, unit conversion off".
      return "decimal places " + std::to_string(entry.places) + ", scale factor " + std::to_string(entry.factor) +
             ", unit conversion " + (entry.unitConversion ? "on" : "off");
    case CtrlExtras::kControlContext: return "the control context";
    // The fallback named in this text and the next is the empty class name that ChooseNamedClass
    // returns for these two tags. If that condition changes there, both sentences have to change
    // with it.
    case CtrlExtras::kContextObjects:
      return "the control context's two objects; without a control context the generic control";
    case CtrlExtras::kOnlyWithContext: return "only with a control context; without one the generic control";
    // Spells out by hand the order of tests in MixBitmapClass, with the setting names used by
    // ChooseNamedClass. Nothing ties the wording to the code, so a new variant or a renamed
    // setting must be entered here too.
    case CtrlExtras::kBySettings:
      return "CBitmapCtrl_MixBitmap_Second when \"pfsst_MixSizeSettingPattern\" is \"Second\", else "
             "CBitmapCtrl_MixBitmap_QNT when \"PDLKind\" is \"QNT\", else CBitmapCtrl_MixBitmap";
  }
  // Reached only by a tag value without a case above. The switch has no default on purpose of that
  // kind of gap: compilers that warn about unhandled enumerators can then point at it, while the
  // function still returns a valid empty string.
  return {};
}

// A view of the static menu table under the same terms as ControlCatalogue: constant rows, nothing
// to release, and a length that follows the array.
std::span<const NamedMenuEntry> NamedMenus() { return kNamedMenus; }

// Both the type id and the name must match. MI_Watermark with 25 finds CMenuItems_Watermark, while
// the same name with 24 finds nothing, so a known name under the wrong type counts as unnamed. As
// with the controls, the first matching row wins.
const NamedMenuEntry* FindNamedMenu(int typeId, std::string_view layoutName) {
  auto* found = std::find_if(std::begin(kNamedMenus), std::end(kNamedMenus), [&](const NamedMenuEntry& entry) {
    return entry.typeId == typeId && entry.name == layoutName;
  });
  // Null means that no class is registered for this pair, and the caller must test for it before
  // reading className.
  return found == std::end(kNamedMenus) ? nullptr : found;
}

}  // namespace Qvpf
