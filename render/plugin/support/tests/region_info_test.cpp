/*
 * Checks how the locale's country code becomes a paper region, a region class and a region flag.
 * The plug-in keeps its answers for the life of the process, so each table row goes through
 * UseCountry, which resets that state before it sets the new code.
 */
#include "render/plugin/support/region_info.h"

#include <gtest/gtest.h>

#include <string>

#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

class RegionInfoTest : public qv::test::RenderPluginTest {
 protected:
  // A fresh plug-in in a locale of that country.
  void UseCountry(const std::string& country) {
    // Without the reset a later table row would still get the region kept from the row before.
    ResetRenderPluginForTest();
    machine().SetKnob("locale.LOCALE_ICOUNTRY", country);
  }
};

// The rows sit on the edges: 59 gives 1 and 60 gives 2, 599 gives 1 and 600 gives 2. Inside those
// ranges 55 and 593 give 2.
TEST_F(RegionInfoTest, PaperRegionIsLetterInTheAmericasOnly) {
  struct Case {
    const char* country;
    WORD region;
  } cases[] = {
      {"1", 1},   {"2", 1},   {"50", 1},  {"52", 1}, {"54", 1},  {"55", 2},  {"56", 1},
      {"59", 1},  {"60", 2},  {"81", 2},  {"49", 2}, {"500", 1}, {"592", 1}, {"593", 2},
      {"594", 1}, {"599", 1}, {"600", 2}, {"7", 2},  {"886", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    UseCountry(c.country);
    EXPECT_EQ(GetPaperRegion(TRUE), c.region);
    // Asked after TRUE has fixed the region, so a 2 for country "1" shows that FALSE does not
    // return the kept 1.
    EXPECT_EQ(GetPaperRegion(FALSE), 2);
  }
}

TEST_F(RegionInfoTest, PaperRegionIsComputedOncePerProcess) {
  UseCountry("1");
  EXPECT_EQ(GetPaperRegion(TRUE), 1);
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "81");
  EXPECT_EQ(GetPaperRegion(TRUE), 1);
  ResetRenderPluginForTest();
  EXPECT_EQ(GetPaperRegion(TRUE), 2);
}

// With the flag, class 3 becomes 0 and class 2 becomes 1, while 4, 1 and 0 stay. The region flag
// splits class 2: 86 and 852 give 1, 886 and 82 give 0.
TEST_F(RegionInfoTest, RegionClassAndFlagFromTheTable) {
  struct Case {
    const char* country;
    BYTE rawClass;
    BYTE flaggedClass;
    BYTE flag;
  } cases[] = {
      {"1", 4, 4, 0},   {"2", 4, 4, 0},   {"52", 3, 0, 0},  {"593", 3, 0, 0}, {"86", 2, 1, 1},
      {"852", 2, 1, 1}, {"886", 2, 1, 0}, {"82", 2, 1, 0},  {"81", 1, 1, 0},  {"44", 0, 0, 0},
      {"420", 0, 0, 0}, {"53", 0, 0, 0},  {"999", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    UseCountry(c.country);
    EXPECT_EQ(GetRegionClass(FALSE), c.rawClass);
    EXPECT_EQ(GetRegionClass(TRUE), c.flaggedClass);
    EXPECT_EQ(GetRegionFlag(), c.flag);
  }
}

// The class is cached raw, so the first caller's flag does not decide the later answers.
TEST_F(RegionInfoTest, FirstCallWithTheFlagDoesNotFixLaterAnswers) {
  UseCountry("86");
  EXPECT_EQ(GetRegionClass(TRUE), 1);
  EXPECT_EQ(GetRegionClass(FALSE), 2);
  EXPECT_EQ(GetRegionClass(TRUE), 1);
}

}  // namespace
