// The page-layout lists: "Booklet" never offered as a button but written while the booklet is on,
// and the 2-up names of the two horizontal orders.
#include "ui/dialogs/layout_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/recording_components.h"

namespace Qvpf {
namespace {

// Supplies two features, page layout and image order, to the lists and controls under test, so
// that no real printer description is needed. The first two tests drive the list objects alone:
// bind a feature, change a value in the data, then load, store or ask for a name. The later ones
// put controls over windows of a test page; the layouts entry of an item ties its name to a window
// through "Resource", and itemFeatures ties it to its feature, so both must be set before
// Initialize. The last test replaces the constraint handler to steer where the focus goes after a
// dialog.
class CLayoutData : public test::CControlData {
 public:
  CLayoutData() {
    features["PageLayout"] = {u"Layout", {}, {{"None", u"Normal"}, {"Booklet", u"Booklet"}, {"Poster", u"Poster"}}};
    features["ImageOrder"] = {u"Order",
                              {},
                              {{"Regular_Horz", u"Right, then Down"},
                               {"Regular_Vert", u"Down, then Right"},
                               {"Converse_Horz", u"Left, then Down"}}};
  }
};

TEST(LayoutControlsTest, PageLayoutOffersNoBookletButWritesItWhileTheBookletIsOn) {
  CLayoutData data;
  CDspInfo_PageLayout info(&data, nullptr);
  info.BindFeature("PageLayout");
  // Booklet is left out of the three options, so Poster moves up from place 2 to 1. Indexes into
  // this list are therefore not indexes into the feature's options.
  ASSERT_EQ(info.GetCount(), 2u);
  EXPECT_EQ(info.GetOptionName(0), "None");
  EXPECT_EQ(info.GetOptionName(1), "Poster");
  EXPECT_EQ(info.GetOptionDisplayName(1), u"Poster");

  data.values["PageLayout"] = "Poster";
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), 1u);
  // A booklet has no button: the first is checked.
  data.values["PageLayout"] = "Booklet";
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), 0u);

  // The checked button still stands for "None", but while BookletLayout is "On" the store writes
  // "Booklet" instead; with "Off" the same index 0 writes "None".
  data.values["BookletLayout"] = "On";
  EXPECT_TRUE(info.StoreValue());
  EXPECT_EQ(data.values["PageLayout"], "Booklet");
  data.values["BookletLayout"] = "Off";
  EXPECT_TRUE(info.StoreValue());
  EXPECT_EQ(data.values["PageLayout"], "None");
  // A second store with nothing changed in between reports false.
  EXPECT_FALSE(info.StoreValue());
}

TEST(LayoutControlsTest, TwoUpRenamesTheHorizontalOrders) {
  CLayoutData data;
  CDspInfo_ImageOrder info(&data, nullptr, u"Left to Right", u"Right to Left");
  info.BindFeature("ImageOrder");
  ASSERT_EQ(info.GetCount(), 3u);
  // Set after BindFeature on purpose: the names must be chosen when they are asked for, not when
  // the feature is bound. The vertical order at index 1 keeps its name under 2-up.
  data.values["MultipleUp"] = "2Up";
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Left to Right");
  EXPECT_EQ(info.GetOptionDisplayName(1), u"Down, then Right");
  EXPECT_EQ(info.GetOptionDisplayName(2), u"Right to Left");
  data.values["MultipleUp"] = "4Up";
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Right, then Down");
  EXPECT_EQ(info.GetOptionDisplayName(2), u"Left, then Down");
  // A missing setting counts as not 2-up, so the ordinary names return.
  data.values.erase("MultipleUp");
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Right, then Down");
}

class LayoutListTest : public qv::test::MachineTest {};

// The drop list is filled only when its options change: going to or from 2 pages per sheet must count
// as such a change, or the list keeps the names of the layout it was filled under.
TEST_F(LayoutListTest, TheOrderListIsFilledAgainWhenThePagesPerSheetGoToOrFromTwo) {
  RegisterControlClasses();
  constexpr UINT kBox = 1237;
  CLayoutData data;
  data.layouts["CMB_T006_ImageOrder"] = {9, {{"Resource", kBox}}, {}, ""};
  data.itemFeatures["CMB_T006_ImageOrder"] = "ImageOrder";
  // The control has to find its two 2-up names under these string numbers; the list tests above
  // pass the names in directly.
  data.strings[13423] = u"Left to Right";
  data.strings[13424] = u"Right to Left";
  data.values["MultipleUp"] = "4Up";
  data.values["ImageOrder"] = "Regular_Horz";
  test::CTestPage page;
  HWND box = page.Add(u"ComboBox", kBox, u"");
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  CComboBox_ImageOrder order(&context, &data, page.Window(), "CMB_T006_ImageOrder");
  ASSERT_TRUE(order.Initialize(nullptr));
  // Reads the texts back from the window itself, as the names in the data could be right while the
  // list still shows old ones. The buffer has room for the closing NUL, and the second resize cuts
  // the text to the length the message returns.
  auto listed = [box] {
    std::vector<std::u16string> texts;
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::u16string text(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
      text.resize(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
      texts.push_back(text);
    }
    return texts;
  };
  CMsgInfo activate(WM_NOTIFY, 0, 0, page.Window());
  order.OnPageActivate(&activate);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{u"Right, then Down", u"Down, then Right", u"Left, then Down"}));
  // The option names stay Regular_Horz, Regular_Vert and Converse_Horz, so a comparison of those
  // alone would find no change and leave the old texts in the list.
  data.values["MultipleUp"] = "2Up";
  order.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{u"Left to Right", u"Down, then Right", u"Right to Left"}));
  data.values["MultipleUp"] = "4Up";
  order.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{u"Right, then Down", u"Down, then Right", u"Left, then Down"}));
}

