// The summary box on a page whose procedure hands it its notifications: taking the focus passes it
// on and opens the box's menu below it, the page refresh follows only a menu that showed, two boxes
// left as the only tab stops do not hand the focus to each other for ever, and the right-click menu
// stays shut once the page is active.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/draw_objects.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/summary_edit_box.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/sub_class.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kBox = 1036;
constexpr UINT kSecond = 1037;
constexpr UINT kOther = 1018;

class CSummaryData : public test::CControlData {
 public:
  std::vector<std::string> changes;

  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    changes.push_back(feature + "=" + option);
    values[feature] = option;
    return true;
  }
};

// A summary box that opens the menu the test names.
class CNamedSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  std::string menuName;
  std::string GetSummaryMenuName() override { return menuName; }
};

// The page hands WM_COMMAND to the box that owns the item.
std::vector<CCtrlBase*> g_boxes;
WNDPROC g_pageProc = nullptr;

LRESULT PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMsgInfo info(message, wParam, lParam, window);
  if (message == WM_COMMAND)
    for (CCtrlBase* box : g_boxes)
      if (box->HasCtrlID(info.GetCtrlID())) return box->OnCommand(&info);
  return CallWindowProcW(g_pageProc, window, message, wParam, lParam);
}

class SummaryEditBoxTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    data_.features["Duplex"] = {u"&Two-Sided", {}, {{"None", u"Off"}, {"Long", u"Long Edge"}, {"Short", u"Short Edge"}}};
    data_.values["Duplex"] = "Long";
    for (const auto& [layout, id] : {std::pair{"EDT_Summary", kBox}, std::pair{"EDT_Second", kSecond}}) {
      data_.layouts[layout] = {12, {{"Resource", id}}, {}, ""};
      data_.itemFeatures[layout] = "Duplex";
    }
    data_.layouts["MI_Duplex"] = {25, {}, {}, ""};
    data_.itemFeatures["MI_Duplex"] = "Duplex";
    data_.layouts["MN_Summary"] = {24, {}, {"MI_Duplex"}, ""};
    data_.itemFeatures["MN_Summary"] = "Duplex";
    data_.layouts["MN_Hidden"] = {24, {}, {"MI_Duplex"}, ""};
    data_.itemFeatures["MN_Hidden"] = "NotThere";
    page_ = std::make_unique<test::CTestPage>();
    g_pageProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page_->Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageProc)));
    box_ = TabStop(page_->Add(u"Edit", kBox, u""));
    second_ = TabStop(page_->Add(u"Edit", kSecond, u""));
    other_ = TabStop(page_->Add(u"Edit", kOther, u""));
    test::DropRefreshes();
    qv::user::Recorder::Clear();
  }
  void TearDown() override {
    g_boxes.clear();
    boxes_.clear();
    page_.reset();
    MachineTest::TearDown();
  }
  static HWND TabStop(HWND item) {
    SetWindowLongPtrW(item, GWL_STYLE, GetWindowLongPtrW(item, GWL_STYLE) | WS_TABSTOP);
    return item;
  }
  // The summary box of `layout` opening `menu`, shown as the page opens it.
  CNamedSummary& Open(const std::string& layout, const std::string& menu) {
    auto box = std::make_unique<CNamedSummary>(&context_, &data_, page_->Window(), layout);
    box->menuName = menu;
    box->Initialize(nullptr);
    CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
    box->OnPageActivate(&activate);
    CNamedSummary& made = *box;
    g_boxes.push_back(box.get());
    boxes_.push_back(std::move(box));
    return made;
  }
  int MenusTracked() {
    int tracked = 0;
    for (const auto& call : qv::user::Recorder::Calls()) tracked += call.function == "TrackPopupMenu";
    return tracked;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CSummaryData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::vector<std::unique_ptr<CNamedSummary>> boxes_;
  HWND box_ = nullptr;
  HWND second_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(SummaryEditBoxTest, TakingTheFocusPassesItOnAndOpensTheMenuBelowTheBox) {
  struct Case {
    const char* name;
    const char* menu;
    const char* answer;
    int tracked;
    int refreshes;
    const char* duplex;
  };
  const Case cases[] = {
      {"a choice", "MN_Summary", "Short Edge", 1, 1, "Short"},
      {"dismissed", "MN_Summary", "none", 1, 1, "Long"},
      {"no menu", "", "none", 0, 0, "Long"},
      {"a menu the layout lacks", "MN_Missing", "none", 0, 0, "Long"},
      {"a hidden menu", "MN_Hidden", "none", 0, 0, "Long"},
  };
  ShowWindow(second_, SW_HIDE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values["Duplex"] = "Long";
    Open("EDT_Summary", c.menu);
    SetFocus(other_);
    qv::user::Recorder::Clear();
    qv::user::SetMenuScript(c.answer);
    SetFocus(box_);
    EXPECT_EQ(GetFocus(), other_);
    EXPECT_EQ(MenusTracked(), c.tracked);
    EXPECT_EQ(test::RefreshesPosted(page_->Window()), c.refreshes);
    EXPECT_EQ(data_.values["Duplex"], c.duplex);
    qv::user::SetMenuScript("");
    g_boxes.clear();
    boxes_.clear();
  }
}

TEST_F(SummaryEditBoxTest, TwoBoxesLeftAsTheOnlyTabStopsKeepTheFocusOnceAndOpenOneMenu) {
  Open("EDT_Summary", "MN_Summary");
  Open("EDT_Second", "MN_Summary");
  ShowWindow(other_, SW_HIDE);
  qv::user::SetMenuScript("none;none");
  SetFocus(box_);
  EXPECT_EQ(GetFocus(), second_);
  EXPECT_EQ(MenusTracked(), 1);
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
  qv::user::SetMenuScript("");
}

TEST_F(SummaryEditBoxTest, ItsRightClickMenuStaysShutAndItIsDrawnAsANormalField) {
  Open("EDT_Summary", "MN_Summary");
  EXPECT_EQ(GetPropW(box_, kSubClassProperty), &boxes_.front()->GetSubClass());
  for (UINT message : {WM_CONTEXTMENU, WM_RBUTTONDOWN, WM_RBUTTONUP})
    EXPECT_EQ(SendMessageW(box_, message, reinterpret_cast<WPARAM>(box_), 0), 1) << message;

  HDC dc = GetDC(box_);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  CMsgInfo colour(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box_), page_->Window());
  EXPECT_EQ(boxes_.front()->OnCtlColorStatic(&colour), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  ReleaseDC(box_, dc);
}

}  // namespace
}  // namespace Qvpf
