#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using namespace std::string_literals;

class JobsOpsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  std::string File(const std::string& name, const std::string& bytes) {
    const auto path = root_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

// A removed printer takes its jobs and their spool files with it; added again, it starts empty.
TEST_F(JobsOpsCliTest, RemovingThePrinterRemovesItsJobsAndSpoolFiles) {
  const std::string printer = "QV Office MFP C4500";
  ASSERT_EQ(Run({"print", printer}).status, 0);
  const auto removed = Run({"printer", "remove", printer});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed printer \"" + printer + "\" and its 1 job\n");
  EXPECT_EQ(qvhost::test::Lines(Run({"jobs", "list"}).out).size(), 1u) << "the header alone";
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "spool"));
  ASSERT_EQ(Run({"printer", "add", printer, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  EXPECT_NE(Run({"printer", "show", printer}).out.find("status: ready, 0 jobs\n"), std::string::npos);
}

TEST_F(JobsOpsCliTest, ListsAPrintedJobsControlLinesAsPjlRecords) {
  // The sample printer's header enters QNT, which the device reads.
  ASSERT_EQ(Run({"print", "QV Office MFP C4500"}).status, 0);
  const auto shown = Run({"jobs", "ops", "1"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto lines = qvhost::test::Lines(shown.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "0\tuel");
  EXPECT_NE(shown.out.find("\tpjl\ttext=\"@PJL ENTER LANGUAGE=QNT\""), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\tpjl\ttext=\"@PJL EOJ\"\n"), std::string::npos) << shown.out;
  EXPECT_EQ(lines.back().rfind("end ops=", 0), 0u) << lines.back();
}


TEST_F(JobsOpsCliTest, ReadsAStreamFromAFileAndStopsAtWhatItCannotRead) {
  const struct {
    const char* name;
    std::string bytes;
    int status;
    std::string out;
  } cases[] = {
      {"operators",
       "%QVQNT-1.2.19%\nEA\x90"
       "AB\0\0\0\0\0\x64\0\xC8"
       "B0\0\1\5\xC0\x64"
       "EB"s,
       0,
       "0\tversion\ttext=\"%QVQNT-1.2.19%\"\n15\tEA\tbyte=0x90\n18\tAB\tleft=0 top=0 right=100 bottom=200\n"
       "28\tB0\tn=1 deltas=5,-100\n35\tEB\nend ops=4 bytes=37\n"},
      {"unknown operator", "%V%\nZZ", 1,
       "0\tversion\ttext=\"%V%\"\n4\terror\twhy=\"unknown operator 0x5A 0x5A\"\nend ops=0 bytes=4\n"},
      {"empty file", "", 1, "0\terror\twhy=\"empty input\"\nend ops=0 bytes=0\n"},
      {"stream cut after an operator", "%V%\nEA\x90", 1,
       "0\tversion\ttext=\"%V%\"\n4\tEA\tbyte=0x90\n7\terror\twhy=\"the stream ends before 'EB'\"\n"
       "end ops=1 bytes=7\n"},
      {"glyph record behind its operator",
       "%V%\nDH\0\0\0\x40\0\0\0\x10\0\1\0\1\0\4\0\x08\x60\x22\x22\x22"s + "EB", 0,
       "0\tversion\ttext=\"%V%\"\n4\tDH\toffset=64 record=outline size=16 flags=0x0 points=1 commands=1 data=16\n"
       "26\tEB\nend ops=2 bytes=28\n"},
  };
  for (const auto& c : cases) {
    const auto shown = Run({"jobs", "ops", "--file", File("stream.qnt", c.bytes)});
    EXPECT_EQ(shown.status, c.status) << c.name << shown.err;
    EXPECT_EQ(shown.out, c.out) << c.name;
  }
  EXPECT_EQ(Run({"jobs", "ops"}).status, 2);
  EXPECT_EQ(Run({"jobs", "ops", "7"}).status, 1);
}

}  // namespace
