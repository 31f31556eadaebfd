// Placeholder bodies of the render engine, kept together so that the page renderer replaces this one
// file. Nothing here draws.
#include <cstring>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "render/engine/imposition.h"
#include "render/engine/render_engine.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/raster_image.h"

HGLOBAL GlyphSetBuffer = nullptr;

namespace {

constexpr BYTE kQntVersion = 1;

}  // namespace

BOOL DrvEnableDriverImpl(ULONG, ULONG, DRVENABLEDATA*) { return TRUE; }

void StoreHostCallback(RenderPdev* record, DWORD callback) {
  if (!record) return;
  record->hostCallback = callback;
  record->jobMonitorHandle = 0;
}

namespace {

// The page placed at a sheet offset, sent as the page matrix. The offset is in the page's own
// pixels: a landscape page is laid out on a sheet of its own shape, so the offset is not turned.
int PlaceSheetOffset(RenderPdev* record, LONG x, LONG y, DWORD) {
  qv::render::Matrix m;
  if (!record || ComputeOffsetPageTransform(record, &m, x, y, false) != 0) return -1;
  return SetPageTransform(record, m.data());
}

// A point through the page matrix last sent. Before a page matrix is sent on the sheet (the writer's
// state holds zeros then), there is none to apply: every point would land at one place.
int ApplyCurrentPageTransform(RenderPdev* record, float* x, float* y) {
  if (!record || !record->output.writer || !x || !y) return -1;
  float m[6];
  qv::render::QntGetMatrix(record->output.writer, m);
  if (m[0] * m[3] - m[1] * m[2] == 0) return -1;
  const float px = *x, py = *y;
  *x = px * m[0] + py * m[2] + m[4];
  *y = px * m[1] + py * m[3] + m[5];
  return 0;
}

// A placement ends with the writer's clip reset: one sent earlier is reset, none is nothing to do.
// The origin reset belongs to sheet drawing, which is not built yet.
int ResetPlacementClip(RenderPdev* record, BOOL origin) {
  if (!record || origin) return -1;
  if (record->clip.clipState == kClipNone) return 0;
  if (!record->output.writer || qv::render::QntResetClip(record->output.writer) != 0) return -1;
  record->clip.clipState = kClipNone;
  return 0;
}

// The rest of the sheet placement is not built yet: those operations fail.
const PageTransformOps kNoPageTransform = {
    [](RenderPdev*, float, float, LONG*) { return -1; },
    ResetPlacementClip,
    [](RenderPdev*, const LONG*) { return -1; },
    [](RenderPdev*, DWORD) { return -1; },
    PlaceSheetOffset,
    ApplyCurrentPageTransform,
};
const PageTransformOps* g_pageTransformOps = &kNoPageTransform;

}  // namespace

const PageTransformOps& CurrentPageTransformOps() { return *g_pageTransformOps; }

const PageTransformOps* SetPageTransformOps(const PageTransformOps* ops) {
  const PageTransformOps* earlier = g_pageTransformOps;
  g_pageTransformOps = ops ? ops : &kNoPageTransform;
  return earlier;
}

BYTE QntVersionByte() { return kQntVersion; }
