/*
 * Checks how features whose descriptions carry a "*DdmMap:" number become ids that callers read
 * and write as numbers, texts or fonts. The fixture fills a scripted manager with descriptions and
 * current options, and each test calls EnsureAdapters before it uses an id. Writes then show up in
 * the manager's options, its write log or its feature data, where the tests compare them with what
 * the calls returned.
 */
#include "framework/settings/devmode/ddm_feature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/settings/devmode/tests/scripted_ddm_mgr.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CScriptedDdmMgr;

// A description with one feature of each input type declaring its own id.
class DdmSimpleMapTest : public qv::test::MachineTest {
 protected:
  // EnsureAdapters is left to the tests, so that they can still add features before the ids are
  // collected.
  void SetUp() override {
    MachineTest::SetUp();
    m_.options["PDLKind"] = "PCL";
    // Without an "*InputType:" the feature is served as a pick-one: the number paired with each
    // option below is what callers see, so "One" reads as 1.
    m_.AddFeature("Staple", {{"*DdmMap:", "0x2001"}});
    m_.AddOptions("Staple", {{"None", "0"}, {"One", "1"}, {"Two", "2"}});
    m_.options["Staple"] = "One";
    // The id is given in decimal here: 8194 is 0x2002, so both notations have to be understood.
    m_.AddFeature("Shift",
                  {{"*DdmMap:", "8194"}, {"*InputType:", "Integer"}, {"*MinValue:", "-50"}, {"*MaxValue:", "50"}});
    m_.options["Shift"] = "12";
    m_.AddFeature("Label", {{"*DdmMap:", "0x2003"}, {"*InputType:", "Text"}, {"*DataType:", "STR(8)"}});
    // Twelve characters against a capacity of 8, so that the length rules have something to cut.
    m_.options["Label"] = "ABCDEFGHIJKL";
    // 92 bytes is exactly one LOGFONTW: 28 bytes of numbers and flags plus 32 face name characters
    // of 2 bytes.
    m_.AddFeature("Stamp", {{"*DdmMap:", "0x2004"}, {"*InputType:", "Logfont"}, {"*DataType:", "BYTE(92)"}});
  }
  DEVMODEW dm_{};
  CScriptedDdmMgr m_;
};

// A pick-one translates between option name and number in both directions, while an integer
// feature keeps its number as decimal text in the option itself.
TEST_F(DdmSimpleMapTest, PickOneAndIntegerIdsReadAndWriteTheirFeature) {
  m_.EnsureAdapters();
  LONG value = 0;
  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 0x2001, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(m_.DdmSetValue(&dm_, sizeof(dm_), 0x2001, 2), S_OK);
  EXPECT_EQ(m_.Option("Staple"), "Two");
  // A number no option carries changes nothing.
  m_.writes.clear();
  EXPECT_EQ(m_.DdmSetValue(&dm_, sizeof(dm_), 0x2001, 5), E_FAIL);
  EXPECT_TRUE(m_.writes.empty());

  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 0x2002, &value), S_OK);
  EXPECT_EQ(value, 12);
  // Negative numbers inside the declared range of -50 to 50 are written with their sign.
  EXPECT_EQ(m_.DdmSetValue(&dm_, sizeof(dm_), 0x2002, -35), S_OK);
  EXPECT_EQ(m_.Option("Shift"), "-35");

  std::vector<LONG> list;
  EXPECT_TRUE(m_.DdmGetValueList(0x2001, list));
  EXPECT_EQ(list, (std::vector<LONG>{0, 1, 2}));
  EXPECT_TRUE(m_.DdmGetValueList(0x2002, list));
  // For an integer the list holds just the two limits, not the 101 values between them.
  EXPECT_EQ(list, (std::vector<LONG>{-50, 50}));
  // Text and font ids take no numbers.
  EXPECT_EQ(m_.DdmSetValue(&dm_, sizeof(dm_), 0x2003, 1), E_FAIL);
  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 0x2003, &value), E_FAIL);
}

TEST_F(DdmSimpleMapTest, SizesAndClassesFollowTheInputType) {
  m_.EnsureAdapters();
  // Numbers take the 4 bytes of a LONG and a text takes its declared capacity. The font reports 60
  // although it declares BYTE(92): that is the size of a LOGFONTA, 28 bytes plus 32 one-byte face
  // name characters.
  const struct {
    WORD id;
    DWORD size;
    int valueClass;
  } cases[] = {{0x2001, 4, kDdmClassNumber},
               {0x2002, 4, kDdmClassNumber},
               {0x2003, 8, kDdmClassText},
               {0x2004, 60, kDdmClassFont}};
  for (const auto& c : cases) {
    // Starting from -1 shows that the call itself filled in the class.
    int valueClass = -1;
    EXPECT_EQ(m_.DdmGetValueSize(c.id, &valueClass), c.size) << std::hex << c.id;
    EXPECT_EQ(valueClass, c.valueClass) << std::hex << c.id;
  }
}

