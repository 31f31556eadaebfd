// The poster check over the sample printer (A4 is 209994 x 296989 micrometres with 4233 unprintable
// at each edge, so its imageable area is 201528 x 288523), its messages and the page-layout hook
// that runs it; the booklet's subset limit and its question; the centre-margin text.
#include "ui/dialogs/poster_booklet.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"

#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/booklet_creation.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

// Set writes a setting straight into the model, while CheckChange only proposes one. Tests use the
// first to build the starting state and the second to ask what a change would lead to.
class PosterBookletTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this test the
    // settings below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // A 2 x 2 poster of A4 on A4. The zoom value is left out, so a test that depends on it sets
    // its own.
    Set("PDLKind", "QNT");
    Set("PaperSize", "A4");
    Set("OutputPaperSize", "SameAsPaperSize");
    Set("ApplicationZoom", "On");
    Set("PageLayout", "Poster");
    Set("PosterMode", "2x2");
  }
  // Gives -1 when Prepare fails, which keeps that apart from the results of Check: 1 passes, 2
  // cannot be checked, 3 means the enlarged page is larger than the grid, 4 means the grid has a
  // sheet too many. The proposed option is not stored in data_.
  int CheckChange(const std::string& feature, const std::string& option) {
    CCstPosterChecker checker(&data_, nullptr);
    if (!checker.Prepare(feature, option)) return -1;
    return checker.Check();
  }
  // Title and text of each message box shown since the last Clear.
  std::vector<std::pair<std::u16string, std::u16string>> Shown() {
    std::vector<std::pair<std::u16string, std::u16string>> shown;
    // The recorder keeps the text first and the title second; the pair turns them round. Testing
    // the size first keeps texts[1] in range.
    for (const auto& call : Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) shown.emplace_back(call.texts[1], call.texts[0]);
    return shown;
  }
  std::unique_ptr<CCtrlBase> MakeControl(const char* name) {
    return MakeDialogControl(name, "DLG_D061_PosterBooklet");
  }
};

TEST_F(PosterBookletTest, TheCheckComparesTheZoomedPageWithTheGrid) {
  struct Case {
    const char* name;
    const char* grid;
    const char* zoom;
    int result;
  };
  // Each direction compares sheets x 100 with the zoom. On 2 x 2, 200 leaves 0, 201 leaves -1 and
  // 99 leaves 101, more than the 100 of a whole sheet; 4 x 4 at 350 leaves 50 and passes. For 1 x
  // 2 the sheets lie turned: at 50 the height leaves 2 x 201528 x 100 - 288523 x 50 = 25879450,
  // above 20152800. In the 1 x 3 row the width is too small while the height has sheets to spare,
  // and 3 wins over 4.
  const Case cases[] = {
      {"2 x 2 exactly filled", "2x2", "200", 1},
      {"2 x 2 one percent too far", "2x2", "201", 3},
      {"2 x 2 a sheet too many both ways", "2x2", "99", 4},
      {"4 x 4 with half a sheet to spare", "4x4", "350", 1},
      {"1 x 2 at full size", "1x2", "100", 1},
      {"1 x 2 at half size: too many down", "1x2", "50", 4},
      {"1 x 3 too small across", "1x3", "101", 3},
  };
  for (const Case& c : cases) {
    Set("PosterMode", c.grid);
    Set("SpecifyZoomValue", c.zoom);
    EXPECT_EQ(CheckChange("PageLayout", "Poster"), c.result) << c.name;
  }

  // What the change asks for counts, not what the model holds.
  Set("SpecifyZoomValue", "100");
  // The loop left the 1 x 3 grid behind, so 2 x 2 has to be set again before the next checks.
  Set("PosterMode", "2x2");
  EXPECT_EQ(CheckChange("SpecifyZoomValue", "201"), 3);
  EXPECT_EQ(CheckChange("PageLayout", "None"), 1);
  EXPECT_EQ(CheckChange("ApplicationZoom", "Off"), 1);
  // A larger output paper takes the page A4 does not.
  Set("SpecifyZoomValue", "250");
  // The sheets are measured by the output paper and the page by PaperSize. At 250 an A4 page needs
  // two and a half A4 sheets each way, too much for 2 x 2, but it fits on A3 sheets.
  EXPECT_EQ(CheckChange("OutputPaperSize", "A3"), 1);
  EXPECT_EQ(CheckChange("OutputPaperSize", "SameAsPaperSize"), 3);
}

