// The control factory's generic path: the class each layout type makes, the edit box by its input
// type, the click bitmap by its feature, and menus by type with the hidden-feature test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "platform/testing/machine_fixture.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/list_box.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/ctr_creator.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/named_edit_boxes.h"
#include "ui/controls/menu_items.h"
#include "ui/core/ctrlbase/menu_entry.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/static_text.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/controls/time_ctrl.h"
#include "ui/controls/tree_view.h"

namespace Qvpf {
namespace {

using test::CControlData;
using test::FeatureRow;

// Asks the control factory for controls and menus by layout type and checks the exact class that
// comes back. Each test first writes layouts, feature bindings and feature rows into the table
// data, then runs a short-lived factory over it. Simple types map straight to a class, while edit
// boxes and click bitmaps also depend on the keywords and options of the bound feature. Menus are
// built as a tree, with command ids running on from child to child. A type that isn't made gives
// null, but an unknown layout name throws.
class CtrCreatorTest : public qv::test::MachineTest {
 protected:
  CtrCreatorTest() { RegisterControlClasses(); }

  // The control made for one item of `type` bound to `feature` (described by `row`).
  std::unique_ptr<CCtrlBase> Make(int type, FeatureRow row = {}) {
    // Each call overwrites the same item and feature, so nothing carries over from the type tried
    // before. An empty row gives a feature without name, keywords or options.
    data_.layouts["ITEM"] = {type, {}, {}, ""};
    data_.itemFeatures["ITEM"] = "F";
    data_.features["F"] = std::move(row);
    // The factory is gone when this statement ends; the control outlives it and relies only on the
    // fixture's context and data.
    return CCtrCreator(&context_, &data_).CreateControl("ITEM", nullptr, "TAB_T001_Page", nullptr);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CControlData data_;
};

struct TypeCase {
  int type;
  const std::type_info* made;  // null: no control
  // Id of the string the control puts after its caption; 0 where it has none.
  int textId;
};

TEST_F(CtrCreatorTest, EachLayoutTypeMakesItsGenericClassWithItsSuffixString) {
  const std::vector<TypeCase> cases = {
      {5, &typeid(CStaticText), 0},       {6, &typeid(CStaticTextWithGroup), 0}, {7, &typeid(CStaticTextTitle), 3},
      {8, &typeid(CStaticTextDescription), 0}, {9, &typeid(CComboBox), 3},     {10, &typeid(CIconicComboBox), 3},
      {11, &typeid(CListBox), 3},         {13, &typeid(CEditComboBox), 3},       {15, &typeid(CRadioButtons), 3},
      {16, &typeid(CRadioButtons_withGroupBox), 0}, {18, &typeid(CCheckBox), 0}, {19, &typeid(CSpinEditBox), 3},
      {20, &typeid(CBitmapCtrl), 3},      {22, &typeid(CTimeCtrl), 3},           {23, &typeid(CSliderCtrl), 3},
      {27, &typeid(CTreeView), 3},        {30, &typeid(CStaticControl), 3},  {14, &typeid(CButton), 0},
      // Not made: single radio buttons, menus, tree nodes, other ids.
      {17, nullptr, 0}, {24, nullptr, 0}, {25, nullptr, 0}, {26, nullptr, 0}, {28, nullptr, 0},
      {29, nullptr, 0}, {4, nullptr, 0},  {31, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto control = Make(c.type);
    if (!c.made) {
      EXPECT_EQ(control, nullptr);
      continue;
    }
    ASSERT_NE(control, nullptr);
    // Compares the exact class. A derived one would not pass, so an iconic combo box can't stand
    // in for a plain one.
    EXPECT_EQ(typeid(*control), *c.made);
    EXPECT_EQ(control->GetTextID(), c.textId);
    EXPECT_EQ(control->GetLayoutName(), "ITEM");
    // This cast also accepts derived classes, so the target layout given to the factory is checked
    // for the whole family of static texts.
    if (auto* text = dynamic_cast<CStaticText*>(control.get())) {
      EXPECT_EQ(text->GetTargetLayout(), "TAB_T001_Page");
    }
    if (auto* button = dynamic_cast<CButton*>(control.get())) {
      EXPECT_EQ(button->GetTargetLayout(), "TAB_T001_Page");
    }
  }
}

TEST_F(CtrCreatorTest, ASpinBoxKeepsItsUpDownControlFromTheSubResource) {
  data_.layouts["SPN_T001_Copies"] = {19, {{"Resource", 1014}, {"SubResource", 1022}}, {}, ""};
  data_.layouts["SPN_T001_Bare"] = {19, {{"Resource", 1014}}, {}, ""};
  auto spin = CCtrCreator(&context_, &data_).CreateControl("SPN_T001_Copies", nullptr, "TAB", nullptr);
  auto bare = CCtrCreator(&context_, &data_).CreateControl("SPN_T001_Bare", nullptr, "TAB", nullptr);
  ASSERT_NE(dynamic_cast<CSpinEditBox*>(spin.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CSpinEditBox*>(spin.get())->GetUpDownID(), 1022u);
  EXPECT_EQ(dynamic_cast<CSpinEditBox*>(spin.get())->GetScale(), 1);
  // Without a sub-resource the up-down id stays 0; the control is made all the same.
  EXPECT_EQ(dynamic_cast<CSpinEditBox*>(bare.get())->GetUpDownID(), 0u);
}

TEST_F(CtrCreatorTest, AnEditBoxFollowsTheFeaturesInputType) {
  EXPECT_EQ(typeid(*Make(12, {u"", {{"*InputType:", {"Integer"}}}, {}})), typeid(CEditBox_Value));
  EXPECT_EQ(typeid(*Make(12, {u"", {{"*InputType:", {"Text"}}}, {}})), typeid(CEditBox));
  // The edit type makes no control for other input types, nor for a keyword without values.
  EXPECT_EQ(Make(12, {u"", {{"*InputType:", {"PickOne"}}}, {}}), nullptr);
  EXPECT_EQ(Make(12, {u"", {{"*InputType:", {}}}, {}}), nullptr);
  EXPECT_EQ(Make(12), nullptr) << "no keyword";
}

TEST_F(CtrCreatorTest, AClickBitmapActsOnTwoActionValuesElseChoosesOptions) {
  const std::vector<std::pair<std::string, std::u16string>> options = {{"On", u"On"}, {"Off", u"Off"}};
  // Exactly two action values make an action bitmap, with or without options. One value or three
  // don't count as an action, and then the options decide: with them the bitmap selects among
  // options, without them it is a plain click bitmap.
  EXPECT_EQ(typeid(*Make(21, {u"", {{"*Action:", {"OpenDialog", "DLG_X"}}}, options})), typeid(CActionBitmap));
  EXPECT_EQ(typeid(*Make(21, {u"", {{"*Action:", {"OpenDialog", "DLG_X"}}}, {}})), typeid(CActionBitmap));
  EXPECT_EQ(typeid(*Make(21, {u"", {{"*Action:", {"None"}}}, options})), typeid(CSelectOptionBitmap));
  EXPECT_EQ(typeid(*Make(21, {u"", {{"*Action:", {"OpenDialog", "DLG_X", "Page"}}}, options})),
            typeid(CSelectOptionBitmap));
  EXPECT_EQ(typeid(*Make(21, {u"", {{"*Action:", {"None"}}}, {}})), typeid(CClickBitmap));
  EXPECT_EQ(typeid(*Make(21)), typeid(CClickBitmap));
}

TEST_F(CtrCreatorTest, AnUnknownLayoutNameThrowsOutOfTheFactory) {
  EXPECT_THROW(CCtrCreator(&context_, &data_).CreateControl("NOT_THERE", nullptr, "TAB", nullptr),
               std::invalid_argument);
}

TEST_F(CtrCreatorTest, AMenuBuildsItsChildrenInOrderWithoutItemsOfHiddenFeatures) {
  // Of these five children three remain. One drops out because its feature is hidden, and the last
  // because a static text is no menu type.
  data_.layouts["MN_Select"] = {24, {}, {"MI_Paper", "MI_Hidden", "MN_Sep", "MI_Open", "TXT_NotAMenu"}, ""};
  data_.layouts["MI_Paper"] = {25, {}, {}, ""};
  data_.layouts["MI_Hidden"] = {25, {}, {}, ""};
  data_.layouts["MN_Sep"] = {26, {}, {}, ""};
  data_.layouts["MI_Open"] = {25, {}, {}, ""};
  data_.layouts["TXT_NotAMenu"] = {5, {}, {}, ""};
  data_.itemFeatures = {{"MN_Select", "Menu"}, {"MI_Paper", "Paper"}, {"MI_Hidden", "Gone"}, {"MI_Open", "Open"}};
  data_.features["Menu"] = {u"Select", {}, {}};
  data_.features["Paper"] = {u"Paper", {}, {{"A4", u"A&4"}, {"Letter", u"Letter"}}};
  data_.features["Gone"] = {u"Gone", {}, {{"X", u"X"}}, kCstLevelHide};
  // An item with an action and no options becomes a menu action; one with options, such as the
  // paper item, becomes a group of items.
  data_.features["Open"] = {u"More", {{"*Action:", {"OpenDialog", "DLG_X"}}}, {}};

  auto menu = CCtrCreator(&context_, &data_).CreateMenu(nullptr, 24, "MN_Select", 1);
  ASSERT_NE(menu, nullptr);
  auto* root = dynamic_cast<CMenu*>(menu.get());
  ASSERT_NE(root, nullptr);
  const auto& children = root->GetChildren();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(typeid(*children[0]), typeid(CMenuItems));
  EXPECT_EQ(typeid(*children[1]), typeid(CMenuSeparator));
  EXPECT_EQ(typeid(*children[2]), typeid(CMenuAction));
  const auto& options = children[0]->GetMenuItems();
  ASSERT_EQ(options.size(), 2u);
  // Numbering starts at the 1 given to the factory: the menu takes 1, the two paper options 2 and
  // 3, the separator 4 and the action 5, so the next free id is 6. Children left out use up no id.
  EXPECT_EQ(options[0].wID, 2u) << "the menu's own item takes id 1";
  EXPECT_EQ(children[0]->GetMenuItemText(1), u"Letter");
  EXPECT_EQ(options[1].wID, 3u);
  EXPECT_EQ(children[1]->GetMenuItems().at(0).fType, MFT_SEPARATOR);
  EXPECT_EQ(children[2]->GetMenuItems().at(0).wID, 5u) << "ids go on from the earlier children";
  EXPECT_EQ(root->GetNextCommandId(), 6u);

  // A menu whose own feature is missing is hidden and builds nothing.
  data_.itemFeatures["MN_Select"] = "NotInTheModel";
  auto hidden = CCtrCreator(&context_, &data_).CreateMenu(nullptr, 24, "MN_Select", 1);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(dynamic_cast<CMenu*>(hidden.get())->GetChildren().empty());

  // A hidden single item gives null, unlike the hidden menu above, which is still made but stays
  // empty. The next call gives null because type 9 is no menu type.
  EXPECT_EQ(CCtrCreator(&context_, &data_).CreateMenu(nullptr, 25, "MI_Hidden", 1), nullptr);
  EXPECT_EQ(CCtrCreator(&context_, &data_).CreateMenu(nullptr, 9, "MI_Paper", 1), nullptr);
}

}  // namespace
}  // namespace Qvpf
