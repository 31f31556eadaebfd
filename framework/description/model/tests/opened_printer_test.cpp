#include "framework/description/model/opened_printer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;
using qv::coredriver::CoreDriver;
using qv::spooler::CoreKind;

class OpenedPrinterTest : public test::ModelStateTest {
 protected:
  void TearDown() override {
    for (auto* helper : helpers_) helper->Release();
    for (HANDLE printer : printers_) ClosePrinter(printer);
    ModelStateTest::TearDown();
  }

  HANDLE Install(const std::u16string& name, const fs::path& folder, CoreKind core) {
    EXPECT_EQ(qv::spooler::InstallPrinter({name, u"", folder, core}), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    return printer;
  }
  IPrintCoreHelper* Helper(const std::shared_ptr<CoreDriver>& core) {
    helpers_.push_back(core->CreateHelper());
    return helpers_.back();
  }

  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<HANDLE> printers_;
};

// A COM object that answers IUnknown and no core driver's helper interface.
class NotAHelper final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    asked.push_back(riid);
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  ULONG refs = 1;
  std::vector<IID> asked;
};

TEST_F(OpenedPrinterTest, OpensTheSamplePrinterOnBothCoreDrivers) {
  const struct {
    CoreKind core;
    const char16_t* name;
    DWORD kind;
    std::size_t offsetWord;  // where in the driver-extra bytes the core keeps the plug-in area's offset
    std::string feature;     // a feature whose option the core keeps in its DEVMODE
    std::string option;
  } cases[] = {{CoreKind::Unidrv, u"QV Sample", kCoreDriverKindUnidrv, 8, "PaperSize", "A4"},
               {CoreKind::PostScript, u"QV Sample PS", kCoreDriverKindPScript, 114, "Orientation", "Landscape"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ResetDeviceModelMgrStateForTest();
    HANDLE printer = Install(c.name, SamplesBuildDir() / "driver", c.core);
    // The plug-ins' private part, as the user-interface plug-in writes it, in the plug-in area that
    // the core reserves after its own private part and locates by its offset word.
    CDevmodeHandler handler(printer, CDevmodeHandler::kUserInterface, c.kind, [] { return DWORD{64}; });
    const DWORD partSize = handler.GetPrivateDevmodeSize();
    auto core = CoreDriver::ForPrinter(c.name);
    core->SetPluginSize(static_cast<WORD>(partSize));
    ASSERT_TRUE(core->SetCurrentDevmode(core->DefaultDevmode()));
    // The core driver's helper works on its current DEVMODE: the model opens over that buffer.
    std::span<BYTE> devmode = core->MutableCurrentDevmode();
    const std::size_t driverExtra = qv::LoadLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize));
    const std::size_t offset = qv::LoadLE<WORD>(devmode.data() + driverExtra + c.offsetWord);
    ASSERT_GT(offset, c.offsetWord);
    ASSERT_LE(driverExtra + offset + partSize, devmode.size());
    const std::span<BYTE> part = devmode.subspan(driverExtra + offset, partSize);
    ASSERT_TRUE(handler.WriteHeader(part));
    ASSERT_TRUE(CDevmodeHandler::WriteStateBytes(part));
    // Model 0 is the real plug-in model; the factory notes the private part it is made over.
    std::vector<BYTE*> received;
    SetPlugInModelFactory(
        [&received](CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart, HANDLE owner) {
          received.push_back(privatePart.data());
          return MakePlugInDeviceModel(description, privatePart, owner);
        });

    auto opened = COpenedPrinter::Open(printer, Helper(core), devmode);
    ASSERT_NE(opened, nullptr);
    CDeviceModelMgr& manager = opened->Manager();

    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_FALSE(manager.IsCustomizedDriver()) << "the sample printer is a standard build";
    EXPECT_EQ(opened->CoreKind(), c.kind);
    EXPECT_EQ(GetCoreDriverKindFlag(), c.kind);
    EXPECT_EQ(received, std::vector<BYTE*>{part.data()});
    EXPECT_EQ(manager.GetPublicDevmode(), reinterpret_cast<DEVMODEW*>(devmode.data()));
    EXPECT_EQ(manager.GetPrinterHandle(), printer);
    EXPECT_EQ(opened->Devmode().data(), devmode.data());
    // The description's features come first, then the core's.
    std::vector<std::string> names;
    ASSERT_EQ(manager.GetFeatureNames(names), S_OK);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "RESDLL");
    EXPECT_EQ(names[1], "PaperSize");

    // An option set through the model lands in the DEVMODE the model was opened over.
    const std::vector<BYTE> before(devmode.begin(), devmode.end());
    ASSERT_EQ(manager.SetCurrentOption(c.feature, c.option), S_OK);
    EXPECT_NE(std::vector<BYTE>(devmode.begin(), devmode.end()), before);
    std::string now;
    ASSERT_EQ(manager.GetCurrentOption(c.feature, now), S_OK);
    EXPECT_EQ(now, c.option);
  }
}

