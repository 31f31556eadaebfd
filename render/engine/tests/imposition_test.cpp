// Where logical pages land on the sheet: the unit conversions, the N-up cell order, the page
// matrices worked by hand, and the set-up from the device's attributes.
#include "render/engine/imposition.h"
#include "render/engine/page_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/engine/page_pipeline.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::Matrix;

void ExpectNear(float actual, double expected, const std::string& what) {
  const double tolerance = std::abs(expected) < 1 ? 1e-4 : std::abs(expected) * 2e-6;
  EXPECT_NEAR(actual, expected, tolerance) << what;
}

void ExpectMatrix(const Matrix& m, const std::vector<double>& expected, const std::string& what) {
  for (int i = 0; i < 6; ++i) ExpectNear(m[i], expected[static_cast<std::size_t>(i)], what + " [" + "abcdef"[i] + "]");
}

// A geometry at 254 dpi, where a tenth of a millimetre is one pixel: A4 with a 2000 x 2900
// imageable area centred (offsets 50 and 35).
RenderPageGeometry A4(bool landscape = false) {
  RenderPageGeometry g{};
  g.resolutionX = g.resolutionY = 254;
  PaperBlock& p = g.paper;
  p.width = landscape ? 2970 : 2100, p.length = landscape ? 2100 : 2970;
  p.imageableWidth = landscape ? 2900 : 2000, p.imageableLength = landscape ? 2000 : 2900;
  p.leftOffset = landscape ? 35 : 50, p.topOffset = landscape ? 50 : 35;
  // The upright paper's margins, for both orientations.
  p.marginLeft = p.marginRight = 50, p.marginTop = p.marginBottom = 35;
  p.flag = 1;
  g.savedPaper = p;
  g.orientation = g.nupOrientation = g.effectiveNupOrientation = landscape ? 1 : 0;
  g.zoomPercent = 100, g.scaleX = g.scaleY = 10000;
  g.pagesPerSheet = 1, g.gridColumns = g.gridRows = 1;
  g.posterColumns = g.posterRows = 1;
  return g;
}

void SetGrid(RenderPageGeometry& g, int pages, int columns, int rows, bool turned) {
  g.pagesPerSheet = pages, g.gridColumns = columns, g.gridRows = rows, g.gridTurned = turned;
  g.effectiveNupOrientation = g.nupOrientation ^ (turned ? 1 : 0);
}

// The matrix in the sheet's pixels (y down), before the move into points. The cells are laid out
// with y up: F = (1, 0, 0, -1, 0, 2970) turns the pixels over before and after, so a layout matrix
// S = (a, 0, 0, d, e, f) comes out as (a, 0, 0, d, e, 2970 (1 - d) - f) and a turned one (0, b, c,
// 0, e, f) as (0, -b, -c, 0, e + 2970 c, 2970 - f).
Matrix SheetMatrix(const RenderPageGeometry& g, int cell, int side = 0) {
  qv::render::PageLayout layout;
  EXPECT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
  layout.toPoints = false;
  Matrix m{};
  EXPECT_EQ(qv::render::ComputeLayoutTransform(layout, cell, side, &m), 0);
  return m;
}

TEST(ImpositionUnits, ConvertBetweenInternalUnitsTenthsPixelsAndPoints) {
  EXPECT_EQ(qv::render::InternalUnitsToTenthMm(156672), 2159);
  EXPECT_EQ(qv::render::InternalUnitsToTenthMm(3047), 42);
  EXPECT_EQ(qv::render::InternalUnitsToTenthMm(0), 0);
  // No 32-bit overflow on the way: 3937.5 inches.
  EXPECT_EQ(qv::render::InternalUnitsToTenthMm(72576000), 1000125);
  RenderPageGeometry g{};
  g.resolutionX = g.resolutionY = 600;
  float px = 0;
  ASSERT_EQ(TenthMmToDevice(&g, &px, 2100, 1), 0);
  ExpectNear(px, 4960.63, "2100 tenths at 600 dpi");
  ExpectNear(qv::render::TenthMmToPoints(2100), 595.27559, "2100 tenths in points");
}

TEST(ImpositionUnits, PaperBlockIsStoredLittleEndianWithItsFlagAtByte28) {
  PaperBlock b{};
  b.paperId = 9, b.width = 0x0834, b.marginBottom = 0x0102, b.flag = 1;
  BYTE bytes[32];
  qv::render::StorePaperBlock(b, bytes);
  EXPECT_EQ(bytes[0], 9);
  EXPECT_EQ(bytes[2], 0x34);
  EXPECT_EQ(bytes[3], 0x08);
  EXPECT_EQ(bytes[24], 0x02);
  EXPECT_EQ(bytes[25], 0x01);
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(bytes[29] | bytes[30] | bytes[31], 0);
}

TEST(CellOrder, OrderNumbersAndCellsFollowTheTable) {
  struct Case {
    int pages, pageOrder;
    bool turned;
    int order;
  };
  const Case orders[] = {
      {1, 0, false, 4}, {1, 6, true, 4},  {2, 0, false, 1}, {2, 1, false, 5}, {2, 3, false, 5}, {2, 4, false, 5},
      {2, 5, false, 1}, {2, 0, true, 5},  {2, 1, true, 1},  {2, 6, true, 5},  {4, 3, false, 4}, {4, 4, false, 5},
      {4, 5, false, 6}, {4, 6, false, 7}, {8, 3, true, 1},  {8, 4, true, 0},  {8, 5, true, 5},  {8, 6, true, 4},
      // Page orders 0-2 on larger grids take page order 3's order.
      {4, 0, false, 4}, {16, 2, false, 4}, {8, 1, true, 1}, {32, 0, true, 1},
  };
  for (const Case& c : orders)
    EXPECT_EQ(qv::render::CellOrder(c.pages, c.pageOrder, c.turned), c.order)
        << c.pages << " pages, page order " << c.pageOrder << (c.turned ? " turned" : "");

  // Cells of a 2 x 2 grid per order: (column, row) for cells 0-3.
  const std::vector<std::vector<std::pair<int, int>>> fourUp = {
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{1, 0}, {0, 0}, {1, 1}, {0, 1}},
      {{1, 0}, {1, 1}, {0, 0}, {0, 1}}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
      {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}};
  for (int order = 0; order < 8; ++order)
    for (int k = 0; k < 4; ++k) {
      int column = -1, row = -1;
      ASSERT_EQ(qv::render::CellPosition(order, k, 2, 2, &column, &row), 0);
      EXPECT_EQ(std::make_pair(column, row), fourUp[order][k]) << "order " << order << " cell " << k;
    }
  // A 2 x 4 grid in order 0 fills row by row; cell 5 of a 4-up is its cell 1.
  int column = -1, row = -1;
  ASSERT_EQ(qv::render::CellPosition(0, 5, 2, 4, &column, &row), 0);
  EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 2));
  ASSERT_EQ(qv::render::CellPosition(4, 5, 2, 2, &column, &row), 0);
  EXPECT_EQ(std::make_pair(column, row), fourUp[4][1]);
  EXPECT_EQ(qv::render::CellPosition(8, 0, 2, 2, &column, &row), -1);
  EXPECT_EQ(qv::render::CellPosition(0, 0, 0, 2, &column, &row), -1);
}

