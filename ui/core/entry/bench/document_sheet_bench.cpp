// The sample printer's document sheet (printing preferences) as a user meets it, opened through the
// core driver's stand-in with the installed qvui.dll: opened and cancelled, and opened with one
// change made in the advanced tree (the resolution, alternating so that every round changes it)
// and applied with OK. Each round loads the plug-in, builds the sheet and its model, runs the
// steps and unloads, as each opening of the sheet does. A description whose hierarchy names 40,000
// entries opens and cancels as well.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/bench_goal.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"

namespace {

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

constexpr const char16_t* kPrinter = u"QV Office MFP C4500";

// A copy of the sample driver whose document sheet's hierarchy names `entries` more dialogs under
// its first tab, each of its own name; empty when the copy could not be made.
std::filesystem::path DriverWithLargeHierarchy(const std::filesystem::path& folder, int entries) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::copy(SamplePaths::SamplesBuildDir() / "driver", folder, fs::copy_options::recursive, error);
  if (error) return {};
  std::ifstream in(folder / "qvsample.dxd", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first mention is the tab's hierarchy entry; the new entries follow its line, with the
  // file's own line ends.
  const std::size_t at = text.find("        *Dialog: DLG_D050_JobNotification");
  const std::size_t lineEnd = at == std::string::npos ? at : text.find('\n', at);
  if (lineEnd == std::string::npos) return {};
  const std::string newline = text[lineEnd - 1] == '\r' ? "\r\n" : "\n";
  std::string added;
  for (int i = 0; i < entries; ++i) added += "        *Dialog: DLG_BENCH_" + std::to_string(i) + newline;
  text.insert(lineEnd + 1, added);
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
  return folder;
}

struct SheetBench {
  qv::test::TempDir dir;
  HANDLE printer = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core;

  // With `hierarchyEntries`, the printer's driver is the sample's with that many more hierarchy
  // entries in its document sheet.
  explicit SheetBench(int hierarchyEntries = 0) {
    qv::Machine::Open(dir.Path() / "machine");
    std::filesystem::path driver = SamplePaths::SamplesBuildDir() / "driver";
    if (hierarchyEntries > 0) driver = DriverWithLargeHierarchy(dir.Path() / "driver", hierarchyEntries);
    if (driver.empty() ||
        qv::spooler::InstallPrinter({kPrinter, u"", driver, qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS)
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
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const LONG answer = bench.Open("cancel");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (answer != 0) {
      state.SkipWithError("the sheet did not open and cancel");
      return;
    }
  }
  // The goal of an opening with every control of the first page bound, in wall time.
  qv::test::ReportAgainstGoal(state, "ms", seconds * 1000 / static_cast<double>(state.iterations()), 25);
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

// A description whose document sheet's hierarchy names 40,000 entries: the sheet is to open and
// cancel in well under a second (the layouts are indexed once, not looked up entry by entry).
void BM_DocumentSheetOpenWith40000HierarchyEntries(benchmark::State& state) {
  SheetBench bench(40000);
  if (!bench.Ready()) {
    state.SkipWithError("the printer with the large hierarchy could not be installed");
    return;
  }
  for (auto _ : state) {
    if (bench.Open("cancel") != 0) {
      state.SkipWithError("the sheet did not open and cancel");
      break;
    }
  }
}
BENCHMARK(BM_DocumentSheetOpenWith40000HierarchyEntries)->Unit(benchmark::kMillisecond);

}  // namespace
