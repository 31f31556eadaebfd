// The Paper/Output tab's own controls over a table-driven data manager: the finishing summary, the
// summary boxes' menus, the paper menu's custom size, the menu actions' checks, the device-link
// picture's timer, the defaults button, the coil-punch shift of each control it moves and the load
// button's hook; over the installed sample printer: the saved-setting selector's tip and the status
// button's utility.
#include "ui/dialogs/paper_output_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "platform/base/utf.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/paper_summary.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

// Takes the place of the real dialog opener: it notes the layout name of each request and answers
// 1 without showing anything, so a test can read which dialogs were asked for.
class CRecordingOpener : public IDialogOpener {
 public:
  std::vector<std::string> opened;
  int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
    opened.push_back(request.layout);
    return 1;
  }
};

// The constructor fills in the finishing features that the summary tests read; other tests add
// their own layouts, values and strings. Each test gets a new fixture, so edits to data_ do not
// carry over.
class PaperOutputControlsTest : public qv::test::MachineTest {
 protected:
  PaperOutputControlsTest() {
    auto& f = data_.features;
    // Some option names carry an & access key on purpose: the summary has to show "1 Sta&ple" as
    // "1 Staple".
    f["StapleInMenu"] = {u"Staple", {}, {{"Off", u"Off"}, {"Staple1", u"1 Sta&ple"}, {"Staple2", u"2 Staples"}}};
    // The bare line feed inside this name lets a test check that the summary turns it into CR LF.
    f["1Staple"] = {u"Position", {}, {{"P_TL_L_TL", u"Top &Left\nCorner"}}};
    f["2Staple"] = {u"Edge", {}, {{"P_L_L_T", u"&Left"}, {"P_T_L_R", u"Top"}}};
    f["PunchHoleInMenu"] = {u"Punch", {}, {{"None", u"Off"}, {"2Hole", u"2 Holes"}}};
    f["FoldingType"] = {
        u"Fold",
        {},
        {{"Off", u"Off"}, {"ZTriFoldSingleOutside", u"&Outside"}, {"BiFoldMutiple", u"Sets"}, {"Gate", u"Gate"}, {"Roll", u"Roll"}}};
    // Fold titles are features of their own. The two title entries serve one fold option each,
    // Gate is found under the option's own name, and Roll has no title feature at all, which one
    // case relies on.
    f["ZTriFoldSingleTitle"] = {u"Z-Fold", {}, {}};
    f["BiFoldMultipleTitle"] = {u"Bi-Fold Set", {}, {}};
    f["Gate"] = {u"Gate Fold", {}, {}};
    f["ZFoldHalfSheet"] = {u"&Half Sheets", {}, {{"Off", u"Off"}, {"On", u"On"}}};
    f["ZFoldHalfSheetOrientation"] = {u"Binding", {}, {{"LeftBind", u"&Left"}}};
    f["Collate"] = {u"Collate", {}, {{"On", u"Collated"}, {"Off", u"Uncollated"}}};
  }

  // Starts from a job with no finishing, lays the case's values over it and returns the summary
  // text. Every call rebuilds the whole table, so cases cannot affect each other.
  std::u16string Summary(const std::map<std::string, std::string>& values) {
    data_.values = {{"JobType", "NormalPrint"}, {"EnableMixSizePrint", "False"},
                    {"StapleInMenu", "Off"},    {"PunchHoleInMenu", "None"},
                    {"FoldingType", "Off"},     {"ZFoldHalfSheet", "Off"},
                    {"Collate", "On"},          {"1Staple", "P_TL_L_TL"},
                    {"2Staple", "P_L_L_T"},     {"ZFoldHalfSheetOrientation", "LeftBind"}};
    for (const auto& [feature, value] : values) {
      // An empty value removes the feature rather than storing an empty string, which is how a
      // case makes a setting unreadable.
      if (value.empty()) data_.values.erase(feature);
      else data_.values[feature] = value;
    }
    CEditBox_FinishingSummary box(nullptr, &data_, nullptr, "EDT_T003_FinishingSummary");
    CMsgInfo message(WM_APP + 1, 0, 0, nullptr);
    // The update must report success before the text is built; the comparison itself uses what
    // BuildSummary returns.
    EXPECT_EQ(box.UpdateFromDspInfo(&message), 1);
    return box.BuildSummary();
  }

