#include "framework/settings/stores/preservation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/preservation_temp.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/kernel/profile.h"

using Qvpf::EncodeHexW;
using Qvpf::GetPrinterDataBytes;
using Qvpf::GetPrinterDataString;
using Qvpf::ReadPerUserString;
using Qvpf::ScrambleSettingValue;
using Qvpf::SetFeatureDataCacheId;
using Qvpf::SetPrinterDataString;
using Qvpf::WritePerUserString;

namespace {

using qv::test::CountingDescription;
using qv::test::kTestSection;
using qv::test::TestStore;

// One feature of every data type in the PRINTERDATA store, and four features the store leaves out:
// an unknown type, no options, a keyword map to the (Unidrv) core driver, another store.
constexpr const char* kTypes = R"(*Feature: TypeChar
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: Hello
    *Option: Hello
}
*Feature: TypeShort
{
    *OEMDataType: PRINTERDATA
    *DataType: SHORT
    *DefaultOption: -5
    *Option: -5
}
*Feature: BadType
{
    *OEMDataType: PRINTERDATA
    *DataType: INT
    *DefaultOption: 1
    *Option: 1
}
*Feature: TypeLong
{
    *OEMDataType: PRINTERDATA
    *DataType: LONG
    *Option: 0
}
*Feature: TypeFloat
{
    *OEMDataType: PRINTERDATA
    *DataType: FLOAT
    *Option: 1.5
}
*Feature: NoOptions
{
    *OEMDataType: PRINTERDATA
    *DataType: WORD
}
*Feature: TypeDouble
{
    *OEMDataType: PRINTERDATA
    *DataType: DOUBLE
    *Option: 2.25
}
*Feature: TypeBool
{
    *OEMDataType: PRINTERDATA
    *DataType: BOOL
    *Option: True
}
*Feature: TypeBit
{
    *OEMDataType: PRINTERDATA
    *DataType: BIT
    *Option: 0
}
*Feature: TypeByte
{
    *OEMDataType: PRINTERDATA
    *DataType: BYTE(3)
    *Option: 010203
}
*Feature: Mapped
{
    *OEMDataType: PRINTERDATA
    *GPDKeywordMap: Duplex
    *Option: None
}
*Feature: TypeWord
{
    *OEMDataType: PRINTERDATA
    *DataType: WORD
    *Option: 3
}
*Feature: TypeDword
{
    *OEMDataType: PRINTERDATA
    *Option: 4
}
*Feature: OtherStore
{
    *OEMDataType: OEMDM
    *Option: 1
}
*Feature: TypeStr
{
    *OEMDataType: PRINTERDATA
    *DataType: STR(16)
    *Security: Encrypt
    *DefaultOption: abcd
    *Option: abcd
}
*Feature: TypePick
{
    *OEMDataType: PRINTERDATA
    *InputType: PickOne
    *DMOrder: 5
    *DefaultOption: On
    *Option: Off
    *Option: On
}
)";

constexpr DWORD kKey = 0x51C0FFEE;
constexpr DWORD kTypesDataSize = 72;

struct ExpectedEntry {
  const char* feature;
  WORD count;
  WORD offset;
  BYTE defaultPosition;
  BYTE dmOrderPosition;
  BYTE elementSize;
  BYTE type;
};

// Description order; positions count from the feature's first child (the image keeps no
// placeholder before it), so *DefaultOption: after two keywords sits at position 2.
const ExpectedEntry kExpected[] = {
    {"TypeChar", 8, 0, 2, 0, 1, 0x00},   {"TypeShort", 1, 8, 2, 0, 2, 0x01},   {"TypeLong", 1, 10, 2, 0, 4, 0x02},
    {"TypeFloat", 1, 14, 2, 0, 4, 0x03}, {"TypeDouble", 1, 18, 2, 0, 8, 0x04}, {"TypeBool", 1, 26, 2, 0, 1, 0x05},
    {"TypeBit", 1, 27, 2, 0, 0, 0x06},   {"TypeByte", 3, 27, 2, 0, 1, 0x07},   {"TypeWord", 1, 30, 2, 0, 2, 0x08},
    {"TypeDword", 1, 32, 1, 0, 4, 0x09}, {"TypeStr", 16, 36, 3, 0, 2, 0x4A},   {"TypePick", 1, 68, 3, 2, 4, 0x89},
};

DWORD NodeOf(CDeviceDescription_PlugIn& description, const char* feature) {
  DxdNodeHandle node;
  EXPECT_EQ(description.FindNodeByValue(nullptr, &node, "*Feature:", feature), S_OK) << feature;
  return node.index;
}

