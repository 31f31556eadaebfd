/*
 * Turns the target part of a constraint rule, from its operator on, into CTarget objects and
 * checks what they accept. The fixture holds a description made of macros and a model manager with
 * scripted settings, and CreateCstTarget builds a target over both. The tests then ask about one
 * option with MatchesOption, about a text with MatchesValue, or for the whole set with ApplyToSet.
 * Macro switches, DEFAULT and CURRENT words and paper dimensions are answered from the manager, so
 * the expected results hold for the settings in SetUp. Nesting limits and FindTopLevelDelimiter
 * are checked last.
 */
#include "framework/constraints/cst_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_info.h"
#include "framework/constraints/tests/cst_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CCstTestDescription;
using test::CCstTestModelMgr;

// Expected results depend on these texts together with the settings in SetUp. M_Nested with
// Finisher "Installed" and Staple "Left" enters the outer case, passes over LIST(On,Off), takes
// Left and returns Deep, so Shallow is not reached. An unreadable feature selects the E_FAIL case,
// but an unknown $keyword does not and falls through to the return after the switch. M_Both has
// two definitions on purpose: the ConstraintMacro one wins although the Macro one comes first.
constexpr const char* kMacros = R"(*ConstraintMacro: M_Bins
{
    *Switch: Finisher
    {
        *Case: .Installed
        {
            *Return: .LIST(Upper,Lower)
        }
    }
    *Return: .Upper
}
*ConstraintMacro: M_Nested
{
    *Switch: Finisher
    {
        *Case: .LIST(Installed,Docked)
        {
            *Switch: Staple
            {
                *Case: .LIST(On,Off)
                {
                    *Return: .Flat
                }
                *Case: .Left
                {
                    *Return: .Deep
                }
            }
            *Return: .Shallow
        }
    }
    *Return: .None
}
*ConstraintMacro: M_Region
{
    *Switch: $Region
    {
        *Case: .EU
        {
            *Return: .A4
        }
    }
    *Return: .Letter
}
*ConstraintMacro: M_Unreadable
{
    *Switch: NoSuchFeature
    {
        *Case: .E_FAIL
        {
            *Return: .Fallback
        }
    }
    *Return: .Never
}
*ConstraintMacro: M_NoKeyword
{
    *Switch: $NoSuchKeyword
    {
        *Case: .E_FAIL
        {
            *Return: .Never
        }
    }
    *Return: .Skipped
}
*Macro: M_Plain
{
    *Return: .LIST(X,Y)
}
*Macro: M_Both
{
    *Return: .FromMacro
}
*ConstraintMacro: M_Both
{
    *Return: .FromConstraintMacro
}
*ConstraintMacro: M_Self
{
    *Return: .@M_Self
}
*ConstraintMacro: M_Ping
{
    *Return: .@M_Pong
}
*ConstraintMacro: M_Pong
{
    *Return: .LIST(Z)+@M_Ping
}
*ConstraintMacro: M_Branch
{
    *Switch: $Branch
    {
        *Case: .@M_Branch
        {
            *Return: .@M_Branch
        }
    }
    *Return: .LIST(Z)+@M_Branch-@M_Branch*@M_Branch
}
*ConstraintMacro: M_NoReturn
{
    *Switch: Finisher
    {
        *Case: .NotInstalled
        {
            *Return: .Y
        }
    }
}
*ConstraintMacro: M_SelfSwitch
{
    *Switch: $Loop
    {
        *Case: .A
        {
            *Return: .A
        }
    }
    *Return: .B
}
)";

