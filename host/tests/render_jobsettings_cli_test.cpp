/*
 * Runs `qvhost render jobsettings` against the installed sample printer and checks the text it
 * prints, one field name and value to a line. One test varies the settings passed with --set and
 * looks up the resulting fields, then passes a value that is refused. The other compares the field
 * for sides with the PJL that `qvhost header` prints.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class RenderJobSettingsCliTest : public qvhost::test::SamplePrinterCliTest {};

TEST_F(RenderJobSettingsCliTest, FillsTheRecordFromThePrintersSettings) {
  // The number printed for the transparency method is not the option's own: Type1 gives 1, Type3
  // gives 2, Type4 gives 0, and the printer's default gives 3.
  const struct {
    const char* name;
    std::vector<std::string> sets;
    std::vector<std::string> lines;
  } cases[] = {
      {"defaults", {}, {"qntVersion 0x01020013\n", "transparentMethod 3\n", "emphasisMode 0\n", "sides 2\n"}},
      {"simplex", {"--set", "Duplex=None"}, {"sides 1\n"}},
      {"job type from the document's job information", {"--set", "JobType=SecurePrint"}, {"printType 1\n"}},
      {"transparency type 3", {"--set", "TransparentProcessMethod=Type3"}, {"transparentMethod 2\n"}},
      {"transparency type 4", {"--set", "TransparentProcessMethod=Type4"}, {"transparentMethod 0\n"}},
      {"red text underlined",
       {"--set", "UniversalEmphasisPrint=UnderlineRedText", "--set", "TransparentProcessMethod=Type1"},
       {"emphasisMode 3\n", "transparentMethod 1\n"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "jobsettings", "QV Office MFP C4500"};
    args.insert(args.end(), c.sets.begin(), c.sets.end());
    const auto shown = Run(args);
    ASSERT_EQ(shown.status, 0) << c.name << shown.err;
    EXPECT_EQ(shown.out.rfind("qntVersion ", 0), 0u) << c.name;
    // "fill 0\n" is 7 characters long, so this compares the very end of the output.
    EXPECT_EQ(shown.out.substr(shown.out.size() - 7), "fill 0\n") << c.name;
    // The newline put before both strings ties a match to the start of a line, the first line
    // included.
    for (const auto& line : c.lines)
      EXPECT_NE(("\n" + shown.out).find("\n" + line), std::string::npos) << c.name << line;
  }
  const auto refused = Run({"render", "jobsettings", "QV Office MFP C4500", "--set", "TransparentProcessMethod=Type9"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
}

// The record and the job-control header read the same duplex setting.
TEST_F(RenderJobSettingsCliTest, SidesAgreeWithTheHeader) {
  for (const char* option : {"None", "DuplexLongEdge", "DuplexShortEdge"}) {
    const std::string set = std::string("Duplex=") + option;
    const auto settings = Run({"render", "jobsettings", "QV Office MFP C4500", "--set", set});
    const auto header = Run({"header", "QV Office MFP C4500", "--set", set});
    ASSERT_EQ(settings.status, 0) << option << settings.err;
    ASSERT_EQ(header.status, 0) << option << header.err;
    const bool duplexHeader = header.out.find("@PJL SET DUPLEX=ON") != std::string::npos;
    // Needs a line before "sides", which holds because the output opens with qntVersion.
    const bool duplexRecord = settings.out.find("\nsides 2\n") != std::string::npos;
    EXPECT_TRUE(duplexHeader == (std::string(option) != "None")) << option << header.out;
    EXPECT_EQ(duplexRecord, duplexHeader) << option;
  }
}

}  // namespace