TEST_F(PosterBookletTest, WhatCannotBeCheckedPassesAndOffQntEverythingFits) {
  // At 201 the grid is too small, so a setting that was wrongly accepted would tend to show up as
  // 3 instead of 2.
  Set("SpecifyZoomValue", "201");
  // The zoom has to be digits from start to end. The ten-digit one is turned down as well,
  // although 1234567890 fits in a 32-bit int.
  const std::pair<const char*, const char*> uncheckable[] = {
      {"PosterMode", "5x5"},           // an option without a grid
      {"PaperSize", "NoSuchPaper"},    // a paper without an imageable area
      {"SpecifyZoomValue", "-5"},      // a zoom that is no whole number
      {"SpecifyZoomValue", "x100"},
      {"SpecifyZoomValue", "1234567890"},
  };
  for (const auto& [feature, option] : uncheckable) EXPECT_EQ(CheckChange(feature, option), 2) << option;

  for (const char* pdl : {"PCL", "PS"}) {
    Set("PDLKind", pdl);
    CCstPosterChecker checker(&data_, nullptr);
    // Prepare succeeds here without collecting settings, so true does not mean that GetPairValue
    // has something to return.
    EXPECT_TRUE(checker.Prepare("PageLayout", "Poster"));
    EXPECT_EQ(checker.Check(), 1) << pdl;
    EXPECT_EQ(checker.GetPairValue("PaperSize"), "") << "nothing is prepared off QNT";
  }
  // Neither Prepare nor Check shows a message box; that is left to Report.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(PosterBookletTest, TheReportNamesTheSettingsBehindTheResultAndTheOpeningHasItsOwnMessages) {
  Set("SpecifyZoomValue", "201");
  // The model holds no poster yet, so the layout in the message can only come from the proposed
  // change.
  Set("PageLayout", "None");
  CCstPosterChecker change(&data_, nullptr);
  ASSERT_TRUE(change.Prepare("PageLayout", "Poster"));
  EXPECT_FALSE(change.IsOpening());
  // Report is called straight after Prepare, with no Check by the caller in between.
  change.Report("PageLayout", "Poster");
  // Page Layout is missing from the list because it is the changed feature and is already named in
  // the sentence above it.
  const std::u16string listed =
      u"\n    Paper Size: A4\n    Output Paper Size: Same as Paper Size\n    Application Zoom: On"
      u"\n    Zoom Value: 201\n    Poster: 2 x 2";
  const std::vector<std::pair<std::u16string, std::u16string>> tooSmall = {
      {u"Poster Does Not Fit",
       u"With Page Layout: Poster the enlarged page does not fit on the poster's sheets. Check these settings:" +
           listed}};
  // Comparing the whole vector also proves that exactly one box was shown.
  EXPECT_EQ(Shown(), tooSmall);

  // The changed feature is no longer listed; a grid too large has its own message.
  Recorder::Clear();
  Set("PageLayout", "Poster");
  CCstPosterChecker zoom(&data_, nullptr);
  // 99 on 2 x 2 leaves 101 percent of a sheet, so this is result 4 with its own title.
  ASSERT_TRUE(zoom.Prepare("SpecifyZoomValue", "99"));
  zoom.Report("SpecifyZoomValue", "99");
  // Fatal on purpose: Shown()[0] below would read past the end of an empty vector.
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].first, u"Poster Too Large");
  // The four leading spaces tell a list entry from the sentence, which does name the zoom value.
  EXPECT_EQ(Shown()[0].second.find(u"    Zoom Value:"), std::u16string::npos);
  EXPECT_NE(Shown()[0].second.find(u"With Zoom Value: 99 the poster"), std::u16string::npos);

  // The sheet's opening: the messages without the change.
  const std::pair<const char*, const char16_t*> opening[] = {{"201", u"Poster Does Not Fit the Paper"},
                                                             {"99", u"Poster Larger Than Needed"}};
  for (const auto& [value, title] : opening) {
    Recorder::Clear();
    // The value is stored this time, because an opening check has no change that could carry it.
    Set("SpecifyZoomValue", value);
    RunOpeningPosterCheck(&data_, nullptr, "DocProp", "OPEN");
    ASSERT_EQ(Shown().size(), 1u) << value;
    EXPECT_EQ(Shown()[0].first, title);
    // Widens the digits one char at a time, which is correct for ASCII text such as "201" only.
    EXPECT_NE(Shown()[0].second.find(u"Zoom Value: " + std::u16string(value, value + std::char_traits<char>::length(value))),
              std::u16string::npos);
  }
  Recorder::Clear();
  Set("SpecifyZoomValue", "200");
  RunOpeningPosterCheck(&data_, nullptr, "DocProp", "OPEN");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(PosterBookletTest, ThePageLayoutButtonsCheckThePosterButNeverBlockTheChange) {
  Set("PageLayout", "None");
  Set("SpecifyZoomValue", "201");
  auto control = MakeControl("RBN_D061_PageLayout");
  // The cast checks that the name leads to this class. The pointer is borrowed from control, which
  // has to stay alive as long as buttons is used.
  auto* buttons = dynamic_cast<CRadioButtons_PageLayoutQNT*>(control.get());
  ASSERT_NE(buttons, nullptr);
  buttons->Initialize(nullptr);
  ASSERT_NE(buttons->GetHook(), nullptr);
  ASSERT_NE(buttons->GetDspInfo(), nullptr);
  // Both must be the same object, so that a change made through the control's DspInfo reaches the
  // hook that is tested below.
  EXPECT_EQ(buttons->GetDspInfo()->GetCstHandler(), buttons->GetHook());

  // 201 is too large for 2 x 2, yet the change returns true and is stored: the message is advice
  // and not a veto.
  EXPECT_TRUE(data_.ChangeOption("PageLayout", "Poster", buttons->GetHook(), static_cast<HWND>(nullptr)));
  EXPECT_EQ(Get("PageLayout"), "Poster");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].first, u"Poster Does Not Fit");

  // A fitting poster and a change back say nothing.
  Recorder::Clear();
  // The layout is still Poster from the change above, so 150 is really checked; it leaves half a
  // sheet each way and passes.
  Set("SpecifyZoomValue", "150");
  EXPECT_TRUE(data_.ChangeOption("PosterMode", "2x2", buttons->GetHook(), static_cast<HWND>(nullptr)));
  EXPECT_TRUE(data_.ChangeOption("PageLayout", "None", buttons->GetHook(), static_cast<HWND>(nullptr)));
  EXPECT_EQ(Get("PageLayout"), "None");
  EXPECT_TRUE(Shown().empty());
}

