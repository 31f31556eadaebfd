// The settings owner over its nine stores on the sample printer: what every store kind saves where,
// where a load reads each store's values from (and that it reads them only when asked), packages
// converted after a description change, and stores that meet broken or unwritable media.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/doc_prop_file.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/preservation_devmode.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/profile.h"
#include "platform/registry/registry.h"

namespace {

using qv::test::Changes;
using qv::test::CountingDescription;
using qv::test::StoredValues;
using Qvpf::CPrinterDriverSettings;

constexpr DWORD kKey = 0x5E771;

// One text feature per store, the context features and a feature every kind leaves alone.
constexpr const char* kOnePerStore = R"(*Feature: DmValue
{
    *OEMDataType: OEMDM_MUST
    *DataType: CHAR(8)
    *DMOrder: 1
    *DefaultOption: dflt
}
*Feature: DocPropFileName
{
    *OEMDataType: OEMDM_MUST
    *DataType: CHAR(32)
    *DMOrder: 2
    *DefaultOption: none
}
*Feature: PrinterPreference
{
    *OEMDataType: OEMDM_MUST
    *DataType: CHAR(8)
    *DMOrder: 3
    *DefaultOption: False
}
*Feature: PdValue
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: DocValue
{
    *OEMDataType: EXTERNAL
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: PrnValue
{
    *OEMDataType: EXTERNAL
    *Featuretype: PRINTER_PROPERTY
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: PopValue
{
    *OEMDataType: EXTERNAL
    *Featuretype: POPUP
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: NonDevValue
{
    *OEMDataType: OEMDM
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: SettingName
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(8)
    *DefaultOption: Mine
}
*Feature: TempValue
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: OptValue
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: ComValue
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *FeatureProperty: DEVICE_COMMUNICATION
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: CoreValue
{
    *OEMDataType: OEMDM
    *GPDKeywordMap: Core
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
)";

// The one value feature of each store, by store index.
const char* const kStoreFeature[] = {"DmValue",     "PdValue",   "DocValue", "PrnValue", "PopValue",
                                     "NonDevValue", "TempValue", "OptValue", "ComValue"};

class SettingsOwnerTest : public qv::test::StorePrinterTest {
 protected:
  void SetUp() override {
    StorePrinterTest::SetUp();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
    description_.SetCacheKey(kKey);
    // The printer's identity and per-user key exist before anything is measured.
    ASSERT_TRUE(Qvpf::WritePerUserString(printer_, u"Setup", u"x", u"x"));
    ASSERT_TRUE(Qvpf::DeletePerUserValue(printer_, u"Setup", u"x"));
    ASSERT_TRUE(Qvpf::GetPerUserPrinterKeyPath(printer_, userKey_));
  }
  void TearDown() override {
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
    StorePrinterTest::TearDown();
  }

  // A settings owner with a private part of its own whose DEVMODE features are set as given.
  std::unique_ptr<CPrinterDriverSettings> Open(CDeviceDescription_PlugIn& description) {
    auto settings = std::make_unique<CPrinterDriverSettings>(&description, printer_, std::span<BYTE>());
    const DWORD size = CPrinterDriverSettings::kFeatureBytesOffset + settings->GetStore(0)->GetDataSize();
    part_.assign(size, 0);
    qv::StoreLE<DWORD>(part_.data(), size);
    settings->AttachPrivatePart(part_);
    return settings;
  }

  static std::string Get(CPrinterDriverSettings& settings, const char* feature) {
    LPCSTR text = nullptr;
    return settings.GetOption(nullptr, 0, feature, &text) == S_OK ? std::string(text) : "<E_FAIL>";
  }
  static void Set(CPrinterDriverSettings& settings, const char* feature, const char* value) {
    ASSERT_EQ(settings.SetOption(nullptr, 0, feature, value), S_OK) << feature;
  }

  // The per-user path of a section as a snapshot names it.
  std::string User(const std::string& section, const std::string& name) const {
    const std::u16string below = userKey_.substr(std::u16string(u"Software\\").size());
    return "HKCU:" + qv::Utf16ToUtf8(below) + "\\" + section + "\\" + name;
  }
  static std::string Sz(const std::string& text) { return "REG_SZ " + text; }
  static std::string Package(const std::vector<BYTE>& block) {
    std::vector<std::uint8_t> scrambled(block.size());
    int written = 0;
    Qvpf::XorByteScramble(block.data(), static_cast<int>(block.size()), scrambled.data(), &written);
    return "REG_BINARY " + qv::registry::FormatValue(REG_BINARY, scrambled);
  }
  // With no setting name to name the saved-settings entry, a store kind 5 save of a DEVMODE and a
  // non-DEVMODE value stores nothing, and the DEVMODE and OEMDM stores say why.
  void ExpectSavedSettingsRefusedForWantOfAName(CPrinterDriverSettings& settings) {
    Set(settings, "DmValue", "dm");
    Set(settings, "NonDevValue", "nd");
    const auto before = StoredValues();
    settings.SaveSettings(printer_, 5);
    EXPECT_EQ(Changes(before, StoredValues()), (std::map<std::string, std::string>{}));
    for (int store : {0, 5})
      EXPECT_EQ(settings.GetStore(store)->Problems(), std::vector<std::string>{Qvpf::kNoSettingName}) << store;
  }
  static std::vector<BYTE> Text8(const std::string& text) {
    std::vector<BYTE> bytes(8, 0);
    for (std::size_t i = 0; i < text.size() && i < 8; ++i) bytes[i] = static_cast<BYTE>(text[i]);
    return bytes;
  }

  CountingDescription description_{kOnePerStore};
  std::vector<BYTE> part_;
  std::u16string userKey_;
};

}  // namespace

namespace {

// What each store kind saves each store to, by store index 0 to 6 and then the two device-option
// stores (7: nothing).
constexpr int kSaveMedia[11][8] = {
    {7, 0, 7, 1, 7, 7, 7, 6}, {7, 7, 0, 7, 7, 0, 7, 6}, {7, 7, 1, 7, 7, 1, 7, 6}, {7, 7, 1, 7, 7, 4, 7, 6},
    {7, 7, 7, 7, 1, 7, 7, 6}, {2, 7, 7, 7, 7, 2, 7, 7}, {7, 7, 7, 7, 7, 4, 7, 7}, {7, 0, 0, 0, 0, 0, 7, 0},
    {7, 0, 0, 0, 0, 0, 7, 0}, {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 6},
};

class SaveTableTest : public SettingsOwnerTest, public ::testing::WithParamInterface<int> {};

// Each store kind writes exactly what its row of the table names: every value set to "set", one
// save, and the difference of everything the stores can reach is compared whole.
TEST_P(SaveTableTest, WritesExactlyTheValuesOfItsRow) {
  const int kind = GetParam();
  const std::u16string ini = u"C:\\Temp\\docprop.ini";
  auto settings = Open(description_);
  for (const char* feature : kStoreFeature) Set(*settings, feature, "set");
  Set(*settings, "DocPropFileName", "C:\\Temp\\docprop.ini");
  Set(*settings, "PrinterPreference", "True");
  const auto before = StoredValues(ini);
  EXPECT_TRUE(settings->SaveSettings(printer_, kind));
  auto changes = Changes(before, StoredValues(ini));
  const auto after = StoredValues(ini);

  const std::string favorite = "Favorite\\" + qv::Utf16ToUtf8(Qvpf::EncodeHexW(u"Mine"));
  std::map<std::string, std::string> expected;
  const auto* media = kSaveMedia[kind];
  if (media[0] == 2) expected[User(favorite, "DmValue")] = Sz("set");
  if (media[1] == 0) expected["PD:DriverSettings\\PackageData_DriverSettings_Ex"] = Package(Text8("set"));
  for (int store : {2, 3, 4, 5}) {
    const std::string section = store == 5 ? "NonDev" : "UserInfo";
    const std::string feature = kStoreFeature[store];
    switch (media[store]) {
      case 0: expected["PD:" + section + "\\" + feature] = Sz("set"); break;
      case 1: expected[User(section, feature)] = Sz("set"); break;
      case 2: expected[User(favorite, feature)] = Sz("set"); break;
      case 4:
        expected["INI:[NonDev]" + qv::Utf16ToUtf8(Qvpf::EncodeHexW(qv::Utf8ToUtf16(feature)))] =
            qv::Utf16ToUtf8(Qvpf::EncodeHexW(u"set"));
        break;
    }
  }
  for (const std::string name : {"DeviceOptions", "DeviceCommunication"}) {
    const std::string section = "DriverSettings\\" + name;
    const std::string package = "PackageData_" + name + "_Ex";
    const bool printerData = media[7] == 0 || (media[7] == 6 && (kind == 0 || kind == 10));
    if (printerData) {
      expected["PD:" + section + "\\" + package] = Package(Text8("set"));
      expected["PD:" + section + "\\UpdateTime"] = "<time>";
    }
    if (media[7] == 6) {
      expected[User(section, package)] = Package(Text8("set"));
      expected[User(section, "UpdateTime")] = "<time>";
      // The per-user copy names its layout as printer data does.
      for (const std::string& copied :
           std::vector<std::string>{std::string("FeatureDataCache_ID"), name + "FeatureKeywordCache_Ex",
                                    "FeatureDataCache_User" + name + "_Ex"})
        expected[User(section, copied)] = after.at("PD:" + copied);
    }
  }
  for (auto& [key, value] : changes) {
    if (key.size() > 11 && key.substr(key.size() - 11) == "\\UpdateTime") {
      EXPECT_EQ(value.rfind("REG_BINARY ", 0), 0u) << key;
      EXPECT_EQ(value.size(), std::string("REG_BINARY ").size() + 32) << key;
      value = "<time>";
    }
  }
  EXPECT_EQ(changes, expected) << "store kind " << kind;
}

INSTANTIATE_TEST_SUITE_P(EveryStoreKind, SaveTableTest, ::testing::Range(0, 11));

// What each store kind loads each store from (9: the medium the store had, here the one it was
// made with).
constexpr int kLoadMedia[11][8] = {
    {7, 0, 1, 1, 1, 7, 7, 6}, {7, 0, 0, 1, 1, 0, 7, 6}, {7, 0, 1, 1, 1, 1, 7, 6}, {7, 0, 1, 1, 1, 4, 7, 6},
    {7, 0, 1, 1, 1, 4, 7, 6}, {2, 7, 7, 7, 7, 2, 7, 7}, {9, 9, 9, 9, 9, 4, 9, 9}, {7, 8, 8, 8, 8, 8, 7, 8},
    {7, 0, 0, 0, 0, 0, 7, 0}, {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7},
};

class LoadTableTest : public SettingsOwnerTest, public ::testing::WithParamInterface<int> {
 protected:
  std::unique_ptr<CPrinterDriverSettings> OpenForLoad() {
    auto settings = Open(description_);
    Set(*settings, "DmValue", "dm");
    Set(*settings, "DocPropFileName", "C:\\Temp\\docprop.ini");
    Set(*settings, "PrinterPreference", "True");
    return settings;
  }
  // Puts a marker of its own on every medium after the load, then expects each store's value from
  // the medium `media` names for it (7: none).
  void ExpectValuesFrom(CPrinterDriverSettings& settings, const int (&media)[8], const std::string& trace);
};

// A load only says where values come from: every value is unread after it, and a value put on a
// medium after the load is the one a get then finds. Each medium holds its own marker.
TEST_P(LoadTableTest, ReadsEachValueOnFirstUseFromTheMediumOfItsRow) {
  const int kind = GetParam();
  auto settings = OpenForLoad();
  EXPECT_TRUE(settings->LoadSettings(printer_, kind));
  for (int store = 1; store < CPrinterDriverSettings::kStoreCount; ++store)
    EXPECT_EQ(settings->GetFeatureState(store, kStoreFeature[store]), 3) << kStoreFeature[store];
  // On fresh stores "keep the medium" (9) keeps none.
  int media[8];
  for (int i = 0; i < 8; ++i) media[i] = kLoadMedia[kind][i] == 9 ? 7 : kLoadMedia[kind][i];
  ExpectValuesFrom(*settings, media, "kind " + std::to_string(kind));
}

// Kind 6 keeps the medium of the load before it for every store but the OEMDM one (doc-property
// file): after kind 1, the others still read from kind 1's media.
TEST_F(LoadTableTest, KindSixKeepsTheMediaOfTheLoadBefore) {
  auto settings = OpenForLoad();
  EXPECT_TRUE(settings->LoadSettings(printer_, 1));
  EXPECT_TRUE(settings->LoadSettings(printer_, 6));
  int media[8];
  for (int i = 0; i < 8; ++i) media[i] = kLoadMedia[1][i];
  media[5] = 4;
  ExpectValuesFrom(*settings, media, "kind 1 then 6");
}

void LoadTableTest::ExpectValuesFrom(CPrinterDriverSettings& settings, const int (&media)[8],
                                     const std::string& trace) {
  const std::u16string ini = u"C:\\Temp\\docprop.ini";
  const std::u16string favorite = Qvpf::MakeFavoriteSubKey(u"Mine");
  const struct {
    int store;
    const char16_t* section;
  } places[] = {{0, nullptr},
                {1, u"DriverSettings"},
                {2, u"UserInfo"},
                {3, u"UserInfo"},
                {4, u"UserInfo"},
                {5, u"NonDev"},
                {6, nullptr},
                {7, u"DriverSettings\\DeviceOptions"},
                {8, u"DriverSettings\\DeviceCommunication"}};
  for (const auto& place : places) {
    const std::u16string name = qv::Utf8ToUtf16(kStoreFeature[place.store]);
    if (place.section) {
      ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, place.section, name, u"pd"));
      ASSERT_TRUE(Qvpf::WritePerUserString(printer_, place.section, name, u"usr"));
    }
    ASSERT_TRUE(Qvpf::WritePerUserString(printer_, favorite, name, u"fav"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"NonDev", Qvpf::EncodeHexW(name).c_str(), Qvpf::EncodeHexW(u"ini").c_str(),
                                           ini.c_str()));
  }

  for (int store = 0; store < CPrinterDriverSettings::kStoreCount; ++store) {
    const int medium = media[store < 7 ? store : 7];
    std::string want;
    switch (medium) {
      case 0: want = store == 3 || store == 4 ? "" : "pd"; break;  // those two never read printer data
      case 1: want = "usr"; break;
      case 2: want = "fav"; break;
      case 4: want = "ini"; break;
      case 6: want = "pd"; break;  // no time stamps: the printer-data copy counts
      case 8: want = "dflt"; break;
      default: want = store == 0 ? "dm" : store == 6 ? "dflt" : ""; break;
    }
    EXPECT_EQ(Get(settings, kStoreFeature[store]), want) << "store " << store << ", " << trace;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStoreKind, LoadTableTest, ::testing::Range(0, 11));

}  // namespace

namespace {

constexpr DWORD kOldKey = 0x1001;
constexpr DWORD kNewKey = 0x1002;

constexpr const char* kBeforeUpgrade = R"(*Feature: Keep
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: OldName
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: Removed
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: Keep2
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: Gone2
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: UserText
{
    *OEMDataType: EXTERNAL
    *Featuretype: PRINTER_PROPERTY
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
)";

// One feature added (first, so every old slot moves), one renamed, one removed; the same in the
// device-option store.
constexpr const char* kAfterUpgrade = R"(*Feature: Added
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: fresh
}
*Feature: Keep
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: NewName
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: Keep2
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
*Feature: Added2
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: fresh2
}
*Feature: UserText
{
    *OEMDataType: EXTERNAL
    *Featuretype: PRINTER_PROPERTY
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
)";

class UpgradeTest : public SettingsOwnerTest {
 protected:
  // The printer as the older description left it: every value set and saved (kind 0: printer
  // data, per user and both copies of the device options).
  void SaveUnderTheOldDescription() {
    auto settings = Open(before_);
    settings->LoadSettings(printer_, 0);
    Set(*settings, "Keep", "kept");
    Set(*settings, "OldName", "old");
    Set(*settings, "Removed", "gone");
    Set(*settings, "Keep2", "kept2");
    Set(*settings, "Gone2", "gone2");
    Set(*settings, "UserText", "u");
    settings->SaveSettings(printer_, 0);
    for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
      EXPECT_TRUE(settings->GetStore(i)->Problems().empty()) << i;
  }

