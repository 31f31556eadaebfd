// What the finishing preview costs: the layer list built from a preview state (every paint builds
// it), and one paint of the 203 x 132 composite over the sample printer's pictures (the layers
// masked onto the key colour, then laid over the checker) against one plain BitBlt of that size.
#include <benchmark/benchmark.h>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/window.h"
#include "ui/dialogs/bench/sample_bench_data.h"
#include "ui/dialogs/finishing_bitmap.h"
#include "ui/dialogs/finishing_layers.h"

namespace {

constexpr int kWidth = 203;
constexpr int kHeight = 132;

// Four pages per sheet, two-sided, stapled and punched, covers, header and watermark, Z-folded.
Qvpf::FinishingPreviewState Busy() {
  Qvpf::FinishingPreviewState s;
  s.orientation = 1;
  s.sheetOrientation = 1;
  s.collate = 1;
  s.duplex = 2;
  s.pagesPerSheet = 4;
  s.imageOrder = 3;
  s.posterGrid = 1028;
  s.staplePosition = 2;
  s.punchPosition = 1;
  s.punchHoles = 2;
  s.frontCover = 1;
  s.backCover = 1;
  s.headerOrFooter = 1;
  s.watermark = 1;
  s.foldingPosition = 1;
  return s;
}

void BM_BuildLayers(benchmark::State& state) {
  const Qvpf::FinishingPreviewState busy = Busy();
  std::size_t layers = 0;
  for (auto _ : state) {
    const Qvpf::PreviewLayers built = Qvpf::CFinishingLayerBuilder(busy, false).Build();
    layers = built.layers.size();
    benchmark::DoNotOptimize(layers);
  }
  state.SetLabel("layers=" + std::to_string(layers));
}
BENCHMARK(BM_BuildLayers);

// A memory DC holding a 203 x 132 picture.
struct Surface {
  Surface() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void BM_PaintComposite(benchmark::State& state) {
  Qvpf::bench::SampleData sample;
  sample.Open();
  sample.Data().SetValue("Duplex", "DuplexLongEdge");
  sample.Data().SetValue("Finisher", "Installed");
  sample.Data().SetValue("StapleInMenu", "Staple1");
  HWND page = CreateWindowExW(0, u"Static", u"Basic", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, page,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2170)), nullptr, nullptr);
  {
    Qvpf::CFinishingBitmap preview(nullptr, &sample.Data(), page, "BMP_T013_FinishingBitmap");
    preview.Initialize(nullptr);
    preview.OnPageActivate(nullptr);
    Surface target;
    for (auto _ : state) preview.PaintComposite(target.dc);
    state.SetLabel("layers=" + std::to_string(preview.Layers().layers.size()));
  }
  DestroyWindow(page);
  sample.Close();
}
BENCHMARK(BM_PaintComposite)->Unit(benchmark::kMicrosecond);

void BM_PlainBitBlt(benchmark::State& state) {
  Qvpf::bench::SampleData sample;  // the same machine as the paint
  sample.Open();
  {
    Surface source;
    Surface target;
    for (auto _ : state) BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY);
  }
  sample.Close();
}
BENCHMARK(BM_PlainBitBlt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
