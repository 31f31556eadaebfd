/*
 * Builds dialog controls and menus straight from their catalogue names and checks what each row
 * handed to its class: text id, target layout, scale, orientation or context objects. A name goes
 * through FindNamedControl to its row, ChooseNamedClass settles the class and MakeNamedControl
 * constructs it, so no layout type or generic fallback takes part. The class tables have to be
 * registered before the first lookup, which the fixture does. Two things are shared beyond a
 * single control: the CForm instance, reset after each test, and the class-wide count of live
 * controls, which has to fall back to zero.
 */
#include "ui/dialogs/dialog_classes.h"
#include "ui/controls/list_view.h"
#include "ui/controls/special_pages_summary_controls.h"
#include "ui/dialogs/favorite_tree.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/controls/named_edit_boxes.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/dialogs/favorite_edit_dialog.h"
#include "ui/dialogs/custom_form_controls.h"
#include "ui/dialogs/finishing_bitmap.h"
#include "ui/dialogs/paper_summary.h"
#include "ui/dialogs/print_margins.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "framework/settings/devmode/form.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"
#include "ui/controls/time_ctrl.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

// Controls hold pointers into this fixture, so it has to outlive them. Tests keep their controls
// in locals or temporaries, which are gone before the fixture's members are destroyed.
class NamedControlsTest : public ::testing::Test {
 protected:
  // Googletest constructs a new fixture for each test, so this registration runs many times in one
  // process and has to tolerate repeats.
  NamedControlsTest() { RegisterDialogClasses(); }

  // Runs after the test body has returned and its local controls are destroyed, so the shared form
  // object is not reset under a control that still uses it.
  void TearDown() override { CForm::ResetForTest(); }

  // Null has two causes: the name has no catalogue row, or the maker of the chosen class declined,
  // as the saved-settings classes do without a context.
  std::unique_ptr<CCtrlBase> Make(const std::string& name, const std::string& page = "DLG_Page",
                                  void* controlContext = nullptr) {
    const CtrlCatalogueEntry* entry = FindNamedControl(name);
    if (!entry) return nullptr;
    NamedCtrlArgs args{nullptr, &data_, nullptr, name, page, controlContext};
    // The choice of class is told only whether a context exists, while the context itself travels
    // in args. The class chosen can therefore differ from the one written in the row.
    return MakeNamedControl(ChooseNamedClass(*entry, &data_, controlContext != nullptr), *entry, args);
  }

  template <class T>
  T* As(const std::unique_ptr<CCtrlBase>& control) {
    // The cast also accepts derived classes, and a null control gives null and is reported as
    // "none". EXPECT_NE does not stop the test, so the result can still be null after a failure.
    // The pointer is borrowed: with a temporary control it is valid only until the end of the full
    // expression.
    auto* typed = dynamic_cast<T*>(control.get());
    EXPECT_NE(typed, nullptr) << (control ? typeid(*control).name() : "none");
    return typed;
  }

  test::CScriptedSheetData data_;
  // Passed on as a bare void*, so the compiler cannot check that the receiving class casts it back
  // to this type.
  CFavoriteDlgContext favorites_;
};

