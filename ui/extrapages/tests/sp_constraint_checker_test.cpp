#include "ui/extrapages/sp_constraint_checker.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/tests/cst_test_support.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {
namespace {

using Flags = std::set<std::string>;
using Limits = SPCustomSizeLimits;
using Compare = SPCustomSizeLimits::Compare;

// ---- the custom-size text

TEST(SPCustomSizeTest, ReadsTheLimitsAndConditionsOfAReturnText) {
  const Limits standard{1000, 1480, 2970, 4320};
  auto with = [](Limits limits, Compare width, std::int64_t wn, Compare length, std::int64_t ln) {
    limits.widthCompare = width;
    limits.widthNumber = wn;
    limits.lengthCompare = length;
    limits.lengthNumber = ln;
    return limits;
  };
  const Limits none;
  const struct {
    const char* text;
    Limits limits;
  } cases[] = {
      {"A^(1000,1480,2970,4320)^>=WIDTH(2100))-B", with(standard, Compare::kGreaterEqual, 2100, Compare::kNone, 0)},
      {"^RANGE( 1000, 1480,2970,4320)^<LENGTH(3000)", with(standard, Compare::kNone, 0, Compare::kLess, 3000)},
      // A later condition of the same dimension replaces the earlier one; each dimension keeps its own.
      {"^(1000,1480,2970,4320)^>WIDTH(10)^<=WIDTH(20)^>LENGTH(5)",
       with(standard, Compare::kLessEqual, 20, Compare::kGreater, 5)},
      // Conditions that are no comparison, or name no dimension, are passed over.
      {"^(1000,1480,2970,4320)^=WIDTH(9)^>HEIGHT(9)", standard},
      // Without a "^" the text is read from its start; without a "-" to its end.
      {"(1000,1480,2970,4320)", standard},
      {"X^(1000,1480,2970,4320)", standard},
      // The cut ends at the last "-", which here falls inside the numbers.
      {"^(1000,1480,2970,4320)-(5)", standard},
      {"^(1000,-1480,2970,4320)", none},
      // Text that is no number reads 0, and so does a number beyond 64 bits.
      {"^(abc,1480,2970,4320)", Limits{0, 1480, 2970, 4320}},
      {"^(99999999999999999999,1480,2970,4320)", Limits{0, 1480, 2970, 4320}},
      {"^(9223372036854775807,1,2,3)", Limits{INT64_MAX, 1, 2, 3}},
      // Cut short: no "(", no ")", fewer than four numbers: nothing is read.
      {"^RANGE", none},
      {"^(1000,1480,2970,4320", none},
      {"^(1000,1480)", none},
      {"", none},
      // A "^" at the end, or one without a ")" after it, ends the reading.
      {"^(1000,1480,2970,4320)^", standard},
      {"^(1000,1480,2970,4320)^>=WIDTH(2100", standard},
      {"^(1000,1480,2970,4320)^>=WIDTH", standard},
      // A condition without a "(" has the number 0.
      {"^(1000,1480,2970,4320)^>=WIDTH)", with(standard, Compare::kGreaterEqual, 0, Compare::kNone, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCustomSizeReturn(c.text), c.limits);
  }
}

// Lengths and widths are tenths of a millimetre, the limits micrometres.
TEST(SPCustomSizeTest, RaisesOutsideTheLimitsOrWhenBothConditionsHold) {
  const Limits range{100000, 148000, 297000, 432000};
  Limits conditioned = range;
  conditioned.widthCompare = Compare::kGreaterEqual;
  conditioned.widthNumber = 210000;
  Limits both = conditioned;
  both.lengthCompare = Compare::kLess;
  both.lengthNumber = 300000;
  const struct {
    const char* name;
    Limits limits;
    int length, width;
    bool raises;
  } cases[] = {
      {"inside", range, 2970, 2100, false},
      {"on the limits", range, 1480, 1000, false},
      {"too narrow", range, 2970, 999, true},
      {"too long", range, 4321, 2100, true},
      {"negative", range, -1, 2100, true},
      // 42951673 x 100 is 200004 past 2^32: it would pass the range in 32 bits.
      {"beyond 32 bits", range, 42951673, 2100, true},
      {"widest int", range, INT_MAX, INT_MAX, true},
      {"no limits", Limits{}, 1, 0, true},
      {"zero size, no limits", Limits{}, 0, 0, false},
      // One condition alone never raises; both must hold.
      {"width condition only", conditioned, 2970, 2100, false},
      {"both conditions hold", both, 2970, 2100, true},
      {"length condition fails", both, 3000, 2100, false},
      {"width condition fails", both, 2970, 2000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CustomSizeRaises(c.limits, c.length, c.width), c.raises);
  }
}

// ---- the checks, over a description with every flag and macro and the real constraint engine

const std::vector<std::string> kSizes = {"A4", "A5", "A3", "Letter", "SpecifySize"};
const std::vector<std::string> kTypes = {"Plain", "Thin", "Recycled", "Labels", "Tab", "PrePrint", "Coated",
                                         "Transparency"};

std::vector<std::string> Without(std::vector<std::string> list, std::initializer_list<const char*> dropped) {
  for (const char* d : dropped) std::erase(list, d);
  return list;
}

// The fixture's lists: A5 is missing from the LEF two-hole list only, Letter is neither small nor
// big, A3 is big and cannot be inverted; Recycled is no punch type; the "in" lists hold one type each.
std::vector<std::string> FixtureList(const std::string& macro) {
  static const std::map<std::string, std::vector<std::string>> special = {
      {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", Without(kSizes, {"A5"})},
      {"@CM_PaperSize_Small", {"A4", "A5", "SpecifySize"}},
      {"@CM_PaperSize_Big", {"A3"}},
      {"@CM_PaperSize_Cannot_Invert", {"A3"}},
      {"@CM_PaperType_CanSelectWhen_Punch", Without(kTypes, {"Recycled"})},
      {"@CM_PaperType_CanSelectWhen_CoilPunch", Without(kTypes, {"Recycled"})},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", {"Tab"}},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", {"Transparency"}},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", {"Labels"}},
      {"@CM_PaperType_Cannot_Invert", {"Labels"}},
      {"@CM_PaperType_Tab", {"Tab"}},
      {"@CM_PaperType_PrePrinted", {"PrePrint"}},
      {"@CM_PaperType_Coated", {"Coated"}},
  };
  if (auto found = special.find(macro); found != special.end()) return found->second;
  return macro.find("PaperSize") != std::string::npos ? kSizes : kTypes;
}

struct Variant {
  std::set<std::string> missingFlags;
  std::set<std::string> missingMacros;  // names with "@"
  std::string extra;                    // more description text
};

// The staple range is 100 x 148 mm to 297 x 432 mm, the invert range 90 x 90 mm to 320 x 460 mm.
std::string Description(const Variant& variant) {
  std::string text;
  for (const char* flag : SPConstraintFlags()) {
    if (variant.missingFlags.contains(flag)) continue;
    text += std::string("*Feature: ") + flag +
            "\n{\n    *InputType: PickOne\n    *DefaultOption: False\n    *Option: False\n    *Option: True\n}\n";
  }
  auto macro = [&](const std::string& name, const std::string& value) {
    if (variant.missingMacros.contains(name)) return;
    text += "*ConstraintMacro: " + name.substr(1) + "\n{\n    *Return: " + value + "\n}\n";
  };
  for (const SPCachedMacro& m : SPCachedMacros()) {
    std::string list;
    for (const std::string& option : FixtureList(m.name)) list += (list.empty() ? "" : ", ") + option;
    macro(m.name, ".LIST(" + list + ")");
  }
  macro(kSPCustomStapleMacro, "^RANGE(100000,148000,297000,432000)");
  macro(kSPCustomInvertMacro, "^RANGE(90000,90000,320000,460000)");
  // A hidden inserter, and a rule that follows a flag raised through the engine.
  text += R"(*ConstraintsArray: HiddenInserter
{
    *Constraint: (InserterHidden.On, NORMAL, NONE)
    *Constraint: (SPTray8Inserter, HIDE, NONE)
}
*ConstraintsArray: NoRotationWhenCannotInvert
{
    *Constraint: (SP_CNST_PaperSize_CannotInvert.True, SILENTCHANGE, Rotate180.Never)
}
*ConstraintsArray: NoRotationForInserts
{
    *Constraint: (SP_CNST_6558.True, SILENTCHANGE, Rotate180.Never)
}
)";
  return text + variant.extra;
}

// One element as the list holds it. Covers are "Blank" and exceptions "None" unless `option` says.
struct Page {
  int kind;
  const char* size = "A4";
  const char* type = "Plain";
  const char* option = "";  // cover printing, exception duplex
  const char* inserter = "Off";
  int length = 0;
  int width = 0;
};

std::unique_ptr<CSPElement> Make(const Page& p) {
  const std::string option = p.option;
  switch (p.kind) {
    case kSPKindFrontCover:
    case kSPKindBackCover:
      return std::make_unique<CSP_CoverElement>(p.kind, p.kind == kSPKindFrontCover ? "FrontOnly" : "BackOnly", p.size,
                                                "White", p.type, option.empty() ? "Blank" : option, p.inserter,
                                                "Millimeter", p.length, p.width);
    case kSPKindInsert:
      return std::make_unique<CSP_InsertElement>("After", p.size, "White", p.type, p.inserter, "Millimeter", 1, 1,
                                                 p.length, p.width);
    case kSPKindException:
      return std::make_unique<CSP_ExceptionElement>(p.size, "White", p.type, option.empty() ? "None" : option,
                                                    "Millimeter", 1, 2, p.length, p.width);
    default: return std::make_unique<CSPElement>(p.kind, p.size, "White", p.type, "Millimeter", p.length, p.width);
  }
}

class SPConstraintCheckerTest : public qv::test::MachineTest {
 protected:
  void Open(const Variant& variant = {}) {
    description_ = std::make_unique<test::CCstTestDescription>(Description(variant));
    model_ = std::make_unique<test::CCstTestModelMgr>();
    for (const char* flag : SPConstraintFlags()) {
      if (variant.missingFlags.contains(flag)) model_->refusedWrites.insert(flag);
      else model_->current[flag] = "False";
    }
    model_->current["InserterHidden"] = "Off";
    model_->current["Rotate180"] = "Landscape";
    model_->SetDescription(description_->Get());
    handler_.reset(CreateCstHandler(description_->Get(), model_.get()));
    ASSERT_NE(handler_, nullptr);
    data_ = std::make_unique<CDataMgr>();
    data_->SetModelMgr(model_.get());
    data_->SetCstHandler(handler_.get());
  }