// The cache value as it must be stored: the header, then each entry's 12 little-endian bytes.
std::vector<BYTE> ExpectedCache(CDeviceDescription_PlugIn& description) {
  std::vector<BYTE> bytes = {0, 0, 0, 0, 1, 0, 8, 0};
  for (const ExpectedEntry& e : kExpected) {
    const DWORD node = NodeOf(description, e.feature);
    const BYTE entry[12] = {static_cast<BYTE>(node),
                            static_cast<BYTE>(node >> 8),
                            static_cast<BYTE>(node >> 16),
                            static_cast<BYTE>(node >> 24),
                            static_cast<BYTE>(e.count),
                            static_cast<BYTE>(e.count >> 8),
                            static_cast<BYTE>(e.offset),
                            static_cast<BYTE>(e.offset >> 8),
                            e.defaultPosition,
                            e.dmOrderPosition,
                            e.elementSize,
                            e.type};
    bytes.insert(bytes.end(), entry, entry + 12);
  }
  return bytes;
}

std::vector<BYTE> CacheValue(HANDLE printer, const std::u16string& name) {
  std::vector<BYTE> bytes;
  GetPrinterDataBytes(printer, u"", name, &bytes);
  return bytes;
}

class PreservationTest : public qv::test::StorePrinterTest {
 protected:
  void SetUp() override {
    StorePrinterTest::SetUp();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
    description_.SetCacheKey(kKey);
    // A doc-property file is used only inside the temporary folder: here the drive's root.
    machine().SetKnob("env.TMP", "C:\\");
  }

  // A store of the PRINTERDATA row with its own zero-filled block.
  void InitStore(TestStore& store, CDeviceDescription_PlugIn& description, bool writeCache = true) {
    ASSERT_TRUE(store.Init(&description, printer_, "PRINTERDATA", nullptr, nullptr, writeCache));
    blocks_.emplace_back(store.GetDataSize(), 0);
    ASSERT_TRUE(store.AttachData(blocks_.back().data(), store.GetDataSize()));
  }

  // A store that collects the layout of description_ and writes its cache, which the identity then
  // makes the description's.
  void CollectTheDescriptionsCache(TestStore& store) {
    InitStore(store, description_);
    ASSERT_TRUE(SetFeatureDataCacheId(printer_, kKey));
  }

  static std::string Get(TestStore& store, const char* feature) {
    LPCSTR text = nullptr;
    return store.GetOptionText(nullptr, feature, &text) == S_OK ? std::string(text) : "<E_FAIL>";
  }

  CountingDescription description_{kTypes};
  std::vector<std::vector<BYTE>> blocks_;
  const std::u16string docProp_ = u"C:\\docprop.ini";
};

TEST_F(PreservationTest, OneFeaturePerDataTypeGivesByteExactEntriesBehindTheHeader) {
  TestStore store;
  InitStore(store, description_);
  EXPECT_EQ(store.GetDataSize(), kTypesDataSize);
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_PrinterData_Ex"), ExpectedCache(description_));
  EXPECT_EQ(store.FeatureValues().size(), std::size(kExpected));
  EXPECT_TRUE(store.FeatureValues().at("TypePick")->IsPickOne());
  EXPECT_TRUE(store.FeatureValues().at("TypeStr")->IsEncrypted());
}

TEST_F(PreservationTest, FeaturesOutsideTheStoreAnswerEFail) {
  TestStore store;
  InitStore(store, description_);
  for (const char* feature : {"BadType", "NoOptions", "Mapped", "OtherStore", "Unknown"}) {
    SCOPED_TRACE(feature);
    LPCSTR text = nullptr;
    EXPECT_EQ(store.GetOptionText(nullptr, feature, &text), E_FAIL);
    EXPECT_EQ(store.SetOptionText(nullptr, feature, "1"), E_FAIL);
    EXPECT_EQ(store.GetFeatureState(feature), 3);
  }
}

TEST_F(PreservationTest, ASecondInitWithTheSameIdentityBuildsFromTheCache) {
  TestStore first;
  InitStore(first, description_);
  ASSERT_GT(description_.reads, 0);
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, kKey));

  CountingDescription again(kTypes);
  again.SetCacheKey(kKey);
  TestStore second;
  InitStore(second, again);
  // The layout came from the cache: no walk and no keyword read; each record's node is named
  // (GetValueOf) and checked to be the "*Feature:" node of that name (FindNodeByValue), and the value
  // objects take the names again.
  const int features = static_cast<int>(std::size(kExpected));
  EXPECT_EQ(again.enumNodes, 0);
  EXPECT_EQ(again.findNode, 0);
  EXPECT_EQ(again.findNodeByValue, features);
  EXPECT_EQ(again.getValueOf, 2 * features);
  EXPECT_EQ(again.reads, 3 * features);
  EXPECT_EQ(second.GetDataSize(), kTypesDataSize);
  ASSERT_EQ(second.FeatureValues().size(), first.FeatureValues().size());
  for (const auto& [name, value] : first.FeatureValues()) {
    SCOPED_TRACE(name);
    const FeatureStoreEntry& a = value->Entry();
    const FeatureStoreEntry& b = second.FeatureValues().at(name)->Entry();
    EXPECT_EQ(Qvpf::FeatureStoreEntryBytes(&a, 1), Qvpf::FeatureStoreEntryBytes(&b, 1));
  }
  // The cached layout answers as the collected one.
  EXPECT_EQ(second.SetOptionText(nullptr, "TypeWord", "513"), S_OK);
  EXPECT_EQ(blocks_.back()[30], 1);
  EXPECT_EQ(blocks_.back()[31], 2);

  // Another description key: the caches are not this description's, the layout is collected.
  CountingDescription changed(kTypes);
  changed.SetCacheKey(kKey + 1);
  TestStore third;
  InitStore(third, changed);
  EXPECT_GT(changed.enumNodes, 0);
}

