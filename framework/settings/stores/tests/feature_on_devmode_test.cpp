#include "framework/settings/stores/feature_on_devmode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "platform/testing/machine_fixture.h"

namespace {

constexpr BYTE kGuard = 0xEE;
constexpr WORD kSlot = 3;  // features sit at an odd offset inside a guarded area

BYTE WidthOf(BYTE type) {
  static const BYTE kWidths[] = {1, 2, 4, 4, 8, 1, 0, 1, 2, 4, 2};
  return kWidths[type & kFeatureTypeMask];
}

FeatureStoreEntry Entry(BYTE type, WORD count, WORD offset = kSlot) {
  FeatureStoreEntry entry;
  entry.count = count;
  entry.offset = offset;
  entry.elementSize = WidthOf(type);
  entry.type = type;
  return entry;
}

std::vector<BYTE> GuardedArea(std::size_t size = 32) { return std::vector<BYTE>(size, kGuard); }

// The feature's bytes, after checking that nothing around them was touched.
std::vector<BYTE> SlotBytes(const std::vector<BYTE>& area, const CFeatureOnDevmode& feature) {
  for (std::size_t i = 0; i < area.size(); ++i) {
    if (i < feature.GetOffset() || i >= feature.GetOffset() + feature.GetByteSize()) {
      EXPECT_EQ(area[i], kGuard) << "byte " << i << " outside the feature was written";
    }
  }
  return {area.begin() + feature.GetOffset(), area.begin() + feature.GetOffset() + feature.GetByteSize()};
}

class FeatureOnDevmodeTest : public qv::test::MachineTest {};

struct ValueCase {
  const char* name;
  BYTE type;
  WORD count;
  const char* text;
  std::vector<BYTE> bytes;
  const char* readBack;
};

TEST_F(FeatureOnDevmodeTest, EncodesEveryDataTypeAndReadsItBack) {
  const ValueCase cases[] = {
      {"char cut to count - 1", kFeatureTypeChar, 4, "ABCDEFG", {'A', 'B', 'C', 0}, "ABC"},
      {"char shorter than count", kFeatureTypeChar, 4, "A", {'A', 0, 0, 0}, "A"},
      {"short negative", kFeatureTypeShort, 1, "-1", {0xFF, 0xFF}, "-1"},
      {"short keeps low bytes", kFeatureTypeShort, 1, "70000", {0x70, 0x11}, "4464"},
      {"long", kFeatureTypeLong, 1, "-123456", {0xC0, 0x1D, 0xFE, 0xFF}, "-123456"},
      {"float widened on read", kFeatureTypeFloat, 1, "0.1", {0xCD, 0xCC, 0xCC, 0x3D}, "0.100000"},
      {"float from text that does not parse", kFeatureTypeFloat, 1, "abc", {0, 0, 0, 0}, "0.000000"},
      {"double", kFeatureTypeDouble, 1, "2.5", {0, 0, 0, 0, 0, 0, 0x04, 0x40}, "2.500000"},
      {"bool False", kFeatureTypeBool, 1, "False", {0}, "False"},
      {"bool only exact False is 0", kFeatureTypeBool, 1, "false", {1}, "True"},
      {"bool any other text", kFeatureTypeBool, 1, "0", {1}, "True"},
      {"byte", kFeatureTypeByte, 1, "200", {0xC8}, "200"},
      {"byte keeps low byte", kFeatureTypeByte, 1, "258", {0x02}, "2"},
      {"byte array from hex", kFeatureTypeByte, 3, "0A0B", {0x0A, 0x0B, 0x00}, "0a0b00"},
      {"byte array cleared by empty hex", kFeatureTypeByte, 2, "", {0x00, 0x00}, "0000"},
      {"word keeps low 16 bits", kFeatureTypeWord, 1, "70000", {0x70, 0x11}, "4464"},
      {"dword", kFeatureTypeDword, 1, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {"str utf-16 with terminator", kFeatureTypeStr, 4, "ab", {'a', 0, 'b', 0, 0, 0, 0, 0}, "ab"},
      {"str cut to count - 1 units", kFeatureTypeStr, 4, "h\xC3\xA9llo", {'h', 0, 0xE9, 0, 'l', 0, 0, 0}, "h\xC3\xA9l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFeatureOnDevmode_any feature(nullptr, Entry(c.type, c.count));
    std::vector<BYTE> area = GuardedArea();
    ASSERT_TRUE(feature.SetValue(area, c.text));
    EXPECT_EQ(SlotBytes(area, feature), c.bytes);
    const char* text = nullptr;
    ASSERT_TRUE(feature.GetValue(area, &text));
    EXPECT_STREQ(text, c.readBack);
  }
}

TEST_F(FeatureOnDevmodeTest, SameBytesReadAsSignedOrUnsignedByType) {
  std::vector<BYTE> area(8, 0xFF);
  const struct {
    BYTE type;
    const char* text;
  } cases[] = {{kFeatureTypeShort, "-1"}, {kFeatureTypeWord, "65535"},       {kFeatureTypeChar, ""},
               {kFeatureTypeLong, "-1"},  {kFeatureTypeDword, "4294967295"}, {kFeatureTypeByte, "255"},
               {kFeatureTypeBool, "True"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    CFeatureOnDevmode_any feature(nullptr, Entry(c.type, 1, 0));
    const char* text = nullptr;
    ASSERT_TRUE(feature.GetValue(area, &text));
    EXPECT_STREQ(text, c.text);
  }
  // Sign extension of the typed getter for the 1- and 2-byte signed types.
  LONG value = 0;
  CFeatureOnDevmode_any one(nullptr, Entry(kFeatureTypeChar, 1, 0));
  ASSERT_TRUE(one.GetSigned(area, &value));
  EXPECT_EQ(value, -1);
}

TEST_F(FeatureOnDevmodeTest, RefusedTextsWriteNothing) {
  const struct {
    BYTE type;
    WORD count;
    const char* text;
  } cases[] = {
      {kFeatureTypeShort, 1, "12x"},        {kFeatureTypeLong, 1, "3000000000"}, {kFeatureTypeWord, 1, "-1"},
      {kFeatureTypeDword, 1, "4294967296"}, {kFeatureTypeByte, 1, " 1"},         {kFeatureTypeByte, 3, "zz"},
      {kFeatureTypeByte, 2, "010203"},      {kFeatureTypeBit, 1, "1"},           {kFeatureTypeShort, 2, "1"},
      {kFeatureTypeChar, 0, "A"},           {kFeatureTypeStr, 0, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
    CFeatureOnDevmode_any feature(nullptr, Entry(c.type, c.count));
    std::vector<BYTE> area = GuardedArea();
    EXPECT_FALSE(feature.SetValue(area, c.text));
    EXPECT_EQ(area, GuardedArea());
  }
}

TEST_F(FeatureOnDevmodeTest, TypedSettersAcceptOnlyTheirTypesAndSingleElements) {
  std::vector<BYTE> area = GuardedArea();
  const WCHAR text[] = u"x";
  for (BYTE type = 0; type <= kFeatureTypeStr; ++type) {
    SCOPED_TRACE(int(type));
    CFeatureOnDevmode_any single(nullptr, Entry(type, 1));
    EXPECT_EQ(single.SetSigned(area, 1), type <= kFeatureTypeLong);
    EXPECT_EQ(single.SetReal(area, 1.0), type == kFeatureTypeFloat || type == kFeatureTypeDouble);
    EXPECT_EQ(single.SetUnsigned(area, 1), type == kFeatureTypeBool || type == kFeatureTypeByte ||
                                               type == kFeatureTypeWord || type == kFeatureTypeDword);
    EXPECT_EQ(single.SetString(area, text, 4), type == kFeatureTypeStr);
    CFeatureOnDevmode_any pair(nullptr, Entry(type, 2));
    EXPECT_FALSE(pair.SetSigned(area, 1));
    EXPECT_FALSE(pair.SetReal(area, 1.0));
    EXPECT_FALSE(pair.SetUnsigned(area, 1));
  }
}

TEST_F(FeatureOnDevmodeTest, NeverReachesOutsideTheArea) {
  // The slot ends one byte past the area: nothing is written or read.
  std::vector<BYTE> area = GuardedArea(8);
  CFeatureOnDevmode_any word(nullptr, Entry(kFeatureTypeDword, 1, 5));
  EXPECT_FALSE(word.SetValue(area, "1"));
  EXPECT_EQ(area, GuardedArea(8));
  const char* text = nullptr;
  EXPECT_FALSE(word.GetValue(area, &text));
  EXPECT_FALSE(word.SetValue({}, "1"));
  EXPECT_FALSE(word.GetValue({}, &text));

  // An offset far beyond the area.
  CFeatureOnDevmode_any far(nullptr, Entry(kFeatureTypeByte, 1, 0xFFFF));
  EXPECT_FALSE(far.SetUnsigned(area, 1));
  BYTE buffer[4] = {1, 2, 3, 4};
  EXPECT_FALSE(far.ReadBytes(area, buffer, sizeof buffer));
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), std::vector<BYTE>(4, 0));

  // A write of more bytes than the slot holds stops at the slot.
  CFeatureOnDevmode_any slot(nullptr, Entry(kFeatureTypeByte, 2, 2));
  const BYTE bytes[] = {1, 2, 3, 4};
  EXPECT_TRUE(slot.WriteBytes(area, bytes, sizeof bytes));
  EXPECT_EQ(SlotBytes(area, slot), (std::vector<BYTE>{1, 2}));
  EXPECT_FALSE(slot.WriteBytes(area, bytes, 0));
}

TEST_F(FeatureOnDevmodeTest, LongCharFeatureReadsAtMost1023Characters) {
  // 2,000 elements: the text read back stops one short of the 1,024-byte read buffer.
  std::vector<BYTE> area(2000, 'A');
  CFeatureOnDevmode_any feature(nullptr, Entry(kFeatureTypeChar, 2000, 0));
  const char* text = nullptr;
  ASSERT_TRUE(feature.GetValue(area, &text));
  EXPECT_EQ(std::string(text), std::string(1023, 'A'));
  // The same feature set from a long text keeps count - 1 characters and a zero.
  ASSERT_TRUE(feature.SetValue(area, std::string(3000, 'B').c_str()));
  EXPECT_EQ(area[1998], 'B');
  EXPECT_EQ(area[1999], 0);
}

TEST_F(FeatureOnDevmodeTest, StrReadStopsAtCountWithoutTerminator) {
  // Every unit of the slot is text: the value is the whole slot, not what follows it.
  std::vector<BYTE> area = {'a', 0, 'b', 0, 'c', 0, 'd', 0};
  CFeatureOnDevmode_any feature(nullptr, Entry(kFeatureTypeStr, 3, 0));
  const char* text = nullptr;
  ASSERT_TRUE(feature.GetValue(area, &text));
  EXPECT_STREQ(text, "abc");
}

TEST_F(FeatureOnDevmodeTest, AnsweredTextsStayValidWhileTheObjectLives) {
  std::vector<BYTE> area(4, 0);
  CFeatureOnDevmode_any feature(nullptr, Entry(kFeatureTypeWord, 1, 0));
  const char* first = nullptr;
  ASSERT_TRUE(feature.SetValue(area, "7"));
  ASSERT_TRUE(feature.GetValue(area, &first));
  const char* second = nullptr;
  ASSERT_TRUE(feature.SetValue(area, "9"));
  ASSERT_TRUE(feature.GetValue(area, &second));
  EXPECT_STREQ(first, "7");
  EXPECT_STREQ(second, "9");
}

TEST_F(FeatureOnDevmodeTest, MarksFollowTypeByteAndCount) {
  EXPECT_TRUE(CFeatureOnDevmode_any(nullptr, Entry(kFeatureTypeByte, 3)).IsByteArray());
  EXPECT_FALSE(CFeatureOnDevmode_any(nullptr, Entry(kFeatureTypeByte, 1)).IsByteArray());
  EXPECT_FALSE(CFeatureOnDevmode_any(nullptr, Entry(kFeatureTypeChar, 3)).IsByteArray());
  EXPECT_TRUE(CFeatureOnDevmode_any(nullptr, Entry(kFeatureTypeWord | kFeatureEncryptBit, 1)).IsEncrypted());
  EXPECT_FALSE(CFeatureOnDevmode_pickOne(nullptr, Entry(kFeatureTypeWord | kFeatureEncryptBit, 1)).IsEncrypted());
  EXPECT_EQ(CFeatureOnDevmode_any(nullptr, Entry(kFeatureTypeWord | kFeatureEncryptBit | kFeaturePickOneBit, 3))
                .GetDataType(),
            kFeatureTypeWord);
  EXPECT_EQ(CFeatureOnDevmode_any(nullptr, Entry(kFeatureTypeWord, 3)).GetByteSize(), 6u);
}

constexpr std::string_view kPickDescription = R"(*Feature: Pick
{
  *InputType: PickOne
  *DataType: WORD
  *DefaultOption: B
  *Option: A
  *Option: B
  {
    *Value: 10
  }
  *Option: C
  *Option: D
  {
    *Value: -3
  }
  *Option: E
  *Option: Twin
  {
    *Value: 11
  }
}
)";

class PickOneTest : public FeatureOnDevmodeTest {
 protected:
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(kPickDescription)};

  FeatureStoreEntry PickEntry(BYTE type) {
    DxdNodeHandle node;
    EXPECT_EQ(description.FindNodeByValue(nullptr, &node, "*Feature:", "Pick"), S_OK);
    DxdNodeHandle defaultNode;
    EXPECT_EQ(description.FindNode(&node, &defaultNode, "*DefaultOption:", 0), S_OK);
    FeatureStoreEntry entry = Entry(type | kFeaturePickOneBit, 1, 0);
    entry.nodeIndex = node.index;
    entry.defaultPosition = static_cast<BYTE>(defaultNode.index - description.GetFirstChildIndex(&node));
    return entry;
  }
};

TEST_F(PickOneTest, NumbersOptionsFromValuesAndPredecessors) {
  CFeatureOnDevmode_pickOne feature(&description, PickEntry(kFeatureTypeShort));
  const std::vector<std::pair<std::string, LONG>> expected = {{"A", 1},  {"B", 10}, {"C", 11},
                                                              {"D", -3}, {"E", -2}, {"Twin", 11}};
  EXPECT_EQ(feature.OptionNumbers(), expected);
}

TEST_F(PickOneTest, WritesOptionNumbersAndReadsOptionNames) {
  const struct {
    BYTE type;
    const char* option;
    std::vector<BYTE> bytes;
  } cases[] = {
      {kFeatureTypeWord, "A", {0x01, 0x00}},  {kFeatureTypeWord, "C", {0x0B, 0x00}},
      {kFeatureTypeShort, "D", {0xFD, 0xFF}}, {kFeatureTypeLong, "E", {0xFE, 0xFF, 0xFF, 0xFF}},
      {kFeatureTypeByte, "B", {0x0A}},        {kFeatureTypeDword, "B", {0x0A, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " as type " + std::to_string(c.type));
    CFeatureOnDevmode_pickOne feature(&description, PickEntry(c.type));
    std::vector<BYTE> area(4, 0xEE);
    ASSERT_TRUE(feature.SetValue(area, c.option));
    EXPECT_EQ(std::vector<BYTE>(area.begin(), area.begin() + c.bytes.size()), c.bytes);
    const char* name = nullptr;
    ASSERT_TRUE(feature.GetValue(area, &name));
    EXPECT_STREQ(name, c.option);
  }
}

TEST_F(PickOneTest, UnknownOptionsAndNumbersAnswerFalse) {
  CFeatureOnDevmode_pickOne feature(&description, PickEntry(kFeatureTypeWord));
  std::vector<BYTE> area = {0x05, 0x00};
  EXPECT_FALSE(feature.SetValue(area, "c"));  // names compare exactly
  EXPECT_FALSE(feature.SetValue(area, "Z"));
  EXPECT_EQ(area, (std::vector<BYTE>{0x05, 0x00}));
  const char* name = nullptr;
  EXPECT_FALSE(feature.GetValue(area, &name));  // no option has number 5
  // Two options share 11: the first in description order answers.
  area = {0x0B, 0x00};
  ASSERT_TRUE(feature.GetValue(area, &name));
  EXPECT_STREQ(name, "C");
  // A real-valued feature has no option numbers.
  CFeatureOnDevmode_pickOne real(&description, PickEntry(kFeatureTypeFloat));
  std::vector<BYTE> four(4, 0);
  EXPECT_FALSE(real.SetValue(four, "A"));
}

TEST_F(PickOneTest, DefaultOptionNameIsFetchedOnceFromTheDescription) {
  CFeatureOnDevmode_pickOne feature(&description, PickEntry(kFeatureTypeWord));
  EXPECT_EQ(feature.GetCachedDefaultOptionName(), "");
  EXPECT_EQ(feature.GetDefaultOptionName(), "B");
  EXPECT_EQ(feature.GetCachedDefaultOptionName(), "B");
}

}  // namespace