  CountingDescription before_{kBeforeUpgrade};
  CountingDescription after_{kAfterUpgrade};

  void SetUp() override {
    SettingsOwnerTest::SetUp();
    before_.SetCacheKey(kOldKey);
    after_.SetCacheKey(kNewKey);
  }
};

// Values move by feature name into the new layout, in printer data and per user; the renamed and
// the added feature start from their defaults; the older forms are removed; nothing else changes.
TEST_F(UpgradeTest, PackagesMigrateByNameAndNothingElseChanges) {
  SaveUnderTheOldDescription();
  // Older forms a driver before the current one left behind.
  const std::vector<BYTE> junk = {1, 2, 3};
  ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, u"DriverSettings", u"PackageData_DriverSettings", junk));
  ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, u"", u"FeatureDataCache_PrinterData", junk));
  ASSERT_TRUE(Qvpf::SetPrinterDataMultiSz(printer_, u"", u"DriverSettingsFeatureKeywordCache", {u"x"}));
  ASSERT_TRUE(
      Qvpf::SetPrinterDataBytes(printer_, u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions", junk));
  ASSERT_TRUE(Qvpf::WritePerUserBinary(printer_, u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions", junk));
  const auto before = StoredValues();

  auto settings = Open(after_);
  const auto changes = Changes(before, StoredValues());
  for (const std::string& gone : std::vector<std::string>{
           std::string("PD:DriverSettings\\PackageData_DriverSettings"), std::string("PD:FeatureDataCache_PrinterData"),
           "PD:DriverSettingsFeatureKeywordCache", "PD:DriverSettings\\DeviceOptions\\PackageData_DeviceOptions",
           User("DriverSettings\\DeviceOptions", "PackageData_DeviceOptions")}) {
    ASSERT_TRUE(changes.count(gone)) << gone;
    EXPECT_EQ(changes.at(gone), "<deleted>") << gone;
  }
  // Only layouts, their identity, the converted packages and the older forms change.
  for (const auto& [key, value] : changes) {
    const std::string name = key.substr(key.find_last_of("\\:") + 1);
    const bool layout =
        name.rfind("FeatureDataCache_", 0) == 0 || name.find("FeatureKeywordCache") != std::string::npos;
    const bool package = name.rfind("PackageData_", 0) == 0;
    EXPECT_TRUE(layout || package) << key << " = " << value;
  }

  settings->LoadSettings(printer_, 0);
  const std::map<std::string, std::string> expected = {
      {"Added", "fresh"}, {"Keep", "kept"},     {"NewName", "dflt"},   {"OldName", "<E_FAIL>"}, {"Removed", "<E_FAIL>"},
      {"Keep2", "kept2"}, {"Added2", "fresh2"}, {"Gone2", "<E_FAIL>"}, {"UserText", "u"}};
  for (const auto& [feature, value] : expected) EXPECT_EQ(Get(*settings, feature.c_str()), value) << feature;
  // Read from the converted package, not rebuilt from text values and defaults.
  EXPECT_EQ(settings->GetFeatureState(1, "Keep"), 1);
  EXPECT_EQ(settings->GetFeatureState(7, "Keep2"), 1);

  // The per-user copy was converted too: it holds the new layout with the old value by name.
  std::vector<BYTE> user;
  ASSERT_TRUE(
      Qvpf::ReadPerUserBinaryList(printer_, u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex", user));
  ASSERT_EQ(user.size(), 16u);
  std::vector<BYTE> plain(16);
  int written = 0;
  Qvpf::XorByteScramble(user.data(), 16, plain.data(), &written);
  std::vector<BYTE> want = Text8("kept2");
  const std::vector<BYTE> added = Text8("fresh2");
  want.insert(want.end(), added.begin(), added.end());
  EXPECT_EQ(plain, want);
  for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
    EXPECT_EQ(settings->GetStore(i)->Problems(), std::vector<std::string>{}) << i;
}

// Saved under the old description, then opened under the new one: one device option saved (kind 0,
// or the driver's upgrade, kind 8, loading and saving every store), and opened again under the old
// description: Gone2, which the new description lacks, then reads `gone2Back`.
class DescriptionChangeTest : public UpgradeTest {
 protected:
  void SaveAcrossTheChange(bool upgraded, const char* gone2Back) {
    const int kind = upgraded ? 8 : 0;
    SaveUnderTheOldDescription();
    {
      auto settings = Open(after_);
      EXPECT_EQ(settings->GetStore(7)->HeldSettings().count("Gone2"), 1u);
      settings->LoadSettings(printer_, kind);
      // A load alone drops nothing: the setting is still stored.
      EXPECT_TRUE(settings->IsSettingHeld("Gone2"));
      Set(*settings, "Keep2", "k3");
      EXPECT_TRUE(settings->SaveSettings(printer_, kind));
      EXPECT_EQ(settings->IsSettingHeld("Gone2"), !upgraded);
      EXPECT_EQ(settings->SettingsOfMissingFeatures().count("Gone2"), upgraded ? 0u : 1u);
    }
    // The old description again.
    auto settings = Open(before_);
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "Gone2"), gone2Back);
    EXPECT_EQ(Get(*settings, "Keep2"), "k3");
    // Gone2 is held no more; the new description's own Added2 is held in turn.
    EXPECT_EQ(settings->GetStore(7)->HeldSettings(), std::set<std::string>{"Added2"});
    for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
      EXPECT_EQ(settings->GetStore(i)->Problems(), std::vector<std::string>{}) << i;
  }
};

// A layout change alone (the description edited where it is installed, or a new one copied in):
// the setting of the feature it lost is held through a save of the other options and comes back.
TEST_F(DescriptionChangeTest, AChangedDescriptionHoldsTheSettingOfALostFeature) { SaveAcrossTheChange(false, "gone2"); }

// The driver's upgrade drops the settings the new description lacks.
TEST_F(DescriptionChangeTest, TheDriversUpgradeDropsTheSettingOfALostFeature) { SaveAcrossTheChange(true, "dflt"); }

// A device option whose feature "Tray" is a choice among options (held as the option's number).
std::string TrayDescription(const char* options) {
  return std::string("*Feature: Keep2\n{\n    *OEMDataType: EXTERNAL_PRINTERDATA\n    *DataType: CHAR(8)\n"
                     "    *DefaultOption: dflt\n}\n") +
         (*options ? std::string("*Feature: Tray\n{\n    *OEMDataType: EXTERNAL_PRINTERDATA\n    *InputType: PickOne\n"
                                 "    *DataType: WORD\n    *DefaultOption: Upper\n") +
                         options + "}\n"
                   : std::string());
}

// The held choice of a lost feature (stored after another feature's bytes, not at the block's
// start) comes back when the returning feature offers its option again; when the option is gone the
// default stays and the store names the setting it could not use.
TEST_F(SettingsOwnerTest, AHeldChoiceComesBackOnlyWhenTheReturningFeatureOffersIt) {
  struct Case {
    const char* returningOptions;
    const char* expected;
    bool refused;
  };
  const Case cases[] = {
      {"    *Option: Upper\n    *Option: Lower\n    *Option: Manual\n", "Manual", false},
      {"    *Option: Upper\n    *Option: Lower\n", "Upper", true},
  };
  DWORD cacheKey = 0x2001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returningOptions);
    CountingDescription withTray{TrayDescription("    *Option: Upper\n    *Option: Lower\n    *Option: Manual\n")};
    CountingDescription without{TrayDescription("")};
    CountingDescription returning{TrayDescription(c.returningOptions)};
    withTray.SetCacheKey(cacheKey++);
    without.SetCacheKey(cacheKey++);
    returning.SetCacheKey(cacheKey++);
    {
      auto settings = Open(withTray);
      settings->LoadSettings(printer_, 0);
      Set(*settings, "Tray", "Manual");
      settings->SaveSettings(printer_, 0);
    }
    {
      auto settings = Open(without);
      settings->LoadSettings(printer_, 0);
      Set(*settings, "Keep2", "k2");
      settings->SaveSettings(printer_, 0);
      ASSERT_TRUE(settings->IsSettingHeld("Tray"));
    }
    auto settings = Open(returning);
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "Tray"), c.expected);
    EXPECT_EQ(Get(*settings, "Keep2"), "k2");
    const auto& problems = settings->GetStore(7)->Problems();
    ASSERT_EQ(problems.size(), c.refused ? 1u : 0u);
    if (c.refused) EXPECT_NE(problems[0].find("\"Tray\" could not be used"), std::string::npos) << problems[0];
  }
}

