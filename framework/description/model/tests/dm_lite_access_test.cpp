/*
 * Drives the light accessor over descriptions packed from text, an installed test printer, the
 * core driver's default DEVMODE and a hand-built private part. CollectCacheFeatures sorts the
 * features into private, printer-data and public lists, and no caches are written here, so the
 * description alone decides those lists. The accessor works directly on the fixture's buffers:
 * tests plant bytes and read options through it, or set options and look at the bytes. A read goes
 * to the place that holds the feature, ending with the core helper for mapped features, and in
 * customised builds a fixed value comes before them all.
 */
#include "framework/description/model/dm_lite_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/printer_driver_data.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::SetPrinterDataDword;
using Qvpf::SetPrinterDataString;

namespace {

using Qvpf::CDMLiteAccess;

// Each feature stands for one way of being kept. The order of options matters too: it is the order
// in which names are returned, and the first option is the default where none is given. "Huge"
// stands before "Minus" so that a value matched too loosely would find the wrong one first.
constexpr const char* kDescription = R"(*Feature: Alpha
{
    *OEMDataType: OEMDM_MUST
    *DataType: WORD
    *DMOrder: 10
    *Option: Low
    {
        *Value: 1
    }
    *Option: High
    {
        *Value: 2
    }
}
*Feature: Beta
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 9
    *Option: Off
    {
        *Value: 0
    }
}
*Feature: Gamma
{
    *OEMDataType: OEMDM_MUST
    *Option: Any
    {
        *Value: 70000
    }
    *Option: Huge
    {
        *Value: 4294967295
    }
    *Option: Minus
    {
        *Value: -1
    }
}
*Feature: Delta
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE(3)
    *DMOrder: 2
    *Option: Pattern
}
*Feature: Stored
{
    *OEMDataType: PRINTERDATA
    *DefaultOption: Kept
    *Option: Kept
}
*Feature: StoredElsewhere
{
    *OEMDataType: PRINTERDATA_OLD
    *DefaultOption: Other
    *Option: Other
}
*Feature: Copies
{
    *OEMDataType: PUBDM
    *Option: 1
}
*Feature: MediaKind
{
    *OEMDataType: PUBDM
    *GPDKeywordMap: MediaType
    *Option: Ordinary
    {
        *GPDKeywordMap: Plain
    }
    *Option: Clear
    {
        *GPDKeywordMap: Transparency
    }
}
*Feature: Media
{
    *GPDKeywordMap: PaperSize
    *DefaultOption: A4
    *Option: Letter
    *Option: A4
}
*Feature: Finish
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *GPDKeywordMap: MediaType
    *Option: Normal
    {
        *GPDKeywordMap: Plain
    }
    *Option: Film
    {
        *GPDKeywordMap: Transparency
    }
}
)";

// Gamma (no order text) 0..3, Alpha ("10") 4..5, Delta ("2") 6..8, Beta ("9") 9. Finish is kept by
// the core driver and has no bytes in the private part.
constexpr DWORD kPartSize = Qvpf::kPrivateFeatureBytesOffset + 10;

