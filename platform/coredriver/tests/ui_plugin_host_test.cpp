// The core's user-interface plug-in host with a stand-in plug-in: DevMode work goes only to a
// plug-in that answered both its signature and its version.
#include "platform/coredriver/ui_plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Fake UI";

class UiPluginHostTest : public qv::test::MachineTest {
 protected:
  // The sample driver with the fake as its only plug-in.
  void SetUp() override {
    MachineTest::SetUp();
    const fs::path folder = Root() / "driver-source";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver")) {
      const auto name = entry.path().filename();
      if (name != "qvui.dll" && name != "qvrender.dll") fs::copy_file(entry.path(), folder / name);
    }
    fs::copy_file(fs::path(QV_FAKE_UI), folder / "fakeui.dll");
    std::ofstream(folder / "qvsample.ini", std::ios::trunc) << "[OEMFiles]\nOEMConfigFile1=fakeui.dll\n";
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, qv::spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
  }
  void TearDown() override {
    unsetenv("QV_FAKE_UI_FAIL_GETINFO");
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(UiPluginHostTest, DevModeWorkNeedsTheSignatureAndTheVersion) {
  const std::size_t withoutPlugin = qv::coredriver::CoreDriver::ForPrinter(kPrinter)->CurrentDevmode().size();
  struct Row {
    const char* failing;
    bool takesWork;
    const char* line;
  };
  for (const Row& row : {Row{"", true, ""}, Row{"1", false, "no signature: no DevMode requests"},
                         Row{"3", false, "no version: no DevMode requests"}}) {
    SCOPED_TRACE(row.failing);
    setenv("QV_FAKE_UI_FAIL_GETINFO", row.failing, 1);
    auto core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    ASSERT_TRUE(core->LoadUiPlugin(printer_, false));
    EXPECT_EQ(core->UiPlugin()->TakesDevmodeWork(), row.takesWork);
    // The fake's SIZE asks for 16 bytes: only a plug-in that takes the work gets them.
    EXPECT_EQ(core->CurrentDevmode().size(), withoutPlugin + (row.takesWork ? 16 : 0));
    const auto& log = core->UiPluginLog();
    if (*row.line) {
      EXPECT_NE(std::find(log.begin(), log.end(), row.line), log.end()) << ::testing::PrintToString(log);
    }
    core->UnloadUiPlugin();
  }
}

}  // namespace
