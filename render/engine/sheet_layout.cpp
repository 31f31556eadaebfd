/*
 * Makes the decisions that concern a whole sheet: the quarter turn of images, permission to print
 * on both sides, the tiles of a poster and its cut marks. The functions inside the namespace work
 * from plain facts or geometry, and those after it gather such facts from a record's settings,
 * attributes and device data. For a poster, BuildTileGrid computes the enlarged page's matrix,
 * TileGridFromMatrix derives the walking order from it, and PlaceTile shifts that matrix to one
 * tile. Cut marks are computed in device pixels first and then sent to the writer.
 */
#include "render/engine/sheet_layout.h"

#include <cmath>
#include <utility>

#include "render/engine/paper_records.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace qv::render {

// 0 means that the binding decides nothing, which lets ImageFeeds go on to its next source of a
// value. Only code 0x606 depends on the paper.
int BindingFeed(int binding, int paperCode) {
  switch (binding) {
    case 0x101:
    case 0x202: return 1;
    case 0x303:
    case 0x404: return 2;
    case 0x606:
      switch (paperCode) {
        case 1:
        case 9:
        case 13:
        case 258:
        case 283: return 2;
        case 3:
        case 8:
        case 12:
        case 257:
        case 282: return 1;
        default: return 0;
      }
    default: return 0;
  }
}

// The first non-zero answer wins: binding A, then binding B, then the source value.
void ImageFeeds(const ImageRotationFacts& f, std::optional<int> sourceValue, int* feed, int* layoutFeed) {
  int value = BindingFeed(f.bindingA, f.paperCode);
  if (value == 0) value = BindingFeed(f.bindingB, f.paperCode);
  if (value == 0) {
    // A source value that is present hides attribute 438 here, even when it is outside 1 to 3; the
    // feed then stays 0. A value of 3 becomes 2, except for paper source 4, where it becomes 1
    // unless attribute 438 is 1.
    const int found = sourceValue.value_or(f.attribute438);
    if (found == 1 || found == 2) value = found;
    else if (found == 3) value = f.paperSource != 4 || f.attribute438 == 1 ? 2 : 1;
  }
  // Sheets of 2 or 8 pages swap the wanted feed: with orientation 1, a 4-page sheet wants feed 2
  // but a 2-page sheet wants feed 1.
  const bool sideways = f.pagesPerSheet == 2 || f.pagesPerSheet == 8;
  *feed = value;
  *layoutFeed = sideways ? (f.orientation == 1 ? 1 : 2) : (f.orientation == 1 ? 2 : 1);
}

int NeedsImageRotation(const ImageRotationFacts& f, std::optional<int> sourceValue) {
  int feed = 0, layoutFeed = 0;
  ImageFeeds(f, sourceValue, &feed, &layoutFeed);
  // An undecided feed (0) must not count as a mismatch, or images would be turned on no evidence.
  return feed != 0 && feed != layoutFeed ? 1 : 0;
}

int IsDuplexAllowed(const DuplexFacts& f) {
  // An option without its byte counts as allowed.
  auto passes = [](const std::optional<int>& byte) { return !byte || *byte != 0; };
  // Source 7 is judged by the paper size and source 0 by neither size nor source byte; the paper
  // type below is tested for both.
  if (f.source == 7 && !f.sizeDuplexable) return 0;
  if (f.source != 0 && f.source != 7) {
    if (!passes(f.sourceByte)) return 0;
    // Source 4 must pass the size test and the paper-type test as well as its own byte. An empty
    // bypassTypeDuplex does not forbid duplex.
    if (f.source == 4 && (!f.sizeDuplexable || (f.bypassTypeDuplex && !*f.bypassTypeDuplex))) return 0;
  }
  if (f.paperType != 0 && !passes(f.typeByte)) return 0;
  return 1;
}