// The accessors made by Access() borrow the printer, description, DEVMODE, private part and helper
// from this fixture. devmode_ and part_ may be changed in place while an accessor lives, but must
// not be resized, as it holds their addresses.
class DMLiteAccessTest : public qv::test::MachineTest {
 protected:
  // The steps depend on each other: the printer has to be installed before it can be opened or its
  // core driver found, and helper and default DEVMODE both come from that core driver.
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
    qv::spooler::PrinterInstall install;
    install.printerName = u"Office";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults = {};
    // The tests write printer data through this handle, which needs more than the right to print.
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
    core_ = qv::coredriver::CoreDriver::ForPrinter(u"Office");
    helper_ = core_->CreateHelper();
    devmode_ = core_->DefaultDevmode();
    part_.assign(kPartSize, 0);
    // The first field gives the length of the whole part with its header. The accessor keeps to
    // this number, not to the length of the vector.
    qv::StoreLE<DWORD>(part_.data(), kPartSize);
  }
  // The helper's reference and the printer handle are given back before the base class takes the
  // machine down.
  void TearDown() override {
    helper_->Release();
    ClosePrinter(printer_);
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  // Without the helper the accessor cannot ask the core driver, which shows which answers depend
  // on it. The lists are collected here, but the values are read at each call, so bytes planted
  // later are still seen.
  std::unique_ptr<CDMLiteAccess> Access(bool withHelper = true) {
    auto access = std::make_unique<CDMLiteAccess>(printer_, &description_, reinterpret_cast<DEVMODEW*>(devmode_.data()),
                                                  part_.data(), withHelper ? helper_ : nullptr);
    EXPECT_TRUE(access->CollectCacheFeatures());
    return access;
  }

  // The offset counts from the first feature byte, after the header: 0 is Gamma, 4 Alpha, 6 Delta
  // and 9 Beta.
  BYTE* Feature(DWORD offset) { return part_.data() + Qvpf::kPrivateFeatureBytesOffset + offset; }

  CDeviceDescription_PlugIn_bin description_{qv::test::PackText(kDescription)};
  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  IPrintCoreHelper* helper_ = nullptr;
  std::vector<BYTE> devmode_;
  std::vector<BYTE> part_;
};

// The size is that of one element times the count in brackets. "STR" has two bytes per element, so
// "STR(16)" gives 32. An unknown type or an empty text gives 0, and a count too large for the
// result gives the highest DWORD instead of wrapping round to a small size.
TEST(DMLiteAccessSizeTest, DataTypeTextsGiveTheirByteSizes) {
  const std::vector<std::pair<std::string, DWORD>> cases = {
      {"BOOL", 1},     {"BYTE(3)", 3},   {"WORD", 2},  {"WORD(4)", 8}, {"DWORD", 4},
      {"DWORD(2)", 8}, {"CHAR(10)", 10}, {"SHORT", 2}, {"LONG", 4},    {"FLOAT(2)", 8},
      {"DOUBLE", 8},   {"STR(16)", 32},  {"int", 0},   {"", 0},        {"BYTE(99999999999999)", 0xFFFFFFFFu},
  };
  for (const auto& [text, size] : cases) EXPECT_EQ(Qvpf::GetDataTypeSize(text), size) << text;
}

// The list is compared unsorted, so its own order is checked as well. Order texts compare as text:
// none, "10", "2", "9". Each feature starts where the one before ends, without padding: 4 + 2 + 3
// + 1 = 10 bytes.
TEST_F(DMLiteAccessTest, PrivateFeaturesAreLaidOutByTheirOrderTexts) {
  auto access = Access();
  std::vector<std::tuple<std::string, DWORD, DWORD>> layout;
  for (const auto& entry : access->PrivateFeatures()) layout.emplace_back(entry.name, entry.offset, entry.size);
  EXPECT_EQ(layout, (std::vector<std::tuple<std::string, DWORD, DWORD>>{
                        {"Gamma", 0, 4}, {"Alpha", 4, 2}, {"Delta", 6, 3}, {"Beta", 9, 1}}));
  // Only "PRINTERDATA" itself names the printer-data store.
  ASSERT_EQ(access->PrinterDataFeatures().size(), 1u);
  EXPECT_EQ(access->PrinterDataFeatures()[0].name, "Stored");
  // "Copies" and "MediaKind" are the "PUBDM" features, in the order of the description.
  ASSERT_EQ(access->PublicFeatures().size(), 2u);
  EXPECT_EQ(access->PublicFeatures()[1].name, "MediaKind");

  // The number is stored as it is and need not belong to an option: Alpha's options have the
  // values 1 and 2, yet 0x0102 is written.
  ASSERT_EQ(access->SetOptionByNumber("Alpha", 0x0102), S_OK);
  ASSERT_EQ(access->SetOptionByNumber("Beta", 7), S_OK);
  ASSERT_EQ(access->SetOptionByNumber("Gamma", 70000), S_OK);
  EXPECT_EQ(access->SetOptionByNumber("Delta", 5), S_OK) << "a 3-byte value is not written";
  // Built by hand from the offsets above. 70000 is 0x00011170 and fills all four bytes of Gamma
  // but the highest; bytes 6 to 8, Delta's, stay zero although its call returned S_OK.
  std::vector<BYTE> expected(10, 0);
  qv::StoreLE<DWORD>(expected.data(), 70000);
  qv::StoreLE<WORD>(expected.data() + 4, 0x0102);
  expected[9] = 7;
  EXPECT_EQ(std::vector<BYTE>(part_.begin() + Qvpf::kPrivateFeatureBytesOffset, part_.end()), expected);
}

