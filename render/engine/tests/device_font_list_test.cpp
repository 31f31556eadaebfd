// The device-font list of a pair: which font objects count, which are left out as damaged, and
// which are available against the installed TrueType names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/device_font_info.h"
#include "render/engine/tests/device_data_pair.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/ddd_writer/ddd_font_record_builder.h"
#include "render/plugin/ddd_writer/ddd_pair_writer.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace qv::test {
namespace {

namespace dw = ddd::writer;
namespace f = ddd::font;

const std::u16string kPairPath = u"C:\\fonts\\fonts.ddd";

class DeviceFontListTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dw::DddPairWriter writer;
    struct Font {
      const char* object;
      const char* alternative;
      bool damaged;
    } fonts[] = {{"QV One", "Alt X", false},
                 {"QV Two", "Alt Y", true},
                 {"QV Three", "Alt X", false},  // the same alternative name as the last one seen
                 {"Arial", "Alt Z", false},     // an installed TrueType name
                 {"QV Five", "Alt W", false}};
    WORD id = 1;
    for (const auto& font : fonts) {
      f::FontRecordFields fields;
      fields.face = font.object;
      fields.alternative = font.alternative;
      std::string record = f::BuildFontRecord(fields);
      if (font.damaged) record.resize(f::kHeaderSize - 1);
      dw::DeviceFont body;
      body.name = dw::CountedString::Text(font.object);
      body.fontData = record;
      writer.Add(11, id, body, false, static_cast<WORD>(100 + id));  // numbered apart from their places
      ++id;
    }
    image_ = writer.Build();
    OpenPairImage(kPairPath, image_, &data_);
    record_.deviceData = &data_;
    record_.heap = HeapCreate(0, 4096, 0);
  }
  void TearDown() override {
    DddClosePair(&data_.main, &data_.companion);
    HeapDestroy(record_.heap);
    MachineTest::TearDown();
  }

  // The pair again with the body offset of the font at `place` (0-based) pointing past the file's
  // end: that object can no longer be loaded.
  void ReopenWithUnloadableFont(std::size_t place) {
    DddClosePair(&data_.main, &data_.companion);
    dw::PairImage damaged = image_;
    StoreLE<DWORD>(reinterpret_cast<BYTE*>(damaged.main.data()) + damaged.placements[place].entryOffset + 3,
                   0x7FFFFFF0);
    OpenPairImage(kPairPath, damaged, &data_);
  }

  dw::PairImage image_;
  DeviceDataRecord data_{};
  RenderPdev record_{};
};

TEST_F(DeviceFontListTest, DamagedFontsAreLeftOutAndInstalledOrRepeatedNamesAreNotAvailable) {
  DWORD count = 0;
  ASSERT_EQ(CountDeviceFonts(&record_, &count), 0);
  EXPECT_EQ(count, 5u);

  const std::vector<std::u16string> installed = {u"Arial", u"Courier New"};
  std::vector<WORD> usable, all;
  ASSERT_EQ(ListDeviceFontIds(&record_, &installed, &usable, &all), 0);
  EXPECT_EQ(all, (std::vector<WORD>{1, 3, 4, 5, 0}));
  EXPECT_EQ(usable, (std::vector<WORD>{1, 5, 0}));
  // Without a name list no font is available.
  ASSERT_EQ(ListDeviceFontIds(&record_, nullptr, &usable, &all), 0);
  EXPECT_EQ(usable, (std::vector<WORD>{0}));
  EXPECT_EQ(all, (std::vector<WORD>{1, 3, 4, 5, 0}));
}

// A font is new unless its alternative name repeats the last one seen (kept to 80 bytes, so a long
// name repeated is a repeat too), or its own name is installed; an empty alternative name repeats
// nothing.
TEST(IsFontNameNewTest, RepeatedAlternativeNamesAndInstalledNames) {
  const std::string longName(100, 'L'), otherLong = std::string(80, 'L') + "tail";
  struct Case {
    const char* name;
    std::string previous, alternative;
    const char16_t* own;
    bool answer;
    std::string lastAfter;
  };
  const Case cases[] = {
      {"a first font", "", "Alt X", u"QV One", true, "Alt X"},
      {"the same alternative again", "Alt X", "Alt X", u"QV Three", false, "Alt X"},
      {"another alternative", "Alt X", "Alt Y", u"QV Four", true, "Alt Y"},
      {"an installed name", "Alt X", "Alt Z", u"Arial", false, "Alt Z"},
      {"no alternative after none", "", "", u"QV Six", true, ""},
      {"a long alternative repeated", longName, longName, u"QV Seven", false, std::string(80, 'L')},
      {"a long alternative alike in 80 bytes", std::string(80, 'L'), otherLong, u"QV Eight", false,
       std::string(80, 'L')},
  };
  const std::vector<std::u16string> installed = {u"Arial", u"Courier New"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFontInfo font;
    font.alternativeName = c.alternative.c_str();
    std::string last = c.previous.substr(0, 80);
    EXPECT_EQ(IsFontNameNew(&installed, font, c.own, last), c.answer);
    EXPECT_EQ(last, c.lastAfter);
  }
}

TEST_F(DeviceFontListTest, FontDataIsCopiedOutAndEntriesNameTheirFace) {
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(LoadDeviceFontData(&record_, 5, &data, &size), 0);
  DeviceFontInfo info;
  ASSERT_TRUE(InitDeviceFontInfo(data, &info, size));
  EXPECT_STREQ(info.faceName, "QV Five");
  // A font is found by its own number, and loading it tells that number.
  WORD number = 0;
  FreeFontData(data);
  ASSERT_EQ(LoadDeviceFontData(&record_, 5, &data, &size, &number), 0);
  EXPECT_EQ(number, 105);
  ASSERT_TRUE(InitDeviceFontInfo(data, &info, size));
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 105), 5);
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 101), 1);
  for (WORD none : {0, 5, 106}) EXPECT_EQ(FindDeviceFontByNumber(&record_, none), 0) << none;
  FontFaceEntry* entry = CreateFontFaceEntry(&record_, info);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::u16string(entry->faceName), u"QV Five");
  EXPECT_EQ(entry->pitchAndFamily, 2);  // variable pitch, no family
  EXPECT_EQ(entry->lastChar, 126);
  FreeFontData(data);
  EXPECT_EQ(LoadDeviceFontData(&record_, 6, &data, &size), 2);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

// A font object that cannot be loaded (its index entry points past the file) hides none of the
// fonts after it, from the count, a look-up by number or the font list.
TEST_F(DeviceFontListTest, AnUnloadableFontIsPassedOverByTheCountTheLookUpAndTheList) {
  ReopenWithUnloadableFont(1);
  DddObject* font = nullptr;
  ASSERT_NE(DddLoadObject(FALSE, &data_.main, &data_.companion, 11, 2, &font), 0);
  DWORD count = 0;
  ASSERT_EQ(CountDeviceFonts(&record_, &count), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 101), 1);
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 102), 0);
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 103), 3);
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 105), 5);
  EXPECT_EQ(FindDeviceFontByNumber(&record_, 106), 0);
  const std::vector<std::u16string> installed = {u"Arial"};
  std::vector<WORD> usable, all;
  ASSERT_EQ(ListDeviceFontIds(&record_, &installed, &usable, &all), 0);
  EXPECT_EQ(all, (std::vector<WORD>{1, 3, 4, 5, 0}));
  EXPECT_EQ(usable, (std::vector<WORD>{1, 5, 0}));
}

}  // namespace
}  // namespace qv::test
