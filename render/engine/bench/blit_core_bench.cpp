// The drawing entries' cost per call, their bytes going to memory: a pattern fill trimmed by its
// clip rectangle, a four-point rectangle path, a 100-point polygon, and a 50-rectangle complex clip
// sent for the first time on a page against the same clip repeated (and the engine's part of both).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/draw_state.h"
#include "render/engine/clip_state.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace {

using namespace qv::render;

// Lends the writer a buffer and starts it again when full: the writes are what is measured.
class MemorySink : public ByteSink {
 public:
  MemorySink() : buffer_(64 * 1024) { SetWindow(buffer_.data(), Size()); }

 protected:
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    if (length >= Size()) {
      SetWindow(buffer_.data(), Size());
      return 0;
    }
    std::memcpy(buffer_.data(), data, length);
    SetWindow(buffer_.data() + length, Size() - length);
    return 0;
  }

 private:
  uint32_t Size() const { return static_cast<uint32_t>(buffer_.size()); }
  std::vector<uint8_t> buffer_;
};

BOOL TakeAll(HANDLE, LPVOID, DWORD size, LPDWORD written) {
  *written = size;
  return TRUE;
}
BOOL Header(RenderPdevOwner*, BYTE** buffer, DWORD* size, BOOL, LONG) {
  static BYTE block[] = "\x1B%-12345X@PJL ENTER LANGUAGE=QNT\n";
  *buffer = block;
  *size = sizeof block - 1;
  return TRUE;
}
BOOL KeepHeader(BYTE*) { return TRUE; }
const RenderOwnerServices kServices = {Header, KeepHeader, nullptr};

// A job with its first page open and its writer on a memory sink.
struct Page {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  test::FakeDevice device{{{8205, 0x01020013}, {20, 600}, {348, 600}, {13, 7}, {16, 1}, {12, 1}, {270, 1}, {295, 1}}};
  RenderPdev* record = nullptr;
  MemorySink memory;
  ByteSink* kept = nullptr;

  Page() {
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
    surface.iType = STYPE_DEVICE;
    owner.device = &device;
    owner.services = &kServices;
    record = NewRenderPdev(&owner);
    owner.renderPdev = record;
    record->printer = reinterpret_cast<HANDLE>(0x5A);
    record->pagePaper.width = MicronsToInternalUnits(215900);
    record->pagePaper.height = MicronsToInternalUnits(279400);
    record->pagePaper.imageable[2] = record->pagePaper.width;
    record->pagePaper.imageable[3] = record->pagePaper.height;
    DrvStartDocImpl(&surface, const_cast<LPWSTR>(u"bench"), 1);
    record->output.sink->printerWrite = TakeAll;
    DrvStartPageImpl(&surface);
    RECTL nothing{0, 0, 1, 1};
    DrvBitBltImpl(&surface, 0, 0, 0, 0, &nothing, 0, 0, 0, 0, 0xAAAA);  // starts the page
    kept = record->output.writer->sink;
    record->output.writer->sink = &memory;
  }
  ~Page() {
    record->output.writer->sink = kept;
    DrvEndDocImpl(&surface, ED_ABORTDOC);
    DrvDisablePDEVImpl(record);
  }
};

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
