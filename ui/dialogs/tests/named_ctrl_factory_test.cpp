// The control factory's named path: the catalogue's classes win over the layout type, names are
// compared whole, the saved-settings dialogs need their control context, and named menus.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "framework/constraints/cst_handler.h"
#include "ui/controls/menu_items.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/controls/named_edit_boxes.h"
#include "ui/core/ctrlbase/ctr_creator.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/accounting_dialogs.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/layout_controls.h"
#include "ui/dialogs/paper_output_controls.h"
#include "ui/dialogs/watermark_controls.h"
#include "ui/dialogs/watermark_tabs.h"

namespace Qvpf {
namespace {

// Layouts with their bound features, and feature states the test sets.
class CFactoryData : public test::CScriptedSheetData {
 public:
  std::map<std::string, std::string> features;  // layout name -> feature
  std::map<std::string, int> states;            // feature -> constraint level

  bool GetFeature(const std::string& name, std::string& feature) override {
    Row(name, "CLayoutHandler::GetInterpreter()");
    auto it = features.find(name);
    if (it == features.end()) return false;
    feature = it->second;
    return true;
  }
  int GetFeatureState(const std::string& feature) override {
    auto it = states.find(feature);
    return it == states.end() ? 0 : it->second;
  }
  void Declare(const std::string& name, int type, const std::string& feature = "") {
    layouts[name].type = type;
    if (!feature.empty()) features[name] = feature;
  }
};

template <class T>
bool IsExactly(const std::unique_ptr<T>& object, const std::type_info& type) {
  return object && typeid(*object) == type;
}

class NamedCtrlFactoryTest : public ::testing::Test {
 protected:
  NamedCtrlFactoryTest() { RegisterDialogClasses(); }

  std::unique_ptr<CCtrlBase> Create(const std::string& name, const std::string& page = "DLG_D001_Accounting",
                                    void* controlContext = nullptr) {
    CCtrCreator creator(nullptr, &data_);
    return creator.CreateControl(name, nullptr, page, controlContext);
  }

  // The class name the factory chose for the item (its catalogue row's, else the generic class of
  // its layout type); empty when it made nothing.
  std::string Chosen(const std::string& name, const std::string& page = "DLG_D001_Accounting",
                     void* controlContext = nullptr) {
    CCtrCreator creator(nullptr, &data_);
    return creator.CreateControl(name, nullptr, page, controlContext) ? creator.LastClassName() : "";
  }

