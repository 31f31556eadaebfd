#include "framework/settings/stores/feature_data_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/tests/store_test_support.h"

using Qvpf::GetCacheValueName;
using Qvpf::GetCacheValueNameEx;
using Qvpf::IsFeatureDataCacheId;
using Qvpf::IsFeatureDataCacheValid;
using Qvpf::ParseFeatureDataCacheEntries;
using Qvpf::ParseFeatureDataCacheHeader;
using Qvpf::SetDriverDataBinary;
using Qvpf::SetFeatureDataCacheId;

namespace {

using qv::test::PutLe16;
using qv::test::PutLe32;

class FeatureDataCacheTest : public qv::test::StorePrinterTest {
 protected:
  void SetIdentity(const char16_t* name, DWORD value) {
    std::vector<BYTE> bytes(4);
    PutLe32(bytes, 0, value);
    ASSERT_TRUE(SetDriverDataBinary(printer_, name, bytes.data(), 4));
  }
};

TEST(FeatureDataCacheNames, NineRowsInCurrentAndOlderFormExactly) {
  struct Case {
    const char* oem;
    const char* type;
    const char* property;
    std::optional<std::u16string> name;
    std::optional<std::u16string> nameEx;
  };
  const Case cases[] = {
      {"OEMDM_MUST", nullptr, nullptr, u"FeatureDataCache_Devmode", u"FeatureDataCache_Devmode"},
      {"PRINTERDATA", nullptr, nullptr, u"FeatureDataCache_PrinterData", u"FeatureDataCache_PrinterData_Ex"},
      {"OEMDM", nullptr, nullptr, u"FeatureDataCache_NonDev", u"FeatureDataCache_NonDev"},
      {"TEMPORARY", nullptr, nullptr, u"FeatureDataCache_Temp", u"FeatureDataCache_Temp"},
      {"EXTERNAL", "DOC_PROPERTY", nullptr, u"FeatureDataCache_UserInfoDocProp", u"FeatureDataCache_UserInfoDocProp"},
      {"EXTERNAL", "PRINTER_PROPERTY", nullptr, u"FeatureDataCache_UserInfoPrnProp",
       u"FeatureDataCache_UserInfoPrnProp"},
      {"EXTERNAL", "POPUP", nullptr, u"FeatureDataCache_UserInfoPopUp", u"FeatureDataCache_UserInfoPopUp"},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", u"FeatureDataCache_UserDeviceOptions",
       u"FeatureDataCache_UserDeviceOptions_Ex"},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", u"FeatureDataCache_UserDeviceCommunication",
       u"FeatureDataCache_UserDeviceCommunication_Ex"},
      {"EXTERNAL", nullptr, nullptr, std::nullopt, std::nullopt},
      {"EXTERNAL", "doc_property", nullptr, std::nullopt, std::nullopt},
      {"EXTERNAL_PRINTERDATA", nullptr, nullptr, std::nullopt, std::nullopt},
      {"EXTERNAL_PRINTERDATA", "DEVICE_OPTIONS", nullptr, std::nullopt, std::nullopt},
      {"PRINTERDATA ", nullptr, nullptr, std::nullopt, std::nullopt},
      {"PUBDM", nullptr, nullptr, std::nullopt, std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oem ? c.oem : "(none)") + "/" + (c.type ? c.type : "") + (c.property ? c.property : ""));
    EXPECT_EQ(GetCacheValueName(c.oem, c.type, c.property), c.name);
    EXPECT_EQ(GetCacheValueNameEx(c.oem, c.type, c.property), c.nameEx);
  }
}

