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
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/base/byte_order.h"

namespace {

using qv::test::TestStore;
using Qvpf::CDMLiteAccess;

// Features the DEVMODE store leaves out (mapped to the Unidrv core, unknown type, no options) sit
// between those it keeps, in "*DMOrder:" order; a BIT feature shares the offset of the next one.
// The order texts compare byte by byte: "10" (a WORD of three elements) comes first, "9" last.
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
    *DMOrder: 9
    *Option: 0
}
*Feature: Counted
{
    *OEMDataType: OEMDM_MUST
    *DataType: WORD(3)
    *DMOrder: 10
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

// The tests store this number as the printer's cache id when the caches are meant to count for
// this description. Where they are meant to be passed over because of the id, kKey + 1 is stored
// instead.
constexpr DWORD kKey = 0xABCD0123;
using Layout = std::vector<std::tuple<std::string, DWORD, DWORD>>;  // name, offset, size

// The result is sorted by offset and then by name, so two layouts compare equal whatever order
// their lists were in. The name is needed as second key because offsets repeat: "Flag" takes no
// bytes and shares offset 8 with "Last", and "Kept" and "KeptMapped" both have offset 0.
Layout LiteLayout(const std::vector<CDMLiteAccess::FeatureEntry>& entries) {
  Layout layout;
  for (const auto& entry : entries) layout.emplace_back(entry.name, entry.offset, entry.size);
  std::sort(layout.begin(), layout.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  return layout;
}

// The size covers all elements of a value: "Counted" has three elements of 2 bytes and gives 6.
// The sort has to stay the same as in LiteLayout, or equal layouts would come out as different
// vectors.
Layout StoreLayout(const TestStore& store) {
  Layout layout;
  for (const auto& [name, value] : store.FeatureValues())
    layout.emplace_back(name, value->GetOffset(), value->GetByteSize());
  std::sort(layout.begin(), layout.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  });
  return layout;
}

// "10" 0..5, "2" 6..7, "4" (no bytes) and "9" 8..11.
const Layout kExpectedLayout = {{"Counted", 0, 6}, {"Wide", 6, 2}, {"Flag", 8, 0}, {"Last", 8, 4}};

// The result of the read is dropped; callers judge the value by the returned bytes or their
// number.
std::vector<BYTE> CacheValue(HANDLE printer, const char16_t* name) {
  std::vector<BYTE> bytes;
  Qvpf::GetPrinterDataBytes(printer, u"", name, &bytes);
  return bytes;
}

// Store and accessor work on one buffer, part_, so bytes written by one can be read by the other.
// InitDevmodeStore has to run before Lite(), because the store's layout decides how long the
// buffer is and Lite() passes on its address as it stands at that moment.
class LiteAccessStoreLayoutTest : public qv::test::StorePrinterTest {
 protected:
  // The base class goes first because it provides printer_. The driver kind is set after the
  // reset, so it holds whatever the reset clears; under the Unidrv kind "*GPDKeywordMap:" is what
  // hands "Mapped" and "KeptMapped" to the core.
  void SetUp() override {
    StorePrinterTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
    // The accessor takes the caches only if the printer's cache id equals this key.
    description_.SetCacheKey(kKey);
  }
  // The model state is reset while the base class's machine still stands, so the next test does
  // not start with this one's driver kind.
  void TearDown() override {
    Qvpf::ResetDeviceModelMgrStateForTest();
    StorePrinterTest::TearDown();
  }

  // The DEVMODE store over a private part of its own (header size field, then the feature bytes).
  void InitDevmodeStore(TestStore& store, bool writeCache) {
    // Set before Init, which works out the layout. The expected offsets rest on "*DMOrder:", not
    // on the order in which the description lists the features.
    store.sortByDmOrder = true;
    ASSERT_TRUE(store.Init(&description_, printer_, "OEMDM_MUST", nullptr, nullptr, writeCache));
    // The length is known only after Init, so the buffer is made here and attached afterwards.
    // With kDescription the store needs 12 feature bytes, offsets 0 to 11, and the size field
    // counts the header as well.
    part_.assign(Qvpf::kPrivateFeatureBytesOffset + store.GetDataSize(), 0);
    qv::StoreLE<DWORD>(part_.data(), static_cast<DWORD>(part_.size()));
    // The store gets the address of the first feature byte, whereas the accessor in Lite() gets
    // the address of the header. Offset 8 therefore means the same byte to both.
    ASSERT_TRUE(store.AttachData(part_.data() + Qvpf::kPrivateFeatureBytesOffset, store.GetDataSize()));
  }

  // There is no DEVMODE and no core helper, so the accessor has just the private part and the
  // printer to go by. Its lists are settled by CollectCacheFeatures: caches have to be in place
  // before this call, and a later change to them needs a new accessor. The check is an EXPECT
  // because an ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<CDMLiteAccess> Lite() {
    auto lite = std::make_unique<CDMLiteAccess>(printer_, &description_, nullptr, part_.data(), nullptr);
    EXPECT_TRUE(lite->CollectCacheFeatures());
    return lite;
  }

  qv::test::CountingDescription description_{kDescription};
  // Empty until InitDevmodeStore fills it. A later call with the same layout size zeroes the bytes
  // again, including those an earlier store was attached to.
  std::vector<BYTE> part_;
};

