// `qvhost specialpages`: the sheet's special-pages list over a printer's default settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
constexpr char kPrinter[] = "QV Office MFP C4500";

class SpecialPagesCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  void StoreSample() {
    auto stored = Run({"model", "set-data", kPrinter, "SpecialPagesSummary", (SamplesBuildDir() / "sample.sps").string()});
    ASSERT_EQ(stored.status, 0) << stored.err;
  }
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
    EXPECT_EQ(shown.rfind(c.first, 0), 0u) << shown;
  }
}

TEST_F(SpecialPagesCliTest, EditRunsTheButtonsAndSavesTheValue) {
  StoreSample();
  auto edited = Run({"specialpages", "edit", kPrinter, "select:4", "up", "select:2", "delete", "undo"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(Has(edited.out, "select:4 -> true\nup -> false\nselect:2 -> true\ndelete -> true\nundo -> true\n"
                              "last action 7\n"))
      << edited.out;
  EXPECT_TRUE(Has(edited.out, "element 2 insert \"3\" \"Insert\" \"Sheets: 1; Letter, Yellow, Labels\" selected\n"));
  // Nothing was saved: the stored value still holds four elements.
  EXPECT_TRUE(Has(Show(), "4 records"));

  auto cleared = Run({"specialpages", "edit", kPrinter, "delete-all", "--save"});
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_TRUE(Has(cleared.out, "delete-all -> true\nlast action 6\n"));
  EXPECT_TRUE(Has(cleared.out, "saved 8283 bytes of SpecialPagesSummary"));
  EXPECT_TRUE(Has(Show(), "value 8283 bytes, 0 records, end at 4\n"));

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
  auto edited = Run({"specialpages", "edit", kPrinter, "set:CoverOptions=Both", "add-covers", "set:InsertPages=2-3",
                     "add-inserts", "set:ExceptionPages=3, 6-", "set:SPPaperColor=Blue", "add-exceptions", "select:2",
                     "set:InsertPages=7", "edit-inserts", "--save"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(Has(edited.out, "add-covers -> 0\n")) << edited.out;
  EXPECT_TRUE(Has(edited.out, "add-inserts -> 0\n"));
  EXPECT_TRUE(Has(edited.out, "edit-inserts -> 0\nlast action 4\n"));
  std::string kinds;
  for (std::size_t at = edited.out.find("\nelement "); at != std::string::npos;
       at = edited.out.find("\nelement ", at + 1)) {
    const std::size_t kind = edited.out.find(' ', at + 10) + 1;
    const std::size_t page = edited.out.find('"', kind) + 1;
    kinds += edited.out.substr(kind, edited.out.find(' ', kind) - kind) + ":" +
             edited.out.substr(page, edited.out.find('"', page) - page) + " ";
  }
  EXPECT_EQ(kinds, "front-cover:Front Cover exception:3 insert:3 exception:6-999 insert:7 back-cover:Back Cover ");
  EXPECT_TRUE(Has(Show(), "6 records"));

  // Pages past the highest the description allows are refused, the list unchanged.
  auto refused = Run({"specialpages", "edit", kPrinter, "set:InsertPages=1-300", "add-inserts"});
  ASSERT_EQ(refused.status, 0) << refused.err;
  EXPECT_TRUE(Has(refused.out, "add-inserts -> 1\nlast action 0\n")) << refused.out;
}

TEST_F(SpecialPagesCliTest, LengthConvertsAndFormats) {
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
  for (const Case& c : cases) {
    std::vector<std::string> args{"specialpages", "length"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = Run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
