#include "framework/description/model/opened_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;
using qv::coredriver::CoreDriver;
using qv::spooler::CoreKind;

class OpenedPrinterTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDeviceModelMgrStateForTest();
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
  }
  void TearDown() override {
    for (auto* helper : helpers_) helper->Release();
    for (HANDLE printer : printers_) ClosePrinter(printer);
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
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

TEST_F(OpenedPrinterTest, OpensTheSamplePrinterOnBothCoreDrivers) {
  const struct {
    CoreKind core;
    const char16_t* name;
    DWORD kind;
    std::string feature;  // a feature whose option the core keeps in its DEVMODE
    std::string option;
  } cases[] = {{CoreKind::Unidrv, u"QV Sample", kCoreDriverKindUnidrv, "PaperSize", "A4"},
               {CoreKind::PostScript, u"QV Sample PS", kCoreDriverKindPScript, "Orientation", "Landscape"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    HANDLE printer = Install(c.name, SamplesBuildDir() / "driver", c.core);
    // The core driver's helper works on its current DEVMODE: the model opens over that buffer.
    auto core = CoreDriver::ForPrinter(c.name);
    ASSERT_TRUE(core->SetCurrentDevmode(core->DefaultDevmode()));
    std::span<BYTE> devmode = core->MutableCurrentDevmode();
    auto opened = COpenedPrinter::Open(printer, Helper(core), c.kind, devmode);
    ASSERT_NE(opened, nullptr);
    CDeviceModelMgr& manager = opened->Manager();

    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_FALSE(manager.IsCustomizedDriver()) << "the sample printer is a standard build";
    EXPECT_EQ(GetCoreDriverKindFlag(), c.kind);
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
      COpenedPrinter::Open(printer, Helper(core), kCoreDriverKindUnidrv, devmode);
      ADD_FAILURE() << "opened without a usable description";
    } catch (const COpenedPrinter::Error& e) {
      EXPECT_EQ(e.GetFailure(), c.failure);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

}  // namespace
}  // namespace Qvpf