TEST_F(PreservationTest, AnUnsoundCacheIsNotUsedAndIsWrittenAgain) {
  const std::u16string name = u"FeatureDataCache_PrinterData_Ex";
  TestStore first;
  ASSERT_NO_FATAL_FAILURE(CollectTheDescriptionsCache(first));
  const std::vector<BYTE> good = CacheValue(printer_, name);

  std::vector<BYTE> extraBytes = good;  // records that do not divide the value
  extraBytes.insert(extraBytes.end(), {1, 2, 3, 4, 5});
  std::vector<BYTE> strayNode = good;  // the first record names a node that is no "*Feature:" entry
  const DxdNodeHandle shortNode{0, NodeOf(description_, "TypeShort")};
  qv::test::PutLe32(strayNode, 8, description_.GetFirstChildIndex(&shortNode));
  std::vector<BYTE> twice = good;  // the second record names the first record's feature again
  std::copy(good.begin() + 8, good.begin() + 12, twice.begin() + 20);
  std::vector<BYTE> wrongSize = good;  // a WORD of 4 bytes
  wrongSize[8 + 8 * 12 + 10] = 4;
  std::vector<BYTE> otherVersion = good;
  otherVersion[4] = 2;
  std::vector<BYTE> legacy(64, 0);
  legacy[0] = 1;
  const std::vector<std::vector<BYTE>> unsound = {extraBytes, strayNode, twice, wrongSize, otherVersion, legacy};
  for (std::size_t i = 0; i < unsound.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Qvpf::SetDriverDataBinary(printer_, name, unsound[i].data(), static_cast<DWORD>(unsound[i].size())));
    CountingDescription again(kTypes);
    again.SetCacheKey(kKey);
    TestStore store;
    InitStore(store, again);
    EXPECT_GT(again.enumNodes, 0) << "the layout was collected from the description";
    EXPECT_EQ(store.GetDataSize(), kTypesDataSize);
    EXPECT_EQ(CacheValue(printer_, name), good);
  }
}

TEST_F(PreservationTest, ALayoutReadOnceIsKeptForItsDescriptionWhileTheIdentityNamesIt) {
  const std::u16string name = u"FeatureDataCache_PrinterData_Ex";
  TestStore collected;
  ASSERT_NO_FATAL_FAILURE(CollectTheDescriptionsCache(collected));
  const std::vector<BYTE> good = CacheValue(printer_, name);
  TestStore read;
  InitStore(read, description_);
  const auto layoutOf = [](TestStore& store) {
    std::map<std::string, std::vector<BYTE>> layout;
    for (const auto& [feature, value] : store.FeatureValues()) {
      const FeatureStoreEntry& entry = value->Entry();
      layout[feature] = Qvpf::FeatureStoreEntryBytes(&entry, 1);
    }
    return layout;
  };

  // Damaged past the driver under the same identity: the description's kept layout answers,
  // unchecked and without a walk, and the value is left as it is.
  const std::vector<BYTE> damaged(good.begin(), good.end() - 3);
  ASSERT_TRUE(Qvpf::SetDriverDataBinary(printer_, name, damaged.data(), static_cast<DWORD>(damaged.size())));
  description_.ResetCounts();
  TestStore kept;
  InitStore(kept, description_);
  EXPECT_EQ(description_.enumNodes + description_.findNodeByValue, 0);
  EXPECT_EQ(kept.GetDataSize(), kTypesDataSize);
  EXPECT_EQ(layoutOf(kept), layoutOf(read));
  EXPECT_EQ(CacheValue(printer_, name), damaged);

  // Another description of the same key reads the value, finds it damaged and collects its own.
  CountingDescription other(kTypes);
  other.SetCacheKey(kKey);
  TestStore fresh;
  InitStore(fresh, other);
  EXPECT_GT(other.enumNodes, 0);
  EXPECT_EQ(CacheValue(printer_, name), good);

  // A new identity: the description's caches are not the printer's any more, and its layout is
  // collected again.
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, kKey + 1));
  description_.ResetCounts();
  TestStore renamed;
  InitStore(renamed, description_);
  EXPECT_GT(description_.enumNodes, 0);
  EXPECT_EQ(layoutOf(renamed), layoutOf(read));
}