  CFactoryData data_;
};

TEST_F(NamedCtrlFactoryTest, NamedClassWinsWhateverTheKeywordOrPage) {
  data_.Declare("CMB_D001_AccountingSystem", 11);  // declared as a list box
  EXPECT_EQ(Chosen("CMB_D001_AccountingSystem"), "CComboBox_AccountingSystem");
  EXPECT_EQ(Chosen("CMB_D001_AccountingSystem", "TAB_T013_Basic"), "CComboBox_AccountingSystem");
  // "BTN_T005_Defaults" is the print-position button, never the Graphics tab's.
  data_.Declare("BTN_T005_Defaults", 14);
  EXPECT_EQ(Chosen("BTN_T005_Defaults", "TAB_T005_Graphics"), "CButton_PrintPosition_Default");
}

TEST_F(NamedCtrlFactoryTest, NamesThatDifferInAnyByteTakeTheGenericPath) {
  for (const char* name : {"cmb_D001_AccountingSystem", "CMB_D001_AccountingSYSTEM", "CMB_D001_AccountingSystem ",
                           "CMB_T013_AccountingSystem"}) {
    data_.Declare(name, 9);
    EXPECT_TRUE(IsExactly(Create(name), typeid(CComboBox))) << '"' << name << '"';
  }
  // A single radio button, a tree node and a menu listed on a page give nothing, named or not.
  for (const auto& [name, type] : {std::pair{"RBN_X", 17}, {"TV_Node", 28}, {"MN_SelectPaper", 24}}) {
    data_.Declare(name, type);
    EXPECT_EQ(Create(name), nullptr) << name;
  }
}

TEST_F(NamedCtrlFactoryTest, SavedSettingsDialogGetsGenericControlsWithoutAContext) {
  data_.Declare("CMB_D018_SaveSettingName", 13);
  data_.Declare("BTN_D018_DeleteSetting", 14);
  data_.Declare("BTN_D018_SaveSetting", 14);
  data_.Declare("CMB_D019_LoadSettingName", 9);
  EXPECT_TRUE(IsExactly(Create("CMB_D018_SaveSettingName"), typeid(CEditComboBox)));
  EXPECT_TRUE(IsExactly(Create("CMB_D019_LoadSettingName"), typeid(CComboBox)));
  EXPECT_TRUE(IsExactly(Create("BTN_D018_DeleteSetting", "DLG_D018_SaveSetting"), typeid(CButton)));
  EXPECT_TRUE(IsExactly(Create("BTN_D018_SaveSetting", "DLG_D018_SaveSetting"), typeid(CButton)));

  CFavoriteDlgContext context;
  EXPECT_TRUE(IsExactly(Create("CMB_D018_SaveSettingName", "DLG_D018_SaveSetting", &context),
                        typeid(CEditComboBox_Favorite_PS)));
  EXPECT_TRUE(
      IsExactly(Create("BTN_D018_DeleteSetting", "DLG_D018_SaveSetting", &context), typeid(CButton_DeleteSetting)));
  EXPECT_EQ(Chosen("BTN_D018_SaveSetting", "DLG_D018_SaveSetting", &context), "CButton_FavoriteOk_PS");
  EXPECT_EQ(Chosen("CMB_D019_LoadSettingName", "DLG_D019_LoadSetting", &context), "CComboBox_Favorite_PS");
}

TEST_F(NamedCtrlFactoryTest, MixedSizeBitmapIsChosenWhenTheDialogMakesIt) {
  data_.Declare("BMP_D010_MixBitmap", 20);
  data_.values["PDLKind"] = "QNT";
  data_.values["pfsst_MixSizeSettingPattern"] = "Second";
  EXPECT_EQ(Chosen("BMP_D010_MixBitmap"), "CBitmapCtrl_MixBitmap_Second");
  data_.values["pfsst_MixSizeSettingPattern"] = "First";
  EXPECT_EQ(Chosen("BMP_D010_MixBitmap"), "CBitmapCtrl_MixBitmap_QNT");
  data_.values["PDLKind"] = "PCL";
  EXPECT_EQ(Chosen("BMP_D010_MixBitmap"), "CBitmapCtrl_MixBitmap");
}

TEST_F(NamedCtrlFactoryTest, NamedMenusAndTheirItems) {
  data_.Declare("MN_InsertSelectPaper", 24);
  data_.Declare("MN_SelectPaper", 24);
  data_.Declare("MI_PaperSize", 25, "PaperSize");
  data_.Declare("MI_Other", 25, "Duplex");
  CCtrCreator creator(nullptr, &data_);
  // The named pop-up menu is a row of its own; a name that is none takes the generic path.
  EXPECT_TRUE(IsExactly(creator.CreateNamedMenu(nullptr, 24, "MN_InsertSelectPaper", 1), typeid(CMenu)));
  EXPECT_EQ(creator.CreateNamedMenu(nullptr, 24, "MN_SelectPaper", 1), nullptr);
  EXPECT_TRUE(IsExactly(creator.CreateMenu(nullptr, 24, "MN_InsertSelectPaper", 1), typeid(CMenu)));
  EXPECT_TRUE(IsExactly(creator.CreateMenu(nullptr, 24, "MN_SelectPaper", 1), typeid(CMenu)));
  EXPECT_TRUE(IsExactly(creator.CreateNamedMenu(nullptr, 25, "MI_PaperSize", 4), typeid(CMenuItems_PaperSize)));
  EXPECT_EQ(creator.CreateNamedMenu(nullptr, 25, "MI_Other", 4), nullptr);
  // A menu name is a menu only as a menu: the same name as an item is generic.
  EXPECT_EQ(creator.CreateNamedMenu(nullptr, 25, "MN_InsertSelectPaper", 1), nullptr);

  // A hidden feature makes no item, named or not.
  data_.states["PaperSize"] = kCstLevelHide;
  EXPECT_EQ(creator.CreateNamedMenu(nullptr, 25, "MI_PaperSize", 4), nullptr);
  EXPECT_EQ(creator.CreateMenu(nullptr, 25, "MI_PaperSize", 4), nullptr);
}

TEST_F(NamedCtrlFactoryTest, NamedMenuMissingFromTheLayout) {
  CCtrCreator creator(nullptr, &data_);
  // An item's feature is asked of the layout, which throws to the caller.
  EXPECT_THROW(creator.CreateMenu(nullptr, 25, "MI_InputBin", 1), std::invalid_argument);
  // A pop-up menu binds no feature, so it is hidden and builds nothing.
  auto menu = creator.CreateMenu(nullptr, 24, "MN_CoverSelectPaper", 1);
  ASSERT_TRUE(IsExactly(menu, typeid(CMenu)));
  auto* popup = static_cast<CMenu*>(menu.get());
  EXPECT_TRUE(popup->GetMenuItems().empty());
  EXPECT_TRUE(popup->GetChildren().empty());
  menu.reset();
  EXPECT_EQ(CCtrlBase::LiveControlCount(), 0);
}

// The display factory makes the About dialog's own class once the dialogs' library has filled the
// table; a dialog the table does not name is the generic one.
TEST_F(NamedCtrlFactoryTest, TheDisplayFactoryMakesTheAboutDialogsClass) {
  data_.Declare("DLG_D099_Other", 2);  // a "*Dialog:" layout
  CDspCreator creator;
  EXPECT_TRUE(IsExactly(creator.CreateDlg(nullptr, &data_, true, "DLG_D029_About"), typeid(CDlgAbout)));
  EXPECT_TRUE(IsExactly(creator.CreateDlg(nullptr, &data_, true, "DLG_D099_Other"), typeid(CDspDlg)));
}

// The watermark tabs and the layout tab's own controls come from this library's tables: the
// catalogue names them, and a generic class in their place would quietly do none of their work.
TEST_F(NamedCtrlFactoryTest, TheWatermarkTabsAndLayoutControlsGetTheirOwnClasses) {
  CDspCreator creator;
  EXPECT_TRUE(IsExactly(creator.CreateTab(nullptr, &data_, true, "TAB_T006_LayoutWatermark"),
                        typeid(CTabLayoutWatermark)));
  EXPECT_TRUE(IsExactly(creator.CreateTab(nullptr, &data_, true, "TAB_T014_WatermarkForm"), typeid(CTabWatermarkForm)));
  const std::pair<const char*, const std::type_info*> controls[] = {
      {"EDT_T006_Watermark", &typeid(CEditBox_WatermarkSummary)},
      {"RBN_T006_PageLayout", &typeid(CRadioButtons_PageLayout)},
      {"CMB_T006_ImageOrder", &typeid(CComboBox_ImageOrder)},
      {"BTN_T006_OpenBookletFinishing", &typeid(CButton_OpenBookletFinishing)},
  };
  for (const auto& [name, type] : controls) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsExactly(Create(name, "TAB_T006_LayoutWatermark"), *type));
  }
}

