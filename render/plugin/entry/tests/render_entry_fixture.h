// Test support for the rendering plug-in's entry: a fresh machine with the printer "Office"
// installed from a copy of the sample driver whose description gains the features the entry reads
// (each a temporary feature with the default the test chooses), the plug-in object made through
// its own DllGetClassObject, and DEVOBJs built as the Unidrv host builds them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/memory.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ids.h"
#include "platform/kernel/modules.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/dll_entry.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/oem_uni3.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"

namespace qv::test {

// The host's PDEV: the DEVOBJ first, so that a surface's dhpdev leads to it.
struct TestPdev {
  DEVOBJ devobj{};
  std::vector<BYTE> devmode;
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[HS_DDI_MAX] = {};
  SURFOBJ surface{};
};

class RenderEntryTest : public MachineTest {
 protected:
  // Features the description gains, with their options and the default; a test may change the
  // defaults, or add "wmName" (a watermark), before SetUp runs through `defaults_`.
  std::map<std::string, std::string> defaults_ = {
      {"TransparentProcessMethod", "Type4"}, {"DocEventCreateJobType", "0"}, {"Sigmark", "Off"},
      {"MetafileSpool", "False"},           {"TrueTypeFont", "Substitute"}, {"TTOption", "Outline"},
      {"ApplicationSpecifyDmColor", "Off"}, {"HFUserNameToPrint", "Off"}};

  static std::string Options(const std::string& feature) {
    static const std::map<std::string, std::vector<std::string>> options = {
        {"TransparentProcessMethod", {"Type1", "Type2", "Type3", "Type4"}},
        {"DocEventCreateJobType", {"0", "1"}},
        {"Sigmark", {"Off", "On"}},
        {"MetafileSpool", {"False", "True"}},
        {"TrueTypeFont", {"Substitute", "UseTrueTypeFont"}},
        {"TTOption", {"Outline", "Bitmap"}},
        {"ApplicationSpecifyDmColor", {"Off", "On"}},
        {"HFUserNameToPrint", {"Off", "On"}},
        {"wmName", {"Confidential"}},
        {"PaperTraySelectionMethod", {"Auto", "Application"}},
        {"InputBin", {"Auto", "Tray1", "Tray2"}},
        {"DefaultSource", {"Auto", "Tray1", "Tray2"}},
        {"OutputMethod", {"CenterTray", "MailBin1"}},
        {"OffsetStacking", {"Offset", "None"}},
        {"MultipleUp", {"None", "2Up", "4Up"}}};
    std::string text;
    for (const auto& option : options.at(feature)) text += "    *Option: " + option + " { *Name: \"" + option + "\" }\n";
    return text;
  }

  // Set a default before SetUp.
  void SetUpPrinter() {
    const auto folder = Root() / "driver-source";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(SamplesBuildDir() / "driver")) {
      if (entry.path().filename() == "qvrender.dll") continue;
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }
    std::ofstream(folder / "qvsample.ini", std::ios::trunc) << "[OEMFiles]\n";
    if (logMask_) {
      std::ofstream(folder / "qvsample.cfg", std::ios::trunc) << "[Log]\r\nLog=" << *logMask_ << "\r\n";
    }
    std::ifstream in(folder / "qvsample.dxd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string dxd = text.str();
    std::string extra;
    for (const auto& [feature, option] : defaults_) {
      // A feature the sample defines itself gets the default in its own block.
      const std::size_t own = dxd.find("*Feature: " + feature + "\r\n");
      if (own != std::string::npos) {
        const std::size_t value = dxd.find("*DefaultOption: ", own) + 16;
        dxd.replace(value, dxd.find("\r\n", value) - value, option);
        continue;
      }
      extra += "*Feature: " + feature + "\n{\n    *Name: \"" + feature +
               "\"\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n    *DefaultOption: " + option + "\n" +
               Options(feature) + "}\n\n";
    }
    const std::size_t at = dxd.find("*Feature: pfsst_FeatureSet");
    ASSERT_NE(at, std::string::npos);
    dxd.insert(at, extra);
    if (!rootLines_.empty()) dxd.insert(dxd.find("*Feature:"), rootLines_);
    if (pdlKind_) {
      const std::size_t pdl = dxd.find("*DefaultOption: PCL");
      ASSERT_NE(pdl, std::string::npos);
      dxd.replace(pdl, 19, "*DefaultOption: " + *pdlKind_);
    }
    std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << dxd;
    ASSERT_EQ(spooler::InstallPrinter({u"Office", u"QV Office MFP C4500", folder, spooler::CoreKind::Unidrv}),
              ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
  }

  void SetUp() override {
    MachineTest::SetUp();
    ResetState();
    SetUpPrinter();
    if (HasFatalFailure()) return;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, &object), S_OK);
    factory->Release();
    oem_ = static_cast<IPrintOemUni3*>(object);
    core_ = coredriver::CoreDriver::ForPrinter(u"Office");
    helper_ = static_cast<IPrintCoreHelperUni*>(core_->CreateHelper());
    ASSERT_EQ(oem_->PublishDriverInterface(&hostObject_), S_OK);
    core_->SetDevModeHook([this](DWORD mode, OEMDMPARAM* param) { return oem_->DevMode(mode, param); }, printer_);
  }