TEST(CellOrder, AlignmentsMirrorForBackFacesAndOddSheets) {
  struct Mirror {
    int binding;
    bool turned;
    int from[5], to[5];
  };
  const Mirror mirrors[] = {
      {kBindingShortEdge, true, {0, 1, 2, 3, 4}, {1, 0, 3, 2, 4}},
      {kBindingShortEdge, false, {0, 1, 2, 3, 4}, {3, 2, 1, 0, 4}},
      {kBindingLongEdge, true, {0, 1, 2, 3, 4}, {3, 2, 1, 0, 4}},
      {kBindingLongEdge, false, {0, 1, 2, 3, 4}, {1, 0, 3, 2, 4}},
      {kBindingSimplex, false, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
  };
  for (const Mirror& m : mirrors)
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(qv::render::MirrorAlignment(m.from[i], m.binding, m.turned), m.to[i])
          << "binding " << m.binding << (m.turned ? " turned " : " ") << m.from[i];

  struct Cell {
    int sheet;
    bool turned;
    int alignment, result;
  };
  const Cell cells[] = {{1, true, 0, 3}, {1, true, 1, 2}, {1, true, 2, 1},  {1, true, 3, 0},  {1, false, 0, 1},
                        {1, false, 1, 0}, {1, false, 2, 3}, {1, false, 3, 2}, {1, false, 4, 4}, {2, true, 0, 0},
                        {2, false, 3, 3}, {0, false, 4, 4}, {2, false, 5, 4}, {3, true, -1, 4}};
  for (const Cell& c : cells)
    EXPECT_EQ(qv::render::CellAlignment(c.sheet, c.turned, c.alignment), c.result)
        << "sheet " << c.sheet << " alignment " << c.alignment;
}

TEST(FitScale, HalfSheetCellsFitTheImageableArea) {
  ExpectNear(qv::render::ComputeFitScale(2100, 2970), 0.7070707, "portrait");
  ExpectNear(qv::render::ComputeFitScale(2970, 2100), 0.3535354, "landscape");
  EXPECT_EQ(qv::render::ComputeFitScale(0, 2970), 0.0f);
  EXPECT_EQ(qv::render::ComputeFitScale(2100, -1), 0.0f);

  // A4 with 4.2 mm margins at 600 dpi: W = 2016 x 600 / 254 = 4762.2047, H = 2886 x 600 / 254 =
  // 6817.3228, s = min(W / H, (H / 2) / W) = 0.6985447; the offset 42 is 99.212598 pixels. Cell:
  // left 99.212598, top 99.212598 + W / s = 6916.5354, right 99.212598 + (H / 2) / s = 4978.8737,
  // bottom 99.212598; sheet (99.21 + 4879.66 + 99.21, 99.21 + 6817.32 + 99.21).
  PaperBlock block{};
  block.width = 2100, block.length = 2970, block.imageableWidth = 2016, block.imageableLength = 2886;
  block.leftOffset = block.topOffset = 42;
  block.marginLeft = block.marginRight = block.marginTop = block.marginBottom = 42;
  qv::render::CellRect cell{};
  float sheet[2] = {};
  ASSERT_EQ(qv::render::ComputeNupCellLayout(600, block, 42, 42, 0, 0, &cell, sheet), 0);
  ExpectNear(cell.left, 99.212598, "left");
  ExpectNear(cell.top, 6916.5354, "top");
  ExpectNear(cell.right, 4978.8737, "right");
  ExpectNear(cell.bottom, 99.212598, "bottom");
  ExpectNear(sheet[0], 5078.0863, "sheet width");
  ExpectNear(sheet[1], 7015.7480, "sheet height");
  // A gutter of 100 (236.22 pixels) comes off the right edge divided by s: 338.16.
  ASSERT_EQ(qv::render::ComputeNupCellLayout(600, block, 42, 42, 100, 0, &cell, sheet), 0);
  ExpectNear(cell.right, 4978.8737 - 338.16327, "right with gutter");
  EXPECT_EQ(qv::render::ComputeNupCellLayout(0, block, 42, 42, 0, 0, &cell, sheet), -1);
  block.imageableWidth = 0;
  EXPECT_EQ(qv::render::ComputeNupCellLayout(600, block, 42, 42, 0, 0, &cell, sheet), -1);
}

// k = 72 / 254 = 0.28346457 points per pixel at 254 dpi; the paper is 2970 high (841.88976 pt).
TEST(PageTransform, OneUpPagesMoveIntoTheDevicesPoints) {
  Matrix m{};
  // Portrait: base (1, 0, 0, 1, 50 - 50, 2970 - 35 - 2935) is the identity; the origin move (-50,
  // -2935) and the cell (scale 1 at (50, 2935)) cancel; the application's pixels start at the
  // imageable corner (50, 35); then scale k and flip (1, 0, 0, -1, 0, 841.88976): e = 50k =
  // 14.173228, f = 841.88976 - 35k.
  ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &m, A4(), 0, 0), 0);
  ExpectMatrix(m, {0.28346457, 0, 0, -0.28346457, 14.173228, 831.96850}, "portrait");
  // Landscape: base (1, 0, 0, 1, bottom 35 - x0 35, 2100 - left 50 - y1 2050) is the identity
  // again; the corner is (35, 50) under a flip of 2100k = 595.27559: f = 2050k.
  ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &m, A4(true), 0, 0), 0);
  ExpectMatrix(m, {0.28346457, 0, 0, -0.28346457, 9.9212598, 581.10236}, "landscape");
}

TEST(PageTransform, GoldenMatricesWorkedByHand) {
  struct Case {
    std::string name;
    RenderPageGeometry geometry;
    int cell, side;
    std::vector<double> expected;
  };
  std::vector<Case> cases;
  {
    // 2-up on portrait A4: a 1 x 2 grid turned, order 5, cell 0 in row 1: (50, 1485)-(2050, 2935).
    // The page is turned in the cell: s = min(2000 / 2900, 1450 / 2000) = 20 / 29; origin (-50,
    // -2935) then (0, s, -s, 0, 50, 1485): e = 2935 s + 50 = 2074.1379, f = 1485 - 50 s =
    // 1450.5172; turned over: e - 2970 s = 25.862069, f = 2970 - 1450.5172 (the top half).
    RenderPageGeometry g = A4();
    SetGrid(g, 2, 1, 2, true);
    cases.push_back({"2-up cell 0", g, 0, 0, {0, -0.68965517, 0.68965517, 0, 25.862069, 1519.4828}});
  }
  {
    // 4-up, order 4: cell 0 is (0, 1), the top left: (50, 1485)-(1050, 2935), s = 0.5: e = -25 + 50,
    // f = -1467.5 + 2935, turned over 1485 - 1467.5; cell 3 is (1, 0), the bottom right: (1050,
    // 35)-(2050, 1485): e = -25 + 1050, f = -1467.5 + 1485 = 17.5, turned over 1485 - 17.5.
    RenderPageGeometry g = A4();
    SetGrid(g, 4, 2, 2, false);
    cases.push_back({"4-up cell 0", g, 0, 0, {0.5, 0, 0, 0.5, 25, 17.5}});
    cases.push_back({"4-up cell 3", g, 3, 0, {0.5, 0, 0, 0.5, 1025, 1467.5}});
    cases.push_back({"4-up cell 7 is cell 3", g, 7, 0, {0.5, 0, 0, 0.5, 1025, 1467.5}});
  }
  {
    // 8-up, page order 4 on a turned 2 x 4 grid: order 0, cell 0 is (0, 0): (50, 35)-(1050, 760);
    // s = min(1000 / 2900, 725 / 2000) = 10 / 29: e = 2935 s + 50 = 1062.0690, f = 35 - 50 s =
    // 17.758621; turned over: e - 2970 s = 37.931034, f = 2970 - 17.758621.
    RenderPageGeometry g = A4();
    SetGrid(g, 8, 2, 4, true);
    g.pageOrder = 4;
    cases.push_back({"8-up cell 0", g, 0, 0, {0, -0.34482759, 0.34482759, 0, 37.931034, 2952.2414}});
  }
  {
    // Zoom 50: the page scaled by 0.5 at the cell's top corner (50, 2935): e = -25 + 50, f = -1467.5
    // + 2935, turned over 1485 - 1467.5: the page keeps the top left.
    RenderPageGeometry g = A4();
    g.zoomMode = 1, g.zoomPercent = 50;
    cases.push_back({"zoom 50", g, 0, 0, {0.5, 0, 0, 0.5, 25, 17.5}});
    // Scales 5000 across and 20000 down, swapped on a portrait sheet: x by 2, y by 0.5: e = -100 +
    // 50, f = -1467.5 + 2935, turned over 17.5.
    g.zoomMode = 0, g.separateScales = 1, g.scaleX = 5000, g.scaleY = 20000;
    cases.push_back({"scales 5000/20000", g, 0, 0, {2, 0, 0, 0.5, -50, 17.5}});
  }
  {
    // Rotate-180 rule 3: (-1, 0, 0, -1, 50 + 2050, 35 + 2935), then the origin and cell moves cancel.
    RenderPageGeometry g = A4();
    g.rotate180Rule = 3;
    cases.push_back({"rotate-180 always", g, 0, 0, {-1, 0, 0, -1, 2100, 2970}});
    // Rule 1 turns landscape pages only.
    g.rotate180Rule = 1;
    cases.push_back({"rotate-180 landscape only, portrait page", g, 0, 0, {1, 0, 0, 1, 0, 0}});
  }
  {
    // Shift mode 1 by (20, 30): the printable area moves right and up, the cell corner is (70, 2965):
    // (20, 30), turned over (20, -30).
    RenderPageGeometry g = A4();
    g.shiftMode = 1, g.shiftX = 20, g.shiftY = 30;
    cases.push_back({"shift mode 1", g, 0, 0, {1, 0, 0, 1, 20, -30}});
    // On a turned 2-up the amounts change axes and the horizontal one turns: (-30, 20), so the cell
    // of the 2-up case above moves to (20, 1505): e = 2935 s + 20 = 2044.1379, f = 1505 - 50 s =
    // 1470.5172; turned over e - 2970 s = -4.137931, f = 2970 - 1470.5172.
    SetGrid(g, 2, 1, 2, true);
    cases.push_back({"shift on a turned 2-up", g, 0, 0, {0, -0.68965517, 0.68965517, 0, -4.137931, 1499.4828}});
  }
  {
    // Left binding with margins 100 (front) and 80 (back), long edge: the front face keeps 100 from
    // the left edge (the area moves right by 50); the back face binds on the right with 80, where
    // the area is 50 away: it moves left by 30.
    RenderPageGeometry g = A4();
    g.bindingPosition = 1, g.bindingMargin[0] = 100, g.bindingMargin[1] = 80, g.duplexBinding = kBindingLongEdge;
    cases.push_back({"binding front", g, 0, 0, {1, 0, 0, 1, 50, 0}});
    cases.push_back({"binding long-edge back face", g, 0, 1, {1, 0, 0, 1, -30, 0}});
    // With fit to page only the near side moves: the area is 1950 wide, s = 0.975 at (100, 2935):
    // e = -48.75 + 100, f = -2861.625 + 2935 = 73.375, turned over 2970 x 0.025 - 73.375.
    g.fitToPage = 1;
    cases.push_back({"binding with fit", g, 0, 0, {0.975, 0, 0, 0.975, 51.25, 0.875}});
  }
  for (const Case& c : cases) ExpectMatrix(SheetMatrix(c.geometry, c.cell, c.side), c.expected, c.name);
}

