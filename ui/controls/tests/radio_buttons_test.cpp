// The radio-button groups: each button's state merged from the feature's and its option's, what a
// click selects and refreshes, the records with their texts, tips and help topics, the units group
// putting "Units" back to its default, and the children that name no button or no option.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/case_name.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/radio_buttons.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kCaption = 1011;
constexpr UINT kFirstButton = 1020;
constexpr const char* kGroup = "RBN_T001_Test";

class CRadioData : public test::CControlData {
 public:
  std::vector<std::string> changes;  // "FEATURE=OPTION" through the rules

  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    changes.push_back(feature + "=" + option);
    values[feature] = option;
    return true;
  }
};

// Entries whose states the test sets; the model behind them never rebinds or restates them.
class CFixedInfo : public CDspInfo_Select {
 public:
  CFixedInfo(IDataMgr_UI* data, std::vector<DspOptionEntry> entries, unsigned current, int featureState)
      : CDspInfo_Select(data, nullptr) {
    feature_ = "F";
    displayName_ = u"&Feature";
    options_ = std::move(entries);
    current_ = current;
    state_ = featureState;
  }
  bool BindFeature(const std::string&) override { return false; }
  bool UpdateFeatureState() override { return false; }
  bool UpdateOptionStates() override { return false; }
  bool LoadValue() override { return false; }
};

class RadioButtonsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.features["F"] = {u"&Feature", {}, {{"A", u"A"}, {"B", u"B"}, {"C", u"C"}}};
    data_.itemFeatures[kGroup] = "F";
    data_.strings[3] = u":";
    page_ = std::make_unique<test::CTestPage>();
    page_->Add(u"Static", kCaption, u"Caption");
  }
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  // The group's layout with one child per button id (0: a child without "Resource"), each button
  // made on the page when it has an id; the group's own item is its first button.
  void Layout(const std::vector<UINT>& ids, const std::string& groupTopic = "100") {
    std::list<std::string> children;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string child = std::string(kGroup) + "_" + std::to_string(i);
      children.push_back(child);
      data_.layouts[child] = {17, {}, {}, ""};
      if (ids[i] == 0) continue;
      data_.layouts[child].resources["Resource"] = ids[i];
      buttons_.push_back(CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 60, 14,
                                         page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ids[i])),
                                         nullptr, nullptr));
    }
    data_.layouts[kGroup] = {15, {{"Resource", ids.empty() ? 0 : ids.front()}, {"Title", kCaption}}, children,
                             groupTopic};
  }
  // A group over the entries (display name, state) with the feature's state, bound and shown.
  template <class Group = CRadioButtons>
  std::unique_ptr<Group> Make(const std::vector<std::pair<std::u16string, int>>& entries, unsigned current = 0,
                              int featureState = 0) {
    if (data_.layouts.count(kGroup) == 0) Layout({kFirstButton, kFirstButton + 1, kFirstButton + 2});
    auto group = std::make_unique<Group>(&context_, &data_, page_->Window(), kGroup, 3);
    std::vector<DspOptionEntry> rows;
    for (std::size_t i = 0; i < entries.size(); ++i)
      rows.push_back({std::string(1, static_cast<char>('A' + i)), entries[i].first, entries[i].second});
    group->SetDspInfo(std::make_unique<CFixedInfo>(&data_, std::move(rows), current, featureState));
    group->Refresh(kCtrlBindingChanged, true);
    return group;
  }
  std::u16string Text(HWND window) {
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
  }
  // The user's click on a button: it takes the check, then the group hears of it.
  LRESULT Click(CRadioButtons& group, std::size_t button) {
    CheckRadioButton(page_->Window(), kFirstButton, kFirstButton + 9,
                     static_cast<int>(kFirstButton + button));
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kFirstButton + button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(buttons_[button]), page_->Window());
    return group.OnCommand(&message);
  }
  int RefreshesPosted() { return test::RefreshesPosted(page_->Window()); }
  // "shown", "dimmed" or "hidden" for each button.
  std::vector<std::string> Looks() {
    std::vector<std::string> looks;
    for (HWND button : buttons_)
      looks.push_back(!IsWindowVisible(button) ? "hidden" : IsWindowEnabled(button) ? "shown" : "dimmed");
    return looks;
  }
  std::vector<bool> Checks() {
    std::vector<bool> checks;
    for (HWND button : buttons_) checks.push_back(SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED);
    return checks;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CRadioData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::vector<HWND> buttons_;
};

struct MergeCase {
  const char* name;
  int featureState;
  std::vector<int> entryStates;
  bool permission;
  std::vector<std::string> looks;
};