// The DEVMODE store's row for a description that follows kTypes.
constexpr const char* kDevmodeDescription = R"(*Feature: Copies
{
    *OEMDataType: OEMDM_MUST
    *DataType: WORD
    *Option: 1
}
)";

TEST_F(PreservationTest, StoresOfANewDescriptionLeaveTheOldIdentityValidUntilItIsSet) {
  TestStore first;
  InitStore(first, description_);
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, kKey));
  ASSERT_TRUE(Qvpf::IsFeatureDataCacheValid(printer_));

  // The description changes; the DEVMODE store is initialised first and writes its layout cache.
  CountingDescription changed(kDevmodeDescription);
  changed.SetCacheKey(kKey + 1);
  TestStore devmode;
  devmode.sortByDmOrder = true;
  ASSERT_TRUE(devmode.Init(&changed, printer_, "OEMDM_MUST", nullptr, nullptr, true));
  const DWORD copies = NodeOf(changed, "Copies");
  ASSERT_LT(copies, 0x100u);
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_Devmode"),
            (std::vector<BYTE>{0, 0, 0, 0, 1, 0, 8, 0, static_cast<BYTE>(copies), 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 8}));
  // Identity and check value still both name the old description: the stores that follow can
  // convert the packages written under it.
  const std::vector<BYTE> oldKey = {0xEE, 0xFF, 0xC0, 0x51};
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_ID"), oldKey);
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_ID_Check"), oldKey);
  EXPECT_TRUE(Qvpf::IsFeatureDataCacheId(printer_, kKey));
  EXPECT_TRUE(Qvpf::IsFeatureDataCacheValid(printer_));
  // The old layout of the PRINTERDATA store is still there to convert from.
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_PrinterData_Ex"), ExpectedCache(description_));

  // Once every store is initialised the new identity is written, check value and identity alike,
  // and the new description's stores build from their caches.
  ASSERT_TRUE(SetFeatureDataCacheId(printer_, kKey + 1));
  const std::vector<BYTE> newKey = {0xEF, 0xFF, 0xC0, 0x51};
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_ID"), newKey);
  EXPECT_EQ(CacheValue(printer_, u"FeatureDataCache_ID_Check"), newKey);
  EXPECT_TRUE(Qvpf::IsFeatureDataCacheValid(printer_));
  CountingDescription again(kDevmodeDescription);
  again.SetCacheKey(kKey + 1);
  TestStore cached;
  ASSERT_TRUE(cached.Init(&again, printer_, "OEMDM_MUST", nullptr, nullptr, true));
  EXPECT_EQ(again.enumNodes + again.findNode, 0);
  EXPECT_EQ(cached.GetDataSize(), 2u);
}

TEST_F(PreservationTest, ValuesAreReadLazilyFromTheDocPropFileUserPrinterDataOrDefault) {
  TestStore store;
  InitStore(store, description_);
  store.SetContextValue(u"DocPropFileName", docProp_);
  ASSERT_TRUE(WritePrivateProfileStringW(kTestSection.c_str(), EncodeHexW(u"TypeChar").c_str(),
                                         EncodeHexW(u"Ini").c_str(), docProp_.c_str()));
  // A key that holds "NoData" reads as a missing one.
  ASSERT_TRUE(
      WritePrivateProfileStringW(kTestSection.c_str(), EncodeHexW(u"TypeShort").c_str(), u"NoData", docProp_.c_str()));
  // A byte array goes into the file as it is (its text is hexadecimal already).
  ASSERT_TRUE(
      WritePrivateProfileStringW(kTestSection.c_str(), EncodeHexW(u"TypeByte").c_str(), u"0a0b0c", docProp_.c_str()));
  ASSERT_TRUE(WritePerUserString(printer_, kTestSection, u"TypeLong", u"-9"));
  ASSERT_TRUE(SetPrinterDataString(printer_, kTestSection, u"TypeWord", u"7"));
  ASSERT_TRUE(SetPrinterDataString(printer_, kTestSection, u"TypeLong", u"100"));

  store.PrepareLoad(printer_, Qvpf::kMediumDocProp, 0);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 3) << "nothing is read before it is asked for";
  EXPECT_EQ(Get(store, "TypeChar"), "Ini");
  EXPECT_EQ(store.GetFeatureState("TypeChar"), 1);
  EXPECT_EQ(store.GetLoadStatus(), Qvpf::kLoadStatusMedium);
  EXPECT_EQ(Get(store, "TypeByte"), "0a0b0c");
  EXPECT_EQ(Get(store, "TypeLong"), "-9") << "the per-user value comes before printer data";
  EXPECT_EQ(Get(store, "TypeWord"), "7");
  EXPECT_EQ(Get(store, "TypeShort"), "-5");
  EXPECT_EQ(store.GetFeatureState("TypeShort"), 0);
  EXPECT_EQ(store.GetLoadStatus(), Qvpf::kLoadStatusDefault);
  EXPECT_EQ(Get(store, "TypePick"), "On");

  // A value once read is not read again until the medium changes.
  ASSERT_TRUE(SetPrinterDataString(printer_, kTestSection, u"TypeWord", u"8"));
  EXPECT_EQ(Get(store, "TypeWord"), "7");
  store.SetMedium(Qvpf::kMediumKeep);
  EXPECT_EQ(Get(store, "TypeWord"), "7");
  store.SetMedium(Qvpf::kMediumPrinterData);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 3);
  EXPECT_EQ(Get(store, "TypeWord"), "8");
  EXPECT_EQ(Get(store, "TypeLong"), "100");

  // Without the file (or without its name) the chain starts at the per-user value.
  Qvpf::DeleteFilePath(docProp_);
  store.SetMedium(Qvpf::kMediumDocProp);
  EXPECT_EQ(Get(store, "TypeChar"), "Hello");
  EXPECT_EQ(Get(store, "TypeLong"), "-9");
}

