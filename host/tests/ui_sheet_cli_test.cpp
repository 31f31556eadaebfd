// qvhost ui sheet: the printer's document and device sheets opened through the core driver's
// stand-in with the sample driver's UI plug-in, what the plug-in adds, and what the core keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

class UiSheetCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // Installs the sample printer, from a copy of the driver whose description has `from` replaced
  // by `to` when `from` is given.
  void Install(const std::string& from = "", const std::string& to = "") {
    std::string driver = (SamplesBuildDir() / "driver").string();
    if (!from.empty()) {
      const auto folder = dir_.Path() / "driver";
      std::filesystem::copy(SamplesBuildDir() / "driver", folder);
      std::filesystem::remove(folder / "qvsample.dxdc");
      std::string text = qvhost::test::ReadAll(folder / "qvsample.dxd");
      const auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
      std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
      driver = folder.string();
    }
    auto added = Run({"printer", "add", kPrinter, "--driver", driver});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  // The pages added with the advanced tree cut after its "Other Settings" node and its item count
  // masked: the features no layout places follow the whole description.
  static std::string TreeHead(std::string pages) {
    const auto node = pages.find("name=Other Settings ");
    if (node == std::string::npos) return pages;
    const auto from = pages.find('\n', node) + 1;
    const auto to = pages.find("    DLGPAGE", from);
    if (to != std::string::npos) pages.erase(from, to - from);
    return std::regex_replace(pages, std::regex(" items=[0-9]+ pages="), " items=* pages=");
  }
  static std::string Section(const std::string& out, const std::string& title) {
    const auto at = out.find(title + "\n");
    if (at == std::string::npos) return "";
    std::string lines;
    for (auto line = at + title.size() + 1; line < out.size() && out.compare(line, 2, "  ") == 0;) {
      const auto end = out.find('\n', line);
      lines += out.substr(line, end - line + 1);
      line = end + 1;
    }
    return lines;
  }

  qv::test::TempDir dir_;
  std::filesystem::path root_;
};

// The advanced tab's option tree as the plug-in hands it over, after the four dialog pages, up to
// its "Other Settings" node (TreeHead).
constexpr const char* kTreePage =
    "  page 8 option tree cbSize=64 Flags=0x5 caller= module=qvui.dll: IconID=64062 itemTree=Advanced Options "
    "versions=0x100,0x100 items=* pages=1\n"
    "    item 0 level=0 cbSize=52 name=Document Options flags=0x4 sel=64066\n"
    "    item 1 level=1 cbSize=52 name=Graphics flags=0x4 sel=64077\n"
    "    item 2 level=2 cbSize=52 name=Resolution flags=0xC sel=0 type=6 count=2 options=600 dpi|1200 dpi\n"
    "    item 3 level=2 cbSize=52 name=Color Mode flags=0x4C sel=2 type=6 count=3 "
    "options=Auto Color|Color|Grayscale\n"
    "    item 4 level=1 cbSize=52 name=unknown flags=0xE sel=0 type=6 count=3 options=qvres.dll|qvres.dll|qvres.dll\n"
    "    item 5 level=1 cbSize=52 name=Job Monitor flags=0xE sel=1 type=6 count=2 options=On|Off\n"
    "    item 6 level=1 cbSize=52 name=Offset Stacking flags=0xC sel=0 type=6 count=3 "
    "options=Off|Offset per Page|Offset per Set\n"
    "    item 7 level=1 cbSize=52 name=Paper Tray Selection flags=0xC sel=1 type=6 count=2 "
    "options=By the printer|By the application\n"
    "    item 8 level=1 cbSize=52 name=Default Source flags=0xC sel=0 type=6 count=5 "
    "options=By Paper Size|Auto Select|Tray 1|Tray 2|Manual Feed\n"
    "    item 9 level=1 cbSize=52 name=Margins flags=0x4 sel=0 type=8 count=1 callback\n"
    "    item 10 level=1 cbSize=52 name=Copies flags=0xC sel=1 type=2 count=2 options=|\n"
    "    item 11 level=1 cbSize=52 name=About flags=0x4 sel=0 type=8 count=1 callback\n"
    "    item 12 level=1 cbSize=52 name=Scale Width and Height Separately flags=0xC sel=0 type=6 count=2 "
    "options=Off|On\n"
    "    item 13 level=1 cbSize=52 name=Width Scale [10.00 - 400.00] flags=0xC sel=10000 type=2 count=2 options=|\n"
    "    item 14 level=1 cbSize=52 name=Height Scale [10.00 - 400.00] flags=0xC sel=10000 type=2 count=2 options=|\n"
    "    item 15 level=1 cbSize=52 name=Job Notification flags=0x4 sel=0 type=8 count=1 callback\n"
    "    item 16 level=1 cbSize=52 name=Other Settings flags=0x4 sel=64077\n"
    "    DLGPAGE cbSize=20 tab=Advanced template=0xFFFF\n";
// The Special Pages tab and the Watermark/Form tab, last on the document sheet.
constexpr const char* kSpecialPagesPage =
    "  page 9 dwSize=56 dwFlags=0x4008 template=qvres.dll:171 title=Special Pages actctx=8\n"
    "  page 10 dwSize=56 dwFlags=0x4008 template=qvres.dll:206 title=Watermark/Form actctx=9\n";

// The Basic tab's first named control, its zoom information.
constexpr const char* kZoomInfoControl =
    "  TXT_T013_PaperSizeZoomInfo on TAB_T013_Basic: CStaticText_ZoomInfo_AdvancePaperSelection\n";