  // The pixels of one vertical dialog unit on the page, as a window shift counts them.
  static int DialogUnitLine(HWND page) {
    HDC dc = GetDC(page);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Text height is scaled from 96 dpi to the device and then divided by 8 with the fraction
    // dropped. A height of 20 at 96 dpi gives 2, so three lines move 6 pixels and not 7: round
    // first, then multiply.
    const int step = MulDiv(metrics.tmHeight, GetDeviceCaps(dc, LOGPIXELSY), 96) / 8;
    ReleaseDC(page, dc);
    return step;
  }
  // Converts the window's screen position to the page's client coordinates, the ones MoveWindow
  // uses for a child, so results compare directly with the tops the tests set.
  static int TopOn(HWND page, HWND item) {
    RECT rect{};
    GetWindowRect(item, &rect);
    POINT at{rect.left, rect.top};
    ScreenToClient(page, &at);
    return at.y;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
};

// Compares whole summaries, so the order of the parts, the colon before a place and the CR LF
// between lines are all fixed here. No summary ends in a line break.
TEST_F(PaperOutputControlsTest, FinishingSummaryListsEachFinishingWithItsPlace) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;  // an empty value: the feature cannot be read
    std::u16string summary;
  };
  // With Staple1 the option name gives "1 Staple", a colon follows, the place "Top &Left\nCorner"
  // becomes two lines, and the collation comes last. Half sheets differ: they show the feature's
  // title "Half Sheets", not the option name "On".
  const Case cases[] = {
      {"nothing set shows the collation", {}, u"Collated"},
      {"one staple at its corner, the position's lines ending in CR LF",
       {{"StapleInMenu", "Staple1"}},
       u"1 Staple:\r\nTop Left\r\nCorner\r\nCollated"},
      {"two staples take their place from the edge",
       {{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}},
       u"2 Staples:\r\nTop\r\nCollated"},
      {"punching names the edge", {{"PunchHoleInMenu", "2Hole"}}, u"2 Holes:\r\nLeft\r\nCollated"},
      {"mixed sizes drop every place",
       {{"EnableMixSizePrint", "True"},
        {"StapleInMenu", "Staple1"},
        {"PunchHoleInMenu", "2Hole"},
        {"ZFoldHalfSheet", "On"}},
       u"1 Staple\r\n2 Holes\r\nHalf Sheets\r\nCollated"},
      {"a known fold under its title", {{"FoldingType", "ZTriFoldSingleOutside"}}, u"Z-Fold: Outside\r\nCollated"},
      {"a fold of several sheets", {{"FoldingType", "BiFoldMutiple"}}, u"Bi-Fold Set: Sets\r\nCollated"},
      {"an unknown fold is its own title", {{"FoldingType", "Gate"}}, u"Gate Fold: Gate\r\nCollated"},
      {"a fold whose title cannot be read drops its part", {{"FoldingType", "Roll"}}, u"Collated"},
      {"half sheets with their binding", {{"ZFoldHalfSheet", "On"}}, u"Half Sheets: Left\r\nCollated"},
      {"a fax job shows nothing", {{"JobType", "Fax"}, {"StapleInMenu", "Staple1"}}, u""},
      {"settings that cannot be read drop their parts",
       {{"StapleInMenu", ""}, {"FoldingType", ""}, {"Collate", "Off"}},
       u"Uncollated"},
      {"a collation that cannot be read leaves no empty line",
       {{"StapleInMenu", "Staple2"}, {"Collate", ""}},
       u"2 Staples:\r\nLeft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Summary(c.values), c.summary);
  }
}

// The menu name depends on two things: which summary box asks, told by its layout name, and
// whether the matching select button on the page is disabled.
TEST_F(PaperOutputControlsTest, SummaryBoxesOpenNoMenuWhileTheirSelectButtonIsDisabled) {
  test::CTestPage page;
  HWND finishing = page.Add(u"Button", 1151, u"Finishing");
  HWND paper = page.Add(u"Button", 1152, u"Paper");
  // The boxes reach their buttons through these layout entries, so the ids must match the ones
  // given to page.Add.
  data_.layouts["BTN_T003_SelectFinishing"] = {1, {{"Resource", 1151}}, {}, ""};
  data_.layouts["BTN_T003_SelectPaper"] = {1, {{"Resource", 1152}}, {}, ""};
  data_.layouts["EDT_T003_FinishingSummary"] = {3, {}, {}, ""};
  data_.layouts["EDT_T003_PaperSummary"] = {3, {}, {}, ""};
  data_.layouts["EDT_D009_PaperSummary"] = {3, {}, {}, ""};
  CEditBox_FinishingSummary finishingBox(nullptr, &data_, page.Window(), "EDT_T003_FinishingSummary");
  CEditBox_PaperSummary paperBox(nullptr, &data_, page.Window(), "EDT_T003_PaperSummary");
  // A paper summary under another layout name has no menu of its own and answers an empty name
  // even while both buttons are enabled.
  CEditBox_PaperSummary otherBox(nullptr, &data_, page.Window(), "EDT_D009_PaperSummary");
  EXPECT_EQ(finishingBox.GetSummaryMenuName(), "MN_SelectFinishing");
  EXPECT_EQ(paperBox.GetSummaryMenuName(), "MN_SelectPaper");
  EXPECT_EQ(otherBox.GetSummaryMenuName(), "");
  EnableWindow(finishing, FALSE);
  EnableWindow(paper, FALSE);
  // Same box objects as above: the answer changes with the button's state at the moment of the
  // call, so nothing may be remembered from the first one.
  EXPECT_EQ(finishingBox.GetSummaryMenuName(), "");
  EXPECT_EQ(paperBox.GetSummaryMenuName(), "");
  // A button the page lacks does not stop the menu.
  DestroyWindow(paper);
  EXPECT_EQ(paperBox.GetSummaryMenuName(), "MN_SelectPaper");
}

