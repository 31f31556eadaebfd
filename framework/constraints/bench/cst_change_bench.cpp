// One option change on the sample printer with all its rules, as the settings pages make it: check
// the change (every forced and normal array), choose the action and carry it out; and the
// resolution alone, which the actions of levels 1 to 4 add.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/opened_printer.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/bench_goal.h"
#include "platform/testing/machine_fixture.h"

namespace {

using namespace Qvpf;
using qv::coredriver::CoreDriver;

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

// The sample printer installed on a fresh machine and opened with its default DEVMODE.
class SamplePrinter {
 public:
  SamplePrinter() {
    qv::Machine::Open(dir_.Path() / "machine");
    ResetDeviceModelMgrStateForTest();
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    if (qv::spooler::InstallPrinter({u"QV Sample", u"", SamplePaths::SamplesBuildDir() / "driver",
                                     qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS ||
        !OpenPrinterW(u"QV Sample", &printer_, nullptr))
      return;
    devmode_ = CoreDriver::ForPrinter(u"QV Sample")->DefaultDevmode();
    helper_ = CoreDriver::ForPrinter(u"QV Sample")->CreateHelper();
    opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
    if (opened_) handler_.reset(CreateCstHandler(opened_->Manager().GetDescription(), &opened_->Manager()));
  }
  ~SamplePrinter() {
    handler_.reset();
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    ResetDeviceModelMgrStateForTest();
    qv::Machine::Close();
  }
  CDeviceModelMgr* Manager() { return opened_ ? &opened_->Manager() : nullptr; }
  CCstHandler* Handler() { return handler_.get(); }

 private:
  qv::test::TempDir dir_;
  HANDLE printer_ = nullptr;
  std::vector<BYTE> devmode_;
  IPrintCoreHelper* helper_ = nullptr;
  std::unique_ptr<COpenedPrinter> opened_;
  std::unique_ptr<CCstHandler> handler_;
};

// "Duplex" is a member of a rule, so every check tests that rule's conditions too.
void BM_OneOptionChange(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Handler()) {
    state.SkipWithError("the sample printer does not open: build qv_sample_driver first");
    return;
  }
  const char* options[] = {"DuplexLongEdge", "None"};
  int turn = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::string option = options[turn++ & 1];
    const auto start = std::chrono::steady_clock::now();
    CWhyCstInfo why;
    std::unique_ptr<CConstraintAction> action = sample.Handler()->GetAction("Duplex", option, why);
    const bool done = action->Execute("Duplex", option, sample.Manager(), &why, sample.Handler(), nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done) {
      state.SkipWithError("the change was refused");
      return;
    }
  }
  qv::test::ReportAgainstGoal(state, "us", seconds * 1e6 / static_cast<double>(state.iterations()), 10);
}

void BM_ResolveOneChange(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Handler()) {
    state.SkipWithError("the sample printer does not open: build qv_sample_driver first");
    return;
  }
  for (auto _ : state) {
    CFinalSolutionsInfo solutions;
    benchmark::DoNotOptimize(sample.Handler()->ResolveAndCheckLocks(0, 0, "Duplex", "DuplexLongEdge", solutions));
  }
}

BENCHMARK(BM_OneOptionChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveOneChange)->Unit(benchmark::kMicrosecond);

}  // namespace