TEST_F(PreservationTest, ADamagedStoredValueReadsAsItsDefaultAndASaveRepairsIt) {
  const struct {
    const char* feature;
    const char16_t* damaged;
    const char* fallback;
    const char* repaired;
  } cases[] = {{"TypePick", u"Sideways", "On", "Off"}, {"TypeWord", u"seven", "3", "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    const std::u16string name = qv::Utf8ToUtf16(c.feature);
    ASSERT_TRUE(SetPrinterDataString(printer_, kTestSection, name, c.damaged));
    TestStore store;
    InitStore(store, description_);
    store.PrepareLoad(printer_, Qvpf::kMediumPrinterData, 0);
    EXPECT_EQ(Get(store, c.feature), c.fallback);
    // The damage is logged, not held against the save that repairs it.
    EXPECT_TRUE(store.Problems().empty()) << store.Problems().front();
    ASSERT_EQ(store.SetOptionText(nullptr, c.feature, c.repaired), S_OK);
    store.SaveAll(printer_, Qvpf::kMediumPrinterData);
    EXPECT_TRUE(store.Problems().empty()) << store.Problems().front();
    std::u16string kept;
    ASSERT_TRUE(GetPrinterDataString(printer_, kTestSection, name, &kept));
    EXPECT_EQ(Qvpf::WideToUtf8(kept), c.repaired);
  }
}

TEST_F(PreservationTest, SavedSettingsAreReadAgainEveryTimeTheyAreChosen) {
  TestStore store;
  InitStore(store, description_);
  ASSERT_TRUE(WritePerUserString(printer_, u"Favorite\\Mine", u"TypeWord", u"11"));
  store.SetMedium(Qvpf::kMediumFavorite);
  EXPECT_EQ(Get(store, "TypeWord"), "11");
  EXPECT_EQ(Get(store, "TypeDword"), "4") << "a missing entry value is the default";
  ASSERT_TRUE(WritePerUserString(printer_, u"Favorite\\Mine", u"TypeWord", u"12"));
  store.SetMedium(Qvpf::kMediumFavorite);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 3);
  EXPECT_EQ(Get(store, "TypeWord"), "12");
}

TEST_F(PreservationTest, EncryptValuesAreScrambledOnEveryMedium) {
  for (int medium : {Qvpf::kMediumPrinterData, Qvpf::kMediumUser, Qvpf::kMediumDocProp}) {
    SCOPED_TRACE(medium);
    TestStore writer;
    InitStore(writer, description_);
    writer.SetContextValue(u"DocPropFileName", docProp_);
    ASSERT_EQ(writer.SetOptionText(nullptr, "TypeStr", "s3cret"), S_OK);
    writer.SaveAll(printer_, medium);

    std::u16string raw;
    if (medium == Qvpf::kMediumPrinterData) {
      ASSERT_TRUE(GetPrinterDataString(printer_, kTestSection, u"TypeStr", &raw));
    } else if (medium == Qvpf::kMediumUser) {
      ASSERT_TRUE(ReadPerUserString(printer_, kTestSection, u"TypeStr", raw));
    } else {
      std::u16string hex(256, u'\0');
      hex.resize(GetPrivateProfileStringW(kTestSection.c_str(), EncodeHexW(u"TypeStr").c_str(), u"", hex.data(), 256,
                                          docProp_.c_str()));
      raw = Qvpf::DecodeHexW(hex);
    }
    EXPECT_EQ(Qvpf::WideToUtf8(raw), ScrambleSettingValue("s3cret"));

    TestStore reader;
    InitStore(reader, description_);
    reader.SetContextValue(u"DocPropFileName", docProp_);
    reader.PrepareLoad(printer_, medium, 0);
    EXPECT_EQ(Get(reader, "TypeStr"), "s3cret");
    Qvpf::DeleteFilePath(docProp_);
  }

  // Saved settings keep the scrambled text too, and read back plain.
  ASSERT_TRUE(
      WritePerUserString(printer_, u"Favorite\\Mine", u"TypeStr", qv::Utf8ToUtf16(ScrambleSettingValue("fav0rite"))));
  TestStore reader;
  InitStore(reader, description_);
  reader.SetMedium(Qvpf::kMediumFavorite);
  EXPECT_EQ(Get(reader, "TypeStr"), "fav0rite");
}