TEST_F(PaperOutputControlsTest, CustomSizeTextFillsOnlyTheFirstTwoPlaces) {
  struct Case {
    std::u16string format;
    std::u16string text;
  };
  // Only %s counts as a place. Other percent sequences, a doubled percent, a lone trailing percent
  // and a third %s stay as written, so the format must not be passed to a printf-style function.
  const Case cases[] = {
      {u"Custom Size (%s x %s mm)", u"Custom Size (210 x 297 mm)"},
      {u"%s", u"210"},
      {u"100%% %d %s x %s %s %n", u"100%% %d 210 x 297 %s %n"},
      {u"no places", u"no places"},
      {u"trailing %", u"trailing %"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCustomSizeText(c.format, u"210", u"297"), c.text);
  // The filled text would be 10 + 300 = 310 units long, which the next check expects to be cut to
  // 256.
  const std::u16string longFormat = u"%s x %s " + std::u16string(300, u'x');
  EXPECT_EQ(FormatCustomSizeText(longFormat, u"210", u"297").size(), 256u);
  // A character of two units across the limit goes whole: the entry never ends in half of it.
  EXPECT_EQ(FormatCustomSizeText(u"%s", std::u16string(255, u'x') + u"\U0001F600", u"297"),
            std::u16string(255, u'x'));
}

// Covers the item's text, the command range, and the difference between choosing a size and
// opening the custom size dialog.
TEST_F(PaperOutputControlsTest, CustomSizeItemShowsMillimetresAndOpensItsDialogWithoutBeingChosen) {
  CRecordingOpener opener;
  context_.SetDialogOpener(&opener);
  // The custom option's name has three parts split by carriage returns. The middle one matches
  // this menu's layout name, and the menu shows the part after it with the sizes filled in.
  data_.features["PaperSize"] = {
      u"Paper Size", {}, {{"A4", u"A4"}, {"SpecifySize", u"Custom\rMI_PaperSize\rCustom Size (%s x %s mm)"}}};
  // Both sizes carry a dialog action. The one on A4 names a dialog that must not open, so the test
  // can tell that choosing A4 ignores it.
  data_.optionKeywords[{"PaperSize", "SpecifySize"}] = {"OpenDialog", "DLG_D007_CustomSize"};
  data_.optionKeywords[{"PaperSize", "A4"}] = {"OpenDialog", "DLG_Never"};
  data_.itemFeatures["MI_PaperSize"] = "PaperSize";
  data_.layouts["MI_PaperSize"] = {25, {}, {}, ""};
  // Sizes are stored in tenths of a millimetre and shown in whole ones with the rest dropped: 2100
  // gives 210, and 2979 gives 297, not 298.
  data_.values = {{"PaperSize", "SpecifySize"}, {"CustomPageWidth", "2100"}, {"CustomPageLength", "2979"}};
  // The last argument is the first command id, so A4 answers to 10 and the custom size to 11.
  CMenuItems_PaperSize menu(&context_, &data_, nullptr, "MI_PaperSize", 10);
  menu.BuildMenu();
  EXPECT_EQ(menu.GetItemText(0), u"A4");
  EXPECT_EQ(menu.GetItemText(1), u"Custom Size (210 x 297 mm)");
  // Id 9 lies just below the menu's range and must be reported as not handled.
  EXPECT_FALSE(menu.OnMenuCommand(9));
  // The command counts as handled although no setting changes: the dialog is requested and the
  // list of changes stays empty.
  EXPECT_TRUE(menu.OnMenuCommand(11));
  EXPECT_EQ(opener.opened, std::vector<std::string>{"DLG_D007_CustomSize"});
  EXPECT_TRUE(data_.changes.empty());
  EXPECT_EQ(data_.values["PaperSize"], "SpecifySize");
  // Another size is chosen through the rules and runs no action of its own.
  EXPECT_TRUE(menu.OnMenuCommand(10));
  EXPECT_EQ(data_.changes, std::vector<std::string>{"PaperSize=A4"});
  // Still the single request from the custom size, so choosing A4 asked for no dialog.
  EXPECT_EQ(opener.opened.size(), 1u);
  // A size that cannot be read counts as 0.
  data_.values.erase("CustomPageWidth");
  // The menu is not built again after the width is removed, so the text has to be made from the
  // present values on each request.
  EXPECT_EQ(menu.GetItemText(1), u"Custom Size (0 x 297 mm)");
  // The opener is a local that is gone before context_, so its pointer is taken out while it is
  // still valid.
  context_.SetDialogOpener(nullptr);
}

// Each action works out its check mark from the settings when GetItemState is called, so the table
// needs only an item, its values and the expected mark.
TEST_F(PaperOutputControlsTest, MenuActionsAreCheckedByTheirSettings) {
  struct Case {
    const char* item;
    std::map<std::string, std::string> values;
    bool checked;
  };
  // For separators and covers any one of three settings is enough. Two cases list a single feature
  // and leave the others unreadable, which must not prevent the check mark.
  const Case cases[] = {
      {"MI_SeparatorsCovers", {{"AddFrontCover", "Off"}, {"AddBackCover", "Off"}, {"InsertSeparators", "Off"}}, false},
      {"MI_SeparatorsCovers", {{"AddBackCover", "On"}}, true},
      {"MI_SeparatorsCovers", {{"InsertSeparators", "On"}}, true},
      {"MI_TransparencySeparators", {{"SeparatorOptions", "None"}}, false},
      {"MI_TransparencySeparators", {{"SeparatorOptions", "Blank"}}, true},
      {"MI_TransparencySeparators", {{"SeparatorOptions", "Printed"}}, true},
      {"MI_MixedSizeSettings", {{"EnableMixSizePrint", "False"}}, false},
      {"MI_MixedSizeSettings", {{"EnableMixSizePrint", "True"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + (c.checked ? "checked" : "not checked"));
    // Replaces the whole table, so features a case does not list have no value at all.
    data_.values = c.values;
    std::unique_ptr<CMenuAction> action;
    const std::string item = c.item;
    if (item == "MI_SeparatorsCovers")
      action = std::make_unique<CMenuAction_SeparatorsCovers>(nullptr, &data_, nullptr, item, 1);
    else if (item == "MI_TransparencySeparators")
      action = std::make_unique<CMenuAction_TransparencySeparators>(nullptr, &data_, nullptr, item, 1);
    else action = std::make_unique<CMenuAction_MixedSizeSettings>(nullptr, &data_, nullptr, item, 1);
    // Tests the one bit, because the state may hold other flags besides the check mark.
    EXPECT_EQ((action->GetItemState() & MFS_CHECKED) != 0, c.checked);
  }
}

// The link picture over a real registry key: the timer re-reads the device's state.
TEST_F(PaperOutputControlsTest, LinkPictureShowsOnlyWhileTheDeviceAnswers) {
  test::CTestPage page;
  HWND picture = page.Add(u"Static", 1158, u"");
  data_.layouts["BMP_T003_BidiLink"] = {13, {{"Resource", 1158}}, {}, ""};
  data_.itemFeatures["BMP_T003_BidiLink"] = "InvokeBidi";
  data_.features["InvokeBidi"] = {u"Printer Status", {}, {}};
  data_.features["BiDirectionalCommunication"] = {u"Bidi", {}, {{"On", u"On"}, {"Off", u"Off"}}};

  // Two-way communication is tried switched off first: then no registry key is opened and no timer
  // is set on the picture.
  data_.values["BiDirectionalCommunication"] = "Off";
  {
    // This control lives in its own block, so it is gone before the second one is built over the
    // same window.
    CActionBitmap_BidiLink off(nullptr, &data_, page.Window(), "BMP_T003_BidiLink");
    off.Initialize(nullptr);
    EXPECT_FALSE(off.HasRegKey());
    EXPECT_TRUE(qv::user::TimersOf(picture).empty());
  }

  data_.values["BiDirectionalCommunication"] = "On";
  CActionBitmap_BidiLink link(nullptr, &data_, page.Window(), "BMP_T003_BidiLink");
  link.Initialize(nullptr);
  // Stops the test if the key did not open, since the timer checks below depend on it.
  ASSERT_TRUE(link.HasRegKey());
  const auto timers = qv::user::TimersOf(picture);
  // Exactly one timer is expected, with id 1 and a period of five seconds. The tick sent further
  // down carries the same id.
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].id, 1u);
  EXPECT_EQ(timers[0].elapse, 5000u);
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  link.UpdateFromDspInfo(&refresh);
  EXPECT_FALSE(IsWindowVisible(picture));  // nothing read yet
  // Clears refresh messages posted up to here, so the one found after the tick can only come from
  // the tick.
  test::DropRefreshes();

  // Without a printer the key cannot be read: state 0, the picture hidden, the page refreshed.
  CMsgInfo tick(WM_TIMER, 1, 0, picture);
  // The tick is handed straight to the control, so the test does not wait for the period to pass.
  link.OnWindowMessage(&tick);
  EXPECT_EQ(link.LinkState(), 0u);
  MSG posted{};
  ASSERT_TRUE(PeekMessageW(&posted, page.Window(), kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE));
  // The posted refresh names the picture by its control id in wParam.
  EXPECT_EQ(posted.wParam, 1158u);
  // The tick only records the state and posts the refresh; showing or hiding is checked after this
  // update, which the test calls itself.
  link.UpdateFromDspInfo(&refresh);
  EXPECT_FALSE(IsWindowVisible(picture));
  EXPECT_FALSE(IsWindowEnabled(picture));
}

// Runs the defaults button once for each printer language and checks two separate effects: whether
// the current saved-setting name is emptied, and whether ResetFuncToDefault is called.
TEST_F(PaperOutputControlsTest, DefaultsClearTheSavedSettingExceptOnPostScript) {
  // Overrides the reset step so that it only notes the call. The base class still decides whether
  // to make it.
  class CRecordingDefaults : public CButton_DefaultPaperOutput {
   public:
    using CButton_DefaultPaperOutput::CButton_DefaultPaperOutput;
    int ResetFuncToDefault() override {
      keptOutsideValues = true;
      return 1;
    }
    bool keptOutsideValues = false;
  };
  struct Case {
    const char* pdl;
    bool cleared;
    bool keepsOutsideValues;
  };
  // The two effects are independent: PS keeps the name and calls the reset, PCL empties the name
  // and calls it, QNT empties the name and does not call it.
  const Case cases[] = {{"PS", false, true}, {"PCL", true, true}, {"QNT", true, false}};
  data_.layouts["TAB_T003_PaperOutput"] = {4, {}, {}, ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdl);
    // The saved-setting name starts as "Mine" in each case, so an empty result means this press of
    // the button cleared it.
    data_.values = {{"PDLKind", c.pdl}, {"FavoriteCurrentSelName", "Mine"}};
    CRecordingDefaults button(nullptr, &data_, nullptr, "BTN_PaperOutputDefaults", "TAB_T003_PaperOutput", 0);
    button.ResetToDefault();
    EXPECT_EQ(data_.values["FavoriteCurrentSelName"], c.cleared ? "" : "Mine");
    EXPECT_EQ(button.keptOutsideValues, c.keepsOutsideValues);
  }
}