// GoogleTest builds a new fixture object for each test, so a test may change manager_ without
// affecting the next one.
class CstTargetTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The order matters: a negated set is expected in this order, so leaving out On and Off gives
    // Left, then Right.
    manager_.Options("Staple", {"On", "Off", "Left", "Right"});
    // Differs from the factory default below so that .CURRENT and .DEFAULT cannot pass for each
    // other. The "&" cases and the inner switch of M_Nested read this value too.
    manager_.current["Staple"] = "Left";
    manager_.featureAttributes[{"Staple", "*FactoryDefault:"}] = "Off";
    manager_.current["Finisher"] = "Installed";
    // Stored under the attribute spelling "*Region:", while the macro switches on "$Region".
    manager_.deviceAttributes["*Region:"] = "EU";
    // A global keyword whose value is a macro that switches on that keyword again.
    manager_.deviceAttributes["*Loop:"] = "@M_SelfSwitch";
    // The value names the macro that switches on it, and the macro's case and return name it
    // again, so each evaluation would start several more.
    manager_.deviceAttributes["*Branch:"] = "@M_Branch";
    // NoSize gets no dimensions below; it shows how the "^" operator treats a paper whose sides
    // are unknown.
    manager_.Options("PaperSize", {"A4", "A5", "Letter", "Postcard", "User1", "NoSize"});
    // Names User1 a second time with an extra number; .USER_PAPERSIZE is expected to match it and
    // not A4. The expected sets still list User1 once, in its first position.
    manager_.Options("PaperSize", {"User1"}, 28);
    // Also decides SameAsPaperSize: an OutputPaperSize set that holds A4 gains that option, and
    // one with just A5 does not.
    manager_.current["PaperSize"] = "A4";
    manager_.current["OutputPaperSize"] = "A5";
    manager_.featureAttributes[{"PaperSize", "*FactoryDefault:"}] = "Letter";
    manager_.dimensions[{"PaperSize", "A4"}] = {210, 297};
    manager_.dimensions[{"PaperSize", "A5"}] = {148, 210};
    manager_.dimensions[{"PaperSize", "Letter"}] = {216, 279};
    manager_.dimensions[{"PaperSize", "Postcard"}] = {148, 100};  // stored landscape
    manager_.dimensions[{"PaperSize", "User1"}] = {300, 400};
    // Dimensions are keyed by feature as well as option, so OutputPaperSize needs its own entries
    // for its "^" case.
    manager_.dimensions[{"OutputPaperSize", "A4"}] = {210, 297};
    manager_.dimensions[{"OutputPaperSize", "A5"}] = {148, 210};
    manager_.SetDescription(description_.Get());
  }

  // Takes ownership of the pointer the factory returns. The target is built on pointers to access_
  // and model_, so use it within the test and do not let it outlive the fixture.
  std::unique_ptr<CTarget> Make(const std::string& feature, const std::string& text) {
    return std::unique_ptr<CTarget>(CreateCstTarget(feature, text, &access_, &model_));
  }
  // Collects what ApplyToSet adds to an empty set. Callers compare the result as a vector, so
  // order counts; a null target also gives an empty result.
  std::vector<std::string> Options(const std::string& feature, const std::string& text) {
    auto target = Make(feature, text);
    CstOptionSet set;
    if (target) target->ApplyToSet(set);
    return set;
  }

  // Keep this member order: members are initialized as declared, and access_ reads
  // description_.Get() while model_ takes the address of manager_.
  CCstTestDescription description_{kMacros};
  CCstTestModelMgr manager_;
  CDXDAccess access_{description_.Get()};
  CCstDMM model_{&manager_};
};