// A keyword cache that does not name the old records cannot be converted: the store says so, and
// the package of the older layout is not read as the new one (its bytes would land in the wrong
// features); the device options, converted as usual, and every other value are unaffected.
TEST_F(UpgradeTest, AGarbageKeywordCacheGivesDefaultsAndSaysSo) {
  SaveUnderTheOldDescription();
  ASSERT_TRUE(
      Qvpf::SetPrinterDataMultiSz(printer_, u"", u"DriverSettingsFeatureKeywordCache_Ex", {u"\x01garbage", u"%%%"}));
  auto settings = Open(after_);
  const auto& problems = settings->GetStore(1)->Problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("keyword cache"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("could not be converted"), std::string::npos) << problems[1];
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "Added"), "fresh");
  EXPECT_EQ(Get(*settings, "Keep"), "dflt");
  EXPECT_EQ(Get(*settings, "NewName"), "dflt");
  EXPECT_EQ(Get(*settings, "Keep2"), "kept2");
  EXPECT_EQ(Get(*settings, "UserText"), "u");
}

// A package of another size than the layout is not used: values come from their text values and
// defaults, the store says so, and the stored package stays as it was until a save replaces it.
TEST_F(SettingsOwnerTest, APackageOfTheWrongSizeIsNotUsedAndSaysSo) {
  { auto first = Open(description_); }  // the layout caches and identity exist
  const std::vector<BYTE> shortPackage = {0x11, 0x22, 0x33};
  ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, u"DriverSettings", u"PackageData_DriverSettings_Ex", shortPackage));
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"DriverSettings", u"PdValue", u"txt"));
  ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex",
                                        shortPackage));
  auto settings = Open(description_);
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "PdValue"), "txt");
  EXPECT_EQ(Get(*settings, "OptValue"), "dflt");
  for (int store : {1, 7}) {
    const auto& problems = settings->GetStore(store)->Problems();
    ASSERT_EQ(problems.size(), 1u) << store;
    EXPECT_NE(problems[0].find("holds 3 bytes, the layout needs 8"), std::string::npos) << problems[0];
  }
  std::vector<BYTE> stored;
  ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, u"DriverSettings", u"PackageData_DriverSettings_Ex", &stored));
  EXPECT_EQ(stored, shortPackage);
}

