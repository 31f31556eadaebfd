/*
 * Runs `qvhost res strings` on a module inside the test machine and checks its listing, one "id,
 * tab, text" line per string, and its failure when the module is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/tests/qvhost_runner.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;
using ResCliTest = qvhost::test::CliTest;

TEST_F(ResCliTest, StringsPrintsEveryStringOfTheInstalledSampleLibraryInIdOrder) {
  fs::path driver = Root() / "machine" / "drive_c" / "Windows" / "System32" / "spool" / "drivers" / "W32X86" / "3";
  fs::create_directories(driver);
  // The copy must land under drive_c exactly where the C: path passed to the command points, or
  // the module is not found.
  fs::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", driver / "qvres.dll");
  auto run = Run({"res", "strings", "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  // This has to stop the test: the fixed indexes below would read past the end of a shorter
  // listing.
  ASSERT_GE(lines.size(), 40u);
  // The marking outputs' count format, the printer library's name and the caption suffixes come
  // first, then the feature names.
  EXPECT_EQ(lines[0], "0\t+%d");
  EXPECT_EQ(lines[1], "2\tqvsample");
  EXPECT_EQ(lines[2], "3\t:");
  EXPECT_EQ(lines[3], "4\t...");
  EXPECT_EQ(lines[4], "1000\tPaper Size");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1111\tTray 1"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2001\t%1 cannot be used with %2."), lines.end());
  // Ids compare as numbers, since stoul stops at the tab: as text, "1000" would sort before "2".
  // Equal neighbours also pass.
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                             [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); }));
}

TEST_F(ResCliTest, StringsOfAMissingModuleFailsWithItsError) {
  auto run = Run({"res", "strings", "C:\\Windows\\System32\\nothere.dll"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("error 126"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
