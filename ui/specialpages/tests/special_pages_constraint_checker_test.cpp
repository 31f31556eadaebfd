#include "ui/specialpages/special_pages_constraint_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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
  std::map<std::string, std::vector<std::string>> lists = {};  // in place of the fixture's lists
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
    const auto own = variant.lists.find(m.name);
    std::string list;
    for (const std::string& option : own != variant.lists.end() ? own->second : FixtureList(m.name))
      list += (list.empty() ? "" : ", ") + option;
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

// ---- each macro's list, one value at a time

// The flags of the given suffixes ("6626_2HOLES" for "SP_CNST_6626_2HOLES").
Flags F(std::initializer_list<std::string> suffixes) {
  Flags flags;
  for (const std::string& suffix : suffixes) flags.insert("SP_CNST_" + suffix);
  return flags;
}

// One page of each kind and condition, all A4 plain paper: a blank cover, a blank cover from the
// inserter, a cover printed on both sides, an insert, an insert from the inserter, an exception
// printed on both sides.
const std::map<std::string, Page> kProbes = {
    {"C", {kCover, "A4", "Plain", "Blank", "Off"}},  {"CI", {kCover, "A4", "Plain", "Blank", "On"}},
    {"CP", {kCover, "A4", "Plain", "Both", "Off"}},  {"I", {kInsert, "A4", "Plain", "", "Off"}},
    {"II", {kInsert, "A4", "Plain", "", "On"}},      {"E", {kException, "A4", "Plain", "DuplexLongEdge"}},
};

// What each probe raises when every list holds every size and type: its kind's group, and the "in"
// tests of any kind.
std::map<std::string, Flags> FullListFlags() {
  const Flags anyKind = F({"7031", "PaperSize_CannotInvert", "PaperType_CannotInvert", "PaperType_Tab",
                           "PaperType_Coated"});
  const Flags cover = Union(anyKind, F({"6551", "6548", "6553", "7017", "6618_COVER"}));
  const Flags insert = Union(anyKind, F({"6558", "6566", "6569", "6574", "6577", "6580", "6972"}));
  return {
      {"C", cover},
      {"CI", Union(cover, F({"6868", "7645"}))},
      {"CP", Union(cover, F({"7965_7966_7967_7968_INDEX1_2", "7965_7966_7967_7968_OHPSHEET",
                             "7965_7966_7967_7968_EXCEPTTHICKTYPE", "PaperType_PrePrinted"}))},
      {"I", insert},
      {"II", Union(insert, F({"6868", "7645"}))},
      {"E", Union(anyKind, F({"6589", "6586", "6595", "6598", "6601", "6604", "7019", "PaperType_PrePrinted"}))},
  };
}

// Macros that lack the probes' value ("A4" or "Plain") and what that changes for the probes named
// (space-separated) in each part.
struct Lacking {
  std::vector<std::string> macros;
  std::vector<std::pair<const char*, Flags>> added;
  std::vector<std::pair<const char*, Flags>> removed = {};
};