TEST_F(PreservationTest, EncryptTextsThatDoNotUnscrambleReadEmptyAndDefaultsStayPlain) {
  TestStore store;
  InitStore(store, description_);
  store.SetMedium(Qvpf::kMediumPrinterData);
  // Nothing stored: the description default "abcd" is plain text (and would unscramble to garbage).
  EXPECT_EQ(Get(store, "TypeStr"), "abcd");
  ASSERT_TRUE(SetPrinterDataString(printer_, kTestSection, u"TypeStr", u"Q"));
  store.SetMedium(Qvpf::kMediumFavorite);
  store.SetMedium(Qvpf::kMediumPrinterData);
  EXPECT_EQ(Get(store, "TypeStr"), "");
}

TEST_F(PreservationTest, SaveAllWritesEveryValueInNameOrderReadingUnreadOnesFirst) {
  ASSERT_TRUE(SetPrinterDataString(printer_, kTestSection, u"TypeWord", u"9"));
  TestStore store;
  InitStore(store, description_);
  store.SetMedium(Qvpf::kMediumPrinterData);
  ASSERT_EQ(store.SetOptionText(nullptr, "TypeLong", "-2"), S_OK);
  store.SaveAll(printer_, Qvpf::kMediumUser);
  // A "BIT" feature has no bytes and so no text to write.
  const std::vector<std::string> names = {"TypeBool", "TypeByte", "TypeChar",  "TypeDouble", "TypeDword", "TypeFloat",
                                          "TypeLong", "TypePick", "TypeShort", "TypeStr",    "TypeWord"};
  EXPECT_EQ(store.stored, names);
  std::u16string text;
  ASSERT_TRUE(ReadPerUserString(printer_, kTestSection, u"TypeWord", text));
  EXPECT_EQ(text, u"9") << "the value of the current medium, not the zeros of the block";
  ASSERT_TRUE(ReadPerUserString(printer_, kTestSection, u"TypeShort", text));
  EXPECT_EQ(text, u"-5");
  ASSERT_TRUE(ReadPerUserString(printer_, kTestSection, u"TypeLong", text));
  EXPECT_EQ(text, u"-2");
  ASSERT_TRUE(ReadPerUserString(printer_, kTestSection, u"TypePick", text));
  EXPECT_EQ(text, u"On");
}

TEST_F(PreservationTest, PrinterDataThatCannotBeWrittenLeavesTheStoresWorkingFromTheDescription) {
  machine().SetKnob("fault.printerdata.write", "1");
  TestStore store;
  InitStore(store, description_);
  EXPECT_TRUE(CacheValue(printer_, u"FeatureDataCache_PrinterData_Ex").empty());
  EXPECT_FALSE(SetFeatureDataCacheId(printer_, kKey));
  EXPECT_EQ(store.GetDataSize(), kTypesDataSize);
  store.SetMedium(Qvpf::kMediumPrinterData);
  EXPECT_EQ(Get(store, "TypeChar"), "Hello");
  store.SaveAll(printer_, Qvpf::kMediumPrinterData);
  EXPECT_EQ(store.stored.size(), std::size(kExpected) - 1) << "every feature but the BIT one";
  EXPECT_EQ(Get(store, "TypeChar"), "Hello");
  machine().ClearKnob("fault.printerdata.write");
}

