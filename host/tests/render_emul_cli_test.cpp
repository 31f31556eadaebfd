// qvhost render emul over the sample printer: values and checks of the DEVMODE emulation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;
constexpr char kPrinter[] = "QV Office MFP C4500";

class RenderEmulCliTest : public qvhost::test::SamplePrinterCliTest {};

TEST_F(RenderEmulCliTest, ValuesAndChecksOfTheSamplePrinter) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{"4", "--check", "1604"}, {"attribute 4 described", "value 3 220", "check 1604 accepted"}},
      {{"4", "--check", "5880"}, {"attribute 4 described", "value 3 220", "check 5880 refused"}},
      {{"12", "--check", "0"}, {"attribute 12 described", "value 2 1", "check 0 refused"}},
      {{"12", "--check", "10000"}, {"attribute 12 described", "value 2 1", "check 10000 refused"}},
      {{"30"}, {"attribute 30 unknown", "value cannot be read"}},
      // The sample's string library names user-defined papers.
      {{"5931"}, {"attribute 5931 described", "value 6 \"User Defined 3\""}},
      // A name longer than its 14 characters keeps its number: paper 12 is not paper 1.
      {{"5940"}, {"attribute 5940 described", "value 6 \"User Defined12\""}},
      {{"5948"}, {"attribute 5948 described", "value 6 \"User Defined20\""}},
      {{"259", "--check", "QV Office MFP C4500"},
       {"attribute 259 described", "value 6 \"QV Office MFP C4500\"", "check QV Office MFP C4500 accepted"}},
      // The sample's default paper is Letter: 279.4 mm long.
      {{"9"}, {"attribute 9 described", "value 2 2794"}},
      {{"19"}, {"attribute 19 described", "value 6 \"Letter\""}},
      // The template paper record from the sample library's texts.
      {{"357"}, {"attribute 357 described", "value 9 \"User Paper\" 256 2100 2970 42 42 42 42"}},
      {{"358"}, {"attribute 358 described", "value 6 \"User Paper\""}},
      {{"16", "--check", "4"}, {"attribute 16 described", "value 3 1", "check 4 refused"}},
      {{"24", "--check", "7"}, {"attribute 24 described", "value none in the device data", "check 7 accepted"}},
      // The name fields start empty; the paper display is not asked here.
      {{"298"}, {"attribute 298 described", "value 6 \"\""}},
      {{"30", "--check", "x"}, {"attribute 30 unknown", "value cannot be read", "check x not served"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "emul", kPrinter};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), c.lines) << c.args.front();
  }
}

TEST_F(RenderEmulCliTest, BadArgumentsAreClearErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"render", "emul", kPrinter, "0"},
                                                                {"render", "emul", kPrinter, "70000"},
                                                                {"render", "emul", "Nobody", "4"}}) {
    auto result = Run(args);
    EXPECT_NE(result.status, 0) << args[3];
    EXPECT_FALSE(result.err.empty()) << args[3];
  }
  // A number attribute is not checked with a text: an error, not an answer of its handler.
  auto text = Run({"render", "emul", kPrinter, "24", "--check", "x"});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("--check \"x\": attribute 24 takes a number"), std::string::npos) << text.err;
}

}  // namespace
