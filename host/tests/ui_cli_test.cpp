// qvhost ui layout: the sample printer's settings sheets as the layout handler reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class UiCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  // Writes C:\valid.icm (a monitor profile's header) and C:\cmyk.icm (the same in CMYK); the valid header.
  std::string WriteProfiles() {
    const std::filesystem::path drive = machine().Root() / "drive_c";
    std::string header(132, '\0');
    header.replace(12, 4, "mntr");
    header.replace(16, 4, "RGB ");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, "acsp");
    std::string cmyk = header;
    cmyk.replace(16, 4, "CMYK");
    std::ofstream(drive / "valid.icm", std::ios::binary) << header;
    std::ofstream(drive / "cmyk.icm", std::ios::binary) << cmyk;
    return header;
  }
  static constexpr const char* kPrinter = "QV Office MFP C4500";
};

TEST_F(UiCliTest, ShowsOneLayoutWithItsReferencesAndItems) {
  const auto shown = Run({"ui", "layout", kPrinter, "TAB_T013_Basic"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "layout TAB_T013_Basic\n"
            "type 1\n"
            "level 1\n"
            "feature none\n"
            "features none\n"
            "resource Resource qvres.dll 110\n"
            "resource Title qvres.dll 1000\n"
            "resource Name qvres.dll 1200\n"
            "help-topic 1013\n"
            "children DLG_D029_About DLG_D050_JobNotification\n"
            "items in table order\n"
            "  RBN_T013_Orientation\ttype 15\tfeature Orientation\n"
            "  TXT_T013_PaperSizeZoomInfo\ttype 5\tfeature PaperSize\n"
            "  CMB_T013_PaperSize\ttype 9\tfeature PaperSize\n"
            "  CMB_T013_InputBin\ttype 9\tfeature InputBin\n"
            "  CMB_T013_Duplex\ttype 9\tfeature Duplex\n"
            "  CMB_T013_JobType\ttype 9\tfeature JobType\n"
            "  CMB_T013_SelectFavoriteName\ttype 9\tfeature FavoriteCurrentSelName\n"
            "  CMB_T013_OutputPaperSize\ttype 9\tfeature OutputPaperSize\n"
            "  EDT_T013_SpecifyZoomValue\ttype 12\tfeature SpecifyZoomValue\n"
            "  BTN_T013_About\ttype 14\tfeature About\n"
            "  BTN_T013_Defaults\ttype 14\tfeature Defaults\n"
            "  BTN_T013_Help\ttype 14\tfeature Help\n"
            "  BTN_T013_QuickSettings\ttype 14\tfeature QuickSettings\n"
            "  BTN_T013_CustomForm\ttype 14\tfeature OpenCustomForm\n"
            "  BTN_T013_JobNotification\ttype 14\tfeature OpenJobNotification\n"
            "  BTN_T013_Accounting\ttype 14\tfeature OpenAccounting\n"
            "  BTN_T013_InvokeEWS\ttype 14\tfeature PrinterWebPage\n"
            "  BTN_T013_SaveSetting\ttype 14\tfeature OpenSaveSetting\n"
            "  BTN_T013_LoadSetting\ttype 14\tfeature OpenLoadSetting\n"
            "  BTN_T013_JobTypeSetup\ttype 14\tfeature none\n"
            "  CHK_T013_ApplicationZoom\ttype 18\tfeature ApplicationZoom\n"
            "  SPN_T013_Copies\ttype 19\tfeature Copies\n"
            "  BMP_T013_FinishingBitmap\ttype 20\tfeature FinishingPreview\n"
            "  BMP_T013_Orientation\ttype 20\tfeature Orientation\n"
            "  BMP_T013_DuplexPicture\ttype 21\tfeature Duplex\n"
            "  BMP_T013_AboutPicture\ttype 21\tfeature About\n"
            "  DTM_T013_DelayedPrintTime\ttype 22\tfeature DelayedPrintTime\n"
            "items in document order BMP_T013_FinishingBitmap CMB_T013_PaperSize CMB_T013_InputBin SPN_T013_Copies "
            "TXT_T013_PaperSizeZoomInfo RBN_T013_Orientation "
            "CMB_T013_Duplex CMB_T013_JobType DTM_T013_DelayedPrintTime BTN_T013_About BMP_T013_Orientation BMP_T013_DuplexPicture "
            "BMP_T013_AboutPicture BTN_T013_Defaults BTN_T013_Help BTN_T013_QuickSettings BTN_T013_CustomForm "
            "BTN_T013_JobNotification BTN_T013_Accounting CMB_T013_SelectFavoriteName BTN_T013_InvokeEWS "
            "BTN_T013_SaveSetting BTN_T013_LoadSetting CMB_T013_OutputPaperSize CHK_T013_ApplicationZoom "
            "EDT_T013_SpecifyZoomValue BTN_T013_JobTypeSetup\n");

  // The button shows the passcode only while the job type is secure print, which is not the default.
  const auto button = Run({"ui", "layout", kPrinter, "BTN_T013_JobTypeSetup"});
  ASSERT_EQ(button.status, 0) << button.err;
  EXPECT_NE(button.out.find("level 2\nfeature none\nfeatures SecurePrintPasscode\n"), std::string::npos) << button.out;
}

TEST_F(UiCliTest, ShowsTheSheetsHierarchies) {
  const auto shown = Run({"ui", "layout", kPrinter});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "sheet DOCPROP\n"
            "  TAB_T013_Basic\n"
            "    DLG_D029_About\n"
            "    DLG_D050_JobNotification\n"
            "  TAB_T003_PaperOutput\n"
            "    DLG_D066_AdvancedTraySelection\n"
            "    DLG_D090_ColorSettings\n"
            "      CTAB_C002_ProFileSettings\n"
            "      CTAB_C004_EdgeErase\n"
            "  TAB_T004_Finishing\n"
            "  TAB_T006_LayoutWatermark\n"
            "    DLG_D016_BookletCreation\n"
            "    DLG_D026_EditWatermark\n"
            "  TAB_T017_ImageSettings\n"
            "    DLG_D049_ImageSettings\n"
            "    DLG_D023_TonerDensity\n"
            "    DLG_D022_ColorCorrection\n"
            "  TAB_T005_Graphics\n"
            "  TAB_T012_Fax\n"
            "  TAB_T007_Advanced\n"
            "  TAB_T010_SpecialPages\n"
            "    DLG_D035_AddCovers\n"
            "    DLG_D036_AddInserts\n"
            "    DLG_D037_AddExceptions\n"
            "  TAB_T014_WatermarkForm\n"
            "top-levels CTAB_C002_ProFileSettings CTAB_C004_EdgeErase DLG_D016_BookletCreation "
            "DLG_D022_ColorCorrection DLG_D023_TonerDensity "
            "DLG_D026_EditWatermark DLG_D029_About DLG_D035_AddCovers DLG_D036_AddInserts DLG_D037_AddExceptions "
            "DLG_D049_ImageSettings DLG_D050_JobNotification DLG_D066_AdvancedTraySelection DLG_D090_ColorSettings "
            "TAB_T003_PaperOutput TAB_T004_Finishing TAB_T005_Graphics TAB_T006_LayoutWatermark TAB_T007_Advanced "
            "TAB_T010_SpecialPages TAB_T012_Fax TAB_T013_Basic TAB_T014_WatermarkForm TAB_T017_ImageSettings\n"
            "sheet DEVPROP\n"
            "  TAB_T001_Configuration\n"
            "  TAB_T020_DeviceOptions\n"
            "  TAB_T008_AdvancedConfiguration\n"
            "top-levels TAB_T001_Configuration TAB_T008_AdvancedConfiguration TAB_T020_DeviceOptions\n");
  const auto device = Run({"ui", "layout", kPrinter, "DEVPROP"});
  ASSERT_EQ(device.status, 0) << device.err;
  EXPECT_EQ(device.out,
            "sheet DEVPROP\n  TAB_T001_Configuration\n  TAB_T020_DeviceOptions\n  TAB_T008_AdvancedConfiguration\n"
            "top-levels TAB_T001_Configuration TAB_T008_AdvancedConfiguration TAB_T020_DeviceOptions\n");
}

