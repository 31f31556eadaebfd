// qvhost ui feature: what a control bound to a feature of the sample printer shows, and how it follows
// the settings the rules depend on.
#include <gtest/gtest.h>

#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class UiFeatureCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  std::string Feature(const std::string& feature) {
    const auto shown = Run({"ui", "feature", kPrinter, feature});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }
  static constexpr const char* kPrinter = "QV Office MFP C4500";
};

TEST_F(UiFeatureCliTest, ShowsStatesOptionsAndLimits) {
  // A text the rules disable while the job type is not secure print.
  EXPECT_EQ(Feature("SecurePrintPasscode"),
            "feature SecurePrintPasscode\n"
            "kind text\n"
            "display Passcode\n"
            "state 6 (disabled)\n"
            "text \n"
            "length 4..8\n");
  // Without the finisher its bin is listed but cannot be chosen.
  EXPECT_EQ(Feature("OutputBin"),
            "feature OutputBin\n"
            "kind select\n"
            "display Output Bin\n"
            "state 0 (normal)\n"
            "options: 4 (4 visible)\n"
            "  FaceDownTray\tFace Down Tray\tstate 0 (normal)\tvisible current\n"
            "  FaceUpTray\tFace Up Tray\tstate 0 (normal)\tvisible\n"
            "  FinisherTray\tFinisher Tray\tstate 4 (listed, not selectable)\tvisible\n"
            "  MainBin1\tMailbox Bin 1\tstate 0 (normal)\tvisible\n");

  const auto unknown = Run({"ui", "feature", kPrinter, "NoSuchFeature"});
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("unknown feature \"NoSuchFeature\""), std::string::npos) << unknown.err;
}

TEST_F(UiFeatureCliTest, FollowsTheSettingsTheRulesDependOn) {
  const std::string staple = Feature("StapleInMenu");
  EXPECT_NE(staple.find("  Staple1\tTop Left\tstate 4 (listed, not selectable)\tvisible\n"), std::string::npos)
      << staple;
  ASSERT_EQ(Run({"settings", "set", kPrinter, "Finisher=Installed"}).status, 0);
  const std::string installed = Feature("StapleInMenu");
  EXPECT_NE(installed.find("  Staple1\tTop Left\tstate 0 (normal)\tvisible\n"), std::string::npos) << installed;

  // Labels make a two-sided setting one the rules would change: marked, still selectable.
  EXPECT_NE(Feature("Duplex").find("  DuplexShortEdge\tShort Edge\tstate 0 (normal)\tvisible\n"), std::string::npos);
  const auto set = Run({"model", "set", kPrinter, "PaperType=Labels"});
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string duplex = Feature("Duplex");
  EXPECT_NE(duplex.find("  DuplexShortEdge\tShort Edge\tstate 1 (selectable, marked)\tvisible\n"), std::string::npos)
      << duplex;
}

}  // namespace
