// What the raster costs: BitBlt SRCCOPY of a 2000 x 2000 32-bit picture against memcpy of the same
// bytes, code 0xB8 against SRCCOPY, a 4:1 HALFTONE shrink, and a 60-character 14-point TextOutW at
// 600 dpi with its glyphs cached. Bytes processed are the destination's, so MB/s compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/text_out.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

constexpr int kSide = 2000;
constexpr std::int64_t kBytes = std::int64_t{kSide} * kSide * 4;

// A memory DC holding a fresh bitmap of the size, filled with a pattern.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 30, 90));
    HGDIOBJ previous = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, w, h, PATCOPY);
    SelectObject(dc, previous);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

struct Machine {
  qv::test::TempDir dir;
  Machine() { qv::Machine::Open(dir.Path() / "machine"); }
};

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBytes, 0x5A), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& state) {
  Machine machine;
  Canvas src(kSide, kSide), dst(kSide, kSide);
  HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
  SelectObject(dst.dc, brush);
  const DWORD rop = static_cast<DWORD>(state.range(0));
  for (auto _ : state) BitBlt(dst.dc, 0, 0, kSide, kSide, src.dc, 0, 0, rop);
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_BitBlt)->Arg(SRCCOPY)->Arg(0x00B8074A)->Unit(benchmark::kMillisecond);

void BM_StretchHalftone(benchmark::State& state) {
  Machine machine;
  Canvas src(kSide, kSide), dst(kSide / 4, kSide / 4);
  SetStretchBltMode(dst.dc, HALFTONE);
  for (auto _ : state) StretchBlt(dst.dc, 0, 0, kSide / 4, kSide / 4, src.dc, 0, 0, kSide, kSide, SRCCOPY);
  state.SetBytesProcessed(state.iterations() * kBytes);  // the source read
}
BENCHMARK(BM_StretchHalftone)->Unit(benchmark::kMillisecond);

void BM_TextOut(benchmark::State& state) {
  Machine machine;
  Canvas page(5000, 400);
  LOGFONTW lf{};
  lf.lfHeight = -(14 * 600 / 72);  // 14 points at 600 dpi
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 5);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(page.dc, font);
  SetBkMode(page.dc, TRANSPARENT);
  const std::u16string text = u"The quick brown fox jumps over the lazy dog, 0123456789 ABCDE";
  TextOutW(page.dc, 10, 10, text.c_str(), static_cast<int>(text.size()));  // warms the glyph cache
  for (auto _ : state) TextOutW(page.dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
  SelectObject(page.dc, old);
  DeleteObject(font);
}
BENCHMARK(BM_TextOut)->Unit(benchmark::kMicrosecond);

}  // namespace

