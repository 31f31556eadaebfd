// The sample printer's document sheet (printing preferences) as a user meets it, opened through the
// core driver's stand-in with the installed qvui.dll: opened and cancelled, and opened with one
// change made in the advanced tree (the resolution, alternating so that every round changes it)
// and applied with OK. Each round loads the plug-in, builds the sheet and its model, runs the
// steps and unloads, as each opening of the sheet does.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"

namespace {

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

constexpr const char16_t* kPrinter = u"QV Office MFP C4500";

struct SheetBench {
  qv::test::TempDir dir;
  HANDLE printer = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core;

  SheetBench() {
    qv::Machine::Open(dir.Path() / "machine");
    if (qv::spooler::InstallPrinter({kPrinter, u"", SamplePaths::SamplesBuildDir() / "driver",
                                     qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS)
      return;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(kPrinter, &printer, &all)) {
      printer = nullptr;
      return;
    }
    try {
      core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    } catch (const std::invalid_argument&) {
      core.reset();
    }
  }
  // Whether the sample printer was installed and opened.
  bool Ready() const { return printer && core; }
  ~SheetBench() {
    if (printer) ClosePrinter(printer);
    core.reset();
    qv::Machine::Close();
  }
  // One opening of the sheet with `steps`; the sheet's answer (1 OK, 0 cancelled, -1 not shown).
  LONG Open(const std::string& steps) {
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    qv::user::Recorder::Clear();
    if (!core->LoadUiPlugin(printer, true)) return -1;
    const qv::coredriver::SheetOutcome outcome =
        qv::coredriver::RunPropertySheet(*core, printer, kPrinter, qv::coredriver::SheetRequest{});
    core->UnloadUiPlugin();
    return outcome.answer;
  }
};

void BM_DocumentSheetOpenAndCancel(benchmark::State& state) {
  SheetBench bench;
  if (!bench.Ready()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  for (auto _ : state) {
    if (bench.Open("cancel") != 0) {
      state.SkipWithError("the sheet did not open and cancel");
      break;
    }
  }
}
BENCHMARK(BM_DocumentSheetOpenAndCancel)->Unit(benchmark::kMillisecond);

void BM_DocumentSheetApplyOneChange(benchmark::State& state) {
  SheetBench bench;
  if (!bench.Ready()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  bool high = true;
  for (auto _ : state) {
    const std::string choice = high ? "1200 dpi" : "600 dpi";
    high = !high;
    if (bench.Open("page:Advanced;tree:Graphics/Resolution=" + choice + ";ok") != 1) {
      state.SkipWithError("the change was not applied");
      break;
    }
  }
}
BENCHMARK(BM_DocumentSheetApplyOneChange)->Unit(benchmark::kMillisecond);

}  // namespace