int TileGridFromMatrix(const Matrix& m, int columns, int rows, float tileWidth, float tileHeight, TileGrid* grid) {
  // The upper bound keeps the casts to int16_t below from changing the counts.
  if (!grid || columns <= 0 || rows <= 0 || columns > 0x7FFF || rows > 0x7FFF) return -1;
  if ((m[0] != 0) == (m[1] != 0) || (m[2] != 0) == (m[3] != 0)) return -1;
  TileGrid g{};
  for (int i = 0; i < 6; ++i) g.matrix[i] = m[i];
  g.tileWidth = tileWidth;
  g.tileHeight = tileHeight;
  g.columns = static_cast<int16_t>(columns);
  g.rows = static_cast<int16_t>(rows);
  // A quarter-turned page (b and c of one sign) runs down the columns.
  const bool turned = m[1] != 0 && m[2] != 0 && (m[1] > 0) == (m[2] > 0);
  // The walk follows the page's reading order. Upright, a grid of 2 columns and 3 rows starts at
  // row 2 and goes (0,2), (1,2), (0,1); turned, it goes (0,0), (0,1), (0,2) and then (1,0).
  g.rowMajor = turned ? 0 : 1;
  g.columnStep = 1;
  g.rowStep = turned ? 1 : -1;
  g.firstColumn = 0;
  g.lastColumn = static_cast<int16_t>(columns - 1);
  g.firstRow = static_cast<int16_t>(g.rowStep == -1 ? rows - 1 : 0);
  g.lastRow = static_cast<int16_t>(g.rowStep == -1 ? 0 : rows - 1);
  *grid = g;
  return 0;
}

int BuildTileGrid(const PageJobState*, const RenderPageGeometry& geometry, TileGrid* grid) {
  int c = geometry.posterColumns, r = geometry.posterRows;
  PageLayout layout;
  if (!grid || c <= 0 || r <= 0 || BuildPageLayout(geometry, &layout) != 0) return -1;
  // Two sheets make a poster twice a page's size when they meet at their long edges: side by side
  // when upright, one above the other on a landscape sheet.
  const bool half = c == 2 && r == 1;
  // The swap must come before the paper is enlarged, so that a landscape 2 x 1 poster grows in
  // height and not in width.
  if (half && geometry.orientation) std::swap(c, r);
  // The page is enlarged over c x r sheets, keeping the sheet's margins at the outer edges.
  const float width = layout.paperWidth, height = layout.paperHeight;
  layout.paperWidth = width * static_cast<float>(c);
  layout.paperHeight = height * static_cast<float>(r);
  // Only the outer margin is carried over: with a width of 5000, x1 at 4900 and two columns, the
  // area ends at 9900 of 10000.
  layout.area[2] = layout.paperWidth - (width - layout.x1);
  layout.area[3] = layout.paperHeight - (height - layout.y1);
  // The enlarged paper now counts as one sheet with one page, so the transform at cell 0, 0 covers
  // the whole poster.
  layout.pagesPerSheet = 1, layout.columns = layout.rows = 1, layout.gridTurned = 0;
  layout.alignment = 0;
  // Only the two-sheet poster sets its own quarter turn; other grids keep the one BuildPageLayout
  // gave.
  if (half) layout.quarterTurn = geometry.orientation ? 2 : 1;
  Matrix m;
  if (ComputeLayoutTransform(layout, 0, 0, &m) != 0) return -1;
  // A tile is one real sheet, so its size comes from the width and height saved before the
  // enlargement. 4960 pixels at 600 dpi give 595.2 points.
  const float tileWidth = width * 72.0f / static_cast<float>(layout.resolutionX);
  const float tileHeight = height * 72.0f / static_cast<float>(layout.resolutionY);
  return TileGridFromMatrix(m, c, r, tileWidth, tileHeight, grid);
}