class RadioButtonsMergeTest : public RadioButtonsTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(RadioButtonsMergeTest, EachButtonTakesTheStrongerOfTheFeaturesAndItsOptionsState) {
  const MergeCase& c = GetParam();
  context_.SetPermission(c.permission);
  std::vector<std::pair<std::u16string, int>> entries;
  for (int state : c.entryStates) entries.push_back({u"X", state});
  auto group = Make(entries, 0, c.featureState);
  EXPECT_EQ(Looks(), c.looks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadioButtonsMergeTest,
    ::testing::Values(
        MergeCase{"AllSelectable", 0, {0, 2, 4}, true, {"shown", "shown", "shown"}},
        MergeCase{"OneHiddenOneDimmed", 0, {0, 7, 6}, true, {"shown", "hidden", "dimmed"}},
        MergeCase{"ADimmedFeatureDimsAllButTheHidden", 6, {0, 7, 3}, true, {"dimmed", "hidden", "dimmed"}},
        MergeCase{"AHiddenFeatureHidesAll", 7, {0, 6, 0}, true, {"hidden", "hidden", "hidden"}},
        MergeCase{"WithoutPermissionTheDataTypeDims", 0, {0, 7, 2}, false, {"dimmed", "hidden", "dimmed"}},
        MergeCase{"ButtonsBeyondTheOptionsShowNothing", 0, {0}, true, {"shown", "hidden", "hidden"}}),
    qv::test::CaseName());

TEST_F(RadioButtonsTest, OnADeviceSheetWithoutPermissionAnOutsideFeatureKeepsItsButtons) {
  CSystemUIInfo device{nullptr, &params_, nullptr, kDeviceSheet};
  device.SetPermission(false);
  data_.features["F"].keywords["*OEMDataType:"] = {"EXTERNAL"};
  Layout({kFirstButton, kFirstButton + 1});
  CRadioButtons group(&device, &data_, page_->Window(), kGroup, 3);
  group.SetDspInfo(std::make_unique<CFixedInfo>(
      &data_, std::vector<DspOptionEntry>{{"A", u"A", 0}, {"B", u"B", 6}}, 0, 0));
  group.Refresh(kCtrlBindingChanged, true);
  EXPECT_EQ(Looks(), (std::vector<std::string>{"shown", "dimmed"}));
  data_.features["F"].keywords.erase("*OEMDataType:");
  group.ShowByCurrentState();
  EXPECT_EQ(Looks(), (std::vector<std::string>{"dimmed", "dimmed"}));
}

TEST_F(RadioButtonsTest, TheRecordsFollowTheChildrenWithTheirTextsChecksAndTopics) {
  Layout({kFirstButton, kFirstButton + 1, kFirstButton + 2});
  data_.layouts[std::string(kGroup) + "_1"].helpTopic = "200";
  auto group = Make({{u"&Portrait", 0}, {u"&Landscape", 0}, {u"Rotated", 0}}, 1);
  EXPECT_EQ(Text(GetDlgItem(page_->Window(), kCaption)), u"&Feature:");
  EXPECT_EQ(Text(buttons_[0]), u"&Portrait");
  EXPECT_EQ(Text(buttons_[2]), u"Rotated");
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  ASSERT_EQ(group->GetButtons().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(group->HasCtrlID(kFirstButton + static_cast<UINT>(i)));
    EXPECT_TRUE(group->IsCtrlWindow(buttons_[i]));
  }
  EXPECT_FALSE(group->HasCtrlID(kCaption));
  EXPECT_FALSE(group->IsCtrlWindow(nullptr));

  // Help on a button: its own topic, else the group's.
  HELPINFO help{};
  help.cbSize = sizeof help;
  help.hItemHandle = buttons_[1];
  CMsgInfo onB(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), page_->Window());
  EXPECT_EQ(group->GetHelpTopicFor(&onB), "200");
  help.hItemHandle = buttons_[2];
  CMsgInfo onC(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), page_->Window());
  EXPECT_EQ(group->GetHelpTopicFor(&onC), "100");

  // The model moves on: the next refresh checks its option.
  group->GetDspInfo()->SetCurrentIndex(2);
  group->UpdateState();
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
}

TEST_F(RadioButtonsTest, AClickSelectsTheVisiblePositionOfTheCheckedButtonAndAlwaysRefreshes) {
  auto group = Make({{u"A", 0}, {u"B", 7}, {u"C", 0}});
  EXPECT_EQ(Click(*group, 2), 1);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=C"});
  EXPECT_EQ(group->GetDspInfo()->GetCurrentIndex(), 2u);
  EXPECT_EQ(RefreshesPosted(), 1);

  // The checked button again: the model stays, the page still refreshes.
  EXPECT_EQ(Click(*group, 2), 1);
  EXPECT_EQ(data_.changes.size(), 1u);
  EXPECT_EQ(RefreshesPosted(), 1);

  // No button checked (or only a hidden one): nothing is chosen.
  for (int hidden : {0, 1}) {
    SCOPED_TRACE(hidden);
    CheckRadioButton(page_->Window(), kFirstButton, kFirstButton + 2, hidden ? kFirstButton + 1 : 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kFirstButton, BN_CLICKED), reinterpret_cast<LPARAM>(buttons_[0]),
                     page_->Window());
    EXPECT_EQ(group->OnCommand(&message), 1);
    EXPECT_EQ(data_.changes.size(), 1u);
    EXPECT_EQ(group->GetDspInfo()->GetCurrentIndex(), 2u);
    EXPECT_EQ(RefreshesPosted(), 1);
  }
}

