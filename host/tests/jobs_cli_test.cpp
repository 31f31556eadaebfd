#include <gtest/gtest.h>

#include "host/tests/qvhost_runner.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spool_files.h"

namespace {

using qvhost::test::Lines;

class JobsCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    auto folder = Root() / "driver";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "qv7.gpd") << "*GPD";
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV Printer", u"QV Model 7", folder, qv::spooler::CoreKind::Unidrv}),
              ERROR_SUCCESS);
  }

  // Prints `data` through the spooler calls as a driver's output sink does.
  DWORD Print(const char16_t* document, const std::string& data) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(u"QV Printer", &printer, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_TRUE(StartPagePrinter(printer));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written));
    EXPECT_TRUE(EndPagePrinter(printer));
    EXPECT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    return id;
  }
};

TEST_F(JobsCliTest, ListAndShowTheJobsWrittenThroughTheSpooler) {
  machine().SetKnob(qv::knob::kUser, "alice");
  std::string data("\x1b%-12345X@PJL JOB\r\n\0\xff binary", 27);
  DWORD first = Print(u"Quarterly report", data);
  DWORD second = Print(u"Memo", "short");

  auto list = Run({"jobs", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  auto lines = Lines(list.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ID\tPRINTER\tDOCUMENT\tUSER\tDATATYPE\tPAGES\tSIZE\tSTATUS\tSUBMITTED");
  EXPECT_EQ(lines[1].rfind(std::to_string(first) + "\tQV Printer\tQuarterly report\talice\tRAW\t1\t27\tqueued\t", 0),
            0u)
      << lines[1];
  EXPECT_EQ(lines[2].rfind(std::to_string(second) + "\tQV Printer\tMemo\t", 0), 0u) << lines[2];

  auto show = Run({"jobs", "show", std::to_string(first)});
  ASSERT_EQ(show.status, 0) << show.err;
  auto fields = Lines(show.out);
  EXPECT_NE(std::find(fields.begin(), fields.end(), "document: Quarterly report"), fields.end());
  EXPECT_NE(std::find(fields.begin(), fields.end(), "size: 27"), fields.end());
  EXPECT_NE(std::find(fields.begin(), fields.end(), "machine: \\\\QVPC"), fields.end());

  // The bytes come escaped, one line per line of the job, so that no control byte reaches the terminal.
  auto bytes = Run({"jobs", "show", std::to_string(first), "--data"});
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  EXPECT_EQ(bytes.out, "\\x1b%-12345X@PJL JOB\\r\\n\n\\x00\\xff binar\n");  // the 27 bytes written
}

TEST_F(JobsCliTest, RemoveDeletesJobsWithTheirSpoolFilesAndSaysSo) {
  const DWORD first = Print(u"One", "1"), second = Print(u"Two", "2"), third = Print(u"Three", "3");
  auto removed = Run({"jobs", "remove", std::to_string(first), std::to_string(third)});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "job " + std::to_string(first) + " removed with its spool file\njob " + std::to_string(third) +
                             " removed with its spool file\n");
  auto cancelled = Run({"jobs", "cancel", std::to_string(second)});
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  for (DWORD id : {first, second, third}) {
    EXPECT_FALSE(qv::spooler::FindJob(id)) << id;
    EXPECT_FALSE(std::filesystem::exists(qv::spooler::SpoolFilePath(id))) << id;
  }

  // An unknown id among them removes none.
  const DWORD kept = Print(u"Kept", "4");
  auto unknown = Run({"jobs", "remove", std::to_string(kept), "99999"});
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("no job 99999"), std::string::npos) << unknown.err;
  EXPECT_TRUE(qv::spooler::FindJob(kept));
  EXPECT_TRUE(std::filesystem::exists(qv::spooler::SpoolFilePath(kept)));
}

TEST_F(JobsCliTest, UnknownJobsAreAClearError) {
  for (const char* id : {"1", "99999"}) {
    auto show = Run({"jobs", "show", id});
    EXPECT_NE(show.status, 0);
    EXPECT_NE(show.err.find("no job"), std::string::npos) << show.err;
    EXPECT_TRUE(show.out.empty());
  }
  auto words = Run({"jobs", "show", "first"});
  EXPECT_NE(words.status, 0);
  auto empty = Run({"jobs", "list"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(Lines(empty.out).size(), 1u) << empty.out;
}

}  // namespace