  // The flags that read "True" after a run over the pages.
  Flags Run(const std::vector<Page>& pages) {
    SPElementList elements;
    for (const Page& page : pages) elements.push_back(Make(page));
    CSPConstraintChecker(data_.get()).CheckElements(elements);
    Flags raised;
    for (const char* flag : SPConstraintFlags()) {
      std::string value;
      data_->GetValue(flag, value);
      if (value == "True") raised.insert(flag);
    }
    return raised;
  }

  std::unique_ptr<test::CCstTestDescription> description_;
  std::unique_ptr<test::CCstTestModelMgr> model_;
  std::unique_ptr<CCstHandler> handler_;
  std::unique_ptr<CDataMgr> data_;
};

Flags Plus(Flags flags, std::initializer_list<const char*> more) {
  flags.insert(more.begin(), more.end());
  return flags;
}

const Flags kAnInsert = {"SP_CNST_7031", "SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574",
                         "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6972"};
const Flags kACover = {"SP_CNST_7031", "SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017",
                       "SP_CNST_6618_COVER"};
const Flags kAnException = {"SP_CNST_7031", "SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595", "SP_CNST_6598",
                            "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_7019"};
const Flags kInsertStaples = {"SP_CNST_6621", "SP_CNST_6629", "SP_CNST_6634", "SP_CNST_6627", "SP_CNST_6628",
                              "SP_CNST_6632", "SP_CNST_6633", "SP_CNST_7096", "SP_CNST_7097", "SP_CNST_7100",
                              "SP_CNST_7101"};
constexpr int kCover = kSPKindFrontCover, kBack = kSPKindBackCover, kInsert = kSPKindInsert,
              kException = kSPKindException;

Flags Union(Flags a, const Flags& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Each list of special pages and the exact flags a run leaves "True"; a second run on the same
// pages leaves the same.
TEST_F(SPConstraintCheckerTest, RaisesExactlyTheFlagsTheSpecialPagesMeet) {
  Open();
  const Page customInStapleRange{kInsert, "SpecifySize", "Plain", "", "Off", 2970, 2100};
  const Page customTooNarrowToStaple{kInsert, "SpecifySize", "Plain", "", "Off", 2970, 950};
  const struct {
    const char* name;
    std::vector<Page> pages;
    Flags raised;
    bool inserterHidden = false;
  } cases[] = {
      {"no special pages", {}, {}},
      {"an insert", {{kInsert}}, kAnInsert},
      {"an insert from the inserter", {{kInsert, "A4", "Plain", "", "On"}},
       Plus(kAnInsert, {"SP_CNST_7645", "SP_CNST_6868"})},
      {"an insert from a hidden inserter", {{kInsert, "A4", "Plain", "", "On"}}, Plus(kAnInsert, {"SP_CNST_7645"}),
       true},
      // Outside the LEF two-hole list and of a type no punch takes; the LEF mirror follows.
      {"an insert that cannot be punched", {{kInsert, "A5", "Recycled"}},
       Plus(kAnInsert, {"SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_7110_2HOLES", "SP_CNST_8905"})},
      // Sheets from the inserter are not punched: those checks pass over them.
      {"the same insert from the inserter", {{kInsert, "A5", "Recycled", "", "On"}},
       Plus(kAnInsert, {"SP_CNST_7645", "SP_CNST_6868"})},
      {"a blank cover outside the LEF two-hole list", {{kCover, "A5"}},
       Plus(kACover, {"SP_CNST_6626_2HOLES", "SP_CNST_7108_2HOLES"})},
      {"the same cover printed on the front", {{kCover, "A5", "Plain", "Front"}}, Plus(kACover, {"SP_CNST_7915"})},
      {"a back cover printed on both sides", {{kBack, "A4", "Plain", "Both"}}, Plus(kACover, {"SP_CNST_SC16251"})},
      {"a pre-printed exception as the document", {{kException, "A4", "PrePrint", "None"}}, kAnException},
      {"a pre-printed exception on both sides", {{kException, "A4", "PrePrint", "DuplexLongEdge"}},
       Plus(kAnException, {"SP_CNST_PaperType_PrePrinted"})},
      {"an exception outside the LEF two-hole list", {{kException, "A5"}},
       Plus(kAnException, {"SP_CNST_6683_2HOLES", "SP_CNST_7112_2HOLES"})},
      {"a size neither small nor big", {{kInsert, "Letter"}}, Plus(kAnInsert, {"SP_CNST_6851", "SP_CNST_6852"})},
      {"a cannot-invert size", {{kInsert, "A3"}}, Plus(kAnInsert, {"SP_CNST_PaperSize_CannotInvert"})},
      // The custom size in the invert range writes the flag back.
      {"a cannot-invert size, then a custom size", {{kInsert, "A3"}, customInStapleRange}, kAnInsert},
      {"a custom size in the staple range", {customInStapleRange}, kAnInsert},
      {"a custom size too narrow to staple", {customTooNarrowToStaple}, Union(kAnInsert, kInsertStaples)},
      {"a thin cover", {{kCover, "A4", "Thin"}}, Plus(kACover, {"SP_CNST_6624_6644_6681_THIN_PAPER"})},
      {"a thin back cover", {{kBack, "A4", "Thin"}}, Plus(kACover, {"SP_CNST_6624_6644_6681_THIN_PAPER"})},
      {"a thin insert", {{kInsert, "A4", "Thin"}}, Plus(kAnInsert, {"SP_CNST_6624_6644_6681_THIN_PAPER"})},
      {"a thin exception", {{kException, "A4", "Thin"}},
       Plus(kAnException, {"SP_CNST_6624_6644_6681_THIN_PAPER"})},
      {"a cover printed on tab paper", {{kCover, "A4", "Tab", "Front"}},
       Plus(kACover, {"SP_CNST_7915", "SP_CNST_7965_7966_7967_7968_INDEX1_2", "SP_CNST_PaperType_Tab"})},
      {"coated labels", {{kInsert, "A4", "Coated"}, {kException, "A4", "Labels"}},
       Union(Plus(kAnInsert, {"SP_CNST_PaperType_Coated", "SP_CNST_PaperType_CannotInvert"}), kAnException)},
      // An element of no known kind meets only the checks of any kind.
      {"an element of kind 5", {{5, "A4", "Thin"}}, {"SP_CNST_7031", "SP_CNST_6624_6644_6681_THIN_PAPER"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model_->current["InserterHidden"] = c.inserterHidden ? "On" : "Off";
    data_->RefreshFeaturesInfo();
    const Flags first = Run(c.pages);
    EXPECT_EQ(first, c.raised);
    EXPECT_EQ(Run(c.pages), first);
  }
}

// Flags raised through the engine apply the rules that follow them, which may move other flags;
// the later checks and mirrors see what the rules set.
TEST_F(SPConstraintCheckerTest, FlagsRaisedThroughTheEngineApplyTheirRules) {
  Open({{}, {}, "*ConstraintsArray: CoatedCovers\n{\n"
                "    *Constraint: (SP_CNST_PaperType_Coated.True, SILENTCHANGE, SP_CNST_6626_2HOLES.True)\n}\n"});
  Run({{kInsert}});
  EXPECT_EQ(model_->current["Rotate180"], "Landscape") << "the insert flags are set plainly";
  Run({{kInsert, "A3"}});
  EXPECT_EQ(model_->current["Rotate180"], "Never");
  EXPECT_EQ(Run({{kInsert, "A4", "Coated"}, {kCover}}),
            Union(Plus(kAnInsert, {"SP_CNST_PaperType_Coated", "SP_CNST_6626_2HOLES", "SP_CNST_7108_2HOLES"}),
                  kACover));
}

// Descriptions short of flags, macros or custom-size entries, custom sizes out of every range and
// an engine that refuses a flag: the run goes on and writes what it can.
TEST_F(SPConstraintCheckerTest, WorksWithWhatTheDescriptionGives) {
  const Page customInRange{kInsert, "SpecifySize", "Plain", "", "Off", 2970, 2100};
  const struct {
    const char* name;
    Variant variant;
    std::vector<Page> pages;
    Flags raised;
  } cases[] = {
      // Only the first flag of a group is read: without it the group stays as it is.
      {"no first flag of a group", {{"SP_CNST_6558"}, {}, ""}, {{kInsert}}, {"SP_CNST_7031"}},
      {"no punch type list", {{}, {"@CM_PaperType_CanSelectWhen_Punch"}, ""}, {{kInsert}, {kException}},
       Union(Plus(kAnInsert, {"SP_CNST_6644", "SP_CNST_6681"}), kAnException)},
      {"no staple limits", {{}, {kSPCustomStapleMacro}, ""}, {customInRange}, Union(kAnInsert, kInsertStaples)},
      {"staple limits only under a switch",
       {{},
        {kSPCustomStapleMacro},
        "*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple\n{\n    *Switch: InserterHidden\n    {\n"
        "        *Case: .Off\n        {\n            *Return: ^RANGE(1,1,999999,999999)\n        }\n    }\n}\n"},
       {customInRange},
       Union(kAnInsert, kInsertStaples)},
      {"a custom length beyond 32 bits", {}, {{kInsert, "SpecifySize", "Plain", "", "Off", 42951673, 2100}},
       Union(Plus(kAnInsert, {"SP_CNST_PaperSize_CannotInvert"}), kInsertStaples)},
      {"a negative custom width", {}, {{kInsert, "SpecifySize", "Plain", "", "Off", 2970, -2100}},
       Union(Plus(kAnInsert, {"SP_CNST_PaperSize_CannotInvert"}), kInsertStaples)},
      {"an engine that refuses a flag",
       {{},
        {},
        "*ConstraintsArray: NoCoated\n{\n    *Constraint: (SP_CNST_PaperType_Coated.True, NOTALLOW, NONE)\n}\n"},
       {{kInsert, "A4", "Coated"}, {kException, "A4", "Labels"}},
       Union(Plus(kAnInsert, {"SP_CNST_PaperType_CannotInvert"}), kAnException)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.variant);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Run(c.pages), c.raised);
    for (const std::string& missing : c.variant.missingFlags) EXPECT_EQ(model_->current.count(missing), 0u);
  }
}

TEST_F(SPConstraintCheckerTest, CachesEachMacrosListOnceAnEmptyListWhenItCannotBeEvaluated) {
  Open({{}, {"@CM_PaperSize_Big"}, ""});
  const CSPConstraintChecker checker(data_.get());
  EXPECT_EQ(checker.MacroList("@CM_PaperSize_Small"), (std::vector<std::string>{"A4", "A5", "SpecifySize"}));
  EXPECT_TRUE(checker.MacroList("@CM_PaperSize_Big").empty());
  EXPECT_TRUE(checker.MacroList(kSPCustomStapleMacro).empty()) << "read from the description, never cached";
  EXPECT_EQ(SPConstraintFlags().size(), 247u);
  EXPECT_EQ(std::set<std::string>(SPConstraintFlags().begin(), SPConstraintFlags().end()).size(), 247u);
}

}  // namespace
}  // namespace Qvpf
