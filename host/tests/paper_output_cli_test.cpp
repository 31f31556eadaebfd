// The Paper/Output tab of the installed sample printer as a user reaches it: the finishing summary
// follows the model, the finisher picture shows the collation, and the device-link picture follows
// the device's state on each tick of its timer and starts the device's utility when clicked; the
// maker's logo takes its picture's size.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

constexpr const char* kPrinter = "QV Office MFP C4500";
constexpr const char* kPage = "TAB_T003_PaperOutput";

class PaperOutputCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static std::string Record(const std::string& out, const std::string& item) {
    const std::string start = std::string("  ") + kPage + " " + item + " ";
    for (const auto& line : Lines(out))
      if (line.rfind(start, 0) == 0) return line;
    return "";
  }
  // The per-user "Printer Bidi" key the sheets made for the printer.
  std::string BidiKey() {
    for (const auto& line : Lines(Run({"reg", "export", "HKCU\\"}).out))
      if (line.ends_with("\\Printer Bidi")) return line;
    return "";
  }
};

TEST_F(PaperOutputCliTest, FinishingSummaryAndPictureFollowTheCollation) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(sheet.out.find("template=qvres.dll:146 title=Paper/Output"), std::string::npos) << sheet.out;
  EXPECT_NE(Record(sheet.out, "EDT_T003_FinishingSummary")
                .find("CEditBox_FinishingSummary StapleInMenu #1150: 1150 Edit \"Collated\" "),
            std::string::npos)
      << sheet.out;
  EXPECT_TRUE(Record(sheet.out, "BMP_T003_SelectFinishingA").ends_with(" bitmaps 10022")) << sheet.out;

  ASSERT_EQ(Run({"model", "set", kPrinter, "Collate=Off"}).status, 0);
  sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "EDT_T003_FinishingSummary").find(" Edit \"Uncollated\" "), std::string::npos) << sheet.out;
  EXPECT_TRUE(Record(sheet.out, "BMP_T003_SelectFinishingA").ends_with(" bitmaps 10023")) << sheet.out;
}

// The maker's logo takes the size of its picture (360 x 44) wherever the template placed it, and
// fits inside the tab (378 pixels wide).
TEST_F(PaperOutputCliTest, TheLogoTakesTheSizeOfItsPicture) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "BMP_T003_Corporation").find(" #1166: 1166 Static \"\" 12,380 360x44 "), std::string::npos)
      << sheet.out;
}

// The saved-settings row's Load button opens the load dialog, under a caption with one ellipsis.
TEST_F(PaperOutputCliTest, TheLoadButtonOpensTheLoadDialog) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;click:#1164;cancel", "--dialog", "cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "BTN_T003_LoadSetting").find(" Button \"&Load...\" "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("  DLG_D019_LoadSetting CMB_D019_LoadSettingName "), std::string::npos) << sheet.out;
}

// Choosing "On" for mail notification opens the e-mail confirmation its option names.
TEST_F(PaperOutputCliTest, MailNotificationOnOpensTheEMailConfirmation) {
  auto dialog = Run({"ui", "dialog", kPrinter, "DLG_D050_JobNotification", "--do", "select:#1060=On;ok", "--dialog",
                     "type:#1430=ann@example.com;click:#1"});
  ASSERT_EQ(dialog.status, 0) << dialog.err << dialog.out;
  EXPECT_NE(dialog.out.find("changed MailNotify \"Off\" -> \"On\""), std::string::npos) << dialog.out;
  EXPECT_NE(dialog.out.find("changed EMailAddress \"\" -> \"ann@example.com\""), std::string::npos) << dialog.out;
}

