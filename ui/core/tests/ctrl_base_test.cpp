// The control base: the shared bold caption font, the display state with the permission rule, the
// refresh cycle, tooltip texts, hot keys, help and actions, over a page window with real items and a
// data manager answered from tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/case_name.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

using test::CControlData;

constexpr UINT kItem = 1010;
constexpr UINT kCaption = 1011;

// A context whose help file the test names.
class CHelpContext : public CSystemUIInfo {
 public:
  CHelpContext(OEMUIPSPARAM* params, int sheetKind) : CSystemUIInfo(nullptr, params, nullptr, sheetKind) {}
  std::u16string helpFile;
  bool GetHelpFile(std::u16string& path) override {
    if (helpFile.empty()) return false;
    path = helpFile;
    return true;
  }
};

// An option list whose state and entries the test sets.
class CSetInfo : public CDspInfo_Select {
 public:
  CSetInfo(IDataMgr_UI* data, std::string feature, std::u16string display, int state) : CDspInfo_Select(data, nullptr) {
    feature_ = std::move(feature);
    displayName_ = std::move(display);
    state_ = state;
  }
};

class CtrlBaseTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    data_.layouts["CMB_T001_Paper"] = {9, {{"Resource", kItem}, {"Title", kCaption}}, {}, ""};
    data_.itemFeatures["CMB_T001_Paper"] = "PaperSize";
    data_.features["PaperSize"] = {u"&Paper Size", {}, {{"A4", u"A4"}, {"Letter", u"Letter"}}};
    data_.strings[3] = u":";
    page_ = std::make_unique<test::CTestPage>();
    item_ = page_->Add(u"ComboBox", kItem, u"");
    caption_ = page_->Add(u"Static", kCaption, u"Template caption");
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }
  std::unique_ptr<CCtrlBase> Combo(const std::string& layout = "CMB_T001_Paper") {
    return std::make_unique<CCtrlBase>(&context_, &data_, page_->Window(), layout, 3);
  }
  LONG CaptionWeight() {
    auto* font = reinterpret_cast<HFONT>(SendMessageW(caption_, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    return GetObjectW(font, sizeof logFont, &logFont) ? logFont.lfWeight : -1;
  }
  std::u16string CaptionText() {
    WCHAR text[64] = {};
    GetWindowTextW(caption_, text, 64);
    return text;
  }

  OEMUIPSPARAM params_{};
  CHelpContext context_{&params_, kDocumentSheet};
  CControlData data_;
  std::unique_ptr<test::CTestPage> page_;  // made once the machine is up
  HWND item_ = nullptr;
  HWND caption_ = nullptr;
};

TEST_F(CtrlBaseTest, TheBoldCaptionFontIsSharedAndGoesWithTheLastLiveControl) {
  const std::size_t fontsBefore = qv::gdi::LiveObjectCount();
  auto first = Combo();
  auto second = Combo();
  ASSERT_TRUE(first->Initialize(nullptr));
  ASSERT_TRUE(second->Initialize(nullptr));
  first->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(CaptionText(), u"&Paper Size:");
  EXPECT_EQ(CaptionWeight(), FW_BOLD);
  HFONT bold = CCtrlBase::BoldCaptionFont();
  ASSERT_NE(bold, nullptr);
  second->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(CCtrlBase::BoldCaptionFont(), bold) << "one font for every caption";
  EXPECT_EQ(qv::gdi::LiveObjectCount(), fontsBefore + 1);

  first.reset();
  EXPECT_EQ(CCtrlBase::BoldCaptionFont(), bold) << "a control is still alive";
  second.reset();
  EXPECT_EQ(CCtrlBase::BoldCaptionFont(), nullptr);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), fontsBefore) << "the last control deletes the font";

  // A fresh page: its caption has the dialog font again.
  SendMessageW(caption_, WM_SETFONT, reinterpret_cast<WPARAM>(page_->Font()), FALSE);
  auto third = Combo();
  ASSERT_TRUE(third->Initialize(nullptr));
  third->UpdateFromDspInfo(nullptr);
  EXPECT_NE(CCtrlBase::BoldCaptionFont(), nullptr);
  EXPECT_EQ(CaptionWeight(), FW_BOLD);
}

