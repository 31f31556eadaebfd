#include "render/plugin/entry/emulation_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/ddd_writer/ddd_pair_writer.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/support/render_pre_config.h"

namespace {

std::uintptr_t Text(const char16_t* text) { return reinterpret_cast<std::uintptr_t>(text); }

struct CheckCase {
  WORD id;
  WORD type;
  std::uintptr_t value;
  int accepted;
};

// The handlers' checks of values an application supplies, in the driver's own check mode.
TEST(EmulationAttributesTest, ChecksAcceptTheirValuesAndRefuseOthers) {
  const std::vector<CheckCase> cases = {
      {4, 3, 220, 1},      {4, 3, 1604, 1},    {4, 3, 212, 1},      {4, 3, 5880, 0},  {5, 3, 1384, 1},
      {5, 3, 5684, 1},     {5, 3, 220, 0},     {2, 3, 1025, 1},     {2, 3, 1024, 0},  {258, 3, 24851, 1},
      {8203, 3, 24851, 1}, {257, 3, 21040, 1}, {1793, 3, 21040, 1}, {3, 3, 21041, 0}, {12, 2, 1, 1},
      {12, 2, 9999, 1},    {12, 2, 0, 0},      {12, 2, 10000, 0},   {7, 3, 2, 1},     {7, 3, 3, 0},
      {17, 3, 4, 1},       {17, 3, 5, 0},      {18, 3, 0, 0},       {11, 2, 0, 0},    {11, 2, 1, 1},
      {24, 3, 77, 1},
  };
  for (const auto& c : cases) {
    EmulationValueRecord record;
    record.value = {c.type, c.value, 2};
    EXPECT_EQ(CallEmulationHandler(c.id, kEmulationModeCheck, &record), c.accepted) << c.id << " " << c.value;
  }
  // Copies: the application's check takes any positive count.
  EmulationValueRecord copies;
  copies.value = {2, 10000, 2};
  EXPECT_EQ(CallEmulationHandler(12, kEmulationModeCheckApplication, &copies), 1);
  // A mode the handler does not serve is no answer.
  EXPECT_EQ(CallEmulationHandler(16, kEmulationModeCheck, &copies), -1);
  EXPECT_EQ(CallEmulationHandler(1, kEmulationModeCheck, &copies), -1);
}

// Fixed values and the copies display, without device data.
TEST(EmulationAttributesTest, ProducedValuesAndTheCopiesDisplay) {
  struct Produced {
    WORD id;
    WORD type;
    std::uintptr_t value;
  };
  for (const Produced& p : std::vector<Produced>{{2, 3, 1025},
                                                 {3, 3, 21040},
                                                 {4, 3, 220},
                                                 {5, 3, 1384},
                                                 {258, 3, 24851},
                                                 {8202, 3, 0x1804},
                                                 {12, 2, 1},
                                                 {22, 5, 1}}) {
    EmulationValue value;
    ASSERT_EQ(GetEmulationValue(nullptr, p.id, &value), 1) << p.id;
    EXPECT_EQ(value.type, p.type) << p.id;
    EXPECT_EQ(value.value, p.value) << p.id;
  }
  EmulationDisplay display;
  EmulationValueRecord record;
  record.display = &display;
  ASSERT_EQ(CallEmulationHandler(12, kEmulationModeDisplayKind, &record), 1);
  EXPECT_EQ(display.kind, 4);
  EXPECT_EQ(display.count, 3);
  std::vector<std::uintptr_t> items;
  for (WORD item = 0; item < 3; ++item) {
    display.item = item;
    ASSERT_EQ(CallEmulationHandler(12, kEmulationModeDisplayText, &record), 1);
    items.push_back(record.value.value);
  }
  EXPECT_EQ(items, (std::vector<std::uintptr_t>{1, 9999, 1}));
}

// The device name comes from the caller, cut to 31 characters in a 64-byte block.
TEST(EmulationAttributesTest, TheDeviceNameIsCutTo31Characters) {
  const std::u16string name = u"A printer name that is much longer than thirty-one";
  EmulationValue value;
  ASSERT_EQ(GetEmulationValue(nullptr, 1, &value, name.c_str()), 1);
  EXPECT_EQ(value.type, 6);
  EXPECT_EQ(value.size, 64u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value.value)), name.substr(0, 31));
  FreeEmulationValue(1, &value);
  EXPECT_EQ(value.value, 0u);
  EXPECT_EQ(GetEmulationValue(nullptr, 1, &value), -1);
}

