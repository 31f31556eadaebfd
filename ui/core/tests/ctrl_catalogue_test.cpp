/*
 * Checks the table of named controls against a separately transcribed list and against rules about
 * its order, then checks the lookups that read it. ListedControls() reads the list afresh for each
 * test that needs it, FindNamedControl() gives the entry of a name or null, and ChooseNamedClass()
 * turns an entry, the settings and a context flag into a class name. An entry's position is the
 * number of the creator it stands at, counted from 1 to kCtrlCreatorCount. Named menus have a
 * lookup of their own, by type number and name. The tests share no state and may run in any order.
 */
#include "ui/core/ctrlbase/ctrl_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

// One row of the list, kept as the text read. The extras are in the form DescribeExtras() prints,
// so the two can be compared as strings.
struct ListedControl {
  std::string page, name, className, extras;
};

// The named controls as the catalogue lists them, page by page, transcribed apart from the table.
std::vector<ListedControl> ListedControls() {
  // QV_UI_CORE_TESTDATA is a string literal joined to the file name by the compiler, so the build
  // has to define it. A file that does not open gives an empty list and no error here; the count
  // asserted in the first test notices.
  std::ifstream file(QV_UI_CORE_TESTDATA "/named_controls.tsv");
  std::vector<ListedControl> rows;
  std::string line;
  while (std::getline(file, line)) {
    // Only a '#' in the first column makes a comment; further along it is data.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ListedControl row;
    std::getline(fields, row.page, '\t');
    std::getline(fields, row.name, '\t');
    std::getline(fields, row.className, '\t');
    // With no delimiter given, extras takes the rest of the line, tabs included. On a line of
    // three fields it stays empty.
    std::getline(fields, row.extras);
    rows.push_back(row);
  }
  return rows;
}

// The equal counts matter beside the lookups: looking up listed names alone would not notice a
// table row that the list lacks.
TEST(ControlCatalogue, EveryListedNameGetsItsClassAndExtras) {
  const auto listed = ListedControls();
  // The number is written out so that a cut-off list fails at once. It has to change together with
  // the list.
  ASSERT_EQ(listed.size(), 362u);
  EXPECT_EQ(ControlCatalogue().size(), listed.size());
  for (const auto& row : listed) {
    SCOPED_TRACE(row.page + " " + row.name);
    const CtrlCatalogueEntry* entry = FindNamedControl(row.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->className, row.className);
    EXPECT_EQ(DescribeExtras(*entry), row.extras);
  }
}

// A set of kCtrlCreatorCount whole numbers whose smallest is 1 and whose largest is
// kCtrlCreatorCount has no gaps, so each creator has at least one row. With a count of 3, {1, 2,
// 3} passes and {1, 3} fails on its size.
TEST(ControlCatalogue, RowsStandInChainOrderWithEveryCreatorAndEachNameOnce) {
  std::set<std::string_view> names;
  std::set<int> positions;
  int previous = 0;
  for (const auto& entry : ControlCatalogue()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    // Equal neighbours are fine, since one creator may have several names. Only a step back fails,
    // such as 4 after 5.
    EXPECT_GE(entry.position, previous) << entry.name;
    previous = entry.position;
    positions.insert(entry.position);
  }
  EXPECT_EQ(positions.size(), static_cast<std::size_t>(kCtrlCreatorCount));
  EXPECT_EQ(*positions.begin(), 1);
  EXPECT_EQ(*positions.rbegin(), kCtrlCreatorCount);
}

