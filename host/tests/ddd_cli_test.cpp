// qvhost ddd on the installed sample printer: the pair's header, globals and indexes, objects by
// position and id, and a key's default with what its override depended on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/kernel/win_path.h"

namespace {

using qvhost::test::Lines;

// Each test starts on its own machine with the sample driver installed from the build folder, so a
// locale or file changed by one test does not reach the next. Within a test, what one Run changes
// on the machine is still there for the following Run.
class DddCliTest : public qvhost::test::CliTest {
 protected:
  // Bytes kept of the main file in the truncation test: enough for the header to read, too few for
  // the global fields that test looks up.
  static constexpr std::size_t kTruncatedSize = 240;
  void SetUp() override {
    CliTest::SetUp();
    const auto run =
        Run({"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Compares whole lines, so "value 1" is not satisfied by "value 10" or by "stored-value 1", as a
  // substring search would be.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(DddCliTest, DumpOfTheInstalledSample) {
  const auto run = Run({"ddd", "dump", "--printer", "QV Office MFP C4500"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  for (const char* line :
       {"companion qvsample.cdd", "first-name \"QV device data\"", "second-name \"QV Office MFP C4500\"",
        "version 1.0.12", "format 8192", "global 7 1", "global 26 0x00400000", "global 27 count 2: 1 2",
        "global 28 \"qvsample.raw\"", "global 35 \"qvres.dll\"", "index 10 count 5", "index 4 count 4",
        "index 3 count 1", "index 14 count 9", "index 25 count 0"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << run.out;
  // Only the start of the line is checked, which leaves the offset itself free to change with the
  // sample's layout.
  EXPECT_NE(run.out.find("id 262 companion offset "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("unreadable"), std::string::npos) << run.out;
}

TEST_F(DddCliTest, ObjectsByPositionAndId) {
  // The installed copy named by its Windows path; the tests reach the same pair through --printer
  // as well.
  const char* const path = "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvsample.ddd";
  // With --id the number is a record id; without it, as in the "4 1" request below, it is a
  // position among the objects of that type.
  auto run = Run({"ddd", "object", path, "10", "--id", "262"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  for (const char* line : {"type 10", "record 262", "file companion", "name \"Custom size\"", "min-size 900 1480",
                           "max-size 2970 4318", "margins 42 42 / 42 42", "flags none (0xFFFF)"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << run.out;

  run = Run({"ddd", "object", "--printer", "QV Office MFP C4500", "4", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  lines = Lines(run.out);
  for (const char* line : {"type 4", "name \"Default paper\"", "default-position 1", "items 1,2"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << run.out;

  // The dump counts five objects of type 10, so position 9 is past the end. The status 2 is looked
  // for in the error text, while the exit status need only be nonzero.
  run = Run({"ddd", "object", path, "10", "9"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("status 2"), std::string::npos) << run.err;
  // A type with neither a position nor an id selects no object and must fail.
  run = Run({"ddd", "object", path, "10"});
  EXPECT_NE(run.status, 0);
  run = Run({"ddd", "dump", "C:\\nothere.ddd"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("status 1"), std::string::npos) << run.err;
}

TEST_F(DddCliTest, DefaultsShowWhatTheOverrideDependsOn) {
  // Country 1 puts the machine in the letter region, where key 8 yields 1; country 49 below yields
  // 9 for the same key and printer, so the difference comes from the locale alone.
  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_ICOUNTRY=1"}).status, 0);
  auto run = Run({"ddd", "default", "--printer", "QV Office MFP C4500", "8"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  for (const char* line :
       {"key 8", "object 4 8", "value-type 3", "value 1", "letter-defaults-bit set", "paper-region 1 (letter)"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << run.out;

  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_ICOUNTRY=49"}).status, 0);
  run = Run({"ddd", "default", "--printer", "QV Office MFP C4500", "8"});
  ASSERT_EQ(run.status, 0) << run.err;
  lines = Lines(run.out);
  EXPECT_TRUE(Has(lines, "value 9")) << run.out;
  EXPECT_TRUE(Has(lines, "paper-region 2 (other)")) << run.out;

  run = Run({"ddd", "default", "--printer", "QV Office MFP C4500", "4103"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(Lines(run.out), "value true")) << run.out;
  run = Run({"ddd", "default", "--printer", "QV Office MFP C4500", "999"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("no default value: status 2"), std::string::npos) << run.err;
}

// The sample pair cut short inside its global block: the header still reads, the fields that lie
// past the cut are shown as unreadable, never as zeros the file does not hold.
TEST_F(DddCliTest, DumpOfATruncatedPairShowsUnreadableGlobals) {
  const auto sample = SamplesBuildDir() / "driver";
  const std::string main = qvhost::test::ReadAll(sample / "qvsample.ddd");
  // substr would return a shorter file whole, and the test would then pass an uncut pair to the
  // dump.
  ASSERT_GT(main.size(), kTruncatedSize);
  // The pair is written straight to the host folder that stands for C:\short, so qvhost finds it
  // under the Windows path without a printer being installed.
  const auto folder = qv::HostPathFromWindows(u"C:\\short\\");
  ASSERT_TRUE(folder);
  std::filesystem::create_directories(*folder);
  std::ofstream(*folder / "qvsample.ddd", std::ios::binary) << main.substr(0, kTruncatedSize);
  // The companion stays whole and keeps its name beside the main file, so the cut is the only
  // difference from the sample.
  std::filesystem::copy_file(sample / "qvsample.cdd", *folder / "qvsample.cdd");
  const auto run = Run({"ddd", "dump", "C:\\short\\qvsample.ddd"});
  const auto lines = Lines(run.out);
  // These are the same ids that show real values in the dump of the whole pair.
  for (const char* line : {"global 7 unreadable", "global 26 unreadable", "global 27 unreadable",
                           "global 28 unreadable", "global 35 unreadable"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << run.out << run.err;
  EXPECT_EQ(run.out.find(" 0x00000000"), std::string::npos) << run.out;
}

TEST_F(DddCliTest, NoneWhereTheObjectHoldsNothing) {
  const char* const printer = "QV Office MFP C4500";
  // An absent target is a successful answer, printed as "none", unlike a missing object, which
  // fails.
  auto run = Run({"ddd", "object", "--printer", printer, "14", "--id", "5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(Lines(run.out), "target none")) << run.out;
  run = Run({"ddd", "object", "--printer", printer, "10", "--id", "9"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(Lines(run.out), "extended 0: none")) << run.out;

  // Beside the overridden default, the value the default item stores.
  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_ICOUNTRY=1"}).status, 0);
  run = Run({"ddd", "default", "--printer", printer, "8"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  EXPECT_TRUE(Has(lines, "value 1")) << run.out;
  EXPECT_TRUE(Has(lines, "stored-value 9")) << run.out;
}

}  // namespace
