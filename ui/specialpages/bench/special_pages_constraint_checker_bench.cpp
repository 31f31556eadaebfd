// The special-pages check as the Special Pages tab runs it each time it is left, and the dialog at
// each OK: over the sample printer's model and rules, with the fullest list (two covers, 250 inserts,
// 250 exceptions) of sizes and types that raise many flags, some of them through the engine. A run
// evaluates the 50 paper lists and walks every check for each element. The target is 50 ms a run;
// the counter gives the time per element.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/machine.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/special_pages_constraint_checker.h"

namespace {

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

constexpr const char16_t* kPrinter = u"QV Office MFP C4500";

// The sample printer opened through the model, its DEVMODE with the plug-in's private part, and a
// data manager over the model and its rules as the tab's.
struct SampleSheet {
  qv::test::TempDir dir;
  HANDLE printer = nullptr;
  IPrintCoreHelper* helper = nullptr;
  std::vector<BYTE> devmode;
  std::unique_ptr<Qvpf::COpenedPrinter> opened;
  std::unique_ptr<Qvpf::CCstHandler> rules;
  Qvpf::CDataMgr data;

  SampleSheet() {
    qv::Machine::Open(dir.Path() / "machine");
    if (qv::spooler::InstallPrinter({kPrinter, u"", SamplePaths::SamplesBuildDir() / "driver",
                                     qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS)
      return;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(kPrinter, &printer, &all)) return;
    const auto core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    helper = core->CreateHelper();
    devmode = core->DefaultDevmode();
    opened = Qvpf::COpenedPrinter::Open(printer, helper, devmode);
    if (!opened) return;
    // The flags the DEVMODE keeps need the private part the plug-in's default builds.
    CDevmodeHandler handler(printer, CDevmodeHandler::kUserInterface);
    const DWORD size = handler.GetPrivateDevmodeSize();
    core->SetPluginSize(static_cast<WORD>(size));
    std::vector<BYTE> withPart = core->DefaultDevmode();
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(devmode.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(withPart.data());
    param.pOEMDMOut = withPart.data() + withPart.size() - size;
    param.cbBufSize = size;
    if (handler.BuildDefaultDevmode(&param, &opened->Manager()) != S_OK) return;
    opened.reset();
    devmode = std::move(withPart);
    opened = Qvpf::COpenedPrinter::Open(printer, helper, devmode);
    if (!opened) return;
    auto& manager = opened->Manager();
    rules.reset(Qvpf::CreateCstHandler(manager.GetDescription(), &manager));
    data.SetModelMgr(&manager);
    data.SetCstHandler(rules.get());
  }
  ~SampleSheet() {
    rules.reset();
    opened.reset();
    if (helper) helper->Release();
    if (printer) ClosePrinter(printer);
    qv::Machine::Close();
  }
  bool Ready() const { return rules != nullptr; }
};

Qvpf::SPElementList FullList() {
  Qvpf::SPElementList list;
  list.push_back(std::make_unique<Qvpf::CSP_CoverElement>(Qvpf::kSPKindFrontCover, "BothDifferent", "A3", "White",
                                                          "Thick", "Blank", "Off", "Millimeter", 0, 0));
  const char* types[] = {"Plain", "Labels", "Thin", "Transparency", "Coated"};
  for (int i = 0; i < 250; ++i) {
    const bool custom = i % 7 == 0;
    list.push_back(std::make_unique<Qvpf::CSP_InsertElement>("After", custom ? "SpecifySize" : "Letter", "White",
                                                             types[i % 5], i % 3 == 0 ? "On" : "Off", "Millimeter", 1,
                                                             2 * i + 1, 2970, 950 + i));
    list.push_back(std::make_unique<Qvpf::CSP_ExceptionElement>(custom ? "SpecifySize" : "Legal", "White",
                                                                types[(i + 2) % 5], "DuplexLongEdge", "Millimeter",
                                                                2 * i + 2, 2 * i + 2, 2970, 2100));
  }
  list.push_back(std::make_unique<Qvpf::CSP_CoverElement>(Qvpf::kSPKindBackCover, "BothDifferent", "SpecifySize",
                                                          "White", "Plain", "Both", "Off", "Millimeter", 4000, 3000));
  return list;
}

void CheckFullList(benchmark::State& state) {
  SampleSheet sheet;
  if (!sheet.Ready()) {
    state.SkipWithError("the sample printer did not open");
    return;
  }
  const Qvpf::SPElementList list = FullList();
  for (auto _ : state) Qvpf::CSPConstraintChecker(&sheet.data).CheckElements(list);
  std::string raised;
  sheet.data.GetValue("SP_CNST_PaperSize_CannotInvert", raised);
  if (raised != "True") state.SkipWithError("the run raised no flag through the engine");
  state.counters["per_element"] = benchmark::Counter(static_cast<double>(state.iterations() * list.size()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CheckFullList)->Unit(benchmark::kMillisecond);

}  // namespace