TEST(PageTransform, NupMatricesInPointsWorkedByHand) {
  // A sheet-pixel matrix S = (a, b, c, d, e, f) goes into points as Move(50, 35) S, scale k = 72 /
  // 254 and the flip by 2970 k = 841.88976: (a k, -b k, c k, -d k, (50 a + 35 c + e) k, 841.88976 -
  // (50 b + 35 d + f) k). The sheet matrices are those of the golden cases above.
  struct Case {
    std::string name;
    RenderPageGeometry geometry;
    int cell, side;
    std::vector<double> expected;
  };
  const double k = 72.0 / 254.0;
  std::vector<Case> cases;
  RenderPageGeometry g = A4();
  // 4-up cell 0, S = (0.5, 0, 0, 0.5, 25, 17.5): (50 0.5 + 25) k and 841.88976 - (35 0.5 + 17.5) k:
  // the top left quarter.
  SetGrid(g, 4, 2, 2, false);
  cases.push_back({"4-up cell 0", g, 0, 0, {0.5 * k, 0, 0, -0.5 * k, 14.173228, 831.96850}});
  // Cell 3, S = (0.5, 0, 0, 0.5, 1025, 1467.5): e = 1050 k, f = 841.88976 - 1485 k: bottom right.
  cases.push_back({"4-up cell 3", g, 3, 0, {0.5 * k, 0, 0, -0.5 * k, 297.63780, 420.94488}});
  // 2-up cell 0, S = (0, -s, s, 0, 25.862069, 1519.4828) with s = 20 / 29: e = (35 s + 25.862069) k =
  // 50 k, f = 841.88976 - (-50 s + 1519.4828) k = 841.88976 - 1485 k: the top half, turned.
  g = A4();
  SetGrid(g, 2, 1, 2, true);
  const double s = 20.0 / 29.0;
  cases.push_back({"2-up cell 0", g, 0, 0, {0, s * k, s * k, 0, 14.173228, 420.94488}});
  // 8-up cell 0 (page order 4), S = (0, -t, t, 0, 37.931034, 2952.2414), t = 10 / 29: e = 50 k, f =
  // 841.88976 - 2935 k: the bottom left eighth.
  g = A4();
  SetGrid(g, 8, 2, 4, true);
  g.pageOrder = 4;
  const double t = 10.0 / 29.0;
  cases.push_back({"8-up cell 0", g, 0, 0, {0, t * k, t * k, 0, 14.173228, 9.9212598}});
  // Zoom 50 is 4-up cell 0's matrix; shift (20, 30), S = (1, 0, 0, 1, 20, -30): e = 70 k, f = 841.88976
  // - 5 k; the long-edge back face with binding margin 80, S = (1, 0, 0, 1, -30, 0): e = 20 k, f =
  // 841.88976 - 35 k.
  g = A4();
  g.zoomMode = 1, g.zoomPercent = 50;
  cases.push_back({"zoom 50", g, 0, 0, {0.5 * k, 0, 0, -0.5 * k, 14.173228, 831.96850}});
  g = A4();
  g.shiftMode = 1, g.shiftX = 20, g.shiftY = 30;
  cases.push_back({"shift mode 1", g, 0, 0, {k, 0, 0, -k, 19.842520, 840.47244}});
  g = A4();
  g.bindingPosition = 1, g.bindingMargin[0] = 100, g.bindingMargin[1] = 80, g.duplexBinding = kBindingLongEdge;
  cases.push_back({"binding long-edge back face", g, 0, 1, {k, 0, 0, -k, 5.6692913, 831.96850}});
  for (const Case& c : cases) {
    Matrix m{};
    ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &m, c.geometry, c.cell, c.side), 0) << c.name;
    ExpectMatrix(m, c.expected, c.name);
  }
}

TEST(PageTransform, LandscapePagesOnAPortraitSheetStandAsTheSheetReads) {
  // 2-up of landscape pages on portrait A4, page order 1 ("left to right"): the turned grid makes
  // the sheet read upright (code 1), so its pages stand upright one above the other, in the halves
  // (50, 35)-(2050, 1485) and (50, 1485)-(2050, 2935) (y down) at s = min(2000 / 2000, 1450 / 2900)
  // = 0.5 from their top left corners: e = 50 - 50 s, f = 35 - 35 s and 1485 - 35 s.
  RenderPageGeometry g = A4();
  g.nupOrientation = 1;
  SetGrid(g, 2, 1, 2, true);
  g.pageOrder = 1;
  EXPECT_EQ(OrientationCode(g, 0, true), 1);
  ExpectMatrix(SheetMatrix(g, 0), {0.5, 0, 0, 0.5, 25, 17.5}, "cell 0, the top half");
  ExpectMatrix(SheetMatrix(g, 1), {0.5, 0, 0, 0.5, 25, 1467.5}, "cell 1, the bottom half");
  // The portrait pages of a plain 2-up are turned, and keep the table's order: the first at the bottom.
  g.nupOrientation = 0, g.effectiveNupOrientation = 1;
  qv::render::PageLayout layout;
  ASSERT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
  int column = -1, row = -1;
  ASSERT_EQ(qv::render::LayoutCellPosition(layout, 0, 0, &column, &row), 0);
  EXPECT_EQ(row, 0);
  // 8-up of landscape pages, page order 4 ("top to bottom"): upright too, cell 0 at the top left
  // (column 0, row 3 counted from the bottom), cell 1 below it.
  g = A4();
  g.nupOrientation = 1;
  SetGrid(g, 8, 2, 4, true);
  g.pageOrder = 4;
  ASSERT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
  ASSERT_EQ(qv::render::LayoutCellPosition(layout, 0, 0, &column, &row), 0);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 3);
  ASSERT_EQ(qv::render::LayoutCellPosition(layout, 1, 0, &column, &row), 0);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 2);
}