// Covers single-option matching for each operator. Negation turns a readable condition round, but
// does not make unreadable input match: NoSize fails both ^<=WIDTH(210) and ^!<=WIDTH(210), and a
// missing macro fails with and without "!".
TEST_F(CstTargetTest, TargetsMatchOptionsByKindAndOperator) {
  // Some rows worked out: "#" compares numbers, not text, so "10" passes >=2.
  // LIST(On,Off,Left)-(On+Left) leaves Off. A size RANGE takes the lower pair, then the upper
  // pair: (140,200,220,300) accepts Letter, as 216 lies in 140 to 220 and 279 in 200 to 300, but
  // rejects Postcard, whose shorter side is 100. M_Ping returns M_Pong, which is Z plus M_Ping
  // again; the repeated part adds nothing and Z remains.
  const struct {
    const char* feature;
    const char* text;  // from the operator on, as it follows the feature name in a rule
    // The option asked about; it need not be one the model lists, as A4-R and SameAsPaperSize
    // show.
    const char* option;
    bool match;
  } cases[] = {
      // "." option words and lists, negation.
      {"Staple", ".On", "On", true},
      {"Staple", ".On", "Off", false},
      {"Staple", ".LIST(On,Off)", "Off", true},
      {"Staple", ".LIST(On,Off)", "Left", false},
      {"Staple", ".!LIST(On)", "Off", true},
      {"Staple", ".!LIST(On)", "On", false},
      {"Staple", ".(On)", "On", true},
      // Words that name options of the model.
      {"Staple", ".DEFAULT", "Off", true},
      {"Staple", ".CURRENT", "Left", true},
      {"Staple", ".CURRENT", "On", false},
      {"Tray", ".DEFAULT_PAPERSIZE", "Letter", true},
      {"Tray", ".CURRENT_PAPERSIZE", "A4", true},
      {"Tray", ".CURRENT_OUTPUTPAPERSIZE", "A5", true},
      {"PaperSize", ".USER_PAPERSIZE", "User1", true},
      {"PaperSize", ".USER_PAPERSIZE", "A4", false},
      {"NoDefault", ".DEFAULT", "DEFAULT", false},
      // Set expressions: A4-R is {A4} minus {R}; '*' intersects when there is no '+' or '-'.
      {"PaperSize", ".A4-R", "A4", true},
      {"PaperSize", ".A4-R", "R", false},
      {"PaperSize", ".A4-R", "A4-R", false},
      {"Staple", ".On+Off", "Off", true},
      {"Staple", ".LIST(On,Off,Left)-(On+Left)", "Off", true},
      {"Staple", ".LIST(On,Off,Left)-(On+Left)", "Left", false},
      {"Staple", ".LIST(On,Off)*LIST(Off,Left)", "Off", true},
      {"Staple", ".LIST(On,Off)*LIST(Off,Left)", "On", false},
      {"Staple", ".!(On+Off)", "Left", true},
      {"Staple", ".!(On+Off)", "On", false},
      {"Staple", ".((On+Off))", "On", true},
      // "&" tests the committed option, whatever option is asked about; ":" is a plain set.
      {"Staple", "&Left", "On", true},
      {"Staple", "&On", "On", false},
      {"Printing", ":START", "START", true},
      // "#" comparisons and RANGE.
      {"Copies", "#>=2", "2", true},
      {"Copies", "#>=2", "10", true},
      {"Copies", "#>=2", "1", false},
      {"Copies", "#!>=2", "1", true},
      {"Copies", "#!>=2", "2", false},
      {"Copies", "#>2", "2", false},
      {"Copies", "#<2", "1", true},
      {"Copies", "#<=2", "2", true},
      {"Copies", "#<=2", "3", false},
      {"Copies", "#>=-5", "-3", true},
      {"Copies", "#RANGE(1,5)", "1", true},
      {"Copies", "#RANGE(1,5)", "5", true},
      {"Copies", "#RANGE(1,5)", "6", false},
      {"Copies", "#!RANGE(1,5)", "6", true},
      {"Copies", "#RANGE(1", "1", false},
      {"Copies", "#2", "2", false},
      // Without a comparison nothing holds, so the negated form holds for every option.
      {"Copies", "#!2", "7", true},
      // "^" paper sides: W is the shorter, L the longer side, whatever the orientation.
      {"PaperSize", "^<=WIDTH(210)", "A4", true},
      {"PaperSize", "^<=WIDTH(210)", "Letter", false},
      {"PaperSize", "^<=WIDTH(210)", "Postcard", true},
      {"PaperSize", "^<WIDTH(210)", "A4", false},
      {"PaperSize", "^>WIDTH(210)", "Letter", true},
      {"PaperSize", "^>=WIDTH(216)", "Letter", true},
      {"PaperSize", "^>LENGTH(280)", "A4", true},
      {"PaperSize", "^>LENGTH(280)", "Letter", false},
      {"PaperSize", "^>=LENGTH(279)", "Letter", true},
      {"PaperSize", "^<LENGTH(210)", "A5", false},
      {"PaperSize", "^<=LENGTH(210)", "A5", true},
      {"PaperSize", "^>=(210,297)", "A4", true},
      {"PaperSize", "^>=(210,297)", "A5", false},
      {"PaperSize", "^>(200,290)", "A4", true},
      {"PaperSize", "^<(211,298)", "A4", true},
      {"PaperSize", "^<=(148,210)", "A5", true},
      {"PaperSize", "^RANGE(140,200,220,300)", "A5", true},
      {"PaperSize", "^RANGE(140,200,220,300)", "Letter", true},
      {"PaperSize", "^RANGE(140,200,220,300)", "Postcard", false},
      {"PaperSize", "^!<=WIDTH(210)", "Letter", true},
      {"PaperSize", "^!<=WIDTH(210)", "NoSize", false},
      {"PaperSize", "^<=WIDTH(210)", "NoSize", false},
      {"PaperSize", "^WIDTH(210)", "A4", false},
      {"PaperSize", "^!WIDTH(210)", "A4", true},
      {"PaperSize", "^!WIDTH(210)", "NoSize", false},
      {"PaperSize", "^RANGE(1,2,3)", "A4", false},
      {"OutputPaperSize", "^<=WIDTH(150)", "A5", true},
      // "$" never matches an option.
      {"JobName", "$>10", "0123456789AB", false},
      // "OutputPaperSize" sets holding the current "PaperSize" also hold "SameAsPaperSize".
      {"OutputPaperSize", ".LIST(A4)", "SameAsPaperSize", true},
      {"OutputPaperSize", ".LIST(A5)", "SameAsPaperSize", false},
      // Macros: switches over settings, nested switches, "$keyword" switches, "E_FAIL".
      {"OutputBin", ".@M_Bins", "Lower", true},
      {"OutputBin", ".@M_Bins", "Middle", false},
      {"OutputBin", ".!@M_Bins", "Lower", false},
      {"OutputBin", ".!@M_Bins", "Middle", true},
      {"F", ".@M_Nested", "Deep", true},
      {"F", ".@M_Nested", "Shallow", false},
      {"F", ".@M_Region", "A4", true},
      {"F", ".@M_Region", "Letter", false},
      {"F", ".@M_Unreadable", "Fallback", true},
      {"F", ".@M_NoKeyword", "Skipped", true},
      {"F", ".@M_Plain", "Y", true},
      {"F", ".@M_Both", "FromConstraintMacro", true},
      {"F", ".@M_Both", "FromMacro", false},
      // Macros that cannot be evaluated match nothing, negated or not.
      {"F", ".@M_NoReturn", "Y", false},
      {"F", ".@NoSuchMacro", "X", false},
      {"F", ".!@NoSuchMacro", "X", false},
      {"F", ".@M_Self", "M_Self", false},
      // A macro that reaches itself again through another: the loop matches nothing, the rest stands.
      {"F", ".@M_Ping", "Z", true},
      {"F", ".@M_Ping", "M_Ping", false},
      // A switch over a global keyword whose value is this macro again: the inner evaluations end
      // at the nesting bound and the outer ones take the macro's own return.
      {"F", ".@M_SelfSwitch", "B", true},
      {"F", ".@M_SelfSwitch", "A", false},
      // A blank stays part of the name next to it.
      {"Staple", ".On+ Off", " Off", true},
      {"Staple", ".On+ Off", "Off", false},
      // A set expression that would be its own only operand matches nothing, negated or not.
      {"Staple", ".! (On+Off)", "Left", false},
      {"Staple", ".! (On+Off)", "On", false},
      {"Staple", ".(On+Off", "On", false},
      // A list whose option names hold '-' is that list, negated or not: the name is not split.
      {"PaperSize", ".LIST(A4-R,Letter)", "A4-R", true},
      {"PaperSize", ".LIST(A4-R,Letter)", "Letter", true},
      {"PaperSize", ".LIST(A4-R,Letter)", "A4", false},
      {"PaperSize", ".!LIST(A4-R,Letter)", "A4", true},
      {"PaperSize", ".!LIST(A4-R,Letter)", "A4-R", false},
      {"PaperSize", ".LIST(A4-R,Letter)+A5", "A5", true},
      {"PaperSize", ".LIST(A4-R,Letter)-Letter", "Letter", false},
      {"PaperSize", ".LIST(A4-R,Letter)-Letter", "A4-R", true},
      {"Staple", ".LIST(On-Right,Off)", "Off", true},
      // Text after the list's parenthesis is no list: still nothing.
      {"Staple", ".LIST(On-Right)Off", "Off", false},
      {"Staple", ".! LIST(On-Right,Off)", "Left", false},
  };
  for (const auto& c : cases) {
    auto target = Make(c.feature, c.text);
    // Must be fatal, because the next line dereferences the target.
    ASSERT_NE(target, nullptr) << c.text;
    EXPECT_EQ(target->MatchesOption(c.option), c.match) << c.feature << c.text << " with " << c.option;
  }
}

