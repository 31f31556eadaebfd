/*
 * Checks how a model maps named features and option texts onto the raw bytes of a public DEVMODE,
 * and back again. Small helpers build a patterned byte buffer, then read or write one feature
 * through the model, so a test can compare the whole buffer with an expected copy. Most tests pass
 * the buffer with each call. Others let the model work on the DEVMODE it was given at construction
 * or through SetPublicDevmode. The last group needs an installed printer, because it saves the
 * fields as a named per-user favourite and loads them into a second DEVMODE.
 */
#include "framework/description/model/device_model_public.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/byte_order.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::MakeFavoriteSubKey;
using Qvpf::ReadPerUserString;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

using Qvpf::CDeviceModel_public;

// A DEVMODE of `length` bytes whose dmSize says `dmSize`; the rest holds a recognisable pattern.
std::vector<BYTE> MakeDevmode(WORD dmSize = sizeof(DEVMODEW), std::size_t length = sizeof(DEVMODEW)) {
  std::vector<BYTE> bytes(length);
  // The bytes run from 0xA0 to 0xA6 and repeat, so untouched fields are non-zero and a stray write
  // shows. Enumerated fields left like this match none of their options, which the favourites test
  // relies on for ColorMode.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(0xA0 + i % 7);
  // dmSize occupies bytes 68 and 69, so a buffer shorter than 70 bytes cannot hold it. The 60-byte
  // case therefore keeps pattern bytes only.
  if (length >= 70) qv::StoreLE<WORD>(bytes.data() + offsetof(DEVMODEW, dmSize), dmSize);
  return bytes;
}

// This is a view into the vector and not a copy, so the pointer is good only while the vector
// lives and is not resized.
DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

// Folds the result code and the text into one string, so a table can expect either. A failure
// becomes "<hr N>", the same form kFail has, and `option` is not touched in that case.
std::string Read(CDeviceModel_public& model, std::vector<BYTE>& dm, const char* feature) {
  LPCSTR option = nullptr;
  HRESULT hr = model.GetOptionFromDevmode(Dm(dm), static_cast<DWORD>(dm.size()), feature, &option);
  return hr == S_OK ? std::string(option) : "<hr " + std::to_string(hr) + ">";
}

// The vector's real size goes along as the buffer length, independently of what dmSize inside the
// buffer claims. The tests on short buffers depend on these two being able to differ.
HRESULT Write(CDeviceModel_public& model, std::vector<BYTE>& dm, const char* feature, const char* option,
              DWORD* result = nullptr) {
  PRINT_FEATURE_OPTION pair = {feature, option};
  return model.SetOptionInDevmode(Dm(dm), static_cast<DWORD>(dm.size()), &pair, result);
}

// Gives little-endian UTF-16 padded with zeros to `units` characters; `text` must not be longer
// than that. Wide(u"Letter", 32) is 64 bytes: 12 for the letters, then 52 zeros.
std::vector<BYTE> Wide(std::u16string_view text, std::size_t units) {
  std::vector<BYTE> bytes(units * 2);
  for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, text[i]);
  return bytes;
}

const std::string kFail = "<hr " + std::to_string(E_FAIL) + ">";

