// The check box: which option each state stands for, the check it shows, and what a click chooses
// through the rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kBox = 1048;
constexpr const char* kLayout = "CHK_T001_Test";

class CheckBoxTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.layouts[kLayout] = {18, {{"Resource", kBox}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"&Feature", {}, {{"A", u"A"}}};
    page_ = std::make_unique<test::CTestPage>();
    button_ = CreateWindowExW(0, u"Button", u"Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 14,
                              page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBox)), nullptr, nullptr);
  }
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  std::unique_ptr<CCheckBox> Make(const std::vector<DspOptionEntry>& entries, unsigned current) {
    auto box = std::make_unique<CCheckBox>(&context_, &data_, page_->Window(), kLayout, 0);
    box->SetDspInfo(std::make_unique<test::CFixedChoiceInfo>(&data_, entries, current));
    box->Refresh(kCtrlBindingChanged, true);
    return box;
  }
  bool Checked() { return SendMessageW(button_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // The user's click: the box toggles its check, then the page hears of it.
  LRESULT Click(CCheckBox& box) {
    SendMessageW(button_, BM_SETCHECK, Checked() ? BST_UNCHECKED : BST_CHECKED, 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kBox, BN_CLICKED), reinterpret_cast<LPARAM>(button_), page_->Window());
    return box.OnCommand(&message);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND button_ = nullptr;
};

struct MappingCase {
  const char* name;
  std::vector<const char*> options;
  unsigned checkedOption;
  unsigned uncheckedOption;
};

TEST_F(CheckBoxTest, EachStateStandsForTheFirstOptionOfItsNames) {
  const MappingCase cases[] = {
      {"Off and On", {"Off", "On"}, 1, 0},
      {"False and True", {"False", "True"}, 1, 0},
      {"the first of several", {"Low", "True", "On", "False", "Off"}, 1, 3},
      {"no such names", {"A", "B"}, 0, 0},
      {"only On", {"Auto", "On"}, 1, 0},
      {"names are compared whole", {"on", "OFF", "Onward"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DspOptionEntry> entries;
    for (const char* option : c.options) entries.push_back({option, u"", 0});
    auto box = Make(entries, 0);
    EXPECT_EQ(box->CheckedOption(), c.checkedOption);
    EXPECT_EQ(box->UncheckedOption(), c.uncheckedOption);
  }
}

TEST_F(CheckBoxTest, TheCheckFollowsTheCurrentOptionAndAClickChoosesTheOtherState) {
  auto box = Make({{"False", u"No", 0}, {"True", u"Yes", 0}}, 0);
  EXPECT_FALSE(Checked());

  EXPECT_EQ(Click(*box), 1);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=True"});
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
  box->Refresh(0, true);
  EXPECT_TRUE(Checked());

  Click(*box);
  EXPECT_EQ(data_.changes, (std::vector<std::string>{"F=True", "F=False"}));
  box->Refresh(0, true);
  EXPECT_FALSE(Checked());
}

TEST_F(CheckBoxTest, WithoutOnOffNamesBothStatesStayOnTheFirstOption) {
  auto box = Make({{"A", u"A", 0}, {"B", u"B", 0}}, 0);
  EXPECT_TRUE(Checked());  // option 0 is the checked state's too
  Click(*box);
  Click(*box);
  EXPECT_TRUE(data_.changes.empty());
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 2);  // each click still refreshes the page

  // From "B", checking and unchecking both choose "A".
  for (const UINT before : {BST_UNCHECKED, BST_CHECKED}) {
    SCOPED_TRACE(before);
    data_.changes.clear();
    auto fromB = Make({{"A", u"A", 0}, {"B", u"B", 0}}, 1);
    SendMessageW(button_, BM_SETCHECK, before, 0);
    Click(*fromB);
    EXPECT_EQ(data_.changes, std::vector<std::string>{"F=A"});
  }
}

TEST_F(CheckBoxTest, AnOptionBehindAHiddenOneIsChosenByItsOwnNameAndAHiddenOneNever) {
  // "Auto" hidden before "On": the list position of "On" is 0, its index 1.
  auto box = Make({{"Auto", u"Auto", 7}, {"On", u"On", 0}, {"Off", u"Off", 0}}, 2);
  Click(*box);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=On"});

  auto hidden = Make({{"Off", u"Off", 0}, {"On", u"On", 7}}, 0);
  data_.changes.clear();
  SendMessageW(button_, BM_SETCHECK, BST_UNCHECKED, 0);
  Click(*hidden);
  EXPECT_TRUE(data_.changes.empty());
}

}  // namespace
}  // namespace Qvpf