// The operator decides the kind, but set expressions and macros share kCstKindOption with plain
// options, so the concrete class has to be checked as well.
TEST_F(CstTargetTest, TheFactoryPicksTheKindByOperator) {
  // A minus sign makes a set expression after ".", as in .A4-R, but is just a sign in #>=-5 and
  // #RANGE(-5,-1). A macro inside an expression, .A-@M, gives the logic class and not the macro
  // class.
  const struct {
    const char* text;
    int kind;
    bool logic;
    bool macro;
  } cases[] = {
      {".A", kCstKindOption, false, false},          {".A4-R", kCstKindOption, true, false},
      {".@M", kCstKindOption, false, true},          {".A-@M", kCstKindOption, true, false},
      {"&A", kCstKindPreOption, false, false},       {"$>1", kCstKindString, false, false},
      {"#>=-5", kCstKindValue, false, false},        {"#RANGE(-5,-1)", kCstKindValue, false, false},
      {"^<=WIDTH(210)", kCstKindPair, false, false}, {":START", kCstKindTrigger, false, false},
  };
  for (const auto& c : cases) {
    auto target = Make("F", c.text);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetKind(), c.kind) << c.text;
    // GetKind gives the same answer for .A and .A4-R; the cast is what tells them apart.
    EXPECT_EQ(dynamic_cast<CTarget_Logic*>(target.get()) != nullptr, c.logic) << c.text;
    EXPECT_EQ(dynamic_cast<CTarget_Macro*>(target.get()) != nullptr, c.macro) << c.text;
  }
}

