// The paper, form and margin answers of the settings bridge over a scripted device model.
#include "render/plugin/entry/paper_utility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/plugin/entry/tests/render_attribute_fixture.h"

namespace qv::test {
namespace {

class PaperUtilityTest : public RenderAttributeTest {
 protected:
  void SetUp() override {
    RenderAttributeTest::SetUp();
    AttributeModel& m = Model();
    m.AddOptions("PaperSize", {{"A4", "9"}, {"Letter", "1"}, {"QVCPostcard", "43"}});
    Paper("A4", "210000 297000", "292800 4000 205800 4200");  // bottom edge, top, right edge, left
    Paper("Letter", "215900 279400", "275200 4200 211700 4200");
    Paper("QVCPostcard", "100000 148000", "148000 0 100000 0");
    m.options["PaperSize"] = "A4";
  }
  void Paper(const std::string& keyword, const std::string& dimension, const std::string& area) {
    Model().optionKeywords[{"PaperSize", keyword, "PaperDimension"}] = dimension;
    Model().optionKeywords[{"PaperSize", keyword, "ImageableArea"}] = area;
  }
  RenderPdevOwner* Owner() { return &pdev_; }
  // The current options of the margin features: the per-paper switch, entries' papers and values.
  void Margins(const std::string& prefix, int left, int right, int top, int bottom) {
    Model().options[prefix + "_Left"] = std::to_string(left);
    Model().options[prefix + "_Right"] = std::to_string(right);
    Model().options[prefix + "_Top"] = std::to_string(top);
    Model().options[prefix + "_Bottom"] = std::to_string(bottom);
  }
};

TEST_F(PaperUtilityTest, PaperIdsFollowTheCurrentKeywords) {
  struct Case {
    const char* paper;
    const char* output;  // nullptr: no "OutputPaperSize" option
    WORD paperId, outputId;
  } cases[] = {
      {"A4", "Letter", 9, 1},
      {"SpecifySize", "INITIAL", 256, 267},
      {"Unlisted", nullptr, 256, 0},  // no "*DdmMap:" reads as the custom size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    Model().options["PaperSize"] = c.paper;
    if (c.output) Model().options["OutputPaperSize"] = c.output;
    else Model().options.erase("OutputPaperSize");
    EXPECT_EQ(GetPaperId(Owner()), c.paperId);
    EXPECT_EQ(GetOutputPaperId(Owner()), c.outputId);
  }
  Model().optionKeywords[{"PaperSize", "Broken", "*DdmMap:"}] = "9x";
  Model().options["PaperSize"] = "Broken";
  EXPECT_EQ(GetPaperId(Owner()), 0);
  Model().options.erase("PaperSize");
  EXPECT_EQ(GetPaperId(Owner()), 0);
  EXPECT_EQ(GetPaperId(nullptr), 0);

  char keyword[16] = {};
  Model().options["PaperSize"] = "Letter";
  Model().options["OutputPaperSize"] = "INITIAL";
  ASSERT_TRUE(GetOutputPaperSizeKeyword(Owner(), keyword, sizeof keyword));
  EXPECT_STREQ(keyword, "Letter");
  EXPECT_FALSE(GetPaperSizeKeyword(Owner(), keyword, 3));  // "Letter" does not fit: left empty
  EXPECT_STREQ(keyword, "");
}

TEST_F(PaperUtilityTest, DefaultPaperAndThePaperOfASize) {
  char keyword[8] = "xx";
  EXPECT_EQ(GetDefaultPaper(Owner(), keyword, sizeof keyword), 9);  // no default: 9 and "A4"
  EXPECT_STREQ(keyword, "A4");
  Model().featureKeywords[{"PaperSize", "*DefaultOption:"}] = "Letter";
  EXPECT_EQ(GetDefaultPaper(Owner(), keyword, sizeof keyword), 1);
  EXPECT_STREQ(keyword, "Letter");

  struct Case {
    LONG width, height;
    WORD id;
  } cases[] = {
      {210000, 297000, 9}, {210999, 297000, 9}, {209001, 296001, 9}, {211000, 297000, 0},
      {210000, 296000, 0}, {100500, 148999, 43}, {0, 0, 0}, {65535, 65535, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPaperIdForSize(Owner(), c.width, c.height), c.id) << c.width << "x" << c.height;
  // The custom size never answers, even when its size matches.
  Model().AddOptions("PaperSize", {{"Custom", "256"}});
  Paper("Custom", "50000 50000", "50000 0 50000 0");
  EXPECT_EQ(GetPaperIdForSize(Owner(), 50000, 50000), 0);
}

TEST_F(PaperUtilityTest, DimensionImageableAreaAndFormName) {
  LONG width = 0, height = 0;
  ASSERT_TRUE(GetPaperSizeDimension(Owner(), "A4", &width, &height));
  EXPECT_EQ(width, 210000);
  EXPECT_EQ(height, 297000);
  EXPECT_FALSE(GetPaperSizeDimension(Owner(), "Unlisted", &width, &height));
  Paper("Unsized", "0 0", "0 0 0 0");  // a custom size not yet given
  EXPECT_FALSE(GetPaperSizeDimension(Owner(), "Unsized", &width, &height));
  LONG a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(GetImageableArea(Owner(), "A4", &a, &b, &c, &d));
  EXPECT_EQ(a, 4200);    // the fourth: left
  EXPECT_EQ(b, 292800);  // the first: bottom edge
  EXPECT_EQ(c, 205800);  // the third: right edge
  EXPECT_EQ(d, 4000);    // the second: top
  Paper("Short", "1 2", "1 2 3");
  EXPECT_FALSE(GetImageableArea(Owner(), "Short", &a, &b, &c, &d));
  Paper("Words", "wide tall", "a b c d");
  EXPECT_FALSE(GetPaperSizeDimension(Owner(), "Words", &width, &height));

  // An output size of its own, else the page's option of the same keyword.
  Model().optionKeywords[{"OutputPaperSize", "A4", "PaperDimension"}] = "200000 290000";
  ASSERT_TRUE(GetOutputPaperDimension(Owner(), "A4", &width, &height));
  EXPECT_EQ(width, 200000);
  ASSERT_TRUE(GetOutputPaperDimension(Owner(), "Letter", &width, &height));
  EXPECT_EQ(width, 215900);

  WCHAR name[32] = {};
  Model().optionKeywords[{"PaperSize", "A4", "FormType"}] = "1";
  Model().optionKeywords[{"PaperSize", "A4", "FormName"}] = "A4";
  ASSERT_TRUE(GetPaperFormName(Owner(), "A4", name));
  EXPECT_EQ(std::u16string(name), u"A4");
  // A user's form named in another script keeps its characters.
  Model().optionKeywords[{"PaperSize", "A4", "FormName"}] = "Gr\xC3\xB6\xC3\x9F" "e \xE5\xA4\xA7";
  ASSERT_TRUE(GetPaperFormName(Owner(), "A4", name));
  EXPECT_EQ(std::u16string(name), u"Gr\u00F6\u00DFe \u5927");
  Model().optionKeywords[{"PaperSize", "A4", "FormType"}] = "2";
  EXPECT_FALSE(GetPaperFormName(Owner(), "A4", name));
  Model().optionKeywords[{"PaperSize", "A4", "FormType"}] = "0";
  Model().optionKeywords[{"PaperSize", "A4", "FormName"}] = std::string(40, 'F');
  EXPECT_FALSE(GetPaperFormName(Owner(), "A4", name));  // longer than 31 characters: not cut
  EXPECT_EQ(name[0], 0);
}

TEST_F(PaperUtilityTest, UserMarginsComeFromTheEntryOfTheCurrentPaperOrTheDefaultEntry) {
  RenderUserMargins margins{};
  EXPECT_FALSE(GetUserMargins(Owner(), &margins));  // no "SpecifyMargins"
  AttributeModel& m = Model();
  m.options["SpecifyMargins"] = "On";
  m.options["dmPaperSize"] = "9";
  m.options["SpecifyMarginsPaperSize"] = "On";
  m.options["MarginsEntry1_PaperSize"] = "NotDefined";
  m.options["MarginsEntry2_PaperSize"] = "NotDefined";
  m.options["MarginsEntry3_PaperSize"] = "A4";
  m.options["MarginsEntry4_PaperSize"] = "A4";
  Margins("MarginsEntry3", 31, 32, 33, 34);
  Margins("MarginsEntry4", 41, 42, 43, 44);
  Margins("Margins", 1, 2, 3, 4);
  ASSERT_TRUE(GetUserMargins(Owner(), &margins));
  EXPECT_EQ(margins.dmPaperSize, 9);
  EXPECT_EQ(margins.paperId, 9);
  EXPECT_EQ(margins.left, 31);
  EXPECT_EQ(margins.right, 32);
  EXPECT_EQ(margins.top, 33);
  EXPECT_EQ(margins.bottom, 34);

  // No entry for the paper, or entries not asked for: the default entry, paper id 256.
  for (const char* perPaper : {"On", "Off"}) {
    SCOPED_TRACE(perPaper);
    m.options["SpecifyMarginsPaperSize"] = perPaper;
    m.options["PaperSize"] = std::string(perPaper) == "On" ? "Letter" : "A4";
    ASSERT_TRUE(GetUserMargins(Owner(), &margins));
    EXPECT_EQ(margins.paperId, 256);
    EXPECT_EQ(margins.left, 1);
    EXPECT_EQ(margins.bottom, 4);
  }

  // A margin that cannot be read clears the record.
  m.options.erase("Margins_Top");
  EXPECT_FALSE(GetUserMargins(Owner(), &margins));
  const RenderUserMargins cleared{};
  EXPECT_EQ(std::memcmp(&margins, &cleared, sizeof margins), 0);
  m.options["Margins_Top"] = "70000";  // beyond a 16-bit margin
  EXPECT_FALSE(GetUserMargins(Owner(), &margins));
  EXPECT_FALSE(GetUserMargins(Owner(), nullptr));
}

}  // namespace
}  // namespace qv::test