// A package that cannot be read is tried once per load: uses of other stores' features do not touch
// it, many uses of the store's own features note the problem once, a package another owner writes
// meanwhile is read at the next load, and after the store's own save its new package is read.
TEST_F(SettingsOwnerTest, AnUnreadablePackageIsTriedOncePerLoadOrSave) {
  struct Case {
    int store;
    const char* feature;
    const char16_t* section;
    const char16_t* name;
    const char* laterFeature;  // of a store asked after this one
  };
  const Case cases[] = {
      {1, "PdValue", u"DriverSettings", u"PackageData_DriverSettings_Ex", "OptValue"},
      {7, "OptValue", u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex", "ComValue"},
  };
  { auto first = Open(description_); }  // the layout caches and identity exist
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    const std::vector<BYTE> shortPackage = {0x11, 0x22, 0x33};
    ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, c.section, c.name, shortPackage));
    auto settings = Open(description_);
    settings->LoadSettings(printer_, 0);
    const Qvpf::CPreservation& store = *settings->GetStore(c.store);
    EXPECT_EQ(Get(*settings, c.laterFeature), "dflt");
    EXPECT_EQ(store.ProblemCount(), 0u);
    for (int use = 0; use < 3; ++use) EXPECT_EQ(Get(*settings, c.feature), "dflt");
    EXPECT_EQ(store.ProblemCount(), 1u);

    {
      auto other = Open(description_);
      other->LoadSettings(printer_, 0);
      Set(*other, c.feature, "theirs");
      other->SaveSettings(printer_, 0);
    }
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, c.feature), "theirs");

    ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, c.section, c.name, shortPackage));
    auto saver = Open(description_);
    saver->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*saver, c.feature), "dflt");
    Set(*saver, c.feature, "mine");
    saver->SaveSettings(printer_, 0);
    std::vector<BYTE> stored;
    ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, c.section, c.name, &stored));
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_EQ(Get(*saver, c.feature), "mine");
    EXPECT_EQ(saver->GetStore(c.store)->ProblemCount(), 1u);
    Qvpf::DeletePrinterDataValue(printer_, c.section, c.name);
  }
}

