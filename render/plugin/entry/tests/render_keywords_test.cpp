// The render keywords and the settings bridge over a scripted model: exact words, status 1 with the
// output left alone, decimal values, the paper-type macro, bounded copies that refuse to cut, and
// every service without its per-PDEV object or model.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/entry/tests/render_attribute_fixture.h"

namespace qv::test {
namespace {

using RenderKeywordTest = RenderAttributeTest;

// One table drives both getters; the keyword picks which is called. A word must match in case and
// length, so "color" and "COLOR " with its trailing space are refused just like an absent keyword.
TEST_F(RenderKeywordTest, WordKeywordsMatchExactly) {
  struct Case {
    const char* keyword;
    std::optional<std::string> text;
    WORD status;
    DWORD value;  // 77 = left alone
    // The setting plus one, with 0 kept for a word that is absent or unknown: PRINTER reads 0 and
    // gives class 1, MF_MN reads 3 and gives 4. The -1 in the colour rows is never compared.
    int modeClass;
  };
  const Case cases[] = {
      {"*RMColorDevice:", "BW", 0, 1, -1},
      {"*RMColorDevice:", "COLOR", 0, 2, -1},
      {"*RMColorDevice:", "COLORONLY", 0, 18, -1},
      {"*RMColorDevice:", "color", 1, 77, -1},
      {"*RMColorDevice:", "COLOR ", 1, 77, -1},
      {"*RMColorDevice:", std::nullopt, 1, 77, -1},
      {"*RMDeviceMode:", "PRINTER", 0, 0, 1},
      {"*RMDeviceMode:", "DIRECTFAX", 0, 1, 2},
      {"*RMDeviceMode:", "PRINTER_MN", 0, 2, 3},
      {"*RMDeviceMode:", "MF_MN", 0, 3, 4},
      {"*RMDeviceMode:", "Printer", 1, 77, 0},
      {"*RMDeviceMode:", std::nullopt, 1, 77, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + (c.text ? *c.text : "<absent>"));
    // Each row starts from an empty map. Otherwise an absent row would find the refused word of
    // the row before it, and would still pass without testing absence.
    Model().deviceAttributes.clear();
    if (c.text) Model().deviceAttributes[c.keyword] = *c.text;
    DWORD value = 77;
    const bool color = std::string(c.keyword) == "*RMColorDevice:";
    EXPECT_EQ(color ? GetColorDeviceMode(Record(), &value) : GetDeviceModeSetting(Record(), &value), c.status);
    EXPECT_EQ(value, c.value);
    if (!color) {
      EXPECT_EQ(GetDeviceModeClass(Record()), c.modeClass);
    }
  }
}

// A number is read up to its first non-digit, so "12abc" gives 12. Text with no digits is still a
// success: "x" returns status 0 and overwrites the 5 in unit with 0. Only a missing keyword gives
// status 1.
TEST_F(RenderKeywordTest, DecimalKeywordsAndLibraryNames) {
  Model().deviceAttributes = {{"*RMFontStream:", "12abc"},     {"*RMUserPaperUnit:", "x"},
                              {"*RMTextgrayPointMin:", "8"},   {"*RMTextgrayPointMax:", "24"},
                              {"*RMTavDLL:", "tav.dll"},       {"*RMMMRDLL:", "mmr.dll"}};
  // The copy limit comes from the Copies feature's own keyword, so it is scripted apart from the
  // device attributes above.
  Model().featureKeywords[{"Copies", "*MaxValue:"}] = "999";
  DWORD stream = 0;
  EXPECT_EQ(GetFontStreamSetting(Record(), &stream), 0);
  EXPECT_EQ(stream, 12u);
  WORD unit = 5, low = 0, high = 0, segment = 7, copies = 0;
  EXPECT_EQ(GetUserPaperUnit(Record(), &unit), 0);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(GetTextGrayPointMin(Record(), &low), 0);
  EXPECT_EQ(GetTextGrayPointMax(Record(), &high), 0);
  EXPECT_EQ(low, 8);
  EXPECT_EQ(high, 24);
  // Nothing above scripts a segment, so the 7 has to survive.
  EXPECT_EQ(GetTextGraySegment(Record(), &segment), 1);
  EXPECT_EQ(segment, 7);
  EXPECT_EQ(GetMaxCopies(Record(), &copies), 0);
  EXPECT_EQ(copies, 999);

  // An empty expected name stands for status 1: kinds 4 and 2 have no library scripted here.
  for (const auto& [kind, expected] : std::vector<std::pair<DWORD, std::u16string>>{
           {1, u"tav.dll"}, {5, u"mmr.dll"}, {4, u""}, {2, u""}}) {
    LPWSTR name = nullptr;
    const WORD status = GetRenderLibraryFileName(Record(), kind, &name);
    EXPECT_EQ(status, expected.empty() ? 1 : 0) << kind;
    if (name) {
      EXPECT_EQ(std::u16string(name), expected);
      // A returned name belongs to the caller, who frees it with GlobalFree.
      GlobalFree(name);
    }
  }
}

// The macro lists the paper types allowed with duplex, and the result says whether the current
// bypass type is among them. Only a missing current option is a failure; a type not listed, or no
// macro at all, is status 0 with result 0.
TEST_F(RenderKeywordTest, PaperTypeWithDuplexThroughTheMacro) {
  const std::string macro = "@CM_PaperType_CanSelectWhen_Duplex";
  DWORD result = 77;
  EXPECT_EQ(CanSelectPaperTypeWithDuplex(Record(), &result), 1) << "no current option";
  EXPECT_EQ(result, 77u);
  Model().options["BypassPaperType"] = "Recycled";
  Model().macros[macro] = {"Plain", "Recycled"};
  EXPECT_EQ(CanSelectPaperTypeWithDuplex(Record(), &result), 0);
  EXPECT_EQ(result, 1u);
  Model().macros[macro] = {"Plain"};
  EXPECT_EQ(CanSelectPaperTypeWithDuplex(Record(), &result), 0);
  EXPECT_EQ(result, 0u);
  Model().macros.clear();
  // The call before left 0 here, so without the 77 an output that was never written would look
  // like the expected answer.
  result = 77;
  EXPECT_EQ(CanSelectPaperTypeWithDuplex(Record(), &result), 0);
  EXPECT_EQ(result, 0u);
}

// The size counts the terminator: the 7 characters of "TopLeft" are refused at 7 and fit at 8.
TEST_F(RenderKeywordTest, BridgeCopiesWholeOrNotAtAll) {
  Model().options["Staple"] = "TopLeft";  // 7 characters
  char narrow[16];
  // The fill shows how much a refused copy touches: the first character becomes the terminator and
  // the second is still 'x'.
  std::memset(narrow, 'x', sizeof narrow);
  EXPECT_FALSE(GetFeatureValueText(&pdev_, "Staple", 7, narrow));
  EXPECT_EQ(narrow[0], '\0');
  EXPECT_EQ(narrow[1], 'x');
  EXPECT_TRUE(GetFeatureValueText(&pdev_, "Staple", 8, narrow));
  EXPECT_STREQ(narrow, "TopLeft");
  EXPECT_FALSE(GetFeatureValueText(&pdev_, "Staple", 0, narrow));
  EXPECT_FALSE(GetFeatureValueText(&pdev_, "Staple", 8, nullptr));
  EXPECT_FALSE(GetFeatureValueText(&pdev_, "Missing", 8, narrow));

  // With only the minimum present neither output may change, so a caller never gets half a range.
  Model().featureKeywords[{"Copies", "*MinValue:"}] = "1";
  LONG minimum = -5, maximum = -5;
  EXPECT_FALSE(GetFeatureMinMax(&pdev_, "Copies", &minimum, &maximum)) << "no maximum";
  EXPECT_EQ(minimum, -5);
  EXPECT_EQ(maximum, -5);
  Model().featureKeywords[{"Copies", "*MaxValue:"}] = "999";
  EXPECT_TRUE(GetFeatureMinMax(&pdev_, "Copies", &minimum, &maximum));
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 999);
  // 64 digits need 65 bytes with their terminator, one too many.
  Model().featureKeywords[{"Copies", "*MinValue:"}] = std::string(64, '1');
  EXPECT_FALSE(GetFeatureMinMax(&pdev_, "Copies", &minimum, &maximum)) << "longer than its 64-byte buffer";