std::vector<Lacking> LackingCases() {
  std::vector<Lacking> cases = {{{}, {}}};
  const std::pair<const char*, const char*> punches[] = {
      {"PunchHole2", "2HOLES"}, {"PunchHole3", "3HOLES"}, {"PunchHole4", "4HOLES"}, {"PunchHole_Coil", "COIL"}};
  for (const auto& [macro, s] : punches) {
    const std::string lef = std::string("@CM_PaperSize_CanSelectWhen_LEF_") + macro;
    const std::string sef = std::string("@CM_PaperSize_CanSelectWhen_SEF_") + macro;
    const std::string m = s;
    // Each source check of the LEF and SEF lists, with its mirror.
    cases.push_back({{lef}, {{"C", F({"6626_" + m, "7108_" + m})}, {"I", F({"6646_" + m, "7110_" + m})},
                             {"E", F({"6683_" + m, "7112_" + m})}}});
    cases.push_back({{sef}, {{"C", F({"6697_" + m, "7109_" + m})}, {"I", F({"6648_" + m, "7111_" + m})},
                             {"E", F({"6685_" + m, "7113_" + m})}}});
    // In neither list: the inserter's sheets are still checked by the insert family.
    cases.push_back({{lef, sef},
                     {{"C", F({"6626_" + m, "7108_" + m, "6697_" + m, "7109_" + m, "6700_" + m})},
                      {"I", F({"6646_" + m, "7110_" + m, "6648_" + m, "7111_" + m, "6651_" + m})},
                      {"II", F({"6651_" + m})},
                      {"E", F({"6683_" + m, "7112_" + m, "6685_" + m, "7113_" + m, "6688_" + m})}}});
  }
  const std::pair<const char*, const char*> outputs[] = {{"Top", "TOP"},       {"LargeStack", "LARGESTACK"},
                                                         {"HCStack", "HCSTACK"}, {"FaceUp", "FACEUP"},
                                                         {"FaceDown", "FACEDOWN"}, {"MailBin", "MAILBIN"}};
  for (const auto& [method, s] : outputs) {
    const std::string m = s;
    cases.push_back({{std::string("@CM_PaperSize_CanOutput_OutputMethod_") + method},
                     {{"I II", F({"6652_" + m})}, {"E", F({"6689_" + m})}, {"C", F({"6724_" + m})}}});
    cases.push_back({{std::string("@CM_PaperType_CanOutput_OutputMethod_") + method},
                     {{"I II", F({"6654_" + m, "7185_" + m})},
                      {"E", F({"6691_" + m, "7183_" + m})},
                      {"C CI CP", F({"6726_" + m, "7181_" + m})}}});
  }
  const Flags insertStaple2Lef = F({"6627", "6632", "7096", "7100"}), insertStaple2Sef = F({"6628", "6633", "7097", "7101"});
  const Flags exceptionStaple2Lef = F({"6667", "6669", "7102", "7106"}),
              exceptionStaple2Sef = F({"6662", "6670", "7103", "7107"});
  const Flags coverStaple2Lef = F({"6707", "6709", "7090", "7094"}), coverStaple2Sef = F({"6702", "6710", "7091", "7095"});
  const std::vector<Lacking> others = {
      {{"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2"},
       {{"I II", insertStaple2Lef}, {"E", exceptionStaple2Lef}, {"C", coverStaple2Lef}}},
      {{"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
       {{"I II", insertStaple2Sef}, {"E", exceptionStaple2Sef}, {"C", coverStaple2Sef}}},
      // The pair tests need the size in neither list.
      {{"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
       {{"I II", Union(Union(insertStaple2Lef, insertStaple2Sef), F({"6621", "6634"}))},
        {"E", Union(Union(exceptionStaple2Lef, exceptionStaple2Sef), F({"6666", "6668"}))},
        {"C", Union(coverStaple2Lef, coverStaple2Sef)},
        {"C CI CP", F({"6706", "6708"})}}},
      {{"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1"}, {}},
      {{"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1"}, {}},
      {{"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1"},
       {{"I II", F({"6629"})}, {"E", F({"6663"})}, {"C CI CP", F({"6703"})}}},
      {{"@CM_PaperSize_Can_LEF_Rear_Staple"},
       {{"I II", F({"6630", "7098"})}, {"E", F({"6665", "7104"})}, {"C", F({"7092"})}}},
      {{"@CM_PaperSize_Can_SEF_Rear_Staple"},
       {{"I II", F({"6631", "7099"})}, {"E", F({"6661", "7105"})}, {"C", F({"7093"})}}},
      {{"@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF"}, {{"C", F({"6705"})}}},
      {{"@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF"}, {{"C", F({"6701"})}}},
      // The fold checks of blank covers take the inserter's covers too.
      {{"@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold"},
       {{"I II", F({"6657_Z_FOLD", "6657_THREE_FOLD"})},
        {"E", F({"6693_Z_FOLD", "6693_THREE_FOLD"})},
        {"C CI", F({"6729_Z_FOLD", "6729_THREE_FOLD"})}}},
      {{"@CM_PaperSize_CanSelectWhen_FoldingType_BiFold"},
       {{"I II", F({"6657_TWO_FOLD", "6657_TWO_FOLD_MULTI", "7068"})},
        {"E", F({"6693_TWO_FOLD", "6693_TWO_FOLD_MULTI", "7081"})},
        {"C CI", F({"6729_TWO_FOLD", "6729_TWO_FOLD_MULTI"})},
        {"C", F({"6721", "7076"})}}},
      {{"@CM_PaperSize_CanSelectWhen_BookletFinishing"}, {{"I II", F({"7074"})}, {"E", F({"7087"})}}},
      {{"@CM_PaperSize_Small"}, {}},
      {{"@CM_PaperSize_Big"}, {}},
      {{"@CM_PaperSize_Small", "@CM_PaperSize_Big"}, {{"C CI CP I II E", F({"6851", "6852"})}}},
      {{"@CM_PaperSize_Cannot_Invert"}, {}, {{"C CI CP I II E", F({"PaperSize_CannotInvert"})}}},
      {{"@CM_PaperType_CanSelectWhen_Punch"}, {{"C CP", F({"6624"})}, {"I", F({"6644"})}, {"E", F({"6681"})}}},
      {{"@CM_PaperType_CanSelectWhen_CoilPunch"}, {{"C CP", F({"8904"})}, {"I", F({"8905"})}, {"E", F({"8906"})}}},
      {{"@CM_PaperType_CanSelectWhen_Staple"}, {{"I II", F({"6623"})}, {"E", F({"6664"})}, {"C CI CP", F({"6704"})}}},
      {{"@CM_PaperType_CanSelectWhen_FoldingType_CTriFold"},
       {{"I II", F({"6659_Z_FOLD", "6659_THREE_FOLD"})},
        {"E", F({"6695_Z_FOLD", "6695_THREE_FOLD"})},
        {"C CI CP", F({"6731_Z_FOLD", "6731_THREE_FOLD"})}}},
      {{"@CM_PaperType_CanSelectWhen_FoldingType_BiFold"},
       {{"I II", F({"6659_TWO_FOLD", "7072"})},
        {"E", F({"6695_TWO_FOLD", "7083"})},
        {"C CI CP", F({"6731_TWO_FOLD", "7078"})}}},
      {{"@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple"},
       {{"I II", F({"6659_TWO_FOLD_MULTI", "7070"})},
        {"E", F({"6695_TWO_FOLD_MULTI", "7085"})},
        {"C CI CP", F({"6731_TWO_FOLD_MULTI", "7079"})}}},
      {{"@CM_PaperType_CanSelectWhen_Duplex"}, {{"C CI CP", F({"6618_PAPERTYPE"})}}},
      {{"@CM_PaperType_CanOutput_OutputMethod_None"},
       {{"I II", F({"7185_NONE"})}, {"E", F({"7183_NONE"})}, {"C CI CP", F({"7181_NONE"})}}},
      {{"@CM_PaperType_CanSelectWhen_ZFoldHalfSheet"},
       {{"I II", F({"7185_NONE", "7185_TOP", "7185_LARGESTACK", "7185_FACEUP", "7185_FACEDOWN", "7185_HCSTACK",
                    "7185_MAILBIN"})},
        {"E", F({"7183_NONE", "7183_TOP", "7183_LARGESTACK", "7183_FACEUP", "7183_FACEDOWN", "7183_HCSTACK",
                 "7183_MAILBIN"})},
        {"C CI CP", F({"7181_NONE", "7181_TOP", "7181_LARGESTACK", "7181_FACEUP", "7181_FACEDOWN", "7181_HCSTACK",
                       "7181_MAILBIN"})}}},
      {{"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab"}, {}, {{"CP", F({"7965_7966_7967_7968_INDEX1_2"})}}},
      {{"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP"}, {}, {{"CP", F({"7965_7966_7967_7968_OHPSHEET"})}}},
      {{"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType"},
       {},
       {{"CP", F({"7965_7966_7967_7968_EXCEPTTHICKTYPE"})}}},
      {{"@CM_PaperType_Cannot_Invert"}, {}, {{"C CI CP I II E", F({"PaperType_CannotInvert"})}}},
      {{"@CM_PaperType_Tab"}, {}, {{"C CI CP I II E", F({"PaperType_Tab"})}}},
      {{"@CM_PaperType_PrePrinted"}, {}, {{"CP E", F({"PaperType_PrePrinted"})}}},
      {{"@CM_PaperType_Coated"}, {}, {{"C CI CP I II E", F({"PaperType_Coated"})}}},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  return cases;
}

// Each macro's list decides its own checks only: with every list holding every size and type, a
// list that lacks the page's size or type raises exactly the flags of the checks that read it (or,
// for an "in" test, leaves its flag down), on exactly the kinds and conditions of those checks.
TEST_F(SPConstraintCheckerTest, EachMacrosListDecidesExactlyItsOwnChecks) {
  const auto cases = LackingCases();
  std::set<std::string> covered;
  for (const Lacking& c : cases) covered.insert(c.macros.begin(), c.macros.end());
  for (const SPCachedMacro& m : SPCachedMacros()) EXPECT_TRUE(covered.contains(m.name)) << m.name;
  const auto base = FullListFlags();
  for (const Lacking& c : cases) {
    std::string name;
    for (const std::string& macro : c.macros) name += macro + " ";
    SCOPED_TRACE(name.empty() ? "every list full" : name);
    Variant variant;
    for (const SPCachedMacro& m : SPCachedMacros()) {
      const bool sizes = std::string(m.feature) == "PaperSize";
      std::vector<std::string> list = sizes ? kSizes : kTypes;
      if (std::find(c.macros.begin(), c.macros.end(), m.name) != c.macros.end())
        std::erase(list, sizes ? "A4" : "Plain");
      variant.lists[m.name] = list;
    }
    Open(variant);
    ASSERT_FALSE(HasFatalFailure());
    std::map<std::string, Flags> expected = base;
    auto apply = [&](const std::vector<std::pair<const char*, Flags>>& parts, bool add) {
      for (const auto& [probes, flags] : parts) {
        std::istringstream names(probes);
        for (std::string probe; names >> probe;) {
          ASSERT_TRUE(expected.contains(probe)) << probe;
          for (const std::string& flag : flags) {
            if (add) expected[probe].insert(flag);
            else expected[probe].erase(flag);
          }
        }
      }
    };
    apply(c.added, true);
    apply(c.removed, false);
    for (const auto& [probe, page] : kProbes) EXPECT_EQ(Run({page}), expected[probe]) << probe;
  }
}

// The mirrors of the insert and exception punch checks copy only when their check got as far as
// its test; those of the cover checks copy after every element. Rules that follow a flag raised
// through the engine move the sources behind the checks' backs.
TEST_F(SPConstraintCheckerTest, MirrorsCopyWhenTheirCheckRanOrAfterEveryElement) {
  Open({{}, {}, "*ConstraintsArray: CoatedPunches\n{\n"
                "    *Constraint: (SP_CNST_PaperType_Coated.True, SILENTCHANGE, SP_CNST_6646_2HOLES.True)\n"
                "    *Constraint: (SP_CNST_PaperType_Coated.True, SILENTCHANGE, SP_CNST_6685_3HOLES.True)\n"
                "    *Constraint: (SP_CNST_PaperType_Coated.True, SILENTCHANGE, SP_CNST_6697_4HOLES.True)\n}\n"});
  const Page coatedFromInserter{kInsert, "A4", "Coated", "", "On"};
  const Page fromInserter{kInsert, "A4", "Plain", "", "On"};
  EXPECT_EQ(Run({coatedFromInserter, fromInserter}),
            Plus(kAnInsert, {"SP_CNST_7645", "SP_CNST_6868", "SP_CNST_PaperType_Coated", "SP_CNST_6646_2HOLES",
                             "SP_CNST_6685_3HOLES", "SP_CNST_6697_4HOLES", "SP_CNST_7109_4HOLES"}));
}

// A data manager whose silent change of the coated flag also moves a punch flag, as a model's own
// hook may, beyond what the rules name.
class CHookedDataMgr : public CDataMgr {
 public:
  bool ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler* handler) override {
    const bool changed = CDataMgr::ChangeOptionSilently(feature, option, handler);
    if (feature == "SP_CNST_PaperType_Coated") SetValue("SP_CNST_6697_2HOLES", "True");
    return changed;
  }
};

// Flags moved with a raised one, by chained rules or by the model itself, are read as the model
// holds them: the mirror of the cover punch check copies the moved flag after the next element.
TEST_F(SPConstraintCheckerTest, FlagsMovedWithARaisedOneAreReadAsTheModelHoldsThem) {
  const Page coatedFromInserter{kInsert, "A4", "Coated", "", "On"};
  const Page fromInserter{kInsert, "A4", "Plain", "", "On"};
  const std::string chain =
      "*ConstraintsArray: CoatedChain\n{\n"
      "    *Constraint: (SP_CNST_PaperType_Coated.True, SILENTCHANGE, SP_CNST_6646_2HOLES.True)\n}\n"
      "*ConstraintsArray: TwoHolesChain\n{\n"
      "    *Constraint: (SP_CNST_6646_2HOLES.True, SILENTCHANGE, SP_CNST_6697_2HOLES.True)\n}\n";
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "a model's hook" : "chained rules");
    Open({{}, {}, hooked ? "" : chain});
    if (hooked) {
      data_ = std::make_unique<CHookedDataMgr>();
      data_->SetModelMgr(model_.get());
      data_->SetCstHandler(handler_.get());
    }
    const Flags raised = Run({coatedFromInserter, fromInserter});
    ASSERT_TRUE(raised.contains("SP_CNST_6697_2HOLES"));
    EXPECT_TRUE(raised.contains("SP_CNST_7109_2HOLES"));
  }
}

