// What the traced entry layer costs a drawing call: DrvBitBlt through the plug-in's hook and its
// traced entry with the trace off, against the engine's placeholder entry called bare.
#include <benchmark/benchmark.h>

#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/render_engine.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/support/plugin_state.h"

namespace {

// A core PDEV with the plug-in's part and an engine record behind it.
struct Device {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};

  Device() {
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
    owner.renderPdev = DrvEnablePDEVImpl(nullptr, nullptr, 0, nullptr, sizeof gdiInfo, &gdiInfo, sizeof devInfo,
                                         &devInfo, 1, nullptr, reinterpret_cast<HANDLE>(8), &owner);
  }
  ~Device() { DrvDisablePDEVImpl(owner.renderPdev); }
};

template <bool Traced>
void BM_DrvBitBlt(benchmark::State& state) {
  qv::test::TempDir dir;
  qv::Machine::Open(dir.Path() / "machine");
  ResetRenderPluginForTest();
  LoadDdiTraceSwitch();  // no switch file: the trace is off
  Device device;
  if (!device.owner.renderPdev) {
    state.SkipWithError("no engine record");
    return;
  }
  RECTL rect{0, 0, 100, 100};
  for (auto _ : state) {
    BOOL result = Traced ? Qvpf::OEMBitBlt(&device.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                                           nullptr, nullptr, nullptr, 0xCC)
                         : DrvBitBltImpl(&device.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                                         nullptr, nullptr, 0xCC);
    benchmark::DoNotOptimize(result);
  }
  ResetRenderPluginForTest();
}

BENCHMARK(BM_DrvBitBlt<true>)->Name("TracedHookDrvBitBlt");
BENCHMARK(BM_DrvBitBlt<false>)->Name("BarePlaceholderDrvBitBlt");

}  // namespace
