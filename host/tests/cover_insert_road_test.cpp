// The special pages' road through qvhost: the ticket switched on and a summary stored in the
// printer's default DEVMODE, a job printed, and its spool bytes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
constexpr char kPrinter[] = "QV Office MFP C4500";

class SpecialPagesRoadTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  void SetUp() override {
    SamplePrinterCliTest::SetUp();
    if (HasFatalFailure()) return;
    // The job log carries the date and time.
    ASSERT_EQ(Run({"machine", "set", "clock=2026-12-12T10:30:15"}).status, 0);
  }
  std::string Summary() {
    auto shown = Run({"model", "show", kPrinter, "SpecialPagesSummary", "--full"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const auto at = shown.out.find("feature SpecialPagesSummary\t");
    const auto current = shown.out.find("current=", at) + 8;
    return shown.out.substr(current, shown.out.find('\t', current) - current);
  }
  static fs::path SampleSummary() { return SamplesBuildDir() / "sample.sps"; }
};

// The job starts with the ticket of the sample summary, then the job header, and ends with the
// trailer; the empty pages add nothing yet.
TEST_F(SpecialPagesRoadTest, TheJobCarriesTheTicketTheHeaderAndTheTrailer) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "pfsst_QPIF_SpecialPages=ON"}).status, 0);
  auto stored = Run({"model", "set-data", kPrinter, "SpecialPagesSummary", SampleSummary().string()});
  ASSERT_EQ(stored.status, 0) << stored.err;
  auto printed = Run({"print", kPrinter, "--pages", "2"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::string spooled = qvhost::test::ReadAll(root_ / "spool" / "00001.spl");
  const fs::path golden = SourceFileDir(__FILE__) / "data" / "cover_insert_job.txt";
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  EXPECT_EQ(spooled, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  EXPECT_NE(printed.out.find("spool size: " + std::to_string(spooled.size()) + "\n"), std::string::npos);
  // `jobs show --data` shows the same bytes with no control byte but its line ends.
  auto data = Run({"jobs", "show", "1", "--data"});
  ASSERT_EQ(data.status, 0) << data.err;
  // The ticket comes first, then the job-control header, its escape byte written out.
  EXPECT_EQ(data.out.rfind("<?xml", 0), 0u) << data.out.substr(0, 80);
  EXPECT_NE(data.out.find("\\x1b%-12345X@PJL "), std::string::npos);
  EXPECT_TRUE(std::none_of(data.out.begin(), data.out.end(), [](char c) {
    return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F);
  }));
  // Read back through the XML reader, one entry a line.
  auto ticket = Run({"jobs", "ticket", "1"});
  ASSERT_EQ(ticket.status, 0) << ticket.err;
  EXPECT_EQ(ticket.out,
            "cover-front type=print-front media-type=cardstock media-color=blue x=21000 y=29700\n"
            "insert after=3 count=1 media-type=labels media-color=yellow x=21590 y=27940\n"
            "insert after=3 count=1 media-type=labels media-color=yellow x=21590 y=27940\n"
            "override pages=5-6 sides=two-sided-long-edge media-type=stationery media-color=white x=21000 y=29700\n");
}

// With the ticket off, or on over an empty summary, the job starts with the job-control header.
TEST_F(SpecialPagesRoadTest, WithoutTicketTheJobStartsWithTheHeader) {
  ASSERT_EQ(Run({"model", "set-data", kPrinter, "SpecialPagesSummary", SampleSummary().string()}).status, 0);
  ASSERT_EQ(Run({"print", kPrinter}).status, 0);
  EXPECT_EQ(Run({"jobs", "show", "1", "--data"}).out.rfind("\\x1b%-12345X@PJL", 0), 0u);
  EXPECT_EQ(Run({"jobs", "ticket", "1"}).out, "no ticket\n");
  const fs::path empty = root_ / "empty.sps";
  std::ofstream(empty, std::ios::binary) << std::string(8283, '\0');
  ASSERT_EQ(Run({"model", "set-data", kPrinter, "SpecialPagesSummary", empty.string()}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "pfsst_QPIF_SpecialPages=ON"}).status, 0);
  ASSERT_EQ(Run({"print", kPrinter}).status, 0);
  EXPECT_EQ(Run({"jobs", "show", "2", "--data"}).out.rfind("\\x1b%-12345X@PJL", 0), 0u);
}

// A file the setting cannot hold (too large, or special pages cut short), a setting the DEVMODE does
// not keep, or no file: a clear error,
// and the stored summary stays as it was.
TEST_F(SpecialPagesRoadTest, SetDataRefusesWhatItCannotStore) {
  ASSERT_EQ(Run({"model", "set-data", kPrinter, "SpecialPagesSummary", SampleSummary().string()}).status, 0);
  const std::string before = Summary();
  ASSERT_EQ(before.size(), 2u * 8283);
  const fs::path large = root_ / "large.sps";
  std::ofstream(large, std::ios::binary) << std::string(8284, '\x01');
  // The sample's list cut inside its second record, and inside its count.
  const std::string sample = qvhost::test::ReadAll(SampleSummary());
  const fs::path cut = root_ / "cut.sps", count = root_ / "count.sps";
  std::ofstream(cut, std::ios::binary) << sample.substr(0, 20);
  std::ofstream(count, std::ios::binary) << sample.substr(0, 3);
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"model", "set-data", kPrinter, "SpecialPagesSummary", large.string()}, "more than the 8283"},
      {{"model", "set-data", kPrinter, "SpecialPagesSummary", cut.string()}, "cut short or damaged"},
      {{"model", "set-data", kPrinter, "SpecialPagesSummary", count.string()}, "within its 3 bytes"},
      {{"model", "set-data", kPrinter, "SPPaperColor", SampleSummary().string()}, "no setting the DEVMODE keeps"},
      // A setting of options the DEVMODE keeps, whose option name is no block of bytes.
      {{"model", "set-data", kPrinter, "pfsst_QPIF_SpecialPages", SampleSummary().string()}, "holds no block of bytes"},
      {{"model", "set-data", kPrinter, "SpecialPagesSummary", (root_ / "missing.sps").string()}, "cannot read"},
      {{"model", "set-data", "Nobody", "SpecialPagesSummary", SampleSummary().string()}, "Nobody"},
  };
  for (const auto& c : cases) {
    auto result = Run(c.args);
    EXPECT_NE(result.status, 0) << c.error;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
  EXPECT_EQ(Summary(), before);
}

}  // namespace