TEST_F(CtrlBaseTest, NonBoldCaptionsKeepTheDialogFont) {
  data_.globals["*SetTitleFont_NonBold:"] = "True";
  auto control = Combo();
  ASSERT_TRUE(control->Initialize(nullptr));
  control->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(CaptionText(), u"&Paper Size:");
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(caption_, WM_GETFONT, 0, 0)), page_->Font());
  EXPECT_EQ(CCtrlBase::BoldCaptionFont(), nullptr);
}

TEST_F(CtrlBaseTest, TheSuffixStringFollowsTheVariantOfTheLayoutNameAndItsFailureLeavesThePlainName) {
  data_.features["PaperSize"].display = u"Size\rCMB_T001_Paper\rPaper size here\r\rOther";
  auto control = Combo();
  ASSERT_TRUE(control->Initialize(nullptr));
  control->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(control->GetDisplayText(), u"Paper size here:");
  data_.strings.erase(3);
  EXPECT_EQ(control->GetDisplayText(), u"Size\rCMB_T001_Paper\rPaper size here\r\rOther");
}

TEST_F(CtrlBaseTest, TheRefreshRewritesTheCaptionOnlyForANewBindingAndTheStateOnlyForAChange) {
  auto control = Combo();
  ASSERT_TRUE(control->Initialize(nullptr));
  EXPECT_EQ(control->GetStateFlags(), kCtrlBindingChanged);
  EXPECT_EQ(control->GetStateFlags(), 0u);
  control->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(CaptionText(), u"Template caption") << "already bound: nothing changed, nothing rewritten";

  data_.itemFeatures["CMB_T001_Paper"] = "Duplex";
  data_.features["Duplex"] = {u"Duplex", {}, {}};
  EnableWindow(item_, FALSE);
  control->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(CaptionText(), u"Duplex:");
  EXPECT_TRUE(IsWindowEnabled(item_)) << "a new binding applies the state too";
}

struct StateCase {
  const char* name;
  int sheet;
  bool permission;
  int infoState;
  std::vector<std::string> dataType;  // "*OEMDataType:" (empty: absent)
  const char* property;               // "*FeatureProperty:" or null
  int expected;
};

