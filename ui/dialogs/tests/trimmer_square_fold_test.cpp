// The trim width over the sample printer: A4's long edge of 296989 micrometres is 2970 tenths, so
// half of it, H, is 1485 and the shown width is 1485 less the stored one; the range and trimming
// texts, the range message, the booklet paper of the check box and the dialog's OK.
#include "ui/dialogs/trimmer_square_fold.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

// A test adds the item windows to the page, makes the controls over them with Make, sets values in
// data_ and calls Refresh to bring the values to the windows.
class TrimmerTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before the settings are used.
    if (HasFatalFailure()) return;
    Set("PaperSize", "A4");
    Set("BookletTrim", "On");
    // This setting holds the name of another setting, the one whose paper gives the reference
    // edge. Naming "BookletOutputPaperSize" instead makes that paper count.
    Set("StandardPaperSize", "PaperSize");
    Set("Units", "Millimeter");
  }
  void TearDown() override {
    // The controls were given pointers to the context, the data and the page's window, so they go
    // before the base class takes those down.
    controls_.clear();
    SampleDialogTest::TearDown();
  }

  template <class T>
  T* Make(const char* name) {
    // Goes through the catalogue by name, so the class chosen there is tested too. The result is
    // null for an unknown name or when the class made is not a T; controls_ owns the control in
    // both outcomes of the cast.
    const CtrlCatalogueEntry* entry = FindNamedControl(name);
    if (!entry) return nullptr;
    NamedCtrlArgs args{&context_, &data_, page_->Window(), name, "DLG_D059_TrimmerSquareFold", nullptr};
    controls_.push_back(MakeNamedControl(ChooseNamedClass(*entry, &data_, false), *entry, args));
    auto* control = dynamic_cast<T*>(controls_.back().get());
    if (control) control->Initialize(nullptr);
    return control;
  }
  void Refresh() {
    CMsgInfo refresh(WM_APP + 1, 0, 0, page_->Window());
    for (auto& control : controls_) control->OnPageActivate(&refresh);
  }
  static std::u16string Text(HWND item) {
    WCHAR buffer[300] = {};
    GetWindowTextW(item, buffer, 300);
    return buffer;
  }

  std::vector<std::unique_ptr<CCtrlBase>> controls_;
};

TEST_F(TrimmerTest, TheWidthIsShownAsWhatIsLeftOfHalfTheReferenceEdge) {
  long long edge = 0;
  ASSERT_TRUE(GetReferenceLongEdge(&data_, edge));
  EXPECT_EQ(edge, 2970);
  // The conversion is its own inverse: 1485 - 1000 = 485 and 1485 - 485 = 1000. One function
  // therefore serves both loading and storing.
  EXPECT_EQ(ConvertTrimWidth(1000, &data_), 485);
  EXPECT_EQ(ConvertTrimWidth(485, &data_), 1000);

  // Trimming off: half the remembered edge, whatever the paper.
  Set("BookletTrim", "Off");
  // With trimming off the remembered edge counts: 4200 / 2 - 100 = 2000 for each of the papers.
  Set("TrimWidthLongEdgeSize", "4200");
  for (const char* paper : {"A4", "A3", "Letter"}) {
    Set("PaperSize", paper);
    EXPECT_EQ(ConvertTrimWidth(100, &data_), 2000) << paper;
  }
  // What cannot be found converts to 0.
  Set("BookletTrim", "On");
  Set("StandardPaperSize", "BookletOutputPaperSize");
  // A3's long edge is 420 mm, so a stored width of 0 shows the whole half, 2100 tenths.
  Set("BookletOutputPaperSize", "A3");
  EXPECT_EQ(ConvertTrimWidth(0, &data_), 2100);
  test::CControlData bare;
  EXPECT_EQ(ConvertTrimWidth(100, &bare), 0);
  // The reference setting is named but has no value, which ends in 0 like missing data or a null
  // pointer.
  bare.values = {{"BookletTrim", "On"}, {"StandardPaperSize", "NoSuchSetting"}};
  EXPECT_EQ(ConvertTrimWidth(100, &bare), 0);
  EXPECT_EQ(ConvertTrimWidth(100, nullptr), 0);
}