TEST_F(SPConstraintCheckerTest, CachesEachMacrosListOnceAnEmptyListWhenItCannotBeEvaluated) {
  Open({{}, {"@CM_PaperSize_Big"}, ""});
  const CSPConstraintChecker checker(data_.get());
  EXPECT_EQ(checker.MacroList("@CM_PaperSize_Small"), (std::vector<std::string>{"A4", "A5", "SpecifySize"}));
  EXPECT_TRUE(checker.MacroList("@CM_PaperSize_Big").empty());
  EXPECT_EQ(std::set<std::string>(SPConstraintFlags().begin(), SPConstraintFlags().end()).size(),
            SPConstraintFlags().size());
}

// The cached macros and the feature each is evaluated on: the size lists on "PaperSize", the type
// lists (the tab, OHP and except-thick selections included) on "PaperType".
TEST(SPCachedMacrosTest, AreTheFiftyListsEachOnItsFeature) {
  const std::vector<std::string> sizes = {
      "LEF_PunchHole2", "LEF_PunchHole3", "LEF_PunchHole4", "LEF_PunchHole_Coil", "SEF_PunchHole2",
      "SEF_PunchHole3", "SEF_PunchHole4", "SEF_PunchHole_Coil", "Fixed_CanSelectWhen_LEF_Staple2",
      "Fixed_CanSelectWhen_SEF_Staple2", "Fixed_CanSelectWhen_LEF_Staple1", "Fixed_CanSelectWhen_SEF_Staple1",
      "Can_LEF_Rear_Staple", "Can_SEF_Rear_Staple", "Can_LEF_Rear_Staple_And_Only_SEF",
      "Can_SEF_Rear_Staple_And_Only_LEF", "FoldingType_CTriFold", "FoldingType_BiFold", "BookletFinishing",
      "CanOutput_OutputMethod_Top", "CanOutput_OutputMethod_LargeStack", "CanOutput_OutputMethod_HCStack",
      "CanOutput_OutputMethod_FaceUp", "CanOutput_OutputMethod_FaceDown", "CanOutput_OutputMethod_MailBin",
      "Small", "Big", "Cannot_Invert"};
  const std::vector<std::string> types = {
      "CanSelectWhen_Punch", "CanSelectWhen_CoilPunch", "CanSelectWhen_Staple",
      "CanSelectWhen_FoldingType_CTriFold", "CanSelectWhen_FoldingType_BiFold",
      "CanSelectWhen_FoldingType_FoldAndStaple", "CanSelectWhen_Duplex", "CanOutput_OutputMethod_FaceUp",
      "CanOutput_OutputMethod_Top", "CanOutput_OutputMethod_LargeStack", "CanOutput_OutputMethod_HCStack",
      "CanOutput_OutputMethod_FaceDown", "CanOutput_OutputMethod_MailBin", "CanOutput_OutputMethod_None",
      "CanSelectWhen_ZFoldHalfSheet", "Tab*", "OHP*", "ExceptThickType*", "Cannot_Invert", "Tab", "PrePrinted",
      "Coated"};
  std::vector<std::pair<std::string, std::string>> expected;
  for (const std::string& s : sizes) {
    const bool selectWhen = s.starts_with("LEF_P") || s.starts_with("SEF_P") || s.starts_with("Folding") ||
                            s == "BookletFinishing";
    expected.emplace_back("@CM_PaperSize_" + std::string(selectWhen ? "CanSelectWhen_" : "") + s, "PaperSize");
  }
  for (const std::string& t : types) {
    expected.emplace_back(t.ends_with("*") ? "@CM_SPPaperSize_CanSelectBy_SPPaperType_" + t.substr(0, t.size() - 1)
                                           : "@CM_PaperType_" + t,
                          "PaperType");
  }
  std::vector<std::pair<std::string, std::string>> cached;
  for (const SPCachedMacro& m : SPCachedMacros()) cached.emplace_back(m.name, m.feature);
  EXPECT_EQ(cached, expected);
}

}  // namespace
}  // namespace Qvpf