// A save that no load came before (the stores' medium is still "nothing") reads each value from
// the medium it saves to first: nothing stored is replaced by the untouched bytes of a block.
TEST_F(SettingsOwnerTest, SavingBeforeAnyLoadKeepsWhatTheMediaHold) {
  {
    auto settings = Open(description_);
    settings->LoadSettings(printer_, 0);
    for (const char* feature : kStoreFeature) Set(*settings, feature, "kept");
    settings->SaveSettings(printer_, 7);
    settings->SaveSettings(printer_, 0);
  }
  const auto before = StoredValues();
  auto settings = Open(description_);
  for (int kind : {7, 0, 2}) {
    settings->SaveSettings(printer_, kind);
    // Kind 2 copies the user-information values per user, as the printer data gave them.
    for (const auto& [key, value] : Changes(before, StoredValues())) {
      EXPECT_FALSE(before.count(key)) << "kind " << kind << ": " << key << " became " << value;
      EXPECT_EQ(value, "REG_SZ kept") << key;
    }
  }
  for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
    EXPECT_EQ(settings->GetStore(i)->Problems(), std::vector<std::string>{}) << i;
}

// Printer data that cannot be written during an upgrade: the identity of the new layout is not
// written, so the converted values are not written either (under the old identity they would be
// read as the old layout). They are what this process reads, the old package is never read as the
// new layout (here every slot moved), and the next process converts it again.
TEST_F(UpgradeTest, ConvertedValuesStayInMemoryWhenTheIdentityCannotBeWritten) {
  SaveUnderTheOldDescription();
  const std::map<std::string, std::string> expected = {
      {"Added", "fresh"}, {"Keep", "kept"}, {"NewName", "dflt"}, {"Keep2", "kept2"}, {"Added2", "fresh2"}};
  machine().SetKnob("fault.printerdata.write", "1");
  {
    auto settings = Open(after_);
    const auto& problems = settings->GetStore(1)->Problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.back().find("could not write the printer's layout identity"), std::string::npos)
        << problems.back();
    for (int kind : {0, 2}) {
      settings->LoadSettings(printer_, kind);
      for (const auto& [feature, value] : expected) EXPECT_EQ(Get(*settings, feature.c_str()), value) << feature;
    }
  }
  machine().ClearKnob("fault.printerdata.write");
  auto settings = Open(after_);
  settings->LoadSettings(printer_, 0);
  for (const auto& [feature, value] : expected) EXPECT_EQ(Get(*settings, feature.c_str()), value) << feature;
  EXPECT_EQ(settings->GetFeatureState(1, "Keep"), 1);
  for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
    EXPECT_EQ(settings->GetStore(i)->Problems(), std::vector<std::string>{}) << i;
}

