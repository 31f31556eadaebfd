// The preview pictures chosen by key: the generated tables against the ids the pictures carry, the
// layout preview's keys and its booklet index, and the image-quality codes.
#include "ui/controls/preview_bitmaps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// The sampled keys sit at or near the ends of each run of ids, so a shifted or missing row changes
// an expected value. The lookups by name go through `at`, which throws on an absent key and ends
// the test there, while the index lookup answers 0 for an index without a picture.
TEST(PreviewTablesTest, KeysGiveTheIdsOfTheirPictures) {
  const std::pair<const char*, int> nupBooklet[] = {
      {"CBPLCNN", 40028}, {"CBPLCNNB", 40029}, {"CBPLCNR", 40030}, {"CBPRCNN", 40044}, {"CHPLCNN", 40060},
      {"CBLLCNN", 40092}, {"MBPLCNN", 40156}, {"MHLRSHRB", 40283}, {"C1PNNN", 40300}, {"C1LNNR", 40303},
      {"C2PNNN", 40304},  {"C4PNNN", 40320},  {"M1PNNN", 40512},  {"MCLQBR", 40723},
  };
  for (const auto& [key, id] : nupBooklet) EXPECT_EQ(NupBookletNameTable().at(key), id) << key;
  // Ids run in blocks of twenty per prefix: CPP from 21000, CPL from 21020, MBP from 21040, and
  // MBL up to 21079. Within a block each poster mode takes four ids, so CPP12NN at 21012 opens the
  // fourth mode and CPP14NR at 21019 closes the fifth.
  const std::pair<const char*, int> poster[] = {{"CPP2NN", 21000},  {"CPP2CR", 21003},  {"CPP12NN", 21012},
                                                {"CPP14NR", 21019}, {"CPL2NN", 21020},  {"MBP2NN", 21040},
                                                {"MBL14NR", 21079}};
  for (const auto& [key, id] : poster) EXPECT_EQ(PosterNameTable().at(key), id) << key;
  // The index has two holes, 12 to 23 and 36 to 47, probed at both ends. The ids skip no number
  // across them: 11 gives 14011 and 24 gives 14012. From 48 on the id is 14000 + index - 24, so
  // 191 gives 14167. Both neighbours of the valid range, -1 and 192, must give 0.
  const std::pair<int, int> booklet[] = {{0, 14000},  {11, 14011}, {12, 0},     {23, 0},  {24, 14012},
                                         {36, 0},     {47, 0},     {48, 14024}, {191, 14167},
                                         {-1, 0},     {192, 0}};
  for (const auto& [index, id] : booklet) EXPECT_EQ(BookletNupBitmapAt(index), id) << index;
}

TEST(PreviewTablesTest, TablesHoldEachIdOnceWithoutGaps) {
  // Size, lowest id, highest id and uniqueness are checked together, because none of them is
  // enough alone. For the posters, 80 different ids from 21000 to 21079 leave no room for a gap.
  const auto covers = [](const std::map<std::string, int>& table, int first, int last, std::size_t count) {
    // Counts by id rather than by key; the map's ordering makes its first and last entries the
    // lowest and highest id.
    std::map<int, int> seen;
    for (const auto& [key, id] : table) ++seen[id];
    EXPECT_EQ(table.size(), count);
    EXPECT_EQ(seen.begin()->first, first);
    EXPECT_EQ(seen.rbegin()->first, last);
    for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
  };
  // 256 ids fill 40028 to 40283 and 424 fill 40300 to 40723. The whole span is 696 wide, so the
  // 680 entries leave out 16 ids, the width of the stretch from 40284 to 40299.
  covers(NupBookletNameTable(), 40028, 40723, 256 + 424);
  covers(PosterNameTable(), 21000, 21079, 80);
  // Booklet and N-up ids meet at 40283/40300; the two fold pictures sit between them.
  EXPECT_EQ(NupBookletNameTable().count("C1PNN"), 0u);
}