TEST_F(DdmSimpleMapTest, DescriptionsThatDeclareNoUsableIdAreLeftOut) {
  m_.AddFeature("Word", {{"*DdmMap:", "abc"}});
  m_.AddFeature("Odd", {{"*DdmMap:", "0x2005"}, {"*InputType:", "Slider"}});
  m_.AddFeature("Second", {{"*DdmMap:", "0x2001"}, {"*InputType:", "Integer"}});
  // Cut to 16 bits, 0x12006 becomes 0x2006.
  m_.AddFeature("Wide", {{"*DdmMap:", "0x12006"}, {"*InputType:", "Integer"}});
  m_.AddFeature("NoRange", {{"*DdmMap:", "0x2007"}, {"*InputType:", "Integer"}, {"*MinValue:", "1"}});
  m_.options["Wide"] = "4";
  m_.EnsureAdapters();
  std::vector<WORD> ids;
  m_.GetDdmFeature()->GetIdsOfType(ids, kDdmTypePerId);
  // "Word" has no number to parse, and "Slider" is not an accepted input type, so 0x2005 is
  // missing. "Second" adds no further 0x2001.
  EXPECT_EQ(ids, (std::vector<WORD>{0x2001, 0x2002, 0x2003, 0x2004, 0x2006, 0x2007}));
  // The first feature of an id keeps it; an id is kept as 16 bits.
  std::string feature;
  EXPECT_TRUE(m_.GetDdmFeature()->GetEntryInfo(0x2001, feature, nullptr, nullptr));
  EXPECT_EQ(feature, "Staple");
  LONG value = 0;
  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 0x2006, &value), S_OK);
  EXPECT_EQ(value, 4);
  std::vector<LONG> list;
  // A minimum without a maximum keeps the id but leaves no pair of limits to list.
  EXPECT_FALSE(m_.DdmGetValueList(0x2007, list));
  // The unparsable "abc" must not have ended up as id 0.
  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 0, &value), E_FAIL);
}

// For this feature the number of an option comes from its "FormID" keyword: A4 reads as 9, and
// writing 1 selects Letter.
TEST_F(DdmSimpleMapTest, PaperSizeOptionsStandForTheirFormIds) {
  m_.AddFeature("PaperSize", {{"*DdmMap:", "8"}});
  m_.optionNames["PaperSize"] = {"A4", "Letter", "Custom"};
  m_.optionKeywords[{"PaperSize", "A4", "FormID"}] = "9";
  m_.optionKeywords[{"PaperSize", "Letter", "FormID"}] = "1";
  m_.optionKeywords[{"PaperSize", "Letter", "*DdmMap:"}] = "77";  // not what a paper size reads
  m_.options["PaperSize"] = "A4";
  m_.EnsureAdapters();
  LONG value = 0;
  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 8, &value), S_OK);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(m_.DdmSetValue(&dm_, sizeof(dm_), 8, 1), S_OK);
  EXPECT_EQ(m_.Option("PaperSize"), "Letter");
  EXPECT_EQ(m_.DdmSetValue(&dm_, sizeof(dm_), 8, 77), E_FAIL);
  // An option without a number is left out of the list; the list itself is still answered.
  std::vector<LONG> list;
  EXPECT_TRUE(m_.DdmGetValueList(8, list));
  EXPECT_EQ(list, (std::vector<LONG>{9, 1}));
  m_.options["PaperSize"] = "Custom";
  EXPECT_EQ(m_.DdmGetValue(&dm_, sizeof(dm_), 8, &value), E_FAIL);
  // The failed read leaves the caller's value alone, so the 9 from the earlier read is still
  // there.
  EXPECT_EQ(value, 9);
}

// Both rounds use the same description and differ only in "PDLKind", so the refusal under "PS"
// comes from the language alone.
TEST_F(DdmSimpleMapTest, WithPostScriptTheId0x2012IsNotServed) {
  for (const char* pdl : {"PS", "PCL"}) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", pdl}, {"Secure", "5"}};
    m.AddFeature("Secure", {{"*DdmMap:", "0x2012"}, {"*InputType:", "Integer"}});
    m.EnsureAdapters();
    LONG value = 0;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x2012, &value), std::string(pdl) == "PS" ? E_FAIL : S_OK) << pdl;
  }
}