// A per-user keyword cache with garbage: the per-user copy cannot be converted. It is the user's
// only copy, so it stays as it is and is not read as the new layout; the store says so, and the
// printer-data copy, converted as usual, gives the values.
TEST_F(UpgradeTest, APerUserCopyThatCannotBeConvertedIsKeptAndNotUsed) {
  SaveUnderTheOldDescription();
  const std::u16string section = u"DriverSettings\\DeviceOptions";
  ASSERT_TRUE(Qvpf::WritePerUserMultiString(printer_, section, u"DeviceOptionsFeatureKeywordCache_Ex",
                                            {u"\x01garbage", u"%%%", u"?"}));
  std::vector<BYTE> before;
  ASSERT_TRUE(Qvpf::ReadPerUserBinaryList(printer_, section, u"PackageData_DeviceOptions_Ex", before));
  auto settings = Open(after_);
  const auto& problems = settings->GetStore(7)->Problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("per-user keyword cache"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("left as it is and not used"), std::string::npos) << problems[1];
  std::vector<BYTE> after;
  ASSERT_TRUE(Qvpf::ReadPerUserBinaryList(printer_, section, u"PackageData_DeviceOptions_Ex", after));
  EXPECT_EQ(after, before);
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "Keep2"), "kept2");
  EXPECT_EQ(Get(*settings, "Added2"), "fresh2");
}