TEST_F(PaperOutputCliTest, LinkPictureFollowsTheDeviceOnEachTickAndStartsTheUtility) {
  // Until the device answered the picture stays hidden; a tick reads its state.
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;timer:#1158;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "BMP_T003_BidiLink").find(" hidden disabled "), std::string::npos) << sheet.out;
  const std::string key = BidiKey();
  ASSERT_FALSE(key.empty());

  ASSERT_EQ(Run({"reg", "set", "--type", "REG_DWORD", key, "BidiLink", "0x00000001"}).status, 0);
  Run({"calls", "clear"});
  sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;timer:#1158;click:#1158;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  const std::string shown = Record(sheet.out, "BMP_T003_BidiLink");
  EXPECT_NE(shown.find("CActionBitmap_BidiLink InvokeBidi #1158: 1158 Static "), std::string::npos) << sheet.out;
  EXPECT_EQ(shown.find("hidden"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("disabled"), std::string::npos) << shown;
  std::string shell;
  for (const auto& line : Lines(Run({"calls", "list"}).out))
    if (line.rfind("ShellExecuteW\t", 0) == 0) shell = line;
  EXPECT_TRUE(shell.ends_with("\\qvbidi.exe\t\"QV Office MFP C4500\" -u\t")) << shell;

  // A value of another type counts as no answer, even with the bytes of a 1.
  for (const char* type : {"REG_SZ", "REG_BINARY"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(Run({"reg", "set", "--type", type, key, "BidiLink", type == std::string("REG_SZ") ? "1" : "01000000"})
                  .status,
              0);
    sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;timer:#1158;cancel", "--controls"});
    ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    EXPECT_NE(Record(sheet.out, "BMP_T003_BidiLink").find(" hidden disabled "), std::string::npos) << sheet.out;
  }
}

// The Paper/Output tab's status button starts the device's utility for this printer; the Basic
// tab's web-page button opens the printer's page at the address the device gives.
TEST_F(PaperOutputCliTest, TheStatusButtonStartsTheUtilityAndTheWebPageButtonNeedsAnAddress) {
  const auto shellCalls = [&](const char* steps) {
    Run({"calls", "clear"});
    const auto sheet = Run({"ui", "sheet", kPrinter, "--do", steps});
    EXPECT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    std::vector<std::string> calls;
    for (const auto& line : Lines(Run({"calls", "list"}).out))
      if (line.rfind("ShellExecuteW\t", 0) == 0) calls.push_back(line);
    return calls;
  };
  const auto status = shellCalls("page:2;click:#1159;cancel");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_TRUE(status[0].ends_with("\\qvbidi.exe\t\"QV Office MFP C4500\" -u\t")) << status[0];
  // The sample's device (qvadc.ini beside the library) answers at 192.0.2.20.
  const auto page = shellCalls("click:#1098;cancel");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_NE(page[0].find("\thttp://192.0.2.20/\t"), std::string::npos) << page[0];
}

// With a coil-punch finisher on a QNT device the output lists and the saved setting's picture,
// title and buttons move up together; the paper lists above them stay.
TEST_F(PaperOutputCliTest, ACoilPunchFinisherMovesTheOutputAndSavedSettingControlsUp) {
  const char* moving[] = {"BMP_T003_Favorites",  "TXT_T003_Favorites",   "BTN_T003_SaveSetting",
                          "BTN_T003_EditSetting", "BTN_T003_LoadSetting", "CMB_T003_OutputColor",
                          "BMP_T003_OutputColor", "CMB_T003_OutputMethod"};
  const char* staying[] = {"CMB_T003_PaperType", "CMB_T003_OutputBin", "EDT_T003_FinishingSummary"};
  // The top of each item's window on the Paper/Output page.
  auto tops = [&](const std::vector<std::string>& settings) {
    std::vector<std::string> set = {"model", "set", kPrinter};
    set.insert(set.end(), settings.begin(), settings.end());
    EXPECT_EQ(Run(set).status, 0);
    const auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;cancel", "--controls"});
    EXPECT_EQ(sheet.status, 0) << sheet.err;
    // "... "TEXT" x,y WxH ..." in each record.
    const std::regex place(R"re(" (-?\d+),(-?\d+) \d+x\d+ )re");
    std::map<std::string, int> top;
    for (const auto& items : {std::span<const char* const>(moving), std::span<const char* const>(staying)})
      for (const char* item : items) {
        const std::string record = Record(sheet.out, item);
        std::smatch found;
        top[item] = std::regex_search(record, found, place) ? std::stoi(found[2]) : -1000;
      }
    return top;
  };
  const auto plain = tops({"PDLKind=QNT", "Finisher=Installed", "CoilPunch=False"});
  const auto coil = tops({"CoilPunch=True"});
  const int shift = plain.at("CMB_T003_OutputMethod") - coil.at("CMB_T003_OutputMethod");
  EXPECT_GT(shift, 0);
  for (const char* item : moving) EXPECT_EQ(plain.at(item) - coil.at(item), shift) << item;
  for (const char* item : staying) EXPECT_EQ(coil.at(item), plain.at(item)) << item;
  // Another device language moves nothing.
  EXPECT_EQ(tops({"PDLKind=PCL"}), plain);
}

}  // namespace
