// The per-user tree as a person sees it with `qvhost reg export`, written by the driver's own
// per-user store functions in this process and read by qvhost in another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "host/tests/qvhost_runner.h"
#include "platform/base/utf.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"

using Qvpf::GetPrinterIdentity;
using Qvpf::MakeFavoriteSubKey;
using Qvpf::ResetDescriptionCacheForTest;
using Qvpf::WritePerUserDword;
using Qvpf::WritePerUserString;

namespace {

using ::testing::Contains;

// Keeps the printer handle as a member, so that a failed ASSERT, which leaves the test body early,
// still gets it closed in TearDown.
class PerUserRegistryCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    Qvpf::ResetDescriptionCacheForTest();
  }
  // Undoes SetUp in reverse: the handle and the description cache go before the base class's own
  // teardown. The handle is still null when the test stopped before OpenPrinterW.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    Qvpf::ResetDescriptionCacheForTest();
    CliTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(PerUserRegistryCliTest, RegExportShowsThePrintersPerUserTree) {
  qv::spooler::PrinterInstall install;
  install.printerName = u"Office";
  install.driverName = u"QV Office MFP C4500";
  install.driverFolder = SamplesBuildDir() / "driver";
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  PRINTER_DEFAULTSW defaults = {};
  defaults.DesiredAccess = PRINTER_ALL_ACCESS;
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));

  ASSERT_TRUE(WritePerUserDword(printer_, u"UserInfo", u"Copies", 3));
  ASSERT_TRUE(WritePerUserString(printer_, MakeFavoriteSubKey(u"\u4F1A\u8B70"), u"Owner", u"me"));
  std::u16string id;
  ASSERT_TRUE(GetPrinterIdentity(printer_, &id));

  DWORD needed = 0;
  // This call has no buffer and is expected to fail; it only fills in the size for the second
  // call.
  GetPrinterW(printer_, 5, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 5, info.data(), needed, &needed));
  const DWORD attributes = reinterpret_cast<const PRINTER_INFO_5W*>(info.data())->Attributes;
  // The expected marker is worked out from the printer's current attributes: the local bit
  // cleared, the marker bits added.
  const DWORD marker = (attributes & ~PRINTER_ATTRIBUTE_LOCAL) | kPerUserLocalPrinterMarker;
  char markerHex[16];
  // Lowest byte first, as a DWORD lies in memory: 0x00000840 would give "40080000".
  std::snprintf(markerHex, sizeof markerHex, "%02x%02x%02x%02x", marker & 0xFF, (marker >> 8) & 0xFF,
                (marker >> 16) & 0xFF, marker >> 24);

  const auto result = Run({"reg", "export", "HKCU\\Software\\QV"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = qvhost::test::Lines(result.out);
  // The key goes by the driver's name, not the printer's name "Office", with the printer's
  // identity below it.
  const std::string printerKey = "HKCU\\Software\\QV\\QV Office MFP C4500\\" + qv::Utf16ToUtf8(id);
  EXPECT_THAT(lines, Contains(printerKey));
  // The marker is the key's unnamed value, hence two tabs in a row.
  EXPECT_THAT(lines, Contains(printerKey + "\t\tREG_BINARY\t" + markerHex));
  EXPECT_THAT(lines, Contains(printerKey + "\\UserInfo\tCopies\tREG_DWORD\t0x00000003"));
  // The favorite's name appears as four hex digits per UTF-16 unit: U+4F1A U+8B70 becomes
  // 4f1a8b70.
  EXPECT_THAT(lines, Contains(printerKey + "\\Favorite\\4f1a8b70\tOwner\tREG_SZ\tme"));
}

}  // namespace