// The settings of a check with the grid given as its "*DdmMap:" text, over a model whose papers
// have the imageable areas a test names (bottom, top, right, left, in micrometres).
class CGridData : public test::CControlData {
 public:
  // Answers for the imageable area alone, so a test controls the paper's dimensions without a
  // printer description.
  class CAreaModel : public test::CScriptedModelMgr {
   public:
    // Keyed by paper name, with four numbers as text in the order bottom, top, right, left. A
    // paper that is not entered counts as having no area.
    std::map<std::string, std::vector<std::string>> areas;
    HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values) override {
      auto it = areas.find(option);
      if (feature != "PaperSize" || attribute != "ImageableArea" || it == areas.end()) return E_FAIL;
      // Appends to the caller's vector, unlike GetOptionKeyword below, which replaces its
      // contents.
      values.insert(values.end(), it->second.begin(), it->second.end());
      return S_OK;
    }
  };

  // Empty means that the keyword is absent, so the "" row of the grid test covers a failed read
  // and not an empty text.
  std::string grid;
  CAreaModel model;
  // The option name is ignored: whatever PosterMode holds, the grid comes from the field above.
  HRESULT GetOptionKeyword(const std::string& feature, const std::string&, const std::string& keyword,
                           std::vector<std::string>& out) override {
    if (feature != "PosterMode" || keyword != "*DdmMap:" || grid.empty()) return E_FAIL;
    out = {grid};
    return S_OK;
  }
  // The model is a member of this object, so a checker that uses it must not outlive the data.
  CDeviceModelMgr* GetModelMgr() override { return &model; }
};