class CtrlBaseStateTest : public CtrlBaseTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(CtrlBaseStateTest, TheDisplayStateShowsAndEnablesTheItems) {
  const StateCase& c = GetParam();
  CHelpContext context(&params_, c.sheet);
  context.SetPermission(c.permission);
  if (!c.dataType.empty()) data_.features["PaperSize"].keywords["*OEMDataType:"] = c.dataType;
  if (c.property) data_.features["PaperSize"].keywords["*FeatureProperty:"] = {c.property};
  CCtrlBase control(&context, &data_, page_->Window(), "CMB_T001_Paper", 3);
  control.SetDspInfo(std::make_unique<CSetInfo>(&data_, "PaperSize", u"Paper", c.infoState));
  EXPECT_EQ(control.GetDisplayState(), c.expected);
  control.ShowByCurrentState();
  for (HWND w : {item_, caption_}) {
    EXPECT_EQ(IsWindowVisible(w) != 0, c.expected != 7);
    EXPECT_EQ(IsWindowEnabled(w) != 0, c.expected != 6 && c.expected != 7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CtrlBaseStateTest,
    ::testing::Values(StateCase{"WithPermissionTheInfoStateHolds", kDocumentSheet, true, 3, {}, nullptr, 3},
                      StateCase{"DocumentSheetWithoutPermissionDisables", kDocumentSheet, false, 0, {"EXTERNAL"}, nullptr, 6},
                      StateCase{"DocumentSheetWithoutPermissionDisablesState5", kDocumentSheet, false, 5, {}, nullptr, 6},
                      StateCase{"HiddenStaysHidden", kDocumentSheet, false, 7, {}, nullptr, 7},
                      StateCase{"DeviceSheetExternalStaysEnabled", kDeviceSheet, false, 2, {"EXTERNAL"}, nullptr, 2},
                      StateCase{"DeviceSheetPrinterDataOfTheDevice", kDeviceSheet, false, 0, {"EXTERNAL_PRINTERDATA"},
                                "DEVICE_COMMUNICATION", 0},
                      StateCase{"DeviceSheetPrinterDataOfOptions", kDeviceSheet, false, 0, {"EXTERNAL_PRINTERDATA"},
                                "DEVICE_OPTIONS", 6},
                      StateCase{"DeviceSheetDevmodeFeature", kDeviceSheet, false, 0, {"PUBDM"}, nullptr, 6},
                      StateCase{"DeviceSheetNoDataType", kDeviceSheet, false, 1, {}, nullptr, 6},
                      StateCase{"DeviceSheetEmptyDataType", kDeviceSheet, false, 1, {"x"}, nullptr, 6}),
    qv::test::CaseName());

TEST_F(CtrlBaseTest, AMissingFeatureHidesTheControlAndItemsWithoutReferencesMatchNothing) {
  data_.itemFeatures["CMB_T001_Paper"] = "NotInTheModel";
  auto control = Combo();
  EXPECT_FALSE(control->Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(item_));
  EXPECT_FALSE(IsWindowVisible(caption_));
  EXPECT_EQ(control->GetDisplayState(), 7);

  data_.layouts["TXT_T001_Bare"] = {5, {}, {}, ""};
  CCtrlBase bare(&context_, &data_, page_->Window(), "TXT_T001_Bare", 0);
  EXPECT_FALSE(bare.HasCtrlID(0));
  EXPECT_FALSE(bare.IsCtrlWindow(nullptr));
  EXPECT_FALSE(bare.IsTitleWindow(nullptr));
  EXPECT_FALSE(bare.Initialize(nullptr)) << "binds no feature";
  HWND unnumbered = page_->Add(u"Static", 0, u"Label");
  bare.SetText();
  EXPECT_EQ(CaptionText(), u"Template caption") << "no caption item: no other item is written";
  WCHAR text[16] = {};
  GetWindowTextW(unnumbered, text, 16);
  EXPECT_EQ(std::u16string(text), u"Label") << "not even an item whose id is 0";

  // A layout the interpreter does not know stays inside the control.
  CCtrlBase unknown(&context_, &data_, page_->Window(), "CMB_Unknown", 3);
  EXPECT_FALSE(unknown.Initialize(nullptr));
  EXPECT_EQ(unknown.UpdateFromDspInfo(nullptr), 0);
  EXPECT_EQ(unknown.GetHelpTopic(), "");
}

struct TipCase {
  int type;
  const char* feature;
  std::u16string expected;
};

TEST_F(CtrlBaseTest, TheToolTipTextDependsOnTheLayoutTypeAndTheFeature) {
  const std::vector<TipCase> cases = {
      {5, "PrintPositionTitle", u"Name:"}, {5, "BiFoldSingleTitle", u"Name:"}, {5, "Other", u""},
      {9, "Units", u"Name"},              {9, "Other", u"Name:"},             {23, "Divide", u"Name"},
      {12, "Other", u"Name:"},            {14, "OK", u"Name"},                {25, "Other", u"Name:"},
      {14, "Help", u"Name"},              {20, "Other", u"Name"},             {27, "Other", u"Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.feature);
    data_.layouts["ITEM"] = {c.type, {{"Resource", kItem}}, {}, ""};
    CCtrlBase control(&context_, &data_, page_->Window(), "ITEM", 3);
    control.SetDspInfo(std::make_unique<CSetInfo>(&data_, c.feature, u"&Name(&N)", 0));
    NMTTDISPINFOW info{};
    CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), page_->Window());
    EXPECT_EQ(control.OnGetToolTipText(&message), 0);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::u16string(info.lpszText), c.expected);
    EXPECT_EQ(info.lpszText, control.GetCachedText().c_str());
  }
}

struct HotKeyCase {
  const char* name;
  std::u16string display;
  int state;
  std::vector<std::pair<std::u16string, int>> options;
  std::string expected;
};