// Each place is given a value first, and the table then asks for features that live in different
// places. A failed read has to leave the option text empty.
TEST_F(DMLiteAccessTest, CurrentOptionsComeFromTheFirstSourceThatHoldsTheFeature) {
  // 2 is the "*Value:" of "High". The number is turned back into the option's name when it is
  // read.
  qv::StoreLE<WORD>(Feature(4), 2);
  Feature(9)[0] = 5;
  qv::StoreLE<DWORD>(Feature(0), 70000);
  qv::StoreLE<SHORT>(devmode_.data() + offsetof(DEVMODEW, dmCopies), 3);
  PRINT_FEATURE_OPTION clear = {"MediaType", "Transparency"};
  DWORD written = 0, result = 0;
  // The core driver's choice is made through its own helper and lands in the same DEVMODE the
  // accessors read. "MediaKind" and "Finish" are both mapped to "MediaType", so this one call
  // decides both.
  ASSERT_EQ(helper_->SetOptions(reinterpret_cast<DEVMODEW*>(devmode_.data()), static_cast<DWORD>(devmode_.size()),
                                FALSE, &clear, 1, &written, &result),
            S_OK);
  auto access = Access();
  // Works on the same buffers as the first accessor, so the only difference between them is the
  // helper.
  auto noHelper = Access(false);
  struct Case {
    CDMLiteAccess* access;
    const char* feature;
    HRESULT hr;
    const char* option;
  };
  // The option list does not limit what the DEVMODE may say: "Copies" has the single option "1",
  // yet dmCopies gives "3".
  const std::vector<Case> cases = {
      {access.get(), "Alpha", S_OK, "High"},                                           // private part, by "*Value:"
      {access.get(), "Gamma", S_OK, "Any"},       {access.get(), "Beta", E_FAIL, ""},  // 5 is no option's value
      {access.get(), "Stored", S_OK, "Kept"},      // printer data missing: the default
      {access.get(), "Copies", S_OK, "3"},         // public DEVMODE
      {access.get(), "Duplex", S_OK, "None"},      // public DEVMODE without a group of its own
      {access.get(), "MediaKind", S_OK, "Clear"},  // the core's option, mapped back
      {access.get(), "Finish", S_OK, "Film"},      // in no list: mapped back by the description's options
      {noHelper.get(), "MediaKind", E_FAIL, ""},  {access.get(), "Unknown", E_FAIL, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    std::string option;
    EXPECT_EQ(c.access->GetCurrentOption(c.feature, option), c.hr);
    EXPECT_EQ(option, c.option);
  }
  // Stored after the accessor was made and still found, so printer data is read at each call. The
  // text comes back as stored, although the feature has no option of that name.
  ASSERT_TRUE(SetPrinterDataString(printer_, u"DriverSettings", u"Stored", u"From printer"));
  std::string option;
  ASSERT_EQ(access->GetCurrentOption("Stored", option), S_OK);
  EXPECT_EQ(option, "From printer");
}

// Guards against matching in 64 bits, as on platforms where long is that wide. "Huge" would then
// read as 4294967295 and match the bytes FF FF FF FF before "Minus" was tried.
TEST_F(DMLiteAccessTest, FourByteValuesMatchOptionValuesAsThirtyTwoBitNumbers) {
  // "*Value:" reads as atol does with a 32-bit long: -1 is FF FF FF FF, and 4294967295 stops at
  // 2147483647.
  const std::vector<std::pair<DWORD, const char*>> cases = {
      {0xFFFFFFFFu, "Minus"}, {70000, "Any"}, {0x7FFFFFFFu, "Huge"}};
  auto access = Access();
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(expected);
    // One accessor serves all rows, as it reads the private part anew for each question.
    qv::StoreLE<DWORD>(Feature(0), stored);
    std::string option;
    EXPECT_EQ(access->GetCurrentOption("Gamma", option), S_OK);
    EXPECT_EQ(option, expected);
  }
}

