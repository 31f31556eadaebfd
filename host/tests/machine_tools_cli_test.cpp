// qvhost machine tools: the outside tools installed and registered, and every outside library
// loaded by the name its user finds and run through a short sequence.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/machine/machine.h"

namespace {

using qvhost::test::Lines;

// Serves as a printer name after --printer and as a driver name after --driver-name, so a second
// printer can be put on the same driver.
constexpr const char* kPrinter = "QV Office MFP C4500";

// Adds helpers that read the report of a check and one that stores knobs directly. In the report,
// the steps of a check have tab-separated fields and the line that ends it has no tab.
class MachineToolsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  std::string LastLine(const qvhost::test::RunResult& result) {
    auto lines = Lines(result.out);
    // Without output the answer is an empty string, so the caller's comparison fails with a
    // message; back() on an empty list would be undefined.
    return lines.empty() ? std::string() : lines.back();
  }
  // The lines that end a check ("NAME ok", "NAME failed at ...").
  static std::vector<std::string> Outcomes(const std::string& out) {
    std::vector<std::string> outcomes;
    // For example, "marking\tPRINTERS\tregistered" has tabs and is dropped, while "marking ok" is
    // kept. The order of the report is kept too.
    for (const auto& line : Lines(out))
      if (line.find('\t') == std::string::npos) outcomes.push_back(line);
    return outcomes;
  }
  // Knobs written as another program would, without the checks of `machine set`.
  void SetKnobs(const std::map<std::string, std::string>& knobs) {
    qv::Machine& machine = qv::Machine::Open(root_);
    for (const auto& [name, value] : knobs) machine.SetKnob(name, value);
    // The machine is closed again before a test starts its next command. The reference taken from
    // Open must not be used after this.
    qv::Machine::Close();
  }
};