TEST(PageTransform, NUpPagesReadTheWayTheSheetsOrientationCodeSays) {
  // Every grid on either sheet with either N-up orientation: the pages stand upright as the sheet
  // reads (its orientation code), one way for all cells, and follow each other across and then
  // down as they read, from the first cell.
  for (const bool landscape : {false, true})
    for (const int pages : {2, 4, 8, 9, 16})
      for (const int nup : {0, 1}) {
        RenderPageGeometry g = A4(landscape);
        const bool turned = pages == 2 || pages == 8;
        const int columns = pages == 2 ? 1 : pages == 9 ? 3 : pages >= 16 ? 4 : 2;
        SetGrid(g, pages, columns, pages / columns, turned);
        g.nupOrientation = nup, g.effectiveNupOrientation = nup ^ (turned ? 1 : 0);
        g.pageOrder = 3;
        const std::string what = std::string(landscape ? "landscape" : "portrait") + " sheet, " +
                                 std::to_string(pages) + "-up " + (nup ? "landscape" : "portrait");
        // The code reads across (3) or upright (1) on the paper, which is laid out across for a
        // landscape job.
        const bool readsAcross = OrientationCode(g, 0, true) == 3;
        EXPECT_EQ(readsAcross, g.effectiveNupOrientation != 0) << what;
        const Matrix first = SheetMatrix(g, 0);
        const bool pageTurned = std::abs(first[1]) > std::abs(first[0]);
        EXPECT_EQ(pageTurned, readsAcross != landscape) << what;
        // Each page's centre along its own axes: across (a, b) and down (c, d), y down.
        const float cx = (g.paper.leftOffset + g.paper.imageableWidth / 2.0f);
        const float cy = (g.paper.topOffset + g.paper.imageableLength / 2.0f);
        std::vector<std::pair<float, float>> place;
        for (int k = 0; k < pages; ++k) {
          const Matrix m = SheetMatrix(g, k);
          ExpectMatrix(m, {first[0], first[1], first[2], first[3], m[4], m[5]}, what + " cell " + std::to_string(k));
          const float x = cx * m[0] + cy * m[2] + m[4], y = cx * m[1] + cy * m[3] + m[5];
          const float across = (x * first[0] + y * first[1]) / std::hypot(first[0], first[1]);
          const float down = (x * first[2] + y * first[3]) / std::hypot(first[2], first[3]);
          place.emplace_back(down, across);
        }
        for (int k = 1; k < pages; ++k) {
          const auto& [down0, across0] = place[static_cast<std::size_t>(k - 1)];
          const auto& [down1, across1] = place[static_cast<std::size_t>(k)];
          const bool sameRow = std::abs(down1 - down0) < 1;
          EXPECT_TRUE(sameRow ? across1 > across0 : down1 > down0) << what << ": cell " << k << " after " << k - 1;
        }
      }
}

TEST(PageTransform, RefusesCellsSidesAndDivisionsByZero) {
  Matrix m = qv::render::kIdentityMatrix;
  const RenderPageGeometry good = A4();
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, good, 32, 0), -1);
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, good, -1, 0), -1);
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, good, 0, 2), -1);
  RenderPageGeometry g = good;
  g.resolutionX = 0;
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), -1);
  g = good;
  g.paper.imageableWidth = 0;
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), -1);
  // A binding margin past the paper leaves an empty cell under fit to page.
  g = good;
  g.bindingPosition = 1, g.bindingMargin[0] = 3000, g.fitToPage = 1;
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), -1);
  EXPECT_EQ(m, qv::render::kIdentityMatrix);
}

TEST(PageTransform, ALandscapeSheetFitsItsNUpPagesAsThePortraitSheetDoes) {
  // The same sheet and pages turned together: the pages come out the same size.
  struct Case {
    int pages, columns, rows;
    bool turned;
  };
  const Case cases[] = {{2, 1, 2, true}, {8, 2, 4, true}, {4, 2, 2, false}, {32, 4, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    float scale[2] = {};
    for (const bool landscape : {false, true}) {
      RenderPageGeometry g = A4(landscape);
      SetGrid(g, c.pages, c.columns, c.rows, c.turned);
      Matrix m{};
      ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), 0);
      scale[landscape] = std::max(std::abs(m[0]), std::abs(m[1]));
    }
    ExpectNear(scale[1], scale[0], "landscape against portrait");
  }
}

TEST(PageTransform, NupPagesFillDisjointCellsOverRandomGeometries) {
  std::mt19937 random(82);
  const int pageCounts[] = {2, 4, 8, 9, 16, 32};
  const int grids[][2] = {{1, 2}, {2, 2}, {2, 4}, {3, 3}, {4, 4}, {4, 8}};
  for (int round = 0; round < 300; ++round) {
    RenderPageGeometry g{};
    const int dpi[] = {300, 600, 1200};
    g.resolutionX = g.resolutionY = dpi[random() % 3];
    // The sheet's orientation and the pages' own one vary apart.
    const bool landscape = random() % 2;
    const LONG nupOrientation = static_cast<LONG>(random() % 2);
    PaperBlock& p = g.paper;
    p.width = static_cast<WORD>(1000 + random() % 5000), p.length = static_cast<WORD>(1000 + random() % 5000);
    p.imageableWidth = static_cast<WORD>(p.width - random() % 200);
    p.imageableLength = static_cast<WORD>(p.length - random() % 200);
    p.leftOffset = static_cast<WORD>((p.width - p.imageableWidth + 1) / 2);
    p.topOffset = static_cast<WORD>((p.length - p.imageableLength + 1) / 2);
    // Margins are the upright paper's: on a landscape sheet its left offset is their top.
    p.marginLeft = p.marginRight = landscape ? p.topOffset : p.leftOffset;
    p.marginTop = p.marginBottom = landscape ? p.leftOffset : p.topOffset;
    g.orientation = landscape;
    g.nupOrientation = nupOrientation;
    const int which = static_cast<int>(random() % 6);
    const int pages = pageCounts[which], columns = grids[which][0], rows = grids[which][1];
    const bool turned = pages == 2 || pages == 8 || pages == 32;
    SetGrid(g, pages, columns, rows, turned);
    g.pageOrder = static_cast<LONG>(random() % 7);
    g.alignment = random() % 2 ? 0 : static_cast<LONG>(random() % 5);
    g.zoomPercent = 100, g.scaleX = g.scaleY = 10000;
    qv::render::PageLayout layout;
    ASSERT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
    const std::string what = "round " + std::to_string(round) + ", " + std::to_string(pages) + "-up" +
                             (landscape ? " landscape" : " portrait") + " sheet, " +
                             (nupOrientation ? "landscape" : "portrait") + " pages, order " +
                             std::to_string(g.pageOrder) + " alignment " + std::to_string(g.alignment) + " paper " +
                             std::to_string(p.width) + "x" + std::to_string(p.length) + " dpi " +
                             std::to_string(g.resolutionX);
    Matrix points{};
    ASSERT_EQ(qv::render::ComputeLayoutTransform(layout, pages - 1, 1, &points), 0) << what;
    for (float v : points) ASSERT_TRUE(std::isfinite(v)) << what;
    layout.toPoints = false;
    // Pages turn a quarter when they read the other way from the sheet's layout (across a portrait
    // sheet one way, upright across a landscape sheet the other), and the cells are then read with
    // the sheet turned accordingly.
    const bool readsAcross = g.effectiveNupOrientation != 0;
    const int quarter = readsAcross == landscape ? 0 : readsAcross ? 1 : -1;
    const int order = qv::render::CellOrder(pages, g.pageOrder, quarter != 0);
    std::vector<std::array<float, 4>> boxes;
    for (int k = 0; k < pages; ++k) {
      Matrix m{};
      ASSERT_EQ(qv::render::ComputeLayoutTransform(layout, k, 0, &m), 0) << what;
      const std::string cellText = what + " cell " + std::to_string(k);
      if (quarter == 0) { EXPECT_TRUE(m[0] > 0 && m[3] > 0 && m[1] == 0 && m[2] == 0) << cellText; }
      if (quarter == 1) { EXPECT_TRUE(m[1] < 0 && m[2] > 0 && m[0] == 0 && m[3] == 0) << cellText; }
      if (quarter == -1) { EXPECT_TRUE(m[1] > 0 && m[2] < 0 && m[0] == 0 && m[3] == 0) << cellText; }
      float box[4] = {1e30f, 1e30f, -1e30f, -1e30f};
      for (float x : {layout.x0, layout.x1})
        for (float y : {layout.y0, layout.y1}) {
          const float tx = x * m[0] + y * m[2] + m[4], ty = x * m[1] + y * m[3] + m[5];
          box[0] = std::min(box[0], tx), box[1] = std::min(box[1], ty);
          box[2] = std::max(box[2], tx), box[3] = std::max(box[3], ty);
        }
      // A landscape sheet runs the upright sheet's grid across.
      const int across = landscape ? rows : columns, down = landscape ? columns : rows;
      int column = 0, row = 0;
      ASSERT_EQ(qv::render::CellPosition(order, k, across, down, &column, &row), 0);
      if (quarter == -1) column = across - 1 - column, row = down - 1 - row;
      const float cw = (layout.x1 - layout.x0) / across, ch = (layout.y1 - layout.y0) / down;
      const float slack = 1e-3f * std::max(layout.paperWidth, layout.paperHeight);
      // Rows count from the paper's bottom edge; y grows downwards here.
      const float left = layout.x0 + column * cw, right = left + cw;
      const float bottom = layout.y1 - row * ch, top = bottom - ch;
      EXPECT_GE(box[0], left - slack) << cellText;
      EXPECT_LE(box[2], right + slack) << cellText;
      EXPECT_GE(box[1], top - slack) << cellText;
      EXPECT_LE(box[3], bottom + slack) << cellText;
      // Fitted: as large as the cell allows, so it touches the cell on one axis.
      EXPECT_TRUE(std::abs((box[2] - box[0]) - cw) <= slack || std::abs((box[3] - box[1]) - ch) <= slack)
          << cellText << ": " << box[2] - box[0] << " x " << box[3] - box[1] << " in " << cw << " x " << ch;
      if (g.alignment == 0) {
        // The page's top left corner sits in the cell's corner that is top left as the page is read.
        const float cx = layout.x0 * m[0] + layout.y0 * m[2] + m[4], cy = layout.x0 * m[1] + layout.y0 * m[3] + m[5];
        const float wantX = quarter == -1 ? right : left, wantY = quarter == 1 ? bottom : top;
        EXPECT_NEAR(cx, wantX, slack) << cellText << " corner across";
        EXPECT_NEAR(cy, wantY, slack) << cellText << " corner down";
      }
      boxes.push_back({box[0] + slack, box[1] + slack, box[2] - slack, box[3] - slack});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const bool apart = boxes[i][2] <= boxes[j][0] || boxes[j][2] <= boxes[i][0] || boxes[i][3] <= boxes[j][1] ||
                           boxes[j][3] <= boxes[i][1];
        EXPECT_TRUE(apart) << what << " cells " << i << " and " << j;
      }
  }
}

