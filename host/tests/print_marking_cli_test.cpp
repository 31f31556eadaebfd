// A job with security marking on the sample printer, as a person runs it: the tools installed, the
// marking library's profile of three outputs, the document events' package that asks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

class PrintMarkingCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  void SetUp() override {
    SamplePrinterCliTest::SetUp();
    ASSERT_EQ(Run({"machine", "tools", "install", "all", "--printer", kPrinter}).status, 0);
    ASSERT_EQ(Run({"machine", "set",
                   "standin.qvkrw.profile=C:\\Program Files\\KORVANEL\\Sigmark Basic\\three-outputs.profile"})
                  .status,
              0);
    ASSERT_EQ(Run({"calls", "clear"}).status, 0);
  }
  static std::string Package() {
    return (SourceFileDir(__FILE__) / ".." / ".." / "samples" / "marking" / "three-outputs.pkg").string();
  }
  // The entries of the calls list whose function is `function`, without their first columns.
  std::vector<std::string> Calls(const std::string& function) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(Run({"calls", "list"}).out))
      if (line.rfind(function + "\t", 0) == 0) found.push_back(line.substr(line.rfind('\t') + 1));
    return found;
  }
};

// Three raw jobs, each with its mark; outputs 2 and 3 carry the job monitor's ids, and only they
// were announced to the monitor. The document's own job stays empty.
TEST_F(PrintMarkingCliTest, ThreeMarkedOutputsBecomeThreeRawJobs) {
  auto printed = Run({"print", kPrinter, "--set", "UseTallyglass=On", "--package", Package()});
  ASSERT_EQ(printed.status, 0) << printed.err << printed.out;
  for (const char* line : {"job: 1\n", "spool size: 0\n", "raw job: 2, ", "raw job: 3, ", "raw job: 4, "})
    EXPECT_NE(printed.out.find(line), std::string::npos) << line << "\n" << printed.out;
  const std::vector<std::string> marks = {"@PJL COMMENT QVKRW OUTPUT=1\\n",
                                          "@PJL COMMENT QVKRW OUTPUT=2 ID=QVCLIENT01.J0002\\n",
                                          "@PJL COMMENT QVKRW OUTPUT=3 ID=QVCLIENT01.J0003\\n"};
  for (int job = 2; job <= 4; ++job) {
    auto data = Run({"jobs", "show", std::to_string(job), "--data"});
    ASSERT_EQ(data.status, 0) << data.err;
    for (int other = 0; other < 3; ++other)
      EXPECT_EQ(data.out.find(marks[other]) != std::string::npos, other == job - 2) << job << " " << marks[other];
  }
  // The monitor's first record is the document events' own of the job; then outputs 2 and 3.
  const std::vector<std::string> sets = Calls("Dorrik_SetW");
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_NE(sets[1].find("job=\"QVCLIENT01.J0002\""), std::string::npos) << sets[1];
  EXPECT_NE(sets[2].find("job=\"QVCLIENT01.J0003\""), std::string::npos) << sets[2];
  EXPECT_EQ(Calls("Dorrik_Send").size(), 3u);
  EXPECT_EQ(Calls("QVKRW_ReleaseHandle").size(), 2u) << "the document events' handle and the renderer's";
}

// A library that announces more outputs than the document events asked for fails the job before
// anything is marked: no raw job, and the print reports the failed end.
TEST_F(PrintMarkingCliTest, MoreOutputsThanAskedForFailTheJob) {
  ASSERT_EQ(Run({"machine", "set", "standin.qvkrw.fail=QVKRW_GetNumOfOutputs#2=4"}).status, 0);
  auto printed = Run({"print", kPrinter, "--package", Package()});
  EXPECT_NE(printed.status, 0) << printed.out;
  EXPECT_TRUE(Calls("QVKRW_AddKR").empty());
  EXPECT_NE(Run({"jobs", "show", "2"}).status, 0) << "no raw job";
  bool traced = false;
  for (const std::string& line : Lines(Run({"calls", "list"}).out))
    traced = traced || line.find("qvrender: security marking failed at settings (-101)") != std::string::npos;
  EXPECT_TRUE(traced);
}

}  // namespace
