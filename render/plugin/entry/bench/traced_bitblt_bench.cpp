// What the traced entry layer costs a drawing call: DrvBitBlt through the plug-in's hook and its
// traced entry with the trace off, against the engine's entry called bare, on a record the engine
// enabled for the sample printer.
#include <benchmark/benchmark.h>

#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/support/plugin_state.h"

namespace {

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

// The sample printer installed and opened: the engine builds its record from the printer's
// description and settings.
struct SamplePrinter {
  HANDLE handle = nullptr;
  SamplePrinter() {
    qv::spooler::InstallPrinter({u"Bench", u"QV Office MFP C4500", SamplePaths::SamplesBuildDir() / "driver",
                                 qv::spooler::CoreKind::Unidrv});
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(u"Bench", &handle, &all)) handle = nullptr;
  }
  ~SamplePrinter() {
    if (handle) ClosePrinter(handle);
  }
};

// A core PDEV with the plug-in's per-PDEV object and an engine record behind it. The hooks take
// the DEVOBJ's pdevOEM for the whole per-PDEV object, so a bare RenderPdevOwner would not do.
struct Device {
  DEVOBJ devobj{};
  Qvpf::COemPDEVUni owner{JobBlockServices()};
  SURFOBJ surface{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};

  explicit Device(HANDLE printer) {
    devobj.pdevOEM = owner.AsHostPdev();
    surface.dhpdev = &devobj;
    owner.renderPdev = DrvEnablePDEVImpl(nullptr, nullptr, 0, nullptr, sizeof gdiInfo, &gdiInfo, sizeof devInfo,
                                         &devInfo, HDEV{1}, nullptr, printer, &owner);
  }
  ~Device() {
    if (owner.renderPdev) DrvDisablePDEVImpl(owner.renderPdev);
  }
};

template <bool Traced>
void Run(benchmark::State& state, Device& device) {
  RECTL rect{0, 0, 100, 100};
  for (auto _ : state) {
    BOOL result = Traced ? Qvpf::OEMBitBlt(&device.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                                           nullptr, nullptr, nullptr, 0xCC)
                         : DrvBitBltImpl(&device.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                                         nullptr, nullptr, 0xCC);
    benchmark::DoNotOptimize(result);
  }
}

template <bool Traced>
void BM_DrvBitBlt(benchmark::State& state) {
  qv::test::TempDir dir;
  qv::Machine::Open(dir.Path() / "machine");
  ResetRenderPluginForTest();
  LoadDdiTraceSwitch();  // no switch file: the trace is off
  {
    SamplePrinter printer;
    Device device(printer.handle);
    if (device.owner.renderPdev) Run<Traced>(state, device);
    else state.SkipWithError("no engine record");
  }
  ResetRenderPluginForTest();
  qv::Machine::Close();
}

BENCHMARK(BM_DrvBitBlt<true>)->Name("TracedHookDrvBitBlt");
BENCHMARK(BM_DrvBitBlt<false>)->Name("BarePlaceholderDrvBitBlt");

}  // namespace