// Ids between the public fields and the driver's own are not in the directory.
TEST(EmulationAttributesTest, IdsOutsideTheDirectoryAreUnknown) {
  for (WORD id : {26, 100, 256}) {
    EmulationValue value;
    EXPECT_FALSE(FindEmulationAttribute(id)) << id;
    EXPECT_EQ(GetEmulationValue(nullptr, id, &value), -1) << id;
  }
  bool described = false;
  EXPECT_TRUE(FindEmulationAttribute(4, &described));
  EXPECT_TRUE(described);
  EXPECT_TRUE(FindEmulationAttribute(1303, &described));
  EXPECT_FALSE(described);
  // Without device data a known attribute has no value of its own.
  EmulationValue value;
  EXPECT_EQ(GetEmulationValue(nullptr, 1303, &value), 2);
}

// User-defined paper n is the library's name (or the built-in one) followed by n, in 15 characters
// with the terminator.
TEST(EmulationAttributesTest, UserDefinedPaperNamesCarryTheirNumber) {
  EmulationValue value;
  ASSERT_EQ(GetEmulationValue(nullptr, 5931, &value), 1);
  ASSERT_EQ(value.type, 6);
  const std::u16string name(reinterpret_cast<const char16_t*>(value.value));
  EXPECT_EQ(name.back(), u'3');
  EXPECT_LE(name.size(), 14u);
  FreeEmulationValue(5931, &value);
}

// The name fields 298 and 305 start as empty texts in blocks of 66 and 64 bytes.
TEST(EmulationAttributesTest, TheNameFieldsStartAsEmptyTexts) {
  for (const auto& [id, size] : std::vector<std::pair<WORD, DWORD>>{{298, 66}, {305, 64}}) {
    EmulationValue value;
    ASSERT_EQ(GetEmulationValue(nullptr, id, &value), 1) << id;
    EXPECT_EQ(value.type, 6) << id;
    EXPECT_EQ(value.size, size) << id;
    ASSERT_NE(value.value, 0u) << id;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value.value)), u"") << id;
    FreeEmulationValue(id, &value);
  }
}

// Without a string library the template paper record is "Undefined" with every number 0.
TEST(EmulationAttributesTest, TheTemplatePaperRecordWithoutItsTexts) {
  EmulationValue value;
  ASSERT_EQ(GetEmulationValue(nullptr, 357, &value), 1);
  ASSERT_EQ(value.type, 9);
  ASSERT_EQ(value.size, kEmulationPaperRecordSize);
  const auto* bytes = reinterpret_cast<const BYTE*>(value.value);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes)), u"Undefined");
  EXPECT_EQ(std::vector<BYTE>(bytes + 64, bytes + 92), std::vector<BYTE>(28, 0));
  FreeEmulationValue(357, &value);
  ASSERT_EQ(GetEmulationValue(nullptr, 358, &value), 1);
  EXPECT_EQ(value.size, 64u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value.value)), u"Undefined");
  FreeEmulationValue(358, &value);
  // Its display list is not built.
  EmulationDisplay display;
  EmulationValueRecord record;
  record.display = &display;
  EXPECT_EQ(CallEmulationHandler(358, kEmulationModeDisplayKind, &record), -1);
}

