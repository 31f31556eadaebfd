// The light accessor and the DEVMODE store must lay out the private part's feature bytes alike: the
// accessor reads the stores' layout caches when the printer has both, and otherwise lays the part out
// from the description exactly as the DEVMODE store does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/base/byte_order.h"

namespace {

using qv::test::TestStore;
using Qvpf::CDMLiteAccess;

// Features the DEVMODE store leaves out (mapped to the Unidrv core, unknown type, no options) sit
// between those it keeps, in "*DMOrder:" order; a BIT feature shares the offset of the next one.
constexpr const char* kDescription = R"(*Feature: Wide
{
    *OEMDataType: OEMDM_MUST
    *DataType: WORD
    *DMOrder: 2
    *Option: 0
}
*Feature: Mapped
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *GPDKeywordMap: Duplex
    *DMOrder: 1
    *Option: None
}
*Feature: Unknown
{
    *OEMDataType: OEMDM_MUST
    *DataType: INT
    *DMOrder: 0
    *Option: 0
}
*Feature: Empty
{
    *OEMDataType: OEMDM_MUST
    *DMOrder: 3
}
*Feature: Flag
{
    *OEMDataType: OEMDM_MUST
    *DataType: BIT
    *DMOrder: 4
    *Option: 0
}
*Feature: Last
{
    *OEMDataType: OEMDM_MUST
    *DMOrder: 5
    *Option: 0
}
*Feature: Kept
{
    *OEMDataType: PRINTERDATA
    *Option: Kept
}
*Feature: KeptMapped
{
    *OEMDataType: PRINTERDATA
    *GPDKeywordMap: Collate
    *Option: On
}
)";

constexpr DWORD kKey = 0xABCD0123;
using Layout = std::vector<std::tuple<std::string, DWORD, DWORD>>;  // name, offset, size

Layout LiteLayout(const std::vector<CDMLiteAccess::FeatureEntry>& entries) {
  Layout layout;
  for (const auto& entry : entries) layout.emplace_back(entry.name, entry.offset, entry.size);
  std::sort(layout.begin(), layout.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  return layout;
}

Layout StoreLayout(const TestStore& store) {
  Layout layout;
  for (const auto& [name, value] : store.FeatureValues())
    layout.emplace_back(name, value->GetOffset(), value->GetByteSize());
  std::sort(layout.begin(), layout.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  return layout;
}

class LiteAccessStoreLayoutTest : public qv::test::StorePrinterTest {
 protected:
  void SetUp() override {
    StorePrinterTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
    description_.SetCacheKey(kKey);
  }
  void TearDown() override {
    Qvpf::ResetDeviceModelMgrStateForTest();
    StorePrinterTest::TearDown();
  }

  // The DEVMODE store over a private part of its own (header size field, then the feature bytes).
  void InitDevmodeStore(TestStore& store, bool writeCache) {
    store.sortByDmOrder = true;
    ASSERT_TRUE(store.Init(&description_, printer_, "OEMDM_MUST", nullptr, nullptr, writeCache));
    part_.assign(Qvpf::kPrivateFeatureBytesOffset + store.GetDataSize(), 0);
    qv::StoreLE<DWORD>(part_.data(), static_cast<DWORD>(part_.size()));
    ASSERT_TRUE(store.AttachData(part_.data() + Qvpf::kPrivateFeatureBytesOffset, store.GetDataSize()));
  }

  std::unique_ptr<CDMLiteAccess> Lite() {
    auto lite = std::make_unique<CDMLiteAccess>(printer_, &description_, nullptr, part_.data(), nullptr);
    EXPECT_TRUE(lite->CollectCacheFeatures());
    return lite;
  }

  qv::test::CountingDescription description_{kDescription};
  std::vector<BYTE> part_;
};

TEST_F(LiteAccessStoreLayoutTest, WithoutCachesTheAccessorLaysThePartOutAsTheDevmodeStore) {
  TestStore store;
  InitDevmodeStore(store, false);
  auto lite = Lite();
  const Layout expected = {{"Wide", 0, 2}, {"Flag", 2, 0}, {"Last", 2, 4}};
  EXPECT_EQ(StoreLayout(store), expected);
  EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), expected);

  // The same bytes, written by one and read by the other.
  ASSERT_EQ(lite->SetOptionByNumber("Last", 0x01020304), S_OK);
  ASSERT_EQ(lite->SetOptionByNumber("Wide", 0x0506), S_OK);
  EXPECT_EQ(std::vector<BYTE>(part_.begin() + Qvpf::kPrivateFeatureBytesOffset, part_.end()),
            (std::vector<BYTE>{0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
  LPCSTR text = nullptr;
  ASSERT_EQ(store.GetOptionText(nullptr, "Last", &text), S_OK);
  EXPECT_STREQ(text, "16909060");
  ASSERT_EQ(store.SetOptionText(nullptr, "Wide", "7"), S_OK);
  EXPECT_EQ(part_[Qvpf::kPrivateFeatureBytesOffset], 7);
  EXPECT_EQ(part_[Qvpf::kPrivateFeatureBytesOffset + 2], 0x04) << "the next feature's bytes are untouched";
}

TEST_F(LiteAccessStoreLayoutTest, BothCachesGiveTheListsWithoutTheDescriptionsStoreKeywords) {
  TestStore devmodeStore;
  InitDevmodeStore(devmodeStore, true);
  TestStore printerDataStore;
  ASSERT_TRUE(printerDataStore.Init(&description_, printer_, "PRINTERDATA", nullptr, nullptr, true));
  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey));

  auto lite = Lite();
  EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), StoreLayout(devmodeStore));
  EXPECT_EQ(LiteLayout(lite->PrinterDataFeatures()), (Layout{{"Kept", 0, 4}}));

  // What the cache says is what the accessor takes, whatever the description's keywords say.
  DxdNodeHandle wide;
  ASSERT_EQ(description_.FindNodeByValue(nullptr, &wide, "*Feature:", "Wide"), S_OK);
  const FeatureStoreEntry moved{wide.index, 1, 5, 0, 0, 2, kFeatureTypeWord};
  ASSERT_TRUE(Qvpf::WriteFeatureDataCacheValue(printer_, u"FeatureDataCache_Devmode", &moved, 1));
  EXPECT_EQ(LiteLayout(Lite()->PrivateFeatures()), (Layout{{"Wide", 5, 2}}));
}

TEST_F(LiteAccessStoreLayoutTest, CachesOfAnotherDescriptionOrOnlyOneCacheAreNotUsed) {
  TestStore devmodeStore;
  InitDevmodeStore(devmodeStore, true);
  TestStore printerDataStore;
  ASSERT_TRUE(printerDataStore.Init(&description_, printer_, "PRINTERDATA", nullptr, nullptr, true));
  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey + 1));
  // From the description, the printer-data list holds every "PRINTERDATA" feature.
  const Layout fromDescription = {{"Kept", 0, 4}, {"KeptMapped", 0, 4}};
  EXPECT_EQ(LiteLayout(Lite()->PrinterDataFeatures()), fromDescription);

  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey));
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"", u"FeatureDataCache_PrinterData_Ex"));
  auto lite = Lite();
  EXPECT_EQ(LiteLayout(lite->PrinterDataFeatures()), fromDescription);
  EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), StoreLayout(devmodeStore));
}

}  // namespace
