// The print-margins dialog's controls over the sample printer (A4 is 209994 x 296989 micrometres with
// 4233 unprintable at each edge): which margin each box edits as the page turns, the limit a pair of
// margins has on its paper, what the boxes show while margins are not specified, the entry list's
// texts and the paper-size hook that keeps one paper per entry.
#include "ui/dialogs/print_margins.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/user/controls.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"

namespace Qvpf {
namespace {

std::u16string W(std::string_view text) { return std::u16string(text.begin(), text.end()); }

TEST(PrintMarginsBindingTest, AnyOrientationButPortraitTurnsTheMarginName) {
  struct Case {
    const char* name;
    const char* turned;
  };
  const Case cases[] = {
      {"MarginsEntry2_Left", "MarginsEntry2_Bottom"},
      {"MarginsEntry2_Top", "MarginsEntry2_Left"},
      {"MarginsEntry2_Right", "MarginsEntry2_Top"},
      {"MarginsEntry2_Bottom", "MarginsEntry2_Right"},
      {"Margins_Top", "Margins_Left"},
      // The first word in the searching order wins, and all after it goes.
      {"Margins_LeftBottom", "Margins_LeftRight"},
      {"Margins_Top_Extra", "Margins_Left"},
      {"MarginShiftSide1", "MarginShiftSide1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDspInfo_Margins::RotatedName(c.name, false), c.turned) << c.name;
    EXPECT_EQ(CDspInfo_Margins::RotatedName(c.name, true), c.name) << c.name;
  }
}

// The dialog's items on a page window whose procedure hands every box its notifications.
std::vector<CCtrlBase*> g_controls;
WNDPROC g_pageProc = nullptr;

LRESULT PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMsgInfo info(message, wParam, lParam, window);
  for (CCtrlBase* control : g_controls) {
    if (!control->HasCtrlID(info.GetCtrlID())) continue;
    if (message == WM_COMMAND) return control->OnCommand(&info);
    if (message == WM_NOTIFY) return control->OnDeltaPos(&info);
    if (message == WM_DRAWITEM) return control->OnDrawItem(&info);
  }
  return CallWindowProcW(g_pageProc, window, message, wParam, lParam);
}

constexpr const char* kBoxes[] = {"SPN_D071_MarginsEntry_Left", "SPN_D071_MarginsEntry_Right",
                                  "SPN_D071_MarginsEntry_Top", "SPN_D071_MarginsEntry_Bottom"};
enum Box { kLeft, kRight, kTop, kBottom };

class PrintMarginsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterDialogClasses();
    // The messages' and the list's texts come from the printer's resource library.
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    qv::user::Recorder::Clear();
    page_ = std::make_unique<test::CTestPage>();
    g_pageProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page_->Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageProc)));
    for (UINT id = 2004; id <= 2010; id += 2) {
      edits_.push_back(page_->Add(u"Edit", id, u""));
      upDowns_.push_back(page_->Add(UPDOWN_CLASSW, id + 1, u""));
    }
    list_ =
        CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 100, 100,
                        page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2001)), nullptr, nullptr);
    other_ = page_->Add(u"Edit", 2100, u"");
    Set("SpecifyMargins", "On");
    Set("Units", "Millimeter");
    Set("Orientation", "Portrait");
    Set("MarginsEntryList", "MarginsEntry2_PaperSize");
    Set("MarginsEntry2_PaperSize", "A4");
  }
  void TearDown() override {
    g_controls.clear();
    boxes_.clear();
    entries_.reset();
    page_.reset();
    data_.SetResourceHandler(nullptr);
    resources_.reset();
    SampleDataMgrTest::TearDown();
  }

  void Set(const std::string& feature, const std::string& value) { ASSERT_EQ(data_.SetValue(feature, value), S_OK); }
  std::string Get(const std::string& feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  // The four boxes as the dialog makes and opens them.
  void Open() {
    g_controls.clear();
    boxes_.clear();
    for (const char* name : kBoxes) {
      auto box = MakeControl(name);
      ASSERT_NE(dynamic_cast<CSpinEditBox_PrintMargins*>(box.get()), nullptr) << name;
      boxes_.emplace_back(static_cast<CSpinEditBox_PrintMargins*>(box.release()));
    }
    for (auto& box : boxes_) {
      box->Initialize(nullptr);
      g_controls.push_back(box.get());
    }
    Refresh();
  }
  std::unique_ptr<CCtrlBase> MakeControl(const char* name) {
    const CtrlCatalogueEntry* entry = FindNamedControl(name);
    if (!entry) return nullptr;
    NamedCtrlArgs args{&context_, &data_, page_->Window(), name, "DLG_D071_PrintMargins", nullptr};
    return MakeNamedControl(ChooseNamedClass(*entry, &data_, false), *entry, args);
  }
  void Refresh() {
    CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
    for (CCtrlBase* control : g_controls) control->OnPageActivate(&activate);
  }
  CSpinEditBox_PrintMargins& BoxAt(Box box) { return *boxes_[box]; }
  std::u16string Text(Box box) {
    WCHAR buffer[64] = {};
    GetWindowTextW(edits_[box], buffer, 64);
    return buffer;
  }
  // Types `text` over the box's text as a user would (an edit that can be undone), with its notification.
  void Type(Box box, const std::string& text) {
    SendMessageW(edits_[box], EM_SETSEL, 0, -1);
    SendMessageW(edits_[box], EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(W(text).c_str()));
    SendMessageW(page_->Window(), WM_COMMAND, MAKEWPARAM(2004 + 2 * box, EN_UPDATE),
                 reinterpret_cast<LPARAM>(edits_[box]));
  }
  void Leave(Box box) {
    SetFocus(other_);
    SendMessageW(page_->Window(), WM_COMMAND, MAKEWPARAM(2004 + 2 * box, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(edits_[box]));
  }
  int OverLimitMessages() {
    int shown = 0;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1 && call.texts[1] == u"Margins Too Large") ++shown;
    return shown;
  }
  int Messages() {
    int shown = 0;
    for (const auto& call : qv::user::Recorder::Calls()) shown += call.function == "MessageBoxW";
    return shown;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  std::unique_ptr<test::CTestPage> page_;
  std::vector<HWND> edits_, upDowns_;
  HWND list_ = nullptr, other_ = nullptr;
  std::vector<std::unique_ptr<CSpinEditBox_PrintMargins>> boxes_;
  std::unique_ptr<CCtrlBase> entries_;
  std::unique_ptr<CResourceHandler> resources_;
};

TEST_F(PrintMarginsTest, EachBoxEditsTheMarginItsSideHoldsOnThePortraitPaper) {
  const char* portrait[] = {"MarginsEntry2_Left", "MarginsEntry2_Right", "MarginsEntry2_Top", "MarginsEntry2_Bottom"};
  const char* landscape[] = {"MarginsEntry2_Bottom", "MarginsEntry2_Top", "MarginsEntry2_Left", "MarginsEntry2_Right"};
  Open();
  for (int box = kLeft; box <= kBottom; ++box) EXPECT_EQ(BoxAt(Box(box)).GetFeatureName(), portrait[box]);
  // A turn of the page binds the boxes again at the next refresh.
  Set("Orientation", "Landscape");
  Refresh();
  for (int box = kLeft; box <= kBottom; ++box) EXPECT_EQ(BoxAt(Box(box)).GetFeatureName(), landscape[box]);
  // The general entry follows the list the same way.
  Set("MarginsEntryList", "MarginsEntry_OtherSize");
  Refresh();
  EXPECT_EQ(BoxAt(kTop).GetFeatureName(), "Margins_Left");
  auto* info = dynamic_cast<CDspInfo_Margins*>(BoxAt(kTop).GetDspInfo());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetBoundName(), "Margins_Top");
}