// The same code can mean different pictures: 128 gives 59026 for PostScript and 59063 otherwise,
// while 202 gives 59048 for both. Code 0 is a real code with a picture, whereas an id of 0 in the
// results means that the code has none, as for 127 or -1.
TEST(PreviewTablesTest, ImageCodesPickThePictureOfTheirLanguage) {
  const struct {
    int code;
    bool postScript;
    int id;
  } cases[] = {
      {202, false, 59048}, {202, true, 59048}, {640, true, 59053}, {384, true, 59054}, {896, false, 59055},
      {128, true, 59026},  {128, false, 59063}, {130, false, 59065}, {132, false, 59064}, {0, true, 59029},
      {4, false, 59031},   {216, true, 59050},  {5, true, 0},        {127, true, 0},      {641, true, 0},
      {-1, false, 0},      {176, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageTypeBitmapOfCode(c.code, c.postScript), c.id) << c.code;
}

class PreviewBitmapTest : public qv::test::MachineTest {
 protected:
  // An override replaces the base version, so the machine setup has to be called explicitly. The
  // "BMP" entries added after it match the name the helpers pass to each control.
  void SetUp() override {
    MachineTest::SetUp();
    data_.layouts["BMP"] = {20, {}, {}, ""};
    data_.itemFeatures["BMP"] = "PageLayout";
  }
  // Replaces the whole map instead of merging, so a setting from an earlier case cannot leak into
  // one that leaves it out.
  void Set(const std::map<std::string, std::string>& values) {
    data_.values = values;
  }
  // The settings go in before the control is built, and each call builds a new control, so no case
  // depends on the one before it.
  int LayoutPicture(const std::map<std::string, std::string>& values) {
    Set(values);
    CBitmapCtrl_NupBooklet picture(nullptr, &data_, nullptr, "BMP");
    return picture.GetBitmapId();
  }
  int ImagePicture(const std::map<std::string, std::string>& values) {
    Set(values);
    CBitmapCtrl_ImageTypePreview picture(nullptr, &data_, nullptr, "BMP");
    return picture.GetBitmapId();
  }

  // The controls receive a pointer to this object, so it has to outlive them. It is fresh for each
  // test but shared by the cases inside one test.
  test::CControlData data_;
};

TEST_F(PreviewBitmapTest, LayoutPictureFollowsTheSettings) {
  using Values = std::map<std::string, std::string>;
  // Baseline for a colour 1-up portrait page. "Auto" is the value that selects the colour
  // pictures; "Color" leads to the monochrome ones, 212 ids higher: 40300 becomes 40512.
  const Values nup{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "None"},
                   {"Orientation", "Portrait"}, {"ImageRotation", "Off"}};
  // Takes the base by value, so the shared baseline stays unchanged. A change overwrites an
  // existing setting or adds a new one.
  const auto with = [](Values base, const Values& changes) {
    for (const auto& [feature, value] : changes) base[feature] = value;
    return base;
  };
  // Fallbacks differ by layout. An unknown pages-per-sheet value gives 0, but an unknown poster
  // mode gives 21008, offset 8 in its block of twenty. With no settings at all the result is also
  // a poster picture, 21068, the same offset in the last block. Booklet N-up results match the
  // index table: 14012 is index 24, 14026 is index 50 and 14167 is index 191.
  const struct {
    const char* what;
    Values values;
    int id;
  } cases[] = {
      {"colour 1-up", nup, 40300},
      {"monochrome", with(nup, {{"OutputColor", "Color"}}), 40512},
      {"colour unreadable", with(nup, {{"OutputColor", ""}}), 40512},
      {"landscape rotated", with(nup, {{"Orientation", "Landscape"}, {"ImageRotation", "Landscape"}}), 40303},
      {"rotation all", with(nup, {{"ImageRotation", "All"}}), 40301},
      {"2-up vertical reads as regular", with(nup, {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}), 40304},
      {"2-up converse, outlines", with(nup, {{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"},
                                            {"DrawOutlines", "On"}}), 40310},
      {"32-up converse vertical", with(nup, {{"OutputColor", "Color"}, {"MultipleUp", "32Up"},
                                             {"Orientation", "Landscape"}, {"ImageOrder", "Converse_Vert"},
                                             {"DrawOutlines", "On"}, {"ImageRotation", "All"}}), 40723},
      {"unknown pages per sheet", with(nup, {{"MultipleUp", "64Up"}}), 0},
      {"booklet dialog fold", with(nup, {{"IsOpenBookletCreationDialog", "True"}, {"BookletLayout", "Off"},
                                         {"BookletFinishing", "Fold"}}), 40284},
      {"booklet dialog fold and staple", with(nup, {{"IsOpenBookletCreationDialog", "True"},
                                                    {"BookletLayout", "Off"}, {"BookletFinishing", "FoldAndStaple"}}),
       40285},
      {"booklet dialog, booklet on", with(nup, {{"IsOpenBookletCreationDialog", "True"}, {"BookletLayout", "On"},
                                                {"BookletFinishing", "Fold"}}), 40300},
      {"booklet", with(nup, {{"PageLayout", "Booklet"}, {"BookletFinishing", "Off"}, {"BindEdge", "LeftTop"},
                             {"Divide", "NoSubsets"}}), 40028},
      {"booklet stapled, outlines", with(nup, {{"PageLayout", "Booklet"}, {"OutputColor", "Color"},
                                               {"BookletFinishing", "FoldAndStaple"}, {"Orientation", "Landscape"},
                                               {"Divide", "Subsets"}, {"ImageRotation", "All"},
                                               {"DrawOutlines", "On"}}), 40283},
      {"booklet 2-up", with(nup, {{"PageLayout", "Booklet"}, {"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}),
       14012},
      {"booklet 2-up vertical", with(nup, {{"PageLayout", "Booklet"}, {"MultipleUp", "2Up"},
                                           {"ImageOrder", "Regular_Vert"}}), 0},
      {"booklet 8-up, every code at its top", with(nup, {{"PageLayout", "Booklet"}, {"MultipleUp", "8Up"},
                                                         {"ImageOrder", "Converse_Vert"}, {"Orientation", "Landscape"},
                                                         {"BookletFinishing", "Fold"}, {"DrawOutlines", "On"}}),
       14167},
      {"booklet 4-up fold and staple", with(nup, {{"PageLayout", "Booklet"}, {"MultipleUp", "4Up"},
                                                  {"BookletFinishing", "FoldAndStaple"}}), 14024 + 2},
      {"poster 2x2", with(nup, {{"PageLayout", "Poster"}, {"PosterMode", "2x2"}}), 21000},
      {"poster 1x4 crop marks rotated", with(nup, {{"PageLayout", "Poster"}, {"OutputColor", "Color"},
                                                   {"Orientation", "Landscape"}, {"PosterMode", "1x4"},
                                                   {"PosterCropMarks", "On"}, {"ImageRotation", "Landscape"}}), 0},
      {"poster 1x4 rotated", with(nup, {{"PageLayout", "Poster"}, {"OutputColor", "Color"},
                                        {"Orientation", "Landscape"}, {"PosterMode", "1x4"},
                                        {"ImageRotation", "Landscape"}}), 21079},
      {"poster of an unknown mode", with(nup, {{"PageLayout", "Poster"}, {"PosterMode", "5x5"}}), 21008},
      {"nothing readable", {}, 21068},
  };
  // The description is the failure label, since several cases expect the same id and the number
  // would not tell them apart.
  for (const auto& c : cases) EXPECT_EQ(LayoutPicture(c.values), c.id) << c.what;
}

// Settings are expected to end at the same pictures as the raw codes: 59048 belongs to code 202
// and 59053 to PostScript code 640. With CMSAdjustment, HighResolution and HalfSpeed share 59053.
// A "PDF" kind, or no PDLKind at all, gives 0.
TEST_F(PreviewBitmapTest, ImagePictureFollowsTheLanguageAndColourSettings) {
  using Values = std::map<std::string, std::string>;
  const struct {
    Values values;
    int id;
  } cases[] = {
      {{{"PDLKind", "PCL"}, {"OutputColor", "Auto"}, {"GraphicsMode", "Expert"},
        {"RGBColorCorrection", "Saturation"}, {"ImageQuality", "HighResolution"}}, 59048},
      {{{"PDLKind", "PS"}, {"OutputColor", "Auto"}, {"ImageAdjustmentMode", "CMSAdjustment"},
        {"ImageQuality", "HighResolution"}}, 59053},
      {{{"PDLKind", "PS"}, {"OutputColor", "Auto"}, {"ImageAdjustmentMode", "CMSAdjustment"},
        {"ImageQuality", "HalfSpeed"}}, 59053},
      {{{"PDLKind", "PS"}, {"OutputColor", "Auto"}, {"ImageAdjustmentMode", "Recommended"},
        {"ImageType", "Photo"}, {"ImageQuality", "HighQuality"}}, 59034},
      {{{"PDLKind", "QNT"}, {"OutputColor", "Auto"}, {"GraphicsMode", "General"}, {"ImageType", "Web"}}, 59078},
      // Colour other than "Auto" is grey whatever the rest says.
      {{{"PDLKind", "PCL"}, {"OutputColor", "Color"}, {"GraphicsMode", "Expert"}, {"ImageQuality", "HighSpeed"}},
       59029},
      {{{"PDLKind", "PDF"}, {"OutputColor", "Auto"}}, 0},
      {{{"OutputColor", "Auto"}}, 0},
  };
  // The label is read with `at`, which throws on a missing key, so a new case needs an OutputColor
  // entry for a mismatch to be reported properly.
  for (const auto& c : cases) EXPECT_EQ(ImagePicture(c.values), c.id) << c.values.at("OutputColor");
}

}  // namespace
}  // namespace Qvpf
