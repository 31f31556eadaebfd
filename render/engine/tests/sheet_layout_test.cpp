// Whole-sheet decisions: turning a page's images, poster tiles and the cut marks of a poster sheet.
#include "render/engine/sheet_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <sstream>

#include "platform/testing/machine_fixture.h"
#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/paper_records.h"
#include "render/engine/render_engine.h"
#include "render/engine/tests/device_data_pair.h"
#include "render/plugin/ddd_writer/ddd_pair_source.h"
#include "render/plugin/devicedata/ddd_object.h"

namespace {

using qv::render::ImageRotationFacts;
using qv::render::Matrix;

TEST(ImageRotation, BindingCodesOrTheSourceGiveTheFeedAgainstTheLayoutFeed) {
  struct Case {
    std::string name;
    ImageRotationFacts facts;  // orientation, paper, source, 438, pages, binding A, binding B
    std::optional<int> sourceValue;
    int rotated;
  };
  const Case cases[] = {
      {"0x606 on paper 9, one page: feed 2 is the layout feed", {1, 9, 1, 0, 1, 0x606, 0}, std::nullopt, 0},
      {"0x606 on paper 3 feeds 1", {1, 3, 1, 0, 1, 0x606, 0}, std::nullopt, 1},
      {"0x101 on one page", {1, 9, 1, 0, 1, 0x101, 0}, std::nullopt, 1},
      {"0x101 on two pages", {1, 9, 1, 0, 2, 0x101, 0}, std::nullopt, 0},
      {"0x303 on eight pages in orientation 0", {0, 9, 1, 0, 8, 0x303, 0}, std::nullopt, 0},
      {"A without a feed falls back to B", {1, 9, 1, 0, 1, 0x505, 0x101}, std::nullopt, 1},
      {"0x606 on another paper falls back to B", {1, 77, 1, 0, 1, 0x606, 0x404}, std::nullopt, 0},
      {"the device data's 2", {1, 9, 1, 0, 1, 0, 0}, 2, 0},
      {"the device data's 1", {1, 9, 1, 0, 1, 0, 0}, 1, 1},
      {"3 on source 4 with 438 = 1 feeds 2", {1, 9, 4, 1, 1, 0, 0}, 3, 0},
      {"3 on source 4 otherwise feeds 1", {1, 9, 4, 0, 1, 0, 0}, 3, 1},
      {"3 on source 2 feeds 2", {1, 9, 2, 0, 1, 0, 0}, 3, 0},
      {"another value: no rotation", {1, 9, 1, 0, 1, 0, 0}, 5, 0},
      {"unreadable device data: 438 stands in", {1, 9, 1, 1, 1, 0, 0}, std::nullopt, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::render::NeedsImageRotation(c.facts, c.sourceValue), c.rotated) << c.name;
}

TEST(PosterTiles, TilesWalkTheGridFromTheMatrixSigns) {
  // An upright enlarged page: rows from the last to the first, e and f reduced per column and row.
  const Matrix upright = {0.5f, 0, 0, -0.5f, 10, 1600};
  qv::render::TileGrid grid{};
  ASSERT_EQ(qv::render::TileGridFromMatrix(upright, 2, 2, 600, 800, &grid), 0);
  EXPECT_EQ(grid.rowMajor, 1);
  const std::vector<std::pair<int, int>> cells = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    Matrix m{};
    ASSERT_EQ(qv::render::PlaceTile(&m, grid, k), 0);
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[3], -0.5f);
    EXPECT_FLOAT_EQ(m[4], 10 - 600.0f * cells[k].first) << "tile " << k;
    EXPECT_FLOAT_EQ(m[5], 1600 - 800.0f * cells[k].second) << "tile " << k;
  }
  Matrix m{};
  EXPECT_EQ(qv::render::PlaceTile(&m, grid, 4), -1);
  EXPECT_EQ(qv::render::PlaceTile(&m, grid, -1), -1);

  // A quarter-turned page runs column-major, rows upwards: tile 1 is column 0, row 1.
  ASSERT_EQ(qv::render::TileGridFromMatrix({0, -0.5f, -0.5f, 0, 10, 20}, 2, 2, 600, 800, &grid), 0);
  EXPECT_EQ(grid.rowMajor, 0);
  ASSERT_EQ(qv::render::PlaceTile(&m, grid, 1), 0);
  EXPECT_FLOAT_EQ(m[4], 10);
  EXPECT_FLOAT_EQ(m[5], 20 - 800);

