// GetDeviceAttribute on the sample printer: an id the record's cache answers (20), one the device
// model answers through its DEVMODE adapters (8, the paper), and one the sample model's
// default block answers (1333), each read as the render engine reads it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"
#include "render/plugin/support/plugin_state.h"

namespace {

// Makes SamplesBuildDir public under this name, since a struct's using-declaration has public
// access, so the free benchmark function can call it without being a fixture.
struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

// A per-PDEV object whose device model is supplied from outside. It only borrows the pointer, and
// GetDeviceModel answers null until `model` is set.
class ModelPdev : public Qvpf::COemPDEVUni {
 public:
  ModelPdev() : COemPDEVUni(JobBlockServices()) {}
  Qvpf::CDeviceModelMgrDdm* GetDeviceModel() override { return model; }
  Qvpf::CDeviceModelMgrDdm* model = nullptr;
};

void BM_GetDeviceAttribute(benchmark::State& state) {
  const WORD id = static_cast<WORD>(state.range(0));
  qv::test::TempDir dir;
  qv::Machine::Open(dir.Path() / "machine");
  ResetRenderPluginForTest();
  qv::spooler::PrinterInstall install;
  install.printerName = u"Office";
  install.driverFolder = SamplePaths::SamplesBuildDir() / "driver";
  HANDLE printer = nullptr;
  if (qv::spooler::InstallPrinter(install) != ERROR_SUCCESS || !OpenPrinterW(u"Office", &printer, nullptr)) {
    state.SkipWithError("the sample printer does not install: build qv_sample_driver first");
    return;
  }
  {
    auto core = qv::coredriver::CoreDriver::ForPrinter(u"Office");
    std::vector<BYTE> devmode = core->DefaultDevmode();
    IPrintCoreHelper* helper = core->CreateHelper();
    auto opened = Qvpf::COpenedPrinter::Open(printer, helper, std::span<BYTE>(devmode), 1,
                                             std::make_unique<Qvpf::CDeviceModelMgrDdm>());
    helper->Release();
    // The downcast is valid because Open was handed a CDeviceModelMgrDdm as its manager just
    // above.
    auto& model = static_cast<Qvpf::CDeviceModelMgrDdm&>(opened->Manager());
    model.EnsureAdapters();
    ModelPdev pdev;
    pdev.model = &model;
    RenderPdevHolder record(NewRenderPdev(&pdev));
    if (!record) state.SkipWithError("out of memory for the rendering record");
    else {
      record->printer = printer;
      record->qntVersion = 2;
      pdev.renderPdev = record.get();
      // Loaded ahead of the timed loop, so that filling the cache is not counted in the cost of a
      // read.
      LoadDeviceAttributeCache(record.get(), TRUE);

      AttributeSource source{};
      WORD type = 0, size = 0;
      alignas(8) BYTE value[16] = {};
      // One traced read outside the timing finds out which source answers this id, and the label
      // then shows whether the run measured the path it was meant to.
      GetDeviceAttributeTraced(id, record.get(), &type, &size, value, &source);
      state.SetLabel(AttributeSourceName(source));
      for (auto _ : state) {
        // Reset so that each iteration starts from the same type and size, not from what the last
        // read left there.
        type = 0;
        size = 0;
        benchmark::DoNotOptimize(GetDeviceAttribute(id, record.get(), &type, &size, value));
        benchmark::DoNotOptimize(value);
      }
    }
    // The record's holder is destroyed before `pdev`, being declared after it, so the pointer is
    // cleared first and never dangles.
    pdev.renderPdev = nullptr;
  }
  // The inner block has ended by now, so the opened printer and the record that use this handle
  // are gone before it is closed.
  ClosePrinter(printer);
  ResetRenderPluginForTest();
  qv::Machine::Close();
}
BENCHMARK(BM_GetDeviceAttribute)->Arg(20)->Arg(8)->Arg(1333);

}  // namespace
