// The Basic tab's guards over the sample printer: a sample print needs two copies, the zoom field
// is writable only while something zooms, ticking the zoom box starts at 100 %, a custom size is
// never applied from the list, and the edge-erase page tells the rules while it is shown.
#include "ui/dialogs/basic_tab_controls.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

std::vector<std::string> Captions() {
  std::vector<std::string> captions;
  for (const auto& call : Recorder::Calls())
    if (call.function == "MessageBoxW" && call.texts.size() > 1) captions.push_back(qv::Utf16ToUtf8(call.texts[1]));
  return captions;
}

// The combo box row that shows `text`; -1 when none does.
LRESULT RowOf(HWND box, const std::u16string& text) {
  return SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
}

using BasicTabControlsTest = test::SampleDialogTest;

TEST_F(BasicTabControlsTest, ChoosingSamplePrintWithOneCopyIsRefused) {
  HWND box = page_->Add(u"ComboBox", 1028, u"");
  CComboBox_JobType list(nullptr, &data_, page_->Window(), "CMB_T013_JobType");
  ASSERT_TRUE(list.Initialize(nullptr));
  Set("JobType", "NormalPrint");
  Set("Copies", "1");
  list.UpdateFromDspInfo(nullptr);
  const LRESULT sample = RowOf(box, u"Sample Print");
  ASSERT_GE(sample, 0);
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(sample), 0);
  list.ApplySelection(nullptr);
  EXPECT_EQ(Get("JobType"), "NormalPrint");
  EXPECT_EQ(Captions(), std::vector<std::string>{"Sample Print Needs Two Copies"});

  // With two copies the choice is the rules' to judge, and no copies message comes.
  Recorder::Clear();
  Set("Copies", "2");
  list.UpdateFromDspInfo(nullptr);
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(RowOf(box, u"Sample Print")), 0);
  list.ApplySelection(nullptr);
  EXPECT_EQ(Get("JobType"), "SamplePrint");
  for (const std::string& caption : Captions()) EXPECT_NE(caption, "Sample Print Needs Two Copies");
}

class CopiesTest : public BasicTabControlsTest {
 protected:
  void SetUp() override {
    BasicTabControlsTest::SetUp();
    if (HasFatalFailure()) return;
    edit_ = page_->Add(u"Edit", 1014, u"");
    upDown_ = page_->Add(UPDOWN_CLASSW, 1022, u"");
    copies_ = std::make_unique<CSpinEditBox_Copies>(nullptr, &data_, page_->Window(), "SPN_T013_Copies");
    ASSERT_TRUE(copies_->Initialize(nullptr));
    copies_->UpdateFromDspInfo(nullptr);
  }
  void TearDown() override {
    copies_.reset();
    BasicTabControlsTest::TearDown();
  }
  // One click of the spin by `delta` from the shown position.
  void Spin(int position, int delta) {
    NMUPDOWN change{};
    change.hdr.hwndFrom = upDown_;
    change.hdr.idFrom = 1022;
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = position;
    change.iDelta = delta;
    CMsgInfo message(WM_NOTIFY, 1022, reinterpret_cast<LPARAM>(&change), page_->Window());
    copies_->OnDeltaPos(&message);
  }
  void Show(const std::string& copies) {
    Set("Copies", copies);
    copies_->UpdateFromDspInfo(nullptr);
  }

  HWND edit_ = nullptr;
  HWND upDown_ = nullptr;
  std::unique_ptr<CSpinEditBox_Copies> copies_;
};

