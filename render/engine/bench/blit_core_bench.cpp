// The drawing entries' cost per call, their bytes going to memory: a pattern fill trimmed by its
// clip rectangle, a four-point rectangle path, a 100-point polygon, and a 50-rectangle complex clip
// sent for the first time on a page against the same clip repeated (and the engine's part of both).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/draw_state.h"
#include "render/engine/bench/bench_page.h"
#include "render/engine/clip_state.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace {

using namespace qv::render;
using namespace qv::render::bench;

void BM_PatternFillWithClipRect(benchmark::State& state) {
  Page page;
  qv::gdi::EngBrush brush(0x3366CC, PAL_BGR);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = {150, 150, 4000, 4000};
  RECTL rect{100, 100, 600, 400};
  for (auto _ : state)
    if (!DrvBitBltImpl(&page.surface, 0, 0, &clip, 0, &rect, 0, 0, brush.Get(), 0, 0xF0F0)) {
      state.SkipWithError("the fill failed");
      break;
    }
}
BENCHMARK(BM_PatternFillWithClipRect);

void FillPath(benchmark::State& state, const std::vector<qv::gdi::PathPoint>& points) {
  Page page;
  qv::gdi::EngBrush brush(0x3366CC, PAL_BGR);
  qv::gdi::EngPath path(points, false);
  for (auto _ : state)
    if (!DrvFillPathImpl(&page.surface, path.Get(), nullptr, brush.Get(), nullptr, 0x0D0D, FP_ALTERNATEMODE)) {
      state.SkipWithError("the fill failed");
      break;
    }
}

void BM_RectanglePath(benchmark::State& state) {
  FillPath(state, {{100, 100, PT_MOVETO},
                   {500, 100, PT_LINETO},
                   {500, 300, PT_LINETO},
                   {100, 300, PT_LINETO | PT_CLOSEFIGURE}});
}
BENCHMARK(BM_RectanglePath);

void BM_Polygon100Points(benchmark::State& state) {
  std::vector<qv::gdi::PathPoint> points;
  for (int i = 0; i < 100; ++i) {
    const double angle = i * 2 * 3.14159265358979 / 100;
    points.push_back({1000 + 400 * std::cos(angle), 1000 + 300 * std::sin(angle), i == 0 ? PT_MOVETO : PT_LINETO});
  }
  points.back().type |= PT_CLOSEFIGURE;
  FillPath(state, points);
}
BENCHMARK(BM_Polygon100Points);

// Fifty separate rectangles, as an application's clip region of many pieces.
qv::gdi::Region FiftyRectangles() {
  qv::gdi::Region region;
  for (LONG i = 0; i < 50; ++i)
    region = qv::gdi::Region::Combine(region, qv::gdi::Region(RECT{100 + (i % 10) * 40, 100 + (i / 10) * 40,
                                                                      130 + (i % 10) * 40, 130 + (i / 10) * 40}),
                                      RGN_OR);
  return region;
}

void ComplexClip(benchmark::State& state, bool newPage) {
  Page page;
  qv::gdi::EngClip clip(FiftyRectangles(), RECT{0, 0, 5000, 6000}, RECT{0, 0, 1000, 1000});
  const RECTL bounds{0, 0, 1000, 1000};
  for (auto _ : state) {
    if (newPage) ResetPageClipState(page.record);
    if (!SetClip(page.record, clip.Get(), &bounds)) {
      state.SkipWithError("the clip failed");
      break;
    }
  }
}

void BM_ComplexClipFirstOnPage(benchmark::State& state) { ComplexClip(state, true); }
BENCHMARK(BM_ComplexClipFirstOnPage);

void BM_ComplexClipRepeated(benchmark::State& state) { ComplexClip(state, false); }
BENCHMARK(BM_ComplexClipRepeated);

}  // namespace
namespace {
// What the engine's own CLIPOBJ_ppoGetPath costs of each clip above: the repeated clip still asks
// for the path to compare it.
void BM_ClipPathFromEngine(benchmark::State& state) {
  qv::gdi::EngClip clip(FiftyRectangles(), RECT{0, 0, 5000, 6000}, RECT{0, 0, 1000, 1000});
  for (auto _ : state) {
    PATHOBJ* p = CLIPOBJ_ppoGetPath(clip.Get());
    EngDeletePath(p);
  }
}
BENCHMARK(BM_ClipPathFromEngine);
}  // namespace