TEST_F(PreservationTest, DataBlocksMediaAndStatesAtTheirEdges) {
  TestStore store;
  ASSERT_TRUE(store.Init(&description_, printer_, "PRINTERDATA", nullptr, nullptr, false));
  LPCSTR text = nullptr;
  EXPECT_EQ(store.GetOptionText(nullptr, "TypeChar", &text), E_FAIL) << "no data block yet";
  std::vector<BYTE> block(kTypesDataSize, 0);
  EXPECT_FALSE(store.AttachData(nullptr, kTypesDataSize));
  EXPECT_FALSE(store.AttachData(block.data(), kTypesDataSize - 1));
  EXPECT_EQ(store.GetOptionText(nullptr, "TypeChar", &text), E_FAIL);
  ASSERT_TRUE(store.AttachData(block.data(), kTypesDataSize));

  // A DEVMODE's block given with the call is used instead of the store's own.
  std::vector<BYTE> other(kTypesDataSize, 0);
  ASSERT_EQ(store.SetOptionText(other.data(), "TypeBool", "True"), S_OK);
  EXPECT_EQ(other[26], 1);
  EXPECT_EQ(block[26], 0);

  ASSERT_EQ(store.SetOptionText(nullptr, "TypeWord", "5"), S_OK);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 2);
  store.SetMedium(Qvpf::kMediumFavorite);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 3);
  store.SetStates(1);
  store.SetMedium(Qvpf::kMediumFavorite);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 3) << "saved settings are read again even from the same entry";
  store.SetStates(1);
  store.PrepareLoad(printer_, Qvpf::kMediumKeep, 0);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 1);
  EXPECT_EQ(store.GetMedium(), Qvpf::kMediumFavorite);
  store.PrepareLoad(printer_, Qvpf::kMediumKeep, 8);
  EXPECT_EQ(store.GetFeatureState("TypeWord"), 3);
  EXPECT_EQ(store.GetLoadStatus(), Qvpf::kLoadStatusNone);

  EXPECT_TRUE(store.Release());
  EXPECT_FALSE(store.Release());
  EXPECT_EQ(store.GetOptionText(nullptr, "TypeWord", &text), E_FAIL);
}

TEST_F(PreservationTest, PackagesAreXoredWithTheByteKeyAndReadBackOnlyAtTheirSize) {
  TestStore store;
  InitStore(store, description_);
  const BYTE bytes[] = {0x00, 0x11, 0x22, 0xFF};
  ASSERT_TRUE(store.WritePackage(u"Pack", u"Data", bytes, sizeof bytes));
  std::vector<BYTE> raw;
  ASSERT_TRUE(GetPrinterDataBytes(printer_, u"Pack", u"Data", &raw));
  // Each byte XOR 0xA7, the scrambler's byte key.
  EXPECT_EQ(raw, (std::vector<BYTE>{0xA7, 0xB6, 0x85, 0x58}));

  BYTE back[4] = {};
  DWORD size = sizeof back;
  ASSERT_TRUE(store.ReadPackage(u"Pack", u"Data", size, back));
  EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(bytes, bytes + 4));
  DWORD wrongSize = 3;
  EXPECT_FALSE(store.ReadPackage(u"Pack", u"Data", wrongSize, back));
  EXPECT_FALSE(store.ReadPackage(u"Pack", u"Missing", size, back));
  EXPECT_FALSE(store.WritePackage(u"Pack", u"Empty", bytes, 0));
}

TEST_F(PreservationTest, PendingValuesAreAppliedAndTheMapEmptied) {
  TestStore store;
  InitStore(store, description_);
  std::map<std::u16string, std::u16string> pending = {{u"TypeWord", u"42"},
                                                      {u"TypeStr", qv::Utf8ToUtf16(ScrambleSettingValue("pw"))}};
  store.ApplyPendingValues(pending);
  EXPECT_TRUE(pending.empty());
  store.SetStates(1);
  EXPECT_EQ(Get(store, "TypeWord"), "42");
  EXPECT_EQ(Get(store, "TypeStr"), "pw");
  EXPECT_EQ(Get(store, "TypeShort"), "-5");
  EXPECT_EQ(Get(store, "TypeChar"), "Hello");

  // Without a pending value an "Encrypt" feature takes its description default, which is plain
  // text and is not unscrambled.
  std::map<std::u16string, std::u16string> wordOnly = {{u"TypeWord", u"43"}};
  store.ApplyPendingValues(wordOnly);
  store.SetStates(1);
  EXPECT_EQ(Get(store, "TypeWord"), "43");
  EXPECT_EQ(Get(store, "TypeStr"), "abcd");
}

// The whole text of a file, as its bytes.
std::string FileText(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string text(4096, '\0');
  DWORD got = 0;
  const BOOL read = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  CloseHandle(file);
  if (!read) return "<unreadable>";
  text.resize(got);
  return text;
}

TEST_F(PreservationTest, TheDocPropFileHoldsHexKeysHexValuesAndByteArraysAsTheyAre) {
  TestStore store;
  InitStore(store, description_);
  store.SetContextValue(u"DocPropFileName", docProp_);
  ASSERT_TRUE(store.WriteIniValue(kTestSection, u"TypeByte", u"0a0b0c"));
  ASSERT_TRUE(store.WriteIniValue(kTestSection, u"TypeWord", u"513"));
  // "TypeByte" and "TypeWord" as four hex digits per unit; "513" likewise; the byte array unchanged.
  EXPECT_EQ(FileText(docProp_),
            "[TestStore]\r\n"
            "00540079007000650042007900740065=0a0b0c\r\n"
            "00540079007000650057006f00720064=003500310033\r\n");
}

