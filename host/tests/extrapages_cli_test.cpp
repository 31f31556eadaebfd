// `qvhost specialpages`: the sheet's special-pages list over a printer's default settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
constexpr char kPrinter[] = "QV Office MFP C4500";

class SpecialPagesCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // Stores the sample list in the printer's settings: a front cover, two inserts after page 3 and
  // an exception for pages 5-6. Element numbers in the tests below count on this order. The ASSERT
  // leaves this helper alone, not the test that called it.
  void StoreSample() {
    auto stored = Run({"model", "set-data", kPrinter, "SpecialPagesSummary", (SamplesBuildDir() / "sample.sps").string()});
    ASSERT_EQ(stored.status, 0) << stored.err;
  }
  // Shows the list that is stored now, or another one given through extra arguments such as
  // --file. Being a separate command, it sees what an earlier edit saved and not what that edit
  // merely printed.
  std::string Show(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"specialpages", "show", kPrinter};
    args.insert(args.end(), extra.begin(), extra.end());
    auto shown = Run(args);
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SpecialPagesCliTest, ShowListsTheStoredElementsWithTheirTexts) {
  // The value has a fixed size of 8283 bytes. Its records begin after a 4-byte count and take 16
  // bytes each, so an empty list ends at 4 and four records end at 4 + 4 * 16 = 68.
  EXPECT_TRUE(Has(Show(), "value 8283 bytes, 0 records, end at 4\n"));
  StoreSample();
  const std::string shown = Show({"--records"});
  for (const char* line : {"value 8283 bytes, 4 records, end at 68\n",
                           "element 1 front-cover \"Front Cover\" \"Cover\" \"Print on Front; A4, Blue, Thick Paper\" "
                           "selected\n  cover-option=FrontOnly paper-size=A4",
                           "element 2 insert \"3\" \"Insert\" \"Sheets: 1; Letter, Yellow, Labels\" -\n",
                           "element 4 exception \"5-6\" \"Exception\" \"2-Sided, Long Edge; A4, White, Plain Paper\" -\n",
                           "record 1 01 01 01 00 09 00 00 00 00 00 03 02 00 00 01 00 00 00\n",
                           "record 4 04 00 09 00 00 00 00 00 01 01 00 01 02 01 05 00 06 00\n"})
    EXPECT_TRUE(Has(shown, line)) << line << "\n" << shown;
}