TEST_F(FeatureDataCacheTest, IdentityAndItsCheckValue) {
  // No identity: only the key 0 matches, and the caches count as valid.
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0));
  EXPECT_FALSE(IsFeatureDataCacheId(printer_, 0x1234));
  EXPECT_TRUE(IsFeatureDataCacheValid(printer_));

  ASSERT_TRUE(SetFeatureDataCacheId(printer_, 0x1234));
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x1234));
  EXPECT_FALSE(IsFeatureDataCacheId(printer_, 0));
  EXPECT_TRUE(IsFeatureDataCacheValid(printer_));

  // A rewrite that stopped after the check value: the identity still names the old key, and the
  // pair no longer agrees (so no package is converted). The caches are read by the identity alone.
  SetIdentity(u"FeatureDataCache_ID_Check", 0x5678);
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x1234));
  EXPECT_FALSE(IsFeatureDataCacheValid(printer_));
  std::vector<BYTE> value;
  const FeatureStoreEntry entry{7, 1, 0, 2, 0, 4, 9};
  ASSERT_TRUE(Qvpf::WriteFeatureDataCacheValue(printer_, u"FeatureDataCache_Temp", &entry, 1));
  EXPECT_TRUE(Qvpf::ReadFeatureDataCacheValue(printer_, u"FeatureDataCache_Temp", 0x1234, value));
  EXPECT_FALSE(Qvpf::ReadFeatureDataCacheValue(printer_, u"FeatureDataCache_Temp", 0x5678, value));
  // Setting the identity it already has writes nothing: the pair stays apart.
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, 0x1234));
  EXPECT_FALSE(IsFeatureDataCacheValid(printer_));
  // Another key writes both: check value and identity agree again.
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, 0x5678));
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x5678));
  EXPECT_TRUE(IsFeatureDataCacheValid(printer_));

  // A cache value written for a new description leaves the identity and its check value alone.
  ASSERT_TRUE(Qvpf::WriteFeatureDataCacheValue(printer_, u"FeatureDataCache_Devmode", &entry, 1));
  EXPECT_TRUE(IsFeatureDataCacheId(printer_, 0x5678));
  EXPECT_TRUE(IsFeatureDataCacheValid(printer_));

  // An identity without its check value is valid only when it is 0.
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"", u"FeatureDataCache_ID_Check"));
  EXPECT_FALSE(IsFeatureDataCacheValid(printer_));
  SetIdentity(u"FeatureDataCache_ID", 0);
  EXPECT_TRUE(IsFeatureDataCacheValid(printer_));

  // A value read only for the printer's identity.
  EXPECT_FALSE(Qvpf::ReadFeatureDataCacheValue(printer_, u"FeatureDataCache_Temp", 0x5678, value));
  ASSERT_TRUE(Qvpf::ReadFeatureDataCacheValue(printer_, u"FeatureDataCache_Temp", 0, value));
  EXPECT_EQ(value, (std::vector<BYTE>{0, 0, 0, 0, 1, 0, 8, 0, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 4, 9}));
}

TEST(FeatureDataCacheFormat, CurrentAndOlderValuesParse) {
  // Three current records behind the header.
  std::vector<BYTE> current(8 + 12 * 3, 0);
  PutLe16(current, 4, 1);
  current[6] = 8;
  for (int i = 0; i < 3; ++i) {
    PutLe32(current, 8 + 12 * i, 100 + i);
    PutLe16(current, 8 + 12 * i + 4, static_cast<std::uint16_t>(i + 1));
    PutLe16(current, 8 + 12 * i + 6, static_cast<std::uint16_t>(10 * i));
    current[8 + 12 * i + 10] = 2;
    current[8 + 12 * i + 11] = 0x88;
  }
  BYTE headerSize = 0;
  EXPECT_EQ(ParseFeatureDataCacheHeader(current.data(), current.size(), &headerSize), 1);
  EXPECT_EQ(headerSize, 8);
  std::vector<FeatureStoreEntry> entries;
  bool legacy = true;
  ASSERT_TRUE(ParseFeatureDataCacheEntries(current.data(), current.size(), entries, &legacy));
  EXPECT_FALSE(legacy);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].nodeIndex, 102u);
  EXPECT_EQ(entries[2].count, 3);
  EXPECT_EQ(entries[2].offset, 20);
  EXPECT_EQ(entries[2].type, 0x88);

  // Three 32-byte records of the older form (the value's first dword is not 0).
  std::vector<BYTE> older(96, 0xEE);
  for (int i = 0; i < 3; ++i) {
    PutLe32(older, 32 * i + 12, 0x108);  // WORD; only the low byte counts
    PutLe32(older, 32 * i + 16, 2);
    PutLe32(older, 32 * i + 20, 0x10000 + i + 1);  // low 16 bits
    PutLe32(older, 32 * i + 24, 0x10000 + 4 * i);
    older[32 * i + 28] = i == 1 ? 1 : 0;
    older[32 * i + 29] = i == 2 ? 1 : 0;
  }
  EXPECT_EQ(ParseFeatureDataCacheHeader(older.data(), older.size(), &headerSize), 0);
  ASSERT_TRUE(ParseFeatureDataCacheEntries(older.data(), older.size() + 0, entries, &legacy));
  EXPECT_TRUE(legacy);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].type, kFeatureTypeWord);
  EXPECT_EQ(entries[1].type, kFeatureTypeWord | kFeaturePickOneBit);
  EXPECT_EQ(entries[2].type, kFeatureTypeWord | kFeatureEncryptBit);
  EXPECT_EQ(entries[2].count, 3);
  EXPECT_EQ(entries[2].offset, 8);
  EXPECT_EQ(entries[2].elementSize, 2);
  // Bytes short of a whole record are not read.
  ASSERT_TRUE(ParseFeatureDataCacheEntries(older.data(), 95, entries, &legacy));
  EXPECT_EQ(entries.size(), 2u);

  // Neither form.
  EXPECT_FALSE(ParseFeatureDataCacheEntries(current.data(), current.size() - 1, entries, &legacy));
  EXPECT_FALSE(ParseFeatureDataCacheEntries(current.data(), 3, entries, &legacy));
  EXPECT_FALSE(ParseFeatureDataCacheEntries(nullptr, 8, entries, &legacy));
  current[6] = 200;
  EXPECT_FALSE(ParseFeatureDataCacheEntries(current.data(), current.size(), entries, &legacy));
}