// After a saved setting was loaded the rules' final solutions of the resolution are set as they are.
TEST_F(PaperOutputControlsTest, ResolutionRecheckSetsEachFinalSolution) {
  // Answers the rules' question itself: it records what was asked and returns two solutions, the
  // resolution and an image quality the caller never mentioned.
  class CResolvingData : public test::CChoiceData {
   public:
    std::string asked;
    HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                                 CFinalSolutionsInfo& info) override {
      asked = feature + "=" + option;
      info.SetSolution("DriverResolution", option);
      info.SetSolution("ImageQuality", "Fine");
      return S_OK;
    }
  } data;
  data.values = {{"DriverResolution", "dpi1200"}};
  // Built on the local data rather than the fixture's data_, since only the local one has the
  // overridden rules.
  CComboBox_SelectFavoriteName selector(nullptr, &data, nullptr, "CMB_T003_SelectFavoriteName");
  EXPECT_TRUE(selector.RecheckResolution());
  EXPECT_EQ(data.asked, "DriverResolution=dpi1200");
  // Both solutions are set in this order, the resolution included although its value is unchanged,
  // so the recheck must not skip equal values.
  EXPECT_EQ(data.setCalls, (std::vector<std::string>{"DriverResolution=dpi1200", "ImageQuality=Fine"}));
  data.values.clear();
  EXPECT_FALSE(selector.RecheckResolution()) << "nothing to recheck without a resolution";
}