// The DEVMODE store's order: "*DMOrder:" texts byte by byte, a prefix first, none as the empty text,
// equal texts in description order; counts multiply the element size.
constexpr const char* kOrdered = R"(*Feature: Nine
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 9
    *Option: 0
}
*Feature: Ten
{
    *OEMDataType: OEMDM_MUST
    *DataType: WORD(3)
    *DMOrder: 10
    *Option: 0
}
*Feature: FiveA
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 5
    *Option: 0
}
*Feature: Unordered
{
    *OEMDataType: OEMDM_MUST
    *DataType: WORD
    *Option: 0
}
*Feature: FiveB
{
    *OEMDataType: OEMDM_MUST
    *DataType: DWORD
    *DMOrder: 5
    *Option: 0
}
*Feature: One
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 1
    *Option: 0
}
*Feature: OrderFirst
{
    *DMOrder: 0
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *Option: 0
}
)";

TEST_F(PreservationTest, TheDevmodeOrderSortsByOrderTextStably) {
  CountingDescription description(kOrdered);
  TestStore store;
  store.sortByDmOrder = true;
  ASSERT_TRUE(store.Init(&description, printer_, "OEMDM_MUST", nullptr, nullptr, false));
  std::map<WORD, std::string> byOffset;
  for (const auto& [name, value] : store.FeatureValues()) byOffset[value->GetOffset()] = name;
  // "OrderFirst" has its order text as its very first child.
  const std::map<WORD, std::string> expected = {{0, "Unordered"}, {2, "OrderFirst"}, {3, "One"},  {4, "Ten"},
                                                {10, "FiveA"},    {11, "FiveB"},     {15, "Nine"}};
  EXPECT_EQ(byOffset, expected);
  EXPECT_EQ(store.GetDataSize(), 16u);
  EXPECT_EQ(store.FeatureValues().at("Ten")->GetCount(), 3);

  std::vector<FeatureStoreEntry> layout;
  ASSERT_TRUE(Qvpf::CollectDevmodeStoreLayout(&description, layout));
  ASSERT_EQ(layout.size(), 7u);
  for (const FeatureStoreEntry& entry : layout) {
    const DxdNodeHandle node{0, entry.nodeIndex};
    EXPECT_EQ(byOffset.at(entry.offset), description.GetValueOf(&node));
  }
}

}  // namespace

namespace {

// TEMPORARY features whose names and defaults are plain ASCII, UTF-8 and bytes that are not UTF-8.
constexpr const char* kTemporary = "*Feature: Mode\n{\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n"
                                   "    *DefaultOption: Fast\n"
                                   "    *Option: Slow\n    *Option: Fast\n}\n"
                                   "*Feature: Label\n{\n    *OEMDataType: TEMPORARY\n    *DataType: CHAR(16)\n"
                                   "    *DefaultOption: Caf\xC3\xA9\n    *Option: Caf\xC3\xA9\n}\n"
                                   "*Feature: Raw\n{\n    *OEMDataType: TEMPORARY\n    *DataType: CHAR(16)\n"
                                   "    *DefaultOption: A\xFF\n    *Option: A\xFF\n}\n"
                                   "*Feature: Gr\xC3\xBC\x62\x65\n{\n    *OEMDataType: TEMPORARY\n"
                                   "    *DataType: CHAR(16)\n"
                                   "    *DefaultOption: x\n    *Option: x\n}\n";

TEST_F(PreservationTest, TemporaryValuesReadTheirDefaultsAsTheDescriptionSpellsThem) {
  CountingDescription description(kTemporary);
  description.SetCacheKey(kKey);
  Qvpf::CPreservation_Temp store;
  ASSERT_TRUE(store.Init(&description, printer_, "TEMPORARY", nullptr, nullptr, true));
  std::vector<BYTE> block(store.GetDataSize(), 0);
  ASSERT_TRUE(store.AttachData(block.data(), store.GetDataSize()));
  store.PrepareLoad(printer_, Qvpf::kMediumNone, 0);
  const struct {
    const char* feature;
    std::string expected;
  } cases[] = {
      {"Mode", "Fast"},
      {"Label", "Caf\xC3\xA9"},
      {"Raw", "A\xEF\xBF\xBD"},  // what is not UTF-8 reads as the replacement character
      {"Gr\xC3\xBC\x62\x65", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    LPCSTR text = nullptr;
    ASSERT_EQ(store.GetOptionText(nullptr, c.feature, &text), S_OK);
    EXPECT_EQ(std::string(text), c.expected);
    EXPECT_EQ(store.GetFeatureState(c.feature), 0) << "a default, not a stored value";
  }
  EXPECT_EQ(store.GetLoadStatus(), Qvpf::kLoadStatusDefault);
  std::string text;
  EXPECT_FALSE(store.FetchValue(Qvpf::kMediumNone, "Missing", text));
  EXPECT_FALSE(store.FetchValue(Qvpf::kMediumPrinterData, "Mode", text));
}

}  // namespace