// A booklet face's matrix in the sheet's pixels for sheet `sheet` of a set ending at `last`.
Matrix BookletMatrix(RenderPageGeometry g, int cell, int sheet, int last) {
  g.bookletSheet = sheet, g.bookletLastSheet = last;
  qv::render::PageLayout layout;
  EXPECT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
  layout.toPoints = false;
  Matrix m{};
  EXPECT_EQ(qv::render::ComputeLayoutTransform(layout, cell, 0, &m), 0);
  return m;
}

TEST(BookletPlacement, PagesLieAgainstTheFoldPastTheGutterAndCreep) {
  // A4 portrait at 254 dpi (one pixel a tenth): the face is a turned 2-up, cell 0 the lower half
  // (50, 35)-(2050, 1485) with y up, cell 1 the upper one; the fold is at y = 1485. A gutter of 30
  // takes 30 off each half at the fold: cell 0 is 1420 high and s = min(2000 / 2900, 1420 / 2000) =
  // 20 / 29. A turned page at (L, B) is (0, s, s, 0, L - 35 s, B - 50 s) with y up, and turned over
  // (0, -s, s, 0, L - 35 s, 2970 - B + 50 s): 35 s = 24.137931, 50 s = 34.482759, the page 2000
  // across (L = 50, centred) and 2000 s = 1379.3103 high.
  RenderPageGeometry g = A4();
  g.booklet = 1, g.gutterOn = 1, g.gutterWidth = 30;
  const double s = 20.0 / 29.0;
  // Cell 0 ends at the gutter, 1455: B = 1455 - 1379.3103 = 75.689655; cell 1 starts at 1515.
  ExpectMatrix(BookletMatrix(g, 0, 0, 0), {0, -s, s, 0, 25.862069, 2928.7931}, "gutter, cell 0");
  ExpectMatrix(BookletMatrix(g, 1, 0, 0), {0, -s, s, 0, 25.862069, 1489.4828}, "gutter, cell 1");
  // Creep 40 hundredths of a millimetre a sheet: sheet 0 of a set ending at sheet 2 moves 2 x 4 = 8
  // away from the fold (B = 67.689655 and 1523); a creep margin of 20 and the set's creep (8) leave
  // 1392 of the half, where 20 / 29 (1379.3) still fits.
  g.creepOn = 1, g.creepSize = 40, g.creepMarginOn = 1, g.creepMargin = 20;
  ExpectMatrix(BookletMatrix(g, 0, 0, 2), {0, -s, s, 0, 25.862069, 2936.7931}, "creep, outer sheet, cell 0");
  ExpectMatrix(BookletMatrix(g, 1, 0, 2), {0, -s, s, 0, 25.862069, 1481.4828}, "creep, outer sheet, cell 1");
  // The set's last sheet has no creep to make up.
  ExpectMatrix(BookletMatrix(g, 0, 2, 2), {0, -s, s, 0, 25.862069, 2928.7931}, "creep, inner sheet");
  // The page transform places a face on the geometry's sheet of its set: 8 pixels (8 x 72 / 254
  // points) further from the fold on the outer sheet.
  Matrix outer{}, inner{};
  g.bookletSheet = 0, g.bookletLastSheet = 2;
  ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &outer, g, 0, 0), 0);
  g.bookletSheet = 2;
  ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &inner, g, 0, 0), 0);
  EXPECT_NEAR(inner[5] - outer[5], 8 * 72.0 / 254.0, 1e-3) << "creep in points";
}

TEST(BookletPlacement, TheTwoPagesOfASpreadMirrorEachOtherAboutTheFold) {
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    RenderPageGeometry g = A4(landscape);
    g.booklet = 1, g.gutterOn = 1, g.gutterWidth = 25;
    qv::render::PageLayout layout;
    ASSERT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
    float box[2][4];
    for (int cell = 0; cell < 2; ++cell) {
      Matrix m{};
      ASSERT_EQ(qv::render::ComputeLayoutTransform(layout, cell, 0, &m), 0);
      // The imageable corners through the matrix in points.
      box[cell][0] = box[cell][1] = 1e9f, box[cell][2] = box[cell][3] = -1e9f;
      for (float x : {0.0f, static_cast<float>(g.paper.imageableWidth)})
        for (float y : {0.0f, static_cast<float>(g.paper.imageableLength)}) {
          const float u = x * m[0] + y * m[2] + m[4], v = x * m[1] + y * m[3] + m[5];
          box[cell][0] = std::min(box[cell][0], u), box[cell][2] = std::max(box[cell][2], u);
          box[cell][1] = std::min(box[cell][1], v), box[cell][3] = std::max(box[cell][3], v);
        }
    }
    // Same size, same place across the fold, 25 tenths (7.0866 points) each side of it, on the paper.
    const float k = 72.0f / 254.0f;
    const int along = landscape ? 0 : 1, across = 1 - along;
    const float fold = 2970 * k / 2;  // across the paper's length, whichever way it lies
    const float low = std::min(box[0][along + 2], box[1][along + 2]);
    const float high = std::max(box[0][along], box[1][along]);
    ExpectNear(low, fold - 25 * k, "the lower page's edge at the fold");
    ExpectNear(high, fold + 25 * k, "the upper page's edge at the fold");
    ExpectNear(box[0][across], box[1][across], "across");
    ExpectNear(box[0][across + 2], box[1][across + 2], "across, far side");
    ExpectNear(box[0][along + 2] - box[0][along], box[1][along + 2] - box[1][along], "size");
    for (const auto& b : box) {
      EXPECT_GE(b[0], 0);
      EXPECT_GE(b[1], 0);
      EXPECT_LE(b[2], (landscape ? 2970 : 2100) * k + 1e-3f);
      EXPECT_LE(b[3], (landscape ? 2100 : 2970) * k + 1e-3f);
    }
  }
}