// A printer whose description names a layout twice in its hierarchy and holds a tree node inside a
// list box (named as an item of the list box, but not indexed).
TEST_F(UiCliTest, ShowsNestingAndItemsTheIndexLeavesOut) {
  qv::test::TempDir folder;
  const auto samples = SamplesBuildDir() / "driver";
  for (const char* file : {"qvsample.gpd", "qvsample_paper.gpi"})
    std::filesystem::copy_file(samples / file, folder.Path() / file);
  std::ofstream(folder.Path() / "layout.dxd") << "*LayoutHierarchy: DOCPROP\n{\n  *Tab: X\n  {\n    *Tab: X\n"
                                                 "    *Dialog: Z\n  }\n}\n"
                                                 "*Tab: X\n{\n  *ListBox: LST\n  {\n    *Node: ND_InLeaf\n"
                                                 "    *CheckBox: CHK_InLeaf\n  }\n}\n";
  ASSERT_EQ(Run({"printer", "add", "Own", "--driver", folder.Path().string()}).status, 0);

  const auto sheet = Run({"ui", "layout", "Own", "DOCPROP"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(sheet.out, "sheet DOCPROP\n  X\n    X\n    Z\ntop-levels X Z\n");

  const auto list = Run({"ui", "layout", "Own", "LST"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("items in table order\n"
                          "  ND_InLeaf\tnot indexed\n"
                          "  CHK_InLeaf\ttype 18\tfeature none\n"
                          "items in document order ND_InLeaf CHK_InLeaf\n"),
            std::string::npos)
      << list.out;
}

TEST_F(UiCliTest, UnknownLayoutsAndPrintersAreErrors) {
  const auto layout = Run({"ui", "layout", kPrinter, "TAB_T099_Missing"});
  EXPECT_NE(layout.status, 0);
  EXPECT_NE(layout.err.find("no layout \"TAB_T099_Missing\""), std::string::npos) << layout.err;
  EXPECT_TRUE(layout.out.empty());
  const auto printer = Run({"ui", "layout", "Nobody", "TAB_T013_Basic"});
  EXPECT_NE(printer.status, 0);
  EXPECT_NE(printer.err.find("Nobody"), std::string::npos) << printer.err;
}

}  // namespace

namespace {

// qvhost ui icc: one line per profile, refused files named by why, and a failing exit.
TEST_F(UiCliTest, IccChecksEachProfileAndFailsWhenOneIsRefused) {
  const std::string header = WriteProfiles();
  std::ofstream(machine().Root() / "drive_c" / "short.icm", std::ios::binary) << header.substr(0, 131);

  const auto valid = Run({"ui", "icc", kPrinter, "valid.icm"});
  EXPECT_EQ(valid.status, 0) << valid.err;
  EXPECT_EQ(valid.out, "valid.icm -> 1 valid acsp\n");

  const std::string tooLong = "C:\\" + std::string(198, 'a');
  const auto shown = Run({"ui", "icc", kPrinter, "valid.icm", "cmyk.icm", "short.icm", "C:\\gone.icm", tooLong});
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.out, "valid.icm -> 1 valid acsp\ncmyk.icm -> -6 colour space\nshort.icm -> -3 short\n"
                       "C:\\gone.icm -> -2 cannot open\n" + tooLong + " -> -10 path length 201 > 200\n");
  EXPECT_NE(shown.err.find("4 of 5 files refused"), std::string::npos) << shown.err;

  EXPECT_EQ(Run({"ui", "icc", kPrinter, "valid.icm", "--setting", "NoSuchSetting"}).status, 2);
}

// The colour settings' browse button: a refused CMYK profile is told once, then the valid one is
// stored for the printer; answers that run out end the browse instead of asking for ever.
TEST_F(UiCliTest, BrowsingForAMonitorProfileRefusesACmykFileAndStoresTheValidOne) {
  WriteProfiles();
  const auto refusals = [&] {
    int count = 0;
    for (const std::string& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.starts_with("MessageBoxW\t") && line.ends_with("\tProfile Refused")) ++count;
    return count;
  };
  const auto stored = [&](const char* feature) {
    const auto shown = Run({"model", "show", kPrinter, feature});
    for (const std::string& line : qvhost::test::Lines(shown.out))
      if (line.starts_with(std::string("feature\t") + feature + "\t")) return line;
    return shown.out + shown.err;
  };
  const std::vector<std::string> browse = {"ui",     "sheet", kPrinter, "--do", "page:2;click:#2110;ok", "--dialog",
                                           "click:#2112;click:#2115;ok"};

  ASSERT_EQ(Run({"machine", "set", "script.filedialog=C:\\cmyk.icm|C:\\valid.icm"}).status, 0);
  const auto shown = Run(browse);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(refusals(), 1);
  EXPECT_NE(stored("MonitorICCSetting").find("\tcurrent=C:\\valid.icm\t"), std::string::npos)
      << stored("MonitorICCSetting");
  EXPECT_NE(stored("ProfileMonitor").find("\tcurrent=FileName\t"), std::string::npos) << stored("ProfileMonitor");

  // A single refused answer: told once more, then the dialog cancels and the stored file stays.
  ASSERT_EQ(Run({"calls", "clear"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "script.filedialog=C:\\cmyk.icm"}).status, 0);
  ASSERT_EQ(Run(browse).status, 0);
  EXPECT_EQ(refusals(), 1);
  EXPECT_NE(stored("MonitorICCSetting").find("\tcurrent=C:\\valid.icm\t"), std::string::npos)
      << stored("MonitorICCSetting");
}

}  // namespace
