// qvhost adc: the pretend device edited and printed, and requests as the dialog's button, the
// status button and the settings exchange make them, over the installed sample printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class AdcCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  std::string Out(const std::vector<std::string>& args) {
    const auto run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  static bool Has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
  }
};

TEST_F(AdcCliTest, DeviceAnswersBecomeSettings) {
  const std::string device =
      Out({"adc", "device", "--clear", "device.address=192.0.2.30", "int.FinisherType=5", "bool.FinisherFolder=1",
           "bool.InTrayEx2HCF=1", "--tray", "1=297000,420000,customPaper3(Glossy A),custom2(Sky)"});
  EXPECT_TRUE(Has(device, "attribute FinisherType int 5 code 0")) << device;
  EXPECT_TRUE(Has(device, "trays code 0 count 2")) << device;
  EXPECT_TRUE(Has(device, "tray 1 297000x420000 type \"customPaper3(Glossy A)\" colour \"custom2(Sky)\" code 0"))
      << device;

  const std::string run = Out({"adc", "run", kPrinter, "--mode", "1"});
  for (const char* line : {"result 0", "address \"192.0.2.30\"", "changed Finisher \"None\" -> \"DFinisherFold\"",
                           "changed TrayComposition \"1Tray\" -> \"4TrayHC\"",
                           "changed PaperType_Tray2 \"Plain\" -> \"Custom_PaperType03\"",
                           "changed Custom_PaperType03_CustomName \"\" -> \"Glossy A\"",
                           "changed CapsPapersChanged \"Off\" -> \"On\""})
    EXPECT_TRUE(Has(run, line)) << line << "\n" << run;
  EXPECT_TRUE(Has(run, "changed PaperType_Tray1 \"Plain\" -> \"None\"")) << "device tray 0 is an empty tray\n" << run;
  EXPECT_TRUE(Has(run, "changed PaperColor_Tray1 \"White\" -> \"*Undefined\"")) << run;

  EXPECT_TRUE(Has(Out({"adc", "run", kPrinter, "--mode", "2"}), "url http://192.0.2.30/"));
  const std::string elsewhere =
      Out({"adc", "run", kPrinter, "--mode", "3", "--address", "192.0.2.99", "--community", "public"});
  EXPECT_TRUE(Has(elsewhere, "result 16")) << elsewhere;
  EXPECT_EQ(elsewhere.find("changed"), std::string::npos) << elsewhere;

}

TEST_F(AdcCliTest, BadDeviceLinesAreNamed) {
  auto bad = Run({"adc", "device", "int.FinisherType=five"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("[int] FinisherType"), std::string::npos) << bad.err;
  ASSERT_EQ(Run({"adc", "device", "--clear"}).status, 0);
  {
    std::ofstream file(root_ / "drive_c" / "ProgramData" / "QV" / "qvadc-device.ini", std::ios::trunc);
    file << "[device]\nreachable=maybe\n";
  }
  bad = Run({"adc", "device"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 2: [device] reachable"), std::string::npos) << bad.err;
  const std::string run = Out({"adc", "run", kPrinter, "--mode", "1"});
  EXPECT_TRUE(Has(run, "result 16")) << "a device described wrongly does not answer\n" << run;
}

}  // namespace