  EXPECT_EQ(qv::render::TileGridFromMatrix({0.5f, 0.5f, 0, -0.5f, 0, 0}, 2, 2, 600, 800, &grid), -1);
  EXPECT_EQ(qv::render::TileGridFromMatrix({0, 0, 0, -0.5f, 0, 0}, 2, 2, 600, 800, &grid), -1);
  EXPECT_EQ(qv::render::TileGridFromMatrix(upright, 0, 2, 600, 800, &grid), -1);
}

TEST(PosterTiles, APosterGeometryEnlargesThePageOverTheSheets) {
  RenderPageGeometry g{};
  g.resolutionX = g.resolutionY = 254;
  g.paper.width = 2100, g.paper.length = 2970, g.paper.imageableWidth = 2100, g.paper.imageableLength = 2970;
  g.zoomPercent = 100, g.scaleX = g.scaleY = 10000;
  g.posterColumns = g.posterRows = 2;
  qv::render::TileGrid grid{};
  ASSERT_EQ(qv::render::BuildTileGrid(nullptr, g, &grid), 0);
  // The whole page fills 2 x 2 sheets: twice the size, flipped into points of the 5940 high page.
  const float k = 72.0f / 254.0f;
  EXPECT_FLOAT_EQ(grid.matrix[0], 2 * k);
  EXPECT_FLOAT_EQ(grid.matrix[3], -2 * k);
  EXPECT_FLOAT_EQ(grid.matrix[5], 5940 * k);
  EXPECT_FLOAT_EQ(grid.tileWidth, 2100 * k);
  EXPECT_FLOAT_EQ(grid.tileHeight, 2970 * k);
  EXPECT_EQ(grid.firstRow, 1);
  EXPECT_EQ(grid.rowStep, -1);
  // Tile 0 shows the page's top-left quarter: the page's top edge at the sheet's top.
  Matrix m{};
  ASSERT_EQ(qv::render::PlaceTile(&m, grid, 0), 0);
  EXPECT_FLOAT_EQ(m[5], 2970 * k);
  // A 2 x 1 poster is turned a quarter, runs down its columns and fills the two sheets side by side:
  // A4 turned over two A4 sheets is enlarged by the square root of 2.
  g.posterRows = 1;
  ASSERT_EQ(qv::render::BuildTileGrid(nullptr, g, &grid), 0);
  EXPECT_EQ(grid.rowMajor, 0);
  EXPECT_EQ(grid.matrix[0], 0);
  EXPECT_NEAR(std::abs(grid.matrix[1]), std::sqrt(2.0f) * k, 1e-4f);
  for (const auto& [x, y] : {std::pair{0, 0}, {2100, 0}, {0, 2970}, {2100, 2970}}) {
    const float X = x * grid.matrix[0] + y * grid.matrix[2] + grid.matrix[4];
    const float Y = x * grid.matrix[1] + y * grid.matrix[3] + grid.matrix[5];
    EXPECT_TRUE(X > -0.01f && X < 4200 * k + 0.01f && Y > -0.01f && Y < 2970 * k + 0.01f)
        << "page corner " << x << "," << y << " at " << X << "," << Y;
  }
  g.resolutionX = 0;
  EXPECT_EQ(qv::render::BuildTileGrid(nullptr, g, &grid), -1);
}

TEST(PosterTiles, TwoLandscapeSheetsHoldTheirPageAboveEachOther) {
  // Landscape A4 over two sheets: they meet at their long edges, one above the other, and the page
  // turned into them is enlarged by the square root of 2, half of it on each sheet.
  RenderPageGeometry g{};
  g.resolutionX = g.resolutionY = 254;
  g.orientation = 1;
  g.paper.width = 2970, g.paper.length = 2100, g.paper.imageableWidth = 2970, g.paper.imageableLength = 2100;
  g.zoomPercent = 100, g.scaleX = g.scaleY = 10000;
  g.posterColumns = 2, g.posterRows = 1;
  qv::render::TileGrid grid{};
  ASSERT_EQ(qv::render::BuildTileGrid(nullptr, g, &grid), 0);
  const float k = 72.0f / 254.0f;
  EXPECT_NEAR(std::max(std::abs(grid.matrix[0]), std::abs(grid.matrix[1])), std::sqrt(2.0f) * k, 1e-4f);
  ASSERT_EQ(grid.columns * grid.rows, 2);
  for (int tile = 0; tile < 2; ++tile) {
    Matrix m{};
    ASSERT_EQ(qv::render::PlaceTile(&m, grid, tile), 0);
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& [x, y] : {std::pair{0, 0}, {2970, 0}, {0, 2100}, {2970, 2100}}) {
      const float X = x * m[0] + y * m[2] + m[4], Y = x * m[1] + y * m[3] + m[5];
      box[0] = std::min(box[0], X), box[2] = std::max(box[2], X);
      box[1] = std::min(box[1], Y), box[3] = std::max(box[3], Y);
    }
    // The sheet (2970 x 2100 tenths in points) is covered by its half of the page, but for the tenth
    // of a point by which A4 is not quite the square root of 2 long.
    const float across = std::min(box[2], 2970 * k) - std::max(box[0], 0.0f);
    const float down = std::min(box[3], 2100 * k) - std::max(box[1], 0.0f);
    EXPECT_NEAR(across, 2970 * k, 0.2f) << "tile " << tile;
    EXPECT_NEAR(down, 2100 * k, 0.2f) << "tile " << tile;
  }
}

