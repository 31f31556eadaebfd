// What the traced entry layer costs a drawing call: DrvBitBlt through the plug-in's hook and its
// traced entry with the trace off, against the engine's entry called bare, on a record the engine
// enabled for the sample printer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ids.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/dll_entry.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/oem_uni3.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/support/plugin_state.h"

namespace {

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

// The sample printer installed and opened, with the rendering plug-in object made through its own
// class factory and handed the core's helper, as Unidrv makes it.
struct SamplePrinter {
  HANDLE handle = nullptr;
  IPrintOemUni3* oem = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core;
  IPrintCoreHelperUni* helper = nullptr;

  // What the plug-in finds through PublishDriverInterface: the core helper; spooled bytes are dropped.
  class Host : public IPrintOemDriverUni {
   public:
    explicit Host(SamplePrinter* printer) : printer_(printer) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (IsEqualIID(riid, IID_IPrintOemDriverUni)) {
        *ppv = static_cast<IPrintOemDriverUni*>(this);
        return S_OK;
      }
      if (IsEqualIID(riid, IID_IPrintCoreHelperUni) && printer_->helper) {
        printer_->helper->AddRef();
        *ppv = printer_->helper;
        return S_OK;
      }
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD size, DWORD* written) override {
      *written = size;
      return S_OK;
    }

   private:
    SamplePrinter* printer_;
  } host{this};

  // The driver is installed from a copy without the plug-in modules, which this program links: the
  // core must not load a second plug-in beside it.
  explicit SamplePrinter(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(SamplePaths::SamplesBuildDir() / "driver"))
      if (entry.path().filename() != "qvrender.dll")
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    std::ofstream(folder / "qvsample.ini", std::ios::trunc) << "[OEMFiles]\n";
    qv::spooler::InstallPrinter({u"Bench", u"QV Office MFP C4500", folder, qv::spooler::CoreKind::Unidrv});
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(u"Bench", &handle, &all)) {
      handle = nullptr;
      return;
    }
    IClassFactory* factory = nullptr;
    if (DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) return;
    void* object = nullptr;
    factory->CreateInstance(nullptr, IID_IPrintOemUni3, &object);
    factory->Release();
    oem = static_cast<IPrintOemUni3*>(object);
    core = qv::coredriver::CoreDriver::ForPrinter(u"Bench");
    if (!oem || !core) return;
    helper = static_cast<IPrintCoreHelperUni*>(core->CreateHelper());
    oem->PublishDriverInterface(&host);
    // The core's DEVMODEs carry the plug-in's part, which the plug-in itself sizes and fills.
    core->SetDevModeHook([this](DWORD mode, OEMDMPARAM* param) { return oem->DevMode(mode, param); }, handle);
  }
  ~SamplePrinter() {
    if (core) core->SetDevModeHook(nullptr);
    if (oem) oem->Release();
    if (helper) helper->Release();
    core.reset();
    if (handle) ClosePrinter(handle);
  }
};

// A PDEV as the Unidrv host builds it (the DEVOBJ first, so that a surface's dhpdev leads to it)
// over the printer's default DEVMODE, enabled through the plug-in: its per-PDEV object, model and
// settings, and the engine record behind it.
struct Device {
  DEVOBJ devobj{};
  std::vector<BYTE> devmode;
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[HS_DDI_MAX] = {};
  SURFOBJ surface{};
  IPrintOemUni3* oem = nullptr;

  explicit Device(SamplePrinter& printer) : oem(printer.oem) {
    if (!oem) return;
    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    size.hPrinter = printer.handle;
    if (oem->DevMode(OEMDM_SIZE, &size) != S_OK) return;
    devmode = printer.core->DefaultDevmode();
    if (devmode.size() < size.cbBufSize) return;
    devobj.dwSize = sizeof(DEVOBJ);
    devobj.hEngine = HDEV{0x0D000100};
    devobj.hPrinter = printer.handle;
    devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
    devobj.pOEMDM = devmode.data() + devmode.size() - size.cbBufSize;
    surface.dhpdev = &devobj;
    PDEVOEM oemPdev = nullptr;
    DRVENABLEDATA ded{};
    if (oem->EnablePDEV(&devobj, const_cast<LPWSTR>(u"Bench"), HS_DDI_MAX, patterns, sizeof gdiInfo, &gdiInfo,
                        sizeof devInfo, &devInfo, &ded, &oemPdev) == S_OK)
      devobj.pdevOEM = oemPdev;
  }
  ~Device() {
    if (devobj.pdevOEM) oem->DisablePDEV(&devobj);
  }
  RenderPdev* Record() const {
    const Qvpf::COemPDEVUni* object = Qvpf::COemPDEVUni::FromDevobj(&devobj);
    return object ? object->Record() : nullptr;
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
    SamplePrinter printer(dir.Path() / "driver-source");
    Device device(printer);
    if (device.Record()) Run<Traced>(state, device);
    else state.SkipWithError("no engine record");
  }
  ResetRenderPluginForTest();
  qv::Machine::Close();
}

BENCHMARK(BM_DrvBitBlt<true>)->Name("TracedHookDrvBitBlt");
BENCHMARK(BM_DrvBitBlt<false>)->Name("BarePlaceholderDrvBitBlt");

}  // namespace
