// The installable-options list: a double click steps the row's feature and forgets the detected
// address; rows that may not change stay; the scroll bar follows the rows that fit.
#include "ui/controls/adc_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/tests/recording_components.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kList = 1560;
constexpr const char* kLayout = "LST_D032_InstallableOptionList";

class OptionListTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.layouts[kLayout] = {11, {{"Resource", kList}}, {}, ""};
    data_.itemFeatures[kLayout] = "InstallableOptionList";
    const std::vector<std::pair<std::string, std::u16string>> installed = {{"True", u"Installed"},
                                                                           {"False", u"Not Installed"}};
    data_.features["HardDisk"] = {u"Hard Disk", {}, installed, 0};
    data_.features["Stacker"] = {u"Stacker", {}, installed, 0};
    data_.values = {{"HardDisk", "False"}, {"Stacker", "False"}, {"NetworkAddress", "192.0.2.20"}};
    page_ = std::make_unique<test::CTestPage>();
  }
  void TearDown() override {
    list_.reset();
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  void Make(const std::vector<DspOptionEntry>& rows, int height = 100) {
    window_ = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                              0, 0, 200, height, page_->Window(),
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kList)), nullptr, nullptr);
    list_ = std::make_unique<CListBox_OptionList>(&context_, &data_, page_->Window(), kLayout);
    list_->SetDspInfo(std::make_unique<test::CFixedChoiceInfo>(&data_, rows, 0));
    list_->Refresh(kCtrlBindingChanged, true);
  }
  LRESULT DoubleClick(int row) {
    SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK), reinterpret_cast<LPARAM>(window_), page_->Window());
    return list_->OnCommand(&message);
  }
  bool ScrollBarShown() { return (static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)) & WS_VSCROLL) != 0; }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDeviceSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::unique_ptr<CListBox_OptionList> list_;
  HWND window_ = nullptr;
};

TEST_F(OptionListTest, DoubleClickStepsTheRowsFeatureAndForgetsTheAddress) {
  Make({{"HardDisk", u"Hard &Disk", 0}, {"Stacker", u"Stacker", 0}});
  EXPECT_EQ(list_->LeftText(0), u"Hard Disk");
  EXPECT_EQ(list_->RightText(0), u"Not Installed");

  context_.SetPermission(false);
  EXPECT_EQ(DoubleClick(0), 1);
  EXPECT_TRUE(data_.changes.empty()) << "a sheet without permission changes nothing";

  context_.SetPermission(true);
  test::CallLog log;
  test::CRecordingCstHandler dimming("cst", 8, log);  // every feature shown disabled
  data_.SetCstHandler(&dimming);
  EXPECT_EQ(DoubleClick(1), 1);
  data_.SetCstHandler(nullptr);
  EXPECT_TRUE(data_.changes.empty()) << "a disabled feature is not stepped";
  EXPECT_EQ(data_.values["NetworkAddress"], "192.0.2.20");

  EXPECT_EQ(DoubleClick(0), 1);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"HardDisk=True"});
  EXPECT_EQ(data_.values["NetworkAddress"], "");
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
  EXPECT_EQ(list_->RightText(0), u"Installed");
}

TEST_F(OptionListTest, ScrollBarShowsOnlyWhenRowsDoNotFit) {
  Make({{"HardDisk", u"Hard Disk", 0}});
  const int height = list_->ItemHeight();
  ASSERT_GT(height, 0);
  std::vector<DspOptionEntry> rows;
  for (int i = 0; i < 12; ++i) rows.push_back({"HardDisk", u"Row " + std::u16string(1, u'A' + i), 0});
  list_.reset();
  DestroyWindow(window_);
  Make(rows, height * 10);
  EXPECT_TRUE(ScrollBarShown()) << "12 rows in a list of 10";
  rows.resize(10);
  list_->SetDspInfo(std::make_unique<test::CFixedChoiceInfo>(&data_, rows, 0));
  list_->Refresh(kCtrlBindingChanged, true);
  EXPECT_FALSE(ScrollBarShown()) << "10 rows fit";
}

}  // namespace
}  // namespace Qvpf