// An old package that could not be converted is deleted only when it has the new layout's size
// (it would be read as the new layout); one of another size stays, unused.
TEST_F(UpgradeTest, AnUnconvertedPackageIsDeletedOnlyWhenItWouldPassForTheNewLayout) {
  SaveUnderTheOldDescription();
  // Old device options: Keep2, Gone2 (16 bytes); new: Keep2, Added2 (16 bytes). Old printer-data
  // package: 24 bytes, made 16 here so that it cannot pass for the new layout's 24.
  ASSERT_TRUE(Qvpf::SetPrinterDataMultiSz(printer_, u"", u"DriverSettingsFeatureKeywordCache_Ex", {u"\x01garbage"}));
  ASSERT_TRUE(Qvpf::SetPrinterDataMultiSz(printer_, u"", u"DeviceOptionsFeatureKeywordCache_Ex", {u"\x01garbage"}));
  const std::vector<BYTE> odd(16, 0x5A);
  ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, u"DriverSettings", u"PackageData_DriverSettings_Ex", odd));
  auto settings = Open(after_);
  std::vector<BYTE> stored;
  ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, u"DriverSettings", u"PackageData_DriverSettings_Ex", &stored));
  EXPECT_EQ(stored, odd);
  EXPECT_NE(settings->GetStore(1)->Problems().back().find("left as it is and not used"), std::string::npos);
  EXPECT_FALSE(
      Qvpf::GetPrinterDataBytes(printer_, u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex", &stored));
  EXPECT_NE(settings->GetStore(7)->Problems().back().find("its values are dropped"), std::string::npos);
}

// Printer data that cannot be written: the user-information and OEMDM stores say which text they
// could not write, and nothing stored changes.
TEST_F(SettingsOwnerTest, TextsThatCannotBeWrittenAreReported) {
  auto settings = Open(description_);
  settings->LoadSettings(printer_, 1);
  Set(*settings, "DocValue", "doc");
  Set(*settings, "NonDevValue", "nd");
  const auto before = StoredValues();
  machine().SetKnob("fault.printerdata.write", "1");
  EXPECT_TRUE(settings->SaveSettings(printer_, 1));
  machine().ClearKnob("fault.printerdata.write");
  // (The device options are kept per user, as always with this kind.)
  for (const auto& [key, value] : Changes(before, StoredValues()))
    EXPECT_NE(key.rfind("PD:", 0), 0u) << key << " = " << value;
  const struct {
    int store;
    const char* problem;
  } cases[] = {{2, "could not write printer data UserInfo\\DocValue"},
               {5, "could not write printer data NonDev\\NonDevValue"}};
  for (const auto& c : cases) {
    const auto& problems = settings->GetStore(c.store)->Problems();
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end()) << c.problem;
  }
}

// Store kind 5 saves to the saved-settings entry that "SettingName" names: without one the DEVMODE
// and OEMDM stores save nothing and say so, rather than report a save they did not make.
TEST_F(SettingsOwnerTest, SavedSettingsWithoutASettingNameAreReported) {
  CountingDescription unnamed{std::string(kOnePerStore)
                                  .replace(std::string(kOnePerStore).find("*Feature: SettingName"),
                                           std::string("*Feature: SettingName").size(), "*Feature: OtherName")};
  unnamed.SetCacheKey(kKey + 1);
  auto settings = Open(unnamed);
  settings->LoadSettings(printer_, 5);
  ExpectSavedSettingsRefusedForWantOfAName(*settings);
}

}  // namespace

