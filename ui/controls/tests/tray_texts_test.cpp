// The texts of a tray's paper, over a table-driven data manager.
#include "ui/controls/tray_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/controls/tests/tray_data.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {
namespace {

// Reads tray paper texts from table values and compares them with the wording a user would see.
// Most readers return a flag and write the text to an argument; this helper turns that pair into
// an optional, so a failed read and an empty text stay apart. Sizes are called directly, since
// that reader takes a further argument and its effect on the text after a failure is checked too.
// The later tests cover size partners, tray numbers and the joined menu line.
std::optional<std::u16string> Text(bool (*read)(IDataMgr_UI*, const std::string&, std::u16string&),
                                   IDataMgr_UI* data, const std::string& feature) {
  std::u16string text;
  if (!read(data, feature, text)) return std::nullopt;
  return text;
}

TEST(TrayTextsTest, PaperSizeTextsOfOptionsAndCustomSizes) {
  struct Case {
    const char* name;
    std::string value;
    const char* units;  // default of "Units", null for none
    bool base;
    std::optional<std::u16string> text;
  };
  // Custom sizes are in thousandths of a millimetre, width first: 210000 shows as 210. In inches
  // 210000 / 25400 is 8.26 and 297000 / 25400 is 11.69, cut to 8.2 and 11.6, not rounded. The
  // comma has to come after the colon, with a number on both sides of it.
  const Case cases[] = {
      {"an option without its bracketed part", "A4", "Millimeters", false, u"A4"},
      {"the twin reads the base name", "A4", "Millimeters", true, u"A4 Base"},
      {"an option without a base name", "A3", "Millimeters", true, std::nullopt},
      {"an unknown display name", "Odd", "Millimeters", false, std::nullopt},
      {"an empty value", "", "Millimeters", true, std::nullopt},
      {"a custom size in millimetres", "*Size:210000,297000", "Millimeters", false, u"210x297mm"},
      {"inches truncate their tenths", "*Size:210000,297000", "Inches", false, u"8.2x11.6\""},
      {"the comma before the colon", "*Size,210000:297000", "Millimeters", false, std::nullopt},
      {"a side without digits", "*Size:,297000", "Millimeters", false, std::nullopt},
      {"a side that is no number", "*Size:21x,297000", "Millimeters", true, std::nullopt},
      {"no comma", "*Size:210000", "Millimeters", false, std::nullopt},
      {"no unit to show it in", "*Size:210000,297000", nullptr, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CTrayData data;
    data.values["PaperSize_Tray1"] = c.value;
    if (c.units) data.features["Units"].keywords["DefaultOption"] = {c.units};
    else data.features["Units"].keywords.clear();
    // A failed read must leave the caller's text alone, which an empty start value could not show.
    std::u16string text = u"kept";
    const bool found = GetPaperSizeText(&data, "PaperSize_Tray1", text, c.base);
    EXPECT_EQ(found, c.text.has_value());
    EXPECT_EQ(text, c.text.value_or(u"kept"));
  }
}

TEST(TrayTextsTest, FeedDirectionFollowsTheDevicesFeed) {
  struct Case {
    const char* direction;
    const char* feed;
    std::optional<std::u16string> text;
  };
  // LEF with FB gives the short edge, and changing one of the two gives the long edge. Changing
  // both brings the short edge back.
  const Case cases[] = {
      {"LEF", "FB", u"Short Edge"}, {"LEF", "LR", u"Long Edge"}, {"SEF", "FB", u"Long Edge"},
      {"SEF", "LR", u"Short Edge"}, {"TOP", "FB", std::nullopt}, {"", "FB", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + "/" + c.feed);
    test::CTrayData data;
    data.values = {{"PaperDirection_Tray1", c.direction}, {"pfsst_FeedDirection", c.feed}};
    EXPECT_EQ(Text(GetTrayPaperDirectionText, &data, "PaperDirection_Tray1"), c.text);
  }
  test::CTrayData missing;
  missing.values["PaperDirection_Tray1"] = "LEF";
  // With no feed direction set, LEF takes the long edge, whose string is the one erased here. The
  // read then fails instead of giving an empty text.
  missing.strings.erase(35089);
  EXPECT_EQ(Text(GetTrayPaperDirectionText, &missing, "PaperDirection_Tray1"), std::nullopt);
}

TEST(TrayTextsTest, TypeAndColourTextsWithTabNumbersAndCustomNames) {
  test::CTrayData data;
  data.values = {{"PaperType_Tray1", "Tab2"}, {"NumberInSequence", "3"}, {"PaperType_Tray2", "Plain"},
                 {"PaperType_Tray3", "Custom1"}, {"PaperColor_Tray1", "Blue"}, {"PaperColor_Tray2", "unknown"}};
  data.wideValues["Custom1_CustomName"] = u"Letterhead";
  EXPECT_EQ(Text(GetTrayPaperTypeText, &data, "PaperType_Tray1"), u"Tab 2(3)");
  EXPECT_EQ(Text(GetTrayPaperTypeText, &data, "PaperType_Tray2"), u"Plain");
  EXPECT_EQ(Text(GetTrayPaperTypeText, &data, "PaperType_Tray3"), u"Letterhead");
  EXPECT_EQ(Text(GetTrayPaperColorText, &data, "PaperColor_Tray1"), u"Blue");
  EXPECT_EQ(Text(GetTrayPaperColorText, &data, "PaperColor_Tray2"), std::nullopt);
  EXPECT_EQ(Text(GetTrayPaperColorText, &data, "PaperColor_Tray9"), std::nullopt);
  // A tab paper whose sequence number is no number gets none; a bracket string too short cuts nothing.
  data.values["NumberInSequence"] = "x";
  // Both bracket characters are needed to cut "[64-90 g]" off, so with one of them the whole
  // display name stays.
  data.strings[35092] = u"[";
  EXPECT_EQ(Text(GetTrayPaperTypeText, &data, "PaperType_Tray1"), u"Tab 2");
  EXPECT_EQ(Text(GetTrayPaperTypeText, &data, "PaperType_Tray2"), u"Plain [64-90 g]");
}

TEST(TrayTextsTest, MixedSizePartnersGoBothWays) {
  const std::pair<const char*, const char*> pairs[] = {
      {"A3", "A4"}, {"B4", "B5"}, {"Tabloid", "Letter"}, {"8KAI", "16KAI"}, {"8KAI_GCO", "16KAI_GCO"},
  };
  for (const auto& [large, small] : pairs) {
    std::string partner;
    EXPECT_TRUE(GetMixedSizePartnerPaper(large, partner));
    EXPECT_EQ(partner, small);
    EXPECT_TRUE(GetMixedSizePartnerPaper(small, partner));
    EXPECT_EQ(partner, large);
  }
  std::string partner = "kept";
  EXPECT_FALSE(GetMixedSizePartnerPaper("Legal", partner));
  // Unlike the size text, the partner is emptied when there is none, so an earlier value does not
  // survive a failed call.
  EXPECT_TRUE(partner.empty());
}

// The tray number of a bin: its place among the bins shown, so a hidden bin moves the later ones
// down, and "Auto_Type_Color" takes one off every number.
TEST(TrayTextsTest, TrayNumbersCountTheShownBins) {
  test::CTrayData data;
  struct Case {
    const char* name;
    std::vector<DspOptionEntry> bins;
    std::vector<int> numbers;
  };
  // The index counts hidden bins, but the number leaves out those before it: with Tray1 hidden,
  // Tray2 at index 2 gets 1 and Tray3 gets 2. The hidden bin itself still gets its place, 1.
  // "Auto_Type_Color" lowers the bins in front of it too, which puts Auto at -1.
  const Case cases[] = {
      {"in order", {{"Auto", u"", 0}, {"Tray1", u"", 0}, {"Tray2", u"", 0}, {"Tray3", u"", 0}}, {0, 1, 2, 3}},
      {"a hidden tray", {{"Auto", u"", 0}, {"Tray1", u"", 7}, {"Tray2", u"", 0}, {"Tray3", u"", 0}}, {0, 1, 1, 2}},
      {"with Auto_Type_Color",
       {{"Auto", u"", 0}, {"Auto_Type_Color", u"", 0}, {"Tray1", u"", 0}, {"Tray2", u"", 0}},
       {-1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CFixedBins bins(&data, c.bins);
    std::vector<int> numbers;
    for (unsigned i = 0; i < c.bins.size(); ++i) numbers.push_back(TrayNumberOfBin(&data, bins, i));
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST(TrayTextsTest, TrayMenuDetailsJoinThePresentParts) {
  test::CTrayData data;
  data.values = {{"PaperSize_Tray2", "A4"}, {"PaperDirection_Tray2", "SEF"}, {"pfsst_FeedDirection", "LR"},
                 {"PaperType_Tray2", "Plain"}, {"PaperColor_Tray2", "White"}, {"PaperSize_Tray3", "A3"},
                 {"PaperColor_Tray3", "Blue"}};
  EXPECT_EQ(GetTrayMenuDetails(&data, 2), u"A4 Base, Short Edge, Plain, White");
  // "A3" has no base name, so the size drops out without leaving a separator behind, and the
  // colour stands alone.
  EXPECT_EQ(GetTrayMenuDetails(&data, 3), u"Blue");
  EXPECT_EQ(GetTrayMenuDetails(&data, 4), u"");
}

}  // namespace
}  // namespace Qvpf
