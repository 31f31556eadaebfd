#include "ui/core/data/font_substitute.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/printer_driver_data.h"
#include "platform/base/utf.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/case_name.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {
namespace {

using qv::gdi::InstalledFace;
using qv::spooler::CoreKind;

std::vector<BYTE> Units(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const std::vector<BYTE> kZero{0, 0};

struct StoredTable {
  const char* name;
  std::vector<BYTE> bytes;
  FontSubRecords records;
};

// What a stored table reads as: whole records only, and never past the stored bytes.
const StoredTable kStoredTables[] = {
    {"Empty", {}, {}},
    {"EndMarkOnly", kZero, {}},
    {"TwoRecords", Join({Units(u"Arial"), kZero, Units(u"QVHLV"), kZero, Units(u"Tahoma"), kZero, kZero, kZero}),
     {{u"Arial", u"QVHLV"}, {u"Tahoma", u""}}},
    {"NothingAfterTheEndMark", Join({Units(u"A"), kZero, Units(u"B"), kZero, kZero, Units(u"C"), kZero, kZero, kZero}),
     {{u"A", u"B"}}},
    {"NoEndMark", Join({Units(u"A"), kZero, Units(u"B"), kZero}), {{u"A", u"B"}}},
    {"TruncatedInTheName", Join({Units(u"A"), kZero, Units(u"B"), kZero, Units(u"Ari")}), {{u"A", u"B"}}},
    {"PartialLastRecord", Join({Units(u"A"), kZero, Units(u"B"), kZero, Units(u"Arial"), kZero, Units(u"QV")}),
     {{u"A", u"B"}}},
    {"OddSize", Join({Units(u"A"), kZero, Units(u"B"), kZero, {0x41}}), {{u"A", u"B"}}},
    {"OddSizeInsideTheTerminator", Join({Units(u"A"), kZero, Units(u"B"), {0}}), {}},
    {"NoTerminatorAtAll", Units(u"ArialQVHLV"), {}},
};

class FontSubTableFormatTest : public ::testing::TestWithParam<StoredTable> {};

TEST_P(FontSubTableFormatTest, ReadsWholeRecordsInsideTheBytes) {
  EXPECT_EQ(DecodeFontSubTable(GetParam().bytes), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Tables, FontSubTableFormatTest, ::testing::ValuesIn(kStoredTables),
                         qv::test::CaseName());

TEST(FontSubTableFormat, WritesPackedRecordsAndTheEndMark) {
  EXPECT_EQ(EncodeFontSubTable({}), kZero);
  const std::vector<BYTE> one = EncodeFontSubTable({{u"Arial", u"QVHLV"}});
  EXPECT_EQ(one.size(), 26u);
  EXPECT_EQ(one, Join({Units(u"Arial"), kZero, Units(u"QVHLV"), kZero, kZero}));
  EXPECT_EQ(EncodeFontSubTable({{u"Tahoma", u""}}), Join({Units(u"Tahoma"), kZero, kZero, kZero}));
}

// The sample's data manager with answers taken away: the no-substitution text, or the display name
// of one device font.
class CThinnedDataMgr : public CDataMgr {
 public:
  using CDataMgr::GetFeatureDisplayName;
  using CDataMgr::GetFeatureType;
  using CDataMgr::SetValue;
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    if (hideNoSubstitution && feature == "DontSubstiture") return false;
    return CDataMgr::GetFeatureDisplayName(feature, name);
  }
  HRESULT GetDeviceFontValue(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    if (fontWithoutName == font && std::string(attribute) == "DisplayName") return E_FAIL;
    return CDataMgr::GetDeviceFontValue(font, attribute, type, data, size);
  }
  // Features answered as the printer's own (type 2); the values set, as "FEATURE=OPTION".
  int GetFeatureType(const std::string& feature) override {
    for (const auto& name : printerFeatures)
      if (name == feature) return 2;
    return CDataMgr::GetFeatureType(feature);
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    setValues.push_back(feature + "=" + option);
    return CDataMgr::SetValue(feature, option);
  }
  bool hideNoSubstitution = false;
  std::string fontWithoutName;
  std::vector<std::string> printerFeatures;
  std::vector<std::string> setValues;
};

// The sample printer on either core, with its model behind a data manager and a known set of
// installed fonts: two Arial faces, Courier New, a PostScript OpenType face and a font that is not
// TrueType.
class FontSubstituteTest : public test::ModelStateTest {
 protected:
  void Open(CoreKind kind) {
    qv::gdi::SetInstalledFonts({
        {u"Arial", {InstalledFace{u"Arial", u"Arial", true, false}, InstalledFace{u"Arial", u"Arial Bold", true, false}}},
        {u"Courier New", {InstalledFace{u"Courier New", u"Courier New", true, false}}},
        {u"Minion", {InstalledFace{u"Minion", u"Minion Regular", true, true}}},
        {u"Roman", {InstalledFace{u"Roman", u"Roman", false, false}}},
    });
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", SamplesBuildDir() / "driver", kind}), ERROR_SUCCESS);
    const PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, &defaults));
    core_ = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    devmode_ = core_->DefaultDevmode();
    helper_ = core_->CreateHelper();
    opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
    data_.SetModelMgr(&opened_->Manager());
  }
  void TearDown() override {
    fonts_.reset();
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ModelStateTest::TearDown();
  }
  CFontSubstitute& Fonts() {
    fonts_.reset(CreateFontSubstitute(&data_, printer_));
    return *fonts_;
  }
  std::vector<BYTE> Stored() {
    std::vector<BYTE> bytes;
    GetPrinterDataBytes(printer_, u"", u"FontSubTable", &bytes);
    return bytes;
  }
  DWORD StoredSize() {
    DWORD size = 0;
    GetPrinterDataDword(printer_, u"", u"FontSubTableSize", &size);
    return size;
  }
  FontSubTable Table(CFontSubstitute& fonts) {
    FontSubTable table;
    fonts.GetTable(table);
    return table;
  }