// Bound to anything but the utility, the status button opens the printer's web page, and only at
// an address the device gave: an address that cannot be read, an empty one, or one that is more
// than a host and a port opens nothing.
TEST_F(PaperOutputControlsTest, TheStatusButtonOpensTheWebPageOnlyAtAnAddressItRead) {
  // Replaces the device query and the utility start, so a case chooses what the device answers and
  // can count utility runs while the click handling stays the real one.
  class CAddressedButton : public CButton_PrinterStatus {
   public:
    using CButton_PrinterStatus::CButton_PrinterStatus;
    bool read = false;
    std::u16string address;
    int utilityRuns = 0;
    bool ReadWebAddress(std::u16string& out) override {
      // Hands out the address even when read is false. The "no address" case uses this to show
      // that the return value decides, not the text.
      out = address;
      return read;
    }
    bool RunUtility() override {
      ++utilityRuns;
      return true;
    }
  };
  struct Case {
    const char* name;
    const char* feature;
    bool read;
    std::u16string address;
    std::vector<std::u16string> opened;
    int utilityRuns;
  };
  const Case cases[] = {
      {"an address read", "PrinterWebPage", true, u"192.0.2.7", {u"http://192.0.2.7/"}, 0},
      {"no address", "PrinterWebPage", false, u"192.0.2.7", {}, 0},
      {"an empty address", "PrinterWebPage", true, u"", {}, 0},
      // The address comes from the device: only a host with an optional port opens a page.
      {"a name and a port", "PrinterWebPage", true, u"printer-7.example:8080", {u"http://printer-7.example:8080/"}, 0},
      {"an IPv6 address", "PrinterWebPage", true, u"[2001:db8::7]:443", {u"http://[2001:db8::7]:443/"}, 0},
      {"a path", "PrinterWebPage", true, u"evil.example/path?x", {}, 0},
      {"a space", "PrinterWebPage", true, u"evil.example x", {}, 0},
      {"a user", "PrinterWebPage", true, u"me@evil.example", {}, 0},
      {"another scheme", "PrinterWebPage", true, u"javascript:alert(1)", {}, 0},
      {"a line break", "PrinterWebPage", true, u"192.0.2.7\r\n", {}, 0},
      {"a share", "PrinterWebPage", true, u"\\\\server\\share", {}, 0},
      {"a port too large", "PrinterWebPage", true, u"192.0.2.7:65536", {}, 0},
      {"a port without digits", "PrinterWebPage", true, u"192.0.2.7:", {}, 0},
      {"an open bracket", "PrinterWebPage", true, u"[2001:db8::7", {}, 0},
      {"a name too long", "PrinterWebPage", true, std::u16string(254, u'a'), {}, 0},
      {"the utility's button", "InvokeBidi", true, u"192.0.2.7", {}, 1},
  };
  data_.layouts["TAB_T013_Basic"] = {4, {}, {}, ""};
  data_.layouts["BTN_T013_InvokeEWS"] = {13, {}, {}, ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the case's feature as the only one described. That feature picks the click's path:
    // InvokeBidi runs the utility, PrinterWebPage goes to the web address.
    data_.features.clear();
    data_.features[c.feature] = {u"Status", {}, {}};
    data_.itemFeatures["BTN_T013_InvokeEWS"] = c.feature;
    CAddressedButton button(&context_, &data_, nullptr, "BTN_T013_InvokeEWS", "TAB_T013_Basic", 0);
    ASSERT_TRUE(button.Initialize(nullptr));
    // Called for its effect and not its result; the feature name is asserted only after it, and
    // the click depends on that feature.
    button.GetStateFlags();
    ASSERT_EQ(button.GetFeatureName(), c.feature);
    button.read = c.read;
    button.address = c.address;
    // Emptied just before the click, so only calls made by the click are counted.
    qv::user::Recorder::Clear();
    CMsgInfo click(WM_COMMAND, 0, 0, nullptr);
    button.OnCommand(&click);
    std::vector<std::u16string> opened;
    // The second recorded text of a ShellExecuteW call is the target to open. The size check comes
    // before the index so a shorter record is passed over.
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "ShellExecuteW" && call.texts.size() > 1) opened.push_back(call.texts[1]);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(button.utilityRuns, c.utilityRuns);
  }
  // A data manager that cannot prepare a device request (no string library) reads no address and
  // leaves no stale one behind.
  CButton_PrinterStatus plain(&context_, &data_, nullptr, "BTN_T013_InvokeEWS", "TAB_T013_Basic", 0);
  // Starts with text in it, so the check below can tell a cleared result from one that was never
  // touched.
  std::u16string address = u"stale";
  EXPECT_FALSE(plain.ReadWebAddress(address));
  EXPECT_EQ(address, u"");
}

