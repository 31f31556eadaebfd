// A printed job as the device reads it: the job-control block, the QNT prologue, one sheet per page
// and the job-information trailer, read back with `jobs ops`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
constexpr char kPrinter[] = "QV Office MFP C4500";

class PrintQntJobCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  void SetUp() override {
    SamplePrinterCliTest::SetUp();
    if (HasFatalFailure()) return;
    // The job log carries the time.
    ASSERT_EQ(Run({"machine", "set", "clock=2026-12-13T07:00:00"}).status, 0);
  }
};

TEST_F(PrintQntJobCliTest, TwoPagesReadBackAsTheGoldenOperators) {
  const auto printed = Run({"print", kPrinter, "--pages", "2"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const auto ops = Run({"jobs", "ops", "1"});
  ASSERT_EQ(ops.status, 0) << ops.err << ops.out;
  const fs::path golden = SourceFileDir(__FILE__) / "data" / "print_two_pages_ops.txt";
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  EXPECT_EQ(ops.out, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The Orientation setting reaches the engine as attribute 7: a landscape job's sheets carry the
// landscape orientation code (3) and the page matrix of the turned paper (Letter: 612 pt high, less
// the 4.2 mm top offset).
TEST_F(PrintQntJobCliTest, ALandscapeJobIsFramedLandscape) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "Orientation=Landscape"}).status, 0);
  const auto attribute = Run({"render", "attr", kPrinter, "7"});
  EXPECT_EQ(attribute.out, "7 source model type 3 value 2 effective 2 preset none\n") << attribute.err;
  const auto printed = Run({"print", kPrinter});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const auto ops = Run({"jobs", "ops", "1"});
  ASSERT_EQ(ops.status, 0) << ops.err;
  EXPECT_NE(ops.out.find("\tAA\tmatrix=0,1,1,0,0,0\n"), std::string::npos) << ops.out;
  EXPECT_NE(ops.out.find("\tAa\tmatrix=0.12,0,0,-0.12,11.905512,600.0945\n"), std::string::npos) << ops.out;
}

// The whole job leaves the driver in its last write: when the spooler refuses it the job fails,
// and what reached the spool file holds no trailer.
TEST_F(PrintQntJobCliTest, ALostLastWriteFailsThePrint) {
  ASSERT_EQ(Run({"machine", "set", "fault.writeprinter=1"}).status, 0);
  const auto printed = Run({"print", kPrinter, "--pages", "2"});
  EXPECT_NE(printed.status, 0) << printed.out;
  // The failure names the spooler's reason (ERROR_WRITE_FAULT), not a stand-in's.
  EXPECT_NE(printed.err.find("EndDoc: write fault (29)"), std::string::npos) << printed.err;
  const auto ops = Run({"jobs", "ops", "1"});
  EXPECT_EQ(ops.out.find("QVJOBINFO"), std::string::npos) << ops.out;
}

}  // namespace