TEST_F(TrimmerTest, TheDisplayInfoSwapsTheBoundsAndStoresOnlyAChangedWidth) {
  CDspInfo_TrimWidth info(&data_, nullptr);
  info.BindFeature("TrimWidth");
  // Subtracting from 1485 turns the range round: the largest stored width, 300, gives the smallest
  // shown one, 1185, and the stored 100 gives 1385.
  EXPECT_EQ(info.GetMinValue(), 1185);
  EXPECT_EQ(info.GetMaxValue(), 1385);

  // A stored 1000 is outside the range, yet it is loaded as 485 without being moved to a bound.
  // Both calls return whether something changed, so storing straight after loading returns false;
  // 500 is then stored as 1485 - 500 = 985.
  Set("TrimWidth", "1000");
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetNumber(), 485);
  EXPECT_FALSE(info.StoreValue());
  info.SetNumber(500);
  EXPECT_TRUE(info.StoreValue());
  EXPECT_EQ(Get("TrimWidth"), "985");
  EXPECT_FALSE(info.LoadValue());
}

TEST_F(TrimmerTest, TheRangeAndTrimmingTextsFollowTheUnitAndTheSeparator) {
  HWND range = page_->Add(u"Static", 2043, u"");
  HWND trimming = page_->Add(u"Static", 2034, u"");
  ASSERT_NE(Make<CStaticText_DisplayTrimWidth>("TXT_D059_DisplayTrimWidth"), nullptr);
  ASSERT_NE(Make<CStaticText_TrimmingSize>("TXT_D061_TrimmingSize"), nullptr);
  Set("TrimWidth", "185");
  Refresh();
  EXPECT_EQ(Text(range), u"(118.5 - 138.5 mm)");
  EXPECT_EQ(Text(trimming), u"Trimmed by 18.5 mm");

  // The lengths are converted from tenths of a millimetre and rounded to two places: 118.5 / 25.4
  // gives 4.67, 138.5 / 25.4 gives 5.45 and 18.5 / 25.4 gives 0.73.
  Set("Units", "Inches");
  Refresh();
  EXPECT_EQ(Text(range), u"(4.67 - 5.45 inch)");
  EXPECT_EQ(Text(trimming), u"Trimmed by 0.73 \"");

  Set("Units", "Millimeter");
  ASSERT_EQ(data_.SetCurrentOptionW("DecimalComma", u","), S_OK);
  Refresh();
  EXPECT_EQ(Text(range), u"(118,5 - 138,5 mm)");
  EXPECT_EQ(Text(trimming), u"Trimmed by 18,5 mm");

  // Trimming off with a short edge remembered: a bound below 0 shows without its sign.
  ASSERT_EQ(data_.SetCurrentOptionW("DecimalComma", u"."), S_OK);
  Set("BookletTrim", "Off");
  // Half of 500 is 250, so the bounds are 250 - 300 = -50 and 250 - 100 = 150 tenths, shown as 5.0
  // and 15.0.
  Set("TrimWidthLongEdgeSize", "500");
  Refresh();
  EXPECT_EQ(Text(range), u"(5.0 - 15.0 mm)");
}