// Each name stands at a creator that serves its page. The pages each creator serves, by position:
// a page split over several creators (paper summaries, zoom texts, booklet bitmaps and margins, the
// brightness family, transparency trays, creep settings) is listed at each of them.
TEST(ControlCatalogue, EachNameStandsAtACreatorOfItsPage) {
  // A page may stand under several positions, as T009 does under 24 and 38, so the loop accepts
  // its names at either.
  const std::map<int, std::vector<std::string>> pagesOf = {
      {1, {"D001", "D030"}}, {2, {"D002", "D003", "D004", "D005"}}, {3, {"D007", "D009", "T003"}}, {4, {"D008"}},
      {5, {"D010"}},         {6, {"D016", "D025"}},                 {7, {"D023"}},                 {8, {"D024", "C006", "T005"}},
      {9, {"D027"}},         {10, {"D028"}},                        {11, {"D029"}},                {12, {"D032"}},
      {13, {"T003"}},        {14, {"T005"}},                        {15, {"T006"}},                {16, {"D018", "D019"}},
      {17, {"D022"}},        {18, {"D026"}},                        {19, {"D038"}},                {20, {"T010"}},
      {21, {"D035"}},        {22, {"D036"}},                        {23, {"D037"}},                {24, {"T009", "T011"}},
      {25, {"D007"}},        {26, {"D034"}},                        {27, {"D039"}},                {28, {"D040"}},
      {29, {"D046"}},        {30, {"D054"}},                        {31, {"D016"}},                {32, {"D025"}},
      {33, {"D045"}},        {34, {"D047", "D053"}},                {35, {"D052"}},                {36, {"D056"}},
      {37, {"C002"}},        {38, {"D049", "T009", "T017"}},        {39, {"D048"}},                {40, {"D058"}},
      {41, {"D059"}},        {42, {"T013", "D060", "D061"}},        {43, {"T014"}},                {44, {"T016"}},
      {45, {"D066"}},        {46, {"D014"}},                        {47, {"T012"}},                {48, {"T017"}},
      {49, {"D061"}},        {50, {"D060", "D009"}},                {51, {"D071"}},                {52, {"T001"}},
      {53, {"D074"}},        {54, {"D075"}},                        {55, {"D078", "D061"}},
  };
  for (const auto& row : ListedControls()) {
    const CtrlCatalogueEntry* entry = FindNamedControl(row.name);
    ASSERT_NE(entry, nullptr) << row.name;
    // at() throws for a position that has no line in the map, which fails the test, so a new
    // creator needs a line there.
    const auto& pages = pagesOf.at(entry->position);
    EXPECT_NE(std::find(pages.begin(), pages.end(), row.page), pages.end())
        << row.name << " of " << row.page << " stands at creator " << entry->position;
  }
  // Where a page is split, its names go to the creator of their kind.
  const std::pair<const char*, int> split[] = {
      {"EDT_T003_PaperSummary", 3},      {"EDT_T003_FinishingSummary", 13}, {"EDT_D009_PaperSummary", 3},
      {"CMB_D009_OHPPaperTray", 50},     {"TXT_D060_PaperSizeZoomInfo", 42}, {"TXT_D061_PaperSizeZoomInfo", 42},
      {"SPN_D061_CreepSize", 55},        {"SPN_D061_TrimWidth", 49},        {"BMP_D016_BookletFinishingBitmap", 31},
      {"SPN_D025_CenterMarginWidth", 32}, {"RBN_D025_Divide", 6},           {"BMP_T009_Brightness", 38},
      {"LST_T017_ImageType", 48},        {"SPN_T017_Saturation", 38},       {"BMP_T009_ImageTypePreview", 24},
  };
  for (const auto& [name, position] : split) EXPECT_EQ(FindNamedControl(name)->position, position) << name;
}

// Page T005 is served by creators 8 and 14 in the map of the test above. The entry found has to be
// the one at 8.
TEST(ControlCatalogue, NameKnownTwiceBelongsToTheEarlierCreator) {
  const CtrlCatalogueEntry* entry = FindNamedControl("BTN_T005_Defaults");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->className, "CButton_PrintPosition_Default");
  EXPECT_EQ(entry->position, 8);
  // The same class as the print-position dialog's and property page's buttons.
  EXPECT_EQ(FindNamedControl("BTN_D024_Defaults")->className, entry->className);
  EXPECT_EQ(FindNamedControl("BTN_C006_Defaults")->className, entry->className);
}

TEST(ControlCatalogue, NamesAreComparedWholeAndCaseSensitively) {
  // The exact name has to be found first, or the misses below would prove nothing.
  ASSERT_NE(FindNamedControl("CMB_D001_AccountingSystem"), nullptr);
  // Each probe spoils the name in one way: letter case, a space at either end, one character short
  // or over, another page, the bare prefix, nothing at all.
  for (const char* name : {"cmb_D001_AccountingSystem", "CMB_D001_Accountingsystem", "CMB_D001_AccountingSystem ",
                           " CMB_D001_AccountingSystem", "CMB_D001_AccountingSyste", "CMB_D001_AccountingSystemX",
                           "CMB_T013_AccountingSystem", "CMB_D001_", ""}) {
    EXPECT_EQ(FindNamedControl(name), nullptr) << '"' << name << '"';
  }
}

