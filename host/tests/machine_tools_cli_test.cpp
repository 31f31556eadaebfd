// qvhost machine tools: the outside tools installed and registered, and every outside library
// loaded by the name its user finds and run through a short sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

constexpr const char* kPrinter = "QV Office MFP C4500";

class MachineToolsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  std::string LastLine(const qvhost::test::RunResult& result) {
    auto lines = Lines(result.out);
    return lines.empty() ? std::string() : lines.back();
  }
};

TEST_F(MachineToolsCliTest, InstallAllThenCheckAllEndsWithEightOkLines) {
  auto list = Run({"machine", "tools", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(Lines(list.out), (std::vector<std::string>{"marking\tnot installed", "monitor\tnot installed",
                                                       "accounting\tnot installed"}));
  auto install = Run({"machine", "tools", "install", "all", "--printer", kPrinter});
  ASSERT_EQ(install.status, 0) << install.err;
  list = Run({"machine", "tools", "list"});
  EXPECT_EQ(Lines(list.out),
            (std::vector<std::string>{"marking\tC:\\Program Files\\KORVANEL\\Sigmark Basic\\qvkrw.dll",
                                      "monitor\tC:\\Program Files\\KORVANEL\\Tallyglass\\Dorrik32.dll",
                                      "accounting\tC:\\Program Files\\KORVANEL\\Accounting\\qvacct.dll"}));

  // The job monitor is found through the user's key.
  auto monitorKey = Run({"reg", "query", "HKCU\\SOFTWARE\\KORVANEL\\Tallyglass\\Tallyg"});
  EXPECT_EQ(Lines(monitorKey.out),
            (std::vector<std::string>{"InstallDir\tREG_SZ\tC:\\Program Files\\KORVANEL\\Tallyglass\\"}));

  auto check = Run({"machine", "tools", "check", "all"});
  ASSERT_EQ(check.status, 0) << check.out << check.err;
  std::vector<std::string> outcomes;
  for (const auto& line : Lines(check.out))
    if (line.find('\t') == std::string::npos) outcomes.push_back(line);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"colour ok", "compression ok", "adc ok", "fax ok", "owner ok",
                                                "marking ok", "monitor ok", "accounting ok"}));
  EXPECT_NE(check.out.find("marking\tPRINTERS\tregistered\n"), std::string::npos) << "the only printer is checked";
  EXPECT_NE(check.out.find("adc\tQVZADC_GetValueString\t0 192.0.2.20\n"), std::string::npos)
      << "the sample's qvadc.ini answers";

  // Every call of every library was recorded.
  auto calls = Run({"calls", "list"});
  for (const char* expected : {"TAV_ColorConvert32\t0\t0\t1\tqvtavif.dll\t", "qvcmp_GetBitmap\t0\t0\t1\tqvmmr.dll\t",
                               "QVZADC_CloseDevice\t0\t0\t1\tqvadc.dll\t", "StartDocFaxEx\t0\t0\t1\tqvfax.dll\t",
                               "DHGetQJCLStringOfNup\t0\t1\t1\tqvdh.dll\tpages=2", "QVKRW_AddKR\t0\t1\t1\tqvkrw.dll\t",
                               "Dorrik_SetW\t0\t1\t1\tDorrik32.dll\t", "Ask\t0\t1\t1\tqvacct.dll\t"})
    EXPECT_NE(calls.out.find(expected), std::string::npos) << expected;
  EXPECT_NE(calls.out.find("document=\"check\""), std::string::npos) << "record B read through its token";
}

TEST_F(MachineToolsCliTest, FaultsNameTheEntryThatFailed) {
  ASSERT_EQ(Run({"machine", "tools", "install", "all"}).status, 0);
  struct Case {
    std::string knob, library, last;
  };
  const Case cases[] = {
      {"standin.qvtavif.fail=TAV_LoadTAV32=0", "colour", "colour failed at TAV_LoadTAV32"},
      {"fault.getprocaddress=qvmmr.dll:qvcmp_GetBitmap", "compression", "compression failed at qvcmp_GetBitmap"},
      {"standin.qvadc.profile=C:\\nowhere\\device.ini", "adc",
       "adc failed at QVZADC_OpenDevice: knob standin.qvadc.profile (C:\\nowhere\\device.ini): cannot be read"},
      {"standin.qvfax.send=Ann", "fax",
       "fax failed at StartDocFaxEx: knob standin.qvfax.send: expected cancel or NAME:NUMBER;..., got \"Ann\""},
      {"standin.dorrik.fail=Dorrik_SetW#1=0", "monitor", "monitor failed at Dorrik_SetW"},
      {"standin.qvacct.fail=Ask=-2147467259", "accounting", "accounting failed at Ask"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"machine", "set", c.knob}).status, 0) << c.knob;
    auto check = Run({"machine", "tools", "check", c.library});
    EXPECT_EQ(check.status, 1) << c.knob;
    EXPECT_EQ(LastLine(check), c.last) << c.knob;
    EXPECT_EQ(check.err, "error: 1 check failed\n") << c.knob;
    ASSERT_EQ(Run({"machine", "set", c.knob.substr(0, c.knob.find('=') + 1)}).status, 0);
    EXPECT_EQ(Run({"machine", "tools", "check", c.library}).status, 0) << c.knob << ": cleared again";
  }
  auto bad = Run({"machine", "set", "standin.qvmmr.fail=qvcmp_LoadCompress"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("standin.qvmmr.fail"), std::string::npos);
}

TEST_F(MachineToolsCliTest, MarkingRegistersTheDriverAndThePrinterName) {
  // A second printer on the same driver: its driver name is registered, its own name is not.
  ASSERT_EQ(Run({"printer", "add", "Office 2", "--driver", (SamplesBuildDir() / "driver").string(), "--driver-name",
                 kPrinter})
                .status,
            0);
  ASSERT_EQ(Run({"machine", "tools", "install", "marking", "--printer", kPrinter}).status, 0);
  const std::string key = "HKLM\\SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS";
  auto values = Run({"reg", "query", key});
  EXPECT_EQ(Lines(values.out), (std::vector<std::string>{"TYPE_1\tREG_SZ\tQV \"QV Office MFP C4500\""})) << values.err;
  EXPECT_EQ(Run({"machine", "tools", "check", "marking", "--printer", kPrinter}).status, 0);
  auto other = Run({"machine", "tools", "check", "marking", "--printer", "Office 2"});
  EXPECT_EQ(LastLine(other), "marking failed at PRINTERS");
  ASSERT_EQ(Run({"machine", "tools", "install", "marking", "--printer", "Office 2"}).status, 0);
  EXPECT_EQ(Run({"machine", "tools", "check", "marking", "--printer", "Office 2"}).status, 0);
  values = Run({"reg", "query", key});
  EXPECT_EQ(Lines(values.out), (std::vector<std::string>{"TYPE_1\tREG_SZ\tQV \"QV Office MFP C4500\"",
                                                         "TYPE_2\tREG_SZ\tQV \"Office 2\""}));
  EXPECT_EQ(Run({"machine", "tools", "check", "monitor"}).status, 1) << "not installed";
}

}  // namespace