int TilePosition(const TileGrid& g, int k, int* column, int* row) {
  if (!column || !row || g.columns <= 0 || g.rows <= 0 || k < 0 || k >= g.columns * g.rows) return -1;
  // k counts tiles in walking order; c and r are steps along the walk, and the first column, first
  // row and step signs turn them into grid positions.
  const int c = g.rowMajor ? k % g.columns : k / g.rows;
  const int r = g.rowMajor ? k / g.columns : k % g.rows;
  const int gridColumn = g.firstColumn + c * g.columnStep, gridRow = g.firstRow + r * g.rowStep;
  if (gridColumn < 0 || gridRow < 0) return -1;
  *column = gridColumn;
  *row = gridRow;
  return 0;
}

int PlaceTile(Matrix* out, const TileGrid& g, int k) {
  int column = 0, row = 0;
  if (!out || TilePosition(g, k, &column, &row) != 0) return -1;
  Matrix m;
  for (int i = 0; i < 6; ++i) m[i] = g.matrix[i];
  // Moving the poster back by whole tiles brings the wanted one to the sheet's origin: column 1
  // with 595.2-point tiles shifts it 595.2 points left.
  m[4] -= g.tileWidth * static_cast<float>(column);
  m[5] -= g.tileHeight * static_cast<float>(row);
  *out = m;
  return 0;
}

CutMarks ComputeCutMarks(int W, int H, int resolutionX, int resolutionY, int deviceDpi) {
  const int rx = resolutionX > 0 ? resolutionX : 600, ry = resolutionY > 0 ? resolutionY : 600;
  CutMarks k{};
  const int wx = static_cast<int>(rx * 0.25 / 72), wy = static_cast<int>(ry * 0.25 / 72);
  // One pen serves both directions, so the two axis widths are averaged and rounded: 600 x 1200
  // dpi gives 2 and 4, hence 3.
  k.lineWidth = (wx + wy + 1) / 2;
  // The half width is taken from the whole-pixel line width, not from the exact quarter point: a
  // mark's centre then lies half the drawn line in from the paper's edge, so the line just meets the
  // edge (1 pixel at 600 dpi, 2 at 1200). The exact width would give 2 at 600 dpi and 3 at 1200,
  // leaving a strip of paper outside every mark.
  k.halfX = static_cast<int>((wx + 1.999) / 2);
  k.halfY = static_cast<int>((wy + 1.999) / 2);
  // 100 tenths of a millimetre make each mark 10 mm long, or 236 pixels at 600 dpi.
  k.lengthX = static_cast<int>(100LL * rx / 254);
  k.lengthY = static_cast<int>(100LL * ry / 254);
  const int dpi = deviceDpi > 0 ? deviceDpi : 600;
  // The dash lengths are stated for 600 dpi and scaled, so 1200 dpi gives 80 on and 20 off.
  k.dashOn = 40 * dpi / 600;
  k.dashOff = 10 * dpi / 600;
  const int hx = k.halfX, hy = k.halfY, Lx = k.lengthX, Ly = k.lengthY;
  // The first eight lines are pairs of arms at the four corners, and the last four are centred on
  // the bottom, top, left and right edges. The half widths keep each centre line inside the paper.
  k.lines = {{{hx, H - hy, hx + Lx, H - hy},
              {hx, H - hy, hx, H - hy - Ly},
              {hx, hy, hx + Lx, hy},
              {hx, hy, hx, hy + Ly},
              {W - hx, H - hy, W - hx - Lx, H - hy},
              {W - hx, H - hy, W - hx, H - hy - Ly},
              {W - hx, hy, W - hx - Lx, hy},
              {W - hx, hy, W - hx, hy + Ly},
              {W / 2 - Lx / 2, H - hy, W / 2 + Lx / 2, H - hy},
              {W / 2 - Lx / 2, hy, W / 2 + Lx / 2, hy},
              {hx, H / 2 + Ly / 2, hx, H / 2 - Ly / 2},
              {W - hx, H / 2 + Ly / 2, W - hx, H / 2 - Ly / 2}}};
  return k;
}