// The sample's named controls after the Basic tab's paper-size box, in page order.
constexpr const char* kNamedControlsAfterPaperSize =
    "  CMB_T013_JobType on TAB_T013_Basic: CComboBox_JobType\n"
    "  CMB_T013_SelectFavoriteName on TAB_T013_Basic: CComboBox_SelectFavoriteName\n"
    "  CMB_T013_OutputPaperSize on TAB_T013_Basic: CComboBox_PaperSizeQNT\n"
    "  EDT_T013_SpecifyZoomValue on TAB_T013_Basic: CEditBox_ApplicationZoom\n"
    "  BTN_T013_Defaults on TAB_T013_Basic: CButton_DefaultPaperOutput\n"
    "  BTN_T013_InvokeEWS on TAB_T013_Basic: CButton_PrinterStatus\n"
    "  BTN_T013_JobTypeSetup on TAB_T013_Basic: CButton_JobType\n"
    "  CHK_T013_ApplicationZoom on TAB_T013_Basic: CCheckBox_ApplicationZoom\n"
    "  SPN_T013_Copies on TAB_T013_Basic: CSpinEditBox_Copies\n"
    "  BMP_T013_FinishingBitmap on TAB_T013_Basic: CFinishingBitmap\n"
    "  TXT_T003_Favorites on TAB_T003_PaperOutput: CStaticText_Favorites\n"
    "  TXT_T016_OutputBin on TAB_T003_PaperOutput: CStaticText_OutputBin\n"
    "  CMB_T003_SelectFavoriteName on TAB_T003_PaperOutput: CComboBox_SelectFavoriteName\n"
    "  CMB_T003_OutputColor on TAB_T003_PaperOutput: CComboBox_OutputColor\n"
    "  CMB_T003_OutputMethod on TAB_T003_PaperOutput: CComboBox_OutputMethod\n"
    "  EDT_T003_PaperSummary on TAB_T003_PaperOutput: CEditBox_PaperSummary\n"
    "  EDT_T003_FinishingSummary on TAB_T003_PaperOutput: CEditBox_FinishingSummary\n"
    "  BTN_T003_SaveSetting on TAB_T003_PaperOutput: CButton_OpenSaveSetting\n"
    "  BTN_T003_EditSetting on TAB_T003_PaperOutput: CButton_OpenEditSetting\n"
    "  BTN_T003_LoadSetting on TAB_T003_PaperOutput: CButton_OpenLoadSetting\n"
    "  BTN_T003_SelectPaper on TAB_T003_PaperOutput: CButton_SelectPaper\n"
    "  BTN_T003_SelectFinishing on TAB_T003_PaperOutput: CButtonSummary\n"
    "  BTN_T003_InvokeEWS on TAB_T003_PaperOutput: CButton_PrinterStatus\n"
    "  BTN_PaperOutputDefaults on TAB_T003_PaperOutput: CButton_DefaultPaperOutput\n"
    "  BMP_T003_Favorites on TAB_T003_PaperOutput: CBitmapCtrl_Favorites\n"
    "  BMP_T003_SelectFinishingA on TAB_T003_PaperOutput: CBitmapCtrl_FinisherSummaryA\n"
    "  BMP_T003_SelectFinishingB on TAB_T003_PaperOutput: CBitmapCtrl_FinisherSummaryB\n"
    "  BMP_T003_OutputColor on TAB_T003_PaperOutput: CBitmapCtrl_OutputColor\n"
    "  BMP_T003_BidiLink on TAB_T003_PaperOutput: CActionBitmap_BidiLink\n"
    "  BMP_T003_Corporation on TAB_T003_PaperOutput: CActionBitmap_Corporation\n"
    "  SLD_T005_AppZoomValue on TAB_T004_Finishing: CSliderCtrl_AppZoomValue\n"
    "  RBN_T006_PageLayout on TAB_T006_LayoutWatermark: CRadioButtons_PageLayout\n"
    "  CMB_T006_ImageOrder on TAB_T006_LayoutWatermark: CComboBox_ImageOrder\n"
    "  EDT_T006_Watermark on TAB_T006_LayoutWatermark: CEditBox_WatermarkSummary\n"
    "  BTN_T006_Watermark on TAB_T006_LayoutWatermark: CButtonSummary\n"
    "  BTN_T006_OpenBookletFinishing on TAB_T006_LayoutWatermark: CButton_OpenBookletFinishing\n"
    "  BTN_T006_Defaults on TAB_T006_LayoutWatermark: CButton_DefaultLayoutWatermark\n"
    "  BMP_T006_BookletFinishingBitmap on TAB_T006_LayoutWatermark: CBitmapCtrl_NupBooklet\n"
    "  LST_T017_ImageType on TAB_T017_ImageSettings: CListBox_ImageType\n"
    "  SPN_T017_Lightness on TAB_T017_ImageSettings: CSpinEditBox_Density\n"
    "  SPN_T017_Contrast on TAB_T017_ImageSettings: CSpinEditBox_Density\n"
    "  SPN_T017_Saturation on TAB_T017_ImageSettings: CSpinEditBox_Density\n"
    "  BMP_T017_Lightness on TAB_T017_ImageSettings: CBitmapCtrl_Lightness\n"
    "  BMP_T017_Contrast on TAB_T017_ImageSettings: CBitmapCtrl_Lightness\n"
    "  BMP_T017_ImageSettingsPreview on TAB_T017_ImageSettings: CBitmapCtrl_ImageSettingsPreview\n"
    "  LST_T009_RGBColorCorrection on TAB_T005_Graphics: CListBox_GraphicsMode\n"
    "  EDT_T005_AppZoomValue on TAB_T005_Graphics: CEditBox_AppZoomValue\n"
    "  EDT_T005_ImageShiftSummary on TAB_T005_Graphics: CEditBox_ImageShiftSummary\n"
    "  BTN_T011_Defaults on TAB_T005_Graphics: CButton_DefaultColor\n"
    "  CHK_T005_TonerSave on TAB_T005_Graphics: CCheckBox_TonerSave\n"
    "  BMP_T009_ImageTypePreview on TAB_T005_Graphics: CBitmapCtrl_ImageTypePreview\n"
    "  BTN_T012_FaxExeTool on TAB_T012_Fax: CButton_FaxExeTool\n"
    "  LST_T010_SpecialPagesSummary on TAB_T010_SpecialPages: CListView_SP_Summary\n"
    "  BTN_T010_SpecialPagesEdit on TAB_T010_SpecialPages: CButton_SP_Edit\n"
    "  BTN_T010_SpecialPagesDelete on TAB_T010_SpecialPages: CButton_SP_Delete\n"
    "  BTN_T010_SpecialPagesDeleteAll on TAB_T010_SpecialPages: CButton_SP_DeleteAll\n"
    "  BTN_T010_IncreasePageOrder on TAB_T010_SpecialPages: CButton_SP_Move\n"
    "  BTN_T010_DecreasePageOrder on TAB_T010_SpecialPages: CButton_SP_Move\n"
    "  BTN_T010_SpecialPagesUndo on TAB_T010_SpecialPages: CButton_SP_Undo\n"
    "  BTN_T010_AddCovers on TAB_T010_SpecialPages: CButton_SP_AddCovers\n"
    "  BTN_T010_AddInserts on TAB_T010_SpecialPages: CButton_SP_AddInserts\n"
    "  BTN_T010_AddExceptions on TAB_T010_SpecialPages: CButton_SP_AddExceptions\n"
    "  BTN_T010_SpecialPagesHelp on TAB_T010_SpecialPages: CButton_SP_Help\n"
    "  BMP_T010_AddCovers on TAB_T010_SpecialPages: CActionBitmap_Covers\n"
    "  BMP_T010_AddInserts on TAB_T010_SpecialPages: CActionBitmap_Inserts\n"
    "  BMP_T010_AddExceptions on TAB_T010_SpecialPages: CActionBitmap_Exceptions\n"
    "  LST_T014_Watermark on TAB_T014_WatermarkForm: CListBox_WaterMark\n"
    "  EDT_T014_FormOverlayName on TAB_T014_WatermarkForm: CEditBox_FormOverlayName\n"
    "  BTN_T014_NewWatermark on TAB_T014_WatermarkForm: CButton_NewWM\n"
    "  BTN_T014_EditWatermark on TAB_T014_WatermarkForm: CButton_EditWM\n"
    "  BTN_T014_DeleteWatermark on TAB_T014_WatermarkForm: CButton_DelWM\n"
    "  BTN_T014_Defaults on TAB_T014_WatermarkForm: CButton_DefaultT014\n"
    "  BTN_T014_RegisterForm on TAB_T014_WatermarkForm: CButton_OpenRegisterForm\n"
    "  BTN_T014_OpenSigmarkSettings on TAB_T014_WatermarkForm: CButton_OpenSigmarkSettings\n"
    "  BMP_T014_wmPreviewBitmap on TAB_T014_WatermarkForm: CBitmapCtrl_WatermarkPreview\n";