  static constexpr const char16_t* kPrinter = u"QV Fonts";
  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  std::vector<BYTE> devmode_;
  IPrintCoreHelper* helper_ = nullptr;
  std::unique_ptr<COpenedPrinter> opened_;
  CThinnedDataMgr data_;
  std::unique_ptr<CFontSubstitute> fonts_;
};

TEST_F(FontSubstituteTest, PluginTypeChoosesTheVariant) {
  CDataMgr empty;  // no model: "PluginType" reads as empty
  std::unique_ptr<CFontSubstitute> none(CreateFontSubstitute(&empty, nullptr));
  EXPECT_NE(dynamic_cast<CFontSubstituteUni*>(none.get()), nullptr);
  Open(CoreKind::Unidrv);
  EXPECT_NE(dynamic_cast<CFontSubstituteUni*>(&Fonts()), nullptr);
}

TEST_F(FontSubstituteTest, UnidrvDefaultsMapTheInstalledSubstituteNamesAndSaveThem) {
  Open(CoreKind::Unidrv);
  CFontSubstitute& fonts = Fonts();
  std::list<std::u16string> trueType;
  ASSERT_EQ(fonts.GetTrueTypeFonts(trueType), S_OK);
  // Full names of every TrueType face, sorted.
  EXPECT_EQ(trueType, (std::list<std::u16string>{u"Arial", u"Arial Bold", u"Courier New", u"Minion Regular"}));
  std::list<std::u16string> choices{u"stale"};
  ASSERT_EQ(fonts.GetDeviceFontChoices(choices), S_OK);
  EXPECT_EQ(choices, (std::list<std::u16string>{u"Do Not Substitute", u"Courier (Printer)", u"Helvetica (Printer)",
                                                u"Times (Printer)"}));
  fonts.ResetDefaults();
  // "Times New Roman" is named by a device font but not installed.
  const FontSubTable expected{{u"Arial", u"Helvetica (Printer)"}, {u"Courier New", u"Courier (Printer)"}};
  EXPECT_EQ(Table(fonts), expected);
  const std::vector<BYTE> bytes = EncodeFontSubTable({{u"Arial", u"QV Sans"}, {u"Courier New", u"QV Mono"}});
  EXPECT_EQ(Stored(), bytes);
  EXPECT_EQ(StoredSize(), bytes.size());
}