// No matrix is set before the lines, so the one for sheet pixels, as ComputeSheetTransform gives
// it, must already be in the writer.
int DrawCutMarks(QntWriter* w, const CutMarks& k) {
  if (!w) return -1;
  const uint32_t comparing = QntSetCacheEnabled(w, 0);
  const int32_t dash[2] = {k.dashOn, k.dashOff};
  const uint8_t black[3] = {0, 0, 0};
  bool ok = QntResetClip(w) == 0 && QntSetLineWidth(w, static_cast<float>(k.lineWidth)) == 0 &&
            QntSetLineJoin(w, 2) == 0 && QntSetLineCap(w, 2) == 0 && QntSetDashFromInts(w, 6, 0, dash) == 0 &&
            QntSetPaintOp(w, 1) == 0 && QntSetRop(w, 1, 13) == 0 && QntSetColour(w, 1, 4, black) == 0;
  for (const auto& line : k.lines) {
    if (!ok) break;
    // Pixels are multiplied by 16 for the writer's fixed-point coordinates, so pixel 236 is sent
    // as 3776.
    const QntFix to[1] = {{line[2] * 16, line[3] * 16}};
    ok = QntBeginPath(w) == 0 && QntMoveTo(w, {line[0] * 16, line[1] * 16}) == 0 && QntLineTo(w, to) == 0 &&
         QntEndPath(w) == 0;
  }
  // Whatever failed, later pages compare against a cache that matches the device again.
  QntSetCacheEnabled(w, comparing);
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  // Both resets run even after a failed line, and a failure in either turns the result into -1
  // although the marks may be drawn.
  if (QntSetMatrix(w, identity) != 0) ok = false;
  if (QntResetWriterState(w) != 0) ok = false;
  return ok ? 0 : -1;
}

}  // namespace qv::render

// The record must not be null; DrawCutMarks tests it before the call.
qv::render::CutMarks CutMarksOf(const RenderPdev* record) {
  const RenderPageGeometry& g = record->pageGeometry;
  const LONG rx = g.resolutionX > 0 ? g.resolutionX : 600, ry = g.resolutionY > 0 ? g.resolutionY : 600;
  // Paper sizes are in tenths of a millimetre: 2100 at 600 dpi gives 4960 pixels. The product is
  // widened first so that it cannot overflow 32 bits.
  const int width = static_cast<int>(static_cast<long long>(g.paper.width) * rx / 254);
  const int height = static_cast<int>(static_cast<long long>(g.paper.length) * ry / 254);
  const int dpi = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  return qv::render::ComputeCutMarks(width, height, g.resolutionX, g.resolutionY, dpi);
}

int ComputeSheetTransform(const RenderPdev* record, qv::render::Matrix* out) {
  if (!record || !out) return -1;
  const RenderPageGeometry& g = record->pageGeometry;
  if (g.paper.length == 0) return -1;
  const float rx = static_cast<float>(g.resolutionX > 0 ? g.resolutionX : 600);
  // The y scale is negated and offset by the paper's length because the pixels run down and the
  // points run up: at 600 dpi and length 2970, row 0 lands near 841.9 points.
  const float ry = static_cast<float>(g.resolutionY > 0 ? g.resolutionY : 600);
  *out = {72.0f / rx, 0, 0, -72.0f / ry, 0, qv::render::TenthMmToPoints(g.paper.length)};
  return 0;
}

int DrawCutMarks(RenderPdev* record) {
  if (!record || !record->output.writer) return -1;
  return qv::render::DrawCutMarks(record->output.writer, CutMarksOf(record));
}

