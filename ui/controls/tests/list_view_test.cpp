// The list view base: its report set-up, the tab stop and focus mark after a refill, and the state
// flags without the option states.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/machine_fixture.h"
#include "platform/user/list_view.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kView = 1030;
constexpr const char* kLayout = "LST_T001_Summary";

// A display info whose option states always changed.
class CRestatingInfo : public test::CFixedChoiceInfo {
 public:
  using CFixedChoiceInfo::CFixedChoiceInfo;
  bool UpdateOptionStates() override { return true; }
  bool UpdateFeatureState() override { return featureStateChanged; }
  bool featureStateChanged = false;
};

class ListViewCtrlTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    data_.layouts[kLayout] = {11, {{"Resource", kView}}, {}, ""};
    page_ = std::make_unique<test::CTestPage>();
    view_ = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 200, 100, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kView)), nullptr, nullptr);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 150;
    column.pszText = const_cast<LPWSTR>(u"Pages");
    SendMessageW(view_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }
  void AddRow(const char16_t* text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendMessageW(view_, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(view_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  UINT State(int row) { return static_cast<UINT>(SendMessageW(view_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), 0xF)); }
  bool TabStop() { return (static_cast<DWORD>(GetWindowLongW(view_, GWL_STYLE)) & WS_TABSTOP) != 0; }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND view_ = nullptr;
};

TEST_F(ListViewCtrlTest, TheReportSetUpShowsGridLinesAndWholeRows) {
  SetWindowLongPtrW(view_, GWL_STYLE, GetWindowLongW(view_, GWL_STYLE) & ~static_cast<LONG>(LVS_REPORT));
  CListView view(&context_, &data_, page_->Window(), kLayout);
  view.SetReportStyle();
  EXPECT_NE(static_cast<DWORD>(GetWindowLongW(view_, GWL_STYLE)) & LVS_REPORT, 0u);
  EXPECT_EQ(SendMessageW(view_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

TEST_F(ListViewCtrlTest, AfterARefillTheListIsATabStopOnlyWithRowsAndTheFirstRowHoldsTheFocusMark) {
  CListView view(&context_, &data_, page_->Window(), kLayout);
  view.FinishRefill();
  EXPECT_FALSE(TabStop());

  AddRow(u"Cover");
  AddRow(u"Insert");
  view.FinishRefill();
  EXPECT_TRUE(TabStop());
  EXPECT_EQ(State(0), static_cast<UINT>(LVIS_FOCUSED));
  EXPECT_EQ(State(1), 0u);

  // A selected row keeps its marks: the first row is not made the focus.
  LVITEMW selected{};
  selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  selected.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(view_, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
  view.FinishRefill();
  EXPECT_EQ(State(1), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(State(0), 0u);

  SendMessageW(view_, LVM_DELETEALLITEMS, 0, 0);
  view.FinishRefill();
  EXPECT_FALSE(TabStop());
}

TEST_F(ListViewCtrlTest, TheStateFlagsNeverTellOptionStates) {
  CListView view(&context_, &data_, page_->Window(), kLayout);
  auto info = std::make_unique<CRestatingInfo>(&data_, std::vector<DspOptionEntry>{{"A", u"A", 0}}, 0);
  CRestatingInfo* restating = info.get();
  view.SetDspInfo(std::move(info));
  EXPECT_EQ(view.GetStateFlags(), 0u);
  restating->featureStateChanged = true;
  EXPECT_EQ(view.GetStateFlags(), kCtrlFeatureStateChanged);
}

}  // namespace
}  // namespace Qvpf
