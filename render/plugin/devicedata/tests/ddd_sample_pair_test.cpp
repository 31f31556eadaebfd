// The sample printer's device data as it is installed with the sample driver: its dependent files
// qvsample.ddd/qvsample.cdd, the header and globals, the papers, the choice keys' defaults, and
// the ".cfg" file that sits beside them under the companion's name.
#include <algorithm>
#include <string>

#include "framework/description/support/printer_identity.h"
#include "platform/base/memory.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

// Installs the sample driver on the test machine and finds its pair through the printer, as
// opposed to the other tests, which write their own. The sample driver must have been built
// beforehand.
class DddSamplePairTest : public DddTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because it prepares the machine and records the block count that
    // the tear-down compares with.
    DddTest::SetUp();
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Office MFP C4500";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_TRUE(std::filesystem::exists(install.driverFolder / "qvsample.ddd")) << "build the sample driver first";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Office MFP C4500", &printer_, nullptr));
    // The path is looked up by extension among the files of the installed driver, so the test also
    // covers that the pair was installed as a dependent file.
    path_ = Qvpf::FindDriverFileByExtension(printer_, u".ddd");
  }
  void TearDown() override {
    // The printer stays null if the set-up stopped at an earlier check.
    if (printer_) ClosePrinter(printer_);
    DddTest::TearDown();
  }
  WORD OpenSample() { return DddOpenFilePair(path_.c_str(), &main_, &companion_); }
  // Returns the default of a key as a word and frees the value, so callers can compare numbers
  // directly. A missing value gives 0.
  WORD Default(WORD key, BYTE* type = nullptr) {
    void* value = nullptr;
    BYTE valueType = 0;
    DWORD length = 0;
    EXPECT_EQ(DddGetDefaultValue(&main_, &companion_, key, &value, &valueType, &length), ddd::kOk) << key;
    WORD number = 0;
    // At most two bytes are copied; a one-byte value fills the low byte and leaves the high byte
    // 0.
    if (value) std::memcpy(&number, value, std::min<DWORD>(length, 2));
    GlobalFree(value);
    if (type) *type = valueType;
    return number;
  }
  HANDLE printer_ = nullptr;
  std::u16string path_;
};

// Without a backslash the search gives npos, and adding 1 wraps to 0, so the whole path is
// returned.
std::u16string FileName(const std::u16string& path) { return path.substr(path.find_last_of(u'\\') + 1); }

TEST_F(DddSamplePairTest, InstalledWithTheDriverAndBesideItsConfiguration) {
  EXPECT_EQ(FileName(path_), u"qvsample.ddd");
  ASSERT_EQ(OpenSample(), ddd::kOk);
  EXPECT_EQ(main_.format, ddd::kFormat8192);
  // Packed in bytes and a low word, this is version 1.0.12.
  EXPECT_EQ(main_.version, (1u << 24) | 12u);
  // The companion's name with "cfg": the configuration file the plug-ins already read.
  std::u16string cfg = FileName(main_.companionName);
  EXPECT_EQ(cfg, u"qvsample.cdd");
  // Cutting after the last dot keeps the dot: "qvsample.cdd" becomes "qvsample." and then
  // "qvsample.cfg".
  cfg = cfg.substr(0, cfg.rfind(u'.') + 1) + u"cfg";
  EXPECT_EQ(cfg, FileName(Qvpf::FindDriverFileByExtension(printer_, u".cfg")));

  WORD type = 0;
  void* name = nullptr;
  ASSERT_EQ(DddReadTypedValue(FALSE, &main_, &companion_, 259, 0, nullptr, &type, &name), ddd::kOk);
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(name)), u"QV Office MFP C4500");
  GlobalFree(name);
  EXPECT_EQ(DddGetIndexedValue(&main_, 7, 1, 0), 1u);
  // The mask looks at bit 22 by itself, so other bits of this global field may change without
  // failing the test.
  EXPECT_EQ(DddGetIndexedValue(&main_, 26, 4, 0) & (1u << 22), 1u << 22);
  EXPECT_EQ(DddGetIndexedValue(&main_, 27, 2, 1), 2u);
  for (const auto& [index, text] : {std::pair{0, u"qvres.dll"}}) {
    LPWSTR library = DddGetIndexedString(&main_, 35, static_cast<WORD>(index));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::u16string(library), text);
    // The string is handed over to the caller, and the fixture's block count would show it if it
    // were kept.
    GlobalFree(library);
  }
}