  void TearDown() override {
    for (auto& pdev : pdevs_)
      if (pdev->devobj.pdevOEM) oem_->DisablePDEV(&pdev->devobj);
    pdevs_.clear();
    if (oem_) oem_->Release();
    if (helper_) helper_->Release();
    if (core_) core_->SetDevModeHook(nullptr);
    core_.reset();
    if (printer_) ClosePrinter(printer_);
    ResetState();
    MachineTest::TearDown();
  }

  static void ResetState() {
    ResetRenderPluginForTest();
    Qvpf::ResetLogStateForTest();
    Qvpf::ResetDeviceModelMgrStateForTest();
    Qvpf::ResetDescriptionCacheForTest();
  }

  // A DEVOBJ with the printer's default DEVMODE (the plug-in's part at its end).
  TestPdev& NewPdev() {
    auto pdev = std::make_unique<TestPdev>();
    OEMDMPARAM size{};
    size.cbSize = sizeof size;
    size.hPrinter = printer_;
    EXPECT_EQ(oem_->DevMode(OEMDM_SIZE, &size), S_OK);
    pdev->devmode = core_->DefaultDevmode();
    DEVOBJ& d = pdev->devobj;
    d.dwSize = sizeof(DEVOBJ);
    d.hEngine = 0x0D000100 + static_cast<HDEV>(pdevs_.size());
    d.hPrinter = printer_;
    d.pPublicDM = reinterpret_cast<DEVMODEW*>(pdev->devmode.data());
    d.pOEMDM = pdev->devmode.data() + pdev->devmode.size() - size.cbBufSize;
    pdev->surface.dhpdev = pdev.get();
    pdevs_.push_back(std::move(pdev));
    return *pdevs_.back();
  }

  HRESULT Enable(TestPdev& pdev) {
    PDEVOEM oemPdev = nullptr;
    DRVENABLEDATA ded{};
    HRESULT hr = oem_->EnablePDEV(&pdev.devobj, const_cast<LPWSTR>(u"Office"), HS_DDI_MAX, pdev.patterns,
                                  sizeof(GDIINFO), &pdev.gdiInfo, sizeof(DEVINFO), &pdev.devInfo, &ded, &oemPdev);
    pdev.devobj.pdevOEM = oemPdev;
    return hr;
  }

  static Qvpf::COemPDEVUni* Pdev(TestPdev& pdev) { return Qvpf::COemPDEVUni::FromDevobj(&pdev.devobj); }
  static std::string Option(TestPdev& pdev, const char* feature) {
    std::string option;
    Pdev(pdev)->GetDeviceModel()->GetCurrentOption(feature, option);
    return option;
  }
  void SetProgram(const char* commandLine) { machine().SetKnob(knob::kProcessCommandLine, commandLine); }

  // What the plug-in finds through PublishDriverInterface: the core helper and spool writes.
  class HostObject : public IPrintOemDriverUni {
   public:
    explicit HostObject(RenderEntryTest* test) : test_(test) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (IsEqualIID(riid, IID_IPrintOemDriverUni)) {
        *ppv = static_cast<IPrintOemDriverUni*>(this);
        return S_OK;
      }
      if (IsEqualIID(riid, IID_IPrintCoreHelperUni) && test_->helper_) {
        test_->helper_->AddRef();
        *ppv = test_->helper_;
        return S_OK;
      }
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DrvWriteSpoolBuf(PDEVOBJ, PVOID buffer, DWORD size, DWORD* written) override {
      test_->spooled_.append(static_cast<const char*>(buffer), size);
      *written = size;
      return S_OK;
    }

   private:
    RenderEntryTest* test_;
  };

  std::optional<std::string> pdlKind_;
  std::string rootLines_;              // description lines before the first feature
  std::optional<std::string> logMask_;  // the support log's mask in the driver's ".cfg"
  HANDLE printer_ = nullptr;
  IPrintOemUni3* oem_ = nullptr;
  std::shared_ptr<coredriver::CoreDriver> core_;
  IPrintCoreHelperUni* helper_ = nullptr;
  HostObject hostObject_{this};
  std::string spooled_;
  std::vector<std::unique_ptr<TestPdev>> pdevs_;
};

// The sample printer with its plug-in module set to the installed driver's resource library, as
// when Unidrv loads qvrender.dll from that folder: the resource-string library is found beside it.
class RenderSampleTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    RenderEntryTest::SetUp();
    if (HasFatalFailure()) return;
    LPWSTR path = FindDeviceDataFileName(printer_);
    ASSERT_NE(path, nullptr);
    std::u16string folder(path);
    GlobalFree(path);
    folder.resize(folder.rfind(u'\\') + 1);
    module_ = LoadLibraryExW((folder + u"qvres.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    SetPluginModule(module_);
  }
  void TearDown() override {
    RenderEntryTest::TearDown();
    SetPluginModule(nullptr);
    if (module_) FreeLibrary(module_);
  }

  // The engine's record of an enabled device; null when the engine made none.
  RenderPdev* EnableSample(TestPdev& pdev) {
    EXPECT_EQ(Enable(pdev), S_OK);
    Qvpf::COemPDEVUni* object = Pdev(pdev);
    return object ? object->Record() : nullptr;
  }

  HMODULE module_ = nullptr;
};

}  // namespace qv::test
