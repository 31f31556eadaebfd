#include "framework/settings/stores/printer_driver_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;
using Qvpf::CPrinterDriverSettings;

constexpr DWORD kPartSize = 48;

class PrinterDriverSettingsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
  }
  void TearDown() override {
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
    MachineTest::TearDown();
  }

  // A Unidrv DEVMODE whose plug-in area holds a private part; its start in `part`.
  Bytes DevmodeWithPart(BYTE** part) {
    qv::coredriver::CoreDescription description;
    description.kind = qv::coredriver::CoreKind::Unidrv;
    qv::coredriver::CoreFeature duplex;
    duplex.name = "Duplex";
    duplex.defaultOption = "NONE";
    duplex.options.resize(1);
    duplex.options[0].name = "NONE";
    description.features.push_back(duplex);
    auto core = qv::coredriver::CoreDriver::FromDescription(description, u"Office");
    core->SetPluginSize(kPartSize);
    Bytes devmode = core->DefaultDevmode();
    const WORD publicSize = qv::LoadLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize));
    const WORD offset = qv::LoadLE<WORD>(devmode.data() + publicSize + 8);
    EXPECT_LE(publicSize + offset + kPartSize, devmode.size());
    BYTE* start = devmode.data() + publicSize + offset;
    qv::StoreLE<DWORD>(start, kPartSize);
    qv::StoreLE<DWORD>(start + 4, kPrivatePartSignature);
    *part = start;
    return devmode;
  }
};

// Only the DEVMODE store ever works on a given DEVMODE, and only on the feature bytes of its
// private part; every other store and every call without a DEVMODE uses the store's own block.
TEST_F(PrinterDriverSettingsTest, SelectsTheFeatureBytesOfTheDevmodesPrivatePartForTheDevmodeStoreOnly) {
  CPrinterDriverSettings settings(nullptr, nullptr, {});
  BYTE* part = nullptr;
  Bytes devmode = DevmodeWithPart(&part);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  const DWORD size = static_cast<DWORD>(devmode.size());

  Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
  struct Case {
    const DEVMODEW* devmode;
    DWORD size;
    int store;
    bool selected;
    const BYTE* data;
  };
  const std::vector<Case> cases = {
      {nullptr, 0, 0, true, nullptr},
      {dm, size, 3, true, nullptr},
      {dm, size, 9, true, nullptr},
      {dm, size, 0, true, part + CPrinterDriverSettings::kFeatureBytesOffset},
      {dm, CPrinterDriverSettings::kFeatureBytesOffset, 0, false, nullptr},  // too small to hold a part
      {dm, sizeof(DEVMODEW), 0, false, nullptr},                             // the part lies beyond it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.store) + " " + std::to_string(c.size));
    const BYTE* data = nullptr;
    EXPECT_EQ(settings.SelectStoreData(c.devmode, c.size, c.store, &data), c.selected);
    EXPECT_EQ(data, c.data);
  }

  // No part without its signature, nor before a core driver is known.
  const BYTE* data = nullptr;
  Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
  EXPECT_FALSE(settings.SelectStoreData(dm, size, 0, &data));
  Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
  qv::StoreLE<DWORD>(part + 4, 0x12345678);
  EXPECT_FALSE(settings.SelectStoreData(dm, size, 0, &data));
  EXPECT_EQ(data, nullptr);
}

}  // namespace