TEST_F(UiSheetCliTest, PrintingPreferencesShowThePluginsPages) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(sheet.out.substr(0, sheet.out.find('\n')),
            "sheet \"QV Office MFP C4500 Printing Defaults\" (document, printing preferences)");
  EXPECT_EQ(Section(sheet.out, "calls:"),
            "  CommonUIProp 1 S_OK count=0\n"
            "  HideStandardUI 1 S_OK\n"
            "  DocumentPropertySheets INIT S_OK Result=0\n"
            "  plug-in sheet added flags=0x00000040\n"
            "  DocumentPropertySheets DESTROY S_OK Result=0\n");
  EXPECT_EQ(TreeHead(Section(sheet.out, "pages added:")),
            "  page 1 dwSize=56 dwFlags=0x4008 template=qvres.dll:110 title=Basic actctx=1\n"
            "  page 2 dwSize=56 dwFlags=0x4008 template=qvres.dll:146 title=Paper/Output actctx=2\n"
            "  page 3 dwSize=56 dwFlags=0x4008 template=qvres.dll:112 title=Finishing actctx=3\n"
            "  page 4 dwSize=56 dwFlags=0x4008 template=qvres.dll:142 title=Layout/Watermark actctx=4\n"
            "  page 5 dwSize=56 dwFlags=0x4008 template=qvres.dll:147 title=Image Settings actctx=5\n"
            "  page 6 dwSize=56 dwFlags=0x4008 template=qvres.dll:143 title=Graphics actctx=6\n"
            "  page 7 dwSize=56 dwFlags=0x4008 template=qvres.dll:134 title=Fax actctx=7\n" +
                std::string(kTreePage) + kSpecialPagesPage);
  // The features no layout places come one level below "Other Settings".
  EXPECT_NE(sheet.out.find("name=Other Settings flags=0x4 sel=64077\n    item 17 level=2 "), std::string::npos);
  // The first page is made from its template with the plug-in's activation context.
  EXPECT_NE(sheet.out.find("  page 1 \"Basic\" template qvres.dll:110 actctx 1 current\n"), std::string::npos);
  EXPECT_NE(sheet.out.find("1010 ComboBox \"Letter\" 126,13 240x17 weight 400 items \"A4\" "), std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("  page 2 \"Paper/Output\" template qvres.dll:146 actctx 2 not made yet\n"),
            std::string::npos);
  EXPECT_NE(sheet.out.find("steps:\n  cancel done\nanswer 0\n"), std::string::npos) << sheet.out;
  EXPECT_EQ(sheet.out.find("kept:"), std::string::npos);
  // The tabs' catalogue names get their own classes; their other controls are generic.
  EXPECT_EQ(Section(sheet.out, "named controls:"),
            std::string(kZoomInfoControl) + "  CMB_T013_PaperSize on TAB_T013_Basic: CComboBox_PaperSizeQNT\n" +
                kNamedControlsAfterPaperSize);
  // A generic push button whose layout item binds no feature is hidden, as every control without
  // one; the job-type button's feature exists only for secure printing. A button bound to its
  // feature writes its text into itself, with the suffix string when it opens something.
  EXPECT_NE(sheet.out.find("1020 Button \"&About...\" 12,257 90x23 weight 400 "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("1024 Button \"&Defaults\" 12,228 90x23 weight 400 "), std::string::npos);
  EXPECT_NE(sheet.out.find("1021 Button \"Job Type...\" 111,257 90x23 hidden disabled "), std::string::npos);
  EXPECT_NE(sheet.out.find("1023 Button \"Job &Notification...\" 204,257 120x23 weight 400 "), std::string::npos);
}

