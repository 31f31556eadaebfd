#include "framework/settings/stores/printer_read_scope.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/base/byte_order.h"

using Qvpf::CPrinterReadScope;
using Qvpf::GetPerUserPrinterKeyPath;
using Qvpf::IsFeatureDataCacheId;
using Qvpf::IsFeatureDataCacheValid;
using Qvpf::SetFeatureDataCacheId;

namespace {

class PrinterReadScopeTest : public qv::test::StorePrinterTest {
 protected:
  // Writes an identity value the way another process would: past this process's driver code.
  void WriteBehind(const char16_t* name, DWORD value) {
    BYTE bytes[sizeof(DWORD)];
    qv::StoreLE<DWORD>(bytes, value);
    ASSERT_TRUE(Qvpf::SetDriverDataBinary(printer_, name, bytes, sizeof bytes));
  }
  HANDLE OpenAgain() {
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE other = nullptr;
    EXPECT_TRUE(OpenPrinterW(u"Office", &other, &defaults));
    return other;
  }
  std::u16string KeyPath(HANDLE printer) {
    std::u16string path;
    EXPECT_TRUE(GetPerUserPrinterKeyPath(printer, path));
    return path;
  }
};

TEST_F(PrinterReadScopeTest, IdentityValuesAreReadOnceWithinAScopeAndFollowItsOwnWrites) {
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, 0x1234));
  HANDLE other = OpenAgain();
  {
    const CPrinterReadScope scope(printer_);
    EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x1234));
    EXPECT_TRUE(IsFeatureDataCacheValid(printer_));
    // Changed behind the scope: its printer keeps the answer it read, another handle reads anew.
    WriteBehind(u"FeatureDataCache_ID", 0x9999);
    EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x1234));
    EXPECT_TRUE(IsFeatureDataCacheId(other, 0x9999));
    // A write through the driver is what the scope answers next, both values of the pair.
    ASSERT_TRUE(SetFeatureDataCacheId(printer_, 0x5678));
    EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x5678));
    EXPECT_TRUE(IsFeatureDataCacheValid(printer_));
    WriteBehind(u"FeatureDataCache_ID_Check", 0x1111);
    EXPECT_TRUE(IsFeatureDataCacheValid(printer_));
  }
  // Once the scope is gone every read goes to the printer again.
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x5678));
  EXPECT_FALSE(IsFeatureDataCacheValid(printer_));
  ClosePrinter(other);
}

TEST_F(PrinterReadScopeTest, AMissingIdentityIsRememberedAsMissing) {
  const CPrinterReadScope scope(printer_);
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0));
  WriteBehind(u"FeatureDataCache_ID", 0x1234);
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0));
  EXPECT_FALSE(IsFeatureDataCacheId(printer_, 0x1234));
}

TEST_F(PrinterReadScopeTest, KeyPathIsWorkedOutOncePerScopeAndOnlyForItsPrinter) {
  const std::u16string before = KeyPath(printer_);
  ASSERT_FALSE(before.empty());
  HANDLE other = OpenAgain();
  {
    const CPrinterReadScope outer(printer_);
    EXPECT_EQ(KeyPath(printer_), before);
    ASSERT_TRUE(Qvpf::SetPrinterId(printer_, u"QV Office MFP C4500:renamed"));
    EXPECT_EQ(KeyPath(printer_), before);
    EXPECT_NE(KeyPath(other), before);  // another handle is not the scope's
    {
      // An inner scope for another handle leaves the outer one answering for its own.
      const CPrinterReadScope inner(other);
      EXPECT_EQ(KeyPath(printer_), before);
      EXPECT_NE(KeyPath(other), before);
    }
  }
  const std::u16string after = KeyPath(printer_);
  EXPECT_NE(after, before);
  EXPECT_EQ(after.substr(after.rfind(u'\\') + 1), u"QV Office MFP C4500:renamed");
  ClosePrinter(other);
}

}  // namespace
