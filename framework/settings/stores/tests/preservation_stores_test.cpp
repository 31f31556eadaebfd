// The concrete stores where they differ from the base: the device-option stores' tray names, time
// stamps and per-user copies, and the OEMDM store's special-pages value and per-user preference.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/scrambler.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/preservation_user_driver_settings.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "framework/settings/stores/tests/store_test_support.h"

namespace {

using qv::test::CountingDescription;
using Qvpf::CPrinterDriverSettings;

class StoresTest : public qv::test::StorePrinterTest {
 protected:
  void SetUp() override {
    StorePrinterTest::SetUp();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
  }
  void TearDown() override {
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
    StorePrinterTest::TearDown();
  }
  std::unique_ptr<CPrinterDriverSettings> Open(const std::string& text, DWORD key = 0x77) {
    descriptions_.push_back(std::make_unique<CountingDescription>(text));
    descriptions_.back()->SetCacheKey(key);
    return std::make_unique<CPrinterDriverSettings>(descriptions_.back().get(), printer_, std::span<BYTE>());
  }
  static std::string Get(CPrinterDriverSettings& settings, const char* feature) {
    LPCSTR text = nullptr;
    return settings.GetOption(nullptr, 0, feature, &text) == S_OK ? std::string(text) : "<E_FAIL>";
  }

  std::vector<std::unique_ptr<CountingDescription>> descriptions_;
};

std::string TrayDescription(const char* modelId) {
  return std::string("*ModelID: ") + modelId + R"(
*Feature: TrayComposition
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *InputType: PickOne
    *DataType: BYTE
    *DefaultOption: Standard
    *Option: Standard
    *Option: 4TrayHC
}
*Feature: PaperSize_Tray3
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
)";
}

// On devices of device-code groups 1 and 2 a tray feature's value in "DriverSettings" is kept under
// the device's tray number; the store's own section always uses the feature's name.
TEST_F(StoresTest, TrayValuesInDriverSettingsAreLookedUpUnderTheDevicesTrayNumber) {
  const std::u16string section = u"DriverSettings\\DeviceOptions";
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, section, u"TrayComposition", u"4TrayHC"));
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"DriverSettings", u"PaperSize_Tray3", u"asis"));
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"DriverSettings", u"PaperSize_Tray4", u"std"));
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"DriverSettings", u"PaperSize_Tray5", u"mapped"));
  const struct {
    const char* modelId;
    const char16_t* composition;
    const char* want;
  } cases[] = {
      {"0x7B3", u"4TrayHC", "mapped"},  // group 1: tray 3 of the four-tray composition is tray 5
      {"0x800", u"4TrayHC", "mapped"},  // group 2 likewise
      {"0x7B0", u"Standard", "asis"},   // the standard composition keeps tray 3
      {"0x100", u"4TrayHC", "asis"},    // other devices keep the name
  };
  DWORD key = 0x100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modelId);
    ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, section, u"TrayComposition", c.composition));
    auto settings = Open(TrayDescription(c.modelId), ++key);
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "PaperSize_Tray3"), c.want);
    // The composition was looked up for the name only: it is still unread in the store.
    EXPECT_EQ(settings->GetFeatureState(7, "TrayComposition"), 3);
  }
  // Only the tray number is translated: a name that goes on after it is looked up as the prefix
  // and the device's tray number.
  {
    std::string text = TrayDescription("0x7B3");
    text.replace(text.find("PaperSize_Tray3"), std::string("PaperSize_Tray3").size(), "PaperSize_Tray3Back");
    auto settings = Open(text, ++key);
    ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, section, u"TrayComposition", u"4TrayHC"));
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "PaperSize_Tray3Back"), "mapped");
  }
  // A value in the store's own section is found under the feature's own name first.
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, section, u"PaperSize_Tray3", u"own"));
  auto settings = Open(TrayDescription("0x7B0"), ++key);
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "PaperSize_Tray3"), "own");
}

constexpr const char* kOptions = R"(*Feature: Finisher
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: none
}
)";

