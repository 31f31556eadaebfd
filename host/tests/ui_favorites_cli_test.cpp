// `qvhost ui favorites` over the installed sample printer: a saved setting made step by step, shown
// with its values, and where it lands in the per-user registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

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

}  // namespace