TEST_F(FontSubstituteTest, UnidrvSavesTheExactLayout) {
  Open(CoreKind::Unidrv);
  CFontSubstitute& fonts = Fonts();
  fonts.Save();
  EXPECT_EQ(Stored(), kZero);
  EXPECT_EQ(StoredSize(), 2u);
  fonts.SetTable({{u"Arial", u"Helvetica (Printer)"}});
  fonts.Save();
  EXPECT_EQ(Stored().size(), 30u);
  EXPECT_EQ(StoredSize(), 30u);
  // A display name no device font has saves an empty file name.
  fonts.SetTable({{u"Arial", u"Nobody"}});
  fonts.Save();
  EXPECT_EQ(Stored(), Join({Units(u"Arial"), kZero, kZero, kZero}));
}

TEST_F(FontSubstituteTest, UnidrvNoSubstitutionRemovesAndADeviceFontAddsBack) {
  Open(CoreKind::Unidrv);
  CFontSubstitute& fonts = Fonts();
  fonts.SetTable({{u"Arial", u"Helvetica (Printer)"}});
  std::u16string device = u"before";
  EXPECT_EQ(fonts.GetSubstitution(u"Arial", device), S_OK);
  EXPECT_EQ(device, u"Helvetica (Printer)");
  EXPECT_EQ(fonts.SetSubstitution(u"Arial", u"Do Not Substitute"), S_OK);
  EXPECT_TRUE(Table(fonts).empty());
  EXPECT_EQ(fonts.GetSubstitution(u"Arial", device), S_FALSE);
  EXPECT_EQ(device, u"Do Not Substitute");
  EXPECT_EQ(fonts.SetSubstitution(u"Arial", u"Times (Printer)"), S_OK);
  EXPECT_EQ(Table(fonts), (FontSubTable{{u"Arial", u"Times (Printer)"}}));
}

TEST_F(FontSubstituteTest, UnidrvLoadKeepsExistingMappingsAndReadsOnlyWhatIsStored) {
  Open(CoreKind::Unidrv);
  // A known file, an unknown one (an empty display name), then a record cut short.
  std::vector<BYTE> stored = Join({Units(u"Arial"), kZero, Units(u"QV Sans"), kZero, Units(u"Courier New"), kZero,
                                   Units(u"GONE"), kZero, Units(u"Tahoma"), kZero, Units(u"QVT")});
  ASSERT_TRUE(SetPrinterDataBytes(printer_, u"", u"FontSubTable", stored));
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"FontSubTableSize", static_cast<DWORD>(stored.size())));
  CFontSubstitute& fonts = Fonts();
  fonts.SetSubstitution(u"Arial", u"Courier (Printer)");
  fonts.Load();
  EXPECT_EQ(Table(fonts), (FontSubTable{{u"Arial", u"Courier (Printer)"}, {u"Courier New", u""}}));

  // A stored size smaller than the value bounds the records as well.
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"FontSubTableSize", 12 + 16));
  CFontSubstitute& bounded = Fonts();
  bounded.Load();
  EXPECT_EQ(Table(bounded), (FontSubTable{{u"Arial", u"Helvetica (Printer)"}}));
}

// Without the no-substitution text an unmapped font reads as not substituted, never as the text a
// caller's output held before (the substitute of the font asked about earlier).
TEST_F(FontSubstituteTest, UnidrvWithoutTheNoSubstitutionTextAnUnmappedFontReadsAsNotSubstituted) {
  Open(CoreKind::Unidrv);
  data_.hideNoSubstitution = true;
  CFontSubstitute& fonts = Fonts();
  fonts.SetTable({{u"Arial", u"Helvetica (Printer)"}});
  std::u16string device;
  ASSERT_EQ(fonts.GetSubstitution(u"Arial", device), S_OK);
  EXPECT_EQ(fonts.GetSubstitution(u"Courier New", device), S_FALSE);
  EXPECT_EQ(device, u"");
  // The empty text is then the first choice, and choosing it removes the mapping.
  std::list<std::u16string> choices;
  ASSERT_EQ(fonts.GetDeviceFontChoices(choices), S_OK);
  EXPECT_EQ(choices.front(), u"");
  EXPECT_EQ(fonts.SetSubstitution(u"Arial", u""), S_OK);
  EXPECT_TRUE(Table(fonts).empty());
}