TEST_F(PrintMarginsTest, APairOfMarginsMustLeaveSomethingOfTheA4Paper) {
  Open();
  std::unique_ptr<CPaperInfo> paper = BoxAt(kLeft).GetPaperInfo();
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(BoxAt(kLeft).GetPaperExtent(*paper), 2100);
  EXPECT_EQ(BoxAt(kTop).GetPaperExtent(*paper), 2970);

  // Portrait: left and right share the width.
  Type(kLeft, "100");
  Leave(kLeft);
  EXPECT_EQ(Get("MarginsEntry2_Left"), "1000");
  Type(kRight, "109.9");
  Type(kRight, "110");
  EXPECT_EQ(Text(kRight), u"109.9");  // undone
  EXPECT_EQ(OverLimitMessages(), 1);
  Leave(kRight);
  EXPECT_EQ(Get("MarginsEntry2_Right"), "1099");
  EXPECT_EQ(OverLimitMessages(), 1);

  // Landscape: the Left box edits the stored Bottom, which shares the length with the stored Top.
  Set("Orientation", "Landscape");
  Set("MarginsEntry2_Top", "1500");
  Refresh();
  EXPECT_EQ(BoxAt(kLeft).GetPaperExtent(*paper), 2970);
  EXPECT_EQ(BoxAt(kTop).GetPaperExtent(*paper), 2100);
  Type(kLeft, "147");
  EXPECT_EQ(OverLimitMessages(), 2);
  Type(kLeft, "146.9");
  Leave(kLeft);
  EXPECT_EQ(Get("MarginsEntry2_Bottom"), "1469");
  EXPECT_EQ(OverLimitMessages(), 2);
  // The Top box edits the stored Left (1000), beside the stored Right (1099) on the width.
  Type(kTop, "101.1");
  EXPECT_EQ(OverLimitMessages(), 3);
}