// No cache is written here, so the accessor has to work the offsets out from the description.
TEST_F(LiteAccessStoreLayoutTest, WithoutCachesTheAccessorLaysThePartOutAsTheDevmodeStore) {
  TestStore store;
  InitDevmodeStore(store, false);
  auto lite = Lite();
  // Both sides are held against the literal layout and not just against each other, so a mistake
  // they have in common shows too.
  EXPECT_EQ(StoreLayout(store), kExpectedLayout);
  EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), kExpectedLayout);

  // The same bytes, written by one and read by the other.
  ASSERT_EQ(lite->SetOptionByNumber("Last", 0x01020304), S_OK);
  // The accessor writes low byte first: 0x0506 becomes 06 05 at offsets 6 and 7, and 0x01020304
  // becomes 04 03 02 01 at offsets 8 to 11. "Last" names no data type and counts as four bytes.
  ASSERT_EQ(lite->SetOptionByNumber("Wide", 0x0506), S_OK);
  EXPECT_EQ(std::vector<BYTE>(part_.begin() + Qvpf::kPrivateFeatureBytesOffset, part_.end()),
            (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
  LPCSTR text = nullptr;
  ASSERT_EQ(store.GetOptionText(nullptr, "Last", &text), S_OK);
  // 16909060 is 0x01020304 in decimal. The store gives the number itself as the text.
  EXPECT_STREQ(text, "16909060");
  ASSERT_EQ(store.SetOptionText(nullptr, "Wide", "7"), S_OK);
  // "7" is stored as 07 00 at offsets 6 and 7. A write of four bytes would run on into "Last" at
  // offset 8 and clear its 04.
  EXPECT_EQ(part_[Qvpf::kPrivateFeatureBytesOffset + 6], 7);
  EXPECT_EQ(part_[Qvpf::kPrivateFeatureBytesOffset + 8], 0x04) << "the next feature's bytes are untouched";
}

// Three things have to come together before the accessor uses the caches: the DEVMODE store's
// cache, the printer-data store's cache, and a cache id equal to the description's key. The steps
// up to the id set up all three.
TEST_F(LiteAccessStoreLayoutTest, BothCachesGiveTheListsWithoutTheDescriptionsStoreKeywords) {
  TestStore devmodeStore;
  InitDevmodeStore(devmodeStore, true);
  TestStore printerDataStore;
  ASSERT_TRUE(printerDataStore.Init(&description_, printer_, "PRINTERDATA", nullptr, nullptr, true));
  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey));

  // The DEVMODE store's cache: header, then node, count, offset, default and order positions,
  // element size and type of each feature in layout order.
  auto node = [&](const char* feature) {
    // The expected bytes below hold the node index in the lowest byte of a four-byte field and
    // zeros in the other three, so the index has to stay below 0x100.
    DxdNodeHandle found;
    EXPECT_EQ(description_.FindNodeByValue(nullptr, &found, "*Feature:", feature), S_OK);
    EXPECT_LT(found.index, 0x100u);
    return static_cast<BYTE>(found.index);
  };
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_Devmode"), (std::vector<BYTE>{0,
                                                                                  0,
                                                                                  0,
                                                                                  0,
                                                                                  1,
                                                                                  0,
                                                                                  8,
                                                                                  0,  //
                                                                                  node("Counted"),
                                                                                  0,
                                                                                  0,
                                                                                  0,
                                                                                  3,
                                                                                  0,
                                                                                  0,
                                                                                  0,
                                                                                  3,
                                                                                  2,
                                                                                  2,
                                                                                  8,  //
                                                                                  node("Wide"),
                                                                                  0,
                                                                                  0,
                                                                                  0,
                                                                                  1,
                                                                                  0,
                                                                                  6,
                                                                                  0,
                                                                                  3,
                                                                                  2,
                                                                                  2,
                                                                                  8,  //
                                                                                  node("Flag"),
                                                                                  0,
                                                                                  0,
                                                                                  0,
                                                                                  1,
                                                                                  0,
                                                                                  8,
                                                                                  0,
                                                                                  3,
                                                                                  2,
                                                                                  0,
                                                                                  6,  //
                                                                                  node("Last"),
                                                                                  0,
                                                                                  0,
                                                                                  0,
                                                                                  1,
                                                                                  0,
                                                                                  8,
                                                                                  0,
                                                                                  2,
                                                                                  1,
                                                                                  4,
                                                                                  9}));

  auto lite = Lite();
  EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), kExpectedLayout);
  EXPECT_EQ(StoreLayout(devmodeStore), kExpectedLayout);
  // This list shows that the caches were used. The printer-data store leaves the mapped
  // "KeptMapped" out of its cache, while a list made from the description would hold it.
  EXPECT_EQ(LiteLayout(lite->PrinterDataFeatures()), (Layout{{"Kept", 0, 4}}));

  // What the cache says is what the accessor takes, whatever the description's keywords say.
  DxdNodeHandle wide;
  ASSERT_EQ(description_.FindNodeByValue(nullptr, &wide, "*Feature:", "Wide"), S_OK);
  // The fields follow the record's order: node, count, offset, default position, order position,
  // element size, type. Offset 5 cannot come from the description, which puts "Wide" at 6.
  const FeatureStoreEntry moved{wide.index, 1, 5, 0, 0, 2, kFeatureTypeWord};
  ASSERT_TRUE(Qvpf::WriteFeatureDataCacheValue(printer_, u"FeatureDataCache_Devmode", &moved, 1));
  // A new accessor is needed, since the earlier one has already collected its lists. The single
  // record gives a single feature of 1 * 2 bytes.
  EXPECT_EQ(LiteLayout(Lite()->PrivateFeatures()), (Layout{{"Wide", 5, 2}}));
}