// A grid the description gives as no number (decimal, or hexadecimal after "0x"), 0 or beyond 16 bits
// cannot be checked; any other is read before the layout is looked at.
TEST(PosterGridTest, AGridThatIsNoSixteenBitNumberCannotBeChecked) {
  // The high byte is the first number of the grid and the low byte the second: 514 = 0x202 = 2 x
  // 256 + 2 is 2 x 2, and 65535 is 255 x 255. A sign or a leading space is refused, although
  // strtol would accept both.
  const std::pair<const char*, int> cases[] = {
      {"514", 1},   {"65535", 1},  {"0x202", 1}, {"0X0202", 1}, {"0", 2},  {"65536", 2}, {"0x10000", 2},
      {"0x", 2},    {"0x20g", 2},  {"0x-202", 2}, {"-514", 2},  {" 514", 2}, {"", 2}};
  for (const auto& [grid, result] : cases) {
    CGridData data;
    data.grid = grid;
    // With the layout None a readable grid gives 1 without the paper being measured; the model has
    // no areas here, and a needed one would give 2.
    data.values = {{"PDLKind", "QNT"},        {"PaperSize", "A4"},      {"OutputPaperSize", "SameAsPaperSize"},
                   {"ApplicationZoom", "On"}, {"SpecifyZoomValue", "100"}, {"PageLayout", "None"},
                   {"PosterMode", "2x2"}};
    CCstPosterChecker checker(&data, nullptr);
    ASSERT_TRUE(checker.Prepare("PageLayout", "None"));
    EXPECT_EQ(checker.Check(), result) << grid;
  }
  // A setting that cannot be read stops the check before it starts.
  CGridData partial;
  // Five of the settings are missing, and grid is empty too. Prepare fails before a Check, and the
  // hook passes that failure on as false.
  partial.values = {{"PDLKind", "QNT"}, {"PaperSize", "A4"}};
  CCstPosterChecker checker(&partial, nullptr);
  EXPECT_FALSE(checker.Prepare("PageLayout", "Poster"));
  CCstHandler_Poster hook(nullptr, &partial, nullptr);
  EXPECT_FALSE(hook.CheckPoster("PageLayout", "Poster"));
}

// W x X x 100 and w x Z pass 32 bits long before a poster is absurd: a 1 m roll over 255 x 255
// sheets, a 20 m banner on the turned 1 x 2 layout. The check still tells a fit, a page too large
// and a sheet too many apart.
TEST(PosterGridTest, LargePapersAndGridsAreCheckedBeyondThirtyTwoBits) {
  struct Case {
    const char* paper;
    const char* grid;
    const char* zoom;
    int result;
  };
  // The roll at 25501 leaves 2.55e10 - 2.5501e10 = -1e6, so it is too large by one percent of a
  // sheet. These products lie far above 2147483647 and would wrap in 32 bits, losing the sign that
  // decides the result.
  const Case cases[] = {
      {"Roll", "65535", "25500", 1},  // A = B = 0 after products of 2.55e10
      {"Roll", "65535", "25501", 3},
      {"Roll", "65535", "100", 4},    // A = B = 2.54e10
      {"Banner", "258", "100", 1},
      {"Banner", "258", "150", 3},
      {"Banner", "258", "50", 4},     // B = 2.5e9 above W x 100 = 2e9
  };
  for (const Case& c : cases) {
    CGridData data;
    data.grid = c.grid;
    // The banner is 20000000 wide and 30000000 high, and 258 = 0x102 is 1 x 2 with turned sheets.
    // Its height leaves 4e9 - 3e7 x zoom: 1e9 at 100, -5e8 at 150 and 2.5e9 at 50.
    data.model.areas = {{"Roll", {"1000000", "0", "1000000", "0"}}, {"Banner", {"30000000", "0", "20000000", "0"}}};
    data.values = {{"PDLKind", "QNT"},        {"PaperSize", c.paper},      {"OutputPaperSize", "SameAsPaperSize"},
                   {"ApplicationZoom", "On"}, {"SpecifyZoomValue", c.zoom}, {"PageLayout", "Poster"},
                   {"PosterMode", "Large"}};
    CCstPosterChecker checker(&data, nullptr);
    ASSERT_TRUE(checker.Prepare("PageLayout", "Poster"));
    EXPECT_EQ(checker.Check(), c.result) << c.paper << " " << c.grid << " at " << c.zoom;
  }
}