TEST(DeviceModelPublicTest, WritesEachFieldAtItsOffsetAndReadsItBack) {
  struct Case {
    const char* feature;
    const char* option;
    std::size_t offset;
    std::vector<BYTE> bytes;
    const char* readBack;
  };
  // Offsets are byte positions in DEVMODEW and values are little-endian: 2970 is 0x0B9A, stored as
  // 9A 0B at 80. A new feature needs a row with its exact width, because bytes outside `bytes` are
  // expected to keep the pattern.
  const std::vector<Case> cases = {
      {"DMFields", "257", 72, {0x01, 0x01, 0x00, 0x00}, "257"},
      {"dmPaperSize", "9", 78, {0x09, 0x00}, "9"},
      {"PaperLength", "2970", 80, {0x9A, 0x0B}, "2970"},
      {"PaperWidth", "-5", 82, {0xFB, 0xFF}, "-5"},
      {"dmFormName", "Letter", 102, Wide(u"Letter", 32), "Letter"},
      {"InputBin", "15", 88, {0x0F, 0x00}, "15"},
      {"AppZoomValue", "250", 84, {0xFA, 0x00}, "250"},
      {"Copies", "3", 86, {0x03, 0x00}, "3"},
      {"ColorMode", "Mono", 92, {0x01, 0x00}, "Mono"},
      {"TTOption", "DownloadOutline", 98, {0x04, 0x00}, "DownloadOutline"},
      {"ICMMethod", "Device", 188, {0x04, 0x00, 0x00, 0x00}, "Device"},
      {"ICMIntent", "AbsColorIMetric", 192, {0x04, 0x00, 0x00, 0x00}, "AbsColorIMetric"},
      {"Orientation", "Landscape", 76, {0x02, 0x00}, "Landscape"},
      {"Duplex", "DuplexShortEdge", 94, {0x03, 0x00}, "DuplexShortEdge"},
      {"Collate", "Off", 100, {0x00, 0x00}, "Off"},
      {"PaperType", "258", 196, {0x02, 0x01}, "258"},  // low 16 bits of dmMediaType only
      {"PrintQuality", "1200", 90, {0xB0, 0x04}, "1200"},
      {"YResolution", "300", 96, {0x2C, 0x01}, "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    CDeviceModel_public model(nullptr);
    std::vector<BYTE> dm = MakeDevmode();
    // Patching a copy of the entire buffer also proves that writing a field such as Copies leaves
    // dmFields alone: the model does not set the matching field bit for the caller.
    std::vector<BYTE> expected = dm;
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
    // Starts at a value the call would not produce, so the zero checked below must have been
    // stored by the call itself.
    DWORD result = 77;
    ASSERT_EQ(Write(model, dm, c.feature, c.option, &result), S_OK);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(dm, expected) << "only the field's own bytes change";
    EXPECT_EQ(Read(model, dm, c.feature), c.readBack);
  }
}

// The whole text has to be a number that fits the field. A minus sign needs digits after it, a
// leading space is refused, and 70000 does not fit 16 bits, where it would wrap to 4464.
TEST(DeviceModelPublicTest, NumericFieldsRefuseTextsThatAreNotTheirNumbers) {
  // Each would have been stored as what atoi makes of it (0, 12, a wrapped 70000).
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"PaperType", "Thick"}, {"InputBin", "Tray1"},       {"Copies", "12abc"}, {"Copies", ""},    {"Copies", "70000"},
      {"Copies", " 3"},       {"DMFields", "99999999999"}, {"Copies", "-"},     {"DMFields", "-"},
  };
  for (const auto& [feature, option] : cases) {
    SCOPED_TRACE(std::string(feature) + "=" + option);
    CDeviceModel_public model(nullptr);
    std::vector<BYTE> dm = MakeDevmode();
    const std::vector<BYTE> before = dm;
    DWORD result = 77;
    EXPECT_EQ(Write(model, dm, feature, option, &result), E_FAIL);
    EXPECT_EQ(result, 0u) << "the result word is cleared once the feature is found";
    EXPECT_EQ(dm, before);
  }
}