// The first half checks the decision and the line count from GetCoilPunchShift; the second checks
// that a real list and its caption move by that count.
TEST_F(PaperOutputControlsTest, CoilPunchMovesControlsOnlyWithTheWholeFinisher) {
  // These four values together allow the shift. Each of the next four cases changes one of them,
  // so a failure points at a single condition.
  const std::map<std::string, std::string> all = {
      {"PDLKind", "QNT"}, {"Finisher", "Installed"}, {"pfsst_FeatureSet", "QV"}, {"CoilPunch", "True"}};
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    std::u16string string;
    bool shifts;
  };
  // The line count comes from a string that must be a number as a whole: "3 lines" is refused
  // despite its leading digit, and a number far too large is refused too.
  const Case cases[] = {
      {"everything in place", {}, u"3", true},
      {"PCL", {{"PDLKind", "PCL"}}, u"3", false},
      {"no finisher", {{"Finisher", "None"}}, u"3", false},
      {"another feature set", {{"pfsst_FeatureSet", "MN"}}, u"3", false},
      {"no coil punch", {{"CoilPunch", "False"}}, u"3", false},
      {"a string that is no number", {}, u"3 lines", false},
      {"a count beyond a dialog's coordinates", {}, u"99999999", false},
      {"no string", {}, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values = all;
    for (const auto& [feature, value] : c.changes) data_.values[feature] = value;
    // An empty string in a case means the entry is missing from the table, not that it holds empty
    // text.
    if (c.string.empty()) data_.strings.erase(kCoilPunchShiftStringId);
    else data_.strings[kCoilPunchShiftStringId] = c.string;
    // The count is compared only when a shift is expected, so what it holds after a refusal is
    // left open.
    int lines = 0;
    EXPECT_EQ(GetCoilPunchShift(&data_, lines), c.shifts);
    if (c.shifts) {
      EXPECT_EQ(lines, 3);
    }
  }

  // The list and its caption move up by n x (text height / 8) pixels; a hidden feature hides both.
  test::CTestPage page;
  HWND list = page.Add(u"ComboBox", 1155, u"");
  HWND caption = page.Add(u"Static", 1156, u"Method");
  MoveWindow(list, 10, 100, 100, 20, FALSE);
  MoveWindow(caption, 10, 80, 100, 20, FALSE);
  data_.layouts["CMB_T003_OutputMethod"] = {3, {{"Resource", 1155}, {"Title", 1156}}, {}, ""};
  data_.itemFeatures["CMB_T003_OutputMethod"] = "OutputMethod";
  // Values and string are put back, because the last case of the loop left the string removed.
  data_.values = all;
  data_.strings[kCoilPunchShiftStringId] = u"3";
  CComboBox_OutputMethod method(nullptr, &data_, page.Window(), "CMB_T003_OutputMethod");
  // No feature named OutputMethod is described, so binding fails, yet the move must already have
  // happened. The position and visibility checks below depend on both.
  EXPECT_FALSE(method.Initialize(nullptr));
  HDC dc = GetDC(page.Window());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int step = MulDiv(metrics.tmHeight, GetDeviceCaps(dc, LOGPIXELSY), 96) / 8;
  ReleaseDC(page.Window(), dc);
  RECT listRect{}, captionRect{};
  GetWindowRect(list, &listRect);
  GetWindowRect(caption, &captionRect);
  POINT listAt{listRect.left, listRect.top}, captionAt{captionRect.left, captionRect.top};
  ScreenToClient(page.Window(), &listAt);
  ScreenToClient(page.Window(), &captionAt);
  // With a text height of 16 at 96 dpi the step is 2, so three lines take the list from 100 to 94
  // and its caption from 80 to 74.
  EXPECT_EQ(listAt.y, 100 - 3 * step);
  EXPECT_EQ(captionAt.y, 80 - 3 * step);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_FALSE(IsWindowVisible(caption));
}