TEST(SubsetLimitTest, ASubsetOverTheFinishersNumberIsOverTheLimit) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> changes;
    bool over;
  };
  // The limit itself is allowed: 15 of 15 is not over. The number is read after the last
  // underscore, so Max_Sheets_20 gives 20 and lets 16 pass. A sheet count that cannot be read is
  // never over.
  const Case cases[] = {
      {"16 sheets over 15", {}, true},
      {"15 sheets", {{"SheetsPerSubsets", "15"}}, false},
      {"automatic subsets", {{"Divide", "AutoSubsets"}}, false},
      {"folded only", {{"BookletFinishing", "Fold"}}, false},
      {"no booklet", {{"PageLayout", "Poster"}}, false},
      {"sheets not a number", {{"SheetsPerSubsets", "16x"}}, false},
      {"a limit with two underscores", {{"MaxBookletNumber", "Max_Sheets_20"}}, false},
      // A limit that cannot be read counts as 0.
      {"a limit without an underscore", {{"MaxBookletNumber", "Max20"}}, true},
      {"a limit without digits", {{"MaxBookletNumber", "Max_"}}, true},
  };
  for (const Case& c : cases) {
    // New data for each row, so that a changed setting does not carry over.
    test::CControlData data;
    data.values = {{"PageLayout", "Booklet"},
                   {"Divide", "CustomSubsets"},
                   {"BookletFinishing", "FoldAndStaple"},
                   {"SheetsPerSubsets", "16"},
                   {"MaxBookletNumber", "Max_15"}};
    for (const auto& [feature, value] : c.changes) data.values[feature] = value;
    EXPECT_EQ(IsBookletOverLimit(&data), c.over) << c.name;
  }
  // MaxBookletNumber is missing altogether and counts as 0, so even a single sheet is over the
  // limit.
  test::CControlData unreadable;
  unreadable.values = {{"PageLayout", "Booklet"},
                       {"Divide", "CustomSubsets"},
                       {"BookletFinishing", "FoldAndStaple"},
                       {"SheetsPerSubsets", "1"}};
  EXPECT_TRUE(IsBookletOverLimit(&unreadable));
  EXPECT_FALSE(IsBookletOverLimit(nullptr));
}