TEST(DeviceModelPublicTest, ReadsFieldValuesAsTheirTexts) {
  struct Case {
    const char* feature;
    std::size_t offset;
    std::vector<BYTE> bytes;
    std::string expected;
  };
  // Enumerated fields are matched over their full width. Collate bytes 00 01 are 256, so they fail
  // although the low byte alone would read as "Off". DMFields is shown as a signed number, hence
  // "-1" for four FF bytes.
  const std::vector<Case> cases = {
      {"Orientation", 76, {0x02, 0x00}, "Landscape"},
      {"Orientation", 76, {0x05, 0x00}, kFail},
      {"DMFields", 72, {0x01, 0x01, 0x00, 0x00}, "257"},
      {"DMFields", 72, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {"Copies", 86, {0xFF, 0x7F}, "32767"},
      {"Collate", 100, {0x01, 0x00}, "On"},
      {"Collate", 100, {0x00, 0x01}, kFail},
      {"ICMMethod", 188, {0x01, 0x00, 0x00, 0x01}, kFail},  // all four bytes count
      {"dmFormName", 102, Wide(u"", 32), ""},
      {"dmFormName", 102, Wide(u"A4 Small", 32), "A4 Small"},
      {"dmFormName", 102, Wide(u"\u00C9t\u00E9", 32), "\xC9t\xE9"},  // one byte per character
      {"dmFormName", 102, Wide(u"\u4E2D", 32), kFail},               // no byte for it
      {"Nonexistent", 0, {}, kFail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.expected);
    CDeviceModel_public model(nullptr);
    std::vector<BYTE> dm = MakeDevmode();
    std::copy(c.bytes.begin(), c.bytes.end(), dm.begin() + c.offset);
    EXPECT_EQ(Read(model, dm, c.feature), c.expected);
  }
}

// The name takes 32 UTF-16 units, bytes 102 to 165. Reading accepts a full field without a
// terminator, while writing insists on one, so the longest name that can be written is 31
// characters.
TEST(DeviceModelPublicTest, FormNameStaysInsideItsThirtyTwoUnits) {
  CDeviceModel_public model(nullptr);
  std::vector<BYTE> dm = MakeDevmode();
  // A name that fills the field has no terminator; the bytes after it belong to dmLogPixels.
  const std::u16string full(32, u'W');
  std::vector<BYTE> field = Wide(full, 32);
  std::copy(field.begin(), field.end(), dm.begin() + 102);
  EXPECT_EQ(Read(model, dm, "dmFormName"), std::string(32, 'W'));

  const std::vector<BYTE> before = dm;
  EXPECT_EQ(Write(model, dm, "dmFormName", std::string(32, 'x').c_str()), E_FAIL);
  EXPECT_EQ(dm, before) << "a name without room for its terminator is refused";
  ASSERT_EQ(Write(model, dm, "dmFormName", std::string(31, 'x').c_str()), S_OK);
  EXPECT_EQ(Read(model, dm, "dmFormName"), std::string(31, 'x'));
  // Unit 31 lies at 102 + 62 = 164. It held a 'W' before, so the zero here is the terminator the
  // write stored.
  EXPECT_EQ(qv::LoadLE<WORD>(dm.data() + 102 + 62), 0);
  // Byte 166 is the first one after the name; from there to the end nothing may have moved.
  EXPECT_TRUE(std::equal(dm.begin() + 166, dm.end(), before.begin() + 166));
}

TEST(DeviceModelPublicTest, FieldsBeyondThePublicPartAnswerFailAndStayUntouched) {
  struct Case {
    WORD dmSize;
    std::size_t length;  // bytes the caller's buffer holds
    const char* feature;
    bool inside;
  };
  // A field counts as inside when its end is within both dmSize and the buffer length. Duplex ends
  // at 96, so it passes with 220 and 100; Collate ends at 102 and fails. An end equal to the limit
  // is still inside, as DMFields shows with dmSize 76.
  const std::vector<Case> cases = {
      {156, 156, "Duplex", true},       // an older DEVMODE: up to dmFormName's start and beyond
      {156, 156, "dmFormName", false},  // ends at 166
      {156, 156, "ICMMethod", false},  {156, 156, "PaperType", false},
      {166, 166, "dmFormName", true},  {220, 100, "Duplex", true},  // the buffer is shorter than dmSize claims
      {220, 100, "Collate", false},    {220, 100, "ICMIntent", false},
      {220, 60, "DMFields", false},  // dmSize itself is outside the buffer
      {60, 220, "DMFields", false},  // dmSize too small for the field
      {74, 220, "Orientation", false}, {76, 220, "DMFields", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " dmSize " + std::to_string(c.dmSize) + " length " +
                 std::to_string(c.length));
    CDeviceModel_public model(nullptr);
    std::vector<BYTE> dm = MakeDevmode(c.dmSize, c.length);
    const std::vector<BYTE> before = dm;
    LPCSTR option = nullptr;
    HRESULT read = model.GetOptionFromDevmode(Dm(dm), static_cast<DWORD>(dm.size()), c.feature, &option);
    // The form name takes any short text and the numeric fields take "1". For Duplex "1" is not an
    // option name, but an unknown option of a reachable enumerated field still answers S_OK, so
    // the result shows reachability and not a stored value.
    const char* value = std::strcmp(c.feature, "dmFormName") == 0 ? "A3" : "1";
    HRESULT write = Write(model, dm, c.feature, value);
    // The read result is left unchecked here, because the pattern bytes of a reachable field need
    // not form one of its options.
    if (c.inside) {
      EXPECT_EQ(write, S_OK);
    } else {
      EXPECT_EQ(read, E_FAIL);
      EXPECT_EQ(write, E_FAIL);
      EXPECT_EQ(dm, before);
    }
  }
}

TEST(DeviceModelPublicTest, OwnDevmodeIsReadAsFarAsItsDmSize) {
  // With dmSize 94 the colour field at 92 just fits, and Duplex, which starts at 94, is just
  // outside. GetOption receives no length, so dmSize is the limit, even though the vector itself
  // has the full DEVMODEW size.
  std::vector<BYTE> dm = MakeDevmode(94);
  qv::StoreLE<SHORT>(dm.data() + 92, DMCOLOR_MONOCHROME);
  CDeviceModel_public model(Dm(dm));
  LPCSTR option = nullptr;
  ASSERT_EQ(model.GetOption("ColorMode", &option), S_OK);
  EXPECT_STREQ(option, "Mono");
  EXPECT_EQ(model.GetOption("Duplex", &option), E_FAIL);

  std::vector<BYTE> other = MakeDevmode();
  qv::StoreLE<SHORT>(other.data() + 94, DMDUP_VERTICAL);
  model.SetPublicDevmode(Dm(other));
  ASSERT_EQ(model.GetOption("Duplex", &option), S_OK);
  EXPECT_STREQ(option, "DuplexLongEdge");

  // Having no DEVMODE at all is reported as E_INVALIDARG, distinct from the E_FAIL of a field that
  // lies outside an existing one.
  model.SetPublicDevmode(nullptr);
  EXPECT_EQ(model.GetOption("Duplex", &option), E_INVALIDARG);
  PRINT_FEATURE_OPTION pair = {"Duplex", "None"};
  EXPECT_EQ(model.SetOption(&pair, nullptr), E_INVALIDARG);
}

// S_OK does not mean that something was written: an unknown option of an enumerated field is
// accepted and ignored, whereas a bad number fails. An unknown feature name, including one in the
// wrong case, answers E_FAIL.
TEST(DeviceModelPublicTest, UnknownOptionOfAnEnumeratedFieldChangesNothing) {
  CDeviceModel_public model(nullptr);
  std::vector<BYTE> dm = MakeDevmode();
  const std::vector<BYTE> before = dm;
  DWORD result = 9;
  EXPECT_EQ(Write(model, dm, "Duplex", "Sideways", &result), S_OK);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Write(model, dm, "duplex", "None", &result), E_FAIL) << "names compare byte for byte";
  EXPECT_EQ(dm, before);
}

