// The page placement of the sheet-draw escapes: the stamp's space set when sheet drawing starts, the
// writer's matrix put back when it ends, the sheet transform and the placements at a sheet offset,
// and the clip reset after each.
//
// A stamp of a logical page (the page's watermark on an N-up sheet) is drawn in the page's own
// pixels and placed with the page in its cell; a stamp of the sheet (a sheet watermark, the header and
// footer of an N-up sheet) is placed on the whole physical sheet. Every matrix goes out through the
// framing's SetPageTransform, so a recording group keeps it as a transform record whose flags carry
// the placement's bits (0x40, 0x80, 0x100) for its replay.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/engine/imposition.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_draw_state.h"

namespace {

using qv::render::Matrix;

// The record mode's placement bits, which the framing copies into a transform record's flags.
constexpr DWORD kPlacementBits = 0x0040 | 0x0080 | 0x0100;

// The escapes keep a matrix as six 32-bit values: the floats' own bits.
void ToWords(const Matrix& m, LONG out[6]) {
  static_assert(sizeof(LONG) == sizeof(float));
  for (int i = 0; i < 6; ++i) std::memcpy(&out[i], &m[i], sizeof(float));
}

bool FromWords(const LONG in[6], Matrix* m) {
  for (int i = 0; i < 6; ++i) {
    std::memcpy(&(*m)[i], &in[i], sizeof(float));
    if (!std::isfinite((*m)[i])) return false;
  }
  return true;
}

// `m` as the page matrix, with exactly `bits` of the placement bits in the record mode while it is
// set (a transform record takes them as its flags).
int SetPlacedTransform(RenderPdev* record, const Matrix& m, DWORD bits) {
  PageJobState& state = record->state;
  const DWORD kept = state.recordMode;
  state.recordMode = (kept & ~kPlacementBits) | (bits & kPlacementBits);
  const int result = SetPageTransform(record, m.data());
  state.recordMode = kept;
  return result;
}

// The page's matrix as it stands: one a stamp's end still owes the page, else the writer's (which
// holds the last stamp item's until the owed one goes out).
void PageMatrixNow(const RenderPdev* record, float m[6]) {
  if (record->placedFromOwed) std::copy(record->placedFrom, record->placedFrom + 6, m);
  else qv::render::QntGetMatrix(record->output.writer, m);
}

// Sheet drawing starts: the page's matrix is answered (the escape keeps it to put back) and the
// stamp's space is set, the page's cell for a page's stamp, else the whole sheet. The sheet's size in
// device pixels is that of the page the stamp is drawn on; the placement itself comes from the
// geometry, so the size is only checked.
int BeginSheetDrawing(RenderPdev* record, float width, float height, LONG transform[6]) {
  if (!record || !transform || !OutputStarted(record)) return -1;
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return -1;
  Matrix earlier;
  PageMatrixNow(record, earlier.data());
  Matrix stamp;
  if (!record->jobSettings.sheetDrawFront) {
    if (LogicalPageMatrix(record, &stamp) != 0 || SetPageTransform(record, stamp.data()) != 0) return -1;
  } else if (ComputeOffsetPageTransform(record, &stamp, 0, 0, false) != 0 || SetPlacedTransform(record, stamp, 0) != 0) {
    return -1;
  }
  ToWords(earlier, transform);
  return 0;
}

// The page's stamp stays in its place on an N-up sheet: clipped to the page's printable area, which
// lies at the page's own origin, or that far back from a placement's offset.
int ClipToPage(RenderPdev* record) {
  Matrix page, back;
  float now[6];
  if (LogicalPageMatrix(record, &page) != 0 || !qv::render::InvertMatrix(page, &back)) return -1;
  qv::render::QntGetMatrix(record->output.writer, now);
  const float x = now[4] * back[0] + now[5] * back[2] + back[4], y = now[4] * back[1] + now[5] * back[3] + back[5];
  const RenderPageGeometry& g = record->pageGeometry;
  const float width = static_cast<float>(ScaleByInternalUnits(g.pageRect[2] - g.pageRect[0], g.resolutionX));
  const float height = static_cast<float>(ScaleByInternalUnits(g.pageRect[3] - g.pageRect[1], g.resolutionY));
  // A far placement gives a clip far off the sheet, held where the writer's numbers still reach.
  const auto edge = [](float v) { return static_cast<LONG>(std::lround(std::clamp(v, -1e9f, 1e9f))); };
  const LONG rect[4] = {edge(-x), edge(-y), edge(width - x), edge(height - y)};
  if (qv::render::QntSetClipRect(record->output.writer, rect[0], rect[1], rect[2], rect[3]) != 0) return -1;
  RenderClipState& clip = record->clip;
  std::copy(rect, rect + 4, clip.clipRect);
  clip.clipState = kClipRect;
  return 0;
}

// A placement ends with the writer's clip reset: one sent earlier is reset, none is nothing to do. The
// origin needs no reset of its own: sheet drawing starts from the matrix it has just set, with no
// placement offset in it. A page's stamp on an N-up sheet is then clipped to its page.
int ResetPlacementClip(RenderPdev* record, BOOL origin) {
  if (!record) return -1;
  if (record->clip.clipState != kClipNone) {
    if (EndSheetTransform(record) != 0) return -1;
    record->clip.clipState = kClipNone;
  }
  // Sheet drawing is switched on after its start's reset.
  const bool pageStamp = origin ? PageStampsInPagePlace(record) : KeepsPageStampClip(record);
  return pageStamp && OutputStarted(record) ? ClipToPage(record) : 0;
}

// Sheet drawing ends with the writer's matrix as it was before it began.
int RestoreWriterMatrix(RenderPdev* record, const LONG transform[6]) {
  Matrix m;
  if (!record || !transform || !OutputStarted(record) || !FromWords(transform, &m)) return -1;
  return SetPageTransform(record, m.data());
}

// The sheet itself, before a placement on it: its one-page transform, with the state word's bits.
int TransformSheet(RenderPdev* record, DWORD bits) {
  Matrix m;
  if (!record || ComputeOffsetPageTransform(record, &m, 0, 0, false) != 0) return -1;
  return SetPlacedTransform(record, m, bits);
}

// The drawing that follows is placed at an offset in device pixels: from the page's own origin for a
// page's stamp, else from the sheet's. The offset is the page's own and is not turned: a landscape
// page is laid out on a sheet of its own shape.
int PlaceSheetOffset(RenderPdev* record, LONG x, LONG y, DWORD bits) {
  if (!record) return -1;
  Matrix m;
  if (KeepsPageStampClip(record)) {
    Matrix page;
    if (LogicalPageMatrix(record, &page) != 0) return -1;
    m = qv::render::MultiplyMatrix({1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)}, page);
    for (float v : m)
      if (!std::isfinite(v)) return -1;
    return SetPageTransform(record, m.data());
  }
  if (ComputeOffsetPageTransform(record, &m, x, y, false) != 0) return -1;
  return SetPlacedTransform(record, m, bits);
}