constexpr const char* kPackageDescription = R"(*Feature: Alpha
{
    *OEMDataType: PRINTERDATA
    *DataType: WORD
    *DefaultOption: 1
    *Option: 1
}
*Feature: Gamma
{
    *OEMDataType: PRINTERDATA
    *DMOrder: 3
    *Option: 1
}
)";

std::u16string ScrambledName(const char* name) { return qv::Utf8ToUtf16(Qvpf::ScrambleSettingValue(name)); }

class FeatureDataCachePackagesTest : public qv::test::MachineTest {};

TEST_F(FeatureDataCachePackagesTest, AnOlderLayoutBuildsValueObjectsByName) {
  qv::test::CountingDescription description(kPackageDescription);
  qv::test::TestStore store;

  // A legacy value of three records; "Beta" is no longer in the description.
  std::vector<BYTE> older(96, 0);
  const DWORD fields[3][4] = {{8, 2, 1, 0}, {9, 4, 1, 2}, {2, 4, 1, 6}};  // type, size, count, offset
  for (int i = 0; i < 3; ++i) {
    for (int f = 0; f < 4; ++f) PutLe32(older, 32 * i + 12 + 4 * f, fields[i][f]);
  }
  older[0] = 1;
  older[32 * 2 + 29] = 1;
  const std::vector<std::u16string> names = {ScrambledName("Alpha"), ScrambledName("Beta"), ScrambledName("Gamma")};
  ASSERT_TRUE(store.LoadPackageFeatures(&description, names, older.data(), static_cast<DWORD>(older.size())));
  EXPECT_EQ(store.GetPackageDataSize(), 4u * 1 + 6);
  const auto& package = store.PackageFeatures();
  ASSERT_EQ(package.size(), 2u);
  const FeatureStoreEntry& gamma = package.at(u"Gamma")->Entry();
  EXPECT_EQ(gamma.offset, 6);
  EXPECT_EQ(gamma.type, kFeatureTypeLong | kFeatureEncryptBit);
  EXPECT_EQ(gamma.defaultPosition, 2) << "positions come from the current description";
  EXPECT_EQ(gamma.dmOrderPosition, 1);
  EXPECT_EQ(package.at(u"Alpha")->GetDefaultOptionName(), "1");

  // Four names for three records: nothing is converted, the earlier package stays.
  std::vector<std::u16string> four = names;
  four.push_back(ScrambledName("Delta"));
  EXPECT_FALSE(store.LoadPackageFeatures(&description, four, older.data(), static_cast<DWORD>(older.size())));
  EXPECT_EQ(store.PackageFeatures().size(), 2u);
  EXPECT_FALSE(store.LoadPackageFeatures(&description, {}, older.data(), 96));
  EXPECT_FALSE(store.LoadPackageFeatures(&description, names, nullptr, 96));

  // The current form: 8 + 12 x 2 bytes, the data size from the last record.
  std::vector<BYTE> current(8 + 24, 0);
  PutLe16(current, 4, 1);
  current[6] = 8;
  PutLe16(current, 8 + 4, 1);
  PutLe16(current, 8 + 6, 0);
  current[8 + 10] = 2;
  current[8 + 11] = kFeatureTypeWord;
  PutLe16(current, 20 + 4, 2);
  PutLe16(current, 20 + 6, 2);
  current[20 + 10] = 4;
  current[20 + 11] = kFeatureTypeDword;
  ASSERT_TRUE(store.LoadPackageFeatures(&description, {ScrambledName("Alpha"), ScrambledName("Gamma")}, current.data(),
                                        static_cast<DWORD>(current.size())));
  EXPECT_EQ(store.GetPackageDataSize(), 2u + 2 * 4);
  EXPECT_EQ(store.PackageFeatures().at(u"Gamma")->GetCount(), 2);
}

}  // namespace