// Each control the coil-punch finisher moves, made by the factory from its layout name: it moves by
// the shift (the lists with their captions), then binds only a feature the description has, else it
// hides.
TEST_F(PaperOutputControlsTest, EachShiftedControlMovesAndBindsOnlyAnAvailableFeature) {
  // Registers the classes that the factory is asked to build by name below.
  RegisterPaperOutputClasses();
  struct Case {
    const char* layout;
    const char16_t* window;
    bool captionMoves;
  };
  // Only the two lists take their caption with them; for the rest the caption must stay where it
  // was.
  const Case cases[] = {
      {"CMB_T003_OutputMethod", u"ComboBox", true}, {"CMB_T003_OutputColor", u"ComboBox", true},
      {"BMP_T003_OutputColor", u"Static", false},  {"BMP_T003_Favorites", u"Static", false},
      {"TXT_T003_Favorites", u"Static", false},     {"BTN_T003_SaveSetting", u"Button", false},
      {"BTN_T003_EditSetting", u"Button", false},   {"BTN_T003_LoadSetting", u"Button", false},
  };
  for (const Case& c : cases) {
    for (const bool available : {true, false}) {
      SCOPED_TRACE(std::string(c.layout) + (available ? " with its feature" : " without its feature"));
      // A new page for each pass puts both windows back at their starting places, so shifts do not
      // add up.
      test::CTestPage page;
      HWND item = page.Add(c.window, 1100, u"");
      HWND caption = page.Add(u"Static", 1101, u"Caption");
      MoveWindow(item, 10, 100, 100, 20, FALSE);
      MoveWindow(caption, 10, 80, 100, 20, FALSE);
      data_.layouts[c.layout] = {1, {{"Resource", 1100}, {"Title", 1101}}, {}, ""};
      data_.itemFeatures[c.layout] = "Shifted";
      // In the second pass the layout still names the feature but its description is gone. The
      // control must move all the same and then hide.
      if (available) data_.features["Shifted"] = {u"Shifted", {}, {{"A", u"A"}}};
      else data_.features.erase("Shifted");
      data_.values = {{"PDLKind", "QNT"}, {"Finisher", "Installed"}, {"pfsst_FeatureSet", "QV"}, {"CoilPunch", "True"}};
      data_.strings[kCoilPunchShiftStringId] = u"3";
      const CtrlCatalogueEntry* row = FindNamedControl(c.layout);
      // An unregistered layout name would give a null row here, and the row is dereferenced two
      // lines further on.
      ASSERT_NE(row, nullptr);
      NamedCtrlArgs args{&context_, &data_, page.Window(), c.layout, "TAB_T003_PaperOutput"};
      std::unique_ptr<CCtrlBase> control = MakeNamedControl(row->className, *row, args);
      ASSERT_NE(control, nullptr);
      const bool bound = control->Initialize(nullptr);
      const int step = DialogUnitLine(page.Window());
      EXPECT_EQ(TopOn(page.Window(), item), 100 - 3 * step);
      // A caption that does not belong to the move keeps its top at exactly 80.
      EXPECT_EQ(TopOn(page.Window(), caption), c.captionMoves ? 80 - 3 * step : 80);
      EXPECT_EQ(bound, available);
      EXPECT_EQ(IsWindowVisible(item) != FALSE, available);
    }
  }
}

// The load button binds its feature through its own hook, once; the page's tooltip asks it for its text.
TEST_F(PaperOutputControlsTest, TheLoadButtonBindsThroughItsOwnHookOnce) {
  test::CTestPage page;
  HWND button = page.Add(u"Button", 1164, u"Load...");
  data_.layouts["BTN_T003_LoadSetting"] = {1, {{"Resource", 1164}}, {}, ""};
  data_.itemFeatures["BTN_T003_LoadSetting"] = "LoadSetting";
  data_.features["LoadSetting"] = {u"&Load...", {}, {}};
  CToolTip tip;
  ASSERT_TRUE(tip.Create(page.Window(), 0));
  CButton_OpenLoadSetting load(&context_, &data_, page.Window(), "BTN_T003_LoadSetting", "TAB_T003_PaperOutput", 0);
  // The hook does not exist before Initialize, so code that asks for it earlier has to expect
  // null.
  EXPECT_EQ(load.GetLoadHandler(), nullptr);
  ASSERT_TRUE(load.Initialize(&tip));
  CCstHandler_OpenLoadSetting* hook = load.GetLoadHandler();
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(load.GetDspInfo(), nullptr);
  // The display info has to hold the very same hook object that the button reports, which is why
  // pointers are compared.
  EXPECT_EQ(load.GetDspInfo()->GetCstHandler(), hook) << "the rules are asked through the button's hook";
  load.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(load.GetDspInfo()->GetFeatureName(), "LoadSetting");
  // One tool is registered for the button. The count is taken again after the second Initialize,
  // where a repeated registration would make it 2.
  EXPECT_EQ(SendMessageW(tip.Window(), TTM_GETTOOLCOUNT, 0, 0), 1);
  // A page activated again keeps what the first initialisation made.
  EXPECT_TRUE(load.Initialize(&tip));
  // Same pointer as before: a second initialisation must not replace the hook, because the display
  // info was given the first one.
  EXPECT_EQ(load.GetLoadHandler(), hook);
  EXPECT_EQ(SendMessageW(tip.Window(), TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(button));
}

// The controls over the installed sample printer: its saved-settings store and its device utility.
class SamplePaperOutputTest : public test::SampleDialogTest {
 protected:
  // The saved features are reset before set-up and again after tear-down, so no test starts with
  // what another one left.
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    SampleDialogTest::SetUp();
  }
  void TearDown() override {
    SampleDialogTest::TearDown();
    ResetFavoriteSavedFeaturesForTest();
  }
};

