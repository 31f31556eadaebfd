// The cost of one call of a stand-in, where the renderer calls one per glyph: an 8 x 8 glyph packed
// by the compression stand-in (six calls, each asking its fail knob and recorded in machine.db),
// and one knob read alone.
#include <benchmark/benchmark.h>

#include "platform/kernel/modules.h"
#include "platform/machine/machine.h"
#include "platform/outside/bench/bench_machine.h"
#include "platform/outside/qvmmr/qvmmr.h"

namespace {

using namespace qv::outside;

void BM_GlyphThroughTheCompressionStandIn(benchmark::State& state) {
  qv::bench::BenchMachine machine({"qvmmr.dll"});
  HMODULE module = LoadLibraryW(u"C:\\qv\\qvmmr.dll");
  auto load = reinterpret_cast<QvcmpLoadCompressProc>(GetProcAddress(module, "qvcmp_LoadCompress"));
  auto init = reinterpret_cast<QvcmpInitBitmapProc>(GetProcAddress(module, "qvcmp_InitBitmap"));
  auto compress = reinterpret_cast<QvcmpCompressBitmapProc>(GetProcAddress(module, "qvcmp_CompressBitmap"));
  auto get = reinterpret_cast<QvcmpGetBitmapProc>(GetProcAddress(module, "qvcmp_GetBitmap"));
  auto finish = reinterpret_cast<QvcmpFinishBitmapProc>(GetProcAddress(module, "qvcmp_FinishBitmap"));
  auto release = reinterpret_cast<QvcmpFreeCompressProc>(GetProcAddress(module, "qvcmp_FreeCompress"));
  if (!load || !init || !compress || !get || !finish || !release) {
    state.SkipWithError("the compression stand-in did not load");
    return;
  }
  BYTE glyph[8] = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
  for (auto _ : state) {
    BYTE out[8];
    DWORD size = 0, h = load();
    if (!h || init(h, kQvcmpModePackBits, 8, 8, 1) || compress(h, glyph, 8, &size)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(get(h, out));
    finish(h);
    release(h);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 6);  // calls
  FreeLibrary(module);
}
BENCHMARK(BM_GlyphThroughTheCompressionStandIn)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KnobRead(benchmark::State& state) {
  qv::bench::BenchMachine machine;
  qv::Machine::Current().SetKnob("standin.qvmmr.fail", "qvcmp_GetBitmap#1000000=0");
  for (auto _ : state) benchmark::DoNotOptimize(qv::Machine::Current().Knob("standin.qvmmr.fail"));
}
BENCHMARK(BM_KnobRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