TEST_F(PrintMarginsTest, OnlyANumberedEntryWithAPaperHasALimit) {
  Set("MarginsEntry2_Left", "1500");
  Set("MarginsEntry2_Right", "1500");
  Set("Margins_Left", "1500");
  Set("Margins_Right", "1500");
  struct Case {
    const char* entry;
    const char* paper;
    bool over;
  };
  const Case cases[] = {
      {"MarginsEntry2_PaperSize", "A4", true},
      {"MarginsEntry2_PaperSize", "NotDefined", false},
      {"MarginsEntry_OtherSize", "A4", false},
      {"", "A4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.paper);
    Set("MarginsEntry2_PaperSize", c.paper);
    data_.SetValue("MarginsEntryList", c.entry);
    Open();
    EXPECT_EQ(BoxAt(kLeft).IsOverLimit(), c.over);
  }
}

TEST_F(PrintMarginsTest, UnspecifiedMarginsShowThePapersUnprintableEdgeDimmedAndStoreNothing) {
  Set("SpecifyMargins", "Off");
  Set("MarginsEntry2_Left", "300");
  Open();
  for (int box = kLeft; box <= kBottom; ++box) {
    EXPECT_EQ(Text(Box(box)), u"4.2");
    EXPECT_FALSE(IsWindowEnabled(edits_[box]));
    EXPECT_FALSE(IsWindowEnabled(upDowns_[box]));
  }
  Set("Units", "Inches");
  Refresh();
  EXPECT_EQ(Text(kLeft), u"0.17");
  Set("Margins", "None");
  Refresh();
  EXPECT_EQ(Text(kBottom), u"0.00");
  // Neither typing, leaving, a step nor the page's OK stores the shown number.
  Type(kLeft, "1.00");
  Leave(kLeft);
  NMUPDOWN change{{upDowns_[kLeft], 2005, UDN_DELTAPOS}, 0, 1};
  SendMessageW(page_->Window(), WM_NOTIFY, 2005, reinterpret_cast<LPARAM>(&change));
  EXPECT_TRUE(BoxAt(kLeft).Validate());
  EXPECT_EQ(Get("MarginsEntry2_Left"), "300");
  EXPECT_EQ(Messages(), 0);
  // Without a paper the minimum is the box's own stored margin.
  Set("Margins", "Standard");
  Set("Units", "Millimeter");
  Set("MarginsEntry2_PaperSize", "NotDefined");
  Refresh();
  EXPECT_EQ(Text(kLeft), u"30.0");
}

TEST_F(PrintMarginsTest, ARefusedTextPutsTheStoredMarginBackAndDisarmsTheUpDown) {
  Set("MarginsEntry2_Left", "50");
  Open();
  for (const char* typed : {"", "-", "1.23", "99999999999", "12a", "150.1", "-1"}) {
    SCOPED_TRACE(typed);
    Set("IsDeltaPosActive", "True");
    qv::user::Recorder::Clear();
    Type(kLeft, typed);
    EXPECT_EQ(Text(kLeft), u"5.0");
    EXPECT_EQ(Get("IsDeltaPosActive"), "False");
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(Get("MarginsEntry2_Left"), "50");
  }
}

TEST_F(PrintMarginsTest, AStepOverTheLimitWarnsAndKeepsItsValue) {
  Set("MarginsEntry2_Right", "1000");
  Open();
  for (int delta : {INT_MAX, 1}) {
    NMUPDOWN change{{upDowns_[kLeft], 2005, UDN_DELTAPOS}, 0, delta};
    SendMessageW(page_->Window(), WM_NOTIFY, 2005, reinterpret_cast<LPARAM>(&change));
    Refresh();
  }
  EXPECT_EQ(Get("MarginsEntry2_Left"), "1500");
  EXPECT_EQ(OverLimitMessages(), 2);
  NMUPDOWN down{{upDowns_[kLeft], 2005, UDN_DELTAPOS}, 0, INT_MIN};
  SendMessageW(page_->Window(), WM_NOTIFY, 2005, reinterpret_cast<LPARAM>(&down));
  EXPECT_EQ(Get("MarginsEntry2_Left"), "0");
  EXPECT_EQ(OverLimitMessages(), 2);
}

// The text before an edit can itself be over the limit: undoing to it must not check it again.
TEST_F(PrintMarginsTest, AnEditAfterAnOverLimitTextPutsTheStoredMarginBackWithOneMessage) {
  // Margins stored over the limit (nothing checks the stored ones).
  Set("MarginsEntry2_Left", "1500");
  Set("MarginsEntry2_Right", "1500");
  Open();
  Type(kLeft, "149");
  EXPECT_EQ(Text(kLeft), u"150.0");
  EXPECT_EQ(Get("MarginsEntry2_Left"), "1500");
  EXPECT_EQ(OverLimitMessages(), 1);

  // A step kept over the limit, then typing in the other box of the pair.
  Set("MarginsEntry2_Left", "1000");
  Set("MarginsEntry2_Right", "1099");
  Refresh();
  qv::user::Recorder::Clear();
  NMUPDOWN up{{upDowns_[kLeft], 2005, UDN_DELTAPOS}, 0, 1};
  SendMessageW(page_->Window(), WM_NOTIFY, 2005, reinterpret_cast<LPARAM>(&up));
  Refresh();
  EXPECT_EQ(Get("MarginsEntry2_Left"), "1001");
  Type(kRight, "120");
  EXPECT_EQ(Text(kRight), u"109.9");
  EXPECT_EQ(Get("MarginsEntry2_Right"), "1099");
  EXPECT_EQ(OverLimitMessages(), 2);
  // Both boxes of the pair are over the limit now: going from one to the other refuses once and
  // keeps the focus, without the two taking it back from each other.
  SetFocus(edits_[kRight]);
  SetFocus(edits_[kLeft]);
  EXPECT_EQ(GetFocus(), edits_[kRight]);
  EXPECT_EQ(OverLimitMessages(), 3);
}

TEST_F(PrintMarginsTest, UnderInchesOnlyAChangedNumberIsStored) {
  // Tenths of a millimetre shown in hundredths of an inch come back as a neighbour (42 -> 0.17 -> 43).
  const char* stored[] = {"42", "1", "999", "1234"};
  const char* kEdges[] = {"_Left", "_Right", "_Top", "_Bottom"};
  Set("Units", "Inches");
  for (int box = kLeft; box <= kBottom; ++box) Set(std::string("MarginsEntry2") + kEdges[box], stored[box]);
  Open();
  for (int box = kLeft; box <= kBottom; ++box) {
    Leave(Box(box));
    EXPECT_TRUE(BoxAt(Box(box)).Validate());
  }
  for (int box = kLeft; box <= kBottom; ++box)
    EXPECT_EQ(Get(std::string("MarginsEntry2") + kEdges[box]), stored[box]) << kEdges[box];
  Type(kLeft, "0.20");
  Leave(kLeft);
  EXPECT_EQ(Get("MarginsEntry2_Left"), "51");
  EXPECT_EQ(Messages(), 0);
}

TEST_F(PrintMarginsTest, TheEntryListNamesEachEntrysPaper) {
  Set("MarginsEntry1_PaperSize", "NotDefined");
  auto list = MakeControl("LST_D071_MarginsEntryList");
  auto* entries = dynamic_cast<CListBox_MarginsEntry*>(list.get());
  ASSERT_NE(entries, nullptr);
  entries->Initialize(nullptr);
  g_controls.push_back(entries);
  Refresh();
  ASSERT_EQ(SendMessageW(list_, LB_GETCOUNT, 0, 0), 7);
  auto item = [&](int position) {
    WCHAR buffer[64] = {};
    SendMessageW(list_, LB_GETTEXT, position, reinterpret_cast<LPARAM>(buffer));
    return std::u16string(buffer);
  };
  EXPECT_EQ(item(0), u"Not Defined");
  EXPECT_EQ(item(1), u"A4");
  EXPECT_EQ(item(6), u"Other Sizes");
  // A paper chosen elsewhere shows at the next refresh.
  Set("MarginsEntry1_PaperSize", "A5");
  Refresh();
  EXPECT_EQ(item(0), u"A5");

  HDC dc = GetDC(list_);
  for (UINT position : {0u, 7u, 1000u}) {
    DRAWITEMSTRUCT draw{ODT_LISTBOX, 2001, position, ODA_DRAWENTIRE, 0, list_, dc, {0, 0, 100, 16}, 0};
    EXPECT_EQ(SendMessageW(page_->Window(), WM_DRAWITEM, 2001, reinterpret_cast<LPARAM>(&draw)), position == 0u ? 1 : 0)
        << position;
  }
  ReleaseDC(list_, dc);
  g_controls.clear();
}

TEST_F(PrintMarginsTest, EachPaperBelongsToOneEntryAndReplacingItResetsTheMargins) {
  CCstHandler_PrintMarginsPaperSize hook(cst_.get(), &data_);
  Set("MarginsEntry1_PaperSize", "A4");
  Set("MarginsEntry2_PaperSize", "NotDefined");
  CCstOptionsInfo options;
  hook.GetOptionsInfo(0, 0, "MarginsEntry2_PaperSize", options);
  auto level = [&](const std::string& paper) {
    for (const auto& entry : options.GetEntries())
      if (entry.option == paper) return entry.level;
    return 0;
  };
  EXPECT_EQ(level("A4"), 9);
  EXPECT_EQ(level("A5"), 0);

  for (const char* edge : {"_Left", "_Right", "_Top", "_Bottom"}) Set(std::string("MarginsEntry1") + edge, "300");
  // From no paper, the margins stay.
  Set("MarginsEntry1_PaperSize", "NotDefined");
  ASSERT_TRUE(data_.ChangeOption("MarginsEntry1_PaperSize", "A4", &hook, static_cast<CCstMessageCreator*>(nullptr)));
  EXPECT_EQ(Get("MarginsEntry1_PaperSize"), "A4");
  EXPECT_EQ(Get("MarginsEntry1_Top"), "300");
  // From A4 to A5, they go back to their defaults, without a question.
  ASSERT_TRUE(data_.ChangeOption("MarginsEntry1_PaperSize", "A5", &hook, static_cast<CCstMessageCreator*>(nullptr)));
  EXPECT_EQ(Get("MarginsEntry1_PaperSize"), "A5");
  for (const char* edge : {"_Left", "_Right", "_Top", "_Bottom"})
    EXPECT_EQ(Get(std::string("MarginsEntry1") + edge), "42") << edge;
  EXPECT_EQ(Messages(), 0);
}

}  // namespace
}  // namespace Qvpf