TEST(BookletPlacement, TheBindingSideAndTheFaceChooseTheHalf) {
  // The first cell (the earlier page) is in the first half of the spread, below the fold on a portrait
  // sheet, on an even face of a left-bound booklet; an odd face or a right binding takes the other.
  struct Case {
    LONG bindingSide;
    int side, row;
  };
  const Case cases[] = {{1, 0, 0}, {1, 1, 1}, {2, 0, 1}, {2, 1, 0}};
  for (const Case& c : cases) {
    RenderPageGeometry g = A4();
    g.booklet = 1, g.bookletBindingSide = c.bindingSide;
    qv::render::PageLayout layout;
    ASSERT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
    int column = -1, row = -1;
    ASSERT_EQ(qv::render::LayoutCellPosition(layout, 0, c.side, &column, &row), 0);
    EXPECT_EQ(row, c.row) << "binding side " << c.bindingSide << ", face " << c.side;
    Matrix first{}, other{};
    ASSERT_EQ(qv::render::ComputeLayoutTransform(layout, 0, c.side, &first), 0);
    ASSERT_EQ(qv::render::ComputeLayoutTransform(layout, 1, 1 - c.side, &other), 0);
    ExpectMatrix(first, std::vector<double>(other.begin(), other.end()), "the other face's second cell");
  }
}

TEST(BookletPlacement, APageStaysBetweenTheGutterAndTheCreepMargin) {
  // A4 at 254 dpi, the lower half (y down) from the fold at 1485 to the imageable edge at 2935:
  // 1450 long. The page fits at 20 / 29 (2000 x 20 / 29 = 1379.3 across the fold) unless the gutter,
  // the creep margin and the set's creep leave less room, and then it shrinks to that room. Inside:
  // gutter + creep x (S - s); outside: creep margin + creep x s (creep 40 hundredths: 4 a sheet).
  struct Case {
    std::string name;
    LONG gutter, creepMargin, creep;
    int sheet, last;
    double scale, inner, outer;
  };
  const Case cases[] = {
      {"nothing", 0, 0, 0, 0, 0, 20.0 / 29.0, 1485, 1485 + 2000 * 20.0 / 29.0},
      {"gutter 300", 300, 0, 0, 0, 0, 1150 / 2000.0, 1785, 2935},
      {"gutter and margin, outer sheet", 300, 50, 40, 0, 2, 1092 / 2000.0, 1793, 2885},
      {"gutter and margin, inner sheet", 300, 50, 40, 2, 2, 1092 / 2000.0, 1785, 2877},
      {"margin alone leaves room", 0, 50, 0, 0, 0, 20.0 / 29.0, 1485, 1485 + 2000 * 20.0 / 29.0},
  };
  for (const Case& c : cases) {
    RenderPageGeometry g = A4();
    g.booklet = 1, g.gutterOn = c.gutter > 0, g.gutterWidth = c.gutter;
    g.creepMarginOn = c.creepMargin > 0, g.creepMargin = c.creepMargin;
    g.creepOn = c.creep > 0, g.creepSize = c.creep;
    const Matrix m = BookletMatrix(g, 0, c.sheet, c.last);
    ExpectNear(std::abs(m[1]), c.scale, c.name + ": scale");
    float low = 1e9f, high = -1e9f;
    for (float x : {50.0f, 2050.0f})
      for (float y : {35.0f, 2935.0f}) {
        const float v = x * m[1] + y * m[3] + m[5];
        low = std::min(low, v), high = std::max(high, v);
      }
    ExpectNear(low, c.inner, c.name + ": edge at the fold");
    ExpectNear(high, c.outer, c.name + ": outer edge");
    EXPECT_LE(high, 2935 + 1e-2) << c.name << ": on the imageable area";
  }
  // A gutter that leaves no room at all is refused rather than drawn off the paper.
  RenderPageGeometry g = A4();
  g.booklet = 1, g.gutterOn = 1, g.gutterWidth = 1450;
  qv::render::PageLayout layout;
  ASSERT_EQ(qv::render::BuildPageLayout(g, &layout), 0);
  Matrix m{};
  EXPECT_EQ(qv::render::ComputeLayoutTransform(layout, 0, 0, &m), -1);
}

TEST(BookletPlacement, TheCellLayoutCarriesTheFacesLengthsInPixels) {
  RenderPageGeometry g = A4();
  g.resolutionX = g.resolutionY = 600;
  g.booklet = 1, g.gutterOn = 1, g.gutterWidth = 127, g.creepOn = 1, g.creepSize = 254;
  g.creepMarginOn = 1, g.creepMargin = 254;
  qv::render::BookletCellLayout b{};
  ASSERT_EQ(qv::render::ComputeBookletCellLayout(g, 1, 3, &b), 0);
  // 600 / 254 pixels a tenth: the gutter 300, the creep margin 600, the creep 25.4 tenths a sheet 60.
  ExpectNear(b.gutter, 300, "gutter");
  ExpectNear(b.creepMargin, 600, "creep margin");
  ExpectNear(b.creepPerSheet, 60, "creep per sheet");
  ExpectNear(b.paper[0], 2100 * 600.0 / 254, "paper width");
  ExpectNear(b.printable[0], 50 * 600.0 / 254, "printable left");
  EXPECT_EQ(b.sheet, 1);
  EXPECT_EQ(b.lastSheet, 3);
  // Off, they are 0 whatever the values.
  g.gutterOn = g.creepOn = g.creepMarginOn = 0;
  ASSERT_EQ(qv::render::ComputeBookletCellLayout(g, 0, 0, &b), 0);
  EXPECT_EQ(b.gutter + b.creepMargin + b.creepPerSheet, 0);
  // Sheets out of order or a zero resolution are refused.
  EXPECT_EQ(qv::render::ComputeBookletCellLayout(g, 2, 1, &b), -1);
  EXPECT_EQ(qv::render::ComputeBookletCellLayout(g, -1, 1, &b), -1);
  g.resolutionY = 0;
  EXPECT_EQ(qv::render::ComputeBookletCellLayout(g, 0, 0, &b), -1);
}

TEST(PageTransform, TheRotationFlagFollowsTheTurnOfThePagesOnTheSheet) {
  struct Case {
    std::string name;
    LONG orientation, nupOrientation, pages, turned, booklet, bookletNup, posterColumns, posterRows;
    int flag;
  };
  const Case cases[] = {
      {"1-up portrait", 0, 0, 1, 0, 0, 0, 1, 1, 0},
      {"1-up landscape", 1, 1, 1, 0, 0, 0, 1, 1, 1},
      {"1-up takes the paper's orientation", 1, 0, 1, 0, 0, 0, 1, 1, 1},
      {"2-up on portrait turns", 0, 0, 2, 1, 0, 0, 1, 1, 1},
      {"4-up of landscape pages", 0, 1, 4, 0, 0, 0, 1, 1, 1},
      {"2 x 1 poster turns", 0, 0, 1, 0, 0, 0, 2, 1, 1},
      {"2 x 2 poster does not", 0, 0, 1, 0, 0, 0, 2, 2, 0},
      {"booklet without N-up cells turns", 0, 0, 1, 0, 1, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    RenderPageGeometry g{};
    g.orientation = c.orientation, g.nupOrientation = c.nupOrientation, g.pagesPerSheet = c.pages;
    g.gridTurned = c.turned, g.booklet = c.booklet, g.bookletNup = c.bookletNup;
    g.posterColumns = c.posterColumns, g.posterRows = c.posterRows;
    EXPECT_EQ(qv::render::GetPageRotationFlag(g, nullptr), c.flag) << c.name;
  }
  // A booklet with N-up cells keeps the flag while the sheet-draw escapes draw on the sheet.
  RenderPageGeometry g{};
  g.booklet = 1, g.bookletNup = 1, g.pagesPerSheet = 4;
  PageJobState state{};
  EXPECT_EQ(qv::render::GetPageRotationFlag(g, &state), 1);
  state.sheetDrawMode = 1;
  EXPECT_EQ(qv::render::GetPageRotationFlag(g, &state), 0);
  state = PageJobState{};
  state.sheetDrawActive = 1;
  EXPECT_EQ(qv::render::GetPageRotationFlag(g, &state), 0);
}

// The sample's A4 (2100 x 2970 tenths, 4.2 mm margins) in the device record's unit.
RenderPaperRecord A4Record() {
  RenderPaperRecord r{};
  r.width = MicronsToInternalUnits(210000);
  r.height = MicronsToInternalUnits(297000);
  r.imageable[0] = r.imageable[1] = MicronsToInternalUnits(4200);
  r.imageable[2] = r.width - r.imageable[0];
  r.imageable[3] = r.height - r.imageable[1];
  return r;
}

TEST(ImpositionSetUp, FillsTheFieldsFromTheDevicesAttributes) {
  qv::render::test::FakeDevice device{{{7, 1}, {16, 1}, {295, 8}, {264, 4}, {382, 2}, {459, 1}, {460, 20}, {461, -30}}};
  qv::render::JobSettings job{};
  RenderPageGeometry g{};
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device), 0);
  EXPECT_EQ(g.paper.paperId, 9);
  EXPECT_EQ(g.paper.width, 2100);
  EXPECT_EQ(g.paper.imageableWidth, 2016);
  EXPECT_EQ(g.paper.leftOffset, 42);
  EXPECT_EQ(g.paper.flag, 1u);
  EXPECT_EQ(g.pagesPerSheet, 8);
  EXPECT_EQ(g.gridColumns, 2);
  EXPECT_EQ(g.gridRows, 4);
  EXPECT_EQ(g.gridTurned, 1);
  EXPECT_EQ(g.effectiveNupOrientation, 1);
  EXPECT_EQ(g.pageOrder, 4);
  EXPECT_EQ(g.alignment, 2);
  EXPECT_EQ(g.shiftX, 20);
  EXPECT_EQ(g.shiftY, -30);

  // Landscape swaps the paper, and the edge-to-edge image covers it.
  device.numbers[7] = 2;
  job.edgeToEdge = 1;
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device), 0);
  EXPECT_EQ(g.paper.width, 2970);
  EXPECT_EQ(g.paper.imageableWidth, 2970);
  EXPECT_EQ(g.paper.leftOffset, 0);
  // Not on the user-defined size.
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 256, job, &device), 0);
  EXPECT_EQ(g.paper.imageableWidth, 2886);
}

