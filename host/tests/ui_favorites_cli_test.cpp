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
                          "Mine\tuser\torder 2\tcomment \"a\\r\\nb\""));

  auto shown = Run({"ui", "favorites", printer_, "Mine"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(qvhost::test::Lines(shown.out), ElementsAre("comment \"a\\r\\nb\"", "Duplex=DuplexShortEdge"));

  auto exported = Run({"reg", "export", "HKCU\\Software\\QV"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_THAT(qvhost::test::Lines(exported.out), Contains(EndsWith("\\Favorite\\004d0069006e0065\tOrder\tREG_SZ\t2")));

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

}  // namespace
