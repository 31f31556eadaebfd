/*
 * Pins the texts that covers, inserts and exceptions show in the list view, the way a custom paper
 * size is written out, and when two elements count as different. Three small builders make
 * elements with fixed attributes, and the tests vary them from there. The texts depend on settings
 * as well as on the element, so the text calls are handed a CSPTestData that a table row may
 * adjust first. Comparison needs the two elements alone.
 */
#include "ui/specialpages/special_pages_element.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/base/utf.h"
#include "ui/specialpages/tests/special_pages_test_data.h"

namespace Qvpf {
namespace {

using test::CSPTestData;

// Front and back covers get the same attributes, so the kind is all that tells two default covers
// apart; the comparison test relies on that.
std::unique_ptr<CSPElement> Cover(int kind, const std::string& printing = "Front", const std::string& inserter = "Off") {
  return std::make_unique<CSP_CoverElement>(kind, "BothDifferent", "A4", "Blue", "Thick", printing, inserter,
                                            "Millimeter", 0, 0);
}

// Page 0 stands for the place before the first page and takes the "Before" option, other pages
// take "After". The fixed quantity of 2 is the number behind "Sheets: 2" in the expected
// summaries.
std::unique_ptr<CSPElement> Insert(int page, const std::string& type = "Labels", const std::string& inserter = "Off") {
  return std::make_unique<CSP_InsertElement>(page == 0 ? "Before" : "After", "Letter", "Yellow", type, inserter,
                                             "Millimeter", 2, page, 0, 0);
}

std::unique_ptr<CSPElement> Exception(int first, int last, const std::string& duplex = "None",
                                      const std::string& size = "A4", const std::string& units = "Millimeter",
                                      const std::string& colour = "White") {
  return std::make_unique<CSP_ExceptionElement>(size, colour, "Plain", duplex, units, first, last, 2970, 2100);
}

std::string Utf8(const std::u16string& text) { return qv::Utf16ToUtf8(text); }

// The three columns of the list view, for every kind and for the settings the texts read.
TEST(SPElementTest, ShowsPageKindAndSummaryTexts) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CSPElement>()> make;
    // Null when the default settings will do. The two inserter rows show why the state matters: at
    // 9 the summary falls back to the paper, at 8 it still names the inserter.
    std::function<void(CSPTestData&)> tweak;
    const char* page;
    const char* kind;
    const char* summary;
  } cases[] = {
      {"front cover", [] { return Cover(kSPKindFrontCover); }, nullptr, "Front Cover", "Cover",
       "Front; A4, Blue, Thick"},
      {"back cover, by the primary settings' names", [] { return Cover(kSPKindBackCover, "Blank"); }, nullptr,
       "Back Cover", "Cover", "Blank; A4, Blue, Thick"},
      {"a cover from the inserter", [] { return Cover(kSPKindFrontCover, "Front", "On"); }, nullptr, "Front Cover",
       "Cover", "Front; Inserter"},
      {"a cover from a hidden inserter shows its paper", [] { return Cover(kSPKindFrontCover, "Front", "On"); },
       [](CSPTestData& d) { d.states["SPTray8Inserter"] = 9; }, "Front Cover", "Cover", "Front; A4, Blue, Thick"},
      {"a disabled inserter is still named", [] { return Insert(3, "Labels", "On"); },
       [](CSPTestData& d) { d.states["SPTray8Inserter"] = 8; }, "3", "Insert", "Sheets: 2; Inserter"},
      {"insert before the first page", [] { return Insert(0); }, nullptr, "Before the Page", "Insert",
       "Sheets: 2; Letter, Yellow, Labels"},
      {"insert after page 12", [] { return Insert(12); }, nullptr, "12", "Insert", "Sheets: 2; Letter, Yellow, Labels"},
      {"tab paper numbered", [] { return Insert(4, "Tab1"); }, [](CSPTestData& d) { d.numbers["NumberInSequence"] = 3; },
       "4", "Insert", "Sheets: 2; Letter, Yellow, Tab1(3)"},
      {"exception of one page", [] { return Exception(7, 7); }, nullptr, "7", "Exception", "A4, White, Plain"},
      {"exception of a range, with its duplex", [] { return Exception(7, 9, "DuplexLongEdge"); }, nullptr, "7-9",
       "Exception", "DuplexLongEdge; A4, White, Plain"},
      {"custom size in inches", [] { return Exception(5, 5, "None", "SpecifySize", "Inches"); }, nullptr, "5",
       "Exception", "8.27 x 11.69 Inches, White, Plain"},
      {"custom size in millimetres with a decimal comma", [] { return Exception(5, 5, "None", "SpecifySize"); },
       [](CSPTestData& d) { d.texts["DecimalComma"] = u","; }, "5", "Exception", "210,0 x 297,0 mm, White, Plain"},
      {"an unreadable decimal separator stays a point", [] { return Exception(5, 5, "None", "SpecifySize"); },
       [](CSPTestData& d) { d.texts.erase("DecimalComma"); }, "5", "Exception", "210.0 x 297.0 mm, White, Plain"},
      {"custom colour", [] { return Exception(5, 5, "None", "A4", "Millimeter", "CustomBlue"); }, nullptr, "5",
       "Exception", "A4, Custom Colour , Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New data for every row keeps a tweak, such as the erased decimal separator, from reaching
    // the rows after it.
    CSPTestData data;
    // Calling an empty std::function throws std::bad_function_call, so a null tweak has to be
    // skipped.
    if (c.tweak) c.tweak(data);
    const auto element = c.make();
    EXPECT_EQ(Utf8(element->GetPageText(&data)), c.page);
    EXPECT_EQ(Utf8(element->GetKindText(&data)), c.kind);
    EXPECT_EQ(Utf8(element->GetSummaryText(&data)), c.summary);
  }
}

// Sizes are rounded to the precision of the unit: 2100 / 254 = 8.267 gives "8.27" inches, 210 /
// 25.4 * 72 = 595.3 gives "595" points, and millimetres keep one decimal. A minus sign survives,
// and a unit the function does not know gives an empty text.
TEST(SPElementTest, FormatsCustomSizesInTheChosenUnits) {
  struct Case {
    int width, length;
    const char* units;
    const char16_t* separator;
    const char* text;
  } cases[] = {
      {2100, 2970, "Inches", u".", "8.27 x 11.69 Inches"},
      {2100, 2970, "Point", u".", "595 x 842 Points"},
      {2100, 2970, "Millimeter", u",", "210,0 x 297,0 mm"},
      {-2100, 2970, "Inches", u".", "-8.27 x 11.69 Inches"},
      {0, 0, "Millimeter", u".", "0.0 x 0.0 mm"},
      {2100, 2970, "Pica", u".", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CSPTestData data;
    data.texts["DecimalComma"] = c.separator;
    // The width goes first here, while the exception's constructor takes the length first.
    EXPECT_EQ(Utf8(CSPElement::FormatCustomSize(c.width, c.length, c.units, &data)), c.text);
  }
}

// Elements are equal when every attribute of their kind is; the selection does not count, and a
// clone is equal with its state.
TEST(SPElementTest, DiffersByAnyAttributeButNotByState) {
  const auto insert = Insert(3);
  auto selected = insert->Clone();
  selected->SetState(kSPStateSelected);
  EXPECT_FALSE(insert->Differs(selected.get()));
  EXPECT_EQ(selected->Clone()->GetState(), kSPStateSelected);
  // A null other element counts as different and must not be dereferenced.
  EXPECT_TRUE(insert->Differs(nullptr));
  EXPECT_TRUE(insert->Differs(Exception(3, 3).get()));
  // The attributes match, so only the kind can make these two differ.
  EXPECT_TRUE(Cover(kSPKindFrontCover)->Differs(Cover(kSPKindBackCover).get()));

  // Whether a change makes a cover, an insert, an exception differ: a setter of an attribute the
  // kind lacks changes nothing.
  struct Change {
    // The new value in a row must differ from what the builders set, or a "true" column would
    // fail: page 4 against Insert(3), pages 6 and 8 against Exception(5, 7), quantity 3 against 2.
    const char* name;
    std::function<void(CSPElement&)> apply;
    bool cover, insert, exception;
  } changes[] = {
      {"paper size", [](CSPElement& e) { e.SetPaperSize("A3"); }, true, true, true},
      {"colour", [](CSPElement& e) { e.SetPaperColor("NotSpecified"); }, true, true, true},
      {"type", [](CSPElement& e) { e.SetPaperType("Recycled"); }, true, true, true},
      {"custom length", [](CSPElement& e) { e.SetCustomLength(1); }, true, true, true},
      {"custom width", [](CSPElement& e) { e.SetCustomWidth(1); }, true, true, true},
      {"quantity", [](CSPElement& e) { e.SetQuantity(3); }, false, true, false},
      {"page", [](CSPElement& e) { e.SetPage(4); }, false, true, false},
      {"insert option", [](CSPElement& e) { e.SetInsertOption("Before"); }, false, true, false},
      {"inserter", [](CSPElement& e) { e.SetTray8Inserter("On"); }, true, true, false},
      {"first page", [](CSPElement& e) { e.SetFirstPage(6); }, false, false, true},
      {"last page", [](CSPElement& e) { e.SetLastPage(8); }, false, false, true},
      {"duplex", [](CSPElement& e) { e.SetExceptionDuplex("Simplex"); }, false, false, true},
      {"cover printing", [](CSPElement& e) { e.SetCoverPrintingOption("Back"); }, true, false, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::unique_ptr<CSPElement> originals[] = {Cover(kSPKindFrontCover), Insert(3), Exception(5, 7)};
    const bool expected[] = {change.cover, change.insert, change.exception};
    for (std::size_t k = 0; k < 3; ++k) {
      // The change goes to a clone, so this also shows that a clone shares no attributes with its
      // original.
      auto changed = originals[k]->Clone();
      change.apply(*changed);
      // Asked both ways round, because a comparison that looked only at one side's kind or fields
      // could answer differently when swapped.
      EXPECT_EQ(originals[k]->Differs(changed.get()), expected[k]) << "kind " << originals[k]->GetKind();
      EXPECT_EQ(changed->Differs(originals[k].get()), expected[k]) << "kind " << originals[k]->GetKind();
    }
  }
  auto other = Cover(kSPKindFrontCover)->Clone();
  // The cast holds because a clone of a cover is itself a cover. This option is tested apart from
  // the table, whose changes go through the base class.
  static_cast<CSP_CoverElement&>(*other).SetCoverOption("FrontOnly");
  EXPECT_TRUE(Cover(kSPKindFrontCover)->Differs(other.get()));
}

}  // namespace
}  // namespace Qvpf
