// qvhost ui sheet over the sample printer's edit and spin boxes: what typing, leaving a box and the
// up-down arrows store, as a user of the sheet and its dialogs sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

class UiEditBoxesCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The line `--controls` prints for `layout`, from its layout name on; "" when there is none.
  std::string Control(const std::vector<std::string>& args, const std::string& layout) {
    std::vector<std::string> all = {"ui", "sheet", kPrinter};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--controls");
    const auto run = Run(all);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const auto& line : qvhost::test::Lines(run.out)) {
      const auto at = line.find(" " + layout + " ");
      const auto text = line.find(" Edit \"", at);
      if (at != std::string::npos && text != std::string::npos)
        return line.substr(at + 1, line.find('"', text + 7) - at);
    }
    return "";
  }
  // The current options of `features`, from one `model show`.
  std::vector<std::string> Current(const std::vector<std::string>& features) {
    const auto shown = Run({"model", "show", kPrinter});
    std::vector<std::string> values;
    for (const auto& feature : features) {
      const auto at = shown.out.find("feature " + feature + "\t");
      if (at == std::string::npos) {
        values.push_back("<none>");
        continue;
      }
      const auto value = shown.out.find("current=", at) + 8;
      values.push_back(shown.out.substr(value, shown.out.find('\t', value) - value));
    }
    return values;
  }
  // The texts of the message boxes shown since the last call (the fifth field of their records).
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out)) {
      if (line.rfind("MessageBoxW\t", 0) != 0) continue;
      std::size_t at = 0;
      for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find('\t', at + 1);
      if (at != std::string::npos) texts.push_back(line.substr(at + 1, line.find('\t', at + 1) - at - 1));
    }
    Run({"calls", "clear"});
    return texts;
  }
};

TEST_F(UiEditBoxesCliTest, TheUpDownSkipsOneStepAfterARefusedInputAndNoneOtherwise) {
  struct Case {
    const char* steps;
    const char* copies;
  };
  const Case cases[] = {
      {"spin:#1022=up;ok", "2"},
      {"spin:#1022=up;spin:#1022=up;ok", "3"},
      // The refused "0" disarms the arrows: the first click only arms them again.
      {"type:#1014=0;key:#1014=Tab;spin:#1022=up;ok", "1"},
      {"type:#1014=0;key:#1014=Tab;spin:#1022=up;spin:#1022=up;ok", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    ASSERT_EQ(Run({"model", "set", kPrinter, "Copies=1"}).status, 0);
    EXPECT_EQ(Control({"--do", c.steps}, "SPN_T013_Copies"),
              std::string("SPN_T013_Copies CSpinEditBox_Copies Copies #1014: ") + "1014 Edit \"" + c.copies + "\"");
    EXPECT_EQ(Current({"Copies"}), std::vector<std::string>{c.copies});
  }
}

TEST_F(UiEditBoxesCliTest, TheMarginShiftDialogStepsFromItsFirstClickInTheUsersUnit) {
  struct Case {
    const char* measure;  // LOCALE_IMEASURE: 0 metric, 1 U.S.
    const char* steps;
    const char* shown;
  };
  const Case cases[] = {
      {"1", "spin:#1081=up;ok", "0.1"},
      {"0", "spin:#1081=up;ok", "1"},
      {"0", "spin:#1081=up;spin:#1081=up;ok", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.measure) + " " + c.steps);
    ASSERT_EQ(Run({"machine", "set", std::string("locale.LOCALE_IMEASURE=") + c.measure}).status, 0);
    EXPECT_EQ(Control({"--do", "page:3;click:#1049;cancel", "--dialog", c.steps}, "SPN_D028_MarginShiftSide1"),
              std::string("SPN_D028_MarginShiftSide1 CSpinEditBox_Decimal MarginShiftSide1 #1080: 1080 Edit \"") +
                  c.shown + "\"");
  }
}

