// Which device font stands in for a TrueType font: the face-name groups, the scoring rules and
// the substitution table, over a small list of device fonts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/memory.h"
#include "render/engine/font_substitution.h"

namespace {

// Index:                           0            1                    2              3          4
const std::vector<SubstitutionFont> kFonts = {
    {u"Helvetica", true, 0x20, 0, 400, false},   {u"Helvetica-Narrow", true, 0x20, 0, 400, false},
    {u"Times-Roman", true, 0x10, 0, 400, false}, {u"Courier", false, 0x30, 0, 400, false},
    {u"QV Sans", true, 0x20, 0, 700, true},
};

TrueTypeFacts Proportional(BYTE family = 0x20) { return {false, family, 0, 400, false}; }

std::vector<BYTE> Row(const SubstitutionTrace& trace, const char* rule) {
  for (std::size_t i = 0; i < trace.rules.size(); ++i)
    if (trace.rules[i] == rule) return trace.scores[i];
  return {};
}

// A table block as the printer data holds it (name and value texts, an empty text at the end
// unless the case leaves it out).
FontSubstitutionCache CacheOf(std::u16string_view units, std::size_t bytes = 0) {
  if (!bytes) bytes = units.size() * sizeof(char16_t);
  void* block = GlobalAlloc(GPTR, bytes);
  std::memcpy(block, units.data(), std::min(bytes, units.size() * sizeof(char16_t)));
  return {block, true};
}

// The scores after the name rule and the font chosen, for a proportional upright face of weight 400.
std::pair<std::vector<BYTE>, WORD> NameScores(const std::vector<SubstitutionFont>& fonts, const std::u16string& face) {
  FontSubstitutionCache cache{nullptr, true};
  SubstitutionTrace trace;
  WORD index = 99;
  const TrueTypeFacts facts = Proportional();
  EXPECT_EQ(SubstituteFontByMatch(&cache, &facts, face, nullptr, fonts, &index, &trace), kSubstituteChosen);
  return {Row(trace, "names"), index};
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class FontSubstitutionTest : public ::testing::Test {
 protected:
  void TearDown() override { SelectFontGroups(1); }
};

TEST_F(FontSubstitutionTest, GroupSetChoiceAcceptsOnlyOneAndZero) {
  EXPECT_EQ(SelectFontGroups(0), 1);
  EXPECT_EQ(FontGroups().size(), 7u);
  EXPECT_EQ(SelectFontGroups(2), 0);
  EXPECT_EQ(SelectedFontGroups(), 0);
  EXPECT_EQ(FontGroups()[4][0], u"Arial");  // the seven-group set keeps the Swiss group fifth
  EXPECT_EQ(SelectFontGroups(1), 1);
  EXPECT_EQ(FontGroups().size(), 15u);
  EXPECT_EQ(FontGroups()[2][1], u"@\u5e73\u6210\u660e\u671d");
  // Group membership compares over the shorter name; case of ASCII letters does not count.
  EXPECT_EQ(FindFontGroup(u"Arial Black"), 8);
  EXPECT_EQ(FindFontGroup(u"times new roman"), 10);
  EXPECT_EQ(FindFontGroup(u"\uff2d\uff33 \u660e\u671d"), 0);
  EXPECT_EQ(FindFontGroup(u"Wingdings"), -1);
}

TEST_F(FontSubstitutionTest, NameRulesScoreGroupsEqualNamesAndVerticalForms) {
  struct Case {
    std::u16string face;
    std::vector<BYTE> names;  // the scores after the name rule (charset 16 first)
  } cases[] = {
      // Both Helvetica names fall into the Arial group over the shorter name.
      {u"Arial Narrow", {18, 18, 17, 17, 17}},
      // An equal name in the face's group scores the group points, not the equal-name points.
      {u"Helvetica", {18, 18, 17, 17, 17}},
      // An equal name outside any group (case aside) scores 4.
      {u"qv sans", {17, 17, 17, 17, 20}},
      // A vertical face never scores name points against a horizontal device font.
      {u"@Arial", {16, 16, 16, 16, 16}},
  };
  for (const Case& c : cases) EXPECT_EQ(NameScores(kFonts, c.face).first, c.names) << Narrow(c.face);
}

// Vertical forms against vertical device fonts: the group points in the vertical group, nothing
// across the two forms either way.
TEST_F(FontSubstitutionTest, VerticalFacesMatchOnlyVerticalDeviceFonts) {
  const std::u16string mincho = u"\uff2d\uff33 \u660e\u671d";
  const std::vector<SubstitutionFont> fonts = {
      {u"@" + mincho, false, 0x10, 0, 400, false}, {mincho, false, 0x10, 0, 400, false},
      {u"Helvetica", true, 0x20, 0, 400, false}};
  struct Case {
    std::u16string face;
    std::vector<BYTE> names;
    WORD chosen;
  } cases[] = {
      // "@Heisei Mincho" lies in the vertical group that holds "@MS Mincho".
      {u"@\u5e73\u6210\u660e\u671d", {18, 16, 16}, 0},
      // The horizontal name scores its group against the horizontal font only.
      {mincho, {16, 18, 17}, 1},
      // A vertical face outside any group: 1 against the vertical font, 0 against the others.
      {u"@Fixedsys", {17, 16, 16}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NameScores(fonts, c.face), std::make_pair(c.names, c.chosen)) << Narrow(c.face);
}

TEST_F(FontSubstitutionTest, NamesThatRaiseTheBestByTwoSkipPitchAndFamily) {
  FontSubstitutionCache cache{nullptr, true};
  SubstitutionTrace trace;
  WORD index = 99;
  const TrueTypeFacts facts = Proportional();
  ASSERT_EQ(SubstituteFontByMatch(&cache, &facts, u"Arial", nullptr, kFonts, &index, &trace), kSubstituteChosen);
  EXPECT_TRUE(Row(trace, "pitch").empty());
  // Ties go to the lowest index: Helvetica before Helvetica-Narrow.
  EXPECT_EQ(index, 0);

  trace = {};
  ASSERT_EQ(SubstituteFontByMatch(&cache, &facts, u"Garamond", nullptr, kFonts, &index, &trace), kSubstituteChosen);
  EXPECT_EQ(Row(trace, "pitch"), (std::vector<BYTE>{33, 33, 33, 17, 33}));
  // Family 0x20 Garamond gains 4 more on a device family 0x10; equal families gain 8.
  EXPECT_EQ(Row(trace, "family"), (std::vector<BYTE>{41, 41, 37, 17, 41}));
}

TEST_F(FontSubstitutionTest, WeightAndSlantPoints) {
  const std::vector<SubstitutionFont> one = {{u"Dev", true, 0x20, 0, 400, false}};
  struct Case {
    bool ttItalic, deviceItalic;
    WORD ttWeight, deviceWeight;
    int points;
  } cases[] = {
      {false, false, 400, 400, 97}, {true, false, 400, 400, 85},       {false, true, 400, 400, 40},
      {true, true, 400, 400, 97},   {false, false, 400, 700, 57 + 40 - 3 - 30}, {false, false, 700, 400, 94},
  };
  for (const Case& c : cases) {
    std::vector<SubstitutionFont> fonts = one;
    fonts[0].italic = c.deviceItalic;
    fonts[0].weight = c.deviceWeight;
    const TrueTypeFacts facts{false, 0x20, 0, c.ttWeight, c.ttItalic};
    FontSubstitutionCache cache{nullptr, true};
    SubstitutionTrace trace;
    WORD index = 99;
    ASSERT_EQ(SubstituteFontByMatch(&cache, &facts, u"", nullptr, fonts, &index, &trace), kSubstituteChosen);
    const std::vector<BYTE> family = Row(trace, "family");
    const std::vector<BYTE> last = Row(trace, "weight-slant");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0] - family[0], c.points) << c.ttItalic << c.deviceItalic << c.ttWeight << c.deviceWeight;
  }
}

TEST_F(FontSubstitutionTest, TablePathGivesTheSubstituteTwoAndNeedsTheCharacterSetClass) {
  const std::u16string table(u"Arial\0Helvetica-Narrow\0Courier New\0courier\0Symbol\0NoSuch\0\0", 58);
  struct Case {
    std::u16string face;
    BYTE charSet;
    WORD status;
    WORD index;
  } cases[] = {
      {u"ARIAL", 0, kSubstituteChosen, 1},     // the name ignores case, the substitute wins
      {u"Arial", 2, kSubstituteChosen, 1},     // 0, 1, 2 and 255 are one class
      {u"Arial", 128, kSubstituteNone, 99},    // no class match
      {u"Courier New", 0, kSubstituteNone, 99},  // the substitute is compared exactly
      {u"Symbol", 0, kSubstituteNone, 99},     // no device font of that name
      {u"Garamond", 0, kSubstituteNone, 99},   // not in the table
  };
  for (const Case& c : cases) {
    FontSubstitutionCache cache = CacheOf(table);
    TrueTypeFacts facts = Proportional();
    facts.charSet = c.charSet;
    WORD index = 99;
    EXPECT_EQ(SubstituteFontByTable(&cache, &facts, c.face, nullptr, kFonts, &index), c.status)
        << std::string(c.face.begin(), c.face.end()) << " " << int{c.charSet};
    EXPECT_EQ(index, c.index);
    FreeFontSubstitutionCache(&cache);
  }
  // The table's substitute gets its points whatever its score: the match path keeps it over a
  // better-scoring name.
  FontSubstitutionCache cache = CacheOf(table);
  const TrueTypeFacts facts = Proportional();
  WORD index = 99;
  SubstitutionTrace trace;
  ASSERT_EQ(SubstituteFontByMatch(&cache, &facts, u"Arial", nullptr, kFonts, &index, &trace), kSubstituteChosen);
  EXPECT_TRUE(trace.usedTable);
  EXPECT_EQ(Row(trace, "table"), (std::vector<BYTE>{0, 2, 0, 0, 0}));
  EXPECT_EQ(index, 1);
  FreeFontSubstitutionCache(&cache);
}

TEST_F(FontSubstitutionTest, DamagedTablesAreReadOnlyWithinTheirSize) {
  struct Case {
    const char* what;
    std::u16string units;
    std::size_t bytes;
  } cases[] = {
      {"value without terminator", std::u16string(u"Arial\0Helvetica", 15), 0},
      {"odd-sized block", std::u16string(u"Arial\0Helvetica\0", 16), 31},
      {"name without value", std::u16string(u"Arial\0\0Helvetica\0\0", 18), 0},
      {"name only", std::u16string(u"Arial", 5), 0},
      {"empty", std::u16string(u"\0", 1), 0},
  };
  for (const Case& c : cases) {
    FontSubstitutionCache cache = CacheOf(c.units, c.bytes);
    const TrueTypeFacts facts = Proportional();
    WORD index = 99;
    EXPECT_EQ(SubstituteFontByTable(&cache, &facts, u"Arial", nullptr, kFonts, &index), kSubstituteNone) << c.what;
    FreeFontSubstitutionCache(&cache);
  }
  EXPECT_TRUE(FindSubstitute(nullptr, 0, u"Arial").empty());
}

TEST_F(FontSubstitutionTest, BadArgumentsAndRoutes) {
  FontSubstitutionCache cache{nullptr, true};
  WORD index = 0;
  const TrueTypeFacts facts = Proportional();
  EXPECT_EQ(SubstituteFontByMatch(&cache, nullptr, u"Arial", nullptr, kFonts, &index), kSubstituteNoMetrics);
  EXPECT_EQ(SubstituteFontByMatch(nullptr, &facts, u"Arial", nullptr, kFonts, &index), kSubstituteFailed);
  EXPECT_EQ(SubstituteFontByMatch(&cache, &facts, u"Arial", nullptr, {}, &index), kSubstituteFailed);
  // A device font with an empty name scores no name points and cannot win by name.
  const std::vector<SubstitutionFont> unnamed = {{u"", true, 0x20, 0, 400, false}, {u"Helvetica", true, 0x20, 0, 400, false}};
  ASSERT_EQ(SubstituteFontByMatch(&cache, &facts, u"Arial", nullptr, unnamed, &index), kSubstituteChosen);
  EXPECT_EQ(index, 1);
  // A font that could not be read never wins, even on the character set and pitch it would match;
  // with nothing readable there is no substitute.
  SubstitutionFont unreadable{u"", true, 0x20, 128, 400, false, false};
  const std::vector<SubstitutionFont> damaged = {unreadable, {u"Courier", false, 0x30, 0, 700, true}};
  const TrueTypeFacts japanese{false, 0x20, 128, 400, false};
  ASSERT_EQ(SubstituteFontByMatch(&cache, &japanese, u"Garamond", nullptr, damaged, &index), kSubstituteChosen);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(SubstituteFontByMatch(&cache, &japanese, u"Garamond", nullptr, {&unreadable, 1}, &index), kSubstituteNone);

  struct Route {
    LONG a17, a292;
    SubstitutionRoute route;
  } routes[] = {{3, 2, SubstitutionRoute::TableOnly},
                {3, 0, SubstitutionRoute::TableThenScoring},
                {3, 1, SubstitutionRoute::PrintTrueType},
                {3, 5, SubstitutionRoute::None},
                {1, 0, SubstitutionRoute::None}};
  for (const Route& r : routes) EXPECT_EQ(ChooseSubstitutionRoute(r.a17, r.a292), r.route) << r.a17 << "," << r.a292;
}

// Another job switching the group set while this one scores. "Arial" is in the Swiss group of
// both sets, fifth of seven and ninth of fifteen; the fifth of fifteen is a Gothic group. A lookup
// in one set and a membership test in the other gives the Gothic font the group points (or reads
// past the seven), so the answer must stay Helvetica throughout.
TEST_F(FontSubstitutionTest, SwitchingTheGroupSetDuringScoringStaysWithinOneSet) {
  std::vector<SubstitutionFont> fonts(64, {u"", true, 0x20, 0, 400, false});
  fonts.push_back({u"\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", true, 0x20, 0, 400, false});
  fonts.push_back({u"Helvetica", true, 0x20, 0, 400, false});
  FontSubstitutionCache cache{nullptr, true};
  const TrueTypeFacts facts = Proportional();
  std::atomic<bool> stop{false};
  std::thread other([&] {
    for (int set = 0; !stop; set ^= 1) SelectFontGroups(set);
  });
  int wrong = 0;
  for (int i = 0; i < 3000; ++i) {
    WORD index = 0;
    if (SubstituteFontByMatch(&cache, &facts, u"Arial", nullptr, fonts, &index) != kSubstituteChosen || index != 65)
      ++wrong;
  }
  stop = true;
  other.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