TEST(ImpositionSetUp, CustomMarginsComeFromTheMarginBlockWhileTheyLeaveAPage) {
  qv::render::test::FakeDevice device{{{7, 1}, {16, 1}, {295, 1}}};
  qv::render::JobSettings job{};
  job.customMargins = 1;
  RenderUserMargins block{9, 9, 100, 150, 200, 250};
  RenderPageGeometry g{};
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device, &block), 0);
  EXPECT_EQ(g.paper.marginLeft, 100);
  EXPECT_EQ(g.paper.marginRight, 150);
  EXPECT_EQ(g.paper.marginTop, 200);
  EXPECT_EQ(g.paper.marginBottom, 250);
  EXPECT_EQ(g.paper.imageableWidth, 2016);
  // Margins that meet across the paper, or no custom margins, leave the centred ones.
  block.left = 1000, block.right = 1100;
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device, &block), 0);
  EXPECT_EQ(g.paper.marginLeft, 42);
  EXPECT_EQ(g.paper.marginBottom, 42);
  block.left = 100, block.right = 150, job.customMargins = 0;
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device, &block), 0);
  EXPECT_EQ(g.paper.marginLeft, 42);
  // The base of the page transform reads them: the page moves by the left margin's difference.
  job.customMargins = 1;
  ASSERT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device, &block), 0);
  g.resolutionX = g.resolutionY = 254;
  Matrix m{};
  ASSERT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), 0);
  ExpectNear(m[4], 100 * 72.0 / 254.0, "the page's left edge in points");
  ExpectNear(m[5], (2970 - 200) * 72.0 / 254.0, "the page's top edge in points");
}

TEST(ImpositionSetUp, ZoomRulesAndRefusedValues) {
  struct Case {
    std::string name;
    std::map<uint16_t, int64_t> extra;
    int result;
    LONG zoomPercent;
  };
  const Case cases[] = {
      {"zoom 400", {{1281, 1}, {263, 400}}, 0, 400},
      {"zoom 400 with 4-up becomes 100", {{1281, 1}, {263, 400}, {295, 4}}, 0, 100},
      {"zoom 25", {{1281, 1}, {263, 25}}, 0, 25},
      {"zoom 24", {{1281, 1}, {263, 24}}, -1, 0},
      {"zoom 401", {{1281, 1}, {263, 401}}, -1, 0},
      {"percentage without zoom is ignored", {{263, 10}}, 0, 100},
      {"scale 2499", {{29243, 1}, {29244, 2499}, {29245, 10000}}, -1, 0},
      {"scale 40001", {{29243, 1}, {29244, 10000}, {29245, 40001}}, -1, 0},
      {"scales 2500 and 40000", {{29243, 1}, {29244, 2500}, {29245, 40000}}, 0, 100},
      {"pages per sheet 3", {{295, 3}}, -1, 0},
      {"page order 7", {{264, 7}}, -1, 0},
      {"rotate rule 4", {{437, 4}}, -1, 0},
      {"binding position 9", {{267, 9}}, -1, 0},
      {"orientation 3", {{7, 3}}, -1, 0},
      {"N-up orientation 3", {{294, 3}}, -1, 0},
      {"duplex 4", {{16, 4}}, -1, 0},
  };
  for (const Case& c : cases) {
    std::map<uint16_t, int64_t> numbers = {{7, 1}, {16, 1}, {295, 1}};
    for (const auto& [id, value] : c.extra) numbers[id] = value;
    qv::render::test::FakeDevice device{numbers};
    RenderPageGeometry g{};
    EXPECT_EQ(qv::render::FillImposition(g, A4Record(), 9, qv::render::JobSettings{}, &device), c.result) << c.name;
    if (c.result == 0) { EXPECT_EQ(g.zoomPercent, c.zoomPercent) << c.name; }
  }
}

TEST(ImpositionSetUp, BookletCreepIsClampedToItsFeatureAndItsMarginMustLieWithinItsOwn) {
  struct Case {
    std::string name;
    std::map<uint16_t, int64_t> extra;
    int result;
    LONG creepSize, creepMargin;
    const char* refusal = "";  // the start of the layout's reason, when it is one that cannot be printed
  };
  // Creep sizes by paper weight (480): 4370 normal, 4371 thick, 481 the own size; the margin 482.
  const Case cases[] = {
      {"normal paper", {{480, 0}, {4370, 30}}, 0, 30, 0},
      {"thick paper clamped to 10-50", {{480, 1}, {4371, 70}}, 0, 50, 0},
      {"own size clamped up to 5", {{480, 2}, {481, 1}}, 0, 5, 0},
      {"margin within 0-100", {{480, 0}, {4370, 30}, {1291, 1}, {1292, 1}, {482, 100}}, 0, 30, 100},
      {"margin past its maximum", {{480, 0}, {4370, 30}, {1291, 1}, {1292, 1}, {482, 101}}, -1, 0, 0},
      {"paper weight 3", {{480, 3}}, -1, 0, 0},
      {"N-up inside a booklet", {{295, 4}}, -1, 0, 0, "N-up pages inside a booklet"},
      {"a gutter past the half sheet",
       {{480, 0}, {4370, 30}, {1291, 1}, {324, 1500}},
       -1,
       0,
       0,
       "the booklet's gutter, creep margin and creep leave its pages no room"},
  };
  for (const Case& c : cases) {
    std::map<uint16_t, int64_t> numbers = {{7, 1}, {16, 1}, {295, 1}, {1363, 1}};
    for (const auto& [id, value] : c.extra) numbers[id] = value;
    qv::render::test::FakeDevice device{numbers};
    device.limits = {{"NormalPaperCreepSize", {0, 40}},
                     {"ThickPaperCreepSize", {10, 50}},
                     {"CreepSize", {5, 60}},
                     {"CreepMarginSize", {0, 100}}};
    qv::render::JobSettings job{};
    job.booklet = 1;
    RenderPageGeometry g{};
    g.resolutionX = g.resolutionY = 600;
    const char* refusal = "not set";
    EXPECT_EQ(qv::render::FillImposition(g, A4Record(), 9, job, &device, nullptr, &refusal), c.result) << c.name;
    EXPECT_EQ(std::string(refusal ? refusal : "").rfind(c.refusal, 0), 0u)
        << c.name << ": " << (refusal ? refusal : "");
    EXPECT_EQ(refusal == nullptr, c.refusal[0] == 0) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(g.creepSize, c.creepSize) << c.name;
    EXPECT_EQ(g.creepMargin, c.creepMargin) << c.name;
    EXPECT_EQ(qv::render::PagesPerFace(g), 2) << c.name;
  }
}

