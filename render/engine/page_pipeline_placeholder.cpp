// The least of the page pipeline, the imposition, the sheet layout, the font groups and the
// compression library that a plain job needs: one page per sheet, no page groups, the page matrix of
// cell 0 without zoom, binding, shift or rotation, and no colour pipeline. The issues that build
// those parts replace this file.
#include <atomic>
#include <utility>

#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/render_engine.h"

namespace {

std::atomic<int> g_fontGroups{1};

// Tenths of a millimetre from the paper record's unit (1/18432 inch), rounded down from a half.
LONG ToTenthMm(LONG units) { return static_cast<LONG>((static_cast<long long>(units) * 254 + 9216) / 18432); }

// A 2x3 matrix product: `a` applied first.
void Multiply(float a[6], const float b[6]) {
  const float r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                      a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                      a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  for (int i = 0; i < 6; ++i) a[i] = r[i];
}

}  // namespace

int SetUpJobPages(RenderPdev* record) {
  if (!record) return -1;
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  if (qv::render::FillJobSettings(record->jobSettings, device) != 0) return -1;
  if (SetUpPageGeometry(record) != 0) return -1;
  PageJobState& state = record->state;
  state.pageContent = 2;
  state.sheetCount = 0;
  state.faceCount = 0;
  state.logicalPageCount = 0;
  state.sideNumber = 1;
  state.logicalPageCountValid = 1;
  return ComputeOrientationCode(record, true);
}

int SetUpPageGeometry(RenderPdev* record) {
  if (!record) return -1;
  RenderPageGeometry& g = record->pageGeometry;
  const int32_t dpi = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  g.resolutionX = g.resolutionY = dpi < 1 ? 600 : dpi;
  const RenderPaperRecord& paper = record->pagePaper;
  if (paper.width <= 0 || paper.height <= 0) return -1;
  g.sheetSize[0] = ToTenthMm(paper.width);
  g.sheetSize[1] = ToTenthMm(paper.height);
  const int32_t orientation = EngineAttribute(record, 7, qv::render::kAttrShort, 2);
  g.rotated = orientation == 2 ? TRUE : FALSE;
  PageJobState& state = record->state;
  const int32_t source = EngineAttribute(record, 13, qv::render::kAttrShort, 2);
  state.paperSourceId = static_cast<WORD>(source < 0 ? 7 : source);
  const int32_t duplex = EngineAttribute(record, 16, qv::render::kAttrShort, 2);
  state.duplexState = duplex == 2 || duplex == 3 ? duplex : 1;
  return 0;
}

int ComputeOrientationCode(RenderPdev* record, bool) {
  if (!record) return -1;
  record->state.orientationCode = record->pageGeometry.rotated ? 3 : 1;
  return 0;
}

int CheckPageSetup(RenderPdev* record, bool* changed, bool* coverChanged, bool* duplexChanged) {
  if (!record || !changed || !coverChanged || !duplexChanged) return -1;
  *changed = *coverChanged = *duplexChanged = false;
  return 0;
}

int OpenPageGroupIfNeeded(RenderPdev* record, bool* opened) {
  if (!record || !opened) return -1;
  *opened = false;
  return 0;
}

bool NeedsBlankBackFace(RenderPdev*, int) { return false; }

int ComputePageTransform(RenderPdev* record, float matrix[6], int cell, int side) {
  if (!record || !matrix || cell < 0 || cell > 31 || side < 0 || side > 1) return -1;
  const RenderPageGeometry& g = record->pageGeometry;
  if (g.resolutionX <= 0 || g.resolutionY <= 0) return -1;
  const RenderPaperRecord& paper = record->pagePaper;
  auto device = [&](LONG tenthMm, int axis) {
    float out = 0;
    TenthMmToDevice(&g, &out, tenthMm, axis);
    return out;
  };
  auto points = [](LONG tenthMm) { return static_cast<float>(tenthMm) * 72.0f / 254.0f; };
  // The layout in tenths of a millimetre: paper, imageable size and its centring offsets.
  LONG width = ToTenthMm(paper.width), height = ToTenthMm(paper.height);
  LONG imageWidth = ToTenthMm(paper.imageable[2] - paper.imageable[0]);
  LONG imageHeight = ToTenthMm(paper.imageable[3] - paper.imageable[1]);
  if (g.rotated) std::swap(width, height), std::swap(imageWidth, imageHeight);
  const LONG left = (width - imageWidth + 1) / 2, top = (height - imageHeight + 1) / 2;
  // Base (the margins are the offsets, so left margin - x0 is 0), the imageable origin to 0 and the
  // page fitted (scale 1) into the one cell: device pixels.
  const float h = device(height, 2);
  const float x0 = device(left, 1), y0 = device(top, 2);
  const float y1 = y0 + device(imageHeight, 2);
  float m[6] = {1, 0, 0, 1, 0, h - y0 - y1};
  const float origin[6] = {1, 0, 0, 1, -x0, -y1};
  const float cellPlace[6] = {1, 0, 0, 1, x0, y1};
  Multiply(m, origin);
  Multiply(m, cellPlace);
  // Into the device's page: the scale turns pixels into points, so the flip and the move that
  // follow it are in points too. After the flip y grows upwards: the imageable area's top lies the
  // top offset below the paper's top edge, so the move goes down by it (up would put the area's top
  // above the paper and leave it off centre).
  const float scale[6] = {72.0f / static_cast<float>(g.resolutionX), 0, 0, 72.0f / static_cast<float>(g.resolutionY),
                          0, 0};
  const float flip[6] = {1, 0, 0, -1, 0, points(height)};
  const float move[6] = {1, 0, 0, 1, points(left), -points(top)};
  Multiply(m, scale);
  Multiply(m, flip);
  Multiply(m, move);
  for (int i = 0; i < 6; ++i) matrix[i] = m[i];
  return 0;
}

bool NeedsImageRotation(RenderPdev*) { return false; }

int GeometryDuplexBinding(const RenderPdev* record) {
  if (!record || record->jobSettings.poster || record->jobSettings.booklet || record->jobSettings.printType == 3)
    return kBindingSimplex;
  const int32_t duplex = EngineAttribute(record, 16, qv::render::kAttrShort, 2);
  return duplex == 2 ? kBindingLongEdge : duplex == 3 ? kBindingShortEdge : kBindingSimplex;
}

int SelectFontGroups(int set) {
  if (set != 0 && set != 1) return 0;
  g_fontGroups = set;
  return 1;
}

int SelectedFontGroups() { return g_fontGroups; }

// No outside compression library is loaded yet: images and glyph rows stay with the own coders.
int LoadCompressionLibrary(RenderPdev* record) {
  if (!record) return -1;
  record->output.compressionLibrary = nullptr;
  return 0;
}

void FreeCompressionLibrary(RenderPdev* record) {
  if (record) record->output.compressionLibrary = nullptr;
}