// A point through the page matrix last sent. Before a page matrix is sent on the sheet (the writer's
// state holds zeros then), there is none to apply: every point would land at one place.
int ApplyCurrentPageTransform(RenderPdev* record, float* x, float* y) {
  if (!record || !record->output.writer || !x || !y) return -1;
  float m[6];
  PageMatrixNow(record, m);
  if (m[0] * m[3] - m[1] * m[2] == 0) return -1;
  const float px = *x, py = *y;
  *x = px * m[0] + py * m[2] + m[4];
  *y = px * m[1] + py * m[3] + m[5];
  return 0;
}

const PageTransformOps kSheetPlacement = {
    BeginSheetDrawing, ResetPlacementClip, RestoreWriterMatrix, TransformSheet, PlaceSheetOffset,
    ApplyCurrentPageTransform,
};
const PageTransformOps* g_pageTransformOps = &kSheetPlacement;

}  // namespace

void KeepMatrixBeforePlacement(RenderPdev* record) {
  if (!record || record->placedFromHeld || !record->output.writer || !OutputStarted(record)) return;
  // A matrix still owed is the page's own: the writer holds the last stamp's.
  if (!record->placedFromOwed) qv::render::QntGetMatrix(record->output.writer, record->placedFrom);
  record->placedFromHeld = TRUE;
}

int PutBackMatrixAfterPlacement(RenderPdev* record) {
  if (!record || !record->placedFromHeld) return 0;
  record->placedFromHeld = FALSE;
  record->placedFromOwed = TRUE;
  return 0;
}

int PayOwedPageMatrix(RenderPdev* record) {
  if (!record || !record->placedFromOwed) return 0;
  return SetPageTransform(record, record->placedFrom);
}

void SettleOwedPageMatrix(RenderPdev* record) {
  if (record) record->placedFromOwed = FALSE;
}

void ForgetMatrixBeforePlacement(RenderPdev* record) {
  if (record) record->placedFromHeld = FALSE;
}

const PageTransformOps& CurrentPageTransformOps() { return *g_pageTransformOps; }

const PageTransformOps* SetPageTransformOps(const PageTransformOps* ops) {
  const PageTransformOps* earlier = g_pageTransformOps;
  g_pageTransformOps = ops ? ops : &kSheetPlacement;
  return earlier;
}
