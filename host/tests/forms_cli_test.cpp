/*
 * Drives the `qvhost forms` commands as separate runs and checks their exit status, error text and
 * tab-separated output. The tests count on starting with exactly 118 predefined forms, so added
 * forms take the numbers from 119 on. Forms added through the command line are also looked up
 * directly in the spooler library, and printers on both cores show which forms reach a printer's
 * paper list. Refused requests are followed by a fresh listing, to prove that nothing was stored.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "host/tests/qvhost_runner.h"
#include "platform/spooler/forms.h"

namespace {

using qvhost::test::Lines;
using FormsCliTest = qvhost::test::CliTest;

TEST_F(FormsCliTest, ListStartsWithThePredefinedFormsInPaperNumberOrder) {
  auto list = Run({"forms", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  auto lines = Lines(list.out);
  ASSERT_EQ(lines.size(), 1u + 118u);
  EXPECT_EQ(lines[0], "NUMBER\tNAME\tWIDTH\tHEIGHT\tLEFT\tTOP\tRIGHT\tBOTTOM\tKIND");
  // With the header gone, form number n stands at index n - 1, so A4, number 9, is at index 8.
  lines.erase(lines.begin());
  EXPECT_EQ(lines[0], "1\tLetter\t215900\t279400\t0\t0\t215900\t279400\tbuiltin");
  EXPECT_EQ(lines[8], "9\tA4\t210000\t297000\t0\t0\t210000\t297000\tbuiltin");
  EXPECT_EQ(lines[117], "118\tPRC Envelope #10 Rotated\t458000\t324000\t0\t0\t458000\t324000\tbuiltin");
}

TEST_F(FormsCliTest, AddThenListThenDeleteWithNamesUniqueWithoutRegardToCase) {
  // The area is given as left, top, right and bottom edges, not as a width and height: 99000 on a
  // 100000 wide form leaves a margin of 1000.
  auto add = Run({"forms", "add", "abc", "100000", "150000", "--area", "1000,2000,99000,149000"});
  ASSERT_EQ(add.status, 0) << add.err;
  auto again = Run({"forms", "add", "ABC", "100000", "150000"});
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  // Without `--area` the printable area is the whole form, 0,0 to 50000,30000, and `--printer`
  // turns the listed kind from user to printer.
  ASSERT_EQ(Run({"forms", "add", "Label", "50000", "30000", "--printer"}).status, 0);

  auto lines = Lines(Run({"forms", "list"}).out);
  lines.erase(lines.begin());  // the header line
  ASSERT_EQ(lines.size(), 120u);
  EXPECT_EQ(lines[118], "119\tabc\t100000\t150000\t1000\t2000\t99000\t149000\tuser");
  EXPECT_EQ(lines[119], "120\tLabel\t50000\t30000\t0\t0\t50000\t30000\tprinter");
  // The process that reads the database directly sees the same forms.
  qv::spooler::FormRecord form;
  // The lookup ignores case, but the record keeps the spelling the form was added with.
  ASSERT_EQ(qv::spooler::FindForm(u"ABC", form), ERROR_SUCCESS);
  EXPECT_EQ(form.name, u"abc");

  // Deleting ignores case as well, and removes one of the 120 forms, leaving 119.
  ASSERT_EQ(Run({"forms", "delete", "ABC"}).status, 0);
  EXPECT_EQ(Lines(Run({"forms", "list"}).out).size(), 1u + 119u);
}

TEST_F(FormsCliTest, BadRequestsFailClearlyAndChangeNothing) {
  // The name at `args[2]` labels a failing case, so a new case must have at least three arguments.
  // The second "does not fit" case has an area whose right edge, 200, lies beyond the form's width
  // of 100; the last case gives three edges where four are needed.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"forms", "delete", "A4"}, "predefined"},
      {{"forms", "delete", "Nope"}, "no form named \"Nope\""},
      {{"forms", "add", "Wide", "0", "100"}, "does not fit"},
      {{"forms", "add", "Area", "100", "100", "--area", "0,0,200,100"}, "does not fit"},
      {{"forms", "add", std::string(300, 'x'), "100", "100"}, "too long"},
      {{"forms", "add", "Words", "ten", "100"}, "width"},
      {{"forms", "add", "Short", "100", "100", "--area", "1,2,3"}, "area"},
  };
  for (const auto& c : cases) {
    auto result = Run(c.args);
    EXPECT_NE(result.status, 0) << c.args[2];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(Lines(Run({"forms", "list"}).out).size(), 1u + 118u);
}

TEST_F(FormsCliTest, AddSaysWhatIsWrongWithTheName) {
  // These messages are compared whole, with the "error: " prefix and line end. 256 characters is
  // the first length past the limit of 255, and the tab must come back escaped, so that the
  // message stays on one line.
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {std::string(256, 'x'), "the form name is too long: 256 characters, at most 255"},
      {"", "the form name is empty"},
      {"Tab\there", "the form name \"Tab\\there\" holds a control character; names may not"},
  };
  for (const auto& c : cases) {
    auto add = Run({"forms", "add", c.name, "100000", "150000"});
    EXPECT_NE(add.status, 0);
    EXPECT_EQ(add.err, "error: " + c.message + "\n");
  }
  EXPECT_EQ(Lines(Run({"forms", "list"}).out).size(), 1u + 118u);
  auto missing = Run({"forms", "delete", "Nothing"});
  EXPECT_EQ(missing.err, "error: no form named \"Nothing\"\n");
}

// The sample printer's paper list: the description's sizes with their spooler form ids and sizes
// (from the description's master units on Unidrv, from the PPD on PScript5), then the custom size,
// which the PPD does not offer; common forms stay out while the description has no
// "pfsst_DisplayUserSize".
TEST_F(FormsCliTest, PapersOfTheSamplePrinterOnEachCore) {
  const std::string driver = (SamplesBuildDir() / "driver").string();
  ASSERT_EQ(Run({"printer", "add", "Office", "--driver", driver}).status, 0);
  ASSERT_EQ(Run({"printer", "add", "Office PS", "--driver", driver, "--core", "ps"}).status, 0);
  // Neither expected list below holds "Card", so the exact comparison fails if a common form gets
  // into a printer's papers.
  ASSERT_EQ(Run({"forms", "add", "Card", "100000", "150000"}).status, 0);
  // The same paper differs slightly between the cores because each rounds from its own units. A
  // PPD measures in points of 1/72 inch, so A4's 595 points become 595 * 25400 / 72 = 209903
  // micrometres instead of 210000. The custom size has no form name, so its line ends with a tab.
  struct Case {
    std::string printer;
    std::vector<std::string> lines;
  } cases[] = {
      {"Office",
       {"A4\tfixed\t9\t209994\t296989\tA4", "A3\tfixed\t8\t296989\t420010\tA3", "A5\tfixed\t11\t147997\t209994\tA5",
        "B5\tfixed\t13\t181991\t257005\tB5 (JIS)", "Letter\tfixed\t1\t215900\t279400\tLetter",
        "Legal\tfixed\t5\t215900\t355600\tLegal", "Executive\tfixed\t7\t184150\t266700\tExecutive",
        "Env10\tfixed\t20\t104775\t241300\tEnvelope #10", "SpecifySize\tcustom\t256\t210000\t297000\t"}},
      {"Office PS",
       {"A4\tfixed\t9\t209903\t297039\tA4", "A3\tfixed\t8\t297039\t420158\tA3", "A5\tfixed\t11\t148167\t209903\tA5",
        "B5\tfixed\t13\t182033\t257175\tB5 (JIS)", "Letter\tfixed\t1\t215900\t279400\tLetter",
        "Legal\tfixed\t5\t215900\t355600\tLegal", "Executive\tfixed\t7\t184150\t266700\tExecutive",
        "Env10\tfixed\t20\t104775\t241300\tEnvelope #10"}},
  };
  for (const auto& c : cases) {
    auto papers = Run({"forms", "papers", c.printer});
    ASSERT_EQ(papers.status, 0) << papers.err;
    auto lines = Lines(papers.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "OPTION\tKIND\tFORMID\tWIDTH\tLENGTH\tFORMNAME");
    // Compares the whole list after the header, so order, extra papers and missing papers all
    // count.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines) << c.printer;
  }
  auto missing = Run({"forms", "papers", "Nobody"});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("Nobody"), std::string::npos) << missing.err;
}

// A local form of the user (below the driver's per-user key) is offered on both cores under its
// internal name, shown with its size in the user's measurement system.
TEST_F(FormsCliTest, AUsersLocalFormIsShownWithItsSize) {
  const std::string driver = (SamplesBuildDir() / "driver").string();
  ASSERT_EQ(Run({"printer", "add", "Office", "--driver", driver}).status, 0);
  ASSERT_EQ(Run({"printer", "add", "Office PS", "--driver", driver, "--core", "ps"}).status, 0);
  // "Mine", 210 000 x 296 904 micrometres.
  const std::string key = "HKCU\\Software\\QV\\QV Office MFP C4500\\CustomForms\\004d0069006e0065";
  // The key lies under the driver's name, not a printer's, so this one form serves both "Office"
  // and "Office PS".
  ASSERT_EQ(Run({"reg", "set", key, "FormWidth", "0x00033450", "--type", "REG_DWORD"}).status, 0);
  ASSERT_EQ(Run({"reg", "set", key, "FormLength", "0x000487c8", "--type", "REG_DWORD"}).status, 0);
  // The displayed size is cut off, not rounded: 296904 micrometres show as 296 mm, and 296904 /
  // 25400 = 11.689 inches as 11.6. The `size=` part stays in micrometres under either setting.
  struct Case {
    const char* measure;
    std::string line;
  } cases[] = {
      {"locale.LOCALE_IMEASURE=0", "  option QVL_1\tMine (210 x 296 mm)\tsize=210000x296904"},
      {"locale.LOCALE_IMEASURE=1", "  option QVL_1\tMine (8.2 x 11.6 in)\tsize=210000x296904"},
  };
  for (const auto& c : cases) {
    // The measurement system is stored in the machine, so it holds for the runs that follow until
    // the next case replaces it.
    ASSERT_EQ(Run({"machine", "set", c.measure}).status, 0);
    for (const char* printer : {"Office", "Office PS"}) {
      auto show = Run({"model", "show", printer});
      ASSERT_EQ(show.status, 0) << show.err;
      const auto lines = Lines(show.out);
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << printer << " " << c.measure;
      auto papers = Run({"forms", "papers", printer});
      const auto paperLines = Lines(papers.out);
      // The paper list gives the plain name without a size, so this line is the same for both
      // measurement systems.
      EXPECT_NE(std::find(paperLines.begin(), paperLines.end(), "QVL_1\tlocal\t256\t210000\t296904\tMine"),
                paperLines.end())
          << printer;
    }
  }
}

}  // namespace