TEST_F(CopiesTest, OneCopyIsNoNumberForASamplePrint) {
  const struct {
    const char* jobType;
    const char16_t* text;
    bool invalid;
  } rows[] = {
      {"SamplePrint", u"1", true},  {"SamplePrint", u"2", false}, {"SamplePrint", u"0", true},
      {"SamplePrint", u"", true},   {"SamplePrint", u"1 ", true}, {"SamplePrint", u"01", true},
      {"NormalPrint", u"1", false}, {"NormalPrint", u"0", true},  {"NormalPrint", u"1000", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.jobType) + " \"" + qv::Utf16ToUtf8(row.text) + "\"");
    Set("JobType", row.jobType);
    std::u16string text = row.text;
    EXPECT_EQ(copies_->IsInvalidNumber(text), row.invalid);
  }
  // The refusal names the job type as the reason, however the one copy is written.
  Set("JobType", "SamplePrint");
  Set("Copies", "3");
  for (const char16_t* one : {u"1", u"01"}) {
    SCOPED_TRACE(qv::Utf16ToUtf8(one));
    SetWindowTextW(edit_, one);
    Recorder::Clear();
    EXPECT_FALSE(copies_->Validate());
    ASSERT_EQ(Captions().size(), 1u);
    bool namesJobType = false;
    for (const auto& call : Recorder::Calls())
      if (call.function == "MessageBoxW" && qv::Utf16ToUtf8(call.texts[0]).find("Sample Print") != std::string::npos)
        namesJobType = true;
    EXPECT_TRUE(namesJobType);
    EXPECT_EQ(Get("Copies"), "3");
  }
}

TEST_F(CopiesTest, TheSpinStopsAtTwoCopiesForASamplePrint) {
  Set("JobType", "SamplePrint");
  Show("2");
  Spin(2, -1);
  EXPECT_EQ(Get("Copies"), "2");
  EXPECT_EQ(Captions().size(), 1u);

  Recorder::Clear();
  Show("3");
  Spin(3, -1);
  EXPECT_EQ(Get("Copies"), "2");
  EXPECT_TRUE(Captions().empty());

  // Deltas far out of range neither wrap round nor pass the limit.
  Recorder::Clear();
  Spin(2, INT_MIN);
  EXPECT_EQ(Get("Copies"), "2");
  EXPECT_EQ(Captions().size(), 1u);
  Spin(2, INT_MAX);
  EXPECT_EQ(Get("Copies"), "999");

  // Other jobs go down to one copy.
  Set("JobType", "NormalPrint");
  Show("2");
  Spin(2, -1);
  EXPECT_EQ(Get("Copies"), "1");
}

TEST_F(BasicTabControlsTest, TheZoomFieldIsWritableOnlyWhileSomethingZooms) {
  HWND field = page_->Add(u"Edit", 2103, u"");
  CEditBox_ApplicationZoom zoom(nullptr, &data_, page_->Window(), "EDT_T013_SpecifyZoomValue");
  ASSERT_TRUE(zoom.Initialize(nullptr));
  const struct {
    const char* zoom;
    const char* nup;
    const char* layout;
    bool readOnly;
  } rows[] = {
      {"Off", "None", "None", true}, {"Off", "None", "Poster", true}, {"Off", "2Up", "None", false},
      {"On", "None", "None", false}, {"On", "None", "Poster", false}, {"Off", "None", "Booklet", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.zoom) + " " + row.nup + " " + row.layout);
    Set("ApplicationZoom", row.zoom);
    Set("MultipleUp", row.nup);
    Set("PageLayout", row.layout);
    zoom.UpdateFromDspInfo(nullptr);
    EXPECT_EQ((GetWindowLongW(field, GWL_STYLE) & ES_READONLY) != 0, row.readOnly);
  }
  // While zooming is off the field's text is not used: any text passes, the model keeps its value
  // (the model holds 100 while zooming is off).
  Set("PageLayout", "None");
  Set("ApplicationZoom", "Off");
  zoom.UpdateFromDspInfo(nullptr);
  const std::string kept = Get("SpecifyZoomValue");
  for (const char16_t* text : {u"abc", u"", u"99999", u"-"}) {
    SetWindowTextW(field, text);
    EXPECT_TRUE(zoom.Validate()) << qv::Utf16ToUtf8(text);
    EXPECT_EQ(Get("SpecifyZoomValue"), kept);
  }
  Set("ApplicationZoom", "On");
  std::u16string text = u"abc";
  EXPECT_TRUE(zoom.IsInvalidNumber(text));
}