// True when the control belongs to the family its class name starts with: most names are rows of
// the maker tables that make their family, the rest classes of their own over it.
bool IsOfNamedFamily(std::string_view className, const CCtrlBase& control) {
  using Check = bool (*)(const CCtrlBase&);
  // Order matters, because the first matching prefix decides. "CEditComboBox_Favorite_PS" also
  // starts with "CEdit", so the combo row has to come before the edit row or the control would be
  // tested as a CEditBox. Likewise the Decimal and Margin rows stand before the shorter
  // "CSpinEditBox_".
  const std::pair<std::string_view, Check> families[] = {
      {"CIconicComboBox", [](const CCtrlBase& c) { return dynamic_cast<const CIconicComboBox*>(&c) != nullptr; }},
      {"CEditComboBox", [](const CCtrlBase& c) { return dynamic_cast<const CEditComboBox*>(&c) != nullptr; }},
      {"CComboBox", [](const CCtrlBase& c) { return dynamic_cast<const CComboBox*>(&c) != nullptr; }},
      {"CSpinEditBox_Decimal",
       [](const CCtrlBase& c) { return dynamic_cast<const CSpinEditBox_Decimal*>(&c) != nullptr; }},
      {"CSpinEditBox_Margin",
       [](const CCtrlBase& c) { return dynamic_cast<const CSpinEditBox_PrintMargins*>(&c) != nullptr; }},
      {"CSpinEditBox_", [](const CCtrlBase& c) {
         // Names that reach this row do not tell which of the two spin box classes they are built
         // on, so either one passes.
         return dynamic_cast<const CSpinEditBox*>(&c) != nullptr || dynamic_cast<const CSpinEditBox_Decimal*>(&c) != nullptr;
       }},
      {"CEdit", [](const CCtrlBase& c) { return dynamic_cast<const CEditBox*>(&c) != nullptr; }},
      {"CButton", [](const CCtrlBase& c) { return dynamic_cast<const CButton*>(&c) != nullptr; }},
      {"CStaticText", [](const CCtrlBase& c) { return dynamic_cast<const CStaticText*>(&c) != nullptr; }},
      {"CRadioButtons", [](const CCtrlBase& c) { return dynamic_cast<const CRadioButtons*>(&c) != nullptr; }},
      {"CCheckBox", [](const CCtrlBase& c) { return dynamic_cast<const CCheckBox*>(&c) != nullptr; }},
      {"CListBox", [](const CCtrlBase& c) { return dynamic_cast<const CListBox*>(&c) != nullptr; }},
      {"CTreeView", [](const CCtrlBase& c) { return dynamic_cast<const CTreeView*>(&c) != nullptr; }},
      {"CSliderCtrl", [](const CCtrlBase& c) { return dynamic_cast<const CSliderCtrl*>(&c) != nullptr; }},
      {"CActionBitmap", [](const CCtrlBase& c) { return dynamic_cast<const CActionBitmap*>(&c) != nullptr; }},
      {"CSelectOptionBitmap",
       [](const CCtrlBase& c) { return dynamic_cast<const CSelectOptionBitmap*>(&c) != nullptr; }},
      {"CBitmapCtrl", [](const CCtrlBase& c) { return dynamic_cast<const CBitmapCtrl*>(&c) != nullptr; }},
      {"CFinishingBitmap", [](const CCtrlBase& c) { return dynamic_cast<const CFinishingBitmap*>(&c) != nullptr; }},
      {"CListView", [](const CCtrlBase& c) { return dynamic_cast<const CListView*>(&c) != nullptr; }},
  };
  // A matching prefix whose check fails ends the search; later rows are not tried.
  for (const auto& [prefix, check] : families)
    if (className.starts_with(prefix)) return check(control);
  // A class name with an unlisted prefix counts as a failure, so a new family needs its own row
  // above.
  return false;
}

TEST_F(NamedControlsTest, EveryNamedControlIsBuiltInItsFamilyAndDestroyedInAnyOrder) {
  // Gives the context a non-null first object for the classes that read one.
  favorites_.firstObject = &favorites_;
  std::vector<std::unique_ptr<CCtrlBase>> made;
  for (const auto& entry : ControlCatalogue()) {
    SCOPED_TRACE(std::string(entry.name));
    auto control = Make(std::string(entry.name), "DLG_Page", &favorites_);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLayoutName(), entry.name);
    // For rows marked kBySettings the class is picked when the control is made, so the row's own
    // class name is no sure guide to the family.
    if (entry.extras != CtrlExtras::kBySettings) {
      EXPECT_TRUE(IsOfNamedFamily(entry.className, *control)) << entry.className;
    }
    // Keeping all controls alive together is what lets the destruction order vary. With five,
    // slots 0, 2 and 4 are reset first, then the pops destroy 3 and 1 and merely drop the emptied
    // slots.
    made.push_back(std::move(control));
  }
  // Every other one first, then the rest from the back.
  for (std::size_t i = 0; i < made.size(); i += 2) made[i].reset();
  while (!made.empty()) made.pop_back();
  // The count covers the whole class, not just this vector, so a control kept alive elsewhere in
  // the process would show up here too.
  EXPECT_EQ(CCtrlBase::LiveControlCount(), 0);
}