// The description has no "Collate" feature, so the first write reaches the DEVMODE field by name
// alone. "MediaKind" is mapped and has to be translated for the core driver.
TEST_F(DMLiteAccessTest, WritesGoToThePublicDevmodeThenTheCore) {
  auto access = Access();
  ASSERT_EQ(access->SetCurrentOption("Collate", "Off"), S_OK);
  EXPECT_EQ(qv::LoadLE<SHORT>(devmode_.data() + offsetof(DEVMODEW, dmCollate)), DMCOLLATE_FALSE);
  ASSERT_EQ(access->SetCurrentOption("MediaKind", "Clear"), S_OK);
  // The log shows the core driver's names, "MediaType" and "Transparency", and not the
  // description's "MediaKind" and "Clear". resolve=0 means that the core was not asked to resolve
  // conflicts.
  EXPECT_EQ(core_->Calls().back(), "SetOptions resolve=0 MediaType=Transparency");
  std::string option;
  // The way back translates again, so the caller gets the description's own name.
  ASSERT_EQ(access->GetCurrentOption("MediaKind", option), S_OK);
  EXPECT_EQ(option, "Clear");
  // An option that the description does not have cannot be translated and is refused.
  EXPECT_EQ(access->SetCurrentOption("MediaKind", "Unmapped"), E_FAIL);
  LONG copies = 0;
  ASSERT_EQ(access->SetOptionByNumber("Copies", 4), S_OK);
  ASSERT_EQ(access->GetCurrentOptionValue("Copies", &copies), S_OK);
  EXPECT_EQ(copies, 4);
}