// Before any OK while trimming no edge is remembered (the setting's default 0): the reference
// paper stands in, so the box and the range show lengths on the paper, never a negative width.
TEST_F(TrimmerTest, WithNoEdgeRememberedTheReferencePaperStandsIn) {
  HWND edit = page_->Add(u"Edit", 2041, u"");
  page_->Add(UPDOWN_CLASSW, 2042, u"");
  HWND range = page_->Add(u"Static", 2043, u"");
  ASSERT_NE(Make<CSpinEditBox_TrimWidth>("SPN_D059_TrimWidth"), nullptr);
  ASSERT_NE(Make<CStaticText_DisplayTrimWidth>("TXT_D059_DisplayTrimWidth"), nullptr);
  Set("BookletTrim", "Off");
  // Taking the 0 as an edge would give 0 - 200 = -200; with A4 standing in, the width is 1485 -
  // 200 = 1285.
  Set("TrimWidthLongEdgeSize", "0");
  Set("TrimWidth", "200");
  Refresh();
  EXPECT_EQ(Text(edit), u"128.5");
  EXPECT_EQ(Text(range), u"(118.5 - 138.5 mm)");
  EXPECT_EQ(ConvertTrimWidth(200, &data_), 1285);
}

TEST_F(TrimmerTest, TypingAWidthStoresItsComplementAndAWidthOutOfRangeIsRefused) {
  HWND edit = page_->Add(u"Edit", 2041, u"");
  page_->Add(UPDOWN_CLASSW, 2042, u"");
  HWND other = page_->Add(u"Edit", 2100, u"");
  auto* box = Make<CSpinEditBox_TrimWidth>("SPN_D059_TrimWidth");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(dynamic_cast<CDspInfo_TrimWidth*>(box->GetDspInfo()), nullptr);
  Set("TrimWidth", "200");
  Refresh();
  EXPECT_EQ(Text(edit), u"128.5");

  // The text is set and the focus moved first, then the control gets the focus-loss notification
  // by hand, with the item in the low word and the code in the high word as a dialog receives it.
  auto typeAndLeave = [&](const char16_t* text) {
    SetWindowTextW(edit, text);
    SetFocus(other);
    CMsgInfo leave(WM_COMMAND, MAKEWPARAM(2041, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), page_->Window());
    box->OnCommand(&leave);
  };
  // 130.0 mm is 1300 tenths, stored as 1485 - 1300 = 185.
  typeAndLeave(u"130.0");
  EXPECT_EQ(Get("TrimWidth"), "185");

  // 140.0 lies above the upper bound of 138.5, so the 185 stays and a message names both bounds as
  // the range text shows them.
  typeAndLeave(u"140.0");
  EXPECT_EQ(Get("TrimWidth"), "185");
  const auto calls = Recorder::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().function, "MessageBoxW");
  ASSERT_EQ(calls.front().texts.size(), 2u);
  EXPECT_EQ(calls.front().texts[0], u"Enter a value from 118.5 to 138.5 for Trim Width.");

  struct Case {
    const char16_t* name;
    const char16_t* label;
  };
  // The label for the message is the control's name without the insert, a unit in parentheses or a
  // second line. Trailing spaces go, but a run of spaces inside the name stays.
  const Case labels[] = {
      {u"Trim Width %s", u"Trim Width"},
      {u"Trimmed Width (mm)\n%s", u"Trimmed Width"},
      {u"Trim  Width   %s mm", u"Trim  Width"},
      {u"Width:\nfrom the fold", u"Width:"},
      {u"Width", u"Width"},
  };
  for (const Case& c : labels)
    EXPECT_EQ(CSpinEditBox_TrimWidth::RangeMessageLabel(c.name), c.label) << std::u16string(c.name).size();
}