TEST_F(BasicTabControlsTest, TickingTheZoomBoxStartsAtOneHundredInTheField) {
  HWND field = page_->Add(u"Edit", 2103, u"");
  HWND box = CreateWindowExW(0, u"Button", u"Zoom", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 60, 16,
                             page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2102)), nullptr, nullptr);
  CCheckBox_ApplicationZoom check(nullptr, &data_, page_->Window(), "CHK_T013_ApplicationZoom", 0);
  ASSERT_TRUE(check.Initialize(nullptr));
  Set("ApplicationZoom", "Off");
  check.UpdateFromDspInfo(nullptr);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(2102, BN_CLICKED), reinterpret_cast<LPARAM>(box), page_->Window());
  check.OnCommand(&click);
  EXPECT_EQ(Get("ApplicationZoom"), "On");
  EXPECT_EQ(Get("SpecifyZoomValue"), "100");
  EXPECT_EQ(GetFocus(), field);

  // Unticking does not move the focus.
  SetFocus(page_->Window());
  SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  check.OnCommand(&click);
  EXPECT_EQ(Get("ApplicationZoom"), "Off");
  EXPECT_NE(GetFocus(), field);
}

TEST_F(BasicTabControlsTest, ACustomSizeIsNeverAppliedFromTheList) {
  HWND box = page_->Add(u"ComboBox", 1010, u"");
  CComboBox_PaperSizeQNT list(nullptr, &data_, page_->Window(), "CMB_T013_PaperSize");
  ASSERT_TRUE(list.Initialize(nullptr));
  ASSERT_NE(list.GetHook(), nullptr);
  Set("PaperSize", "A4");
  list.UpdateFromDspInfo(nullptr);
  const LRESULT custom = SendMessageW(box, CB_GETCOUNT, 0, 0) - 1;
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(custom), 0);
  list.ApplySelection(nullptr);
  EXPECT_EQ(Get("PaperSize"), "A4");
  // Another size is applied as usual.
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(RowOf(box, u"A3")), 0);
  list.ApplySelection(nullptr);
  EXPECT_EQ(Get("PaperSize"), "A3");
}

class CRecordingOpener : public IDialogOpener {
 public:
  std::vector<ActionDialog> opened;
  int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
    opened.push_back(request);
    return 1;
  }
};

TEST_F(BasicTabControlsTest, AJobTypeTheUserChoseOpensItsSetupWithThePlainCommand) {
  // Only a customisation or the administrator's default fixes the job type; the user's choice does
  // not, so Cancel may take the setup back as for any dialog.
  CRecordingOpener opener;
  context_.SetDialogOpener(&opener);
  CButton_JobType button(&context_, &data_, page_->Window(), "BTN_T013_JobTypeSetup", "TAB_T013_Basic", 0);
  for (const char* jobType : {"NormalPrint", "SamplePrint", "SecurePrint"}) {
    SCOPED_TRACE(jobType);
    Set("JobType", jobType);
    EXPECT_FALSE(button.IsJobTypeFixed());
    opener.opened.clear();
    EXPECT_EQ(button.OpenActionDialog("DLG_D047_SecurePrint"), 1);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].layout, "DLG_D047_SecurePrint");
    EXPECT_TRUE(opener.opened[0].plainCommand);
  }
  // No dialog named, or nobody to open it: nothing opens.
  opener.opened.clear();
  EXPECT_EQ(button.OpenActionDialog(""), 0);
  context_.SetDialogOpener(nullptr);
  EXPECT_EQ(button.OpenActionDialog("DLG_D047_SecurePrint"), 0);
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(BasicTabControlsTest, TheEdgeErasePageTellsTheRulesWhileItIsShown) {
  CPropPageEdgeErase page(nullptr, &data_, "CTAB_C004_EdgeErase", true);
  page.OnSetActive(nullptr);
  EXPECT_EQ(Get("IsOpenEdgeErasePropPage"), "True");
  EXPECT_EQ(page.OnKillActive(nullptr), 0);
  EXPECT_EQ(Get("IsOpenEdgeErasePropPage"), "False");
}

}  // namespace
}  // namespace Qvpf
