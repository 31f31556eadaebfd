// What the engine costs on a printer DC, with a driver that returns at once: FillRect (a pattern
// DrvBitBlt), a 100-point polygon (DrvStrokeAndFillPath), FillRect under a clip of 100 rectangles
// that the driver enumerates, and a 60-character 14-point TextOutW at 600 dpi with warm glyphs
// (items: glyphs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

#include "platform/gdi/clipping.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_out.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

BOOL QuickBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ* co, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                 ROP4) {
  if (co->iDComplexity != DC_COMPLEX) return TRUE;
  CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL arcl[16];
  } batch;
  long area = 0;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(co, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c; ++i) area += batch.arcl[i].right - batch.arcl[i].left;
  } while (more);
  benchmark::DoNotOptimize(area);
  return TRUE;
}
BOOL QuickPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return TRUE;
}
BOOL QuickText(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) { return TRUE; }

class QuickDevice final : public qv::gdi::PrinterDevice {
 public:
  QuickDevice() {
    surface_.iType = STYPE_DEVICE;
    surface_.sizlBitmap = SIZEL{4960, 7016};
  }
  int StartDoc(const DOCINFOW&) override { return 1; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  int EndDoc() override { return 1; }
  int AbortDoc() override { return 1; }
  int Escape(int, int, LPCSTR, int, LPSTR) override { return 0; }
  bool Reset(const DEVMODEW*) override { return true; }
  void Close() override {}
  std::optional<int> DeviceCaps(int index) const override {
    if (index == LOGPIXELSX || index == LOGPIXELSY) return 600;
    return std::nullopt;
  }
  SURFOBJ* DeviceSurface() override { return &surface_; }
  PFN Route(ULONG index, FLONG hook, const char*) override { return Find(index, hook); }
  void Note(const std::string&) override {}
  PFN Find(ULONG index, FLONG) override {
    switch (index) {
      case INDEX_DrvBitBlt: return reinterpret_cast<PFN>(&QuickBitBlt);
      case INDEX_DrvStrokeAndFillPath: return reinterpret_cast<PFN>(&QuickPath);
      case INDEX_DrvTextOut: return reinterpret_cast<PFN>(&QuickText);
      default: return nullptr;
    }
  }
  ULONG PaletteFormat() const override { return PAL_BGR; }
  SIZE PrintableSize() const override { return SIZE{4800, 6800}; }
  ULONG DeviceFontCount() const override { return 0; }

 private:
  SURFOBJ surface_{};
};

struct Printer {
  qv::test::TempDir dir;
  HDC dc;
  Printer() {
    qv::Machine::Open(dir.Path() / "machine");
    qv::gdi::SetPrinterDeviceMaker([](LPCWSTR, const DEVMODEW*) -> std::shared_ptr<qv::gdi::PrinterDevice> {
      return std::make_shared<QuickDevice>();
    });
    dc = CreateDCW(u"WINSPOOL", u"Quick", nullptr, nullptr);
  }
  ~Printer() { DeleteDC(dc); }
};

void BM_FillRect(benchmark::State& state) {
  Printer p;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT r{100, 100, 900, 700};
  for (auto _ : state) FillRect(p.dc, &r, red);
  DeleteObject(red);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMicrosecond);

void BM_Polygon100(benchmark::State& state) {
  Printer p;
  std::vector<POINT> points;
  for (int i = 0; i < 100; ++i)
    points.push_back(POINT{static_cast<LONG>(1000 + 800 * std::cos(i * 0.0628)), static_cast<LONG>(1000 + 800 * std::sin(i * 0.0628))});
  for (auto _ : state) Polygon(p.dc, points.data(), 100);
}
BENCHMARK(BM_Polygon100)->Unit(benchmark::kMicrosecond);

void BM_FillRectUnder100RectClip(benchmark::State& state) {
  Printer p;
  // Ten by ten separate squares: a region of 100 rectangles.
  HRGN all = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      HRGN one = CreateRectRgn(x * 40, y * 40, x * 40 + 20, y * 40 + 20);
      CombineRgn(all, all, one, RGN_OR);
      DeleteObject(one);
    }
  ExtSelectClipRgn(p.dc, all, RGN_COPY);
  DeleteObject(all);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT r{0, 0, 400, 400};
  for (auto _ : state) FillRect(p.dc, &r, red);
  DeleteObject(red);
}
BENCHMARK(BM_FillRectUnder100RectClip)->Unit(benchmark::kMicrosecond);

void BM_TextOut60(benchmark::State& state) {
  Printer p;
  LOGFONTW lf{};
  lf.lfHeight = -(14 * 600 / 72);
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 5);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(p.dc, font);
  SetBkMode(p.dc, TRANSPARENT);
  const std::u16string text = u"The quick brown fox jumps over the lazy dog, 0123456789 ABCDE";
  TextOutW(p.dc, 10, 10, text.c_str(), static_cast<int>(text.size()));  // warms the glyph cache
  for (auto _ : state) TextOutW(p.dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  SelectObject(p.dc, old);
  DeleteObject(font);
}
BENCHMARK(BM_TextOut60)->Unit(benchmark::kMicrosecond);

}  // namespace