TEST(CutMarks, PenAndLinesFollowTheResolution) {
  // Letter at 600 dpi: 5100 x 6600 pixels, marks of 10 mm = 236 pixels.
  const qv::render::CutMarks marks = qv::render::ComputeCutMarks(5100, 6600, 600, 600, 600);
  EXPECT_EQ(marks.lineWidth, 2);
  EXPECT_EQ(marks.halfX, 1);
  EXPECT_EQ(marks.halfY, 1);
  EXPECT_EQ(marks.lengthX, 236);
  EXPECT_EQ(marks.dashOn, 40);
  EXPECT_EQ(marks.dashOff, 10);
  const std::array<std::array<int, 4>, 12> lines = {{{1, 6599, 237, 6599},
                                                     {1, 6599, 1, 6363},
                                                     {1, 1, 237, 1},
                                                     {1, 1, 1, 237},
                                                     {5099, 6599, 4863, 6599},
                                                     {5099, 6599, 5099, 6363},
                                                     {5099, 1, 4863, 1},
                                                     {5099, 1, 5099, 237},
                                                     {2432, 6599, 2668, 6599},
                                                     {2432, 1, 2668, 1},
                                                     {1, 3418, 1, 3182},
                                                     {5099, 3418, 5099, 3182}}};
  EXPECT_EQ(marks.lines, lines);

  const qv::render::CutMarks fine = qv::render::ComputeCutMarks(10200, 13200, 1200, 1200, 1200);
  EXPECT_EQ(fine.lineWidth, 4);
  EXPECT_EQ(fine.halfX, 2) << "half the drawn line, which meets the paper's edge";
  EXPECT_EQ(fine.dashOn, 80);
  EXPECT_EQ(fine.dashOff, 20);
  // A resolution of 0 counts as 600.
  EXPECT_EQ(qv::render::ComputeCutMarks(5100, 6600, 0, 0, 0).lines, lines);
}

TEST(CutMarks, TheCacheAndTheIdentityComeBackWhateverFailed) {
  const qv::render::CutMarks marks = qv::render::ComputeCutMarks(5100, 6600, 600, 600, 600);
  const float turned[6] = {0, 1, -1, 0, 5, 5};
  // A run without failures counts the writes before and of the marks; then each write of the
  // marks is refused in turn.
  int before = 0, writes = 0;
  for (int refused = 0; refused == 0 || refused <= writes; ++refused) {
    qv::render::test::RefusingSink sink(refused ? std::set<int>{before + refused} : std::set<int>{});
    qv::render::QntWriter* writer = qv::render::QntCreateWriter(&sink, 0x01020013, 0);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(qv::render::QntSetMatrix(writer, turned), 0);
    ASSERT_EQ(qv::render::QntSetLineWidth(writer, 7), 0);
    if (refused == 0) before = sink.calls;
    const int result = qv::render::DrawCutMarks(writer, marks);
    if (refused == 0) {
      EXPECT_EQ(result, 0);
      writes = sink.calls - before;
      EXPECT_GT(writes, 12 * 3);
    } else {
      EXPECT_EQ(result, -1) << "write " << refused << " refused";
    }
    // Comparisons on again, and nothing cached that the device may lack: the next page's matrix
    // and pen go out whole.
    EXPECT_EQ(writer->cache.enabled, 1u) << "write " << refused << " refused";
    float now[6];
    qv::render::QntGetMatrix(writer, now);
    for (float v : now) EXPECT_EQ(v, 0.0f) << "write " << refused << " refused";
    EXPECT_EQ(writer->cache.lineWidth, 0.0f) << "write " << refused << " refused";
    EXPECT_EQ(writer->cache.dashStyle, 255) << "write " << refused << " refused";
    qv::render::QntDestroyWriter(writer);
  }
}

