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

// `jobs ticket` reads the QPIF ticket in front of the job-control header: one line per special
// page; a job without one says so; a ticket that is no XML or no special-pages ticket is an error
// naming where.
TEST_F(JobsCliTest, TicketListsTheSpecialPagesOrNamesWhatIsWrong) {
  const std::string header = "\x1b%-12345X@PJL JOB\r\n";
  const auto media = [](const char* type, const char* x) {
    return std::string("<media-col><media-type>") + type + "</media-type><media-size><x-dimension>" + x +
           "</x-dimension><y-dimension>29700</y-dimension></media-size></media-col>";
  };
  const std::string cover =
      "<cover-front><cover-type>print-front</cover-type>" + media("cardstock", "21000") + "</cover-front>";
  const std::string insert =
      "<insert-sheet><value><insert-after-page-number>3</insert-after-page-number><insert-count>2</insert-count>" +
      media("labels", "21000") + "</value></insert-sheet>";
  const std::string pages =
      "<pages><value><lower-bound>5</lower-bound><upper-bound>6</upper-bound></value>"
      "<value><lower-bound>9</lower-bound><upper-bound>9</upper-bound></value></pages>";
  const std::string overrides =
      "<page-overrides><value>" + pages + "<sides>two-sided-long-edge</sides></value></page-overrides>";
  const auto ticket = [](const std::string& groups) {
    return "<?xml version=\"1.0\"?><qpif><job-template-attributes>" + groups + "</job-template-attributes></qpif>";
  };
  struct Case {
    const char* name;
    std::string data;
    int status;
    const char* out;  // the whole output, or a part of the error
  } cases[] = {
      {"no ticket", header, 0, "no ticket\n"},
      {"every kind",
       ticket(cover + insert + overrides + "<cover-back><cover-type>print-none</cover-type></cover-back>") + header, 0,
       "cover-front type=print-front media-type=cardstock x=21000 y=29700\n"
       "insert after=3 count=2 media-type=labels x=21000 y=29700\n"
       "override pages=5-6,9-9 sides=two-sided-long-edge\n"
       "cover-back type=print-none\n"},
      {"not well formed", "<qpif><job-template-attributes></qpif>" + header, 1, "bytes 0 to 38) is no well-formed XML"},
      {"a DOCTYPE", "<!DOCTYPE qpif [<!ENTITY x \"y\">]><qpif/>" + header, 1, "is no well-formed XML"},
      {"another root", "<ticket/>" + header, 1, "ticket is no QPIF ticket"},
      {"no attributes", "<qpif/>" + header, 1, "qpif has no job-template-attributes"},
      {"a cover without its type", ticket("<cover-back/>"), 1,
       "qpif/job-template-attributes/cover-back has no cover-type"},
      {"an insert without its count",
       ticket("<insert-sheet><value/><value><insert-after-page-number>1</insert-after-page-number></value>"
              "</insert-sheet>"),
       1, "insert-sheet/value 1 has no insert-after-page-number"},
      {"an override without pages", ticket("<page-overrides><value><pages/></value></page-overrides>"), 1,
       "page-overrides/value 1/pages names no page range"},
      {"a range without its end",
       ticket("<page-overrides><value><pages><value><lower-bound>1</lower-bound></value></pages></value>"
              "</page-overrides>"),
       1, "page-overrides/value 1/pages/value has no upper-bound"},
      {"an unknown group", ticket("<staple-sheet/>"), 1, "staple-sheet is no cover, insert or page-override group"},
      {"text that is not UTF-8", "<qpif>\xff</qpif>" + header, 1, "is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD id = Print(u"Ticket", c.data);
    auto shown = Run({"jobs", "ticket", std::to_string(id)});
    EXPECT_EQ(shown.status, c.status) << shown.err;
    if (c.status == 0) EXPECT_EQ(shown.out, c.out);
    else EXPECT_NE(shown.err.find(c.out), std::string::npos) << shown.err;
  }
  auto missing = Run({"jobs", "ticket", "99"});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("no job 99"), std::string::npos) << missing.err;
}

}  // namespace