TEST_F(DdmSimpleMapTest, NarrowTextsFollowTheLengthRules) {
  m_.EnsureAdapters();
  const DWORD size = sizeof(dm_);
  char buffer[32];
  std::memset(buffer, 'x', sizeof(buffer));
  DWORD length = 7;  // shorter than the capacity of 8 characters
  EXPECT_EQ(m_.DdmGetStringA(&dm_, size, 0x2003, buffer, &length), E_FAIL);
  // The failed call reports the length needed and leaves the buffer untouched.
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(buffer[0], 'x');
  // The length is now 8, so this failure is due to the null buffer.
  EXPECT_EQ(m_.DdmGetStringA(&dm_, size, 0x2003, nullptr, &length), E_FAIL);
  // Long enough for the capacity: a longer text is cut, terminated, and the call succeeds.
  EXPECT_EQ(m_.DdmGetStringA(&dm_, size, 0x2003, buffer, &length), S_OK);
  // Eight characters of room hold seven of the text and the terminator.
  EXPECT_STREQ(buffer, "ABCDEFG");
  length = sizeof(buffer);
  EXPECT_EQ(m_.DdmGetStringA(&dm_, size, 0x2003, buffer, &length), S_OK);
  // The capacity is only the least length a caller must offer: with room for 32, all twelve
  // characters arrive.
  EXPECT_STREQ(buffer, "ABCDEFGHIJKL");
  // Only texts take texts, and no more than their capacity.
  m_.writes.clear();
  EXPECT_EQ(m_.DdmSetStringA(&dm_, size, 0x2002, "12", 2), E_FAIL);
  EXPECT_EQ(m_.DdmSetStringA(&dm_, size, 0x2003, "123456789", 9), E_FAIL);
  EXPECT_EQ(m_.DdmSetStringA(&dm_, size, 0x2003, nullptr, 0), E_FAIL);
  EXPECT_TRUE(m_.writes.empty());
  // The count given is what is read, not the text's own length.
  EXPECT_EQ(m_.DdmSetStringA(&dm_, size, 0x2003, "SHORTENED", 5), S_OK);
  EXPECT_EQ(m_.Option("Label"), "SHORT");
  // Equal texts share one pooled copy.
  LPCWSTR first = nullptr, second = nullptr;
  EXPECT_EQ(m_.DdmGetStringRef(&dm_, size, 0x2003, &first), S_OK);
  EXPECT_EQ(m_.DdmGetStringRef(&dm_, size, 0x2003, &second), S_OK);
  // The pointers are compared, not the texts, because sharing is the point.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(first), u"SHORT");
  EXPECT_EQ(m_.DdmGetStringRef(&dm_, size, 0x2002, &first), E_FAIL);
}

TEST_F(DdmSimpleMapTest, FontDataNeverReachesBeyondTheLogfont) {
  // Feature data of other sizes than a LOGFONTW: at most its 92 bytes are copied, the rest is zero.
  m_.AddFeature("BigFont", {{"*DdmMap:", "0x2008"}, {"*InputType:", "Logfont"}, {"*DataType:", "BYTE(200)"}});
  m_.AddFeature("SmallFont", {{"*DdmMap:", "0x2009"}, {"*InputType:", "Logfont"}, {"*DataType:", "BYTE(20)"}});
  m_.EnsureAdapters();
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfWeight = 700;
  std::u16string face = u"Mincho";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  EXPECT_EQ(m_.DdmSetFontW(0x2008, font), S_OK);
  const std::vector<BYTE>& stored = m_.featureData["BigFont"];
  ASSERT_EQ(stored.size(), 200u);
  EXPECT_EQ(std::memcmp(stored.data(), &font, sizeof(font)), 0);
  // The 108 bytes after the LOGFONTW are zero.
  EXPECT_TRUE(std::all_of(stored.begin() + 92, stored.end(), [](BYTE b) { return b == 0; }));
  LOGFONTW back{};
  EXPECT_EQ(m_.DdmGetFontW(0x2008, &back), S_OK);
  EXPECT_EQ(std::memcmp(&back, &font, sizeof(font)), 0);

  EXPECT_EQ(m_.DdmSetFontW(0x2009, font), S_OK);
  EXPECT_EQ(m_.featureData["SmallFont"].size(), 20u);
  // The 0xAB fill makes sure that the zeros found below were written by the read.
  std::memset(&back, 0xAB, sizeof(back));
  EXPECT_EQ(m_.DdmGetFontW(0x2009, &back), S_OK);
  // Twenty bytes hold the first five LONG fields, and lfWeight is the last of them.
  EXPECT_EQ(back.lfWeight, 700);
  EXPECT_EQ(back.lfFaceName[0], 0);  // beyond the 20 bytes held
  EXPECT_EQ(back.lfItalic, 0);

  // The narrow shapes convert the face name.
  LOGFONTA narrow{};
  narrow.lfHeight = 30;
  std::strcpy(narrow.lfFaceName, "Gothic");
  EXPECT_EQ(m_.DdmSetFontA(0x2004, narrow), S_OK);
  EXPECT_EQ(m_.DdmGetFontW(0x2004, &back), S_OK);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Gothic");
  LOGFONTA narrowBack{};
  EXPECT_EQ(m_.DdmGetFontA(0x2004, &narrowBack), S_OK);
  EXPECT_EQ(narrowBack.lfHeight, 30);
  EXPECT_STREQ(narrowBack.lfFaceName, "Gothic");
  // Number ids hold no fonts.
  EXPECT_EQ(m_.DdmSetFontW(0x2002, font), E_FAIL);
}

}  // namespace
}  // namespace Qvpf