namespace {

// Feature data travels as lower-case hexadecimal text in the first store that holds the feature;
// reading it back reports the size it needs when the buffer is short.
TEST_F(SettingsOwnerTest, FeatureDataIsKeptAsHexadecimalText) {
  auto settings = Open(description_);
  const BYTE bytes[] = {0xAB, 0x01, 0xF0};
  ASSERT_EQ(settings->SetFeatureData("TempValue", bytes, sizeof bytes), S_OK);
  EXPECT_EQ(Get(*settings, "TempValue"), "ab01f0");
  BYTE read[3] = {};
  DWORD size = 2;
  EXPECT_EQ(settings->GetFeatureData("TempValue", read, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 3u);
  size = sizeof read;
  ASSERT_EQ(settings->GetFeatureData("TempValue", read, &size), S_OK);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::vector<BYTE>(read, read + 3), std::vector<BYTE>(bytes, bytes + 3));
  EXPECT_EQ(settings->SetFeatureData("NoSuchFeature", bytes, sizeof bytes), E_FAIL);
  EXPECT_EQ(settings->GetFeatureData("NoSuchFeature", read, &size), E_FAIL);
  // A core driver's feature is in no store.
  EXPECT_EQ(settings->GetFeatureData("CoreValue", read, &size), E_FAIL);
}

// A private part is read only inside the bytes its holder has, whatever its size word claims; one
// too short for the features leaves the DEVMODE store with no part (not the one it had before).
TEST_F(SettingsOwnerTest, APrivatePartIsReadOnlyInsideTheBytesItsHolderHas) {
  auto settings = Open(description_);
  const std::size_t full = part_.size();
  for (const std::size_t held : {full, full - 1, std::size_t{CPrinterDriverSettings::kFeatureBytesOffset},
                                 std::size_t{3}, full}) {
    SCOPED_TRACE(held);
    // Exactly the bytes held, each a text character, so that a read runs to the end of every slot;
    // the size word claims the whole part.
    std::vector<BYTE> part(held, 'A');
    if (held >= sizeof(DWORD)) qv::StoreLE<DWORD>(part.data(), static_cast<DWORD>(full));
    settings->AttachPrivatePart(part);
    for (const char* feature : {"DmValue", "DocPropFileName", "PrinterPreference"}) {
      const std::string text = Get(*settings, feature);
      // "AAA..." names no file of the temporary folder: the doc-property file name reads as none.
      if (held == full) EXPECT_EQ(text.substr(0, 1), std::string(feature) == "DocPropFileName" ? "" : "A") << feature;
      else EXPECT_EQ(text, "<E_FAIL>") << feature;
    }
  }
}

// A setting name that was cleared names no saved-settings entry: nothing lands in the "Favorite"
// key itself, where no entry would ever find it.
TEST_F(SettingsOwnerTest, AnEmptySettingNameNamesNoSavedSetting) {
  auto settings = Open(description_);
  settings->LoadSettings(printer_, 5);
  Set(*settings, "SettingName", "");
  ExpectSavedSettingsRefusedForWantOfAName(*settings);
}

// The doc-property file name in a DEVMODE is a path every reader uses: the stores answer it only
// when it names a file of the temporary folder, so no reader (the model, the OEMDM store's
// doc-property values, the security-marking block) ever gets another, and nothing is written there.
TEST_F(SettingsOwnerTest, TheDocPropFileNameIsAnsweredOnlyAsAFileOfTheTemporaryFolder) {
  const struct {
    const char* stored;
    const char* answered;
  } cases[] = {
      {"C:\\Temp\\doc.ini", "C:\\Temp\\doc.ini"},
      {"c:\\temp\\doc.ini", "c:\\temp\\doc.ini"},
      {"", ""},
      {"C:\\Users\\mine.ini", ""},
      {"C:\\Temp\\..\\Users\\mine.ini", ""},
      {"mine.ini", ""},
      {"C:\\Temp\\CON", ""},
      {"C:\\Temp\\\xff\xfe.ini", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto settings = Open(description_);
    Set(*settings, "DocPropFileName", c.stored);
    EXPECT_EQ(Get(*settings, "DocPropFileName"), c.answered);
    // A save hands the name to the OEMDM store, which keeps its doc-property values in that file.
    settings->SaveSettings(printer_, 0);
    std::u16string used;
    settings->GetStore(CPrinterDriverSettings::kOemdmStore)->GetContextValue(u"DocPropFileName", used);
    EXPECT_EQ(used, qv::Utf8ToUtf16(c.answered));
  }
}

// A save that keeps the OEMDM store's values in the doc-property file, with a DEVMODE that names no
// usable file, makes a fresh file of the temporary folder, names it in the DEVMODE and keeps the
// values there: a later load through that DEVMODE reads them back. Each save kind that does so.
TEST_F(SettingsOwnerTest, ASaveToTheDocPropFileWithoutOneNamesAFreshFileAndKeepsTheValues) {
  CreateDirectoryW(u"C:\\Users", nullptr);
  for (const int kind : {3, 6}) {
    for (const char* named : {"", "C:\\Users\\mine.ini"}) {
      SCOPED_TRACE(std::to_string(kind) + " named \"" + named + "\"");
      auto settings = Open(description_);
      Set(*settings, "DocPropFileName", named);
      Set(*settings, "NonDevValue", "nd");
      settings->SaveSettings(printer_, kind);
      EXPECT_TRUE(settings->GetStore(CPrinterDriverSettings::kOemdmStore)->Problems().empty());
      const std::string file = Get(*settings, "DocPropFileName");
      EXPECT_FALSE(Qvpf::PathExists(u"C:\\Users\\mine.ini")) << "nothing written where the DEVMODE pointed";
      EXPECT_EQ(file.rfind("C:\\Temp\\qv", 0), 0u) << file;
      EXPECT_TRUE(Qvpf::PathExists(qv::Utf8ToUtf16(file))) << file;
      // Listed, so that a later sheet removes it once it is stale.
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Qvpf::CDocPropFile(printer_).ListKey().c_str(), 0, KEY_READ, &key),
                ERROR_SUCCESS);
      EXPECT_EQ(RegQueryValueExW(key, qv::Utf8ToUtf16(file).c_str(), nullptr, nullptr, nullptr, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);

      // The same DEVMODE part, read by another owner that loads from the file.
      auto reader = std::make_unique<CPrinterDriverSettings>(&description_, printer_, std::span<BYTE>());
      std::vector<BYTE> copy = part_;
      reader->AttachPrivatePart(copy);
      reader->LoadSettings(printer_, 6);
      EXPECT_EQ(Get(*reader, "NonDevValue"), "nd");
      Qvpf::DeleteFilePath(qv::Utf8ToUtf16(file));
    }
  }
}

}  // namespace