// The room a booklet's pages have is the half sheet less the gutter, the creep margin and the creep
// of the sheets inside: a long set can use it up on its outer sheets, and is then refused with a
// reason rather than drawn off the paper.
TEST(ImpositionSetUp, ABookletLeftNoRoomSaysWhy) {
  RenderPageGeometry g = A4();
  g.booklet = 1, g.gutterOn = 1, g.gutterWidth = 1300, g.creepOn = 1, g.creepSize = 100;
  // Half of the 2900 across the fold is 1450; the gutter leaves 150, and each sheet's creep takes 10.
  for (const auto& [lastSheet, refused] : {std::pair{0, false}, std::pair{14, false}, std::pair{15, true}}) {
    g.bookletSheet = 0, g.bookletLastSheet = lastSheet;
    const char* refusal = qv::render::LayoutRefusal(g);
    EXPECT_EQ(refusal != nullptr, refused) << lastSheet;
    Matrix m{};
    EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), refused ? -1 : 0) << lastSheet;
  }
  g.bookletNup = 1, g.bookletLastSheet = 0;
  EXPECT_NE(qv::render::LayoutRefusal(g), nullptr) << "N-up cells are never placed in a booklet's halves";
  g.booklet = 0;
  EXPECT_EQ(qv::render::LayoutRefusal(g), nullptr) << "only a booklet is refused so";
}

TEST(ImpositionSetUp, RefusesPaperThatCannotBeLaidOut) {
  qv::render::test::FakeDevice device{{{7, 1}, {16, 1}, {295, 1}}};
  RenderPageGeometry g{};
  RenderPaperRecord paper = A4Record();
  paper.width = 0;
  EXPECT_EQ(qv::render::FillImposition(g, paper, 9, qv::render::JobSettings{}, &device), -1);
  paper = A4Record();
  paper.height = -5;
  EXPECT_EQ(qv::render::FillImposition(g, paper, 9, qv::render::JobSettings{}, &device), -1);
  // An imageable area past the paper is the paper; an empty one fails the page transform.
  paper = A4Record();
  paper.imageable[2] = paper.width * 2;
  ASSERT_EQ(qv::render::FillImposition(g, paper, 9, qv::render::JobSettings{}, &device), 0);
  EXPECT_EQ(g.paper.imageableWidth, 2100);
  EXPECT_EQ(g.paper.leftOffset, 0);
  paper.imageable[2] = paper.imageable[0];
  ASSERT_EQ(qv::render::FillImposition(g, paper, 9, qv::render::JobSettings{}, &device), 0);
  g.resolutionX = g.resolutionY = 600;
  Matrix m{};
  EXPECT_EQ(qv::render::ComputePageTransform(nullptr, &m, g, 0, 0), -1);
}

// A record whose page is A4(), freed with the test.
struct A4Pdev {
  RenderPdevOwner owner;
  RenderPdev* record = NewRenderPdev(&owner);
  A4Pdev() {
    if (record) record->pageGeometry = A4();
  }
  ~A4Pdev() { FreeRenderPdev(record); }
};

TEST(OffsetPageTransform, MovesUprightOrTurnedStaysFiniteAtTheLongLimitsAndRefusesAZeroResolution) {
  A4Pdev a4;
  RenderPdev* record = a4.record;
  ASSERT_NE(record, nullptr);
  Matrix m{};
  ASSERT_EQ(ComputeOffsetPageTransform(record, &m, 0, 0, false), 0);
  ExpectMatrix(m, {0.28346457, 0, 0, -0.28346457, 14.173228, 831.96850}, "no offset");
  // 254 pixels across (one inch, 72 points) and 254 down: the sheet's points grow upwards.
  ASSERT_EQ(ComputeOffsetPageTransform(record, &m, 254, 254, false), 0);
  ExpectMatrix(m, {0.28346457, 0, 0, -0.28346457, 14.173228 + 72, 831.96850 - 72}, "offset");
  // Turned, the offsets change places: x moves by the second, y up the sheet by the first.
  ASSERT_EQ(ComputeOffsetPageTransform(record, &m, 254, 0, true), 0);
  ExpectMatrix(m, {0.28346457, 0, 0, -0.28346457, 14.173228, 831.96850 + 72}, "turned, first");
  ASSERT_EQ(ComputeOffsetPageTransform(record, &m, 0, 254, true), 0);
  ExpectMatrix(m, {0.28346457, 0, 0, -0.28346457, 14.173228 + 72, 831.96850}, "turned, second");
  // Offsets at the limits are far off the sheet, but placed: finite, and moved that far.
  for (LONG v : {LONG{0x7FFFFFFF}, LONG{-0x7FFFFFFF - 1}}) {
    ASSERT_EQ(ComputeOffsetPageTransform(record, &m, v, v, true), 0) << v;
    for (float x : m) EXPECT_TRUE(std::isfinite(x)) << v;
    EXPECT_GT(std::abs(m[4]) + std::abs(m[5]), 5e8f) << v;
  }
  record->pageGeometry.resolutionY = 0;
  EXPECT_EQ(ComputeOffsetPageTransform(record, &m, 10, 10, false), -1);
}

// A booklet's sheet offset is placed on the whole sheet exactly as a one-page sheet's is, from the same
// imageable origin, never in a half of the spread (moved again by the printable offsets, a sheet stamp
// would land a margin off); inside a booklet's N-up cell it stays in the cell.
TEST(OffsetPageTransform, ABookletsSheetIsPlacedAsAPlainSheetOutsideItsCells) {
  A4Pdev a4;
  RenderPdev* record = a4.record;
  ASSERT_NE(record, nullptr);
  Matrix plain{};
  ASSERT_EQ(ComputeOffsetPageTransform(record, &plain, 0, 0, false), 0);
  std::optional<Matrix> inCell;
  const struct {
    const char* name;
    LONG booklet, bindingSide, bookletNup;
    BOOL sheetDraw, restorePending;
    bool turned;
  } cases[] = {
      {"upright booklet", 1, 1, 0, FALSE, FALSE, false},
      {"turned booklet", 1, 1, 0, FALSE, FALSE, true},
      {"turned right-bound booklet", 1, 2, 0, FALSE, FALSE, true},
      {"booklet N-up cell", 1, 1, 1, FALSE, FALSE, false},
      {"booklet N-up cell, restore pending", 1, 1, 1, TRUE, TRUE, false},
      {"booklet N-up, sheet-level drawing", 1, 1, 1, TRUE, FALSE, false},
      {"no booklet", 0, 2, 0, FALSE, FALSE, false},
  };
  for (const auto& c : cases) {
    RenderPageGeometry& g = record->pageGeometry;
    g.booklet = c.booklet, g.bookletBindingSide = c.bindingSide, g.bookletNup = c.bookletNup;
    record->state.sheetDrawMode = c.sheetDraw;
    record->state.sheetDrawActive = c.restorePending;
    Matrix m{}, expected{};
    ASSERT_EQ(ComputeOffsetPageTransform(record, &m, 0, 0, c.turned), 0) << c.name;
    expected = plain;
    if (c.bookletNup && !(c.sheetDraw && !c.restorePending)) {
      // Inside the N-up cell: placed in the cell, neither on the sheet nor moved.
      if (!inCell) inCell = m;
      EXPECT_EQ(m, *inCell) << c.name;
      EXPECT_NE(m[5], plain[5] + 9.9212598f) << c.name << ": not moved by the top offset (3.5 mm)";
      continue;
    }
    ExpectMatrix(m, {expected[0], expected[1], expected[2], expected[3], expected[4], expected[5]}, c.name);
  }
}

// A matrix made for the whole sheet goes, through the second placement, where the page goes: back
// into the page's pixels, then through the page's placement. For a booklet and a poster alike.
TEST(OffsetPageTransform, ASheetMatrixFollowsThePagesPlacement) {
  const Matrix cell = {0, 0.5f, 0.5f, 0, 40, 700};
  for (const LONG booklet : {0, 1}) {
    RenderPageGeometry g = A4();
    g.booklet = booklet;
    Matrix sheet{}, placement{};
    ASSERT_EQ(qv::render::ComputeSheetOffsetTransform(g, 0, 120, 80, false, false, &sheet), 0);
    ASSERT_EQ(qv::render::SheetToCellPlacement(g, 0, cell, &placement), 0);
    const Matrix placed = qv::render::MultiplyMatrix(sheet, placement);
    const Matrix expected = qv::render::MultiplyMatrix({1, 0, 0, 1, 120, 80}, cell);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(placed[i], expected[i], 1e-3) << booklet << " " << i;
  }
  RenderPageGeometry none = A4();
  none.resolutionX = 0;
  Matrix out{};
  EXPECT_EQ(qv::render::SheetToCellPlacement(none, 0, cell, &out), -1);
  EXPECT_FALSE(qv::render::InvertMatrix({1, 2, 2, 4, 0, 0}, &out)) << "a matrix with no inverse";
}

}  // namespace
