// Test support for tests over the device model: a fresh machine whose process holds no device model,
// description or resource library from an earlier test, and the sample printer opened through the
// model.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf::test {

// The process's device models, description cache and resource library are forgotten before and after
// each test. A fixture that holds printers or models of its own lets them go before calling TearDown.
class ModelStateTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDeviceModelMgrStateForTest();
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
  }
  void TearDown() override {
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }
};

// The sample printer "QV Sample", opened through the device model with its default DEVMODE.
class SamplePrinterTest : public ModelStateTest {
 protected:
  // Installs "QV Sample" from `folder` (the sample driver unless given) over `coreKind` and opens it with
  // `defaults` (none: the default access). A caller's SetUp returns when this fails fatally.
  void OpenSamplePrinter(const PRINTER_DEFAULTSW* defaults,
                         const std::filesystem::path& folder = SamplesBuildDir() / "driver",
                         qv::spooler::CoreKind coreKind = qv::spooler::CoreKind::Unidrv) {
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV Sample", u"", folder, coreKind}), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &printer_, defaults));
    const auto core = qv::coredriver::CoreDriver::ForPrinter(u"QV Sample");
    devmode_ = core->DefaultDevmode();
    helper_ = core->CreateHelper();
    opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
    if (opened_) AddDefaultPrivatePart(*core);
  }
  // No settings plug-in is loaded here, so the core's DEVMODE has no private part: it gets the one
  // the plug-in's DevMode default builds, so that the settings kept there answer as in a job.
  void AddDefaultPrivatePart(qv::coredriver::CoreDriver& core) {
    CDevmodeHandler handler(printer_, CDevmodeHandler::kUserInterface);
    const DWORD size = handler.GetPrivateDevmodeSize();
    ASSERT_GT(size, 0u);
    ASSERT_LE(size, 0xFFFFu);
    core.SetPluginSize(static_cast<WORD>(size));
    std::vector<BYTE> withPart = core.DefaultDevmode();
    ASSERT_GE(withPart.size(), size);
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(devmode_.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(withPart.data());
    param.pOEMDMOut = withPart.data() + withPart.size() - size;
    param.cbBufSize = size;
    ASSERT_EQ(handler.BuildDefaultDevmode(&param, &Manager()), S_OK);
    opened_.reset();
    devmode_ = std::move(withPart);
    opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
  }
  void TearDown() override {
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ModelStateTest::TearDown();
  }
  CDeviceModelMgr& Manager() { return opened_->Manager(); }

  HANDLE printer_ = nullptr;
  std::vector<BYTE> devmode_;
  IPrintCoreHelper* helper_ = nullptr;
  std::unique_ptr<COpenedPrinter> opened_;
};

}  // namespace Qvpf::test