// The length of the text is compared, not its content. In $>-1 the limit becomes a huge unsigned
// number, so length 1 is not above it. Text that is no number counts as 0: an empty value fails
// $>abc but passes $>=abc. With $!>10 the "!" has no effect, so "short", at 5 characters, still
// fails.
TEST_F(CstTargetTest, TextLengthsCompareUnsignedAndIgnoreNegation) {
  const struct {
    const char* text;
    std::u16string value;
    bool match;
  } cases[] = {
      {"$>10", u"01234567890", true}, {"$>10", u"0123456789", false}, {"$>=10", u"0123456789", true},
      {"$<3", u"ab", true},           {"$<3", u"abc", false},         {"$<=3", u"abc", true},
      {"$", u"anything", true},       {"$!>10", u"short", false},     {"$>-1", u"x", false},
      {"$>99999999999", u"x", false}, {"$<99999999999", u"x", true},  {"$>abc", u"", false},
      {"$>=abc", u"", true},
  };
  for (const auto& c : cases) {
    auto target = Make("JobName", c.text);
    EXPECT_EQ(target->MatchesValue(c.value), c.match) << c.text;
  }
}

// Plain sets keep the order in which the text names the options, while negated sets follow the
// order of the model's options.
TEST_F(CstTargetTest, OptionSetsFollowTheSetOperatorsAndComplement) {
  EXPECT_EQ(Options("Staple", ".LIST(On,Off)"), (std::vector<std::string>{"On", "Off"}));
  EXPECT_EQ(Options("Staple", ".!LIST(On,Off)"), (std::vector<std::string>{"Left", "Right"}));
  EXPECT_EQ(Options("Staple", ".LIST(On,Off,Left)-Off"), (std::vector<std::string>{"On", "Left"}));
  EXPECT_EQ(Options("Staple", ".LIST(On,Off)*LIST(Off,Left)"), (std::vector<std::string>{"Off"}));
  EXPECT_EQ(Options("PaperSize", "^<=WIDTH(210)"), (std::vector<std::string>{"A4", "A5", "Postcard"}));
  // Negation here is the feature's option list without the positive set {A4, A5, Postcard}. NoSize
  // therefore appears, although MatchesOption answers false for it with the same text.
  EXPECT_EQ(Options("PaperSize", "^!<=WIDTH(210)"), (std::vector<std::string>{"Letter", "User1", "NoSize"}));
  EXPECT_EQ(Options("OutputPaperSize", ".LIST(A4,A5)"), (std::vector<std::string>{"A4", "A5", "SameAsPaperSize"}));
  EXPECT_EQ(Options("OutputBin", ".@M_Bins"), (std::vector<std::string>{"Upper", "Lower"}));
  // M_Bins now misses its .Installed case and takes the return after the switch, Upper alone.
  manager_.current["Finisher"] = "NotInstalled";
  EXPECT_EQ(Options("OutputBin", ".@M_Bins"), (std::vector<std::string>{"Upper"}));
  EXPECT_EQ(Options("F", ".@M_Self"), std::vector<std::string>{});
  EXPECT_EQ(Options("Staple", ".! (On+Off)"), std::vector<std::string>{});
  // A4-R is not an option of the model, yet stays in the set: a plain list is not filtered by the
  // model's options. The negated form below starts from those options and so can hold just what
  // the model lists.
  EXPECT_EQ(Options("PaperSize", ".LIST(A4-R,Letter)"), (std::vector<std::string>{"A4-R", "Letter"}));
  EXPECT_EQ(Options("PaperSize", ".!LIST(A4-R,Letter)"),
            (std::vector<std::string>{"A4", "A5", "Postcard", "User1", "NoSize"}));
}

