// `qvhost ui favorites` over the installed sample printer: a saved setting made step by step, shown
// with its values, and where it lands in the per-user registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

class FavoritesCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  const std::string printer_ = "QV Office MFP C4500";
};

TEST_F(FavoritesCliTest, AStepByStepSavedSettingIsListedShownAndStored) {
  auto made = Run({"ui", "favorites", printer_, "--store", "add:Mine", "--store", "set:Mine:Duplex=DuplexShortEdge",
                   "--store", "comment:Mine=a\\nb", "--store", "delete:Previous"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_THAT(qvhost::test::Lines(made.out),
              ElementsAre("add:Mine -> true", "set:Mine:Duplex=DuplexShortEdge -> true", "comment:Mine=a\\nb -> true",
                          "delete:Previous -> false", "Standard\tpredefined\torder 0\tcomment \"Factory settings\"",
                          "Previous\tpredefined writable\torder 1\tcomment \"Settings of the last print\"",
                          "Duplex Short\tpredefined\torder 2\tcomment \"Two-sided, turned on the short edge\"",
                          "Mine\tuser\torder 3\tcomment \"a\\r\\nb\""));

  auto shown = Run({"ui", "favorites", printer_, "Mine"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(qvhost::test::Lines(shown.out), ElementsAre("comment \"a\\r\\nb\"", "Duplex=DuplexShortEdge"));

  auto exported = Run({"reg", "export", "HKCU\\Software\\QV"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_THAT(qvhost::test::Lines(exported.out), Contains(EndsWith("\\Favorite\\004d0069006e0065\tOrder\tREG_SZ\t3")));

  // A step that cannot be read stops the command before any step runs.
  auto refused = Run({"ui", "favorites", printer_, "--store", "add:Other", "--store", "rename:Mine"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("step \"rename:Mine\": expected '='"));
  auto missing = Run({"ui", "favorites", printer_, "Other"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("no saved setting \"Other\""));
}

// An entry exported into the public documents and read back: its name is in use, so it would join as
// the entry to rename; a file whose values conflict is shown changed, and the store stays as it was.
TEST_F(FavoritesCliTest, AnExportedEntryReadsBackAndAConflictingFileIsShownChanged) {
  auto exported = Run({"ui", "favorites", printer_, "--store", "add:Mine", "--store", "set:Mine:Duplex=DuplexShortEdge",
                       "--export", "Mine=C:\\Users\\Public\\Documents\\mine"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_THAT(exported.out, HasSubstr("export \"Mine\" -> C:\\Users\\Public\\Documents\\mine.vqj sections 1\n"));
  const auto documents = root_ / "drive_c" / "Users" / "Public" / "Documents";
  std::ifstream file(documents / "mine.vqj", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("Sel Name=Mine\r\n[Sel Comment]\r\nString1=\r\n[Duplex]\r\nKeyword=DuplexShortEdge\r\n"));

  auto read = Run({"ui", "favorites", printer_, "--read", "C:\\Users\\Public\\Documents\\mine.vqj"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(qvhost::test::Lines(read.out), ElementsAre("model same", "name \"Mine\"", "comment \"\"",
                                                         "value Duplex \"DuplexShortEdge\"", "message 57",
                                                         "result duplicate"));

  std::ofstream(documents / "labels.vqj", std::ios::binary)
      << std::string(text, 0, text.find("Sel Name=")) << "Sel Name=Labels\r\n[Duplex]\r\nKeyword=DuplexShortEdge\r\n"
      << "[PaperType]\r\nKeyword=Labels\r\n[Order]\r\nKeyword=0\r\n";
  auto changed = Run({"ui", "favorites", printer_, "--read", "C:\\Users\\Public\\Documents\\labels.vqj"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_THAT(qvhost::test::Lines(changed.out),
              ElementsAre("model same", "name \"Labels\"", "comment \"\"", "value Duplex \"None\"",
                          "value PaperType \"Labels\"", "message 61", "result add"));
  // The box has its text from the printer's string library.
  auto calls = Run({"calls", "list"});
  EXPECT_THAT(calls.out, HasSubstr("\"Labels\" conflicts with the printer's rules"));
  auto listed = Run({"ui", "favorites", printer_});
  EXPECT_THAT(listed.out, Not(HasSubstr("Labels")));

  // A name may hold "=": the path starts after the last one.
  auto equals =
      Run({"ui", "favorites", printer_, "--store", "add:A=B", "--export", "A=B=C:\\Users\\Public\\Documents\\ab"});
  ASSERT_EQ(equals.status, 0) << equals.err;
  EXPECT_THAT(equals.out, HasSubstr("export \"A=B\" -> C:\\Users\\Public\\Documents\\ab.vqj sections 0\n"));

  auto failed = Run({"ui", "favorites", printer_, "--export", "Mine=C:\\NoSuchFolder\\mine"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.err, HasSubstr("export failed"));
}

// Nothing makes the store on the PostScript core: a printer there without saved settings lists none.
TEST_F(FavoritesCliTest, APostScriptPrinterStartsWithNoSavedSettings) {
  const std::string driver = (SamplesBuildDir() / "driver").string();
  const auto added = Run({"printer", "add", "QV PS", "--driver", driver, "--core", "ps"});
  ASSERT_EQ(added.status, 0) << added.err;
  auto listed = Run({"ui", "favorites", "QV PS"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "");

  // "Standard" has no sub-key there, and still no user entry may take its name.
  auto made = Run({"ui", "favorites", "QV PS", "--store", "add:Mine", "--store", "rename:Mine=Standard"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_THAT(qvhost::test::Lines(made.out),
              ElementsAre("add:Mine -> true", "rename:Mine=Standard -> false", "Mine\tuser\torder 0\tno comment"));
}

// The sheet's OK keeps what it applied as "Previous"; choosing a saved setting on the Basic tab
// loads it; a sample job without its user id keeps the page, says so and asks for the id.
TEST_F(FavoritesCliTest, TheBasicTabKeepsLoadsAndChecksItsSettings) {
  auto applied = Run({"ui", "sheet", printer_, "--do", "select:#1018=Short Edge;ok"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  auto previous = Run({"ui", "favorites", printer_, "Previous"});
  ASSERT_EQ(previous.status, 0) << previous.err;
  EXPECT_THAT(qvhost::test::Lines(previous.out), Contains("Duplex=DuplexShortEdge"));

  auto loaded = Run({"ui", "sheet", printer_, "--do", "select:#1018=Off;select:#1094=Duplex Short;ok", "--controls"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_THAT(loaded.out, HasSubstr("CMB_T013_Duplex CComboBox Duplex #1018: 1018 ComboBox \"Short Edge\""));
  EXPECT_THAT(loaded.out, HasSubstr("FavoriteCurrentSelName #1094: 1094 ComboBox \"Duplex Short\""));

  // A sample print needs more than one copy.
  ASSERT_EQ(Run({"model", "set", printer_, "Copies=2"}).status, 0);
  Run({"calls", "clear"});
  auto sample = Run({"ui", "sheet", printer_, "--do", "select:#1028=Sample Print;ok", "--dialog", "cancel",
                     "--controls"});
  ASSERT_EQ(sample.status, 0) << sample.err;
  EXPECT_THAT(sample.out, HasSubstr("DLG_D003_SamplePrint EDT_D003_SecurePrintUserID"));
  std::vector<std::string> titles;
  for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
    if (line.rfind("MessageBoxW\t", 0) == 0) titles.push_back(line.substr(line.rfind('\t') + 1));
  // The missing user id (07), then the job type that goes back to normal printing (16).
  EXPECT_THAT(titles, ElementsAre("Setting Not Available", "Settings Changed"));
}

// The saved settings as a new user goes through them in the sheet and its dialogs: saved over the
// current settings, renamed, moved, exported, deleted, imported back and loaded.
TEST_F(FavoritesCliTest, ASavedSettingGoesThroughTheDialogsAndComesBackOnLoad) {
  ASSERT_EQ(Run({"model", "set", printer_, "Duplex=DuplexShortEdge"}).status, 0);
  auto saved = Run({"ui", "favorites", printer_, "--save", "Mine", "--comment", "first"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_THAT(qvhost::test::Lines(saved.out), Contains("save -> true"));
  EXPECT_THAT(qvhost::test::Lines(saved.out), Contains("Mine\tuser\torder 3\tcomment \"first\""));
  EXPECT_THAT(qvhost::test::Lines(Run({"ui", "favorites", printer_, "Mine"}).out), Contains("Duplex=DuplexShortEdge"));

  auto renamed = Run({"ui", "favorites", printer_, "--rename", "Mine=Yours", "--move", "Yours=up"});
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_THAT(qvhost::test::Lines(renamed.out), Contains("rename -> true"));
  EXPECT_THAT(qvhost::test::Lines(renamed.out), Contains("move -> true"));
  EXPECT_THAT(qvhost::test::Lines(renamed.out), Contains("Yours\tuser\torder 2\tcomment \"first\""));

  ASSERT_EQ(Run({"ui", "favorites", printer_, "--export", "Yours=C:\\yours.vqj"}).status, 0);
  auto deleted = Run({"ui", "favorites", printer_, "--delete", "Yours"});
  EXPECT_THAT(qvhost::test::Lines(deleted.out), Contains("  message \"Confirm Delete\" -> OK"));
  EXPECT_THAT(qvhost::test::Lines(deleted.out), Contains("delete -> true"));
  auto imported = Run({"ui", "favorites", printer_, "--import", "C:\\yours.vqj"});
  EXPECT_THAT(qvhost::test::Lines(imported.out), Contains("import -> true"));
  EXPECT_THAT(qvhost::test::Lines(imported.out), Contains("Yours\tuser\torder 3\tcomment \"first\""));

  ASSERT_EQ(Run({"model", "set", printer_, "Duplex=None"}).status, 0);
  auto loaded = Run({"ui", "favorites", printer_, "--load", "Yours"});
  EXPECT_THAT(qvhost::test::Lines(loaded.out), Contains("load -> true"));
  EXPECT_THAT(Run({"model", "show", printer_}).out, HasSubstr("feature Duplex\tDuplex\tcurrent=DuplexShortEdge"));
}

// The save dialog takes no predefined name (57) and, once the user entries fill the list, only the
// name of one of them (29); saving over an entry keeps its place.
TEST_F(FavoritesCliTest, TheSaveDialogKeepsToTheUsersEntries) {
  std::vector<std::string> fill = {"ui", "favorites", printer_};
  for (const char* name : {"U1", "U2", "U3", "U4", "U5"})
    for (const std::string& step : {std::string("add:") + name, std::string("comment:") + name + "=old"})
      fill.insert(fill.end(), {"--store", step});
  ASSERT_EQ(Run(fill).status, 0);
  auto full = Run({"ui", "favorites", printer_, "--save", "New"});
  EXPECT_THAT(qvhost::test::Lines(full.out), Contains("  message \"Limit Reached\" -> OK"));
  EXPECT_THAT(qvhost::test::Lines(full.out), Contains("save -> false"));
  auto predefined = Run({"ui", "favorites", printer_, "--save", "Standard"});
  EXPECT_THAT(qvhost::test::Lines(predefined.out), Contains("  message \"Name in Use\" -> OK"));
  EXPECT_THAT(qvhost::test::Lines(predefined.out), Contains("save -> false"));
  auto over = Run({"ui", "favorites", printer_, "--save", "U2", "--comment", "new"});
  EXPECT_THAT(qvhost::test::Lines(over.out), Contains("save -> true"));
  EXPECT_THAT(qvhost::test::Lines(over.out), Contains("U2\tuser\torder 4\tcomment \"new\""));
}

// Names swapped in the edit dialog through a third one end swapped, with their values.
TEST_F(FavoritesCliTest, TheEditDialogSwapsTwoNames) {
  ASSERT_EQ(Run({"ui", "favorites", printer_, "--store", "add:A", "--store", "set:A:Duplex=DuplexShortEdge", "--store",
                 "add:B"}).status, 0);
  const std::string rename = "type:#2203=";
  auto swapped = Run({"ui", "favorites", printer_, "--edit",
                      "select:#2202=#3;" + rename + "T;focus:#2202;select:#2202=#4;" + rename +
                          "A;focus:#2202;select:#2202=#3;" + rename + "B;focus:#2202;ok",
                      "B"});
  ASSERT_EQ(swapped.status, 0) << swapped.err;
  EXPECT_THAT(qvhost::test::Lines(swapped.out), Contains("edit -> true"));
  EXPECT_THAT(qvhost::test::Lines(swapped.out), Contains("Duplex=DuplexShortEdge"));
}

// A load is true only when the settings came out as the entry holds them: a value written into the
// registry by another program, which the model refuses, makes it false though the sheet ended with OK.
TEST_F(FavoritesCliTest, ALoadTheModelRefusesIsNotReportedDone) {
  ASSERT_EQ(
      Run({"ui", "favorites", printer_, "--store", "add:Mine", "--store", "set:Mine:Duplex=DuplexShortEdge"}).status,
      0);
  std::string key;
  for (const auto& line : qvhost::test::Lines(Run({"reg", "export", "HKCU\\Software\\QV"}).out))
    if (line.find("\\Favorite\\004d0069006e0065\tDuplex\t") != std::string::npos) key = line.substr(0, line.find('\t'));
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(Run({"reg", "set", key, "Duplex", "Bogus"}).status, 0);
  auto loaded = Run({"ui", "favorites", printer_, "--load", "Mine"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_THAT(qvhost::test::Lines(loaded.out), Contains("  message \"Settings Not Accepted\" -> OK"));
  EXPECT_THAT(qvhost::test::Lines(loaded.out), Contains("load -> false"));
}

// The edit dialog's tree of an entry's values: the margin the entry holds is starred and every branch
// above it expanded and marked; the predefined entry, which holds nothing, marks nothing.
TEST_F(FavoritesCliTest, TheEditDialogsTreeMarksWhatAnEntryHolds) {
  ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_IMEASURE=0"}).status, 0);
  auto mine = Run({"ui", "favorites", printer_, "--store", "add:Mine", "--store", "set:Mine:SpecifyMargins=On",
                   "--store", "set:Mine:Margins_Left=100", "--tree", "Mine"});
  ASSERT_EQ(mine.status, 0) << mine.err;
  const std::vector<std::string> lines = qvhost::test::Lines(mine.out);
  std::size_t leaf = 0;
  while (leaf < lines.size() && lines[leaf].find("\tm\t*Left Margin : 10.0") == std::string::npos) ++leaf;
  ASSERT_LT(leaf, lines.size()) << mine.out;
  // Walking up: each shallower line before the leaf is the branch above it.
  int depth = std::stoi(lines[leaf]);
  ASSERT_GT(depth, 0);
  for (std::size_t i = leaf; i-- > 0 && depth > 0;) {
    if (lines[i].empty() || !std::isdigit(static_cast<unsigned char>(lines[i][0])) || std::stoi(lines[i]) != depth - 1)
      continue;
    EXPECT_EQ(lines[i].substr(lines[i].find('\t'), 4), "\tme\t") << lines[i];
    --depth;
  }
  EXPECT_EQ(depth, 0);
  // No list of entries follows the tree.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("\tuser\t"))));

  auto standard = Run({"ui", "favorites", printer_, "--tree", "Standard"});
  ASSERT_EQ(standard.status, 0) << standard.err;
  EXPECT_THAT(standard.out, HasSubstr("0\t-\tBasic Settings\n"));
  EXPECT_THAT(standard.out, Not(HasSubstr("\tm")));
}

}  // namespace