TEST_F(DMLiteAccessTest, ValuesOutsideThePrivatePartAreNeitherReadNorWritten) {
  // The part says it ends after Gamma and the first byte of Alpha.
  qv::StoreLE<DWORD>(part_.data(), Qvpf::kPrivateFeatureBytesOffset + 5);
  // Taken after the size field was changed, so the comparison below covers the whole part. Feature
  // bytes 0 to 4 count as inside: Alpha at 4 and 5 is cut in half and Beta at 9 lies beyond,
  // although the vector still has room for both.
  const std::vector<BYTE> before = part_;
  auto access = Access();
  std::string option;
  EXPECT_EQ(access->GetCurrentOption("Alpha", option), E_FAIL);
  EXPECT_EQ(access->SetOptionByNumber("Alpha", 2), E_FAIL);
  EXPECT_EQ(access->SetOptionByNumber("Beta", 1), E_FAIL);
  // A value that fits only in part is not written in part: even Alpha's first byte, inside the
  // limit, is unchanged.
  EXPECT_EQ(part_, before);
  EXPECT_EQ(access->SetOptionByNumber("Gamma", 70000), S_OK);
  EXPECT_EQ(access->GetCurrentOption("Gamma", option), S_OK);

  // A part that claims more than its DEVMODE holds ends with the DEVMODE.
  std::vector<BYTE> full = devmode_;
  // Here the private part lies in the same buffer as its DEVMODE, unlike part_, so the end of the
  // DEVMODE can act as a second limit.
  const std::size_t partAt = full.size();
  // Room for six feature bytes: Gamma at 0 to 3 and Alpha at 4 and 5 fit, while Delta from 6 and
  // Beta at 9 do not.
  full.resize(partAt + Qvpf::kPrivateFeatureBytesOffset + 6);
  // dmDriverExtra is everything after dmSize, so the two add up to the length of the buffer. Any
  // private data the default DEVMODE already had is counted along.
  qv::StoreLE<WORD>(full.data() + offsetof(DEVMODEW, dmDriverExtra),
                    static_cast<WORD>(full.size() - qv::LoadLE<WORD>(full.data() + offsetof(DEVMODEW, dmSize))));
  // The part claims ten feature bytes where six exist. The smaller of the two limits has to win.
  qv::StoreLE<DWORD>(full.data() + partAt, kPartSize);
  CDMLiteAccess inside(printer_, &description_, reinterpret_cast<DEVMODEW*>(full.data()), full.data() + partAt,
                       nullptr);
  inside.CollectCacheFeatures();
  EXPECT_EQ(inside.SetOptionByNumber("Alpha", 1), S_OK);
  EXPECT_EQ(inside.SetOptionByNumber("Delta", 1), E_FAIL);
  EXPECT_EQ(inside.SetOptionByNumber("Beta", 1), E_FAIL);
}