TEST_F(MachineToolsCliTest, InstallAllThenCheckAllEndsWithEightOkLines) {
  auto list = Run({"machine", "tools", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Only three tools can be installed, while `check all` reports on eight libraries: colour,
  // compression, adc, fax and owner do not appear in this list.
  EXPECT_EQ(Lines(list.out), (std::vector<std::string>{"marking\tnot installed", "monitor\tnot installed",
                                                       "accounting\tnot installed"}));
  // No --printer: the only printer is registered for marking.
  auto install = Run({"machine", "tools", "install", "all"});
  ASSERT_EQ(install.status, 0) << install.err;
  list = Run({"machine", "tools", "list"});
  // After the install the same three lines give the path of each library in place of "not
  // installed".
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
  // Compares the whole list, so a check that is left out, repeated or reported in another order
  // fails the test too.
  EXPECT_EQ(Outcomes(check.out), (std::vector<std::string>{"colour ok", "compression ok", "adc ok", "fax ok",
                                                           "owner ok", "marking ok", "monitor ok", "accounting ok"}));
  EXPECT_NE(check.out.find("marking\tPRINTERS\tregistered\n"), std::string::npos) << "the only printer is checked";
  EXPECT_NE(check.out.find("adc\tQVZADC_GetValueString\t0 192.0.2.20\n"), std::string::npos)
      << "the sample's qvadc.ini answers";

  // Every call of every library was recorded.
  auto calls = Run({"calls", "list"});
  // Most of these texts stop after the library's name and leave the rest of the line open. The one
  // for DHGetQJCLStringOfNup goes on to "pages=2", so that argument is checked as well.
  for (const char* expected :
       {"TAV_ColorConvert32\t0\t0\t1\tqvtavif.dll\t", "qvcmp_GetBitmap\t0\t0\t1\tqvmmr.dll\t",
        "QVZADC_CloseDevice\t0\t0\t1\tqvadc.dll\t", "StartDocFaxEx\t0\t0\t1\tqvfax.dll\t",
        "DHGetQJCLStringOfNup\t0\t1\t1\tqvdh.dll\tpages=2", "QVKRW_AddKR\t0\t1\t1\tqvkrw.dll\t",
        "Dorrik_SetW\t0\t1\t1\tDorrik32.dll\t", "Ask\t0\t1\t1\tqvacct.dll\t",
        "QVZADC_GetValueBoolean\t0\t0\t1\tqvadc.dll\t", "QVZADC_GetValueInteger\t0\t0\t1\tqvadc.dll\t",
        "StartDocFax\t0\t0\t1\tqvfax.dll\t", "FreeAllocatedMemory_Fax\t0\t0\t1\tqvfax.dll\t",
        "QVKRW_GetSizeOfSettings\t0\t16\t1\tqvkrw.dll\t", "QVKRW_DisplayUI\t0\t1\t1\tqvkrw.dll\t"})
    EXPECT_NE(calls.out.find(expected), std::string::npos) << expected;
  EXPECT_NE(calls.out.find("document=\"check\""), std::string::npos) << "record B read through its token";
}

TEST_F(MachineToolsCliTest, FaultsNameTheEntryThatFailed) {
  ASSERT_EQ(Run({"machine", "tools", "install", "all"}).status, 0);
  // `knob` is a complete KEY=VALUE argument for `machine set`, `library` the name given to
  // `check`, and `last` the exact last line of the report.
  struct Case {
    std::string knob, library, last;
  };
  // The faults differ in kind: some make a named entry answer a given value, one makes the lookup
  // of an entry fail, and two give a library settings it cannot use. For those two the message
  // must also name the knob that caused it.
  const Case cases[] = {
      {"standin.qvtavif.fail=TAV_LoadTAV32=0", "colour", "colour failed at TAV_LoadTAV32"},
      {"fault.getprocaddress=qvmmr.dll:qvcmp_GetBitmap", "compression", "compression failed at qvcmp_GetBitmap"},
      {"standin.qvadc.profile=C:\\nowhere\\device.ini", "adc",
       "adc failed at QVZADC_OpenDevice: knob standin.qvadc.profile (C:\\nowhere\\device.ini): cannot be read"},
      {"standin.qvfax.send=Ann", "fax",
       "fax failed at StartDocFax: knob standin.qvfax.send: expected cancel or NAME:NUMBER;..., got \"Ann\""},
      {"standin.dorrik.fail=Dorrik_SetW#1=0", "monitor", "monitor failed at Dorrik_SetW"},
      {"standin.qvacct.fail=Ask=-2147467259", "accounting", "accounting failed at Ask"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"machine", "set", c.knob}).status, 0) << c.knob;
    auto check = Run({"machine", "tools", "check", c.library});
    EXPECT_EQ(check.status, 1) << c.knob;
    EXPECT_EQ(LastLine(check), c.last) << c.knob;
    // Only one library is checked, so the summary counts one failure. The entry that failed is
    // named in the report and not here.
    EXPECT_EQ(check.err, "error: 1 check failed\n") << c.knob;
    // Keeps the argument up to and including its first '=', which sets the knob to nothing and so
    // clears it. From "standin.qvtavif.fail=TAV_LoadTAV32=0" this makes "standin.qvtavif.fail=".
    ASSERT_EQ(Run({"machine", "set", c.knob.substr(0, c.knob.find('=') + 1)}).status, 0);
    // Passing again with the knob cleared shows that the knob caused the failure, and that it does
    // not carry over into the next case.
    EXPECT_EQ(Run({"machine", "tools", "check", c.library}).status, 0) << c.knob << ": cleared again";
  }
  // The value names an entry but gives no answer for it, unlike "TAV_LoadTAV32=0" above, so
  // `machine set` must refuse it and name the knob.
  auto bad = Run({"machine", "set", "standin.qvmmr.fail=qvcmp_LoadCompress"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("standin.qvmmr.fail"), std::string::npos);
}

// Every entry a check calls is held to what it promises: an answer that says failure, or one that
// says success without doing the work, fails the check at that entry.
TEST_F(MachineToolsCliTest, ChecksHoldEachAnswerToWhatItPromises) {
  ASSERT_EQ(Run({"machine", "tools", "install", "all"}).status, 0);
  // `knobs` holds only what changes in this round, and an empty value clears a knob. `outcomes`
  // lists the ending lines of all eight checks in report order.
  struct Round {
    std::map<std::string, std::string> knobs;
    std::vector<std::string> outcomes;
  };
  // The rounds build on each other, because a knob that a round does not name keeps its earlier
  // value. Round three leaves out standin.qvdh.fail and standin.qvacct.fail, and owner and
  // accounting pass there because round two cleared both. Moving or removing a round therefore
  // changes what the later ones expect.
  const Round rounds[] = {
      {{{"standin.qvtavif.fail", "TAV_ColorConvert32=0"},  // answers success, converts nothing
        {"standin.qvmmr.fail", "qvcmp_GetBitmap=0"},       // answers success, hands back nothing
        {"standin.qvadc.fail", "QVZADC_CloseDevice=6"},
        {"standin.qvfax.fail", "FreeAllocatedMemory_Fax=1"},  // frees a record that holds nothing
        {"standin.qvdh.fail", "DHGetQJCLStringOfNup=0"},
        {"standin.qvkrw.fail", "QVKRW_ReleaseHandle=0"},
        {"standin.dorrik.fail", "Dorrik_Uninit=0"},
        {"standin.qvacct.fail", "Reserved=0"}},
       {"colour failed at TAV_ColorConvert32", "compression failed at qvcmp_GetBitmap",
        "adc failed at QVZADC_CloseDevice", "fax failed at FreeAllocatedMemory_Fax",
        "owner failed at DHGetQJCLStringOfNup", "marking failed at QVKRW_ReleaseHandle",
        "monitor failed at Dorrik_Uninit", "accounting failed at Reserved"}},
      {{{"standin.qvtavif.fail", "TAV_CreateParam_Begin32=87"},
        {"standin.qvmmr.fail", "qvcmp_FinishBitmap=4317"},
        {"standin.qvadc.fail", "QVZADC_GetValueBoolean=17"},
        {"standin.qvfax.fail", "StartDocFax=-1"},
        {"standin.qvdh.fail", ""},
        {"standin.qvkrw.fail", "QVKRW_DisplayUI=-1"},
        {"standin.dorrik.fail", "Dorrik_Init#2=0"},  // the second monitor
        {"standin.qvacct.fail", ""}},
       {"colour failed at TAV_CreateParam_Begin32", "compression failed at qvcmp_FinishBitmap",
        "adc failed at QVZADC_GetValueBoolean", "fax failed at StartDocFax", "owner ok",
        "marking failed at QVKRW_DisplayUI", "monitor failed at Dorrik_Init", "accounting ok"}},
      {{{"standin.qvtavif.fail", "TAV_CreateParam_End32=1"},  // "no conversion needed" for a colour image
        {"standin.qvmmr.fail", "qvcmp_FreeCompress=6"},
        {"standin.qvadc.fail", "QVZADC_GetValueInteger=17"},
        {"standin.qvfax.send", "Ann:123;Bob:456"},
        {"standin.qvfax.fail", "FreeAllocatedMemory_Fax#1=1"},  // says it freed the record, keeps it
        {"standin.qvkrw.fail", "QVKRW_GetSizeOfSettings=-1"},
        {"standin.dorrik.fail", ""}},
       {"colour failed at TAV_CreateParam_End32", "compression failed at qvcmp_FreeCompress",
        "adc failed at QVZADC_GetValueInteger", "fax failed at FreeAllocatedMemory_Fax", "owner ok",
        "marking failed at QVKRW_GetSizeOfSettings", "monitor ok", "accounting ok"}},
      {{{"standin.qvtavif.fail", "TAV_DeleteParam32=6"},
        {"standin.qvmmr.fail", ""},
        {"standin.qvadc.fail", ""},
        {"standin.qvfax.fail", ""},
        {"standin.qvkrw.fail", ""},
        {"fault.getprocaddress", "qvmmr.dll"}},  // a lookup fault that does not parse
       {"colour failed at fault.getprocaddress", "compression failed at fault.getprocaddress",
        "adc failed at fault.getprocaddress", "fax failed at fault.getprocaddress",
        "owner failed at fault.getprocaddress", "marking failed at fault.getprocaddress",
        "monitor failed at fault.getprocaddress", "accounting failed at fault.getprocaddress"}},
      {{{"fault.getprocaddress", ""}},
       {"colour failed at TAV_DeleteParam32", "compression ok", "adc ok", "fax ok", "owner ok", "marking ok",
        "monitor ok", "accounting ok"}},
  };
  for (const auto& round : rounds) {
    // SetKnobs goes past the checks of `machine set`, so a round can also store a value that does
    // not parse, as the fourth does with "qvmmr.dll" alone.
    SetKnobs(round.knobs);
    auto check = Run({"machine", "tools", "check", "all"});
    EXPECT_EQ(Outcomes(check.out), round.outcomes) << check.out;
    // At least the colour check fails in each round, so the status is 1 every time. In the last
    // round that is the TAV_DeleteParam32 fault left from the round before, which the lookup fault
    // had hidden.
    EXPECT_EQ(check.status, 1);
  }
  auto calls = Run({"calls", "list"});
  // The recipients "Ann:123;Bob:456" from round three are still set and the fault on freeing was
  // cleared in round four. Round four stopped at the lookup fault, so the last round is the first
  // to send with them and free the record.
  EXPECT_NE(calls.out.find("FreeAllocatedMemory_Fax\t0\t1\t1\tqvfax.dll\t"), std::string::npos)
      << "the last round sent and freed";
}

TEST_F(MachineToolsCliTest, MonitorsAreFoundThroughTheirOwnKeys) {
  ASSERT_EQ(Run({"machine", "tools", "install", "monitor"}).status, 0);
  auto key = Run({"reg", "query", "HKLM\\SOFTWARE\\KORVANEL\\Relayfort"});
  // This machine key and the user's Tallyg key, checked in the first test, hold the same folder
  // under different value names: InstalledPath here and InstallDir there.
  EXPECT_EQ(Lines(key.out),
            (std::vector<std::string>{"InstalledPath\tREG_SZ\tC:\\Program Files\\KORVANEL\\Tallyglass\\"}));
  auto check = Run({"machine", "tools", "check", "monitor"});
  ASSERT_EQ(check.status, 0) << check.out;
  // Dorrik_Init appears with both answers, 1 and 0, in a check that passes, so an answer of 0 is
  // not by itself a failure.
  EXPECT_NE(check.out.find("monitor\tDorrik_Init\t1 "), std::string::npos);
  EXPECT_NE(check.out.find("monitor\tDorrik_Init\t0 "), std::string::npos);
  // Job ids are the machine's: the second monitor and a second run go on counting.
  EXPECT_NE(check.out.find("Dorrik_GetJobIdW\t1 J0002\n"), std::string::npos) << check.out;
  // Each run uses two job ids, one for each monitor. The first run ends at J0002, so the second
  // takes J0003 and J0004; a count that began anew would show J0002 here again.
  EXPECT_NE(Run({"machine", "tools", "check", "monitor"}).out.find("Dorrik_GetJobIdW\t1 J0004\n"), std::string::npos);

  // A value naming a file without a folder (resolved from C:\) names none.
  std::ofstream(root_ / "drive_c" / "x.dll") << "x";
  // The file x.dll really exists on the machine's drive, so the failure expected below comes from
  // the missing folder in the value and not from a missing file.
  ASSERT_EQ(Run({"reg", "set", "HKCU\\SOFTWARE\\KORVANEL\\Tallyglass\\Tallyg", "InstallDir", "x.dll"}).status, 0);
  check = Run({"machine", "tools", "check", "monitor"});
  // These two lines are the whole report: the check stops at the registry value and records no
  // call to a monitor library.
  EXPECT_EQ(Lines(check.out), (std::vector<std::string>{"monitor\tInstallDir\t\"x.dll\" names no folder",
                                                        "monitor failed at InstallDir"}));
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
  // The quotation marks are part of the stored text. They mark where a name begins and ends, which
  // matters for the short name "QV" further down.
  EXPECT_EQ(Lines(values.out), (std::vector<std::string>{"TYPE_1\tREG_SZ\t\"QV Office MFP C4500\""})) << values.err;
  EXPECT_EQ(Run({"machine", "tools", "check", "marking", "--printer", kPrinter}).status, 0);
  auto other = Run({"machine", "tools", "check", "marking", "--printer", "Office 2"});
  // "Office 2" uses the driver that is already registered, and its check still fails: the
  // printer's own name has to be there too.
  EXPECT_EQ(LastLine(other), "marking failed at PRINTERS");
  ASSERT_EQ(Run({"machine", "tools", "install", "marking", "--printer", "Office 2"}).status, 0);
  EXPECT_EQ(Run({"machine", "tools", "check", "marking", "--printer", "Office 2"}).status, 0);
  values = Run({"reg", "query", key});
  // Installing for the second printer adds one value and leaves TYPE_1 as it was. The driver name
  // the two share is not registered a second time.
  EXPECT_EQ(Lines(values.out),
            (std::vector<std::string>{"TYPE_1\tREG_SZ\t\"QV Office MFP C4500\"", "TYPE_2\tREG_SZ\t\"Office 2\""}));
  // Only marking was installed in this test, so the monitor check has nothing to find and fails.
  EXPECT_EQ(Run({"machine", "tools", "check", "monitor"}).status, 1) << "not installed";

  // A name that occurs inside another text ("QV" in a driver name) is registered once, by itself.
  ASSERT_EQ(
      Run({"printer", "add", "QV", "--driver", (SamplesBuildDir() / "driver").string(), "--driver-name", kPrinter})
          .status,
      0);
  ASSERT_EQ(Run({"machine", "tools", "install", "marking", "--printer", "QV"}).status, 0);
  // The install is repeated on purpose: the second run must find the name already there and add
  // nothing.
  ASSERT_EQ(Run({"machine", "tools", "install", "marking", "--printer", "QV"}).status, 0);
  EXPECT_EQ(Run({"machine", "tools", "check", "marking", "--printer", "QV"}).status, 0);
  values = Run({"reg", "query", key});
  // Searching for a bare QV would find it inside "QV Office MFP C4500" and take the printer for
  // registered. It must get its own TYPE_3, and after two installs there is still no TYPE_4.
  EXPECT_EQ(Lines(values.out), (std::vector<std::string>{"TYPE_1\tREG_SZ\t\"QV Office MFP C4500\"",
                                                         "TYPE_2\tREG_SZ\t\"Office 2\"", "TYPE_3\tREG_SZ\t\"QV\""}));
}

}  // namespace
