// The finishing preview's tables and the layers a preview state gives: the shapes and the rows the
// picture library relies on, and golden layer lists for the settings that decide the picture.
#include "ui/dialogs/finishing_layers.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>

namespace Qvpf {
namespace {

using finishing::FinishingLayer;

// Gives the row as text for the failure messages, since a mismatch would otherwise not say which
// of a table's rows is wrong.
std::string Row(const FinishingLayer& r) {
  return "{" + std::to_string(r.id) + ", " + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
         std::to_string(r.layerClass) + "}";
}

// Walks every entry of kLayerTables and holds it to a size, a class and an id range, then pins a
// few rows digit by digit. The sizes add up to 1249, so a row moved from one table to another
// fails by name even though the total stays right.
TEST(FinishingTablesTest, TablesHaveTheirSizesClassesAndQuotedRows) {
  const std::map<std::string, int> sizes = {
      {"A1", 2},  {"A2-1", 4},  {"A2-2", 16},  {"A2-4", 96},  {"A2-9", 32}, {"A2-32", 8},  {"A3-1", 4},   {"A3-n", 48},
      {"A4", 32}, {"A5-1", 16}, {"A5-9", 144}, {"A5-n", 160}, {"A6-1", 16}, {"A6-9", 144}, {"A6-n", 160}, {"A7", 8},
      {"A8", 26}, {"A9", 24},   {"B1", 32},    {"B2", 8},     {"B3", 4},    {"C1", 4},     {"C4", 4},     {"C5", 8},
      {"C6", 32}, {"C7", 32},   {"C8-2", 16},  {"C8-4", 32},  {"C8-8", 32}, {"C9", 4},     {"D1", 8},     {"D2", 2},
      {"D3", 72}, {"D4", 8},    {"D5", 2},     {"D6", 9}};
  // Holds two-letter steps, not table names. The spaces keep a search from matching across two
  // neighbours, and all variants of a step share one class: "A3-1" and "A3-n" both look up "A3".
  const std::string classOne = "A1 A3 A5 A6 C4 C6 C7 C8 C9 D3";
  ASSERT_EQ(finishing::kLayerTables.size(), 36u);
  std::size_t total = 0;
  for (const finishing::LayerTable* table : finishing::kLayerTables) {
    const std::string name(table->name);
    SCOPED_TRACE(name);
    // Must stop the test here, because sizes.at(name) below throws for a table missing from the
    // map.
    ASSERT_TRUE(sizes.count(name));
    EXPECT_EQ(static_cast<int>(table->rows.size()), sizes.at(name));
    total += table->rows.size();
    const std::string step = name.substr(0, 2);
    // A8 and A9 carry class 3, the steps listed in classOne carry 1, and the rest carry 2. For
    // example "A2-32" is cut to "A2", is not in the list, and so expects 2.
    const int expected = step == "A8" || step == "A9" ? 3 : classOne.find(step) != std::string::npos ? 1 : 2;
    for (const FinishingLayer& row : table->rows) {
      // A row with id 0 is a blank entry and must have class 0 whatever its table. It still counts
      // towards the table's size, so blanks hold their index and cannot be dropped.
      EXPECT_EQ(row.layerClass, row.id == 0 ? 0 : expected) << Row(row);
      // Picture ids come in two separate blocks. The nine-up pictures, such as 26181 for A2, are
      // in the second one.
      const bool inRange = row.id == 0 || (row.id >= 23301 && row.id <= 24255) || (row.id >= 26181 && row.id <= 26276);
      EXPECT_TRUE(inRange) << Row(row);
    }
  }
  EXPECT_EQ(total, 1249u);
  EXPECT_EQ(finishing::kA1.rows[0], (FinishingLayer{23301, 95, 15, 1}));
  EXPECT_EQ(finishing::kA1.rows[1], (FinishingLayer{23302, 87, 27, 1}));
  EXPECT_EQ(finishing::kD2.rows[0], (FinishingLayer{24165, 2, 32, 2}));
  EXPECT_EQ(finishing::kD2.rows[1], (FinishingLayer{24166, 2, 32, 2}));
  EXPECT_EQ(finishing::kD5.rows[0], (FinishingLayer{24245, 36, 0, 2}));
  EXPECT_EQ(finishing::kD5.rows[1], (FinishingLayer{24246, 36, 0, 2}));
  // The first row of D3 and D4 is blank, so index 0 in these tables has no picture.
  EXPECT_EQ(finishing::kD3.rows[0].id, 0);
  EXPECT_EQ(finishing::kD4.rows[0].id, 0);
}

TEST(FinishingTablesTest, PlacementTableKeepsItsRowsInOrder) {
  ASSERT_EQ(finishing::kPlacementRows.size(), 105u);
  std::map<std::string, FinishingLayer> byName;
  for (const finishing::PlacementRow& row : finishing::kPlacementRows) {
    EXPECT_EQ(row.layer.layerClass, 3) << row.name;
    // A repeated name would overwrite the earlier entry and leave the map smaller than the table,
    // which the size check after the loop detects.
    byName[std::string(row.name)] = row.layer;
  }
  EXPECT_EQ(byName.size(), 105u);  // no name twice
  EXPECT_EQ(finishing::kPlacementRows.front().name, "lbp");
  EXPECT_EQ(finishing::kPlacementRows.back().name, "rl");
  // Names differ in letter case, as "rLTll" and "lLTlr" show, and the lookup is exact. Indexing
  // the map with an unknown name adds a default entry, so these lookups have to come after the
  // size check.
  EXPECT_EQ(byName["lbp"], (FinishingLayer{26113, 23, 44, 3}));
  EXPECT_EQ(byName["rLTll"], (FinishingLayer{26177, 31, 85, 3}));
  EXPECT_EQ(byName["lA4p"], (FinishingLayer{24140, 89, 53, 3}));
  EXPECT_EQ(byName["lLTlr"], (FinishingLayer{24144, 56, 80, 3}));
  EXPECT_EQ(byName["rl"], (FinishingLayer{26180, 104, 41, 3}));
  // Positions may be negative: this row has a y of -1, so the coordinates need a signed type.
  EXPECT_EQ(byName["lA3lpr"], (FinishingLayer{26114, 96, -1, 3}));
}

// Portrait, one page per sheet, no duplex, finishing or covers, collated.
FinishingPreviewState Plain() {
  // The base state for all layer cases. Each case changes a few fields of a new copy, so altering
  // a value here shifts the expected lists of many cases at once.
  FinishingPreviewState s;
  s.nupOrientation = 0;
  s.orientation = 1;
  s.sheetOrientation = 1;
  s.collate = 1;
  // 1 means one-sided. The cases below use 2 for long-edge and 3 for short-edge duplex.
  s.duplex = 1;
  s.pagesPerSheet = 1;
  s.imageOrder = 6;
  // The grid packs two counts into one number, the first times 256 plus the second: 260 is 1 * 256
  // + 4 for the 1x4 strip, 771 is 3 * 256 + 3 for 3x3. It has no effect while the page layout is
  // not a poster.
  s.posterGrid = 1028;
  s.bindingEdge = 0;
  s.banner = 2;
  return s;
}

// Joins the layers in the order they were built, so a wrong drawing order fails as surely as a
// wrong row. An empty result gives an empty string. The step does not tell which variant of a
// table was used; Rows adds the id for that.
std::string Steps(const PreviewLayers& built) {
  std::string text;
  for (const PreviewLayer& layer : built.layers)
    text += (text.empty() ? "" : " ") + std::string(layer.step) + "[" + std::to_string(layer.index) + "]";
  return text;
}

// One state change with the layers it must give. The change is a plain function pointer, so the
// lambdas in the tables cannot capture anything.
struct LayerCase {
  const char* name;
  void (*change)(FinishingPreviewState&);
  bool qnt;
  // Compared as text with either Steps or Rows, depending on the test, so the two tables of cases
  // write it in different forms.
  const char* steps;
  bool modeOk;
  bool setD;
};

// Checks which steps appear, in what order, and how a failing step affects the rest. Some failures
// drop a single layer and leave both flags true, others end the build before set D.
TEST(FinishingLayersTest, SettingsGiveTheirLayersInDrawingOrder) {
  const LayerCase cases[] = {
      {"plain", [](FinishingPreviewState&) {}, false, "A1[0] A2[0] A3[0] D1[0] D2[1]", true, true},
      {"2-up with an image order the 2-up rule does not know",
       [](FinishingPreviewState& s) {
         s.pagesPerSheet = 2;
         // Order 0 has no 2-up row, so A2 is left out while A3 and set D are still drawn and the
         // mode set still counts as good.
         s.imageOrder = 0;
         // A landscape sheet moves A1 from row 0 to row 1 and D1 from row 0 to row 4.
         s.sheetOrientation = 2;
       },
       false, "A1[1] A3[0] D1[4] D2[1]", true, true},
      {"strip poster: set A in place of the poster, then the strips",
       [](FinishingPreviewState& s) {
         s.pageLayout = 1;
         s.posterGrid = 259;
         // Crop marks are on, yet no B2 layer is expected: strips do not take them, unlike the
         // grid poster in the next case.
         s.posterCropMarks = 1;
       },
       false, "A1[0] A2[0] A3[0] B3[0] D1[0] D2[1]", true, true},
      {"grid poster with crop marks",
       [](FinishingPreviewState& s) {
         s.pageLayout = 1;
         s.posterGrid = 514;
         s.posterCropMarks = 1;
       },
       false, "B1[18] B2[1] D1[0] D2[1]", true, true},
      {"booklet on a printer language other than QNT",
       [](FinishingPreviewState& s) {
         s.pageLayout = 2;
         s.subsets = 1;
         s.pagesPerSheet = 2;
       },
       false, "C5[2] C6[4] C7[4] D1[0] D2[1]", true, true},
      {"monochrome two-sided: no colour layers",
       [](FinishingPreviewState& s) {
         // Compared with the colour two-sided case below, exactly A3 and A6 disappear; the other
         // layers keep their rows.
         s.monochrome = 1;
         s.duplex = 2;
       },
       false, "A1[0] A2[0] A5[0] A7[0] D1[0] D2[1]", true, true},
      {"colour two-sided", [](FinishingPreviewState& s) { s.duplex = 2; }, false,
       "A1[0] A2[0] A3[0] A5[0] A6[0] A7[0] D1[0] D2[1]", true, true},
      {"front cover printed and back cover",
       [](FinishingPreviewState& s) {
         s.frontCover = 1;
         s.printOnFrontCover = 1;
         s.backCover = 1;
       },
       false, "A1[0] A2[0] A3[0] D1[0] D2[1] D3[8]", true, true},
      {"top-left staple on a portrait sheet", [](FinishingPreviewState& s) { s.staplePosition = 2; }, false,
       "A1[0] A2[0] A3[0] A8[2] D1[0] D2[1]", true, true},
      {"a staple code the table cannot hold fails its step alone",
       [](FinishingPreviewState& s) { s.staplePosition = 16; }, false, "A1[0] A2[0] A3[0] D1[0] D2[1]", true, true},
      {"a punch code the table cannot hold fails set A, so set D is not drawn",
       [](FinishingPreviewState& s) { s.punchPosition = 6; }, false, "A1[0] A2[0] A3[0]", false, false},
      {"three holes on the left, Z-fold, header and watermark",
       [](FinishingPreviewState& s) {
         s.punchPosition = 1;
         // This is a code and not a number of holes: 2 stands for three holes here, while the
         // four-hole case further down uses 1.
         s.punchHoles = 2;
         s.foldingPosition = 1;
         s.zFoldOrientation = 1;
         s.headerOrFooter = 1;
         s.watermark = 1;
       },
       false, "A1[0] A2[0] A3[0] A9[4] D1[0] D2[1] D4[6] D6[1]", true, true},
      {"mixed-size stapling shows the mixed sizes", [](FinishingPreviewState& s) { s.staplePosition = 9; }, false,
       "A1[0] A2[0] A3[0] A8[2] D1[0] D2[1] D5[0]", true, true},
      {"a folding code the table cannot hold adds no folding layer",
       [](FinishingPreviewState& s) { s.foldingPosition = 7; }, false, "A1[0] A2[0] A3[0] D1[0] D2[1]", true, true},
      {"a page layout no set draws", [](FinishingPreviewState& s) { s.pageLayout = 3; }, false, "", false, false},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a new base state for each case, so one case's settings cannot leak into the
    // next.
    FinishingPreviewState state = Plain();
    c.change(state);
    const PreviewLayers built = CFinishingLayerBuilder(state, c.qnt).Build();
    EXPECT_EQ(Steps(built), c.steps);
    // The flags tell apart results that the list alone cannot explain. A bad staple code leaves
    // both true, whereas a bad punch code clears both even though the A layers built before it
    // stay in the list.
    EXPECT_EQ(built.modeSetOk, c.modeOk);
    EXPECT_EQ(built.setDDrawn, c.setD);
  }
}

// Each layer with the row it took, so that a wrong digit in any rule shows as another index or
// another table.
std::string Rows(const PreviewLayers& built) {
  // Both the index and the id are needed. A2[0] is 23303 for 1-up but 23313 for 32-up, so the
  // index alone hides the table, and A5[2] and A5[10] share 23331, so the id alone hides the row.
  std::string text;
  for (const PreviewLayer& layer : built.layers)
    text += (text.empty() ? "" : " ") + std::string(layer.step) + "[" + std::to_string(layer.index) +
            "]:" + std::to_string(layer.layer.id);
  return text;
}

// Covers the page counts, duplex edges, rotations, posters and booklets with exact rows, where the
// test above looks mainly at which steps are present.
TEST(FinishingLayersTest, EveryRuleAndTableGivesItsRow) {
  const LayerCase cases[] = {
      {"long-edge duplex, portrait sheet, staple on the turned edge",
       [](FinishingPreviewState& s) {
         s.duplex = 2;
         // The staple on the turned edge also changes the duplex layers: against the plain
         // two-sided case A5 and A6 go from row 0 to 2 and A7 from 0 to 1.
         s.staplePosition = 4;
       },
       false,
       "A1[0]:23301 A2[0]:23303 A3[0]:23315 A5[2]:23331 A6[2]:23333 A7[1]:23336 A8[6]:23349 D1[0]:23451 "
       "D2[1]:24166",
       true, true},
      {"short-edge duplex, portrait sheet, four holes on the turned edge",
       [](FinishingPreviewState& s) {
         // Short-edge duplex takes rows further down than the long-edge case above: A5 and A6 go
         // from 2 to 10, and A7 from 1 to 5.
         s.duplex = 3;
         s.punchPosition = 4;
         s.punchHoles = 1;
       },
       false,
       "A1[0]:23301 A2[0]:23303 A3[0]:23315 A5[10]:23331 A6[10]:23333 A7[5]:23340 A9[20]:23389 D1[0]:23451 "
       "D2[1]:24166",
       true, true},
      {"4-up turned by the n-up orientation",
       [](FinishingPreviewState& s) {
         s.pagesPerSheet = 4;
         s.imageOrder = 4;
         s.nupOrientation = 2;
         // The rotation picks the D1 row: 1 gives D1[1] here and 2 gives D1[2] in the next case.
         s.imageRotation = 1;
       },
       false, "A1[0]:23301 A2[7]:23307 A3[11]:23319 D1[1]:23452 D2[1]:24166", true, true},
      {"1-up turned by the page orientation", [](FinishingPreviewState& s) { s.imageRotation = 2; }, false,
       "A1[0]:23301 A2[1]:23303 A3[1]:23315 D1[2]:23453 D2[1]:24166", true, true},
      {"8-up landscape on a landscape sheet",
       [](FinishingPreviewState& s) {
         // Row 48 fits only in A2-4 with its 96 rows, as does row 94 of the 16-up case, so these
         // page counts share that table.
         s.pagesPerSheet = 8;
         s.imageOrder = 3;
         s.orientation = 2;
         s.sheetOrientation = 2;
       },
       false, "A1[1]:23302 A2[48]:23310 A3[20]:23322 D1[4]:23455 D2[1]:24166", true, true},
      {"16-up landscape with the fallback image order",
       [](FinishingPreviewState& s) {
         s.pagesPerSheet = 16;
         s.nupOrientation = 1;
         // Only the page is landscape. The sheet stays portrait, so A1 and D1 keep row 0; they
         // follow sheetOrientation.
         s.orientation = 2;
       },
       false, "A1[0]:23301 A2[94]:23312 A3[30]:23324 D1[0]:23451 D2[1]:24166", true, true},
      {"9-up two-sided takes the nine-up pictures",
       [](FinishingPreviewState& s) {
         // The nine-up rows do not follow the page count: A3 takes row 42, beyond the 32 used by
         // 32-up.
         s.pagesPerSheet = 9;
         s.imageOrder = 5;
         s.nupOrientation = 2;
         s.duplex = 2;
       },
       false,
       "A1[0]:23301 A2[10]:26181 A3[42]:26183 A5[50]:26185 A6[50]:26186 A7[0]:23335 D1[0]:23451 D2[1]:24166",
       true, true},
      {"32-up short-edge duplex adds the 32-up grid",
       [](FinishingPreviewState& s) {
         s.pagesPerSheet = 32;
         s.imageOrder = 4;
         s.duplex = 3;
       },
       false,
       "A1[0]:23301 A2[0]:23313 A3[32]:23325 A4[4]:23329 A5[144]:23332 A6[144]:23334 A7[4]:23339 "
       "D1[0]:23451 D2[1]:24166",
       true, true},
      {"1x4 strip poster in landscape",
       [](FinishingPreviewState& s) {
         s.pageLayout = 1;
         s.posterGrid = 260;
         // Landscape moves the borrowed A2 and A3 layers from row 0 to row 2, while A1 stays
         // because the sheet has not turned.
         s.orientation = 2;
       },
       false, "A1[0]:23301 A2[2]:23304 A3[2]:23316 B3[3]:23420 D1[0]:23451 D2[1]:24166", true, true},
      {"3x3 grey poster without crop marks",
       [](FinishingPreviewState& s) {
         s.pageLayout = 1;
         s.posterGrid = 771;
         s.monochrome = 1;
       },
       false, "B1[4]:23395 D1[0]:23451 D2[1]:24166", true, true},
      {"QNT 2-up booklet, folded and stapled: the pages turn the other way",
       [](FinishingPreviewState& s) {
         s.pageLayout = 2;
         s.subsets = 1;
         s.pagesPerSheet = 2;
         s.imageOrder = 2;
         s.bindingEdge = 1;
         // Folding and stapling brings in C4 and C9, which the other booklet cases do not have.
         s.foldAndStaple = 1;
       },
       true,
       "C1[3]:23426 C2[3]:23429 C3[3]:23437 C4[3]:23424 C5[7]:23426 C6[10]:23429 C7[10]:23437 C8[6]:23443 "
       "C9[3]:23450 D1[0]:23451 D2[1]:24166",
       true, true},
      {"QNT 8-up grey booklet in landscape",
       [](FinishingPreviewState& s) {
         s.pageLayout = 2;
         s.subsets = 1;
         s.pagesPerSheet = 8;
         s.imageOrder = 5;
         s.nupOrientation = 1;
         s.orientation = 2;
         // Without colour the booklet loses C3 and C7, as the single sheets lose A3 and A6.
         s.monochrome = 1;
       },
       true, "C1[2]:23426 C2[2]:23433 C5[6]:23426 C6[24]:23433 C8[4]:23447 D1[0]:23451 D2[1]:24166", true, true},
      {"QNT 1-up booklet with subsets shows its own subset mark",
       [](FinishingPreviewState& s) {
         s.pageLayout = 2;
         s.subsets = 1;
         // With one page per sheet C1 takes its own picture, 23422, and C5 stays at row 2. The
         // multi-page QNT booklets show the same id in C1 and C5 and use C5 rows from 4 up.
         s.orientation = 2;
       },
       true, "C1[2]:23422 C5[2]:23426 C6[4]:23428 C7[4]:23436 D1[0]:23451 D2[1]:24166", true, true},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    FinishingPreviewState state = Plain();
    c.change(state);
    const PreviewLayers built = CFinishingLayerBuilder(state, c.qnt).Build();
    EXPECT_EQ(Rows(built), c.steps);
    EXPECT_EQ(built.modeSetOk, c.modeOk);
    EXPECT_EQ(built.setDDrawn, c.setD);
  }
}

TEST(FinishingLayersTest, PlainPortraitUsesTheQuotedSheetAndCollationRows) {
  const PreviewLayers built = CFinishingLayerBuilder(Plain(), false).Build();
  // Has to stop the test on a wrong count, since front() and back() on an empty list are
  // undefined.
  ASSERT_EQ(built.layers.size(), 5u);
  EXPECT_EQ(built.layers.front().layer, (FinishingLayer{23301, 95, 15, 1}));
  // Collation is on in the base state, which selects the second D2 row. Both D2 rows have the same
  // position, so only the id tells them apart.
  EXPECT_EQ(built.layers.back().layer, (FinishingLayer{24166, 2, 32, 2}));
  EXPECT_TRUE(built.setDOk);
}

// In a QNT booklet with several pages per sheet, C1 has no picture of its own: it takes a C5 row
// and shifts it by an offset that depends on the index.
TEST(FinishingLayersTest, QntBookletMovesTheBorrowedSheetByItsIndexOffset) {
  struct Case {
    std::int16_t nupOrientation;
    std::int16_t bindingEdge;
    int index;
    int dx;
    int dy;
  };
  // Two of the indexes with their shifts. From index 0 to index 3 the amounts 35 and 29 swap
  // places and one changes sign, so mixing up x and y would show.
  for (const Case c : {Case{2, 0, 0, 35, 29}, Case{1, 1, 3, 29, -35}}) {
    SCOPED_TRACE(c.index);
    FinishingPreviewState state = Plain();
    state.pageLayout = 2;
    state.subsets = 1;
    state.pagesPerSheet = 2;
    state.imageOrder = 1;
    state.sheetOrientation = 2;
    state.nupOrientation = c.nupOrientation;
    state.bindingEdge = c.bindingEdge;
    const PreviewLayers built = CFinishingLayerBuilder(state, true).Build();
    ASSERT_FALSE(built.layers.empty());
    const PreviewLayer& moved = built.layers.front();
    EXPECT_EQ(moved.step, "C1");
    EXPECT_EQ(moved.index, c.index);
    // The borrowed rows are the second half of the eight in C5: index 0 reads row 4 and index 3
    // reads row 7, the last one.
    const FinishingLayer& borrowed = finishing::kC5.rows[static_cast<std::size_t>(4 + c.index)];
    EXPECT_EQ(moved.layer.id, borrowed.id);
    // The expected position is computed from the table, so this checks the shift alone and still
    // holds if the C5 coordinates change.
    EXPECT_EQ(moved.layer.x, borrowed.x + c.dx);
    EXPECT_EQ(moved.layer.y, borrowed.y + c.dy);
  }
}

}  // namespace
}  // namespace Qvpf