TEST_F(NamedControlsTest, RowsPassTheSuffixStringOfTheirName) {
  // Both values occur under the same TXT prefix, 3 for MixPageSize and 0 for
  // MarginShiftSide1_Units, so the id cannot be worked out from the kind of control.
  const std::pair<const char*, int> cases[] = {
      {"RBN_D028_Units", 3},           {"RBN_D026_wmPosition", 3},         {"CHK_T005_TonerSave", 0},
      {"TXT_D010_MixPageSize", 3},     {"TXT_D028_MarginShiftSide1_Units", 0}, {"LST_T010_SpecialPagesSummary", 3},
      {"EDT_D038_ADCResult", 3},
  };
  for (const auto& [name, textId] : cases) {
    auto control = Make(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->GetTextID(), textId) << name;
  }
}

TEST_F(NamedControlsTest, EveryNamedMenuIsBuilt) {
  for (const auto& entry : NamedMenus()) {
    SCOPED_TRACE(std::string(entry.name));
    auto menu = MakeNamedMenu(entry.className, nullptr, &data_, nullptr, std::string(entry.name), 7);
    ASSERT_NE(menu, nullptr);
    // The starting id comes back unchanged: constructing a menu uses up no command ids.
    EXPECT_EQ(menu->GetNextCommandId(), 7u);
  }
  // A known class is not enough, since the menu's name has to have a row as well.
  EXPECT_EQ(MakeNamedMenu("CMenu", nullptr, &data_, nullptr, "MN_SelectPaper", 1), nullptr);
  // The reverse case: the row is real, so the null can only come from the unknown class name.
  EXPECT_EQ(MakeNamedControl("CNoSuchControl", *FindNamedControl("CMB_D001_AccountingSystem"), {}), nullptr);
}

TEST_F(NamedControlsTest, ButtonsGetTheirTargetSummaryAndDirection) {
  struct Case {
    const char* name;
    const char* target;   // expected target layout
    const char* summary;  // null: no summary button
  };
  // Rows expecting "DLG_Page" show buttons that target the page they were made on, which is Make's
  // default. The others name a fixed layout whatever the page.
  const Case cases[] = {
      {"BTN_T003_SelectFinishing", "TAB_T003_PaperOutput", "EDT_T003_FinishingSummary"},
      {"BTN_T003_SelectPaper", "TAB_T003_PaperOutput", "EDT_T003_PaperSummary"},
      {"BTN_T006_Watermark", "TAB_T006_LayoutWatermark", "EDT_T006_Watermark"},
      {"BTN_D035_BackCoverSelectPaper", "DLG_D035_AddCovers", "EDT_D035_BackCoverPaperSummary"},
      {"BTN_D036_InsertSelectPaper", "DLG_Page", "EDT_D036_InsertPaperSummary"},
      {"BTN_T005_Defaults", "DLG_Page", nullptr},
      {"BTN_T013_JobTypeSetup", "DLG_Page", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = Make(c.name);
    auto* button = As<CButton>(control);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTargetLayout(), c.target);
    EXPECT_EQ(button->GetTextID(), 0);
    auto* summary = dynamic_cast<CButtonSummary*>(button);
    // Checks both directions, so a plain button that turned into a summary button fails as well.
    EXPECT_EQ(summary != nullptr, c.summary != nullptr);
    if (summary && c.summary) {
      EXPECT_EQ(summary->GetSummaryLayout(), c.summary);
    }
  }
  // The temporary control lives until the comparison is done, so the borrowed pointer is still
  // valid when GetDirection is called.
  EXPECT_EQ(As<CButton_SP_Move>(Make("BTN_T010_IncreasePageOrder"))->GetDirection(), 0);
  EXPECT_EQ(As<CButton_SP_Move>(Make("BTN_T010_DecreasePageOrder"))->GetDirection(), 1);
  EXPECT_EQ(As<CButton_SP_Move>(Make("BTN_D045_DecreasePageOrder"))->GetDirection(), 1);
}