// Names and keywords come from the description where it has the feature and otherwise from what
// the accessor knows about the public DEVMODE.
TEST_F(DMLiteAccessTest, OptionNamesAndKeywordValues) {
  auto access = Access();
  // The old entry must be gone afterwards: the list is replaced, not added to.
  std::vector<std::string> names = {"stale"};
  ASSERT_EQ(access->GetOptionNames("Alpha", names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Low", "High"}));
  ASSERT_EQ(access->GetOptionNames("PaperSize", names), S_OK) << "the feature mapped to the GPD's PaperSize";
  EXPECT_EQ(names, (std::vector<std::string>{"Letter", "A4"}));
  // The description has no "Orientation", so these are the names for the public DEVMODE field.
  ASSERT_EQ(access->GetOptionNames("Orientation", names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Portrait", "Landscape"}));
  EXPECT_EQ(access->GetOptionNames("Unknown", names), E_FAIL);
  // A feature that no list holds, as the core driver keeps it, still has the description's options.
  ASSERT_EQ(access->GetOptionNames("Finish", names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Film"}));

  struct Case {
    const char* feature;
    const char* keyword;
    HRESULT hr;
    std::vector<std::string> values;
  };
  // Two keywords have an answer even when the description gives none: the default option is then
  // the first option, and the customise flag is "None". A missing map is a failure instead.
  const std::vector<Case> cases = {
      {"Media", "*DefaultOption:", S_OK, {"A4"}},
      {"Alpha", "*DefaultOption:", S_OK, {"Low"}},  // none given: the first option
      {"Alpha", "*CustomizeFlag:", S_OK, {"None"}},
      {"MediaKind", "*GPDKeywordMap:", S_OK, {"MediaType"}},
      {"MediaKind", "*PPDKeywordMap:", E_FAIL, {}},
      {"Alpha", "*DataType:", E_FAIL, {}},  // not a keyword this accessor reads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.keyword);
    std::vector<std::string> values;
    EXPECT_EQ(access->GetFeatureAttributeValues(c.feature, c.keyword, values), c.hr);
    EXPECT_EQ(values, c.values);
  }
  std::vector<std::string> values;
  EXPECT_EQ(access->GetOptionKeywordValues("MediaKind", "Clear", "*GPDKeywordMap:", values), S_OK);
  // "Clear" has no "*Value:", so this call fails. It uses the same list as the call before, and
  // the next check shows that a failure leaves the earlier result in place.
  EXPECT_EQ(access->GetOptionKeywordValues("MediaKind", "Clear", "*Value:", values), E_FAIL);
  EXPECT_EQ(values, (std::vector<std::string>{"Transparency"}));
  std::string root;
  // An empty keyword is a wrong argument, while a keyword the description lacks is an ordinary
  // failure.
  EXPECT_EQ(access->GetRootKeywordValue("", root), E_INVALIDARG);
  EXPECT_EQ(access->GetRootKeywordValue("*Nothing:", root), E_FAIL);
}

// A build counts as customised if the description's root has "*PDCTID:", or "*CustomizedDriver:"
// with exactly "True"; "TRUE" does not count. The flag and the customised default are answered
// only in such builds.
TEST_F(DMLiteAccessTest, CustomisedBuildsAnswerTheirFlagsAndCustomisedDefaults) {
  const struct {
    const char* root;
    bool customized;
  } rows[] = {
      {"", false},
      {"*PDCTID: X1\n", true},
      {"*CustomizedDriver: True\n", true},
      {"*CustomizedDriver: TRUE\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.root);
    // The printer data does not count where the description can be read.
    ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", 2));
    // The 2 just stored would mean a customised build if there were no description. The first and
    // last rows show that the description's answer wins. The row's text stands before the first
    // feature and so belongs to the root.
    CDeviceDescription_PlugIn_bin description{qv::test::PackText(std::string(row.root) + R"(*Feature: Tone
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: Dark
    *DefaultOption: Light
    *Option: Light
    *Option: Dark
}
)")};
    CDMLiteAccess access(printer_, &description, nullptr, nullptr, nullptr);
    ASSERT_TRUE(access.CollectCacheFeatures());
    EXPECT_EQ(access.IsCustomizedDriver(), row.customized);

    std::vector<std::string> flag, defaultOption;
    ASSERT_EQ(access.GetFeatureAttributeValues("Tone", "*CustomizeFlag:", flag), S_OK);
    // A standard build hides the flag even though the description has it.
    EXPECT_EQ(flag, std::vector<std::string>{row.customized ? "NotChange" : "None"});
    ASSERT_EQ(access.GetFeatureAttributeValues("Tone", "*DefaultOption:", defaultOption), S_OK);
    // The customised default takes the place of "*DefaultOption:" under the same keyword, so a
    // caller need not know which build it has.
    EXPECT_EQ(defaultOption, std::vector<std::string>{row.customized ? "Dark" : "Light"});
  }
}

// With no description to read, the build is told from "CustomizedDriver" in the printer data: a
// missing value or 0 means standard, 1 and 2 mean customised.
TEST_F(DMLiteAccessTest, WithoutDescriptionThePrinterDataTellsTheBuild) {
  // The row without a value has to stay first, because each round ends by writing the printer
  // data.
  const struct {
    const char* stored;  // null: no value
    bool customized;
  } rows[] = {{nullptr, false}, {"0", false}, {"1", true}, {"2", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored ? row.stored : "(none)");
    if (row.stored) {
      ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", std::stoul(row.stored)));
    }
    CDMLiteAccess access(printer_, nullptr, nullptr, nullptr, nullptr);
    // The first question fixes the answer. The write that follows stores the opposite, so an
    // accessor that read again would give itself away.
    EXPECT_EQ(access.IsCustomizedDriver(), row.customized);
    // The answer is kept: a later change of the printer data is not seen by this accessor.
    ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", row.customized ? 0 : 2));
    EXPECT_EQ(access.IsCustomizedDriver(), row.customized);
  }
}

// The same features are tried in a standard and a customised build, with only the root line
// "*PDCTID:" differing. "NotChange" takes effect in the customised one alone.
TEST_F(DMLiteAccessTest, CustomisedBuildsKeepFixedFeaturesAtTheirCustomisedDefault) {
  constexpr const char* kLocked = R"(*Feature: InputBin
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *CustomizeFlag: NotChange
    *CustomizedDefault: Tray2
    *Option: Tray1
    {
        *DdmMap: 0x0F
        *Value: 15
    }
    *Option: Tray2
    {
        *DdmMap: 0x10
        *Value: 16
    }
}
*Feature: Tone
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *CustomizeFlag: NotChange
    *CustomizedDefault: Dark
    *DefaultOption: Light
    *Option: Light
    {
        *Value: 0
    }
    *Option: Dark
    {
        *Value: 1
    }
}
*Feature: Count
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: 3
    *Option: 1
    *Option: 3
}
*Feature: Huge
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: 4294967295
    *Option: 4294967295
}
)";
  for (bool customized : {false, true}) {
    SCOPED_TRACE(customized ? "customised" : "standard");
    CDeviceDescription_PlugIn_bin description{
        qv::test::PackText(std::string(customized ? "*PDCTID: X1\n" : "") + kLocked)};
    // Two BYTE features without order texts, so they follow the description's order. Tone's byte
    // is 0, the value of "Light", which differs from its fixed "Dark".
    std::vector<BYTE> part(Qvpf::kPrivateFeatureBytesOffset + 2, 0);  // InputBin, then Tone
    qv::StoreLE<DWORD>(part.data(), static_cast<DWORD>(part.size()));
    BYTE& inputBin = part[Qvpf::kPrivateFeatureBytesOffset];
    CDMLiteAccess access(printer_, &description, nullptr, part.data(), nullptr);
    ASSERT_TRUE(access.CollectCacheFeatures());
    // The expectations below are chosen by this flag, so the round stops here if the build was
    // told wrongly.
    ASSERT_EQ(access.IsCustomizedDriver(), customized);

    std::string tone;
    ASSERT_EQ(access.GetCurrentOption("Tone", tone), S_OK);
    EXPECT_EQ(tone, customized ? "Dark" : "Light") << "the fixed value comes before the private part";
    LONG count = 0;
    // "Count" names no place where it is kept, so a standard build finds nothing and count stays
    // 0. The customised build needs no stored value and reads the number 3 from the default's
    // name.
    EXPECT_EQ(access.GetCurrentOptionValue("Count", &count), customized ? S_OK : E_FAIL);
    EXPECT_EQ(count, customized ? 3 : 0);
    // Read as atol reads it with a 32-bit long: beyond the range is the range's end.
    LONG huge = 0;
    // 4294967295 stops at 2147483647, the highest 32-bit LONG.
    EXPECT_EQ(access.GetCurrentOptionValue("Huge", &huge), customized ? S_OK : E_FAIL);
    EXPECT_EQ(huge, customized ? 2147483647 : 0);

    // A fixed feature refuses any other option and changes nothing.
    EXPECT_EQ(access.SetCurrentOption("Tone", "Light") == 1, customized);
    // Choosing the fixed option itself is no refusal. A refusal is the value 1, S_FALSE, which
    // SUCCEEDED would let pass, so callers have to compare for it.
    EXPECT_NE(access.SetCurrentOption("Tone", "Dark"), 1);

    // "InputBin" is compared by its tray number: 0x10 is the fixed tray's.
    EXPECT_EQ(access.SetOptionByNumber("InputBin", 16), S_OK);
    EXPECT_EQ(inputBin, 16);
    // 15 is 0x0F, the tray number of "Tray1" and not of the fixed "Tray2". The 16 written before
    // makes the refusal visible: the byte stays 16 in the customised build and becomes 15 in the
    // standard one.
    EXPECT_EQ(access.SetOptionByNumber("InputBin", 15), customized ? 1 : S_OK);
    EXPECT_EQ(inputBin, customized ? 16 : 15);
  }
}

}  // namespace