TEST(EmulationAttributesTest, ComparisonsByTypeAndAMissingTextIsNotCompared) {
  struct CompareCase {
    WORD type;
    std::uintptr_t a, b;
    int expected;
  };
  const char16_t* abc = u"abc";
  const char16_t* abd = u"abd";
  const std::vector<CompareCase> cases = {
      {1, 5, 5, 0},
      {1, 0xFFFFFFFF, 1, -1},
      {5, 0xFFFFFFFF, 1, 1},
      {2, 0xFFFF, 1, -1},
      {3, 0xFFFF, 1, 1},
      {8, 0x1FF, 0x0FF, 0},
      {10, 2, 3, -1},
      {6, Text(abc), Text(abc), 0},
      {6, Text(abc), Text(abd), -1},
      {6, Text(abd), Text(abc), 1},
      {9, 1, 1, 2},
      {7, 1, 1, 2},
      // A missing text answers 2 and reads nothing of the other one.
      {6, Text(abc), 0, 2},
      {6, 0, Text(abc), 2},
      {6, 0, 0, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareEmulationValues(c.type, c.a, c.b), c.expected) << c.type;
}

TEST(EmulationAttributesTest, StoresWriteTheTypesWidth) {
  BYTE out[8];
  const std::vector<std::pair<WORD, int>> widths = {{1, 4}, {4, 4}, {5, 4}, {10, 4}, {2, 2}, {3, 2}, {8, 1}};
  for (const auto& [type, width] : widths) {
    std::fill(std::begin(out), std::end(out), 0xEE);
    ASSERT_TRUE(StoreEmulationValue(type, out, 0x01020304)) << type;
    EXPECT_EQ(out[0], 0x04) << type;
    EXPECT_EQ(out[width - 1], width == 4 ? 0x01 : width == 2 ? 0x03 : 0x04) << type;
    EXPECT_EQ(out[width], 0xEE) << type;
  }
  EXPECT_FALSE(StoreEmulationValue(9, out, 1));
  EXPECT_FALSE(StoreEmulationValue(7, out, 1));
}

// The fields mask: the older systems of each family (257, 513) and the newer ones (258, 514), with
// and without the device byte; the form name only on the NT family.
TEST(EmulationAttributesTest, TheFieldsMaskFollowsSystemAndDeviceByte) {
  constexpr DWORD kBase = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                          DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
  constexpr DWORD kIcm = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
  struct MaskCase {
    WORD code;
    int deviceByte;
    DWORD mask;
  };
  for (const MaskCase& c : std::vector<MaskCase>{{257, 0, kBase},
                                                 {257, 1, kBase},
                                                 {258, 0, kBase},
                                                 {258, 1, kBase | kIcm},
                                                 {513, 0, kBase | DM_FORMNAME},
                                                 {513, 1, kBase | DM_FORMNAME},
                                                 {514, 0, kBase | DM_FORMNAME},
                                                 {514, 1, kBase | DM_FORMNAME | kIcm}}) {
    DWORD mask = 0;
    ASSERT_TRUE(EmulationFieldsMask(c.code, c.deviceByte, &mask)) << c.code;
    EXPECT_EQ(mask, c.mask) << c.code << " " << c.deviceByte;
  }
  DWORD mask = 7;
  EXPECT_FALSE(EmulationFieldsMask(512, 1, &mask));
}

// The pre-configuration's preset replaces the value found (here the device data's, which a test
// without device data lacks): the preset is the value.
TEST(EmulationAttributesTest, APresetReplacesTheValueFound) {
  RenderPreConfigFeature duplex{16, 1, kPreConfigEnforced};
  RenderPreConfig preConfig{1, 0, &duplex, nullptr};
  DeviceDataRecord data{};
  data.preConfig = &preConfig;
  DWORD expected = 0;
  ASSERT_TRUE(GetPreConfiguredAttributeValue(16, &preConfig, &expected, 3));
  EmulationValue value;
  ASSERT_EQ(GetEmulationValue(&data, 16, &value), 1);
  EXPECT_EQ(value.value, expected);
}

// Attribute 15 (the DEVMODE colour) comes from the device data's choices of 270 and 345: 1 when
// both read 1, else 2.
class EmulationColourTest : public qv::test::MachineTest {
 protected:
  // A pair whose choices 270 and 345 default to the values given.
  WORD OpenPair(WORD mode270, WORD mode345) {
    namespace dw = ddd::writer;
    dw::DddPairWriter writer;
    WORD valueId = 1;
    for (const auto& [key, value] : {std::pair<WORD, WORD>{270, mode270}, {345, mode345}}) {
      writer.Add(4, key, dw::ChoiceList{dw::CountedString::Text("k"), 0, 1, 0, {valueId}, {}, {}, 0, {}});
      writer.Add(14, valueId, dw::ChoiceValue{dw::CountedString::Text("v"), 0, 0, 0, {}, {},
                                              dw::TypedValue::Word(3, value), 0});
      ++valueId;
    }
    const auto host = qv::HostPathFromWindows(u"C:\\drivers\\colour.ddd");
    if (!host) return 1;
    std::filesystem::create_directories(host->parent_path());
    writer.WriteFiles(*host);
    return DddOpenFilePair(u"C:\\drivers\\colour.ddd", &data_.main, &data_.companion);
  }
  void TearDown() override {
    DddClosePair(&data_.main, &data_.companion);
    MachineTest::TearDown();
  }
  DeviceDataRecord data_{};
};

TEST_F(EmulationColourTest, ColourIsOneOnlyWhen270And345BothReadOne) {
  for (const auto& [mode270, mode345, colour] : {std::tuple<WORD, WORD, std::uintptr_t>{1, 1, 1}, {1, 2, 2}, {2, 1, 2}}) {
    SCOPED_TRACE(std::to_string(mode270) + " " + std::to_string(mode345));
    ASSERT_EQ(OpenPair(mode270, mode345), 0);
    EmulationValue value;
    ASSERT_EQ(GetEmulationValue(&data_, 15, &value), 1);
    EXPECT_EQ(value.type, 2);
    EXPECT_EQ(value.value, colour);
    DddClosePair(&data_.main, &data_.companion);
  }
}

// Over the sample printer's device data.
class EmulationSampleDataTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Office MFP C4500";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Office MFP C4500", &printer_, nullptr));
    data_ = DddOpenDeviceData(printer_);
    ASSERT_NE(data_, nullptr);
  }
  void TearDown() override {
    if (data_) DddCloseDeviceData(data_);
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
  DeviceDataRecord* data_ = nullptr;
};