TEST_F(RadioButtonsTest, AButtonsTipIsItsOptionNameWithoutMarksAndLeadingBlanksCutToTheBuffer) {
  const std::u16string longName(100, u'x');
  auto group = Make({{u"  &Portrait", 0}, {longName, 0}, {u"C", 0}});
  auto tip = [&](HWND tool) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(tool);
    info.hdr.code = TTN_GETDISPINFOW;
    CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), page_->Window());
    EXPECT_EQ(group->OnGetToolTipText(&message), 0);
    return info.lpszText ? std::u16string(info.lpszText) : std::u16string(u"(none)");
  };
  EXPECT_EQ(tip(buttons_[0]), u"Portrait");
  EXPECT_EQ(tip(buttons_[1]), std::u16string(79, u'x'));
  EXPECT_EQ(tip(GetDlgItem(page_->Window(), kCaption)), u"(none)");
}

// A tooltip that records the windows registered with it.
class CRecordingTip : public CToolTip {
 public:
  std::vector<HWND> tools;
  bool AddToolCallback(HWND tool) override {
    tools.push_back(tool);
    return true;
  }
};

TEST_F(RadioButtonsTest, EveryButtonIsRegisteredWithTheTooltipOnce) {
  Layout({kFirstButton, kFirstButton + 1, 0, kFirstButton + 2});
  CRecordingTip tip;
  CRadioButtons group(&context_, &data_, page_->Window(), kGroup, 3);
  EXPECT_TRUE(group.Initialize(&tip));
  EXPECT_EQ(tip.tools, buttons_);
}

TEST_F(RadioButtonsTest, ChildrenWithoutAButtonLeaveEmptyRecordsThatNothingReaches) {
  Layout({kFirstButton, 0, kFirstButton + 2});
  auto group = Make({{u"A", 0}, {u"B", 0}, {u"C", 0}}, 1);
  ASSERT_EQ(group->GetButtons().size(), 3u);
  EXPECT_EQ(group->GetButtons()[1].id, 0u);
  EXPECT_EQ(group->GetButtons()[1].window, nullptr);
  EXPECT_FALSE(group->HasCtrlID(0));
  // The current option has no button: none is checked, and the caption (id below the range) keeps
  // its text.
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false}));
  EXPECT_EQ(Text(GetDlgItem(page_->Window(), kCaption)), u"&Feature:");
  EXPECT_EQ(Click(*group, 0), 1);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=A"});
}

TEST_F(RadioButtonsTest, AMissingFeatureHidesEveryButton) {
  Layout({kFirstButton, kFirstButton + 1});
  data_.itemFeatures[kGroup] = "NotInTheModel";
  CRadioButtons group(&context_, &data_, page_->Window(), kGroup, 3);
  EXPECT_FALSE(group.Initialize(nullptr));
  EXPECT_EQ(Looks(), (std::vector<std::string>{"hidden", "hidden"}));
  // Shown again behind the group's back (the group holds no records): a refresh hides them anew.
  for (HWND button : buttons_) ShowWindow(button, SW_SHOW);
  group.ShowByCurrentState();
  EXPECT_EQ(Looks(), (std::vector<std::string>{"hidden", "hidden"}));
}

TEST_F(RadioButtonsTest, AUnitsGroupPutsUnitsBackToItsDefaultWhenItBinds) {
  data_.features["Units"] = {u"Units", {{"DefaultOption", {"Millimeter"}}}, {{"Millimeter", u"mm"}, {"Inches", u"in"}}};
  data_.itemFeatures[kGroup] = "Units";
  Layout({kFirstButton, kFirstButton + 1});
  data_.values["Units"] = "Inches";
  CRadioButtons_Units group(&context_, &data_, page_->Window(), kGroup, 3);
  EXPECT_TRUE(group.Initialize(nullptr));
  EXPECT_EQ(data_.setCalls, std::vector<std::string>{"Units=Millimeter"});
  EXPECT_TRUE(data_.changes.empty()) << "a plain write, not through the rules";

  // Bound already: nothing more; a fresh group over the default writes nothing.
  data_.values["Units"] = "Inches";
  EXPECT_TRUE(group.Initialize(nullptr));
  data_.values["Units"] = "Millimeter";
  CRadioButtons_Units again(&context_, &data_, page_->Window(), kGroup, 3);
  EXPECT_TRUE(again.Initialize(nullptr));
  EXPECT_EQ(data_.setCalls.size(), 1u);

  // Without a default the unit stays.
  data_.features["Units"].keywords.clear();
  data_.values["Units"] = "Inches";
  CRadioButtons_Units noDefault(&context_, &data_, page_->Window(), kGroup, 3);
  EXPECT_TRUE(noDefault.Initialize(nullptr));
  EXPECT_EQ(data_.values["Units"], "Inches");
}

}  // namespace
}  // namespace Qvpf