TEST_F(CtrlBaseTest, HotKeysComeFromTheCaptionOrElseFromTheChoosableOptionsInOrder) {
  const std::vector<HotKeyCase> cases = {
      {"caption", u"&Staple", 0, {{u"&A4", 0}}, "S"},
      {"options up to the first without a mark", u"Paper", 0, {{u"&A4", 0}, {u"&Letter", 0}, {u"Legal", 0}, {u"&Z", 0}}, "AL"},
      {"disabled and hidden options skipped", u"Paper", 0, {{u"&B", 6}, {u"&A4", 0}, {u"&C", 7}, {u"&Letter", 2}}, "AL"},
      {"disabled control", u"&Staple", 6, {}, ""},
      {"hidden control", u"&Staple", 7, {}, ""},
      {"mark at the end", u"Staple&", 0, {{u"&A4", 0}}, ""},
      {"option mark at the end adds nothing and the walk goes on", u"Paper", 0,
       {{u"&A4", 0}, {u"B&", 0}, {u"&C", 0}, {u"D", 0}, {u"&E", 0}}, "AC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = std::make_unique<CSetInfo>(&data_, "PaperSize", c.display, c.state);
    for (auto it = c.options.rbegin(); it != c.options.rend(); ++it) info->AddOption("o", it->first, it->second);
    auto control = Combo();
    control->SetDspInfo(std::move(info));
    EXPECT_EQ(control->GetHotKeys(), c.expected);
  }
  auto plain = Combo();
  EXPECT_EQ(plain->GetHotKeys(), "") << "no display info";
}

TEST_F(CtrlBaseTest, HelpOpensTheTopicUnlessTheHelpKeyWasJustPressed) {
  context_.helpFile = u"C:\\drivers\\qvsample.chm";
  data_.layouts["CMB_T001_Paper"].helpTopic = "2010";
  auto control = Combo();
  ASSERT_TRUE(control->Initialize(nullptr));
  qv::user::Recorder::Clear();

  data_.values["IsHelpHotKeyDown"] = "True";
  EXPECT_EQ(control->OnHelp(nullptr), 0);
  EXPECT_EQ(data_.values["IsHelpHotKeyDown"], "False");
  EXPECT_EQ(GetFocus(), item_);
  EXPECT_TRUE(qv::user::Recorder::Calls().empty()) << "no help right after the help key";

  EXPECT_EQ(control->OnHelp(nullptr), 0);
  const auto calls = qv::user::Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "HtmlHelpW");
  EXPECT_EQ(calls[0].texts.at(0), u"C:\\drivers\\qvsample.chm::2010");
  // Owned by the desktop, the topic command with no data.
  const auto desktop = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(GetDesktopWindow()));
  EXPECT_EQ(calls[0].texts.at(1), qv::Utf8ToUtf16(std::to_string(desktop)));
  EXPECT_EQ(calls[0].texts.at(2), u"0");
  EXPECT_EQ(calls[0].flags, 0);
}

TEST_F(CtrlBaseTest, WithoutAHelpTopicThereIsNoHelpAndNoContextMenu) {
  context_.helpFile = u"C:\\drivers\\qvsample.chm";
  auto control = Combo();
  ASSERT_TRUE(control->Initialize(nullptr));
  qv::user::Recorder::Clear();
  CMsgInfo click(WM_CONTEXTMENU, 0, 0x00200010, page_->Window());
  EXPECT_EQ(control->OnContextMenu(&click), 0);
  EXPECT_EQ(control->OnHelp(nullptr), 0);
  EXPECT_TRUE(qv::user::Recorder::Calls().empty());
}

TEST_F(CtrlBaseTest, ActionsOfTheFeatureAndOfItsOptions) {
  auto control = Combo();
  ASSERT_TRUE(control->Initialize(nullptr));
  control->UpdateFromDspInfo(nullptr);
  std::string action = "untouched";
  EXPECT_TRUE(control->GetAction(action)) << "no keyword";
  EXPECT_EQ(action, "untouched");
  EXPECT_FALSE(control->HasOpenAction());

  data_.features["PaperSize"].keywords["*Action:"] = {};
  EXPECT_FALSE(control->GetAction(action)) << "a keyword without values";
  data_.features["PaperSize"].keywords["*Action:"] = {"OpenMenu", "MN_SelectPaper"};
  EXPECT_TRUE(control->GetAction(action));
  EXPECT_EQ(action, "OpenMenu");
  EXPECT_TRUE(control->HasOpenAction());
  data_.features["PaperSize"].keywords["*Action:"] = {"None"};
  EXPECT_FALSE(control->HasOpenAction());

  // An option that opens a dialog the display factory cannot make, or runs nothing, answers 0.
  data_.optionKeywords[{"PaperSize", "Letter"}] = {"OpenDialog", "DLG_Unknown"};
  data_.optionKeywords[{"PaperSize", "A4"}] = {"OpenDialog"};
  EXPECT_EQ(control->RunAction(0), 0);
  EXPECT_EQ(control->RunAction(1), 0);
  EXPECT_EQ(control->RunAction(7), 0);
  EXPECT_EQ(control->OpenDialog("DLG_Unknown"), 0);
}