// The accounting, secure print and user-details boxes come from this library's table, whose rows
// take the place of the control library's plainer ones: a plain box in their place would take any
// passcode length, unmask hidden ids and never enable OK.
TEST_F(NamedCtrlFactoryTest, TheAccountingDialogsBoxesGetTheirOwnClasses) {
  struct Row {
    const char* name;
    const char* page;
    const std::type_info* type;
  };
  const Row rows[] = {
      {"CMB_D001_AccountingSystem", "DLG_D001_Accounting", &typeid(CComboBox_AccountingSystem)},
      {"CMB_D001_SpecifyJobOwnerName", "DLG_D001_Accounting", &typeid(CComboBox_SpecifyJobOwnerName)},
      {"EDT_D001_JobOwnerName", "DLG_D001_Accounting", &typeid(CEditBox_JobOwnerName_Init)},
      {"EDT_D001_JobOwnerNamePassword", "DLG_D001_Accounting", &typeid(CEditBox_JobOwnerNamePassword)},
      {"EDT_D001_BillingID", "DLG_D001_Accounting", &typeid(CEditBox_BillingID)},
      {"EDT_D001_BillingIDPassword", "DLG_D001_Accounting", &typeid(CEditBox_BillingIDPassword)},
      {"BTN_D001_Defaults", "DLG_D001_Accounting", &typeid(CButton_DefaultAccounting)},
      {"EDT_D030_JobOwnerName_Popup", "DLG_D030_EnterUserDetails", &typeid(CEditBox_JobOwnerName_Popup)},
      {"EDT_D030_AccountID_Popup", "DLG_D030_EnterUserDetails", &typeid(CEditBox_AccountID_Popup)},
      {"EDT_D030_BillingID_Popup", "DLG_D030_EnterUserDetails", &typeid(CEditBox_BillingID_Popup)},
      {"EDT_D030_BillingIDPassword_Popup", "DLG_D030_EnterUserDetails", &typeid(CEditBox_BillingIDPassword)},
      {"BTN_D030_OK", "DLG_D030_EnterUserDetails", &typeid(CButton_EnterUserDetailsOk)},
      {"EDT_D002_SecurePrintUserID", "DLG_D002_SecurePrint", &typeid(CEditBox_SecurePrintUserID)},
      {"EDT_D002_SecurePrintPasscode", "DLG_D002_SecurePrint", &typeid(CEditBox_SecurePrintPasscode)},
      {"EDT_D002_RetrieveDocName", "DLG_D002_SecurePrint", &typeid(CEditBoxMBCS_DocName)},
      {"EDT_D003_SecurePrintUserID", "DLG_D003_SamplePrint", &typeid(CEditBox_SecurePrintUserID)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(IsExactly(Create(row.name, row.page), *row.type));
  }
}

}  // namespace
}  // namespace Qvpf