// A name is the catalogue's whatever page lists it, and only when it matches in every byte.
TEST_F(UiSheetCliTest, CatalogueNamesGetTheirClassOnAnyPage) {
  Install("*ComboBox: CMB_T013_Duplex", "*ComboBox: CMB_D001_AccountingSystem");
  auto sheet = Run({"ui", "sheet", kPrinter, "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(Section(sheet.out, "named controls:")
                .find("  CMB_D001_AccountingSystem on TAB_T013_Basic: "
                      "CComboBox_AccountingSystem\n"),
            std::string::npos)
      << sheet.out;
}

TEST_F(UiSheetCliTest, ANameDifferingInCaseIsGeneric) {
  Install("*ComboBox: CMB_T013_PaperSize", "*ComboBox: CMB_T013_Papersize");
  auto sheet = Run({"ui", "sheet", kPrinter, "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(Section(sheet.out, "named controls:"), std::string(kZoomInfoControl) + kNamedControlsAfterPaperSize);
}

// The pages' controls: each caption the feature's display name with the suffix string, in the bold
// caption font unless the description keeps captions non-bold; disabled without permission; hidden
// with its item when the model lacks the feature.
TEST_F(UiSheetCliTest, ThePagesControlsShowTheirCaptionsAndStates) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "tip:#1010;tip:#1028;page:3", "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("1011 Static \"Paper Size:\" 12,16 105x13 weight 700 "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("1019 Static \"Duplex:\" 12,146 105x13 weight 700 "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("1043 Static \"Staple &Position:\" 12,49 105x13 weight 700 "), std::string::npos);
  EXPECT_NE(sheet.out.find("1018 ComboBox \"Long Edge\" 126,143 240x17 weight 400 "), std::string::npos);
  EXPECT_NE(sheet.out.find("  tip:#1010 done: shows \"Paper Size:\"\n"), std::string::npos) << sheet.out;
  // The job types are wider than their box: the tip is the current one.
  EXPECT_NE(sheet.out.find("  tip:#1028 done: shows \"Normal Print\"\n"), std::string::npos) << sheet.out;

  auto locked = Run({"ui", "sheet", kPrinter, "--no-permission", "--dump"});
  ASSERT_EQ(locked.status, 0) << locked.err;
  EXPECT_NE(locked.out.find("1011 Static \"Paper Size:\" 12,16 105x13 disabled weight 700 "), std::string::npos)
      << locked.out;
  EXPECT_NE(locked.out.find("1010 ComboBox \"Letter\" 126,13 240x17 disabled "), std::string::npos);
}

// A setting a rule answers by dimming another feature: the next sheet shows that control disabled.
TEST_F(UiSheetCliTest, AControlWhoseFeatureARuleDimsShowsDisabled) {
  Install();
  const std::string position = "1042 ComboBox \"Top Left\" 126,46 240x17 ";
  auto before = Run({"ui", "sheet", kPrinter, "--do", "page:3", "--dump"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find(position + "weight 400 "), std::string::npos) << before.out;
  auto set = Run({"model", "set", kPrinter, "2Staple=P_T_L_R"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto after = Run({"ui", "sheet", kPrinter, "--do", "page:3", "--dump"});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find(position + "disabled weight 400 "), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("1043 Static \"Staple &Position:\" 12,49 105x13 disabled weight 700 "), std::string::npos);
  EXPECT_NE(after.out.find("1046 ComboBox \"Top\" 126,111 240x17 weight 400 "), std::string::npos) << "the edge itself";
}

// A feature the core driver keeps reaches the sheet's rules from the DEVMODE the sheet edits: a rule
// on short-edge duplex dims the staple position only once `model set` stored that duplex, and the
// sheet's OK keeps what the core holds.
TEST_F(UiSheetCliTest, TheSheetReadsTheCoreDriversFeaturesFromTheDevmodeItEdits) {
  Install("*ConstraintsArray: TopEdgeStaple",
          "*ConstraintsArray: ShortEdgeStaple\r\n{\r\n    *Constraint: (Duplex.DuplexShortEdge, NORMAL, NONE)\r\n"
          "    *Constraint: (1Staple, DIMOUT, NONE)\r\n}\r\n*ConstraintsArray: TopEdgeStaple");
  const std::string position = "1042 ComboBox \"Top Left\" 126,46 240x17 ";
  auto before = Run({"ui", "sheet", kPrinter, "--do", "page:3", "--dump"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find(position + "weight 400 "), std::string::npos) << before.out;
  ASSERT_EQ(Run({"model", "set", kPrinter, "Duplex=DuplexShortEdge"}).status, 0);
  auto after = Run({"ui", "sheet", kPrinter, "--do", "page:3;ok", "--dump"});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find(position + "disabled weight 400 "), std::string::npos) << after.out;
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find("feature Duplex\tDuplex\tcurrent=DuplexShortEdge"), std::string::npos) << shown.out;
}

// Toner Save, the Color Mode item's check box in the advanced tree, lives in the OEMDM store, which
// the printing-preferences sheet saves to printer data: the sheet's OK keeps the change for the next
// sheet, its Cancel drops it.
TEST_F(UiSheetCliTest, TheAdvancedTreesTonerSaveLastsAfterOkAndNotAfterCancel) {
  Install();
  const auto tonerSave = [this] {
    auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Advanced", "--dump"});
    EXPECT_EQ(sheet.status, 0) << sheet.err;
    if (sheet.out.find("ecb \"Toner Save\" checked ") != std::string::npos) return std::string("checked");
    if (sheet.out.find("ecb \"Toner Save\" unchecked ") != std::string::npos) return std::string("unchecked");
    return "not shown:\n" + sheet.out;
  };
  const std::string before = tonerSave();
  ASSERT_TRUE(before == "checked" || before == "unchecked") << before;
  const std::string toggled = before == "checked" ? "unchecked" : "checked";
  auto cancelled =
      Run({"ui", "sheet", kPrinter, "--do", "page:Advanced;ecb:Document Options/Graphics/Color Mode;cancel"});
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(tonerSave(), before);
  auto applied =
      Run({"ui", "sheet", kPrinter, "--do", "page:Advanced;ecb:Document Options/Graphics/Color Mode;ok"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(applied.out.find("answer 1"), std::string::npos) << applied.out;
  EXPECT_EQ(tonerSave(), toggled);
  // The sheet's OK kept it with the printer's DEVMODE, where `model show` and a job read it.
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find(std::string("feature TonerSave\tToner Save\tcurrent=") + (toggled == "checked" ? "On" : "Off") +
                           "\t"),
            std::string::npos)
      << shown.out;
}

// A step that fails ends the user's script there: the error says which step and why, the steps
// after it are not run, and the sheet is cancelled, so it keeps nothing, not even what the steps
// before it changed.
TEST_F(UiSheetCliTest, AFailingStepEndsTheScriptAndTheSheetKeepsNothing) {
  Install();
  const auto tonerSave = [this] {
    auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Advanced", "--dump"});
    return sheet.out.find("ecb \"Toner Save\" checked ") != std::string::npos;
  };
  const bool before = tonerSave();
  struct Case {
    std::string steps, failed, why;
  } cases[] = {
      {"page:Advanced;ecb:Document Options/Graphics/Color Mode;tree:Document Options/Graphics/Resolution=9999 dpi;ok", "tree:Document Options/Graphics/Resolution=9999 dpi",
       "\"Document Options/Graphics/Resolution\" has no option \"9999 dpi\""},
      {"page:Advanced;ecb:Document Options/Graphics/Color Mode;tree:Document Options/Graphics/Nothing=1;ok", "tree:Document Options/Graphics/Nothing=1",
       "no item \"Document Options/Graphics/Nothing\" in the option tree"},
      {"page:Advanced;ecb:Document Options/Graphics/Color Mode;page:Nowhere;ok", "page:Nowhere", "no page \"Nowhere\"; the pages: \""},
      {"click:#9999;ok", "click:#9999", "no item \"#9999\" here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    auto sheet = Run({"ui", "sheet", kPrinter, "--do", c.steps});
    EXPECT_EQ(sheet.status, 2);
    EXPECT_EQ(sheet.err.rfind("error: step \"" + c.failed + "\" failed: " + c.why, 0), 0u) << sheet.err;
    EXPECT_NE(sheet.out.find("  " + c.failed + " failed: " + c.why), std::string::npos) << sheet.out;
    EXPECT_NE(sheet.out.find("  ok not run (a step before it failed)\n"), std::string::npos) << sheet.out;
    EXPECT_NE(sheet.out.find("\nanswer 0\n"), std::string::npos) << sheet.out;
    EXPECT_EQ(sheet.out.find("kept:"), std::string::npos) << sheet.out;
    EXPECT_EQ(tonerSave(), before);
  }
}

// F1 on a control with a help topic opens that topic of the driver's help file; one without a topic
// opens nothing.
TEST_F(UiSheetCliTest, HelpOnAControlOpensItsTopic) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "focus:#1012;f1;focus:#1010;f1"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  auto calls = Run({"calls", "list"});
  ASSERT_EQ(calls.status, 0) << calls.err;
  std::vector<std::string> help;
  for (const auto& line : qvhost::test::Lines(calls.out))
    if (line.rfind("HtmlHelpW\t", 0) == 0) help.push_back(line);
  ASSERT_EQ(help.size(), 1u) << calls.out;
  EXPECT_NE(help[0].find("\\qvsample.chm::2010\t"), std::string::npos) << help[0];
}

// A customised build fixes the copy guard on; without the security kit the printing preferences
// cannot resolve it: one message, and every setting of the sheet is read-only. With the kit the
// sheet opens as usual.
TEST_F(UiSheetCliTest, AFixedSettingThePrinterCannotHonourMakesTheSheetReadOnly) {
  Install("*ModelName: \"QV Office MFP C4500\"\r\n",
          "*ModelName: \"QV Office MFP C4500\"\r\n*CustomizedDriver: True\r\n");
  auto messages = [&] {
    std::vector<std::string> boxes;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.rfind("MessageBoxW\t", 0) == 0) boxes.push_back(line.substr(line.find("\t", 12) + 1));
    Run({"calls", "clear"});
    return boxes;
  };
  for (const char* kit : {"NotInstalled", "Installed"}) {
    SCOPED_TRACE(kit);
    ASSERT_EQ(Run({"settings", "set", kPrinter, std::string("SecurityKit=") + kit}).status, 0);
    Run({"calls", "clear"});
    auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;page:1;ok", "--dump"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const bool missing = std::string(kit) == "NotInstalled";
    const auto boxes = messages();
    EXPECT_EQ(boxes.size(), missing ? 1u : 0u) << sheet.out;
    if (!boxes.empty()) {
      EXPECT_NE(boxes[0].find("This setting is not available.\tSetting"), std::string::npos) << boxes[0];
    }
    EXPECT_EQ(sheet.out.find("1010 ComboBox \"Letter\" 126,13 240x17 disabled") != std::string::npos, missing)
        << sheet.out;
  }
}

TEST_F(UiSheetCliTest, AControlWhoseFeatureTheModelLacksIsHiddenWithItsCaption) {
  Install("*HelpTopic: 2014\r\n        *Feature: Duplex", "*HelpTopic: 2014\r\n        *Feature: NoSuchFeature");
  auto sheet = Run({"ui", "sheet", kPrinter, "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("1019 Static \"Two-Sided:\" 12,146 105x13 hidden "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("1018 ComboBox \"\" 126,143 240x24 hidden "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("1011 Static \"Paper Size:\" 12,16 105x13 weight 700 "), std::string::npos);
}

TEST_F(UiSheetCliTest, NonBoldCaptionsKeepTheDialogFont) {
  Install("*DefaultStringDLL: StringRes", "*SetTitleFont_NonBold: True\r\n*DefaultStringDLL: StringRes");
  auto sheet = Run({"ui", "sheet", kPrinter, "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("1011 Static \"Paper Size:\" 12,16 105x13 weight 400 "), std::string::npos) << sheet.out;
}

// The device sheet: its options page and the advanced tree named after the printer, whose font
// substitution table is written on OK.
TEST_F(UiSheetCliTest, TheDeviceSheetHasItsOptionsAndTheAdvancedConfigurationTree) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--device", "--do",
                    "page:Advanced Configuration (QV Office MFP C4500);"
                    "tree:Font Substitution Table/Arial=Times (Printer);ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const std::string pages = Section(sheet.out, "pages added:");
  EXPECT_EQ(pages.substr(0, pages.find("\n    ") + 1),
            "  page 1 dwSize=56 dwFlags=0x4008 template=qvres.dll:135 title=Configuration actctx=1\n"
            "  page 2 dwSize=56 dwFlags=0x4008 template=qvres.dll:113 title=Device Options actctx=2\n"
            "  page 3 option tree cbSize=64 Flags=0x5 caller= module=qvui.dll: IconID=64062 "
            "itemTree=Printer Features versions=0x100,0x100 items=21 pages=1\n");
  EXPECT_NE(pages.find("name=Available PostScript Memory flags=0xC sel=4096 type=2 count=2 options=KB|\n"),
            std::string::npos)
      << pages;
  EXPECT_NE(pages.find("name=Font Substitution Table flags=0x5 sel=64077\n    item 8 level=1 cbSize=52 "
                       "name=Arial flags=0x4 sel=2 type=6 count=4 "
                       "options=Do Not Substitute|Courier (Printer)|Helvetica (Printer)|Times (Printer)\n"),
            std::string::npos);
  // The sample's ".cfg" has its emulation table.
  EXPECT_NE(pages.find("name=DEVMODE Emulation Table flags=0xC sel=0 "), std::string::npos);
  EXPECT_NE(pages.find("DLGPAGE cbSize=20 tab=Advanced Configuration (QV Office MFP C4500) template=0xFFFF\n"),
            std::string::npos);
  EXPECT_NE(sheet.out.find("  DevicePropertySheets SET_RESULT S_OK Result=0\n"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("answer 1\n"), std::string::npos);
  auto fonts = Run({"ui", "fonts", kPrinter});
  ASSERT_EQ(fonts.status, 0) << fonts.err;
  EXPECT_NE(fonts.out.find("table:\n  Arial = Times (Printer)\n  Courier New = Courier (Printer)\n"),
            std::string::npos)
      << fonts.out;
}

TEST_F(UiSheetCliTest, AfterOkTheCoreKeepsTheDevmodeByWhoOpenedTheSheet) {
  Install();
  auto app = Run({"ui", "sheet", kPrinter, "--from", "app", "--do", "page:2;ok"});
  ASSERT_EQ(app.status, 0) << app.err;
  EXPECT_EQ(app.out.substr(0, app.out.find('\n')),
            "sheet \"QV Office MFP C4500 Document Properties\" (document, application)");
  EXPECT_NE(app.out.find("steps:\n  page:2 done\n  ok done\nanswer 1\nkept: the DEVMODE handed back to the "
                         "application ("),
            std::string::npos)
      << app.out;

  // Printing preferences keep it as the user's own default, which the model commands then work on.
  auto set = Run({"model", "set", kPrinter, "Duplex=None"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto preferences = Run({"ui", "sheet", kPrinter, "--do", "ok"});
  ASSERT_EQ(preferences.status, 0) << preferences.err;
  EXPECT_NE(preferences.out.find("answer 1\nkept: the user's own default DEVMODE ("), std::string::npos)
      << preferences.out;
  ASSERT_EQ(Run({"model", "set", kPrinter, "Duplex=DuplexShortEdge"}).status, 0);
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find("feature Duplex\tDuplex\tcurrent=DuplexShortEdge"), std::string::npos) << shown.out;
}

// A click that opens no dialog leaves the --dialog steps meant for it unused, and says so.
TEST_F(UiSheetCliTest, DialogStepsForADialogThatNeverOpenedAreReportedUnused) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "click:#1016;ok", "--dialog", "cancel", "--dialog", "ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("steps:\n  click:#1016 done\n  ok done\n"
                           "  --dialog \"cancel\" not used: no dialog opened for it\n"
                           "  --dialog \"ok\" not used: no dialog opened for it\nanswer 1\n"),
            std::string::npos)
      << sheet.out;
}

// An application's document keeps part of its settings in a per-user file: OK makes one, names it
// in the DEVMODE handed back and lists it under the user's key of the driver with its owner.
TEST_F(UiSheetCliTest, AnApplicationsDocumentGetsAPropertyFileListedWithItsOwner) {
  Install();
  auto app = Run({"ui", "sheet", kPrinter, "--from", "app", "--do", "ok"});
  ASSERT_EQ(app.status, 0) << app.err;
  EXPECT_NE(app.out.find("  DocumentPropertySheets SET_RESULT S_OK Result=0\n"), std::string::npos) << app.out;
  const std::string mark = "document-property file: ";
  const auto at = app.out.find(mark);
  ASSERT_NE(at, std::string::npos) << app.out;
  const std::string file = app.out.substr(at + mark.size(), app.out.find('\n', at) - at - mark.size());
  EXPECT_EQ(file.rfind("C:\\Users\\User\\AppData\\Local\\Temp\\qv", 0), 0u) << file;
  auto listed = Run({"reg", "query", "HKCU\\Software\\QV\\QV Office MFP C4500\\TempFile"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(file), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("REG_BINARY"), std::string::npos) << listed.out;

  // Printing preferences keep their settings elsewhere: no file.
  auto preferences = Run({"ui", "sheet", kPrinter, "--do", "ok"});
  ASSERT_EQ(preferences.status, 0) << preferences.err;
  EXPECT_EQ(preferences.out.find(mark), std::string::npos) << preferences.out;
}

TEST_F(UiSheetCliTest, WithoutARegSubKeyTheFilesAreListedUnderTheUndefinedKey) {
  Install("*RegSubKey: \"QV\\QV Office MFP C4500\"\r\n", "");
  auto app = Run({"ui", "sheet", kPrinter, "--from", "app", "--do", "ok"});
  ASSERT_EQ(app.status, 0) << app.err;
  auto listed = Run({"reg", "query", "HKCU\\Software\\Undefined\\Print Driver Data\\TempFile"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\\qv"), std::string::npos) << listed.out;
}

TEST_F(UiSheetCliTest, ALayoutWithoutDocumentTabsOpensASheetWithoutPages) {
  Install("    *Tab: TAB_T013_Basic\r\n    {\r\n        *Dialog: DLG_D029_About\r\n"
          "        *Dialog: DLG_D050_JobNotification\r\n    }\r\n"
          "    *Tab: TAB_T003_PaperOutput\r\n    {\r\n        *Dialog: DLG_D066_AdvancedTraySelection\r\n"
          "        *PropSheet: DLG_D090_ColorSettings\r\n        {\r\n"
          "            *PropPage: CTAB_C002_ProFileSettings\r\n            *PropPage: CTAB_C004_EdgeErase\r\n"
          "        }\r\n    }\r\n"
          "    *Tab: TAB_T004_Finishing\r\n    *Tab: TAB_T006_LayoutWatermark\r\n    {\r\n"
          "        *Dialog: DLG_D016_BookletCreation\r\n        *Dialog: DLG_D026_EditWatermark\r\n    }\r\n"
          "    *Tab: TAB_T017_ImageSettings\r\n    {\r\n        *Dialog: DLG_D049_ImageSettings\r\n"
          "        *Dialog: DLG_D023_TonerDensity\r\n        *Dialog: DLG_D022_ColorCorrection\r\n    }\r\n"
          "    *Tab: TAB_T005_Graphics\r\n    *Tab: TAB_T012_Fax\r\n    *Tab: TAB_T007_Advanced\r\n"
          "    *Tab: TAB_T010_SpecialPages\r\n    {\r\n        *Dialog: DLG_D035_AddCovers\r\n"
          "        *Dialog: DLG_D036_AddInserts\r\n        *Dialog: DLG_D037_AddExceptions\r\n    }\r\n"
          "    *Tab: TAB_T014_WatermarkForm\r\n",
          "");
  auto sheet = Run({"ui", "sheet", kPrinter});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(Section(sheet.out, "pages added:"), "  none\n");
  EXPECT_NE(sheet.out.find("  DocumentPropertySheets INIT S_OK Result=0\n"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("answer -1\n"), std::string::npos) << sheet.out;
}

TEST_F(UiSheetCliTest, AHierarchyTabWithoutDefinitionIsLeftOut) {
  Install("    *Tab: TAB_T003_PaperOutput\r\n", "    *Tab: TAB_T098_Undefined\r\n    *Tab: TAB_T003_PaperOutput\r\n");
  auto sheet = Run({"ui", "sheet", kPrinter});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(TreeHead(Section(sheet.out, "pages added:")),
            "  page 1 dwSize=56 dwFlags=0x4008 template=qvres.dll:110 title=Basic actctx=1\n"
            "  page 2 dwSize=56 dwFlags=0x4008 template=qvres.dll:146 title=Paper/Output actctx=2\n"
            "  page 3 dwSize=56 dwFlags=0x4008 template=qvres.dll:112 title=Finishing actctx=3\n"
            "  page 4 dwSize=56 dwFlags=0x4008 template=qvres.dll:142 title=Layout/Watermark actctx=4\n"
            "  page 5 dwSize=56 dwFlags=0x4008 template=qvres.dll:147 title=Image Settings actctx=5\n"
            "  page 6 dwSize=56 dwFlags=0x4008 template=qvres.dll:143 title=Graphics actctx=6\n"
            "  page 7 dwSize=56 dwFlags=0x4008 template=qvres.dll:134 title=Fax actctx=7\n" +
                std::string(kTreePage) + kSpecialPagesPage);
}

// With the support log switched on for the document sheet, its calls are traced and a hierarchy
// tab without definition says why it is missing.
TEST_F(UiSheetCliTest, TheSupportLogTracesTheDocumentSheetAndSaysWhyATabIsMissing) {
  Install("    *Tab: TAB_T003_PaperOutput\r\n", "    *Tab: TAB_T098_Undefined\r\n    *Tab: TAB_T003_PaperOutput\r\n");
  const auto cfg = root_ / "drive_c/Windows/System32/spool/drivers/W32X86/3/qvsample.cfg";
  std::string text = qvhost::test::ReadAll(cfg);
  const auto at = text.find("Log=0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "Log=0x04000000");
  std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
  auto sheet = Run({"ui", "sheet", kPrinter});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const std::string log = qvhost::test::ReadAll(root_ / "drive_c/DEBUG_LOG/DEBUG_LOG.txt");
  EXPECT_NE(log.find("<IOemUI::DocumentPropertySheets> in"), std::string::npos) << log;
  EXPECT_NE(log.find("<IOemUI::DocumentPropertySheets> out"), std::string::npos) << log;
  EXPECT_NE(log.find("CPropSheet::BuildTabs TAB_T098_Undefined failed: CLayoutHandler::GetLayoutTypeID()"),
            std::string::npos)
      << log;
}

// A tab whose layout names no template is added, and the sheet leaves it out when it opens; the
// output says so beside the pages added.
TEST_F(UiSheetCliTest, ATabWithoutTemplateIsLeftOutWhenTheSheetOpens) {
  Install("*Tab: TAB_T013_Basic\r\n{\r\n    *Resource: DLG.110\r\n", "*Tab: TAB_T013_Basic\r\n{\r\n");
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(TreeHead(Section(sheet.out, "pages added:")),
            "  page 1 dwSize=56 dwFlags=0x4008 template=?: title=Basic actctx=1\n"
            "  page 2 dwSize=56 dwFlags=0x4008 template=qvres.dll:146 title=Paper/Output actctx=2\n"
            "  page 3 dwSize=56 dwFlags=0x4008 template=qvres.dll:112 title=Finishing actctx=3\n"
            "  page 4 dwSize=56 dwFlags=0x4008 template=qvres.dll:142 title=Layout/Watermark actctx=4\n"
            "  page 5 dwSize=56 dwFlags=0x4008 template=qvres.dll:147 title=Image Settings actctx=5\n"
            "  page 6 dwSize=56 dwFlags=0x4008 template=qvres.dll:143 title=Graphics actctx=6\n"
            "  page 7 dwSize=56 dwFlags=0x4008 template=qvres.dll:134 title=Fax actctx=7\n" +
                std::string(kTreePage) + kSpecialPagesPage +
                "  page 1 left out: its template does not load\n");
  EXPECT_NE(sheet.out.find("  DocumentPropertySheets SET_RESULT S_OK Result=0\n"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("answer 1\n"), std::string::npos) << sheet.out;
}

TEST_F(UiSheetCliTest, TheSheetParametersCarryWhoOpenedItAndThePermission) {
  Install();
  struct Case {
    std::vector<std::string> options;
    const char* line;
  } cases[] = {
      {{}, "plug-in sheet added flags=0x00000040"},
      {{"--no-permission"}, "plug-in sheet added flags=0x00000060"},
      {{"--from", "app"}, "plug-in sheet added flags=0x00000000"},
      {{"--from", "app", "--no-permission"}, "plug-in sheet added flags=0x00000020"},
      {{"--device"}, "plug-in sheet added flags=0x00000000"},
      {{"--device", "--no-permission"}, "plug-in sheet added flags=0x00000001"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"ui", "sheet", kPrinter};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto sheet = Run(args);
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(sheet.out.find(std::string("  ") + c.line + "\n"), std::string::npos) << c.line << "\n" << sheet.out;
  }
}

TEST_F(UiSheetCliTest, BadRequestsAreRefused) {
  Install();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"ui", "sheet", kPrinter, "--from", "web"}, "--from is \"preferences\" or \"app\""},
      {{"ui", "sheet", kPrinter, "--device", "--from", "app"}, "--from app opens a document sheet"},
      {{"ui", "sheet", kPrinter, "--do", "ok|cancel"}, "--do takes the steps of one window"},
      {{"ui", "sheet", kPrinter, "--do", "jump:#3"}, "\"jump:#3\": unknown step; the steps: click:ITEM, press:ITEM"},
      {{"ui", "sheet", "No Such Printer"}, "No Such Printer"},
  };
  for (const Case& c : cases) {
    auto run = Run(c.args);
    EXPECT_NE(run.status, 0) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

}  // namespace

namespace {

class UiSheetButtonsCliTest : public UiSheetCliTest {};

// The Basic tab's reset button puts the page's features back to their defaults; OK keeps them.
TEST_F(UiSheetButtonsCliTest, TheDefaultsButtonResetsThePage) {
  Install();
  // One feature the core driver keeps, one of the public DEVMODE.
  ASSERT_EQ(Run({"model", "set", kPrinter, "Duplex=DuplexShortEdge", "Copies=3"}).status, 0);
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "click:Defaults;ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(sheet.out.find("steps:\n  click:Defaults done\n  ok done\n"), std::string::npos) << sheet.out;
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find("feature Duplex\tDuplex\tcurrent=DuplexLongEdge\tdefault=DuplexLongEdge"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("feature Copies\tCopies\tcurrent=1\t"), std::string::npos) << shown.out;
}

// A button whose feature opens a dialog shows the suffix string and runs the dialog's modal loop.
TEST_F(UiSheetButtonsCliTest, TheAboutButtonOpensItsDialog) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "click:About...;ok", "--dialog", "ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  // The dialog's own steps come first: they ran inside the click.
  EXPECT_NE(sheet.out.find("steps:\n  ok done\n  click:About... done\n  ok done\nanswer 1\n"), std::string::npos)
      << sheet.out;
  EXPECT_EQ(sheet.out.find("not used"), std::string::npos) << "the dialog took its steps: " << sheet.out;
}

// The About dialog's texts as the printer's language names them, and the pictures of the dialog
// and of the page as each ended; a later sheet without --png writes none.
TEST_F(UiSheetButtonsCliTest, TheAboutDialogShowsItsTextsAndItsPicture) {
  Install();
  ASSERT_EQ(Run({"settings", "set", kPrinter, "PDLKind=PCL"}).status, 0);
  const auto folder = dir_.Path() / "pictures";
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "click:About...;ok", "--dialog", "ok", "--controls", "--png",
                    folder.string()});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_EQ(Section(sheet.out, "pictures:"), "  DLG_D029_About.png\n  TAB_T013_Basic.png\n") << sheet.out;
  for (const char* name : {"DLG_D029_About.png", "TAB_T013_Basic.png"})
    EXPECT_EQ(qvhost::test::ReadAll(folder / name).substr(0, 4), "\x89PNG") << name;
  const std::string controls = Section(sheet.out, "controls:");
  for (const char* record : {
           "DLG_D029_About TXT_D029_AboutModelName CStaticText_VersionInfo About #3801: 3801 Static "
           "\"QV Office MFP C4500 LCT PCL\"",
           "DLG_D029_About TXT_D029_VersionInfo CStaticText_VersionInfo About #3802: 3802 Static "
           "\"QV Printer Driver\\nVersion 1.4.0.95 (language 1033, host 2) for the QV Office MFP series\"",
           "DLG_D029_About TXT_D029_CommentInfo CStaticText_VersionInfo About #3807: 3807 Static \"\"",
           "DLG_D029_About TXT_D029_CopyRightInfo CStaticText_VersionInfo About #3805: 3805 Static "
           "\"\\n\\nCopyright (C) QV Office Systems. Sample driver for tests and demonstrations.\"",
       })
    EXPECT_NE(controls.find(record), std::string::npos) << record << "\n" << controls;

  std::filesystem::remove_all(folder);
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--do", "click:About...;ok", "--dialog", "ok"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A menu name the layout lacks: the click does nothing, and the sheet goes on.
TEST_F(UiSheetButtonsCliTest, AMenuButtonWhoseMenuTheLayoutLacksDoesNothing) {
  Install("*Target: MN_T013_QuickSettings", "*Target: MN_T013_Missing");
  ASSERT_EQ(Run({"model", "set", kPrinter, "Copies=3"}).status, 0);
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "click:Quick Settings...;ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(sheet.out.find("steps:\n  click:Quick Settings... done\n  ok done\nanswer 1\n"), std::string::npos)
      << sheet.out;
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find("feature Copies\tCopies\tcurrent=3\t"), std::string::npos) << shown.out;
}

}  // namespace

// The advanced tab is an option tree: a choice in it goes through the plug-in into the settings
// kept at OK, an extension check box toggles its feature; a read-only sheet refuses every choice
// but still opens dialogs from buttons.
TEST_F(UiSheetCliTest, TheAdvancedTabsChoicesReachTheKeptSettings) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do",
                    "page:Advanced;tree:Document Options/Graphics/Resolution=1200 dpi;ecb:Document Options/Graphics/Color Mode;ok", "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(TreeHead(Section(sheet.out, "pages added:")).find(kTreePage), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("  page 8 \"Advanced\" option tree current\n"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("\"Resolution\" combobox sel 1 \"1200 dpi\""), std::string::npos) << sheet.out;
  // The toner-save extension was checked when handed over (flags 0x4C) and is cleared by the toggle.
  EXPECT_NE(sheet.out.find("ecb \"Toner Save\" unchecked"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("  tree:Document Options/Graphics/Resolution=1200 dpi done\n  ecb:Document Options/Graphics/Color Mode done\n  ok done\n"
                           "answer 1\n"),
            std::string::npos)
      << sheet.out;
  auto model = Run({"model", "show", kPrinter});
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_NE(model.out.find("feature Resolution\tResolution\tcurrent=DPI1200\t"), std::string::npos) << model.out;

  // Without permission the tree's settings cannot change (the failed step ends the script), while
  // the About button still works.
  auto locked = Run({"ui", "sheet", kPrinter, "--no-permission", "--do",
                     "page:Advanced;tree:Document Options/Graphics/Resolution=600 dpi;cancel", "--dump"});
  EXPECT_EQ(locked.status, 2) << locked.err;
  EXPECT_NE(locked.out.find("  tree:Document Options/Graphics/Resolution=600 dpi failed: \"Document Options/Graphics/Resolution\" cannot be changed"),
            std::string::npos)
      << locked.out;
  EXPECT_NE(locked.out.find("\"Copies\" spin 1 range 1..999 disabled callback\n"), std::string::npos) << locked.out;
  EXPECT_NE(locked.out.find("\"About\" push button callback\n"), std::string::npos) << locked.out;
  auto about = Run({"ui", "sheet", kPrinter, "--no-permission", "--do", "page:Advanced;push:Document Options/About;cancel"});
  EXPECT_EQ(about.status, 0) << about.err;
  EXPECT_NE(about.out.find("  push:Document Options/About done\n"), std::string::npos) << about.out;
}

// The sample's combo boxes as a user meets them: a choice in the duplex box is listed with the box's
// record and reaches the model on OK; the job type's "Secure Print" opens its dialog, whose items are
// recorded as it ends; help of the paper box opens its topic owned by the desktop window.
TEST_F(UiSheetCliTest, ComboBoxChoicesReachTheModelAndTheirDialogs) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "select:#1018=Short Edge;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const std::string controls = Section(sheet.out, "controls:");
  // One record per layout item, as the description lists them (controls are made kind by kind).
  std::vector<std::string> basic;
  for (std::size_t at = 0; (at = controls.find("  TAB_T013_Basic ", at)) != std::string::npos; ++at) {
    const std::size_t name = at + 17;
    basic.push_back(controls.substr(name, controls.find(' ', name) - name));
  }
  // (A radio group's buttons follow it.)
  EXPECT_EQ(basic, (std::vector<std::string>{"BMP_T013_FinishingBitmap", "CMB_T013_PaperSize", "CMB_T013_InputBin",
                                             "SPN_T013_Copies", "TXT_T013_PaperSizeZoomInfo",
                                             "RBN_T013_Orientation", "RBN_T013_Orientation_Portrait",
                                             "RBN_T013_Orientation_Landscape", "CMB_T013_Duplex", "CMB_T013_JobType",
                                             "DTM_T013_DelayedPrintTime", "BTN_T013_About", "BMP_T013_Orientation",
                                             "BMP_T013_DuplexPicture",
                                             "BMP_T013_AboutPicture", "BTN_T013_Defaults", "BTN_T013_Help",
                                             "BTN_T013_QuickSettings", "BTN_T013_CustomForm",
                                             "BTN_T013_JobNotification",
                                             "BTN_T013_Accounting", "CMB_T013_SelectFavoriteName",
                                             "BTN_T013_InvokeEWS", "BTN_T013_SaveSetting", "BTN_T013_LoadSetting",
                                             "CMB_T013_OutputPaperSize", "CHK_T013_ApplicationZoom", "EDT_T013_SpecifyZoomValue",
                                             "BTN_T013_JobTypeSetup"}));
  EXPECT_NE(controls.find("  TAB_T013_Basic CMB_T013_Duplex CComboBox Duplex #1018: 1018 ComboBox \"Short Edge\" "),
            std::string::npos)
      << controls;
  EXPECT_NE(controls.find(" items \"Off\" \"Long Edge\" *\"Short Edge\""), std::string::npos) << controls;
  EXPECT_NE(controls.find("  TAB_T013_Basic CMB_T013_JobType CComboBox_JobType JobType #1028: 1028 ComboBox "
                          "\"Normal Print\" "),
            std::string::npos)
      << controls;
  EXPECT_NE(controls.find("  TAB_T013_Basic BTN_T013_JobTypeSetup CButton_JobType - #1021: 1021 Button \"Job Type...\" "
                          "111,257 90x23 hidden disabled"),
            std::string::npos)
      << "an item without a feature is hidden\n"
      << controls;
  EXPECT_NE(controls.find("  TAB_T013_Basic BTN_T013_JobNotification CButton OpenJobNotification #1023: 1023 Button "
                          "\"Job &Notification...\" 204,257 120x23 weight"),
            std::string::npos)
      << controls;
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find("feature Duplex\tDuplex\tcurrent=DuplexShortEdge\t"), std::string::npos) << shown.out;

  auto secure = Run({"ui", "sheet", kPrinter, "--do", "select:#1028=Secure Print;cancel", "--dialog", "cancel",
                     "--controls", "--dump"});
  ASSERT_EQ(secure.status, 0) << secure.err;
  const std::string records = Section(secure.out, "\ncontrols:");
  EXPECT_EQ(records.find("  DLG_D002_SecurePrint EDT_D002_SecurePrintUserID CEditBox_SecurePrintUserID "
                         "SecurePrintUserID #1070: 1070 Edit \"\" "),
            0u)
      << "the dialog ends before the sheet\n"
      << records;
  EXPECT_NE(records.find("  DLG_D002_SecurePrint EDT_D002_SecurePrintPasscode CEditBox_SecurePrintPasscode "
                         "SecurePrintPasscode #1072: 1072 Edit "),
            std::string::npos)
      << records;
  EXPECT_NE(Section(secure.out, "dialogs:").find("  dialog \"Secure Print\" answer 2\n"), std::string::npos)
      << secure.out;
  auto after = Run({"model", "show", kPrinter});
  EXPECT_NE(after.out.find("feature JobType\tJob Type\tcurrent=NormalPrint\t"), std::string::npos)
      << "the cancelled dialog put the job type back\n"
      << after.out;

  ASSERT_EQ(Run({"calls", "clear"}).status, 0);
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--do", "focus:#1010;f1;cancel"}).status, 0);
  auto calls = Run({"calls", "list"});
  EXPECT_NE(calls.out.find("\\qvsample.chm::2010\t65536\t"), std::string::npos) << "owned by the desktop window\n"
                                                                                  << calls.out;
}

// The quick-settings button's menu as the sheet prints it: the option lists with the current one
// checked, separators tidied, the paper sub-menu and the About item with its suffix; a choice goes
// through the rules into the settings, a choice no item holds picks nothing.
TEST_F(UiSheetCliTest, MenusShowWhatTheUserSawAndChose) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "menu:Short Edge;click:Quick Settings...;ok"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const std::size_t menus = sheet.out.find("\nmenus:\n  menu 1: chose 4 \"Short Edge\"\n    2 Off\n    3 Long Edge [checked]\n"
                                           "    4 Short Edge\n    -\n    6 Portrait [checked]\n    7 Landscape\n    8 &Paper\n"
                                           "      9 A4\n");
  EXPECT_NE(menus, std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("\n    18 &About...\nsteps:\n"), std::string::npos) << sheet.out;
  auto shown = Run({"model", "show", kPrinter});
  EXPECT_NE(shown.out.find("feature Duplex\tDuplex\tcurrent=DuplexShortEdge"), std::string::npos) << shown.out;

  for (const char* answer : {"menu:999", "menu:none", "menu:-"}) {
    SCOPED_TRACE(answer);
    auto none = Run({"ui", "sheet", kPrinter, "--do", std::string(answer) + ";click:Quick Settings...;cancel"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("\nmenus:\n  menu 1: dismissed\n"), std::string::npos) << none.out;
  }
}

// The right-click menu of a control with a help topic: its help item opens that topic; a control
// without a topic opens no menu.
TEST_F(UiSheetCliTest, TheContextMenuOffersTheControlsHelpTopic) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "menu:Help;rclick:#1010;menu:Help;rclick:#1012;cancel"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("\nmenus:\n  menu 1: chose 1 \"Help\"\n    1 &Help\n    -\n    3 &Version Information\nsteps:\n"),
            std::string::npos)
      << sheet.out;
  auto calls = Run({"calls", "list"});
  std::vector<std::string> help;
  for (const auto& line : qvhost::test::Lines(calls.out))
    if (line.rfind("HtmlHelpW\t", 0) == 0) help.push_back(line);
  ASSERT_EQ(help.size(), 1u) << calls.out;
  EXPECT_NE(help[0].find("\\qvsample.chm::2010\t"), std::string::npos) << help[0];
}