// Sizes are in tenths of a millimetre: A4, 210 by 297 mm, stands as 2100 and 2970. Fixed papers
// have equal smallest and largest sizes, while "Custom size" spans a range and has no flag word.
TEST_F(DddSamplePairTest, PapersAndTheirSizes) {
  ASSERT_EQ(OpenSample(), ddd::kOk);
  struct Case {
    WORD id;
    const char16_t* name;
    SHORT minWidth, minHeight, maxWidth, maxHeight;
    bool flagged;
  } cases[] = {
      {9, u"A4", 2100, 2970, 2100, 2970, true},
      {1, u"Letter", 2159, 2794, 2159, 2794, true},
      {262, u"Custom size", 900, 1480, 2970, 4318, false},
      {43, u"QVC Postcard 100x148", 1000, 1480, 1000, 1480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DddObject* paper = nullptr;
    ASSERT_EQ(DddLoadObjectDirect(FALSE, &main_, &companion_, 10, c.id, 0, &paper), ddd::kOk);
    EXPECT_EQ(std::u16string(DddObjectName(paper)), c.name);
    EXPECT_EQ(DddPaperMinSize(paper)[0], c.minWidth);
    EXPECT_EQ(DddPaperMinSize(paper)[1], c.minHeight);
    EXPECT_EQ(DddPaperMaxSize(paper)[0], c.maxWidth);
    EXPECT_EQ(DddPaperMaxSize(paper)[1], c.maxHeight);
    EXPECT_EQ(DddPaperFlags(paper) != 0xFFFF, c.flagged);
    const SHORT* first = nullptr;
    const SHORT* second = nullptr;
    ASSERT_EQ(DddPaperMargins(paper, &first, &second), ddd::kOk);
    EXPECT_EQ(first[0], 42);
    // The largest imageable width is the largest paper width less 42; for A4 that is 2100 - 42 =
    // 2058.
    EXPECT_EQ(DddPaperImageableMax(paper)[0], c.maxWidth - 42);
    EXPECT_EQ(DddFreeObject(&paper, 10), ddd::kOk);
    // A paper's summary value is its record number, the paper number.
    DddValueSummary* summary = nullptr;
    ASSERT_EQ(DddGetValueSummary(&main_, &companion_, 0x8001, c.id, 0, &summary), ddd::kOk);
    WORD number = 0;
    ASSERT_EQ(summary->value.length, 2u);
    std::memcpy(&number, summary->value.data, 2);
    EXPECT_EQ(number, c.id);
    // The summary is freed through its head with its own type code.
    DddObject* object = &summary->head;
    EXPECT_EQ(DddFreeObject(&object, kDddTypeSummary), ddd::kOk);
  }
  // Device fonts of both job modes.
  for (WORD id : {1, 2}) {
    DddObject* font = nullptr;
    ASSERT_EQ(DddLoadObjectDirect(TRUE, &main_, &companion_, 11, id, 0, &font), ddd::kOk);
    LPCWSTR name = nullptr;
    EXPECT_EQ(DddDeviceFontName(font, 1, &name), ddd::kOk);
    EXPECT_EQ(DddFreeObject(&font, 11), ddd::kOk);
  }
}

// The default paper depends on the country: code 1 gives paper 1, Letter, and code 49 gives paper
// 9, A4. The other defaults must be the same for both.
TEST_F(DddSamplePairTest, DefaultsOfTheKeysTheRenderEngineReads) {
  struct Case {
    const char* country;
    WORD paper;
  } countries[] = {{"1", 1}, {"49", 9}};
  for (const auto& country : countries) {
    SCOPED_TRACE(country.country);
    // The pair is closed and the plug-in state reset before the country changes, so the defaults
    // come from a pair opened under the new setting.
    DddClosePair(&main_, &companion_);
    ResetRenderPluginForTest();
    machine().SetKnob("locale.LOCALE_ICOUNTRY", country.country);
    ASSERT_EQ(OpenSample(), ddd::kOk);
    BYTE type = 0;
    EXPECT_EQ(Default(8, &type), country.paper);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(Default(13), 7);
    EXPECT_EQ(Default(16), 1);
    EXPECT_EQ(Default(270), 2);
    EXPECT_EQ(Default(4103, &type), 1);
    EXPECT_EQ(type, 1);
  }
  // Each default's value object names what it stands for.
  WORD type = 0;
  DddObject* source = nullptr;
  // Key 13 leads to a value object, and its target is the feature "Tray 1" of type 5. The pair
  // opened in the last pass of the loop is still open and is used here.
  ASSERT_EQ(DddLookupByPosition(TRUE, &main_, &companion_, 13, 0, 2, &type, &source), ddd::kOk);
  DddObject* feature = nullptr;
  ASSERT_EQ(DddLoadChoiceTarget(FALSE, &main_, &companion_, source, &type, &feature), ddd::kOk);
  EXPECT_EQ(type, 5);
  WORD word = 0;
  EXPECT_EQ(DddFeatureDataWord(feature, &word), ddd::kOk);
  EXPECT_EQ(std::u16string(DddObjectName(feature)), u"Tray 1");
  EXPECT_EQ(DddFreeObject(&feature, 5), ddd::kOk);
  // The object found for the key is a choice value, so it is freed with code 14 and not with that
  // of its target.
  EXPECT_EQ(DddFreeObject(&source, 14), ddd::kOk);
  DddValueSummary* summary = nullptr;
  ASSERT_EQ(DddGetValueSummary(&main_, &companion_, 270, 0, 1, &summary), ddd::kOk);
  ASSERT_NE(summary->data, nullptr);
  // The text is built from pointer and size, so it does not rely on a terminator in the data
  // block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(summary->data->bytes), summary->data->size),
            "QNT colour: RGB 24-bit");
  DddObject* object = &summary->head;
  // Freeing the summary must release its data block as well, since the test does not free that by
  // itself and the live blocks are counted at the end.
  EXPECT_EQ(DddFreeObject(&object, kDddTypeSummary), ddd::kOk);
}

}  // namespace
}  // namespace qv::test