TEST(DeviceModelPublicTest, SetOptionsWritesOnlyTheFirstPairAndResolvesOnlyOne) {
  CDeviceModel_public model(nullptr);
  std::vector<BYTE> dm = MakeDevmode();
  const std::vector<BYTE> before = dm;
  PRINT_FEATURE_OPTION pairs[] = {{"Copies", "4"}, {"Orientation", "Landscape"}};
  DWORD written = 9, result = 9;
  // Asking for conflict resolution with two pairs fails before the first pair is stored. The same
  // pairs without it succeed, but just Copies is written, and the count of 1 tells the caller so.
  EXPECT_EQ(model.SetOptions(Dm(dm), sizeof(DEVMODEW), TRUE, pairs, 2, &written, &result), E_FAIL);
  EXPECT_EQ(dm, before);
  ASSERT_EQ(model.SetOptions(Dm(dm), sizeof(DEVMODEW), FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Read(model, dm, "Copies"), "4");
  // Orientation sits at byte 76; its old bytes show that the second pair was skipped, not merely
  // left out of the count.
  EXPECT_EQ(qv::LoadLE<WORD>(dm.data() + 76), qv::LoadLE<WORD>(before.data() + 76));
  EXPECT_EQ(model.SetOptions(Dm(dm), sizeof(DEVMODEW), FALSE, pairs, 0, &written, &result), E_INVALIDARG);
}

TEST(DeviceModelPublicTest, ListsItsFeaturesAndTheOptionsOfEnumeratedOnes) {
  CDeviceModel_public model(nullptr);
  LPCSTR* names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumFeatures(&names, &count), S_OK);
  EXPECT_EQ(std::vector<std::string>(names, names + count),
            (std::vector<std::string>{"DMFields", "dmPaperSize", "PaperLength", "PaperWidth", "dmFormName", "InputBin",
                                      "AppZoomValue", "Copies", "ColorMode", "TTOption", "ICMMethod", "ICMIntent",
                                      "Orientation", "Duplex", "Collate", "PaperType", "PrintQuality", "YResolution"}));

  ASSERT_EQ(model.EnumOptions("TTOption", &names, &count), S_OK);
  EXPECT_EQ(std::vector<std::string>(names, names + count),
            (std::vector<std::string>{"Bitmap", "SubDev", "Download", "DownloadOutline"}));
  // A numeric field, a text field and an unknown name all answer alike. `names` and `count` still
  // hold the TTOption list on entry, so the null and zero show that a failing call clears them.
  for (const char* plain : {"Copies", "dmFormName", "Unknown"}) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(model.EnumOptions(plain, &names, &count), E_FAIL);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0u);
  }
}