// The advanced paper selection: its tray list holds the trays with their paper, a tray chosen there
// reaches the model and the Paper/Output tab's summary names it.
TEST_F(UiSheetCliTest, TheAdvancedTraySelectionChoosesATrayTheSummaryNames) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;click:#1037;ok", "--dialog", "select:#1100=Tray 2;ok",
                    "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("DLG_D066_AdvancedTraySelection CMB_D066_InputBin CComboBox_InputBinAndPaperInfo InputBin "
                           "#1100: 1100 ComboBox \"Tray 2\""),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("items \"Auto Select\" \"Tray 1\" *\"Tray 2\" \"Manual Feed\""), std::string::npos)
      << sheet.out;
  // On a multifunction device the paper type has its own line only under automatic tray selection.
  EXPECT_NE(sheet.out.find("EDT_T003_PaperSummary CEditBox_PaperSummary PaperSize #1036: 1036 Edit \"Paper Size: "
                           "Letter\\r\\nPaper Tray: Tray 2\""),
            std::string::npos)
      << sheet.out;
  auto model = Run({"model", "show", kPrinter});
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_NE(model.out.find("feature InputBin\tPaper Source\tcurrent=Tray2\t"), std::string::npos) << model.out;
}

// The paper summary box passes the focus on to the next item as it takes it.
TEST_F(UiSheetCliTest, TheSummaryBoxNeverKeepsTheFocus) {
  Install();
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;focus:#1036;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("  focus:#1036 done: the focus went on to #1152\n"), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("EDT_T003_PaperSummary CEditBox_PaperSummary PaperSize #1036: 1036 Edit"), std::string::npos)
      << sheet.out;
}