// Hundredths of an inch do not hold every tenth of a millimetre: a width shown in inches and left
// as it is keeps its stored value through OK; a width typed anew is stored.
TEST_F(TrimmerTest, AnUntouchedWidthShownInInchesKeepsItsValue) {
  HWND edit = page_->Add(u"Edit", 2041, u"");
  page_->Add(UPDOWN_CLASSW, 2042, u"");
  auto* box = Make<CSpinEditBox_TrimWidth>("SPN_D059_TrimWidth");
  ASSERT_NE(box, nullptr);
  Set("Units", "Inches");
  // The stored 201 is 128.4 mm and shows as 5.06 inch, which reads back as 128.5 mm, a stored 200.
  // Converting the untouched text at OK would thus change the setting.
  for (const char* stored : {"200", "201", "213"}) {
    Set("TrimWidth", stored);
    Refresh();
    EXPECT_TRUE(box->Validate());
    EXPECT_EQ(Get("TrimWidth"), stored) << "shown as " << qv::Utf16ToUtf8(Text(edit));
  }
  // 213 was shown as 5.01, so this text is a real change: 5.06 inch is 128.5 mm, stored as 200.
  SetWindowTextW(edit, u"5.06");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(Get("TrimWidth"), "200");
}

TEST_F(TrimmerTest, CheckingTrimOnPostScriptPicksABookletPaperForAnOddPaper) {
  HWND check = CreateWindowExW(0, u"Button", u"Trim", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 14,
                               page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2040)), nullptr, nullptr);
  auto* box = Make<CCheckBox_TrimWidth>("CHK_D059_BookletTrim");
  ASSERT_NE(box, nullptr);
  Refresh();
  Set("BookletTrim", "Off");
  Set("PDLKind", "PS");
  struct Case {
    const char* paper;
    const char* country;
    const char* booklet;
  };
  // Legal gets a booklet paper that depends on the locale's country, Tabloid for 1 and A3 for 49.
  // A4 and Letter leave the booklet paper as it was.
  const Case cases[] = {
      {"Legal", "1", "Tabloid"},
      {"Legal", "49", "A3"},
      {"A4", "1", "A4"},
      {"Letter", "49", "A4"},
  };
  for (const Case& c : cases) {
    machine().SetKnob("locale.LOCALE_ICOUNTRY", c.country);
    Set("PaperSize", c.paper);
    Set("BookletOutputPaperSize", "A4");
    Set("BookletTrim", "Off");
    Refresh();
    // BM_SETCHECK sends no notification to the parent, so the click is handed to the control in a
    // message of its own.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(2040, BN_CLICKED), reinterpret_cast<LPARAM>(check), page_->Window());
    EXPECT_EQ(box->OnCommand(&click), 1);
    EXPECT_EQ(Get("BookletTrim"), "On") << c.paper;
    EXPECT_EQ(Get("BookletOutputPaperSize"), c.booklet) << c.paper << " in " << c.country;
  }
  // Only a check on PostScript picks the paper.
  Set("PaperSize", "Legal");
  Set("BookletOutputPaperSize", "A4");
  Set("PDLKind", "QNT");
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(2040, BN_CLICKED), reinterpret_cast<LPARAM>(check), page_->Window());
  box->OnCommand(&click);
  Set("PDLKind", "PS");
  SendMessageW(check, BM_SETCHECK, BST_UNCHECKED, 0);
  // The same message serves again because the new state is read from the button, not from the
  // message. One check at the end covers both clicks.
  box->OnCommand(&click);
  EXPECT_EQ(Get("BookletOutputPaperSize"), "A4");
}

TEST_F(TrimmerTest, OkRemembersTheReferenceEdgeOnlyWhileTrimming) {
  struct Case {
    const char* trim;
    const char* before;
    const char* after;
  };
  // While trimming, the remembered 4200 gives way to A4's 2970. With trimming off it has to stay,
  // since it is then the edge the shown width is reckoned from.
  const Case cases[] = {{"On", "4200", "2970"}, {"Off", "4200", "4200"}};
  for (const Case& c : cases) {
    Set("BookletTrim", c.trim);
    Set("TrimWidthLongEdgeSize", c.before);
    CDlgTrimmerSquareFold dialog(&context_, &data_, "DLG_D059_TrimmerSquareFold", true);
    dialog.OnOK(nullptr);
    EXPECT_EQ(Get("TrimWidthLongEdgeSize"), c.after) << c.trim;
  }
}

}  // namespace
}  // namespace Qvpf