TEST(DeviceModelPublicTest, AnswersDisplayNamesDefaultsAndGroupTypes) {
  CDeviceModel_public model(nullptr);
  struct Case {
    const char* feature;
    const char* option;  // null: a feature attribute
    const char* attribute;
    HRESULT hr;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Sizes are in bytes and include the terminator: "ColorMode" has 9 characters, so its display
  // name takes 20 bytes.
  auto wide = [](std::u16string_view text) { return Wide(text, text.size() + 1); };
  auto ascii = [](std::string_view text, std::size_t size) {
    std::vector<BYTE> bytes(size);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
  };
  // The two errors differ: a known feature without the attribute gives E_FAIL, while an unknown
  // feature or option gives E_INVALIDARG. Options answer DisplayName, and Copies has no options to
  // ask about.
  const std::vector<Case> cases = {
      {"ColorMode", nullptr, "DisplayName", S_OK, kADT_UNICODE, wide(u"ColorMode")},
      {"PaperLength", nullptr, "DefaultOption", S_OK, kADT_ASCII, ascii("210", 4)},
      {"PaperWidth", nullptr, "DefaultOption", S_OK, kADT_ASCII, ascii("297", 4)},
      {"ColorMode", nullptr, "OpenGroupType", S_OK, kADT_ASCII, ascii("", 2)},
      {"ColorMode", nullptr, "UIType", E_FAIL, 0, {}},
      {"Stapling", nullptr, "DisplayName", E_INVALIDARG, 0, {}},
      {"Duplex", "DuplexLongEdge", "DisplayName", S_OK, kADT_UNICODE, wide(u"DuplexLongEdge")},
      {"Duplex", "Sideways", "DisplayName", E_INVALIDARG, 0, {}},
      {"Duplex", "None", "DefaultOption", E_INVALIDARG, 0, {}},
      {"Copies", "1", "DisplayName", E_INVALIDARG, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + (c.option ? c.option : "") + " " + c.attribute);
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    HRESULT hr = c.option ? model.GetOptionAttribute(c.feature, c.option, c.attribute, &type, &data, &size)
                          : model.GetFeatureAttribute(c.feature, c.attribute, &type, &data, &size);
    ASSERT_EQ(hr, c.hr);
    // Data, type and size are compared for successful calls alone; the rows for failures carry
    // placeholders.
    if (hr != S_OK) continue;
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.data.size());
    EXPECT_EQ(std::vector<BYTE>(data, data + size), c.data);
  }
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  EXPECT_EQ(model.GetBaseAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, nullptr, &size), E_INVALIDARG);
}