TEST(ControlCatalogue, SavedSettingsControlsAreMadeOnlyWithAControlContext) {
  for (const char* name : {"CMB_D018_SaveSettingName", "BTN_D018_DeleteSetting", "BTN_D018_SaveSetting",
                           "BTN_D019_DeleteSetting", "CMB_D019_LoadSettingName"}) {
    SCOPED_TRACE(name);
    const CtrlCatalogueEntry* entry = FindNamedControl(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->position, 16);
    // An empty class name means that no control of this entry is made. The last argument alone
    // makes the difference here, as the settings are null both times.
    EXPECT_TRUE(ChooseNamedClass(*entry, nullptr, false).empty());
    EXPECT_EQ(ChooseNamedClass(*entry, nullptr, true), entry->className);
  }
  // The saved-settings editor's controls take the context whole, with or without one.
  const CtrlCatalogueEntry* list = FindNamedControl("LST_D048_FavoriteList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ChooseNamedClass(*list, nullptr, false), "CListBox_FavoriteList");
}

// "Second" decides whatever the language; otherwise exactly "QNT" picks its own class, and the
// rest, unreadable settings included, gets the plain one. Both comparisons heed case: "second"
// with "qnt" ends at the plain class.
TEST(ControlCatalogue, MixedSizeBitmapFollowsThePatternThenThePageDescriptionLanguage) {
  struct Case {
    const char* pattern;  // null: the setting cannot be read
    const char* pdlKind;
    const char* className;
  };
  const Case cases[] = {
      {"Second", "QNT", "CBitmapCtrl_MixBitmap_Second"},
      {"Second", "PCL", "CBitmapCtrl_MixBitmap_Second"},
      {"Second", nullptr, "CBitmapCtrl_MixBitmap_Second"},
      {"First", "QNT", "CBitmapCtrl_MixBitmap_QNT"},
      {nullptr, "QNT", "CBitmapCtrl_MixBitmap_QNT"},
      {"First", "PCL", "CBitmapCtrl_MixBitmap"},
      {"First", "PS", "CBitmapCtrl_MixBitmap"},
      {"second", "qnt", "CBitmapCtrl_MixBitmap"},
      {nullptr, nullptr, "CBitmapCtrl_MixBitmap"},
  };
  const CtrlCatalogueEntry* entry = FindNamedControl("BMP_D010_MixBitmap");
  ASSERT_NE(entry, nullptr);
  for (const auto& c : cases) {
    // Built anew for each case so that no value is carried over. A null in the case leaves its key
    // out altogether.
    test::CScriptedSheetData settings;
    if (c.pattern) settings.values["pfsst_MixSizeSettingPattern"] = c.pattern;
    if (c.pdlKind) settings.values["PDLKind"] = c.pdlKind;
    EXPECT_EQ(ChooseNamedClass(*entry, &settings, false), c.className)
        << (c.pattern ? c.pattern : "(unset)") << " " << (c.pdlKind ? c.pdlKind : "(unset)");
  }
}

// The type is part of the key: "MI_PaperSize" is known under 25 and unknown under 24 and 26. A
// miss answers null.
TEST(ControlCatalogue, NamedMenusAreFoundByTypeAndWholeName) {
  struct Case {
    int type;
    const char* name;
    const char* className;  // null: generic
  };
  const Case cases[] = {
      {24, "MN_InsertSelectPaper", "CMenu_SPSelectPaper"},
      {24, "MN_CoverSelectPaper", "CMenu_SPSelectPaper"},
      {24, "MN_SelectPaper", nullptr},
      {24, "MN_insertSelectPaper", nullptr},
      {25, "MN_InsertSelectPaper", nullptr},
      {24, "MI_PaperSize", nullptr},
      {25, "MI_PaperSize", "CMenuItems_PaperSize"},
      {25, "MI_SPPaperInDevice2nd", "CMenuItems_SPPaperInDevice"},
      {25, "MI_ExceptionPaperType", "CMenuItems_SPPaper"},
      {25, "MI_DeleteWatermark", "CMenuAction_DelWM"},
      {25, "MI_DeleteWatermark ", nullptr},
      {26, "MI_PaperSize", nullptr},
  };
  for (const auto& c : cases) {
    const NamedMenuEntry* entry = FindNamedMenu(c.type, c.name);
    if (!c.className) {
      EXPECT_EQ(entry, nullptr) << c.type << " " << c.name;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.type << " " << c.name;
    EXPECT_EQ(entry->className, c.className);
  }
  EXPECT_EQ(NamedMenus().size(), 31u);
}

}  // namespace
}  // namespace Qvpf
