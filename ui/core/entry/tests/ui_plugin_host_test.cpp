// The core stand-in's side of the UI plug-in: the spooler's printer events reach the sample's
// qvui.dll through the event sink, and a core loads the plug-in once and keeps it until unloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::coredriver::ClearPrinterEventLog;
using qv::coredriver::PrinterEventLog;

class UiEntryHostTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ClearPrinterEventLog();
    qv::coredriver::InstallPrinterEventSink();
  }
  void TearDown() override {
    qv::spooler::SetPrinterEventSink(nullptr);
    ClearPrinterEventLog();
    MachineTest::TearDown();
  }
  static bool Has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TEST_F(UiEntryHostTest, AddingAndRemovingAPrinterSendItsEventsToThePlugin) {
  ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  auto log = PrinterEventLog();
  EXPECT_TRUE(Has(log, "event 3 \"QV\": LoadLibraryExW qvui.dll")) << ::testing::PrintToString(log);
  EXPECT_TRUE(Has(log, "event 3 \"QV\": PrinterEvent 3: S_OK")) << ::testing::PrintToString(log);
  ClearPrinterEventLog();
  ASSERT_EQ(qv::spooler::RemovePrinter(u"QV"), ERROR_SUCCESS);
  log = PrinterEventLog();
  EXPECT_TRUE(Has(log, "event 4 \"QV\": PrinterEvent 4: S_OK")) << ::testing::PrintToString(log);
  // No event for a printer that is not there, or for a removal that is refused.
  ClearPrinterEventLog();
  EXPECT_EQ(qv::spooler::RemovePrinter(u"QV"), ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(PrinterEventLog().empty());
  qv::spooler::SendPrinterEvent(u"Nobody", 3);
  EXPECT_EQ(PrinterEventLog(), std::vector<std::string>{"event 3 \"Nobody\": no such printer"});
}

TEST_F(UiEntryHostTest, TheCoreLoadsItsPluginOnceAndItsDevModeAnswersUntilUnloaded) {
  ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"QV", &printer, nullptr));
  auto core = qv::coredriver::CoreDriver::ForPrinter(u"QV");
  const std::size_t withoutPlugin = core->CurrentDevmode().size();
  ASSERT_TRUE(core->LoadUiPlugin(printer, false));
  ASSERT_NE(core->UiPlugin(), nullptr);
  EXPECT_TRUE(core->UiPlugin()->TakesDevmodeWork());
  // The plug-in's private part now follows the core's DEVMODE.
  EXPECT_GT(core->CurrentDevmode().size(), withoutPlugin);
  auto* first = core->UiPlugin();
  EXPECT_TRUE(core->LoadUiPlugin(printer, false));
  EXPECT_EQ(core->UiPlugin(), first);
  core->UnloadUiPlugin();
  EXPECT_EQ(core->UiPlugin(), nullptr);
  EXPECT_EQ(core->CurrentDevmode().size(), withoutPlugin);
  ClosePrinter(printer);
}

}  // namespace