// Values no list wrote show no element and harm nothing.
TEST_F(SpecialPagesCliTest, ShowReadsAFileAndRefusesWhatIsNoList) {
  // The strings are built with explicit lengths because they contain zeros; without a length the
  // first case would stop after one byte. The last case is 4 + 16 + 1 = 21 bytes, so its record
  // ends exactly at 20, where the end mark stands.
  struct Case {
    const char* name;
    std::string bytes;
    const char* first;
  } cases[] = {
      {"two bytes", std::string("\x05\x00", 2), "value 2 bytes, 0 records, unreadable\n"},
      {"a kind 5", std::string("\x01\x00\x00\x00\x05\x10", 6) + std::string(20, '\0'),
       "value 26 bytes, 0 records, unreadable\n"},
      {"an exception and the end mark",
       std::string("\x01\x00\x00\x00\x04\x10\x09\x00\x01\x01\x00\x01\x07\x00\x07\x00\x00\x00\x00\x00\x00", 21),
       "value 21 bytes, 1 records, end at 20\nelement 1 exception \"7\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / "value.bin";
    std::ofstream(file, std::ios::binary) << c.bytes;
    const std::string shown = Show({"--file", file.string()});
    // Compares from the very start of the output, so nothing may be printed ahead of the value
    // line.
    EXPECT_EQ(shown.rfind(c.first, 0), 0u) << shown;
  }
}

TEST_F(SpecialPagesCliTest, EditRunsTheButtonsAndSavesTheValue) {
  StoreSample();
  // A step that cannot be done, like moving the exception up here, prints false and does not stop
  // the ones after it. The undo takes back the delete, which is why element 2 is present and
  // selected again.
  auto edited = Run({"specialpages", "edit", kPrinter, "select:4", "up", "select:2", "delete", "undo"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(Has(edited.out, "select:4 -> true\nup -> false\nselect:2 -> true\ndelete -> true\nundo -> true\n"
                              "last action 7\n"))
      << edited.out;
  EXPECT_TRUE(Has(edited.out, "element 2 insert \"3\" \"Insert\" \"Sheets: 1; Letter, Yellow, Labels\" selected\n"));
  // Nothing was saved: the stored value still holds four elements.
  EXPECT_TRUE(Has(Show(), "4 records"));

  // The action numbers in these tests follow the step that last changed the list: 1 for covers, 3
  // for added exceptions, 4 for an edit, 5 for a delete, 6 for deleting everything and 7 for an
  // undo. 0 means that no step has set it.
  auto cleared = Run({"specialpages", "edit", kPrinter, "delete-all", "--save"});
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_TRUE(Has(cleared.out, "delete-all -> true\nlast action 6\n"));
  EXPECT_TRUE(Has(cleared.out, "saved 8283 bytes of SpecialPagesSummary"));
  EXPECT_TRUE(Has(Show(), "value 8283 bytes, 0 records, end at 4\n"));

  // Steps that cannot be understood, or that name an element which is not there, end the command
  // with status 2. That differs from a step that merely answers false, after which the command
  // still succeeds.
  struct Bad {
    std::vector<std::string> steps;
    const char* error;
  } bad[] = {{{"select:9"}, "there is no element 9"},
             {{"select:x"}, "select takes element numbers"},
             {{"jump"}, "unknown step \"jump\""}};
  for (const Bad& b : bad) {
    std::vector<std::string> args{"specialpages", "edit", kPrinter};
    args.insert(args.end(), b.steps.begin(), b.steps.end());
    auto refused = Run(args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Has(refused.err, b.error)) << refused.err;
  }
}

// The add and edit dialogs' OK, from the settings they leave: covers, inserts after their pages,
// exceptions among them, an insert moved to another page; an undo puts the list back.
TEST_F(SpecialPagesCliTest, EditRunsTheDialogsFromTheirSettings) {
  // After the adds the list is front cover, insert 2, insert 3 and exception 3 among them,
  // exception 6 to the end, and back cover. Element 2 is the insert after page 2. Changing its
  // page to 7 moves it behind the exception that starts at 6.
  auto edited = Run({"specialpages", "edit", kPrinter, "set:CoverOptions=Both", "covers", "set:InsertPages=2-3",
                     "add-inserts", "set:ExceptionPages=3, 6-", "set:SPPaperColor=Blue", "add-exceptions", "select:2",
                     "set:InsertPages=7", "edit-inserts", "--save"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(Has(edited.out, "covers -> 0\n")) << edited.out;
  EXPECT_TRUE(Has(edited.out, "add-inserts -> 0\n"));
  EXPECT_TRUE(Has(edited.out, "edit-inserts -> 0\nlast action 4\n"));
  std::string kinds;
  // Walks the element lines and collects "kind:title" for each. The offset 10 skips the newline,
  // the word, its space and the first digit, so the next space found is the one after the element
  // number, whether that has one digit or more.
  for (std::size_t at = edited.out.find("\nelement "); at != std::string::npos;
       at = edited.out.find("\nelement ", at + 1)) {
    const std::size_t kind = edited.out.find(' ', at + 10) + 1;
    const std::size_t page = edited.out.find('"', kind) + 1;
    kinds += edited.out.substr(kind, edited.out.find(' ', kind) - kind) + ":" +
             edited.out.substr(page, edited.out.find('"', page) - page) + " ";
  }
  // The open range "6-" is kept with 999 as its last page. In this order an exception stands
  // before an insert of the same page.
  EXPECT_EQ(kinds, "front-cover:Front Cover exception:3 insert:3 exception:6-999 insert:7 back-cover:Back Cover ");
  EXPECT_TRUE(Has(Show(), "6 records"));

  // Pages past the highest the description allows are refused, the list unchanged.
  auto refused = Run({"specialpages", "edit", kPrinter, "set:InsertPages=1-300", "add-inserts"});
  ASSERT_EQ(refused.status, 0) << refused.err;
  EXPECT_TRUE(Has(refused.out, "add-inserts -> 1\nlast action 0\n")) << refused.out;
}

// A cover, two sheets after page 3 and pages 5-6 on two sides, saved and printed: the job's ticket
// carries the three.
TEST_F(SpecialPagesCliTest, EditedPagesReachTheJobTicket) {
  // Settings stay in force from one step to the next. The exception sets no paper of its own, so
  // it takes Labels and Yellow left by the insert, and the ticket's override line shows exactly
  // that.
  auto edited = Run({"specialpages", "edit", kPrinter, "--save", "set:CoverOptions=FrontOnly", "set:SPPaperType=Thick",
                     "set:SPPaperColor=Blue", "set:CoverPrintingOptions=Front", "covers", "set:InsertPages=3",
                     "set:InsertQuantity=2", "set:SPPaperType=Labels", "set:SPPaperColor=Yellow", "add-inserts",
                     "set:ExceptionPages=5-6", "set:ExceptionDuplex=DuplexLongEdge", "add-exceptions"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  for (const char* line : {"covers -> 0\n", "add-inserts -> 0\n", "add-exceptions -> 0\nlast action 3\n",
                           "element 3 exception \"5-6\"", "saved 8283 bytes"})
    EXPECT_TRUE(Has(edited.out, line)) << line << "\n" << edited.out;
  EXPECT_FALSE(Has(edited.out, "element 4 "));
  ASSERT_EQ(Run({"model", "set", kPrinter, "pfsst_QPIF_SpecialPages=ON"}).status, 0);
  auto printed = Run({"print", kPrinter, "--pages", "6"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  // The test prints once on its own machine, so its job has the id 1.
  auto ticket = Run({"jobs", "ticket", "1"});
  ASSERT_EQ(ticket.status, 0) << ticket.err;
  // The whole ticket is compared, so an additional line fails as well. The sizes are in hundredths
  // of a millimetre: 21000 by 29700 is A4, 210 by 297 mm.
  EXPECT_EQ(ticket.out,
            "cover-front type=print-front media-type=cardstock media-color=blue x=21000 y=29700\n"
            "insert after=3 count=2 media-type=labels media-color=yellow x=21000 y=29700\n"
            "override pages=5-6 sides=two-sided-long-edge media-type=labels media-color=yellow x=21000 y=29700\n");
}

// The last action follows the dialogs' callers: covers only when the list changed, the others on 0;
// refusals and wrong selections leave it.
TEST_F(SpecialPagesCliTest, EditSetsTheLastActionAsTheDialogsCallersDo) {
  StoreSample();  // front cover, two inserts after page 3, exception 5-6
  // None of the cases passes --save, so each starts again from the stored sample and the order of
  // the table does not matter.
  struct Case {
    std::vector<std::string> steps;
    const char* out;
  } cases[] = {
      {{"set:CoverOptions=BackOnly", "covers"}, "covers -> 0\nlast action 1\n"},
      // The same back cover again changes nothing: the delete's action stays.
      {{"set:CoverOptions=BackOnly", "covers", "select:2", "delete", "set:CoverOptions=BackOnly", "covers"},
       "covers -> 0\nlast action 5\n"},
      {{"set:InsertPages=70000", "add-inserts"}, "add-inserts -> 1\nlast action 0\n"},
      {{"set:InsertPages=1-300, 300-1", "add-inserts"}, "add-inserts -> 1\nlast action 0\n"},
      {{"set:ExceptionPages=7-", "add-exceptions"}, "add-exceptions -> 0\nlast action 3\n"},
      {{"select:2", "edit-exceptions"}, "edit-exceptions -> 5\nlast action 0\n"},
      {{"select:2", "set:InsertPages=3", "edit-inserts"}, "edit-inserts -> 0\nlast action 4\n"},
      {{"add-covers"}, "add-covers -> 0\nlast action 1\n"},
  };
  // In the second case the first covers step sets action 1 and the delete sets 5; the repeated
  // covers step returns 0 but changes nothing, so 5 remains. Editing an insert as an exception
  // returns 5 and leaves the action at 0. Editing the insert with its own page 3 still counts as
  // an edit.
  for (const Case& c : cases) {
    std::vector<std::string> args{"specialpages", "edit", kPrinter};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    auto edited = Run(args);
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_TRUE(Has(edited.out, c.out)) << c.out << "\n" << edited.out;
  }
}

// A value of 517 exceptions, as the settings exchange may store one: nothing more is added, and
// nothing is written past the value.
TEST_F(SpecialPagesCliTest, AValueFullOfExceptionsTakesNoInsert) {
  // The count, low byte first: 0x0205 is 517, the number of records the loop appends.
  std::string value("\x05\x02\x00\x00", 4);
  for (int i = 0; i < 517; ++i) {
    // The pages run from 1 to 200 and then start over, so they fit in one byte. The page is
    // written as both first and last page of its exception, and a record comes to 8 + 1 + 1 + 1 +
    // 5 = 16 bytes.
    const char page = static_cast<char>(i % 200 + 1);
    value += std::string("\x04\x10\x09\x00\x01\x01\x00\x01", 8) + page + '\0' + page + std::string(5, '\0');
  }
  // The records end at 4 + 517 * 16 = 8276. The 7 zero bytes added here are too few for another
  // record, which is what makes the value full.
  value.resize(8283, '\0');
  const fs::path file = root_ / "crowded.sps";
  std::ofstream(file, std::ios::binary) << value;
  ASSERT_EQ(Run({"model", "set-data", kPrinter, "SpecialPagesSummary", file.string()}).status, 0);
  // Three kinds of element are tried against the full list. Inserts are refused with 1 and
  // exceptions with 3. The covers step returns 0 without adding anything, so the last action stays
  // 0 and no element 518 appears.
  auto edited = Run({"specialpages", "edit", kPrinter, "set:InsertPages=2", "add-inserts", "set:CoverOptions=Both",
                     "covers", "set:ExceptionPages=300", "add-exceptions", "--save"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(Has(edited.out, "add-inserts -> 1\n")) << edited.out;
  EXPECT_TRUE(Has(edited.out, "covers -> 0\n"));
  EXPECT_TRUE(Has(edited.out, "add-exceptions -> 3\nlast action 0\n"));
  EXPECT_TRUE(Has(edited.out, "element 517 exception"));
  EXPECT_FALSE(Has(edited.out, "element 518 "));
  // Read back after the save, the size, the count and the end are the ones the value was built
  // with.
  EXPECT_TRUE(Has(Show(), "value 8283 bytes, 517 records, end at 8276\n"));
}

TEST_F(SpecialPagesCliTest, PagesPrintsTheEntriesOfAPageList) {
  // Spaces and empty items between commas are skipped, and a missing side of a range prints as
  // start or end. A second dash begins a new entry: "1-3-5" gives 1 to 3 and then start to 5. The
  // number too long for an int is held at 2147483646, one below the largest int.
  struct Case {
    std::vector<std::string> text;
    const char* out;
  } cases[] = {
      {{"1 - 3 ,5,, 7-"}, "entry 1 3\nentry 5 5\nentry 7 end\n"},
      {{"1-3-5"}, "entry 1 3\nentry start 5\n"},
      {{"--", "-"}, "entry start end\n"},
      {{"--", "-4"}, "entry start 4\n"},
      {{""}, ""},
      {{", ,"}, ""},
      {{"12345678901234567890"}, "entry 2147483646 2147483646\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"specialpages", "pages"};
    // Texts that begin with a dash have "--" in front of them in the table, so that they are read
    // as a page list and not as an option.
    args.insert(args.end(), c.text.begin(), c.text.end());
    auto parsed = Run(args);
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, c.out) << c.text.back();
  }
}

TEST_F(SpecialPagesCliTest, LengthConvertsAndFormats) {
  // Unit 1 is millimetres, as 210 gives 210000 micrometres; unit 2 is hundred-thousandths of an
  // inch, as 100000 gives 25400. The inch value is cut off, not rounded: 826771.65 becomes 826771.
  // "Rounded" adds half of the last decimal shown, so 6350 + 50 = 6400 prints as 6.4 with one
  // decimal.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {{"210", "1", "--format", "1:1"}, 0, "micrometres 210000\ninch-units 826771\nrounded 210050\ntext \"210.0\"\n"},
      {{"100000", "2", "--format", "2:1"}, 0, "micrometres 25400\ninch-units 100000\nrounded 25405\ntext \"25.40\"\n"},
      {{"25000", "2", "--format", "1:1", "--separator", ","}, 0,
       "micrometres 6350\ninch-units 25000\nrounded 6400\ntext \"6,4\"\n"},
      {{"210", "4"}, 2, ""},
      {{"210", "1", "--format", "1:7"}, 2, ""},
      {{"5000000", "1"}, 2, ""},
      {{"4294967295", "0", "--format", "0:1"}, 2, ""},
  };
  // The refused lengths print nothing on standard output. 5000000 mm would be 5000000000
  // micrometres, more than 32 bits hold, and 4294967295 is the largest unsigned 32-bit number, so
  // adding a rounding half to it would wrap.
  for (const Case& c : cases) {
    std::vector<std::string> args{"specialpages", "length"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = Run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// What the Special Pages tab finds over the stored pages: the open Add Inserts dialog disables
// transparencies; the sample's front cover printed on the front, its inserts and its exception
// raise their flags, and no back cover's; an empty list raises none.
TEST_F(SpecialPagesCliTest, CheckShowsTheConstraintsAndTheFlagsOfTheStoredPages) {
  // --all lists the lowered flags as well as the raised ones; without it the command prints those
  // that are True.
  auto empty = Run({"specialpages", "check", kPrinter, "--all"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(Has(empty.out, "constrained CoverOptions: -\n")) << empty.out;
  EXPECT_TRUE(Has(empty.out, "constrained SPPaperType: Transparency\n"));
  EXPECT_FALSE(Has(empty.out, "element "));
  int flags = 0;
  for (const std::string& line : qvhost::test::Lines(empty.out)) {
    if (line.rfind("flag ", 0) != 0) continue;
    ++flags;
    // The last six characters are the space and the word False.
    EXPECT_EQ(line.substr(line.size() - 6), " False") << line;
  }
  // The exact count keeps the loop from passing on an output with no flag lines. It has to change
  // when the set of flags does.
  EXPECT_EQ(flags, 247);

  StoreSample();
  auto checked = Run({"specialpages", "check", kPrinter, "--macros"});
  ASSERT_EQ(checked.status, 0) << checked.err;
  for (const char* line : {"constrained SPPaperType: Transparency\n", "element 2 insert constrained no\n",
                           "macro @CM_PaperSize_CanSelectWhen_BookletFinishing PaperSize: A3\n",
                           "macro @CM_PaperType_Coated PaperType: -\n", "flag SP_CNST_7031 True\n",
                           "flag SP_CNST_6558 True\n", "flag SP_CNST_7915 True\n", "flag SP_CNST_6589 True\n",
                           "flag SP_CNST_PaperType_CannotInvert True\n"})
    EXPECT_TRUE(Has(checked.out, line)) << line << "\n" << checked.out;
  EXPECT_FALSE(Has(checked.out, "SP_CNST_SC16251"));
  EXPECT_FALSE(Has(checked.out, " False\n")) << "without --all only the raised flags";

  // A value the feature does not offer ends the command with status 2, and the message repeats the
  // setting as it was given.
  auto refused = Run({"specialpages", "check", kPrinter, "--set", "SPPaperType=Foil"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(Has(refused.err, "did not take SPPaperType=Foil")) << refused.err;
}

// An insert taken from the inserter: the output-bin rule's flag is raised, and --save keeps it, with
// the other flags the DEVMODE holds, as the printer's default; the temporary flags are not kept.
TEST_F(SpecialPagesCliTest, CheckSavesTheFlagsTheDevmodeKeeps) {
  // The inserter setting must come before add-inserts, because the step builds its elements from
  // the settings as they stand at that moment.
  auto edited = Run({"specialpages", "edit", kPrinter, "set:InsertPages=2", "set:SPTray8Inserter=On", "add-inserts",
                     "--save"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  auto saved = Run({"specialpages", "check", kPrinter, "--save"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  for (const char* flag : {"flag SP_CNST_6868 True\n", "flag SP_CNST_6558 True\n", "flag SP_CNST_7645 True\n"})
    EXPECT_TRUE(Has(saved.out, flag)) << flag << "\n" << saved.out;
  EXPECT_TRUE(Has(saved.out, "saved SP_CNST_6868=True SP_CNST_PaperType_Tab=False SP_CNST_PaperType_Coated=False as "
                             "the printer's default\n"))
      << saved.out;
  // Asked in a new command. SP_CNST_7645 was True in the check above but is not among the three
  // flags saved, so the default still holds False, while SP_CNST_6868 has kept its True.
  auto shown = Run({"model", "show", kPrinter, "SP_CNST_6868", "SP_CNST_7645"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(Has(shown.out, "feature SP_CNST_6868\tunknown\tcurrent=True\t")) << shown.out;
  EXPECT_TRUE(Has(shown.out, "feature SP_CNST_7645\tunknown\tcurrent=False\t")) << shown.out;
}

// The sample's Special Pages tab, last on the document sheet: the summary list and the buttons and
// pictures that follow it. An empty list allows only adding; a picture opens its add dialog. Over the
// stored pages an insert moved up to the first place it may take greys its up arrow and leaves the
// down arrow black, the arrows' magenta showing the button face.
TEST_F(SpecialPagesCliTest, TheSheetsTabShowsTheListWithItsButtonsAndArrows) {
  const fs::path pictures = root_ / "pictures";
  // The steps after --do drive the sheet in order, naming controls by their id, and --dialog holds
  // the steps for the dialog that the click opens. Cancelling both leaves the settings as they
  // were.
  auto empty = Run({"ui", "sheet", kPrinter, "--do", "page:Special Pages;click:#1602;cancel", "--dialog", "cancel",
                    "--controls", "--dump"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  // In these lines an enabled button has "weight" directly after its size, while a disabled one
  // has the word "disabled" in between. The fragments that end in " weight " therefore check that
  // adding and help are available on an empty list.
  for (const char* line :
       {"LST_T010_SpecialPagesSummary CListView_SP_Summary SpecialPagesSummary #1590: 1590 SysListView32 \"\" 12,13 "
        "312x179 weight 400 rows 0 selected -1 columns \"Page\" \"Type\" \"Settings\" actctx 8\n",
        "CButton_SP_Edit SpecialPagesEdit #1591: 1591 Button \"&Edit...\" 12,202 74x23 disabled ",
        "CButton_SP_Delete SpecialPagesDelete #1592: 1592 Button \"&Delete\" 92,202 74x23 disabled ",
        "CButton_SP_DeleteAll SpecialPagesDeleteAll #1593: 1593 Button \"Delete A&ll\" 171,202 74x23 disabled ",
        "CButton_SP_Move IncreasePageOrder #1594: 1594 Button \"\" 333,65 33x29 disabled ",
        "CButton_SP_Move DecreasePageOrder #1595: 1595 Button \"\" 333,104 33x29 disabled ",
        "CButton_SP_Undo SpecialPagesUndo #1596: 1596 Button \"&Undo\" 251,202 74x23 disabled ",
        "CButton_SP_AddInserts OpenAddInserts #1598: 1598 Button \"Add Inserts...\" 54,281 135x23 weight ",
        "CButton_SP_Help Help #1600: 1600 Button \"&Help\" 291,348 75x23 weight ",
        "CActionBitmap_Covers OpenAddCovers #1601: 1601 Static \"\" 12,237 33x33 weight 400 actctx 8 bitmaps 214\n",
        "CActionBitmap_Exceptions OpenAddExceptions #1603: 1603 Static \"\" 12,315 33x33 weight 400 actctx 8 bitmaps "
        "216\n",
        "dialog \"Add Inserts\" answer 2\n"})
    EXPECT_TRUE(Has(empty.out, line)) << line << "\n" << empty.out;

  StoreSample();
  // Rows count from zero here, so #2 is the second insert. One click on the up button brings it to
  // row 1, right below the front cover, where it can go no higher; hence "selected 1" and the
  // disabled up button.
  auto moved = Run({"ui", "sheet", kPrinter, "--do", "page:Special Pages;select:#1590=#2;click:#1594;cancel",
                    "--controls", "--png", pictures.string()});
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_TRUE(Has(moved.out, " rows 4 selected 1 columns ")) << moved.out;
  EXPECT_TRUE(Has(moved.out, "#1594: 1594 Button \"\" 333,65 33x29 disabled weight 400 actctx 8\n"));
  EXPECT_TRUE(Has(moved.out, "#1595: 1595 Button \"\" 333,104 33x29 weight 400 actctx 8\n"));
  const qvhost::test::Picture tab = qvhost::test::ReadPng(pictures / "TAB_T010_SpecialPages.png");
  ASSERT_GT(tab.width, 0);
  // A point near the corner of the up button, away from the arrow, gives the face colour to
  // compare with. The two buttons are 39 pixels apart, so the points for the down arrow are those
  // for the up arrow with y raised by 39.
  const std::vector<int> face = tab.At(340, 70);
  EXPECT_EQ(tab.At(349, 79), (std::vector<int>{128, 128, 128})) << "the grey up arrow";
  EXPECT_EQ(tab.At(349, 118), (std::vector<int>{0, 0, 0})) << "the black down arrow";
  EXPECT_EQ(tab.At(344, 74), face) << "magenta shows the face";
  EXPECT_EQ(tab.At(344, 113), face);
  // Without this a face that was itself magenta would let the two comparisons above pass while
  // nothing had been made transparent.
  EXPECT_NE(face, (std::vector<int>{255, 0, 255}));
}

// Deleting and undoing through the tab: what the list holds when the sheet is confirmed is what the
// settings keep.
TEST_F(SpecialPagesCliTest, TheSheetsTabStoresWhatItsButtonsLeave) {
  StoreSample();
  // The answers to two message boxes are laid down beforehand, because nobody is there to click
  // while the sheet runs.
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDYES,IDYES"}).status, 0);
  // Picks the row by its page text and not by its number, then deletes it and confirms the sheet
  // with ok, which stores the list. Three records end at 4 + 3 * 16 = 52.
  auto deleted = Run({"ui", "sheet", kPrinter, "--do", "page:Special Pages;select:#1590=5-6;click:#1592;ok",
                      "--controls"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_TRUE(Has(deleted.out, " rows 3 selected 0 columns ")) << deleted.out;
  std::string shown = Show();
  EXPECT_TRUE(Has(shown, "value 8283 bytes, 3 records, end at 52\n")) << shown;
  EXPECT_FALSE(Has(shown, "element 4 exception \"5-6\""));

  // Deletes everything and undoes it before the ok, so the sheet has to store the same three
  // records it opened with.
  auto undone = Run({"ui", "sheet", kPrinter, "--do", "page:Special Pages;click:#1593;click:#1596;ok", "--controls"});
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_TRUE(Has(undone.out, " rows 3 selected ")) << undone.out;
  EXPECT_TRUE(Has(Show(), "value 8283 bytes, 3 records, end at 52\n"));
}

// A user's road: covers and an insert added through the tab's dialogs, the cover's paper chosen from
// its select-paper menu, a backward page range refused with its message while the dialog stays, and
// the stored pages reaching the job's ticket.
TEST_F(SpecialPagesCliTest, TheAddDialogsAndThePaperMenuReachTheStoredListAndTheTicket) {
  // The two --dialog scripts are used in the order the dialogs open: covers for #1597, then
  // inserts for #1598. The menu choice A3 is given before the click on #1660, so it is ready when
  // that button opens its menu.
  auto added = Run({"ui", "sheet", kPrinter, "--do", "page:Special Pages;click:#1597;click:#1598;ok", "--dialog",
                    "select:#1610=Front Cover Only;menu:A3;click:#1660;ok", "--dialog", "type:#1632=3;ok",
                    "--controls"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_TRUE(Has(added.out, "DLG_D036_AddInserts EDT_D036_InsertPages CEditBox_Pages InsertPages #1632: "))
      << added.out;
  EXPECT_TRUE(Has(added.out, "DLG_D035_AddCovers BTN_D035_CoverSelectPaper CButton_SPSelectPaper CoverSelectPaper "
                             "#1660: "));
  // The A3 chosen from the menu shows up in the cover's settings text, which proves that the
  // dialog's ok carried it into the stored list.
  std::string shown = Show();
  EXPECT_TRUE(Has(shown, "element 1 front-cover \"Front Cover\" \"Cover\" \"Blank; A3, Not Specified, Plain "
                         "Paper\" selected\n"))
      << shown;
  EXPECT_TRUE(Has(shown, "element 2 insert \"3\" \"Insert\" ")) << shown;

  // The first ok is refused because 5-3 runs backward, and the dialog stays open. The cancel after
  // it is what closes the dialog and lets the sheet go on to its own cancel.
  auto refused = Run({"ui", "sheet", kPrinter, "--do", "page:Special Pages;click:#1598;cancel", "--dialog",
                      "type:#1632=5-3;ok;cancel"});
  ASSERT_EQ(refused.status, 0) << refused.err;
  // Looks the message up in the log of calls, since the sheet's own output is not where its text
  // is checked.
  auto calls = Run({"calls", "list"});
  EXPECT_TRUE(Has(calls.out, "MessageBoxW\t48\t1\t1\tA range of Insert After Pages ends before it starts.\t"))
      << calls.out;
  EXPECT_TRUE(Has(Show(), "value 8283 bytes, 2 records, ")) << "the refused pages are not added";

  ASSERT_EQ(Run({"model", "set", kPrinter, "pfsst_QPIF_SpecialPages=ON"}).status, 0);
  auto printed = Run({"print", kPrinter});
  ASSERT_EQ(printed.status, 0) << printed.err;
  auto ticket = Run({"jobs", "ticket", "1"});
  ASSERT_EQ(ticket.status, 0) << ticket.err;
  // 29700 by 42000 hundredths of a millimetre is A3, the paper chosen for the cover, so the choice
  // has gone from the menu through the stored list into the job.
  EXPECT_TRUE(Has(ticket.out, "cover-front type=print-none media-type=stationery x=29700 y=42000\n")) << ticket.out;
  EXPECT_TRUE(Has(ticket.out, "insert after=3 count=1 ")) << ticket.out;
}

}  // namespace