qv::render::ImageRotationFacts ImageRotationFactsOf(const RenderPdev* record) {
  const RenderPageGeometry& g = record->pageGeometry;
  const qv::render::JobSettings& job = record->jobSettings;
  qv::render::ImageRotationFacts f{};
  f.orientation = g.orientation;
  // The saved paper names the size unless it holds the tray's placeholder id; the geometry's own
  // paper is used then.
  f.paperCode = g.savedPaper.paperId == qv::render::kTrayPaperSizeId ? g.paper.paperId : g.savedPaper.paperId;
  f.paperSource = record->state.paperSourceId;
  f.attribute438 = EngineAttribute(record, 438, qv::render::kAttrByte, 1);
  // A booklet counts as two pages per sheet whatever the geometry says, which puts it among the
  // sideways layouts in ImageFeeds.
  f.pagesPerSheet = job.booklet ? 2 : g.pagesPerSheet;
  f.bindingA = job.bindingValueA;
  f.bindingB = job.bindingValueB;
  return f;
}

namespace {

// The duplex byte of option `id` of device-data feature `key` (0x8002 sources, 0x8003 paper types).
std::optional<int> OptionDuplexByte(RenderPdev* record, WORD key, WORD id) {
  auto* data = record ? static_cast<DeviceDataRecord*>(record->deviceData) : nullptr;
  if (!data) return std::nullopt;
  WORD type = 0;
  void* object = nullptr;
  if (DddReadTypedValue(TRUE, &data->main, &data->companion, key, id, nullptr, &type, &object) != 0 || !object)
    return std::nullopt;
  auto* option = static_cast<DddObject*>(object);
  BYTE value = 0;
  // The byte is read before the object is freed, and the object is freed whether or not the read
  // succeeds.
  const bool read = DddFeatureDataByte(option, &value) == 0;
  DddFreeObject(&option, kDddOwnType);
  return read ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<int> SourceFeedValue(RenderPdev* record, WORD source, int paperCode) {
  auto* data = record ? static_cast<DeviceDataRecord*>(record->deviceData) : nullptr;
  if (!data) return std::nullopt;
  WORD type = 0;
  void* object = nullptr;
  // A source without a readable record still answers with its own number; only absent device data
  // gives an empty result and lets attribute 438 stand in.
  if (DddReadTypedValue(TRUE, &data->main, &data->companion, 0x8002, source, nullptr, &type, &object) != 0 ||
      !object)
    return source;
  auto* feature = static_cast<DddObject*>(object);
  int value = source;
  // Entries are numbered from 1. The WORD counter wraps to 0 after 65535, which ends the loop even
  // if no read fails.
  for (WORD n = 1; n != 0; ++n) {
    WORD paper = 0;
    const DddNumberElement* entry = nullptr;
    if (DddOptionValueByIndex(feature, n, &paper) != 0 || DddOptionRecordOffset(feature, n, &entry) != 0 || !entry)
      break;
    if (paper == paperCode) {
      value = entry->value;
      break;
    }
  }
  DddFreeObject(&feature, kDddOwnType);
  return value;
}

qv::render::DuplexFacts DuplexFactsOf(RenderPdev* record, const RenderPaperRecord* paper, WORD source) {
  qv::render::DuplexFacts f{};
  f.source = source;
  f.sizeDuplexable = IsPaperSizeDuplexable(paper ? static_cast<const DddObject*>(paper->paperObject) : nullptr);
  // Without a record the bytes stay empty and the paper type 0, so only the source and the size
  // can forbid duplex.
  if (!record) return f;
  const int32_t type = EngineAttribute(record, 266, qv::render::kAttrShort, 2);
  f.paperType = type > 0 ? type : 0;
  // Sources 0 and 7 are skipped because the decision does not look at their byte.
  if (source != 0 && source != 7) f.sourceByte = OptionDuplexByte(record, 0x8002, source);
  if (f.paperType != 0) f.typeByte = OptionDuplexByte(record, 0x8003, static_cast<WORD>(f.paperType));
  if (source == 4 && record->owner && record->owner->device)
    f.bypassTypeDuplex = record->owner->device->CanSelectPaperTypeWithDuplex();
  return f;
}

int IsDuplexAllowed(RenderPdev* record, const RenderPaperRecord* paper, WORD source) {
  return qv::render::IsDuplexAllowed(DuplexFactsOf(record, paper, source));
}