// The printer-data list tells which source was taken: "KeptMapped" appears in it only when it was
// made from the description. The private layout is the same from either source.
TEST_F(LiteAccessStoreLayoutTest, CachesOfAnotherDescriptionOrOnlyOneCacheAreNotUsed) {
  TestStore devmodeStore;
  InitDevmodeStore(devmodeStore, true);
  TestStore printerDataStore;
  ASSERT_TRUE(printerDataStore.Init(&description_, printer_, "PRINTERDATA", nullptr, nullptr, true));
  // Both caches exist at this point, so the id alone is the reason to pass them over.
  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey + 1));
  // From the description, the printer-data list holds every "PRINTERDATA" feature.
  const Layout fromDescription = {{"Kept", 0, 4}, {"KeptMapped", 0, 4}};
  EXPECT_EQ(LiteLayout(Lite()->PrinterDataFeatures()), fromDescription);

  // The id is put right before one cache is deleted, so the missing cache is now the only reason
  // left. The DEVMODE store's cache is still there, yet it is not used by itself.
  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey));
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"", u"FeatureDataCache_PrinterData_Ex"));
  auto lite = Lite();
  EXPECT_EQ(LiteLayout(lite->PrinterDataFeatures()), fromDescription);
  EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), kExpectedLayout);
}