  Model().featureKeywords[{"Finish", "*Words:"}] = "Fold";
  EXPECT_TRUE(HasFeatureKeywordValue(&pdev_, "Finish", "*Words:", "Fold"));
  EXPECT_FALSE(HasFeatureKeywordValue(&pdev_, "Finish", "*Words:", "fold"));
  Model().optionKeywords[{"PJLInfo", "JOAU", "*MaxLength:"}] = "32";
  DWORD length = 0;
  EXPECT_TRUE(GetFeatureMaxLength(&pdev_, "PJLInfo", "JOAU", &length));
  EXPECT_EQ(length, 32u);

  // Without a printer whose description can be read there is no registry path.
  WCHAR wide[64] = u"keep";
  EXPECT_FALSE(GetUserRegistryPath(&pdev_, nullptr, 64, wide));
  EXPECT_EQ(wide[0], u'\0');
  LPWSTR path = nullptr;
  EXPECT_EQ(GetDriverRegistryKeyPath(Record(), &path), 1);
  EXPECT_EQ(path, nullptr);
}

// The option, keyword and value are all scripted first, so each zero answer comes from the missing
// model and not from missing data.
TEST_F(RenderKeywordTest, EveryServiceAnswersZeroWithoutItsModel) {
  Model().options["Staple"] = "TopLeft";
  Model().deviceAttributes["*RMColorDevice:"] = "COLOR";
  Model().values[17] = 4;
  pdev_.withModel = false;
  char narrow[32] = "keep";
  WCHAR wide[32] = u"keep";
  LONG number = 9;
  LPCWSTR text = nullptr;
  DWORD mode = 77;
  LPWSTR path = nullptr;
  // The first pass has an owner whose GetDeviceModel returns null, the second no owner at all. The
  // casts give both list elements one type.
  for (RenderPdevOwner* owner : {static_cast<RenderPdevOwner*>(&pdev_), static_cast<RenderPdevOwner*>(nullptr)}) {
    EXPECT_FALSE(GetFeatureValueText(owner, "Staple", 32, narrow));
    EXPECT_FALSE(GetDescriptionKeywordText(owner, "*RMColorDevice:", 32, narrow));
    EXPECT_FALSE(GetFeatureDisplayNameW(owner, "Staple", 32, wide));
    EXPECT_FALSE(GetCurrentOptionDisplayNameW(owner, "Staple", 32, wide));
    EXPECT_FALSE(GetDeviceModelAttribute(owner, 17, &number));
    EXPECT_FALSE(GetDeviceModelAttributeText(owner, 17, &text));
    EXPECT_FALSE(SetDeviceModelAttribute(owner, 17, 1));
    EXPECT_FALSE(GetUserRegistryPath(owner, nullptr, 32, wide));
  }
  // Without a model the buffers are not touched at all, unlike a copy refused for size, which
  // empties the text.
  EXPECT_STREQ(narrow, "keep");
  EXPECT_EQ(std::u16string(wide), u"keep");
  EXPECT_EQ(number, 9);
  EXPECT_EQ(GetColorDeviceMode(Record(), &mode), 1);
  EXPECT_EQ(GetColorDeviceMode(nullptr, &mode), 1);
  EXPECT_EQ(mode, 77u);
  EXPECT_EQ(GetDeviceModeClass(nullptr), 0);
  EXPECT_EQ(GetDriverRegistryKeyPath(Record(), &path), 1);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(SetDeviceAttribute(nullptr, 17, 1), -1);
  EXPECT_EQ(GetDeviceAttributeByType(Record(), 17, 7), 0u);
}

// The type decides how much of the model's LONG is kept: type 2 the low word (0x10003 gives 3),
// type 1 the whole value, type 8 the low byte (0x1FF gives 0xFF). Type 6 returns a text pointer
// carried in the integer result.
TEST_F(RenderKeywordTest, AttributesByType) {
  Model().values = {{17, 0x10003}, {1335, 0x12345678}, {270, 0x1FF}};
  EXPECT_EQ(GetDeviceAttributeByType(Record(), 17, 2), 3u);
  EXPECT_EQ(GetDeviceAttributeByType(Record(), 1335, 1), 0x12345678u);
  EXPECT_EQ(GetDeviceAttributeByType(Record(), 270, 8), 0xFFu);
  Model().texts[259] = u"Name";
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(GetDeviceAttributeByType(Record(), 259, 6))), u"Name");
  EXPECT_EQ(SetDeviceAttribute(Record(), 17, 6), 0);
  EXPECT_EQ(Model().values.at(17), 6);
  // The scripted model would accept this id, since refusedIds is empty, so the 16 is not the
  // model's refusal. A null record gives -1 instead.
  EXPECT_EQ(SetDeviceAttribute(Record(), 30000, 6), 16);
}

}  // namespace
}  // namespace qv::test