// A user who cannot write printer data keeps a device option in the per-user copy; its newer time
// stamp makes it win the next load, and the store says the printer data was not written.
TEST_F(StoresTest, APerUserCopyWrittenAloneWinsTheNextLoad) {
  machine().SetKnob("clock", "2026-01-01T00:00:00");
  {
    auto settings = Open(kOptions);
    settings->LoadSettings(printer_, 0);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Finisher", "old"), S_OK);
    settings->SaveSettings(printer_, 0);
    EXPECT_TRUE(settings->GetStore(7)->Problems().empty());
  }
  machine().SetKnob("clock", "2026-06-01T00:00:00");
  machine().SetKnob("fault.printerdata.write", "1");
  {
    auto settings = Open(kOptions);
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "Finisher"), "old");
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Finisher", "new"), S_OK);
    EXPECT_TRUE(settings->SaveSettings(printer_, 0));
    const auto& problems = settings->GetStore(7)->Problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("could not write package"), std::string::npos) << problems[0];
  }
  machine().ClearKnob("fault.printerdata.write");
  auto settings = Open(kOptions);
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "Finisher"), "new");
  EXPECT_TRUE(static_cast<Qvpf::CPreservation_UserDriverSettings*>(settings->GetStore(7))->IsPerUserNewer());
  // The printer-data package was not written under the fault: it still holds the older value.
  std::vector<BYTE> stored;
  ASSERT_TRUE(
      Qvpf::GetPrinterDataBytes(printer_, u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex", &stored));
  ASSERT_EQ(stored.size(), 8u);
  std::vector<BYTE> plain(8);
  int written = 0;
  Qvpf::XorByteScramble(stored.data(), 8, plain.data(), &written);
  EXPECT_EQ(plain, (std::vector<BYTE>{'o', 'l', 'd', 0, 0, 0, 0, 0}));
  machine().ClearKnob("clock");
}

constexpr const char* kOptionsAdded = R"(*Feature: Stapler
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: none
}
*Feature: Finisher
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: none
}
)";

// A device option is added while printer data cannot be written: the printer data keeps the older
// layout, and the per-user copy saved then names its own layout. The value set then survives the
// next process (which converts the printer data) and a save after it.
TEST_F(StoresTest, APerUserCopySavedWhileThePrinterDataKeepsAnOlderLayoutSurvives) {
  const std::u16string section = u"DriverSettings\\DeviceOptions";
  machine().SetKnob("clock", "2026-01-01T00:00:00");
  {
    auto settings = Open(kOptions, 0x77);
    settings->LoadSettings(printer_, 0);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Finisher", "1"), S_OK);
    settings->SaveSettings(printer_, 0);
  }
  machine().SetKnob("clock", "2026-06-01T00:00:00");
  machine().SetKnob("fault.printerdata.write", "1");
  {
    auto settings = Open(kOptionsAdded, 0x78);
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "Finisher"), "1");
    EXPECT_EQ(Get(*settings, "Stapler"), "none");
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Finisher", "2"), S_OK);
    settings->SaveSettings(printer_, 0);
  }
  machine().ClearKnob("fault.printerdata.write");
  std::vector<BYTE> id;
  ASSERT_TRUE(Qvpf::ReadPerUserBinaryList(printer_, section, u"FeatureDataCache_ID", id));
  EXPECT_EQ(id, (std::vector<BYTE>{0x78, 0, 0, 0}));
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "after a save" : "shown");
    auto settings = Open(kOptionsAdded, 0x78);
    settings->LoadSettings(printer_, 0);
    EXPECT_EQ(Get(*settings, "Finisher"), "2");
    EXPECT_EQ(settings->GetStore(7)->Problems(), std::vector<std::string>{});
    if (!save) settings->SaveSettings(printer_, 0);
  }
  machine().ClearKnob("clock");
}

// A save whose store kind does not let printer data be written (here 4, pop-up settings) leaves
// the printer data's time stamp alone as well, so the per-user copy it wrote counts as newer.
TEST_F(StoresTest, APerUserOnlySaveIsNotOutdatedByAPrinterDataTimeItDidNotEarn) {
  machine().SetKnob("clock", "2026-01-01T00:00:00");
  {
    auto settings = Open(kOptions);
    settings->LoadSettings(printer_, 0);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Finisher", "old"), S_OK);
    settings->SaveSettings(printer_, 0);
  }
  machine().SetKnob("clock", "2026-06-01T00:00:00");
  {
    auto settings = Open(kOptions);
    settings->LoadSettings(printer_, 4);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Finisher", "popup"), S_OK);
    settings->SaveSettings(printer_, 4);
    EXPECT_TRUE(settings->GetStore(7)->Problems().empty());
  }
  auto settings = Open(kOptions);
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "Finisher"), "popup");
  machine().ClearKnob("clock");
}