// Each damaged value keeps its full length and its header, so it can be told from a good one only
// by checking the records against the description.
TEST_F(LiteAccessStoreLayoutTest, ACacheTheStoreRefusesIsRefusedByTheAccessorToo) {
  TestStore devmodeStore;
  InitDevmodeStore(devmodeStore, true);
  TestStore printerDataStore;
  ASSERT_TRUE(printerDataStore.Init(&description_, printer_, "PRINTERDATA", nullptr, nullptr, true));
  ASSERT_TRUE(Qvpf::SetFeatureDataCacheId(printer_, kKey));
  const std::vector<BYTE> good = CacheValue(printer_, u"FeatureDataCache_Devmode");
  ASSERT_EQ(good.size(), 8u + 4 * 12);

  std::vector<BYTE> wrongSize = good;  // the WORD of three elements with 4-byte elements
  // Byte 10 of a record is its element size. The first record starts at 8 and belongs to
  // "Counted", whose type is a WORD of 2 bytes, so a size of 4 contradicts the type.
  wrongSize[8 + 10] = 4;
  std::vector<BYTE> strayNode = good;  // the first record names the first child of a feature
  DxdNodeHandle wide;
  ASSERT_EQ(description_.FindNodeByValue(nullptr, &wide, "*Feature:", "Wide"), S_OK);
  // Only the four node bytes of the first record change. They now name a line inside the block of
  // "Wide" instead of a "*Feature:" line.
  qv::StoreLE<DWORD>(strayNode.data() + 8, description_.GetFirstChildIndex(&wide));
  std::vector<BYTE> twice = good;  // the second record names the first record's feature again
  // The second record starts at 8 + 12 = 20. With the first record's node copied over its own,
  // "Counted" is named twice and "Wide" not at all.
  std::copy(good.begin() + 8, good.begin() + 12, twice.begin() + 20);
  const std::vector<std::vector<BYTE>> unsound = {wrongSize, strayNode, twice};
  const Layout fromDescription = {{"Kept", 0, 4}, {"KeptMapped", 0, 4}};
  for (std::size_t i = 0; i < unsound.size(); ++i) {
    // The index in a failure message stands for the damage: 0 is the wrong size, 1 the stray node,
    // 2 the repeated feature.
    SCOPED_TRACE(i);
    ASSERT_TRUE(Qvpf::SetDriverDataBinary(printer_, u"FeatureDataCache_Devmode", unsound[i].data(),
                                          static_cast<DWORD>(unsound[i].size())));
    // Printer data cannot be written: the store cannot mend the cache and leaves it as it is.
    machine().SetKnob("fault.printerdata.write", "1");
    TestStore store;
    InitDevmodeStore(store, true);
    // Writing is blocked only while the store starts up. The damaged value had to be stored before
    // that, and the next round has to be able to store its own.
    machine().ClearKnob("fault.printerdata.write");
    // If the store had replaced the value, the accessor below would read a good cache and its
    // refusal would go untested.
    EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_Devmode"), unsound[i]);
    EXPECT_EQ(StoreLayout(store), kExpectedLayout);
    // Both caches are refused: the lists come from the description.
    auto lite = Lite();
    EXPECT_EQ(LiteLayout(lite->PrivateFeatures()), kExpectedLayout);
    // The printer-data store's own cache is still sound. "KeptMapped" in the list shows that
    // refusing one cache puts both out of use.
    EXPECT_EQ(LiteLayout(lite->PrinterDataFeatures()), fromDescription);
  }
}

}  // namespace