TEST(DuplexAllowed, TheSourceAndThePaperTypeMustBothAllowIt) {
  struct Case {
    std::string name;
    qv::render::DuplexFacts facts;
    int allowed;
  };
  using F = qv::render::DuplexFacts;
  const Case cases[] = {
      {"automatic source, plain paper", F{7, 1, std::nullopt, 1, true, std::nullopt}, 1},
      {"automatic source, a size that cannot be duplexed", F{7, 0, std::nullopt, std::nullopt, false, std::nullopt}, 0},
      {"tray with duplex byte 1", F{257, 0, 1, std::nullopt, true, std::nullopt}, 1},
      {"tray with duplex byte 0", F{257, 0, 0, std::nullopt, true, std::nullopt}, 0},
      {"tray without the byte counts as allowed", F{257, 0, std::nullopt, std::nullopt, true, std::nullopt}, 1},
      {"paper type with duplex byte 0", F{257, 3, 1, 0, true, std::nullopt}, 0},
      {"paper type without the byte", F{257, 3, 1, std::nullopt, true, std::nullopt}, 1},
      {"no paper type is not checked", F{257, 0, 1, 0, true, std::nullopt}, 1},
      {"bypass tray", F{4, 1, 1, 1, true, std::nullopt}, 1},
      {"bypass tray, its paper type refused with duplex", F{4, 1, 1, 1, true, false}, 0},
      {"bypass tray, its paper type allowed", F{4, 1, 1, 1, true, true}, 1},
      {"bypass tray, a size that cannot be duplexed", F{4, 1, 1, 1, false, std::nullopt}, 0},
      {"another tray ignores the bypass rule", F{257, 1, 1, 1, false, false}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::render::IsDuplexAllowed(c.facts), c.allowed) << c.name;
}

}  // namespace

// The paper record's object decides the size half of the duplex facts: a one-sided mark in its
// extended byte forbids it, whatever else the byte holds, and an older format without that byte
// never does.
class PaperSizeDuplexTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    if (opened_) DddClosePair(&data_.main, &data_.companion);
    MachineTest::TearDown();
  }
  // The facts for paper 27 of a device data in `format` whose paper carries `extendedByte`.
  qv::render::DuplexFacts FactsFor(int format, int extendedByte, WORD source) {
    std::istringstream text("format " + std::to_string(format) +
                            "\n"
                            "size 1 1100 2200 1100 2200\n"
                            "size 2 42 42 1058 2158\n"
                            "size 3 42 42 42 42\n"
                            "paper 27 \"Envelope DL\" a=1 b=3 c=2 flags=0x001B ext-byte=" +
                            std::to_string(extendedByte) + " companion\n");
    ::ddd::writer::DddPairWriter writer = ::ddd::writer::ParsePairSource(text);
    qv::test::OpenPairImage(format < 512 ? u"C:\\drivers\\qvpaper\\old.ddd" : u"C:\\drivers\\qvpaper\\paper.ddd",
                            writer.Build(), &data_);
    opened_ = true;
    DddObject* paper = nullptr;
    EXPECT_EQ(DddFindPaperById(&data_.main, &data_.companion, 27, &paper), 0);
    RenderPdev* record = NewRenderPdev(nullptr);
    record->deviceData = &data_;
    record->pagePaper.paperObject = paper;
    const qv::render::DuplexFacts facts = DuplexFactsOf(record, &record->pagePaper, source);
    const int allowed = IsDuplexAllowed(record, &record->pagePaper, source);
    EXPECT_EQ(allowed, qv::render::IsDuplexAllowed(facts));
    record->deviceData = nullptr;
    FreeRenderPdev(record);
    return facts;
  }
  DeviceDataRecord data_{};
  bool opened_ = false;
};

TEST_F(PaperSizeDuplexTest, TheOneSidedMarkOfThePaperForbidsItsSize) {
  struct Case {
    int format, extendedByte;
    bool duplexable;
  };
  const Case cases[] = {{8192, 0, true}, {8192, 1, false}, {8192, 0x81, false}, {8192, 2, true}, {511, 1, true}};
  for (const Case& c : cases) {
    const qv::render::DuplexFacts facts = FactsFor(c.format, c.extendedByte, 7);
    EXPECT_EQ(facts.sizeDuplexable, c.duplexable) << "format " << c.format << " byte " << c.extendedByte;
    // From the automatic source the size alone decides.
    EXPECT_EQ(qv::render::IsDuplexAllowed(facts), c.duplexable ? 1 : 0) << "format " << c.format;
    DddClosePair(&data_.main, &data_.companion);
    opened_ = false;
  }
  // No paper object: nothing forbids the size.
  EXPECT_TRUE(IsPaperSizeDuplexable(nullptr));
}