// The selector's tip is the comment of the saved setting named current: a predefined entry's from
// the description, a user entry's as stored; it follows the current name on each refresh.
TEST_F(SamplePaperOutputTest, TheSelectorsTipIsTheCommentOfTheCurrentSavedSetting) {
  HWND box = page_->Add(u"ComboBox", 1165, u"");
  CToolTip tip;
  ASSERT_TRUE(tip.Create(page_->Window(), 0));
  {
    // The store is used in its own block, so the new entry and its comment are written and the
    // store object is gone before the selector looks them up.
    CUICmd_Favorite store(&data_);
    ASSERT_TRUE(store.AddEntry(u"Mine"));
    ASSERT_TRUE(store.SetComment(u"Mine", u"Two-sided drafts"));
  }
  // Relays a mouse move over the box to the tooltip and returns the text it then shows. A hidden
  // tooltip gives an empty string, so "no tip" can be compared like any other text.
  auto shown = [&] {
    MSG move{box, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    SendMessageW(tip.Window(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    if (!IsWindowVisible(tip.Window())) return std::u16string();
    WCHAR text[128] = {};
    GetWindowTextW(tip.Window(), text, 128);
    return std::u16string(text);
  };
  // The current name is set before the selector exists, so the first tip is expected without a
  // call to UpdateToolTip.
  ASSERT_EQ(SetTextValue(&data_, "FavoriteCurrentSelName", u"Standard"), S_OK);
  CComboBox_SelectFavoriteName selector(&context_, &data_, page_->Window(), "CMB_T003_SelectFavoriteName");
  selector.SetToolTip(&tip);
  EXPECT_EQ(shown(), u"Factory settings");
  struct Case {
    std::u16string current;
    std::u16string tip;
  };
  const Case cases[] = {
      {u"Mine", u"Two-sided drafts"},
      {u"Previous", u"Settings of the last print"},
      {u"Nobody", u""},  // no such saved setting: no tip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.current));
    ASSERT_EQ(SetTextValue(&data_, "FavoriteCurrentSelName", c.current), S_OK);
    // Needed after each change of name: the setting alone is not expected to alter the tip.
    selector.UpdateToolTip();
    // Checks the selector's own text and the tooltip window separately, so a text that is right
    // but never reaches the window still fails.
    EXPECT_EQ(selector.TipText(), c.tip);
    EXPECT_EQ(shown(), c.tip);
  }
}

// The status button starts the device's utility for this printer with the " -u" switch, and says
// when the shell could not start it; a click leaves the focus on it.
TEST_F(SamplePaperOutputTest, TheStatusButtonRunsTheUtilityForThisPrinter) {
  HWND button = page_->Add(u"Button", 1159, u"Printer Status");
  HWND other = page_->Add(u"Button", 1167, u"Defaults");
  CButton_PrinterStatus status(&context_, &data_, page_->Window(), "BTN_T003_InvokeEWS", "TAB_T003_PaperOutput", 0);
  // Scripts the results of the next two shell calls. ShellExecuteW reports success with a value
  // above 32, so 42 makes the first run succeed and 2 makes the second fail.
  qv::user::Recorder::SetShellExecuteScript("42,2");
  EXPECT_TRUE(status.RunUtility());
  EXPECT_FALSE(status.RunUtility());
  std::vector<std::pair<std::u16string, std::u16string>> runs;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "ShellExecuteW") runs.emplace_back(call.texts.at(1), call.texts.at(2));
  // The failed attempt is recorded too, and both must have passed the same program and parameters.
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& [program, parameters] : runs) {
    EXPECT_TRUE(program.ends_with(u"\\qvbidi.exe")) << qv::Utf16ToUtf8(program);
    // The printer name contains a space, so it has to be quoted to reach the utility as one
    // argument.
    EXPECT_EQ(parameters, u"\"QV Sample\" -u");
  }

  // A click runs it and leaves the focus on the button.
  ASSERT_TRUE(status.Initialize(nullptr));
  status.GetStateFlags();
  ASSERT_EQ(status.GetFeatureName(), "InvokeBidi");
  ASSERT_EQ(status.GetCtrlWindow(), button);
  // Focus is moved to another button first; otherwise finding it on the status button after the
  // click would prove nothing.
  SetFocus(other);
  ASSERT_EQ(GetFocus(), other);
  // Drops the two direct runs above, leaving only what the click does.
  qv::user::Recorder::Clear();
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(1159, BN_CLICKED), reinterpret_cast<LPARAM>(button), page_->Window());
  status.OnCommand(&click);
  EXPECT_EQ(GetFocus(), button);
  // Counts every recorded call, not just ShellExecuteW, so any additional recorded call during the
  // click would fail here as well.
  EXPECT_EQ(qv::user::Recorder::Calls().size(), 1u) << "the utility started once";
}

}  // namespace
}  // namespace Qvpf