// Without a paper list attached, the paper display shows the device data's paper choices: entry n
// is choice n + 1, with its name and paper number. An entry past the choices, or a list attached,
// gives no answer.
TEST_F(EmulationSampleDataTest, ThePaperDisplayShowsTheDeviceDatasPaperChoices) {
  EmulationDisplay display;
  EmulationValueRecord record;
  record.data = data_;
  record.display = &display;
  struct Entry {
    WORD item;
    const char16_t* name;
    WORD paper;
  };
  for (const Entry& e : {Entry{0, u"A4", 9}, Entry{1, u"Letter", 1}}) {
    display.item = e.item;
    ASSERT_EQ(CallEmulationHandler(8, kEmulationModeDisplayText, &record), 1) << e.item;
    ASSERT_NE(display.text, nullptr);
    EXPECT_EQ(std::u16string(display.text), e.name);
    EXPECT_EQ(record.value.type, 2);
    EXPECT_EQ(record.value.value, e.paper);
  }
  display.item = 2;
  EXPECT_EQ(CallEmulationHandler(8, kEmulationModeDisplayText, &record), -1);
  display.item = 0;
  int list = 0;
  data_->paperList = &list;
  EXPECT_EQ(CallEmulationHandler(8, kEmulationModeDisplayText, &record), -1);
  data_->paperList = nullptr;
  EXPECT_EQ(CallEmulationHandler(8, kEmulationModeDisplayKind, &record), -1);
}

}  // namespace
