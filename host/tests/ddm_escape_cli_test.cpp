// qvhost ddm escape and sigmark: the settings exchange and the security-marking handler as a
// management application and a user reach them on the sample printer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

constexpr const char* kPrinter = "QV Office MFP C4500";

class DdmEscapeCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The step lines ("STEP -> RESULT") of an exchange's output.
  static std::vector<std::string> Steps(const std::string& out) {
    std::vector<std::string> steps;
    for (const auto& line : Lines(out))
      if (line.rfind("  ", 0) != 0) steps.push_back(line);
    return steps;
  }
};

TEST_F(DdmEscapeCliTest, AWatermarkSelectedThroughTheExchangeIsThePrintersAfterSave) {
  auto run = Run({"ddm", "escape", kPrinter, "open", "load", "size:values", "read:values", "wm:select:Draft", "save"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Steps(run.out), (std::vector<std::string>{"open -> 1", "load -> 1", "size:values -> 1",
                                                      "read:values -> 1", "wm:select:Draft -> 1", "save -> 1"}));
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3].rfind("  answer ", 0), 0u);
  EXPECT_NE(run.out.find("  value 0x0007 kind 1 size 4 1\n"), std::string::npos);  // portrait
  auto show = Run({"watermark", "show", kPrinter});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(Lines(show.out).at(0), "name \"Draft\"");
}

TEST_F(DdmEscapeCliTest, PrinterWideSettingsNeedTheFullSaveAndEveryBlockIsAnswered) {
  auto run = Run({"ddm", "escape", kPrinter, "--printer-wide", "open", "load", "load", "save", "margins:read:0",
                  "wm:delete:Nope", "read:pufc", "read:supported:4", "save:full"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"open -> 1", "load -> 1", "load -> -10", "save -> -10", "margins:read:0 -> 1",
                                      "  margins 42 42 42 42", "wm:delete:Nope -> -22", "read:pufc -> 1",
                                      "read:supported:4 -> 1", "  answer 0x0221", "  answer 0x0222",
                                      "  answer 0x0223", "  answer 0x0224", "save:full -> 1"}));
  // Without open, nothing is taken.
  run = Run({"ddm", "escape", kPrinter, "load"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out), std::vector<std::string>{"load -> not recognised"});
  run = Run({"ddm", "escape", kPrinter, "open", "frobnicate"});
  EXPECT_EQ(run.status, 2);
}

// The stores are written through the printer opened for the save, not through the device context's
// handle, which may only print: a second process reads them back. A change the handle cannot write
// fails the save instead of being dropped.
TEST_F(DdmEscapeCliTest, TheFullSaveWritesTheFontTableAndThePrinterWideMarking) {
  const std::string block = (root_.parent_path() / "marking.bin").string();
  std::ofstream(block, std::ios::binary) << "0123456789abcdef";
  auto run = Run({"ddm", "escape", kPrinter, "open", "load", "write:fonts:Arial=Courier (Printer)", "save"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Steps(run.out).back(), "save -> -10");
  run = Run({"ddm", "escape", kPrinter, "open", "load", "write:fonts:Arial=Courier (Printer)", "save:full"});
  EXPECT_EQ(Steps(run.out).back(), "save:full -> 1") << run.out;
  run = Run({"ddm", "escape", kPrinter, "--printer-wide", "open", "load", "write:krw:" + block, "save:full"});
  EXPECT_EQ(Steps(run.out).back(), "save:full -> 1") << run.out;

  run = Run({"ddm", "escape", kPrinter, "open", "load", "read:fonts"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  name \"Arial\" \"Courier (Printer)\"\n"), std::string::npos) << run.out;
  run = Run({"ddm", "escape", kPrinter, "--printer-wide", "open", "load", "read:krw"});
  EXPECT_NE(run.out.find("read:krw -> 1\n  bytes 16\n"), std::string::npos) << run.out;
  // A pair without a substitute is listed, and so are the pairs after it.
  run = Run({"ddm", "escape", kPrinter, "open", "load", "write:fonts:Arial=;Times New Roman=Courier (Printer)",
             "read:fonts"});
  EXPECT_NE(run.out.find("  name \"Arial\" \"\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  name \"Times New Roman\" \"Courier (Printer)\"\n"), std::string::npos) << run.out;
  // An unchanged table needs no write, so the user's own save still succeeds.
  run = Run({"ddm", "escape", kPrinter, "open", "load", "save"});
  EXPECT_EQ(Steps(run.out).back(), "save -> 1") << run.out;
}

// The device at the printer's own address answers and its options are stored at once; a device that
// does not answer changes nothing.
TEST_F(DdmEscapeCliTest, AutoConfigurationThroughTheExchangeStoresTheDevicesOptions) {
  auto run = Run({"ddm", "escape", kPrinter, "open", "load", "adc:192.0.2.99:public", "adc:192.0.2.20:public"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Steps(run.out), (std::vector<std::string>{"open -> 1", "load -> 1", "adc:192.0.2.99:public -> -10",
                                                      "adc:192.0.2.20:public -> 1"}));
  auto shown = Run({"model", "show", kPrinter, "Finisher"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("feature Finisher\tFinisher\tcurrent=CFinisher\t"), std::string::npos) << shown.out;
}

// The device library's own failure codes 1 to 7 reach the application as -27 to -33; none of them
// stores anything.
TEST_F(DdmEscapeCliTest, AutoConfigurationFailuresKeepTheirCode) {
  for (const auto& [code, answer] : std::vector<std::pair<int, std::string>>{{1, "-27"}, {2, "-28"}, {7, "-33"}}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(Run({"machine", "set", "standin.qvadc.fail=QVZADC_SelectDevice=" + std::to_string(code)}).status, 0);
    auto run = Run({"ddm", "escape", kPrinter, "open", "load", "adc:192.0.2.20:public"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Steps(run.out).back(), "adc:192.0.2.20:public -> " + answer);
  }
  auto shown = Run({"model", "show", kPrinter, "Finisher"});
  EXPECT_EQ(shown.out.find("current=CFinisher"), std::string::npos) << shown.out;
}

TEST_F(DdmEscapeCliTest, TheMarkingIsEnabledOnceItsLibraryIsInstalled) {
  auto status = Run({"sigmark", kPrinter, "status"});
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(Lines(status.out),
            std::vector<std::string>{"enabled no (the security-marking library is not installed)"});
  auto dialog = Run({"sigmark", kPrinter, "dialog"});
  EXPECT_NE(dialog.status, 0);
  ASSERT_EQ(Run({"machine", "tools", "install", "marking"}).status, 0);
  status = Run({"sigmark", kPrinter, "status"});
  EXPECT_EQ(Lines(status.out),
            std::vector<std::string>{"enabled yes (the library is installed and the driver registered)"});
  dialog = Run({"sigmark", kPrinter, "dialog"});
  ASSERT_EQ(dialog.status, 0) << dialog.err;
  EXPECT_EQ(Lines(dialog.out).at(1), "dialog -> 1");
  EXPECT_EQ(Lines(dialog.out).at(2), "Sigmark \"On\" block 16 bytes");
  auto check = Run({"sigmark", kPrinter, "check"});
  EXPECT_EQ(Lines(check.out).at(1), "check -> 1");
  auto apply = Run({"sigmark", kPrinter, "apply"});
  EXPECT_EQ(Lines(apply.out).at(1), "apply -> yes outputs 1");
}

}  // namespace