// Both pointers are fetched before either is compared. A model that reused one buffer for its
// answers would show "Copies" through the first pointer too.
TEST(DeviceModelPublicTest, DisplayNamesStayValidWhileTheModelLives) {
  CDeviceModel_public model(nullptr);
  DWORD type = 0, size = 0;
  BYTE* first = nullptr;
  BYTE* second = nullptr;
  ASSERT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &first, &size), S_OK);
  ASSERT_EQ(model.GetFeatureAttribute("Copies", "DisplayName", &type, &second, &size), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first)), u"Duplex");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(second)), u"Copies");
}

// Installs a sample printer called "Office" for each test and opens it with full access. The
// description cache is emptied before the installation and again after the handle is closed, so a
// description cached by one test cannot answer for another test's printer.
class DeviceModelPublicFavoritesTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
    qv::spooler::PrinterInstall install;
    install.printerName = u"Office";
    install.driverName = u"QV Office MFP C4500";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the handle may still be
    // null here.
    if (printer_) ClosePrinter(printer_);
    ResetDescriptionCacheForTest();
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(DeviceModelPublicFavoritesTest, SavedFieldsComeBackIntoAnotherDevmode) {
  std::vector<BYTE> source = MakeDevmode();
  // The model writes straight into `source`, which is why the loop below changes it and the final
  // comparison can read the expected values from it.
  CDeviceModel_public model(Dm(source));
  for (auto [feature, option] : {std::pair{"Duplex", "DuplexLongEdge"},
                                 {"Copies", "5"},
                                 {"dmFormName", "Legal"},
                                 {"Orientation", "Landscape"},
                                 {"ICMIntent", "Saturate"}}) {
    PRINT_FEATURE_OPTION pair = {feature, option};
    ASSERT_EQ(model.SetOption(&pair, nullptr), S_OK);
  }
  model.SaveFavoriteOptions(printer_, u"Mine \u00E9");

  std::u16string stored;
  ASSERT_TRUE(ReadPerUserString(printer_, MakeFavoriteSubKey(u"Mine \u00E9"), u"Duplex", stored));
  EXPECT_EQ(stored, u"DuplexLongEdge");
  // A field that reads as no option is not saved.
  EXPECT_FALSE(ReadPerUserString(printer_, MakeFavoriteSubKey(u"Mine \u00E9"), u"ColorMode", stored));

  // Zeros replace the pattern here, so matching values must come from the load. DMFields and
  // PaperType were not set above, but their pattern bytes read as numbers, so they are saved and
  // restored as well.
  std::vector<BYTE> target(sizeof(DEVMODEW));
  qv::StoreLE<WORD>(target.data() + offsetof(DEVMODEW, dmSize), sizeof(DEVMODEW));
  model.SetPublicDevmode(Dm(target));
  model.LoadFavoriteOptions(printer_, u"Mine \u00E9");
  for (const char* feature : {"Duplex", "Copies", "dmFormName", "Orientation", "ICMIntent", "DMFields", "PaperType"}) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(Read(model, target, feature), Read(model, source, feature));
  }

  // Without a printer or a name nothing is written.
  model.SaveFavoriteOptions(nullptr, u"Other");
  model.SaveFavoriteOptions(printer_, u"");
  // The model now works on `target`, whose Duplex has a valid option, so the missing value is due
  // to the null printer and not to an empty field.
  EXPECT_FALSE(ReadPerUserString(printer_, MakeFavoriteSubKey(u"Other"), u"Duplex", stored));
}

}  // namespace
