#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

class PrintDocumentEventsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  std::string Package() const { return (root_ / "pkg.bin").string(); }
  // The lines from `first` up to the next line that does not start with a blank.
  static std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& first) {
    auto it = std::find(lines.begin(), lines.end(), first);
    if (it == lines.end()) return {};
    auto end = std::find_if(it + 1, lines.end(), [](const std::string& line) { return line.empty() || line[0] != ' '; });
    return std::vector<std::string>(it, end);
  }
};

TEST_F(PrintDocumentEventsCliTest, EveryGdiCallReachesTheDocumentEventsWhoseEscapesReachTheRenderer) {
  auto result = Run({"print", kPrinter, "--events", "--package-out", Package()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  const auto packageSize = std::to_string(std::filesystem::file_size(Package()));
  const std::vector<std::string> events = Section(lines, "events:");
  ASSERT_EQ(events.size(), 20u) << result.out;
  // The renderer's DEVMODE: its size, then as many bytes.
  const std::string sized = events[4];
  ASSERT_EQ(sized.rfind("    escape 'mKRS' in 8 out 0 -> ", 0), 0u) << sized;
  const std::string devmodeSize = sized.substr(sized.rfind(' ') + 1);
  // At the first page the renderer's settings list, its size then its bytes.
  const std::string listed = events[14];
  ASSERT_EQ(listed.rfind("    escape 'mKRS' in 8 out 0 -> ", 0), 0u) << listed;
  const std::string listSize = listed.substr(listed.rfind(' ') + 1);
  // The renderer answers 'mKRS' {2, 0} with 0 (state 2): the package goes by 'jKRS'. The filter of
  // the Unidrv host leaves out CREATEDCPOST, STARTPAGE and ENDDOCPOST. The renderer's state (0x5028)
  // and its two-call blocks (0x502E with nothing in it, 0x5034 with its 850 bytes) are fetched at
  // start of document; the empty page has nothing due (0x5001), nor has the end of the document.
  EXPECT_EQ(events, (std::vector<std::string>{"events:",
                                               "  event CREATEDCPRE -> 1",
                                               "  event STARTDOCPRE -> 1",
                                               "    escape 'lKRS' in 8 out 0 -> 1",
                                               sized,
                                               "    escape 'mKRS' in 8 out " + devmodeSize + " -> " + devmodeSize,
                                               "    escape 0x5028 in 0 out 12 -> 1",
                                               "  event STARTDOCPOST -> 1",
                                               "    escape 0x502E in 2 out 4 -> 1",
                                               "    escape 0x5034 in 2 out 4 -> 1",
                                               "    escape 0x5034 in 2 out 850 -> 1",
                                               "    escape 'mKRS' in 8 out 8 -> 8",
                                               "    escape 'jKRS' in " + packageSize + " out 0 -> 1",
                                               "  event ENDPAGE -> 1",
                                               listed,
                                               "    escape 'mKRS' in 8 out " + listSize + " -> " + listSize,
                                               "    escape 0x5001 in 4 out 44 -> 1",
                                               "  event ENDDOCPRE -> 1",
                                               "    escape 0x5001 in 4 out 44 -> 1",
                                               "  event DELETEDC -> 1"}));
  EXPECT_GT(std::stoul(devmodeSize), 220u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "package out: " + Package() + ", " + packageSize + " bytes"),
            lines.end());

  auto shown = Run({"docevents", "package", Package()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::vector<std::string> package = Lines(shown.out);
  for (const std::string& expected :
       {std::string("  field 2 text 13 \"qvhost print\""), std::string("  field 17 text 12 \"NormalPrint\""),
        std::string("block 0x00002004 size 768"), std::string("  active 0 positions 0 0 0 0 0 0"),
        std::string("block 0x00002008 size 12"), std::string("block 0x00002009 size 850"),
        "end total " + packageSize})
    EXPECT_NE(std::find(package.begin(), package.end(), expected), package.end()) << expected << "\n" << shown.out;
}

TEST_F(PrintDocumentEventsCliTest, TheApplicationsSettingsReachTheHeaderAndFooterRecordOfThePackage) {
  auto result = Run({"print", kPrinter, "--document", "report.txt", "--set", "HFDocNameToPrint=On", "--set",
                     "HFPageNumberToPrint=On", "--package-out", Package()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto shown = Run({"docevents", "package", Package()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::vector<std::string> package = Lines(shown.out);
  EXPECT_EQ(Section(package, "block 0x00002004 size 768"),
            (std::vector<std::string>{"block 0x00002004 size 768", "  active 1 positions 0 0 0 0 0 0",
                                      "  document \"report.txt\"", "  page 0"}));

  // A setting the printer does not have is the command's error; nothing is printed.
  auto bad = Run({"print", kPrinter, "--set", "NoSuchFeature=On"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("NoSuchFeature"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out.find("job:"), std::string::npos);
}

// With a watermark, the header and footer and marking on (the library installed, an id list stored
// printer-wide) the renderer gets every block it keeps, in its order; 0x2006 is left out, as this
// renderer holds no marking data, and 0x2009 carries what 0x5034 gave.
TEST_F(PrintDocumentEventsCliTest, AMarkedStampedJobsPackageHoldsTheBlocksInTheRenderersOrder) {
  const auto ids = root_ / "ids.bin";
  std::ofstream(ids, std::ios::binary) << "QVKRWIDS";
  ASSERT_EQ(Run({"machine", "tools", "install", "marking"}).status, 0);
  ASSERT_EQ(Run({"settings", "set", "--kind", "1", kPrinter, "Sigmark=On"}).status, 0);
  ASSERT_EQ(Run({"ddm", "escape", kPrinter, "--printer-wide", "open", "load", "write:krw:" + ids.string(), "save:full"})
                .status,
            0);
  ASSERT_EQ(Run({"watermark", "select", kPrinter, "Confidential"}).status, 0);
  auto result = Run({"print", kPrinter, "--set", "HFPageNumberToPrint=On", "--package-out", Package()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto shown = Run({"docevents", "package", Package()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Each block's id, with its size where the renderer fixes it and its bytes where they are ours.
  std::vector<std::string> blocks;
  const std::vector<std::string> lines = Lines(shown.out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("block ", 0) != 0) continue;
    const std::string id = lines[i].substr(6, 10);
    if (id == "0x00002005" || id == "0x00002007") blocks.push_back(lines[i] + " |" + lines.at(i + 1));
    else if (id == "0x00002004" || id == "0x00002008" || id == "0x00002009") blocks.push_back(lines[i]);
    else blocks.push_back("block " + id);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"block 0x00001002", "block 0x00002001", "block 0x00002004 size 768",
                                              "block 0x00002005 size 8 |  51564b5257494453",
                                              "block 0x00002007 size 8 |  0100000001000000",
                                              "block 0x00002008 size 12", "block 0x00002009 size 850"}))
      << shown.out;
}

TEST_F(PrintDocumentEventsCliTest, AJobTheDocumentEventsMadeThemselvesSendsNoPackage) {
  auto result = Run({"print", kPrinter, "--pages", "0", "--set", "DocEventCreateJobType=1", "--events",
                     "--package-out", Package()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  const std::vector<std::string> events = Section(lines, "events:");
  const auto post = std::find(events.begin(), events.end(), "  event STARTDOCPOST -> 1");
  ASSERT_NE(post, events.end());
  EXPECT_EQ(std::vector<std::string>(post + 1, post + 5),
            (std::vector<std::string>{"    escape 0x502E in 2 out 4 -> 1", "    escape 0x5034 in 2 out 4 -> 1",
                                      "    escape 0x5034 in 2 out 850 -> 1", "    escape 'mKRS' in 8 out 8 -> 8"}));
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& line) { return line.find("'jKRS'") != std::string::npos; }),
            0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "package out: none"), lines.end());
  EXPECT_FALSE(std::filesystem::exists(Package()));
}

// A watermark chosen in the settings is due on every drawn page: the renderer's page record asks
// for it, the document events draw it between the two 0x5003 escapes, and the printer's picture of
// the page shows the light red word across it.
TEST_F(PrintDocumentEventsCliTest, AChosenWatermarkIsStampedOnEveryDrawnPage) {
  ASSERT_EQ(Run({"watermark", "select", kPrinter, "Confidential"}).status, 0);
  const auto script = root_ / "two.qvs";
  std::ofstream(script) << "text 72 72 \"one\"\npage\ntext 72 72 \"two\"\n";
  auto result = Run({"print", kPrinter, "--script", script.string(), "--events"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> events = Section(Lines(result.out), "events:");
  EXPECT_EQ(std::count(events.begin(), events.end(), "    escape 0x5003 in 4 out 4 -> 1"), 4) << result.out;
  const std::string job = result.out.substr(5, result.out.find('\n') - 5);
  for (const char* sheet : {"1", "2"}) {
    const auto png = root_ / (std::string("sheet") + sheet + ".png");
    ASSERT_EQ(Run({"jobs", "page", job, "--sheet", sheet, "--dpi", "50", "--png", png.string()}).status, 0);
    const qvhost::test::Picture page = qvhost::test::ReadPng(png);
    int red = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        const auto c = page.At(x, y);
        red += c[0] > 200 && c[1] > 60 && c[1] < 200 && c[2] < 200;
      }
    EXPECT_GT(red, 1000) << sheet;
  }
}

// With the job monitor installed and switched on, each job is reported at start of document and the
// renderer's record carries the monitor's key; a library without "Dorrik_Send" is traced and the job
// prints all the same.
TEST_F(PrintDocumentEventsCliTest, TheJobMonitorIsToldOfEachJobItWants) {
  ASSERT_EQ(Run({"machine", "tools", "install", "monitor"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "clock=2026-12-08T09:00:00"}).status, 0);
  // A delayed job is kept on the printer's disk.
  ASSERT_EQ(Run({"settings", "set", kPrinter, "HardDisk=True"}).status, 0);
  auto result = Run({"print", kPrinter, "--set", "UseTallyglass=On", "--set", "JobType=DelayedPrint", "--set",
                     "DelayedPrintTime=2078", "--package-out", Package()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto calls = Run({"calls", "list"});
  // What the library read of the record, after the library's own context number; 08:30 is 23.5
  // hours away at 09:00.
  std::vector<std::string> sets;
  for (const auto& line : Lines(calls.out))
    if (line.rfind("Dorrik_SetW\t", 0) == 0) sets.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(sets, std::vector<std::string>{"printer=\"QV Office MFP C4500\" port=\"FILE:\" user=\"User\" job=\"J0001\" "
                                           "document=\"qvhost print\" destination=\"Face Down Tray\" type=4 "
                                           "delay=84600 port2=\"FILE:\""})
      << calls.out;
  auto shown = Run({"docevents", "package", Package()});
  EXPECT_NE(shown.out.find("  field 10 text 17 \"QVCLIENT01.J0001\"\n"), std::string::npos) << shown.out;

  ASSERT_EQ(Run({"calls", "clear"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "fault.getprocaddress=DORRIK32.DLL:Dorrik_Send"}).status, 0);
  result = Run({"print", kPrinter, "--set", "UseTallyglass=On"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("job: 2\n"), std::string::npos) << result.out;
  calls = Run({"calls", "list"});
  EXPECT_NE(calls.out.find("OutputDebugStringW\t0\t0\t1\tDorrikDll::DorrikDll: GetProcAddress(Send) failed\n"),
            std::string::npos)
      << calls.out;
  EXPECT_EQ(calls.out.find("Dorrik_SetW"), std::string::npos) << calls.out;
}

}  // namespace

namespace {

class PrintRefusalCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
};

// A marking library that refuses the job's settings cancels the job: nothing is printed.
TEST_F(PrintRefusalCliTest, AMarkingLibraryThatRefusesTheSettingsCancelsTheJob) {
  ASSERT_EQ(Run({"machine", "tools", "install", "marking"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "standin.qvkrw.fail=QVKRW_SetKRWSettings=0"}).status, 0);
  auto refused = Run({"print", kPrinter});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("StartDoc on \"QV Office MFP C4500\": the user cancelled the print job (63)"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("job:"), std::string::npos) << refused.out;
  ASSERT_EQ(Run({"machine", "set", "standin.qvkrw.fail="}).status, 0);
  EXPECT_EQ(Run({"print", kPrinter}).status, 0);
}

// Inside the 64-bit helper process the sample's renderer does not confirm the job: a watermark
// cannot be stamped there, so the job is refused with message 111. Marking without its library is
// switched off and the job prints with no message; marking the library can do is refused too.
TEST_F(PrintRefusalCliTest, InsideTheHelperProcessAStampedJobIsRefusedWithMessage111) {
  const std::string message111 = "MessageBoxW\t48\t1\t1\tThe job could not be sent to the device.\tCannot Print";
  ASSERT_EQ(Run({"machine", "set", "process.commandline=C:\\Windows\\splwow64.exe 8192"}).status, 0);
  ASSERT_EQ(Run({"settings", "set", "--kind", "1", kPrinter, "Sigmark=On"}).status, 0);
  auto marking = Run({"print", kPrinter});
  EXPECT_EQ(marking.status, 0) << marking.err;
  EXPECT_NE(marking.out.find("job: 1"), std::string::npos) << marking.out;
  EXPECT_EQ(Run({"calls", "list"}).out.find("MessageBoxW"), std::string::npos);
  ASSERT_EQ(Run({"machine", "tools", "install", "marking"}).status, 0);
  EXPECT_EQ(Run({"print", kPrinter}).status, 1);
  EXPECT_NE(Run({"calls", "list"}).out.find(message111), std::string::npos);
  ASSERT_EQ(Run({"watermark", "select", kPrinter, "Confidential"}).status, 0);
  auto refused = Run({"print", kPrinter});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("StartDoc on \"QV Office MFP C4500\""), std::string::npos) << refused.err;
  auto calls = Run({"calls", "list"});
  EXPECT_NE(calls.out.find(message111), std::string::npos) << calls.out;
}

}  // namespace
