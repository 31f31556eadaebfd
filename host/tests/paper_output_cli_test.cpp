// The Paper/Output tab of the installed sample printer as a user reaches it: the finishing summary
// follows the model, the finisher picture shows the collation, and the device-link picture follows
// the device's state on each tick of its timer and starts the device's utility when clicked; the
// maker's logo takes its picture's size.
#include <gtest/gtest.h>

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
                .find("CEditBox_FinishingSummary StapleInMenu #1150: 1150 Edit \"On\" "),
            std::string::npos)
      << sheet.out;
  EXPECT_TRUE(Record(sheet.out, "BMP_T003_SelectFinishingA").ends_with(" bitmaps 10022")) << sheet.out;

  ASSERT_EQ(Run({"model", "set", kPrinter, "Collate=Off"}).status, 0);
  sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "EDT_T003_FinishingSummary").find(" Edit \"Off\" "), std::string::npos) << sheet.out;
  EXPECT_TRUE(Record(sheet.out, "BMP_T003_SelectFinishingA").ends_with(" bitmaps 10023")) << sheet.out;
}

// The maker's logo takes the size of its picture (420 x 47) wherever the template placed it.
TEST_F(PaperOutputCliTest, TheLogoTakesTheSizeOfItsPicture) {
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "BMP_T003_Corporation").find(" #1166: 1166 Static \"\" 12,377 420x47 "), std::string::npos)
      << sheet.out;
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

  // A value of another type counts as no answer.
  ASSERT_EQ(Run({"reg", "set", key, "BidiLink", "1"}).status, 0);
  sheet = Run({"ui", "sheet", kPrinter, "--do", "page:2;timer:#1158;cancel", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  EXPECT_NE(Record(sheet.out, "BMP_T003_BidiLink").find(" hidden disabled "), std::string::npos) << sheet.out;
}

}  // namespace
