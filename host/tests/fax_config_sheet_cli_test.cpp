// qvhost ui sheet on the installed sample printer: the fax tab and its open state, the tab papers
// with their number in the paper summary, the interposer among the trays, and the device sheet's
// configuration tab with the user-details dialog it resets.
#include <gtest/gtest.h>

#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";
constexpr const char* kOtherSettings = "tree:Document Options/Other Settings/";

class FaxConfigSheetCliTest : public qvhost::test::SamplePrinterCliTest {};

// The fax tab follows the Graphics tab; its resolution box is dimmed by the sample's rule unless the
// tab has said it is open. A tab paper shows its number from "Tab Number" in the summary.
TEST_F(FaxConfigSheetCliTest, TheFaxTabIsOpenWhileShownAndTabPapersCarryTheirNumber) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do",
                    "page:Advanced;" + std::string(kOtherSettings) +
                        "Tab Number=3;page:2;select:#1030=Tab Paper 2;page:Fax;ok",
                    "--controls", "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("  page 6 dwSize=56 dwFlags=0x4008 template=qvres.dll:143 title=Graphics actctx=6\n"
                           "  page 7 dwSize=56 dwFlags=0x4008 template=qvres.dll:134 title=Fax actctx=7\n"
                           "  page 8 option tree "),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("TAB_T012_Fax CMB_T012_FaxResolution CComboBox FaxResolution #1110: 1110 ComboBox \"Fine\" "
                           "126,13 240x17 weight 400 items \"Standard\" *\"Fine\" "),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("items \"Plain Paper\" \"Recycled Paper\" \"Thick Paper (106-220 g/m\xC2\xB2)\" \"Labels\" "
                           "\"Transparency\" \"Tab Paper 1\" *\"Tab Paper 2\" \"Tab Paper 3\" \"Tab Paper 4\""),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("EDT_T003_PaperSummary CEditBox_PaperSummary PaperSize #1036: 1036 Edit \"Paper Size: "
                           "Letter\\r\\nPaper Colour: Not Specified\\r\\nPaper Type: Tab Paper 2(3)\""),
            std::string::npos)
      << sheet.out;
  EXPECT_EQ(sheet.out.find("failed"), std::string::npos) << sheet.out;
  auto model = Run({"model", "show", kPrinter});
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_NE(model.out.find("feature PaperType\tPaper Type\tcurrent=Tab2\t"), std::string::npos) << model.out;

  // The interposer is a tray of its own: the tray list offers it, and a cover fed from it names the
  // interposer's paper only when that is tab stock.
  struct Case {
    const char* interposerPaper;
    const char* coverLine;
  };
  const Case cases[] = {{"Other Paper", "Front Cover: Interposer\""},
                        {"Tab Stock", "Front Cover: Interposer, Tab Stock\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interposerPaper);
    auto tray = Run({"ui", "sheet", kPrinter, "--do",
                     "page:Advanced;" + std::string(kOtherSettings) + "Front Cover=On;" + kOtherSettings +
                         "Front Cover Tray=Interposer;" + kOtherSettings + "Interposer Paper Type=" +
                         c.interposerPaper + ";page:2;click:#1037;ok",
                     "--dialog", "select:#1100=Interposer;ok", "--controls"});
    ASSERT_EQ(tray.status, 0) << tray.err;
    EXPECT_NE(tray.out.find("DLG_D066_AdvancedTraySelection CMB_D066_InputBin CComboBox_InputBinAndPaperInfo InputBin "
                            "#1100: 1100 ComboBox \"Interposer\""),
              std::string::npos)
        << tray.out;
    EXPECT_NE(tray.out.find("items \"Auto Select\" \"Tray 1\" \"Tray 2\" \"Manual Feed\" \"By Paper Size\" *\"Interposer\""),
              std::string::npos)
        << tray.out;
    EXPECT_NE(tray.out.find("\\r\\nPaper Tray: Interposer\\r\\n" + std::string(c.coverLine)), std::string::npos)
        << tray.out;
  }
  model = Run({"model", "show", kPrinter});
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_NE(model.out.find("feature InputBin\tPaper Source\tcurrent=Interposer\t"), std::string::npos) << model.out;
}

// The device sheet opens on the configuration tab; a switch chosen there is kept with the printer.
// The user-details dialog it resets is a layout of its own with the two pop-up texts.
TEST_F(FaxConfigSheetCliTest, TheConfigurationTabLeadsTheDeviceSheetAndKeepsItsSwitches) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--device", "--do", "select:#1112=True;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("pages added:\n"
                           "  page 1 dwSize=56 dwFlags=0x4008 template=qvres.dll:135 title=Configuration actctx=1\n"
                           "  page 2 dwSize=56 dwFlags=0x4008 template=qvres.dll:113 title=Device Options actctx=2\n"),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("TAB_T001_Configuration CMB_T001_DisplayPreviousAccountSettings_Admin CComboBox "
                           "DisplayPreviousAccountSettings_Admin #1112: 1112 ComboBox \"True\" "),
            std::string::npos)
      << sheet.out;
  EXPECT_NE(sheet.out.find("TAB_T001_Configuration CMB_T001_DisplayPreviousAccountSettings_User CComboBox "
                           "DisplayPreviousAccountSettings_User #1114: 1114 ComboBox \"False\" "),
            std::string::npos)
      << sheet.out;
  auto settings = Run({"settings", "show", kPrinter});
  ASSERT_EQ(settings.status, 0) << settings.err;
  EXPECT_NE(settings.out.find("feature DisplayPreviousAccountSettings_Admin\tstore 1\tvalue=True\t"), std::string::npos)
      << settings.out;
  EXPECT_NE(settings.out.find("feature DisplayPreviousAccountSettings_User\tstore 1\tvalue=False\t"), std::string::npos)
      << settings.out;

  auto layout = Run({"ui", "layout", kPrinter, "DLG_D030_EnterUserDetails"});
  ASSERT_EQ(layout.status, 0) << layout.err;
  EXPECT_NE(layout.out.find("resource Resource qvres.dll 133\n"), std::string::npos) << layout.out;
  EXPECT_NE(layout.out.find("  EDT_D030_JobOwnerName_Popup\ttype 12\tfeature JobOwnerName_Popup\n"
                            "  EDT_D030_BillingID_Popup\ttype 12\tfeature BillingID_Popup\n"),
            std::string::npos)
      << layout.out;
}

}  // namespace