// Each list control binds the list of its own kind at its initialisation, with the 2-up names from
// the description's strings; one over a feature the description lacks is not available.
TEST_F(LayoutListTest, TheLayoutControlsBindTheirOwnLists) {
  RegisterControlClasses();
  CLayoutData data;
  // The group names its button as a child item with a layout of its own; both lead to window 1233.
  data.layouts["RBN_T006_PageLayout"] = {15, {{"Resource", 1233}}, {"RBN_T006_PageLayout_1"}, ""};
  data.layouts["RBN_T006_PageLayout_1"] = {17, {{"Resource", 1233}}, {}, ""};
  data.itemFeatures["RBN_T006_PageLayout"] = "PageLayout";
  data.layouts["CMB_T006_ImageOrder"] = {9, {{"Resource", 1237}}, {}, ""};
  data.itemFeatures["CMB_T006_ImageOrder"] = "ImageOrder";
  data.strings[13423] = u"Left to Right";
  data.values["MultipleUp"] = "2Up";
  test::CTestPage page;
  page.Add(u"Button", 1233, u"None");
  page.Add(u"ComboBox", 1237, u"");
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);

  CRadioButtons_PageLayout layout(&context, &data, page.Window(), "RBN_T006_PageLayout", 3);
  ASSERT_TRUE(layout.Initialize(nullptr));
  // The cast tells the special list from a general one, which would offer Booklet as a button.
  EXPECT_NE(dynamic_cast<CDspInfo_PageLayout*>(layout.GetDspInfo()), nullptr);
  CIconicComboBox_ImageOrder iconic(&context, &data, page.Window(), "CMB_T006_ImageOrder");
  ASSERT_TRUE(iconic.Initialize(nullptr));
  auto* order = dynamic_cast<CDspInfo_ImageOrder*>(iconic.GetDspInfo());
  ASSERT_NE(order, nullptr);
  order->BindFeature("ImageOrder");
  EXPECT_EQ(order->GetOptionDisplayName(0), u"Left to Right");

  // The window, the layout and the item's feature name are still there, so the missing feature
  // alone must make Initialize fail.
  data.features.erase("ImageOrder");
  CComboBox_ImageOrder missing(&context, &data, page.Window(), "CMB_T006_ImageOrder");
  EXPECT_FALSE(missing.Initialize(nullptr));
}

// A constraint handler that reports one state for every feature.
class CStateCstHandler : public test::CRecordingCstHandler {
 public:
  explicit CStateCstHandler(test::CallLog& log) : CRecordingCstHandler("cst", 0, log) {}
  // Ignores the feature name, so the test steers the button's feature through the one field.
  int GetFeatureState(const std::string&) override { return state; }
  int state = 0;
};

// After its dialog, the button keeps the focus unless a rule has disabled its feature (state 8):
// then the focus goes on to the next item Tab stops at, as the button itself can no longer take it.
TEST_F(LayoutListTest, TheBookletFinishingButtonPassesTheFocusOnOnlyWhenARuleDisablesIt) {
  RegisterControlClasses();
  // The windows are created in this order, and that is also the order in which Tab visits them.
  constexpr UINT kBefore = 1240, kButton = 1241, kAfter = 1242;
  CLayoutData data;
  data.layouts["BTN_T006_OpenBookletFinishing"] = {14, {{"Resource", kButton}}, {}, ""};
  data.itemFeatures["BTN_T006_OpenBookletFinishing"] = "BookletFinishing";
  data.features["BookletFinishing"] = {u"Finishing", {}, {}};
  test::CallLog log;
  CStateCstHandler handler(log);
  data.SetCstHandler(&handler);
  test::CTestPage page;
  auto add = [&page](UINT id) {
    // WS_TABSTOP is what makes a button a place the search for the next item can stop at.
    return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 20, page.Window(),
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  };
  HWND before = add(kBefore), button = add(kButton), after = add(kAfter);
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  CButton_OpenBookletFinishing finishing(&context, &data, page.Window(), "BTN_T006_OpenBookletFinishing",
                                         "TAB_T006_LayoutWatermark", 0);
  ASSERT_TRUE(finishing.Initialize(nullptr));
  struct Case {
    const char* what;
    int state;
    bool nextEnabled;
    HWND focus;
  };
  // Only state 8 moves the focus; 4 leaves it on the button. In the last row the following item is
  // disabled as well, so the search passes the end of the page and comes to the item before the
  // button.
  const Case cases[] = {
      {"available", 0, true, button},
      {"disabled, but not by a rule", 4, true, button},
      {"disabled by a rule", 8, true, after},
      {"disabled by a rule, the next item too: round to the first", 8, false, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handler.state = c.state;
    // Both the enabled state and the focus are set anew for each row, since the row before may
    // have changed either.
    EnableWindow(after, c.nextEnabled);
    SetFocus(button);
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button), page.Window());
    finishing.OnCommand(&click);
    EXPECT_EQ(GetFocus(), c.focus);
  }
}

}  // namespace
}  // namespace Qvpf