TEST_F(PosterBookletTest, ASubsetOverTheLimitAsksToTurnTheFinishingOff) {
  Set("PageLayout", "Booklet");
  Set("Divide", "CustomSubsets");
  Set("BookletFinishing", "FoldAndStaple");
  Set("FoldingType", "BiFoldSingle");
  // Starts below the sample printer's limit of 15, so that a refused change has a valid number to
  // go back to.
  Set("SheetsPerSubsets", "10");
  // The edit field and its up-down control must exist on the page before the box is initialized
  // and activated. The second edit field is only there to take the focus.
  HWND edit = page_->Add(u"Edit", 2029, u"");
  page_->Add(UPDOWN_CLASSW, 2030, u"");
  HWND other = page_->Add(u"Edit", 2100, u"");
  auto control = MakeControl("SPN_D061_SheetsPerSubsets");
  auto* box = dynamic_cast<CSpinEditBox_SheetsPerSubsets*>(control.get());
  ASSERT_NE(box, nullptr);
  box->Initialize(nullptr);
  CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
  box->OnPageActivate(&activate);
  // Typing alone changes no setting; the box acts when the field loses the focus. The notification
  // is built by hand, with the control id in the low word and EN_KILLFOCUS in the high word.
  auto typeAndLeave = [&](const char16_t* text) {
    SetWindowTextW(edit, text);
    SetFocus(other);
    CMsgInfo leave(WM_COMMAND, MAKEWPARAM(2029, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), page_->Window());
    box->OnCommand(&leave);
  };
  auto text = [&] {
    WCHAR buffer[32] = {};
    GetWindowTextW(edit, buffer, 32);
    return std::u16string(buffer);
  };

  // The answer has to be scripted before the focus leaves, since the question is asked inside
  // OnCommand.
  Recorder::SetMessageBoxScript("IDNO");
  typeAndLeave(u"16");
  // A copy of the recorded calls, so the reference taken from it stays valid whatever the recorder
  // does later.
  const auto calls = Recorder::Calls();
  ASSERT_FALSE(calls.empty());
  const auto& question = calls.front();
  EXPECT_EQ(question.function, "MessageBoxW");
  // 68 is MB_YESNO (4) plus MB_ICONQUESTION (64).
  EXPECT_EQ(question.flags, 68);
  ASSERT_EQ(question.texts.size(), 2u);
  EXPECT_EQ(question.texts[1], u"Settings Conflict");
  EXPECT_EQ(question.texts[0],
            u"Do you want to use Sheets per Subset: 16? It conflicts with:\n    Page Layout: Booklet\n"
            u"    Booklet Subsets: Custom\n    Booklet Finishing: Fold and Staple\n\n"
            u"These settings will be changed with it:\n    Booklet Finishing: Off\n    Folding: Off");
  // After No both the model and the edit field are back at 10, and the finishing is untouched.
  EXPECT_EQ(Get("SheetsPerSubsets"), "10");
  EXPECT_EQ(text(), u"10");
  EXPECT_EQ(Get("BookletFinishing"), "FoldAndStaple");

  // Drops the first question, so the count below covers the second one alone.
  Recorder::Clear();
  Recorder::SetMessageBoxScript("IDYES");
  typeAndLeave(u"16");
  EXPECT_EQ(Shown().size(), 1u);
  // Yes stores the number together with the two changes the question announced, the finishing and
  // the folding.
  EXPECT_EQ(Get("SheetsPerSubsets"), "16");
  EXPECT_EQ(Get("BookletFinishing"), "Off");
  EXPECT_EQ(Get("FoldingType"), "Off");
  // The refresh is posted and not sent, so it waits in the thread's queue. The null window accepts
  // it for whichever window it was meant, and equal bounds keep other messages out.
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE));
}

TEST_F(PosterBookletTest, TheCentreMarginTextNamesTheFinishersLimit) {
  // The static control has to be on the page first, because the update writes its text into this
  // window.
  HWND item = page_->Add(u"Static", 2025, u"");
  auto control = MakeControl("TXT_D061_CenterMarginInfo");
  auto* info = dynamic_cast<CStaticText_CenterMarginInfo*>(control.get());
  ASSERT_NE(info, nullptr);
  info->Initialize(nullptr);
  // Uses the same message number that the spin box test finds in the queue after a change.
  CMsgInfo refresh(WM_APP + 1, 0, 0, page_->Window());
  info->UpdateFromDspInfo(&refresh);
  WCHAR buffer[64] = {};
  GetWindowTextW(item, buffer, 64);
  // The 15 is the limit that makes 16 sheets raise the question in the test above.
  EXPECT_EQ(std::u16string(buffer), u"Centre margin for up to 15 sheets");
}

}  // namespace
}  // namespace Qvpf