TEST_F(OpenedPrinterTest, APrinterWithoutAUsableDescriptionNamesWhatFailed) {
  qv::test::TempDir bare, broken;
  const fs::path samples = SamplesBuildDir() / "driver";
  for (const auto* folder : {&bare, &broken})
    for (const char* file : {"qvsample.gpd", "qvsample_paper.gpi"})
      fs::copy_file(samples / file, folder->Path() / file);
  std::ofstream(broken.Path() / "broken.dxd") << "*Feature: X\n{\n  *Option: A\n";

  const struct {
    const char16_t* name;
    const qv::test::TempDir* folder;
    COpenedPrinter::Failure failure;
    std::string text;
  } cases[] = {
      {u"Bare", &bare, COpenedPrinter::Failure::kNoDescriptionFile,
       "the printer's driver has no device description file"},
      {u"Broken", &broken, COpenedPrinter::Failure::kBrokenDescription, "lack of close brace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    HANDLE printer = Install(c.name, c.folder->Path(), CoreKind::Unidrv);
    auto core = CoreDriver::ForPrinter(c.name);
    std::vector<BYTE> devmode = core->DefaultDevmode();
    try {
      COpenedPrinter::Open(printer, Helper(core), devmode);
      ADD_FAILURE() << "opened without a usable description";
    } catch (const COpenedPrinter::Error& e) {
      EXPECT_EQ(e.GetFailure(), c.failure);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

TEST_F(OpenedPrinterTest, AHelperOfNeitherCoreDriverIsRefused) {
  HANDLE printer = Install(u"QV Sample", SamplesBuildDir() / "driver", CoreKind::Unidrv);
  std::vector<BYTE> devmode = CoreDriver::ForPrinter(u"QV Sample")->DefaultDevmode();
  NotAHelper helper;
  try {
    COpenedPrinter::Open(printer, &helper, devmode);
    ADD_FAILURE() << "opened with an object that is no core driver's helper";
  } catch (const COpenedPrinter::Error& e) {
    EXPECT_EQ(e.GetFailure(), COpenedPrinter::Failure::kNoCoreHelper);
    EXPECT_EQ(std::string(e.what()),
              "the core driver's helper answers neither IPrintCoreHelperUni nor IPrintCoreHelperPS");
  }
  ASSERT_EQ(helper.asked.size(), 2u);
  EXPECT_TRUE(IsEqualIID(helper.asked[0], IID_IPrintCoreHelperUni));
  EXPECT_TRUE(IsEqualIID(helper.asked[1], IID_IPrintCoreHelperPS));
  EXPECT_EQ(helper.refs, 1u) << "no reference is kept";
  // Nothing was set up for a core driver.
  EXPECT_EQ(GetCoreDriverKindFlag(), kCoreDriverKindUnknown);
}

}  // namespace
}  // namespace Qvpf