constexpr const char* kNonDev = R"(*Feature: SpecialPagesSummary
{
    *OEMDataType: OEMDM
    *DataType: BYTE(4)
    *DefaultOption: 00
}
*Feature: TonerSave
{
    *OEMDataType: OEMDM
    *DataType: CHAR(8)
    *DefaultOption: Off
}
*Feature: PrinterPreference
{
    *OEMDataType: OEMDM_MUST
    *DataType: CHAR(8)
    *DefaultOption: False
}
)";

// The special-pages value goes to printer data as its bytes, comes back as lower-case digits, and
// an older text form is converted once the description changes.
TEST_F(StoresTest, TheSpecialPagesSummaryIsKeptAsBytes) {
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"NonDev", u"SpecialPagesSummary", u"0A0B0C0D"));
  auto settings = Open(kNonDev);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, u"NonDev", u"SpecialPagesSummary_Ex", &bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x0A, 0x0B, 0x0C, 0x0D}));
  std::u16string text;
  EXPECT_FALSE(Qvpf::GetPrinterDataString(printer_, u"NonDev", u"SpecialPagesSummary", &text));
  settings->LoadSettings(printer_, 1);
  EXPECT_EQ(Get(*settings, "SpecialPagesSummary"), "0a0b0c0d");

  ASSERT_EQ(settings->SetOption(nullptr, 0, "SpecialPagesSummary", "C0FFEE01"), S_OK);
  settings->SaveSettings(printer_, 1);
  ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, u"NonDev", u"SpecialPagesSummary_Ex", &bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{0xC0, 0xFF, 0xEE, 0x01}));
  EXPECT_TRUE(settings->GetStore(5)->Problems().empty());

  // Beside the current form, an older text left behind is obsolete: it goes, the bytes stay.
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"NonDev", u"SpecialPagesSummary", u"0A0B0C0D"));
  auto upgraded = Open(kNonDev, 0x78);
  EXPECT_FALSE(Qvpf::GetPrinterDataString(printer_, u"NonDev", u"SpecialPagesSummary", &text));
  ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, u"NonDev", u"SpecialPagesSummary_Ex", &bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{0xC0, 0xFF, 0xEE, 0x01}));
}

// Per-user OEMDM values count only when the DEVMODE says "PrinterPreference" is "True".
TEST_F(StoresTest, PerUserOemdmValuesCountOnlyWithThePrinterPreference) {
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"NonDev", u"TonerSave", u"Printer"));
  ASSERT_TRUE(Qvpf::WritePerUserString(printer_, u"NonDev", u"TonerSave", u"User"));
  for (const char* preference : {"False", "True"}) {
    auto settings = Open(kNonDev);
    std::vector<BYTE> part(Qvpf::CPrinterDriverSettings::kFeatureBytesOffset + 8, 0);
    part[0] = static_cast<BYTE>(part.size());
    settings->AttachPrivatePart(part);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "PrinterPreference", preference), S_OK);
    settings->LoadSettings(printer_, 2);
    EXPECT_EQ(Get(*settings, "TonerSave"), std::string(preference) == "True" ? "User" : "Printer") << preference;
  }
}

constexpr const char* kAccounts = R"(*Feature: AccountMode
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(16)
    *DefaultOption: Administrator
}
*Feature: AccountPopup_Admin
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: Off
}
*Feature: Banner
{
    *OEMDataType: PRINTERDATA
    *DataType: CHAR(8)
    *DefaultOption: No
}
)";

// Account settings are mirrored through the device portal: what an outside tool writes there wins
// over the package on the next load, while the other values still come from the package.
TEST_F(StoresTest, AccountSettingsComeFromTheDevicePortal) {
  {
    auto settings = Open(kAccounts);
    settings->LoadSettings(printer_, 0);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "Banner", "Yes"), S_OK);
    ASSERT_EQ(settings->SetOption(nullptr, 0, "AccountPopup_Admin", "On"), S_OK);
    settings->SaveSettings(printer_, 0);
    EXPECT_TRUE(settings->GetStore(1)->Problems().empty());
  }
  DWORD mode = 7;
  ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", &mode));
  EXPECT_EQ(mode, 0u);
  std::vector<std::u16string> info;
  ASSERT_TRUE(Qvpf::GetPrinterDataMultiSz(printer_, u"", u"OEMJobAccountInfo", &info));
  EXPECT_EQ(info, std::vector<std::u16string>{u"Flags=2"});

  ASSERT_TRUE(Qvpf::SetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", 1));
  ASSERT_TRUE(Qvpf::SetPrinterDataMultiSz(printer_, u"", u"OEMJobAccountInfo", {u"Flags=0"}));
  auto settings = Open(kAccounts);
  settings->LoadSettings(printer_, 0);
  EXPECT_EQ(Get(*settings, "AccountMode"), "User");
  EXPECT_EQ(Get(*settings, "AccountPopup_Admin"), "Off");
  EXPECT_EQ(Get(*settings, "Banner"), "Yes");

  // A save that no load came before keeps what the outside tool wrote, not the package's copy.
  auto unloaded = Open(kAccounts);
  unloaded->SaveSettings(printer_, 0);
  ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", &mode));
  EXPECT_EQ(mode, 1u);
  ASSERT_TRUE(Qvpf::GetPrinterDataMultiSz(printer_, u"", u"OEMJobAccountInfo", &info));
  EXPECT_EQ(info, std::vector<std::u16string>{u"Flags=0"});
  EXPECT_TRUE(unloaded->GetStore(1)->Problems().empty());
}