TEST_F(NamedControlsTest, TrayListsCarryTheirAutoEntryFlag) {
  // All five names give the same class, so the flag has to come from the row and not from the
  // type.
  const std::pair<const char*, int> cases[] = {
      {"CMB_T016_InputBin", 1},     {"CMB_D066_InputBin", 1},     {"CMB_D008_SeparatorTray", 1},
      {"CMB_D009_OHPPaperTray", 0}, {"CMB_D060_OHPPaperTray", 0},
  };
  for (const auto& [name, flag] : cases) {
    auto control = Make(name);
    auto* tray = As<CComboBox_InputBinAndPaperInfo>(control);
    ASSERT_NE(tray, nullptr) << name;
    EXPECT_EQ(tray->GetAutoEntryFlag(), flag) << name;
    EXPECT_EQ(tray->GetTextID(), 3) << name;
  }
}

TEST_F(NamedControlsTest, DecimalSpinBoxesGetPlacesFactorAndUnitConversion) {
  struct Case {
    const char* name;
    int places;
    int factor;
    bool units;
  };
  // Factor and places are separate settings. A power of ten taken from the places would give 1 for
  // the zero-place rows, yet they use 10. The first two rows agree on 2 and 100 and differ only in
  // unit conversion.
  const Case cases[] = {
      {"SPN_D074_ScaleVertical", 2, 100, false},   {"SPN_D078_CreepSize", 2, 100, true},
      {"SPN_D026_wmHorizontal", 0, 10, true},      {"SPN_D034_CustomPageWidth", 1, 10, true},
      {"SPN_D059_TrimWidth", 1, 10, true},         {"SPN_D061_CreepMarginSize", 0, 10, true},
      {"SPN_D016_CenterMarginWidth", 0, 10, true}, {"SPN_D052_CustomFormLength", 1, 10, true},
      {"SPN_D071_MarginsEntry_Top", 1, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = Make(c.name);
    auto* spin = As<CSpinEditBox_Decimal>(control);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetDecimalPlaces(), c.places);
    EXPECT_EQ(spin->GetScale(), c.factor);
    EXPECT_EQ(spin->ConvertsUnits(), c.units);
  }
}

TEST_F(NamedControlsTest, MarginBoxesCarryTheirOrientation) {
  // Opposite edges share an orientation: left and right are Portrait, top and bottom Landscape.
  const std::pair<const char*, const char*> cases[] = {
      {"SPN_D071_MarginsEntry_Left", "Portrait"},
      {"SPN_D071_MarginsEntry_Right", "Portrait"},
      {"SPN_D071_MarginsEntry_Top", "Landscape"},
      {"SPN_D071_MarginsEntry_Bottom", "Landscape"},
  };
  for (const auto& [name, orientation] : cases) {
    auto control = Make(name);
    auto* margin = As<CSpinEditBox_PrintMargins>(control);
    ASSERT_NE(margin, nullptr) << name;
    EXPECT_EQ(margin->GetOrientation(), orientation) << name;
  }
}

TEST_F(NamedControlsTest, SavedSettingsControlsTakeTheirContextWholeOrItsTwoObjects) {
  // Only the addresses matter. Two distinct objects make a swap of first and second visible.
  int first = 0, second = 0;
  favorites_.firstObject = &first;
  favorites_.secondObject = &second;
  auto name = Make("CMB_D018_SaveSettingName", "DLG_D018_SaveSetting", &favorites_);
  auto* box = As<CEditComboBox_Favorite_PS>(name);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetFirstContextObject(), &first);
  EXPECT_EQ(box->GetSecondContextObject(), &second);
  auto deleter = Make("BTN_D019_DeleteSetting", "DLG_D019_LoadSetting", &favorites_);
  auto* button = As<CButton_DeleteSetting>(deleter);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetSecondContextObject(), &second);
  // The target is the page passed to Make, not a layout fixed in the row.
  EXPECT_EQ(button->GetTargetLayout(), "DLG_D019_LoadSetting");
  EXPECT_NE(As<CButton>(Make("BTN_D018_SaveSetting", "DLG", &favorites_)), nullptr);
  // Without a context their creator answers none.
  EXPECT_EQ(Make("CMB_D019_LoadSettingName"), nullptr);
  // Inside CCtrCreator the same lack of a context leads to a generic control instead of null, as
  // NamedCtrlFactoryTest expects.
  EXPECT_EQ(Make("BTN_D018_SaveSetting"), nullptr);

  int cache = 0;
  // The editor's controls find the dialog's working copy as the context's first object.
  CFavoriteDlgContext editor;
  editor.firstObject = &cache;
  // The tree view keeps the context itself, while the Up button below keeps only the context's
  // first object.
  EXPECT_EQ(As<CTreeView_Favorite>(Make("TV_D048_FavoriteTreeView", "DLG", &editor))->GetControlContext(), &editor);
  EXPECT_EQ(static_cast<void*>(As<CButton_FavoriteUp>(Make("BTN_D048_FavoriteUp", "DLG", &editor))->Cache()), &cache);
  // They are made whole even without one.
  EXPECT_EQ(As<CListBox_FavoriteList>(Make("LST_D048_FavoriteList"))->Cache(), nullptr);
}

