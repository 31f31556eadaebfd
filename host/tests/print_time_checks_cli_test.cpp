#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

// What an application's StartDoc meets on the sample printer: the secure-print checks with their
// messages, and the printer library that gives the accounting tool the model's number.
class PrintTimeChecksCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  std::filesystem::path DriverFile(const char* name) {
    return root_ / "drive_c" / "Windows/System32/spool/drivers/W32X86/3" / name;
  }
  std::string Package() const { return (root_ / "pkg.bin").string(); }
};

TEST_F(PrintTimeChecksCliTest, ASecureJobNeedsAUserIdAndMayPrintAsANormalJobWhenItsPasscodeIsShort) {
  // Without a disk to keep it the job is a normal one, so its empty user id does not matter.
  auto demoted = Run({"print", kPrinter, "--set", "JobType=SecurePrint", "--set", "SecurePrintUserID=", "--package-out",
                      Package()});
  ASSERT_EQ(demoted.status, 0) << demoted.err;
  EXPECT_NE(Run({"docevents", "package", Package()}).out.find("  field 17 text 12 \"NormalPrint\"\n"),
            std::string::npos);
  ASSERT_EQ(Run({"settings", "set", kPrinter, "HardDisk=True"}).status, 0);
  auto refused = Run({"print", kPrinter, "--set", "JobType=SecurePrint", "--set", "SecurePrintUserID="});
  EXPECT_EQ(refused.status, 1);
  // The error says why, as the message the driver showed did.
  EXPECT_NE(refused.err.find("error: StartDoc on \"QV Office MFP C4500\": the driver refused the job: \"Enter a user "
                             "ID for the secure or sample print job.\""),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find("job:"), std::string::npos) << refused.out;
  EXPECT_NE(Run({"calls", "list"}).out.find("MessageBoxW\t48\t1\t1\tEnter a user ID for the secure or sample "
                                            "print job.\tCannot Print\n"),
            std::string::npos);

  // One digit short of "MinDigitPasscode" 4: the user takes the offer to print it as a normal job.
  ASSERT_EQ(Run({"calls", "clear"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDOK"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "MinDigitPasscode=4"}).status, 0);
  auto printed = Run({"print", kPrinter, "--set", "JobType=SecurePrint", "--set", "SecurePrintUserID=u1", "--set",
                      "SecurePrintPasscode=123", "--package-out", Package()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("job: 2\n"), std::string::npos) << printed.out;
  EXPECT_NE(Run({"calls", "list"}).out.find("The passcode is shorter than the minimum."), std::string::npos);
  EXPECT_NE(Run({"docevents", "package", Package()}).out.find("  field 17 text 12 \"NormalPrint\"\n"),
            std::string::npos);
  // Cancelled, the job is refused.
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDCANCEL"}).status, 0);
  EXPECT_EQ(Run({"print", kPrinter, "--set", "JobType=SecurePrint", "--set", "SecurePrintUserID=u1", "--set",
                 "SecurePrintPasscode=123"})
                .status,
            1);
}

TEST_F(PrintTimeChecksCliTest, ThePrinterLibraryGivesItsNumberOrTracesTheFailedLoad) {
  auto loaded = Run({"docevents", "fpl", kPrinter});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out,
            "library C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvsample.fpl\n"
            "export OupmFunction yes\n"
            "string 8308 \"4500\"\n");

  // Without the library, and with the driver's trace switched on at ERROR, the failed load is
  // written to the trace file.
  std::filesystem::remove(DriverFile("qvsample.fpl"));
  std::ifstream in(DriverFile("qvsample.cfg"), std::ios::binary);
  std::string config((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const std::size_t trace = config.find("Trace=0");
  ASSERT_NE(trace, std::string::npos);
  ASSERT_EQ(Run({"machine", "set", "clock=2024-03-02T14:09:05"}).status, 0);
  const std::string notLoaded = "not loaded: C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvsample.fpl\n";
  // The threshold: 0 to 5 as written, anything else off; the failed load is an ERROR (4).
  const struct {
    const char* value;
    std::string written;
  } thresholds[] = {
      {"4", "2024/03/02 14:09:05 QVPS[ERROR]: coremain(609): Cannot load the Printer DLL "
            "[name = C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvsample.fpl, err = 126].\r\n"},
      {"5", "trace: nothing written (threshold 5)\n"},
      {"6", "trace: nothing written (threshold 0)\n"},
      {"-1", "trace: nothing written (threshold 0)\n"},
  };
  for (const auto& t : thresholds) {
    SCOPED_TRACE(t.value);
    std::string changed = config;
    changed.replace(trace, 7, std::string("Trace=") + t.value);
    std::ofstream(DriverFile("qvsample.cfg"), std::ios::binary) << changed;
    auto failed = Run({"docevents", "fpl", kPrinter});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, notLoaded + t.written);
  }
}

// With "UseTool" a job asks the accounting tool: it is told the printer library's number and the
// three fields' rules, its answer becomes the job's account (the password scrambled), and a cancel in
// the tool cancels the job. Without the tool the job prints and nothing is asked.
TEST_F(PrintTimeChecksCliTest, TheAccountingToolIsAskedForTheJobsAccount) {
  ASSERT_EQ(Run({"settings", "set", kPrinter, "AccountingSystem=UseTool"}).status, 0);
  auto untouched = Run({"print", kPrinter});
  ASSERT_EQ(untouched.status, 0) << untouched.err;
  const std::string quiet = Run({"calls", "list"}).out;
  EXPECT_EQ(quiet.find("qvacct.dll"), std::string::npos) << quiet;
  EXPECT_EQ(quiet.find("MessageBoxW"), std::string::npos) << quiet;

  ASSERT_EQ(Run({"machine", "tools", "install", "accounting"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "standin.qvacct.answer=UserID=toolu;Password=secret12;AccountID=acc9"}).status, 0);
  ASSERT_EQ(Run({"calls", "clear"}).status, 0);
  auto asked = Run({"print", kPrinter, "--package-out", Package()});
  ASSERT_EQ(asked.status, 0) << asked.err;
  std::vector<std::string> tool;
  for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
    if (line.find("\tqvacct.dll\t") != std::string::npos) tool.push_back(line.substr(line.find("qvacct.dll\t") + 11));
  EXPECT_EQ(tool, (std::vector<std::string>{
                      "number=4500",
                      "field=\"UserID\" rules=CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc;ValidLength=1-32;NullValid=False",
                      "field=\"Password\" rules=CodeRange=0x20-0x7e;ValidLength=4-12;NullValid=True",
                      "field=\"AccountID\" rules=CodeRange=0x20-0x7e;ValidLength=0-32;NullValid=True",
                      "owner=set key=\"UserID\""}));
  EXPECT_NE(Run({"docevents", "package", Package()})
                .out.find("  field 16 block 536 flags=0x80000000 owner=\"toolu\" account-id=\"acc9\" "
                          "owner-password=\"AhMIBRQCWkU=\""),
            std::string::npos);

  ASSERT_EQ(Run({"machine", "set", "standin.qvacct.answer=cancel"}).status, 0);
  auto cancelled = Run({"print", kPrinter});
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_NE(cancelled.err.find("StartDoc on \"QV Office MFP C4500\": the user cancelled the print job (63)"),
            std::string::npos)
      << cancelled.err;
}

// A fax job opens the fax library's dialog: a cancel there cancels the job; the answer's first two
// lines go to fields 23 and 24, the rest to field 22. A one-time file of 1 to 25711 bytes takes the
// dialog's place and is deleted; an empty one is left alone and the dialog asks.
TEST_F(PrintTimeChecksCliTest, AFaxJobAsksTheFaxDialogUnlessAOneTimeFileAnswers) {
  ASSERT_EQ(Run({"settings", "set", kPrinter, "FaxModule=True"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=cancel"}).status, 0);
  auto cancelled = Run({"print", kPrinter, "--set", "JobType=Fax"});
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_NE(cancelled.err.find("the user cancelled the print job (63)"), std::string::npos) << cancelled.err;

  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=Ann:123;Bob:456"}).status, 0);
  ASSERT_EQ(Run({"print", kPrinter, "--set", "JobType=Fax", "--package-out", Package()}).status, 0);
  std::string shown = Run({"docevents", "package", Package()}).out;
  EXPECT_NE(shown.find("  field 22 text 59 \"@PJL SET JOBATTR=\\\"@DESE=456\\\"\\n@PJL SET JOBATTR=\\\"@DENA=Bob\\\"\\n\"\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  field 23 text 29 \"@PJL SET JOBATTR=\\\"@DESE=123\\\"\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  field 24 text 29 \"@PJL SET JOBATTR=\\\"@DENA=Ann\\\"\"\n"), std::string::npos) << shown;

  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=cancel"}).status, 0);
  const std::string line = "@PJL SET JOBATTR=\"@DESE=789\"\n" + std::string(71, 'x');
  ASSERT_EQ(line.size(), 100u);
  std::ofstream(root_ / "drive_c" / "fax.txt", std::ios::binary) << line;
  ASSERT_EQ(Run({"print", kPrinter, "--set", "JobType=Fax", "--set", "FileNameOneTime=C:\\fax.txt", "--package-out",
                 Package()})
                .status,
            0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "drive_c" / "fax.txt"));
  shown = Run({"docevents", "package", Package()}).out;
  EXPECT_NE(shown.find("  field 22 text 101 \"@PJL SET JOBATTR=\\\"@DESE=789\\\"\\n" + std::string(71, 'x') + "\"\n"),
            std::string::npos)
      << shown;
  std::ofstream(root_ / "drive_c" / "empty.txt", std::ios::binary).flush();
  EXPECT_EQ(Run({"print", kPrinter, "--set", "JobType=Fax", "--set", "FileNameOneTime=C:\\empty.txt"}).status, 1);
  EXPECT_TRUE(std::filesystem::exists(root_ / "drive_c" / "empty.txt"));
}

}  // namespace
