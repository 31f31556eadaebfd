// DeviceCapabilitiesW of the spooler stand-in reaches the sample's qvui.dll through the core
// stand-in: the plug-in's answers come back, an index it declines gives -1.
#include <gtest/gtest.h>

#include <vector>

#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

class DeviceCapabilitiesRoadTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::coredriver::InstallDeviceCapabilitiesSink();
  }
  void TearDown() override {
    qv::spooler::SetDeviceCapabilitiesSink(nullptr);
    MachineTest::TearDown();
  }
};

TEST_F(DeviceCapabilitiesRoadTest, ApplicationsGetThePluginsAnswers) {
  ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  const int count = DeviceCapabilitiesW(u"QV", u"FILE:", 2, nullptr, nullptr);
  ASSERT_GT(count, 0);
  std::vector<char16_t> numbers(count + 1, 0xEEEE);
  EXPECT_EQ(DeviceCapabilitiesW(u"QV", u"FILE:", 2, numbers.data(), nullptr), count);
  EXPECT_EQ(numbers[count], 0xEEEE);
  EXPECT_EQ(DeviceCapabilitiesW(u"QV", u"FILE:", 17, nullptr, nullptr), 90);
  // With the application's DEVMODE (here the printer's default as the core makes it).
  std::vector<BYTE> devmode = qv::coredriver::CoreDriver::ForPrinter(u"QV")->DefaultDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(DeviceCapabilitiesW(u"QV", u"FILE:", 2, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data())), count);
  // Declined by the plug-in, no such printer, no device name.
  EXPECT_EQ(DeviceCapabilitiesW(u"QV", u"FILE:", 1, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", u"FILE:", 2, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(nullptr, u"FILE:", 2, nullptr, nullptr), -1);
  qv::spooler::SetDeviceCapabilitiesSink(nullptr);
  EXPECT_EQ(DeviceCapabilitiesW(u"QV", u"FILE:", 2, nullptr, nullptr), -1);
}

}  // namespace
