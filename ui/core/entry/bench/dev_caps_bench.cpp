// DC_PAPERS on the sample printer through IOemUI, a new plug-in object per question as the core makes
// them: answered from a short entry (no model set-up); from the model the process keeps set up for the
// printer and DEVMODE, as a question more than ten seconds after the last is (the kept answers
// forgotten); from a model set up anew (the settings loaded and the paper list built), as the first
// question of a process is; and again within ten seconds, from the answer the process kept of the
// first. Then the dozen questions of a print dialog in a row. The printer is made a connection so that
// no long entry answers.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/kernel/clock.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/core/devcaps/dev_caps_kept_set_ups.h"
#include "ui/core/entry/ui_dll_entry.h"
#include "ui/core/entry/ui_plugin_state.h"

namespace {

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

constexpr const char16_t* kPrinter = u"QV Office MFP C4500";

// A machine with the sample printer installed as a connection; the printer stays open.
struct Bench {
  qv::test::TempDir dir;
  HANDLE printer = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core;

  explicit Bench(bool userKey) {
    qv::Machine::Open(dir.Path() / "machine");
    Qvpf::ResetUiPluginStateForTest();
    qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 0, 0});  // short entries stay fresh
    qv::spooler::InstallPrinter({kPrinter, u"", SamplePaths::SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv});
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(kPrinter, &printer, &all);
    std::vector<BYTE> info(1024);
    DWORD needed = 0;
    if (GetPrinterW(printer, 5, info.data(), 1024, &needed)) {
      reinterpret_cast<PRINTER_INFO_5W*>(info.data())->Attributes &= ~PRINTER_ATTRIBUTE_LOCAL;
      SetPrinterW(printer, 5, info.data(), 0);
    }
    if (userKey) {
      std::u16string path;
      Qvpf::GetPerUserPrinterKeyPath(printer, path);
      HKEY key = nullptr;
      RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      RegCloseKey(key);
    }
    core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
  }
  ~Bench() {
    ClosePrinter(printer);
    core.reset();
    Qvpf::ResetUiPluginStateForTest();
    qv::Machine::Close();
  }
  IPrintOemUI2* NewObject() {
    IClassFactory* factory = nullptr;
    DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    void* object = nullptr;
    factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object);
    factory->Release();
    auto* ui = static_cast<IPrintOemUI2*>(object);
    IPrintCoreHelper* helper = core->CreateHelper();
    ui->PublishDriverInterface(helper);
    helper->Release();
    return ui;
  }
  HRESULT Ask(IPrintOemUI2* ui, WORD index, void* output, DWORD& count) {
    std::u16string device = kPrinter;
    return ui->DeviceCapabilities(nullptr, printer, device.data(), index, output, nullptr, nullptr, 0, &count);
  }
  HRESULT Papers(IPrintOemUI2* ui, std::vector<WORD>& numbers, DWORD& count) {
    return Ask(ui, Qvpf::kDcPapers, numbers.data(), count);
  }
};

void BM_PapersFromShortEntry(benchmark::State& state) {
  Bench bench(true);
  IPrintOemUI2* ui = bench.NewObject();
  std::vector<WORD> numbers(64);
  DWORD count = 0;
  if (bench.Papers(ui, numbers, count) != Qvpf::kDevCapsListStatus) state.SkipWithError("no answer");
  for (auto _ : state) {
    IPrintOemUI2* fresh = bench.NewObject();
    bench.Papers(fresh, numbers, count);
    benchmark::DoNotOptimize(numbers.data());
    fresh->Release();
  }
  ui->Release();
}
BENCHMARK(BM_PapersFromShortEntry)->Unit(benchmark::kMicrosecond);

// What the process forgets before each round's question.
enum class Forgotten { Nothing, KeptAnswers, KeptAnswersAndModels };

// DC_PAPERS of a new object each round, on a printer without the user's key.
void PapersWithoutShortEntry(benchmark::State& state, Forgotten forgotten) {
  Bench bench(false);
  std::vector<WORD> numbers(64);
  DWORD count = 0;
  for (auto _ : state) {
    if (forgotten != Forgotten::Nothing) Qvpf::CDevCapsKeptAnswers::Instance().Forget();
    if (forgotten == Forgotten::KeptAnswersAndModels) Qvpf::CDevCapsKeptSetUps::Instance().Forget();
    IPrintOemUI2* fresh = bench.NewObject();
    if (bench.Papers(fresh, numbers, count) != Qvpf::kDevCapsListStatus) state.SkipWithError("no answer");
    benchmark::DoNotOptimize(numbers.data());
    fresh->Release();
  }
}

void BM_PapersFromTheModel(benchmark::State& state) { PapersWithoutShortEntry(state, Forgotten::KeptAnswers); }
BENCHMARK(BM_PapersFromTheModel)->Unit(benchmark::kMicrosecond);

void BM_PapersFromTheModelColdProcess(benchmark::State& state) {
  PapersWithoutShortEntry(state, Forgotten::KeptAnswersAndModels);
}
BENCHMARK(BM_PapersFromTheModelColdProcess)->Unit(benchmark::kMicrosecond);

void BM_PapersKeptFromTheModel(benchmark::State& state) { PapersWithoutShortEntry(state, Forgotten::Nothing); }
BENCHMARK(BM_PapersKeptFromTheModel)->Unit(benchmark::kMicrosecond);

// The questions an application opening its print dialog asks, each the count first and then with a
// buffer, each from a new plug-in object, in a process that has asked nothing before.
void BM_PrintDialogQuestions(benchmark::State& state) {
  Bench bench(false);
  constexpr WORD kAsked[] = {Qvpf::kDcPapers,    Qvpf::kDcPaperNames, Qvpf::kDcPaperSize, Qvpf::kDcBins,
                             Qvpf::kDcBinNames,  Qvpf::kDcMinExtent,  Qvpf::kDcMaxExtent, Qvpf::kDcDuplex,
                             Qvpf::kDcEnumResolutions, Qvpf::kDcCollate, Qvpf::kDcStaple, Qvpf::kDcColorDevice};
  std::vector<BYTE> buffer(64 * 1024);
  for (auto _ : state) {
    Qvpf::CDevCapsKeptAnswers::Instance().Forget();
    Qvpf::CDevCapsKeptSetUps::Instance().Forget();
    for (WORD index : kAsked) {
      for (void* output : {static_cast<void*>(nullptr), static_cast<void*>(buffer.data())}) {
        IPrintOemUI2* fresh = bench.NewObject();
        DWORD count = 0;
        if (FAILED(bench.Ask(fresh, index, output, count))) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(buffer.data());
        fresh->Release();
      }
    }
  }
}
BENCHMARK(BM_PrintDialogQuestions)->Unit(benchmark::kMicrosecond);

}  // namespace