TEST_F(CtrlBaseTest, SettingHelpersReadTheModel) {
  auto control = Combo();
  data_.values["Duplex"] = "None";
  EXPECT_TRUE(control->IsFeatureValue("Duplex", "None"));
  EXPECT_FALSE(control->IsFeatureValue("Duplex", "none"));
  EXPECT_FALSE(control->IsFeatureValue("Missing", ""));

  EXPECT_TRUE(control->IsToolTipEnabled()) << "no setting";
  data_.values["pfsst_UseToolTip"] = "On";
  EXPECT_TRUE(control->IsToolTipEnabled());
  data_.values["pfsst_UseToolTip"] = "Off";
  EXPECT_FALSE(control->IsToolTipEnabled());

  std::u16string name = u"kept";
  data_.wideValues["Custom1_CustomName"] = u"My paper";
  data_.wideValues["Custom2_CustomName"] = u"";
  EXPECT_TRUE(GetCustomOptionName(&data_, "Custom1", name));
  EXPECT_EQ(name, u"My paper");
  name = u"kept";
  EXPECT_FALSE(GetCustomOptionName(&data_, "Custom2", name));
  EXPECT_FALSE(GetCustomOptionName(&data_, "Custom3", name));
  EXPECT_EQ(name, u"kept");
}

TEST_F(CtrlBaseTest, TextFitsOnlyWhenNarrowerThanTheItemAndLongTextsAreMeasuredUpTo256Characters) {
  auto control = Combo();
  SetWindowTextW(caption_, u"ab");
  EXPECT_TRUE(control->IsTextFullyVisible(caption_));
  const std::u16string longText(1000, u'W');
  SetWindowTextW(caption_, longText.c_str());
  EXPECT_FALSE(control->IsTextFullyVisible(caption_));
  EXPECT_FALSE(control->IsTextFullyVisible(nullptr));

  // An item just wider than 256 characters: a longer text is measured by its first 256 only.
  const std::u16string measured(256, u'W');
  HDC dc = GetDC(caption_);
  RECT needed{};
  DrawTextW(dc, measured.c_str(), static_cast<int>(measured.size()), &needed, DT_CALCRECT);
  ReleaseDC(caption_, dc);
  MoveWindow(caption_, 0, 0, needed.right - needed.left + 1, 20, FALSE);
  SetWindowTextW(caption_, std::u16string(300, u'W').c_str());
  EXPECT_TRUE(control->IsTextFullyVisible(caption_));
  MoveWindow(caption_, 0, 0, needed.right - needed.left, 20, FALSE);
  EXPECT_FALSE(control->IsTextFullyVisible(caption_)) << "as wide as the text is not narrower";
}

TEST_F(CtrlBaseTest, MovingByDialogUnitsGoesLeftAndUpForPositiveValues) {
  auto control = Combo();
  MoveWindow(item_, 50, 40, 100, 20, FALSE);
  ASSERT_TRUE(control->MoveByDialogUnits(0, 0, item_));
  RECT before{};
  GetWindowRect(item_, &before);
  ASSERT_TRUE(control->MoveByDialogUnits(4, 8, item_));
  RECT after{};
  GetWindowRect(item_, &after);
  EXPECT_LT(after.left, before.left);
  EXPECT_LT(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 100);
  EXPECT_EQ(after.bottom - after.top, 20);
  EXPECT_FALSE(control->MoveByDialogUnits(1, 1, nullptr));

  // A unit is the page's character width / 4 and height / 8, scaled by the display's DPI (the page's
  // device context has the system font: 8 pixels wide, 16 high at 96 DPI).
  struct MoveCase {
    const char* dpi;
    int dx, dy;
    LONG left, top;  // how far the item moved
  };
  for (const MoveCase& c : {MoveCase{"96", 4, 8, -8, -16}, MoveCase{"144", 4, -2, -12, 6},
                            MoveCase{"108", 3, 1, -6, -2}}) {
    SCOPED_TRACE(c.dpi);
    machine().SetKnob(qv::gdi::kDisplayDpiKnob, c.dpi);
    MoveWindow(item_, 50, 40, 100, 20, FALSE);
    GetWindowRect(item_, &before);
    ASSERT_TRUE(control->MoveByDialogUnits(c.dx, c.dy, item_));
    GetWindowRect(item_, &after);
    EXPECT_EQ(after.left - before.left, c.left);
    EXPECT_EQ(after.top - before.top, c.top);
  }
}

}  // namespace
}  // namespace Qvpf