// The feature comes back as the macro writes it, with its "$", and the value as the model
// currently holds it.
TEST_F(CstTargetTest, TheFirstSwitchOfAMacroIsReported) {
  std::string feature, value;
  EXPECT_TRUE(Make("F", ".@M_Region")->GetMacroSwitch(feature, value));
  EXPECT_EQ(feature, "$Region");
  EXPECT_EQ(value, "EU");
  // The macro is the second operand here, so the search has to look inside set expressions and not
  // just at a target that is itself a macro.
  EXPECT_TRUE(Make("F", ".A+@M_Bins")->GetMacroSwitch(feature, value));
  EXPECT_EQ(feature, "Finisher");
  EXPECT_EQ(value, "Installed");
  // A macro without a switch and a target without a macro both answer false; the output strings
  // are not checked then.
  EXPECT_FALSE(Make("F", ".@M_Plain")->GetMacroSwitch(feature, value));
  EXPECT_FALSE(Make("F", ".A")->GetMacroSwitch(feature, value));
}

// Description text can nest without bound; targets nest only so deep and never overflow the stack.
TEST_F(CstTargetTest, DeeplyNestedTextMatchesNothingAndEnds) {
  // Read in full this would be {On, Off} and match On; false shows that the nesting limit was met.
  // The same text with 10 parentheses must stay within the limit.
  const std::string deep = "." + std::string(5000, '(') + "On+Off" + std::string(5000, ')');
  EXPECT_FALSE(Make("Staple", deep)->MatchesOption("On"));
  const std::string shallow = "." + std::string(10, '(') + "On+Off" + std::string(10, ')');
  EXPECT_TRUE(Make("Staple", shallow)->MatchesOption("On"));
  // Builds .!(A-(A-(...(A-B)...))) with 2000 levels. Worked out in full, the inner set could hold
  // no option but A, so the negation would match Left. The expected false shows that exceeding the
  // depth makes the whole target match nothing, despite the "!".
  std::string chain = ".!";
  for (int i = 0; i < 2000; ++i) chain += "(A-";
  chain += "B" + std::string(2000, ')');
  EXPECT_FALSE(Make("Staple", chain)->MatchesOption("Left"));
  // A macro that names itself several times at every level would branch without end: the number of
  // macros one evaluation may run is bounded too.
  EXPECT_FALSE(Make("F", ".@M_Branch")->MatchesOption("Q"));
  // No result is compared: the call just has to return, since ApplyToSet must end on this macro as
  // MatchesOption does.
  Options("F", ".@M_Branch");
  std::string wide = ".A";
  // Adds 5000 operands side by side. The limit applies to depth, not to the number of operands, so
  // even the last one, O4999, must be found.
  for (int i = 0; i < 5000; ++i) wide += "+O" + std::to_string(i);
  EXPECT_TRUE(Make("Staple", wide)->MatchesOption("O4999"));
}

// In "(a,b),c)" the comma at 2 lies inside parentheses, so 5 is the answer. A closing parenthesis
// can itself be the delimiter: in "(a)(b)" the one at 2 ends the first group and is found.
TEST(FindTopLevelDelimiterTest, SkipsDelimitersInsideParentheses) {
  const struct {
    const char* text;
    std::size_t start;
    const char* delimiters;
    // Counted from the beginning of the text, not from start: "a,b,c" searched from 2 gives 3.
    // With no delimiter the last character's index is expected, 1 for "ab", and 0 for empty text.
    // As "a,b" also gives 1, the position alone does not tell whether a delimiter was found.
    std::size_t position;
  } cases[] = {
      {"(a,b),c)", 0, ",", 5}, {"a,b", 0, ",", 1},    {"ab", 0, ",", 1},    {"", 0, ",", 0},
      {"(a+b)", 0, ")", 4},    {"(a)(b)", 0, ")", 2}, {"a,b,c", 2, ",", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(FindTopLevelDelimiter(c.text, c.start, c.delimiters), c.position) << c.text;
}

}  // namespace
}  // namespace Qvpf
