// The page pipeline's decisions that need no job: booklet signatures and sets, the orientation code,
// the page records' bytes and the colour mode of a replayed sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "render/engine/group_replay.h"
#include "render/engine/page_pipeline.h"

namespace {

// "(a,b) (c,d) ..." with "-" for a blank cell.
std::string Faces(int first, int last, int side, bool reversed, bool separateCover) {
  // The face count is needed before the loop because BookletPage takes it to pair the pages.
  const int faces = BookletFaceCount(first, last, separateCover);
  std::string out;
  for (int i = 0; i < faces; ++i) {
    std::string cells[2];
    for (int p = 0; p < 2; ++p) {
      const int page = BookletPage(first, last, faces, i, p, side, reversed, separateCover);
      cells[p] = page == kBlankBookletPage ? "-" : std::to_string(page);
    }
    out += (i ? " (" : "(") + cells[0] + "," + cells[1] + ")";
  }
  return out;
}

// A sheet has two faces of two cells, and places past the last page are blank. With 8 pages the
// numbers on a face add up to 7; 5 pages keep that layout with 5 to 7 shown as "-". Side 2 swaps
// the cells of each face and reversed turns the order of the faces round. A separate cover puts
// pages 0 and 1 on a sheet of their own, so pages 2 to 7 fold by themselves and add up to 9.
TEST(BookletSignature, EveryFaceCarriesThePagesThatFoldIntoReadingOrder) {
  const struct {
    int pages, side;
    bool reversed, separateCover;
    std::string faces;
  } cases[] = {
      {5, 1, false, false, "(3,4) (-,2) (1,-) (-,0)"},
      {8, 1, false, false, "(3,4) (5,2) (1,6) (7,0)"},
      {8, 2, false, false, "(4,3) (2,5) (6,1) (0,7)"},
      {8, 1, true, false, "(7,0) (1,6) (5,2) (3,4)"},
      {5, 1, true, false, "(-,0) (1,-) (-,2) (3,4)"},
      {8, 1, false, true, "(4,5) (6,3) (2,7) (-,1) (-,0)"},
      {1, 1, false, false, "(-,-) (-,0)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Faces(0, c.pages - 1, c.side, c.reversed, c.separateCover), c.faces)
        << c.pages << " pages, side " << c.side << (c.reversed ? " reversed" : "")
        << (c.separateCover ? " separate cover" : "");
  EXPECT_EQ(BookletFaceCount(0, 8, false), 6) << "9 pages need three sheets";
  // A later set numbers its pages on from its first.
  EXPECT_EQ(Faces(8, 15, 1, false, true), "(11,12) (13,10) (9,14) (15,8)") << "the cover is only the first set's";
}

// Sets are inclusive page pairs and a sheet holds four pages. Automatic binding spreads the sheets
// evenly: 40 pages are 10 sheets, which at 3 a set need 4 sets of 3, 3, 2 and 2 sheets, hence 12,
// 12, 8 and 8 pages. Binding by hand fills each set before the next, so 20 pages at 2 sheets give
// 8, 8 and 4.
TEST(BookletSignature, ARangeIsDividedIntoSetsOfWholeSheets) {
  using Sets = std::vector<std::pair<int, int>>;
  // binding is 0 for no sets, 1 for automatic and 2 for by hand. A separate cover's sheet takes
  // two pages instead of four, so a first set of 2 sheets holds 6 pages and the next one 8.
  const struct {
    std::string name;
    int pages, binding, sheetsPerSet;
    bool separateCover, deferred, reverse;
    Sets sets;
  } cases[] = {
      {"automatic: 10 sheets over 4 sets", 40, 1, 3, false, false, false, {{0, 11}, {12, 23}, {24, 31}, {32, 39}}},
      {"automatic: 3 sheets over 2 sets", 10, 1, 2, false, false, false, {{0, 7}, {8, 9}}},
      {"automatic, reverse order", 10, 1, 2, false, false, true, {{8, 9}, {0, 7}}},
      {"by hand in a deferred job", 20, 2, 2, false, true, false, {{0, 7}, {8, 15}, {16, 19}}},
      {"by hand, the cover set two pages short", 14, 2, 2, true, true, false, {{0, 5}, {6, 13}}},
      {"by hand, not deferred: the range is one set", 8, 2, 2, false, false, false, {{0, 7}}},
      {"no sets", 9, 0, 0, false, false, false, {{0, 8}}},
      {"no pages", 0, 1, 2, false, false, false, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DivideBookletRange(0, c.pages, c.binding, c.sheetsPerSet, c.separateCover, c.deferred, c.reverse), c.sets)
        << c.name;

  // A set is complete at four pages a sheet, less two if the range starts at page 0 and has a
  // separate cover: 2 sheets need 8 pages, or 6 with the cover. With 0 sheets a set there is no
  // size to reach.
  const struct {
    int pages, sheets;
    bool separateCover, fromZero, complete;
  } ranges[] = {
      {8, 2, false, true, true},  {7, 2, false, true, false}, {6, 2, true, true, true},
      {6, 2, true, false, false}, {8, 0, false, true, false},
  };
  for (const auto& r : ranges)
    EXPECT_EQ(IsBookletRangeComplete(r.pages, r.sheets, r.separateCover, r.fromZero), r.complete)
        << r.pages << " pages, " << r.sheets << " sheets a set" << (r.separateCover ? ", separate cover" : "")
        << (r.fromZero ? " from page 0" : "");
}

// A 2x1 poster turns the one-page code round and a 2x2 poster leaves it. N-up goes by the
// effective N-up orientation; its rows set the plain orientation to the opposite value, so that
// reading the wrong field shows.
TEST(OrientationCode, BookletsByBindingSideOnePageAndNUpByOrientation) {
  const struct {
    std::string name;
    bool booklet;
    int side, orientation, pages, posterColumns, posterRows, effectiveNup;
    bool setUp;
    int code;
  } cases[] = {
      {"booklet side 1 portrait", true, 1, 0, 2, 1, 1, 0, true, 3},
      {"booklet side 1 landscape", true, 1, 1, 2, 1, 1, 0, true, 2},
      {"booklet side 2 portrait", true, 2, 0, 2, 1, 1, 0, true, 4},
      {"booklet side 2 landscape", true, 2, 1, 2, 1, 1, 0, true, 1},
      {"booklet without the set-up flag", true, 1, 0, 2, 1, 1, 0, false, 9},
      {"one page portrait", false, 1, 0, 1, 1, 1, 0, false, 1},
      {"one page landscape", false, 1, 1, 1, 1, 1, 0, false, 3},
      {"2x1 poster portrait", false, 1, 0, 1, 2, 1, 0, false, 3},
      {"2x1 poster landscape", false, 1, 1, 1, 2, 1, 0, false, 1},
      {"2x2 poster portrait", false, 1, 0, 1, 2, 2, 0, false, 1},
      {"N-up portrait cells", false, 1, 1, 4, 1, 1, 0, true, 1},
      {"N-up landscape cells", false, 1, 0, 2, 1, 1, 1, true, 3},
      {"N-up without the set-up flag", false, 1, 0, 2, 1, 1, 1, false, 9},
  };
  for (const auto& c : cases) {
    RenderPageGeometry g{};
    g.booklet = c.booklet;
    g.bookletBindingSide = c.side;
    g.orientation = c.orientation;
    g.pagesPerSheet = c.pages;
    g.posterColumns = c.posterColumns;
    g.posterRows = c.posterRows;
    g.effectiveNupOrientation = c.effectiveNup;
    // 9 is none of the codes 1 to 4, so it shows the value handed in coming back unchanged. That
    // happens to a booklet and to N-up without the set-up flag, while one page gets its code
    // without it.
    EXPECT_EQ(OrientationCode(g, 9, c.setUp), c.code) << c.name;
  }
  // The plain orientation stays 0 here; had it been used, side 1 would give 3, the portrait code.
  RenderPageGeometry nupBooklet{};
  nupBooklet.booklet = nupBooklet.bookletNup = 1;
  nupBooklet.bookletBindingSide = 1;
  nupBooklet.effectiveNupOrientation = 1;
  EXPECT_EQ(OrientationCode(nupBooklet, 9, true), 2) << "a booklet of N-up cells follows the cells' orientation";
}

TEST(PageRecords, FieldsGoToTheirOffsetsAndOnlyAWholeRecordIsRead) {
  BeginPageRecord begin;
  begin.colourMode = 2, begin.source = 4, begin.sizeCode = 'Q';
  begin.width = 2159, begin.height = 2794;
  // The bytes differ and none is 0, so finding the first at 12 and the last at 43 shows the block
  // of 32 in place.
  for (int i = 0; i < 32; ++i) begin.paperBlock[i] = static_cast<uint8_t>(i + 1);
  begin.paperSourceId = 0x0102, begin.pageContent = 2, begin.orientationCode = 3, begin.duplexState = -1;
  uint8_t bytes[kBeginPageSize];
  StoreBeginPageRecord(bytes, begin);
  EXPECT_EQ(bytes[2], 'Q');
  EXPECT_EQ(bytes[3], 0) << "pad";
  EXPECT_EQ(bytes[12], 1);
  EXPECT_EQ(bytes[43], 32);
  EXPECT_EQ(bytes[44], 0x02);
  EXPECT_EQ(bytes[45], 0x01);
  EXPECT_EQ(bytes[52], 3);
  EXPECT_EQ(bytes[59], 0xFF);
  BeginPageRecord back;
  ASSERT_EQ(LoadBeginPageRecord(bytes, kBeginPageSize, &back), 0);
  EXPECT_EQ(back.width, 2159.0f);
  EXPECT_EQ(back.paperSourceId, 0x0102);
  EXPECT_EQ(back.duplexState, -1);
  // The length must match exactly: a byte too few, a byte too many and an empty record are refused
  // alike.
  for (const uint32_t length : {0u, 59u, 61u, 72u})
    EXPECT_EQ(LoadBeginPageRecord(bytes, length, &back), -1) << length << " bytes";

  TransformRecord transform;
  const float m[6] = {0.12f, 0, 0, -0.12f, 10, 800};
  std::copy(m, m + 6, transform.matrix);
  transform.flags[0] = 1;
  transform.orientation = 1;
  uint8_t t[kTransformSize];
  StoreTransformRecord(t, transform);
  EXPECT_EQ(t[24], 1);
  EXPECT_EQ(t[68], 1);
  TransformRecord read;
  ASSERT_EQ(LoadTransformRecord(t, kTransformSize, &read), 0);
  EXPECT_EQ(read.matrix[5], 800.0f);
  EXPECT_EQ(read.flags[0], 1);
  EXPECT_EQ(LoadTransformRecord(t, kBeginPageSize, &read), -1);
}

// The recorded matrix applies first and the placement after it: scale 2, then a shift of 100 gives
// 100, where the other order would give 200. In these rows the last flag set picks the placement,
// which replaces the earlier ones instead of adding to them: {1,1,0} lands at (0,200), not
// (100,200).
TEST(ReplayTransform, APlacedPageGoesThroughItsPlacementAndASheetMatrixStays) {
  TransformRecord r;
  const float m[6] = {2, 0, 0, 2, 0, 0};
  std::copy(m, m + 6, r.matrix);
  const qv::render::Matrix p0 = {1, 0, 0, 1, 100, 0}, p1 = {1, 0, 0, 1, 0, 200}, p2 = {1, 0, 0, 1, 300, 300};
  ReplayPlacement placement;
  placement.p[0] = &p0, placement.p[1] = &p1, placement.p[2] = &p2;
  const struct {
    int flags[3];
    qv::render::Matrix sent;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0, 2, 0, 0}},
      {{1, 0, 0}, {2, 0, 0, 2, 100, 0}},
      {{1, 1, 0}, {2, 0, 0, 2, 0, 200}},
      {{1, 1, 1}, {2, 0, 0, 2, 300, 300}},
      // A stamp placed on the sheet while a restore is pending, and the sheet's own transform: the
      // second and third placements, whether or not the group places its pages.
      {{0, 1, 0}, {2, 0, 0, 2, 0, 200}},
      {{0, 1, 1}, {2, 0, 0, 2, 300, 300}},
  };
  for (const auto& c : cases) {
    std::copy(c.flags, c.flags + 3, r.flags);
    qv::render::Matrix out;
    ASSERT_EQ(ReplayTransform(r, placement, &out), 0);
    EXPECT_EQ(out, c.sent) << c.flags[0] << c.flags[1] << c.flags[2];
  }
  // A placement the replay does not give leaves the matrix as it was recorded for its sheet.
  placement.p[1] = placement.p[2] = nullptr;
  // p[0] is still given, yet the matrix stays unplaced: a missing second or third placement does
  // not fall back on the first.
  for (const int third : {0, 1}) {
    const int flags[3] = {1, 1, third};
    std::copy(flags, flags + 3, r.flags);
    qv::render::Matrix out;
    ASSERT_EQ(ReplayTransform(r, placement, &out), 0);
    EXPECT_EQ(out, (qv::render::Matrix{2, 0, 0, 2, 0, 0})) << third;
  }
  // No placement applies here, so the infinite value is refused in the recorded matrix itself.
  r.matrix[0] = std::numeric_limits<float>::infinity();
  qv::render::Matrix out;
  EXPECT_EQ(ReplayTransform(r, placement, &out), -1);
}

TEST(ReplayColourMode, TheSheetTakesColourFromEitherPageOrTheForcedMode) {
  // A slot holds -1 when empty, 0 when automatic detection found nothing, 1 for mono and 2 for
  // colour. A stored mode such as 5 or 9 gives -1 even if the other slot is sound. A forced 1 or 2
  // wins over the pages, and a forced 7 comes out as 3.
  const struct {
    std::string name;
    int first, second, forced, mode;
  } cases[] = {
      {"no slot", -1, -1, 0, 1},
      {"automatic page found nothing", 0, -1, 0, 1},
      {"colour page", 2, -1, 0, 2},
      {"the second slot alone", -1, 2, 0, 2},
      {"colour left, mono right", 2, 1, 0, 2},
      {"mono spread", 1, 0, 0, 1},
      {"forced colour", 1, -1, 2, 2},
      {"forced mono", 2, 2, 1, 1},
      {"another forced value", 1, -1, 7, 3},
      {"a damaged stored mode", 5, -1, 0, -1},
      {"a damaged second mode", 1, 9, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplayColourMode(c.first, c.second, c.forced), c.mode) << c.name;
}

}  // namespace
