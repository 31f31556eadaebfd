// The list box: what it lists, what a pick chooses, the owner-drawn entries with the warning icon and
// the item height by the resolution.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/list_box.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kList = 1050;
constexpr const char* kLayout = "LST_T001_Test";
const COLORREF kWarningColour = RGB(0xFF, 0xC8, 0x00);
const COLORREF kWhite = RGB(255, 255, 255);

class ListBoxCtrlTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.layouts[kLayout] = {11, {{"Resource", kList}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"&Feature", {}, {{"A", u"A"}}};
    page_ = std::make_unique<test::CTestPage>();
  }
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  std::unique_ptr<CListBox> Make(const std::vector<DspOptionEntry>& entries, unsigned current,
                                 DWORD style = LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS) {
    list_ = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 100, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kList)), nullptr, nullptr);
    auto box = std::make_unique<CListBox>(&context_, &data_, page_->Window(), kLayout);
    box->SetDspInfo(std::make_unique<test::CFixedChoiceInfo>(&data_, entries, current));
    box->Refresh(kCtrlBindingChanged, true);
    return box;
  }
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> texts;
    for (LRESULT i = 0, n = SendMessageW(list_, LB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[64] = {};
      SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(text);
    }
    return texts;
  }
  LRESULT Pick(CListBox& box, int position) {
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list_), page_->Window());
    return box.OnCommand(&message);
  }
  DRAWITEMSTRUCT Record(HDC dc, UINT id, UINT state = 0) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kList;
    item.itemID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = list_;
    item.hDC = dc;
    item.rcItem = RECT{0, static_cast<LONG>(id) * 20, 200, static_cast<LONG>(id) * 20 + 20};
    return item;
  }
  LRESULT Draw(CListBox& box, DRAWITEMSTRUCT& item) {
    CMsgInfo message(WM_DRAWITEM, kList, reinterpret_cast<LPARAM>(&item), page_->Window());
    return box.OnDrawItem(&message);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND list_ = nullptr;
};

TEST_F(ListBoxCtrlTest, HiddenEntriesAreNotListedAndAPickChoosesTheEntryBehindItsPosition) {
  auto box = Make({{"O0", u"Zero", 0}, {"O1", u"One", 7}, {"O2", u"Two", 4}, {"O3", u"Three", 0}}, 3);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Zero", u"Two", u"Three"}));
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 2);

  EXPECT_EQ(Pick(*box, 0), 1);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=O0"});
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
  box->Refresh(0, true);
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ListBoxCtrlTest, AHiddenCurrentOptionHighlightsNoEntry) {
  auto box = Make({{"O0", u"Zero", 0}, {"O1", u"One", 7}, {"O2", u"Two", 0}}, 1);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Zero", u"Two"}));
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxCtrlTest, APickOfNoEntrySelectsNothingButStillRefreshes) {
  auto box = Make({{"O0", u"Zero", 0}, {"O1", u"One", 0}}, 1);
  EXPECT_EQ(Pick(*box, -1), 1);
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stray"));  // past the listed entries
  EXPECT_EQ(Pick(*box, 2), 1);
  EXPECT_TRUE(data_.changes.empty());
  EXPECT_EQ(box->GetDspInfo()->GetCurrentIndex(), 1u);
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 2);

  CMsgInfo other(WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK), reinterpret_cast<LPARAM>(list_), page_->Window());
  EXPECT_EQ(box->OnCommand(&other), 0);
}

TEST_F(ListBoxCtrlTest, TheListIsRefilledOnlyWhenTheBindingOrTheOptionStatesChanged) {
  auto box = Make({{"O0", u"Zero", 0}, {"O1", u"One", 0}}, 0);
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stale"));
  box->Refresh(kCtrlFeatureStateChanged, true);
  EXPECT_EQ(Listed().size(), 3u);
  box->Refresh(kCtrlOptionStatesChanged, false);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Zero", u"One"}));
}

TEST_F(ListBoxCtrlTest, AnEntryInStateFourCarriesTheWarningIconAndItsTextStartsPastTheIcon) {
  auto box = Make({{"O0", u"Plain", 0}, {"O1", u"Refused", 4}, {"O2", u"Hidden", 7}, {"O3", u"Marked", 2}}, 0);
  test::CSurface surface(200, 80);
  const COLORREF expected[] = {kWhite, kWarningColour, kWhite};  // positions 0, 1, 2 (entry 3)
  for (UINT i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    DRAWITEMSTRUCT item = Record(surface.Dc(), i);
    EXPECT_EQ(Draw(*box, item), 1);
    EXPECT_EQ(GetPixel(surface.Dc(), item.rcItem.left + 2, item.rcItem.top + 1), expected[i]);
  }
  // Nothing of the text lies left of the small-icon width + 1.
  const int textLeft = GetSystemMetrics(SM_CXSMICON) + 1;
  for (int x = 0; x < textLeft; ++x) EXPECT_EQ(GetPixel(surface.Dc(), x, 10), kWhite) << x;
  bool inked = false;
  for (int x = textLeft; x < 200 && !inked; ++x)
    for (int y = 0; y < 20 && !inked; ++y) inked = GetPixel(surface.Dc(), x, y) != kWhite;
  EXPECT_TRUE(inked) << "the text was drawn";

  // No listed entry, or no drawing wanted: nothing drawn.
  for (UINT id : {3u, 0xFFFFFFFFu}) {
    DRAWITEMSTRUCT item = Record(surface.Dc(), 0);
    item.itemID = id;
    EXPECT_EQ(Draw(*box, item), 0);
  }
  DRAWITEMSTRUCT focus = Record(surface.Dc(), 0);
  focus.itemAction = ODA_FOCUS;
  EXPECT_EQ(Draw(*box, focus), 0);
}

TEST_F(ListBoxCtrlTest, ASelectedEntryIsDrawnInTheHighlightAndPutsTheColoursBack) {
  auto box = Make({{"O0", u"Zero", 0}}, 0);
  test::CSurface surface(200, 20);
  const COLORREF text = GetTextColor(surface.Dc()), back = GetBkColor(surface.Dc());
  DRAWITEMSTRUCT item = Record(surface.Dc(), 0, ODS_SELECTED);
  EXPECT_EQ(Draw(*box, item), 1);
  EXPECT_EQ(GetPixel(surface.Dc(), 150, 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetTextColor(surface.Dc()), text);
  EXPECT_EQ(GetBkColor(surface.Dc()), back);
}

TEST_F(ListBoxCtrlTest, TheItemHeightIsTheTextHeightLessThreeScaledByTheResolution) {
  const std::pair<int, int> cases[] = {{96, 13}, {144, 20}};  // MulDiv rounds 19.5 up
  for (const auto& [dpi, height] : cases) {
    SCOPED_TRACE(dpi);
    machine().SetKnob(qv::gdi::kDisplayDpiKnob, std::to_string(dpi));
    auto box = Make({{"O0", u"Zero", 0}}, 0);
    test::CSurface surface(10, 10);
    test::CSelectedFont font(surface.Dc(), 16);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(surface.Dc(), &metrics));
    ASSERT_EQ(metrics.tmHeight, 16);
    ASSERT_EQ(GetDeviceCaps(surface.Dc(), LOGPIXELSY), dpi);
    box->SetItemHeights(surface.Dc());
    EXPECT_EQ(SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0), height);
    DestroyWindow(list_);
  }
}

}  // namespace
}  // namespace Qvpf