// A device font without a display name ends the choices (E_FAIL, the earlier ones kept) and the
// file names Save knows; the defaults skip it.
TEST_F(FontSubstituteTest, UnidrvDeviceFontWithoutDisplayNameStopsTheListsAtIt) {
  Open(CoreKind::Unidrv);
  data_.fontWithoutName = "QVHelvetica";
  CFontSubstitute& fonts = Fonts();
  std::list<std::u16string> choices;
  EXPECT_EQ(fonts.GetDeviceFontChoices(choices), E_FAIL);
  EXPECT_EQ(choices, (std::list<std::u16string>{u"Do Not Substitute", u"Courier (Printer)"}));
  fonts.SetTable({{u"Arial", u"Times (Printer)"}, {u"Courier New", u"Courier (Printer)"}});
  fonts.Save();
  EXPECT_EQ(Stored(),
            Join({Units(u"Arial"), kZero, kZero, Units(u"Courier New"), kZero, Units(u"QV Mono"), kZero, kZero}));
  fonts.ResetDefaults();
  EXPECT_EQ(Table(fonts), (FontSubTable{{u"Courier New", u"Courier (Printer)"}}));
}

TEST_F(FontSubstituteTest, PScriptListsFamiliesAndPrinterFontsAndAsksTheCore) {
  Open(CoreKind::PostScript);
  CFontSubstitute& fonts = Fonts();
  ASSERT_NE(dynamic_cast<CFontSubstitutePS*>(&fonts), nullptr);
  std::list<std::u16string> trueType;
  ASSERT_EQ(fonts.GetTrueTypeFonts(trueType), S_OK);
  EXPECT_EQ(trueType, (std::list<std::u16string>{u"Arial", u"Courier New", u"Minion"}));
  std::list<std::u16string> choices;
  ASSERT_EQ(fonts.GetDeviceFontChoices(choices), S_OK);
  // The PPD's fonts and the printer context's other device font, sorted; neither TrueType faces
  // nor the PostScript OpenType one.
  EXPECT_EQ(choices,
            (std::list<std::u16string>{u"Do Not Substitute", u"Courier", u"Helvetica", u"Roman", u"Times-Roman"}));
  std::u16string device;
  EXPECT_EQ(fonts.GetSubstitution(u"Arial", device), S_OK);
  EXPECT_EQ(device, u"Helvetica");
  core_->ClearCalls();
  EXPECT_EQ(fonts.SetSubstitution(u"Arial", u"Do Not Substitute"), S_OK);
  EXPECT_EQ(fonts.SetSubstitution(u"Courier New", u"Courier"), S_OK);
  EXPECT_EQ(core_->Calls(), (std::vector<std::string>{"SetFontSubstitution Arial=(null)",
                                                      "SetFontSubstitution Courier New=Courier"}));
  EXPECT_EQ(fonts.GetSubstitution(u"Arial", device), S_OK);
  EXPECT_EQ(device, u"");
}

// On PScript5 the core keeps the table: saving writes the first core-mapped setting of the
// printer's own features (type 2) back unchanged, which makes the core store its settings.
TEST_F(FontSubstituteTest, PScriptSaveWritesBackOneCoreMappedPrinterSetting) {
  Open(CoreKind::PostScript);
  // "OptionalTray" is a printer feature without a core mapping; "Duplex" and "OutputColor" have one.
  data_.printerFeatures = {"OptionalTray", "Duplex", "OutputColor"};
  CFontSubstitute& fonts = Fonts();
  fonts.Save();
  EXPECT_EQ(data_.setValues, std::vector<std::string>{"Duplex=None"});
}

TEST_F(FontSubstituteTest, WithoutTrueTypeFontsTheListIsRefusedAndLeftAlone) {
  Open(CoreKind::Unidrv);
  qv::gdi::SetInstalledFonts({});
  CFontSubstitute& fonts = Fonts();
  std::list<std::u16string> trueType{u"kept"};
  EXPECT_EQ(fonts.GetTrueTypeFonts(trueType), E_FAIL);
  EXPECT_EQ(trueType, std::list<std::u16string>{u"kept"});
  fonts.ResetDefaults();
  EXPECT_TRUE(Stored().empty()) << "an empty default table is not saved";
}

}  // namespace
}  // namespace Qvpf