// The machine's user stands in for a U.S. one unless told otherwise: the widths are in inches, and a
// metric user (LOCALE_IMEASURE 0) types millimetres.
TEST_F(UiEditBoxesCliTest, TheMarginShiftWidthIsTypedInTheUnitOfTheMachinesMeasure) {
  struct Case {
    const char* measure;  // "" leaves the fresh machine's own
    const char* typed;
    const char* shown;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"", "25", "0.0", {"Enter a value from 0.0 to 1.9 for Margin Shift Width."}},
      {"", "1.0", "1.0", {}},
      {"0", "25", "25", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.measure) + " " + c.typed);
    if (*c.measure) {
      ASSERT_EQ(Run({"machine", "set", std::string("locale.LOCALE_IMEASURE=") + c.measure}).status, 0);
    }
    Messages();
    EXPECT_EQ(Control({"--do", "page:3;click:#1049;cancel", "--dialog", std::string("type:#1080=") + c.typed + ";ok"},
                      "SPN_D028_MarginShiftSide1"),
              std::string("SPN_D028_MarginShiftSide1 CSpinEditBox_Decimal MarginShiftSide1 #1080: 1080 Edit \"") +
                  c.shown + "\"");
    const auto shown = Messages();
    EXPECT_EQ(shown, c.messages);
  }
}

TEST_F(UiEditBoxesCliTest, TheSecurePrintDialogTakesAPasscodeOfFourToEightCharacters) {
  struct Case {
    const char* typed;
    const char* stored;
    std::size_t messages;
  };
  // The job type also needs a user id. A refused passcode brings the last accepted one back; with
  // none yet the dialog stays open (a message on Tab, another on OK), the script's cancel ends it and
  // the job type comes back, which a third message says (the dialog opened without a user id).
  const Case cases[] = {{"123", "", 3}, {"1234", "1234", 0}, {"12345678", "12345678", 0}, {"12", "12345678", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Messages();
    const auto run = Run({"ui", "sheet", kPrinter, "--do", "select:#1028=Secure Print;ok", "--dialog",
                          std::string("type:#1070=qv;type:#1072=") + c.typed + ";key:#1072=Tab;ok"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Current({"SecurePrintPasscode", "JobType"}),
              (std::vector<std::string>{c.stored, *c.stored ? "SecurePrint" : "NormalPrint"}));
    EXPECT_EQ(Messages().size(), c.messages);
  }
}

// The Finishing tab's print-margins dialog on a metric machine: a left and right margin that together
// take the whole A4 width are refused once with the over-limit message, one tenth less is kept, and
// the entry's paper and margins are saved with the printer's settings.
TEST_F(UiEditBoxesCliTest, TheMarginsDialogKeepsAPairOfMarginsWithinTheirPaper) {
  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_IMEASURE=0"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "SpecifyMargins=On"}).status, 0);
  Run({"calls", "clear"});
  EXPECT_EQ(Control({"--do", "page:3;click:#2000;ok", "--dialog",
                     "select:#2001=#1;select:#2002=A4;type:#2004=100;focus:#2006;type:#2006=110;focus:#2004;"
                     "type:#2006=109.9;focus:#2004;ok"},
                    "SPN_D071_MarginsEntry_Right"),
            "SPN_D071_MarginsEntry_Right CSpinEditBox_MarginRight MarginsEntry2_Right #2006: 2006 Edit \"109.9\"");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The margins leave nothing of the paper."});
  EXPECT_EQ(Current({"MarginsEntry2_PaperSize", "MarginsEntry2_Left", "MarginsEntry2_Right"}),
            (std::vector<std::string>{"A4", "1000", "1099"}));

  // Margins stored over the limit (nothing checks stored ones): typing over one of them puts the
  // stored margin back with one message.
  ASSERT_EQ(Run({"model", "set", kPrinter, "MarginsEntry2_Left=1500", "MarginsEntry2_Right=1500"}).status, 0);
  EXPECT_EQ(Control({"--do", "page:3;click:#2000;ok", "--dialog", "select:#2001=#1;type:#2004=149;cancel"},
                    "SPN_D071_MarginsEntry_Left"),
            "SPN_D071_MarginsEntry_Left CSpinEditBox_MarginLeft MarginsEntry2_Left #2004: 2004 Edit \"150.0\"");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The margins leave nothing of the paper."});
}

}  // namespace