TEST_F(NamedControlsTest, OwnedMembersAreMadeAndSharedFormsOutliveTheControls) {
  auto summary = Make("EDT_T003_PaperSummary");
  auto* paper = As<CEditBox_PaperSummary>(summary);
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(paper->GetInputBinDspInfo(), nullptr);
  EXPECT_TRUE(paper->GetInputBinDspInfo()->GetFeatureName().empty());  // not bound before its refresh

  auto sigmark = Make("BTN_T014_OpenSigmarkSettings");
  ASSERT_NE(As<CButton_OpenSigmarkSettings>(sigmark)->GetKrwHandler(), nullptr);

  std::vector<std::unique_ptr<CCtrlBase>> forms;
  // The checks below pick controls by position, 0 for the Add box, 2 for the size text and 5 for
  // the width box, so a new name belongs at the end.
  for (const char* name : {"CHK_D052_AddCustomForm", "CHK_D052_ShareCustomForm", "TXT_D052_CustomFormSizeInfo",
                           "BTN_D052_SaveCustomForm", "BTN_D052_DeleteCustomForm", "SPN_D052_CustomFormWidth"})
    forms.push_back(Make(name));
  // Asked for only after the controls exist, so it has to return the object they already hold.
  CForm* shared = CForm::GetInstance(nullptr);
  EXPECT_EQ(As<CCheckBox_AddCustomForm>(forms[0])->GetForms(), shared);
  EXPECT_NE(As<CStaticText_FormSizeInfo>(forms[2]), nullptr);
  EXPECT_EQ(As<CSpinEditBox_Decimal_CustomForm>(forms[5])->GetForms(), shared);
  forms.clear();
  // The controls do not own the form object: destroying all six leaves the same instance in place
  // until TearDown.
  EXPECT_EQ(CForm::GetInstance(nullptr), shared);
  // A custom-form dialog opened again shares the same object.
  EXPECT_EQ(As<CButton_SaveCustomForm>(Make("BTN_D052_SaveCustomForm"))->GetForms(), shared);
}

TEST_F(NamedControlsTest, SuffixStringsFollowTheClass) {
  // Two texts of one dialog differ here, MixPageSize with 3 and MixSizeInfo with 0, so neither the
  // prefix nor the dialog settles the id.
  const std::pair<const char*, int> cases[] = {
      {"RBN_D014_Units", 3},          {"RBN_D038_BiDirectionalCommunication", 3},
      {"CHK_T005_TonerSave", 0},      {"TXT_D014_UnitTrimWidth", 0},
      {"TXT_T003_Favorites", 3},      {"TXT_D014_BIFOLDSINGLETITLE", 3},
      {"TXT_T001_AccountingInfo", 0}, {"TXT_T016_OutputBin", 0},
      {"ST_D032_ProductName", 0},     {"TXT_D010_MixPageSize", 3},
      {"TXT_D010_MixSizeInfo", 0},    {"LST_T010_SpecialPagesSummary", 3},
      {"CMB_T013_PaperSize", 3},      {"BMP_T003_Corporation", 3},
      {"EDT_D001_AccountID", 3},
  };
  for (const auto& [name, textId] : cases) {
    auto control = Make(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->GetTextID(), textId) << name;
  }
}

}  // namespace
}  // namespace Qvpf