// Which store keeps a feature: a feature mapped to a core driver's keyword (by the map of the core
// driver that counts) keeps its value in the core driver, except in the TEMPORARY store; the data
// type is matched exactly, letter case included.
TEST_F(StoresTest, StoreSelectionFollowsTheCoreDriversKeywordMap) {
  const std::string text = R"(*Feature: GpdMapped
{
    *OEMDataType: OEMDM
    *GPDKeywordMap: Duplex
    *DataType: CHAR(8)
    *DefaultOption: x
}
*Feature: PpdMapped
{
    *OEMDataType: OEMDM
    *PPDKeywordMap: Duplex
    *DataType: CHAR(8)
    *DefaultOption: x
}
*Feature: TempMapped
{
    *OEMDataType: TEMPORARY
    *GPDKeywordMap: Collate
    *PPDKeywordMap: Collate
    *DataType: CHAR(8)
    *DefaultOption: x
}
*Feature: LowerCase
{
    *OEMDataType: printerdata
    *DataType: CHAR(8)
    *DefaultOption: x
}
)";
  const struct {
    DWORD coreKind;
    int gpd, ppd;
  } cases[] = {{Qvpf::kCoreDriverKindUnidrv, -1, 5},
               {Qvpf::kCoreDriverKindPScript, 5, -1},
               {Qvpf::kCoreDriverKindUnknown, 5, -1}};
  DWORD key = 0x400;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coreKind);
    Qvpf::SetCoreDriverKindFlag(c.coreKind);
    auto settings = Open(text, ++key);
    EXPECT_EQ(settings->FindStoreOf("GpdMapped"), c.gpd);
    EXPECT_EQ(settings->FindStoreOf("PpdMapped"), c.ppd);
    EXPECT_EQ(settings->FindStoreOf("TempMapped"), 6);
    EXPECT_EQ(settings->FindStoreOf("LowerCase"), -1);
    // Asked for all features at once, the settings give the same stores, and only for held features.
    std::map<std::string, int> all;
    for (const auto& [name, store] : settings->StoresOfFeatures()) all.emplace(name, store);
    std::map<std::string, int> expected{{"TempMapped", 6}};
    if (c.gpd >= 0) expected.emplace("GpdMapped", c.gpd);
    if (c.ppd >= 0) expected.emplace("PpdMapped", c.ppd);
    EXPECT_EQ(all, expected);
  }
}

std::string MailDescription(const char* modelId) {
  return std::string("*ModelID: ") + modelId + R"(
*Feature: MailNotify
{
    *OEMDataType: EXTERNAL
    *DataType: CHAR(8)
    *DefaultOption: dflt
}
)";
}

// "MailNotify" is also looked for where older drivers kept it ("NonDev"), on devices of groups 1
// and 2 only.
TEST_F(StoresTest, MailNotifyIsFoundWhereOlderDriversKeptIt) {
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"NonDev", u"MailNotify", u"older"));
  const struct {
    const char* modelId;
    int kind;  // 1 reads the document properties from printer data, 0 per user
    const char* want;
  } cases[] = {{"0x7C0", 1, "older"}, {"0x820", 0, "older"}, {"0x840", 1, "dflt"}, {"0x840", 0, "dflt"}};
  DWORD key = 0x300;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.modelId) + " kind " + std::to_string(c.kind));
    auto settings = Open(MailDescription(c.modelId), ++key);
    settings->LoadSettings(printer_, c.kind);
    EXPECT_EQ(Get(*settings, "MailNotify"), c.want);
  }
}

}  // namespace
