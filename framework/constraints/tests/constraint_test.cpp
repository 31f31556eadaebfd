#include "framework/constraints/constraint.h"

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

// What a member parsed into: "feature|kind|level|solutions|key" (solutions as F.O, ';' between
// them, a '+' after the feature when the member is the not-same-as-paper-size form), or "refused".
std::string Dump(const CConstraintsArray& array) {
  if (array.GetMembers().empty()) return "refused";
  const CConstraint& member = *array.GetMembers().front();
  std::string solutions;
  for (const CstSolution& s : member.GetSolutions())
    solutions += (solutions.empty() ? "" : ";") + s.feature + "." + s.option;
  return member.GetFeature() + (member.IsNotSameAsPaperSize() ? "+" : "") + "|" + std::to_string(member.GetKind()) +
         "|" + std::to_string(member.GetLevel()) + "|" + solutions + "|" + member.GetMessageKey();
}

class ConstraintTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    manager_.featureAttributes[{"Staple", "*FactoryDefault:"}] = "Off";
    manager_.featureAttributes[{"PaperSize", "*FactoryDefault:"}] = "A4";
    manager_.current["Staple"] = "Left";
  }

  // The member written on one "*Constraint:" line of a description, loaded as the engine loads it.
  std::string Parse(const std::string& line) {
    CCstTestDescription description("*ConstraintsArray: Rules\n{\n    *Constraint: " + line + "\n}\n");
    CDXDAccess access(description.Get());
    CCstDMM model(&manager_);
    std::vector<DxdNodeHandle> nodes;
    EXPECT_EQ(description.Get()->EnumNodes(nullptr, "*ConstraintsArray:", nodes), S_OK);
    if (nodes.size() != 1) return "no array";
    std::unique_ptr<CConstraintsArray> array(CreateConstraintsArray(&access, &model, nodes[0]));
    return Dump(*array);
  }

  CCstTestModelMgr manager_;
};

TEST_F(ConstraintTest, MemberValuesParseIntoFeatureKindLevelSolutionsAndKey) {
  const struct {
    const char* line;
    const char* parsed;
  } cases[] = {
      {"(Staple.LIST(On,Off),NOTALLOW,NONE,MSG)", "Staple|1|5||MSG"},
      {"(ColorMode,HIDE,NONE)", "ColorMode|0|9||"},
      // The pre-configuration's generated form: the text before the parenthesis is not read.
      {"LIST(Printing:START, SILENTCHANGE, F.O, NONE)", "Printing|6|1|F.O|NONE"},
      {"(A.X, NORMAL, NONE)", "A|1|0||"},
      {"(A.X, CHANGE, B.Y)", "A|1|2|B.Y|"},
      {"(A.X, SELECTIONCHANGE, LIST(B.Y, C.Z), KEY)", "A|1|3|B.Y;C.Z|KEY"},
      {"(A.X, SELECTION, NONE)", "A|1|4||"},
      {"(A, SHOW, NONE)", "A|0|6||"},
      {"(A, CHECKED, NONE)", "A|0|7||"},
      {"(A, DIMOUT, NONE)", "A|0|8||"},
      {"(A&X, NOTALLOW, NONE)", "A|2|5||"},
      {"(JobName$>10, NOTALLOW, NONE)", "JobName|3|5||"},
      {"(Copies#>=2, NOTALLOW, NONE)", "Copies|4|5||"},
      {"(PaperSize^<=WIDTH(210), NOTALLOW, NONE)", "PaperSize|5|5||"},
      {"(Printing:START, CHANGE, NONE)", "Printing|6|2||"},
      {"(OutputBin.!@CM_Bins, NOTALLOW, NONE)", "OutputBin|1|5||"},
      {"(PaperSize.A4-R, NOTALLOW, NONE)", "PaperSize|1|5||"},
      {"(OutputPaperSize_NotSameAsPaperSize.A4, NOTALLOW, NONE)", "OutputPaperSize+|1|5||"},
      // Solutions: DEFAULT, CURRENT and DEFAULT_PAPERSIZE are looked up when the rule loads; the
      // paper-size words and macros are kept for the moment the rule fires.
      {"(A.X, CHANGE, LIST(Staple.DEFAULT, Staple.CURRENT, B.DEFAULT_PAPERSIZE), K)",
       "A|1|2|Staple.Off;Staple.Left;B.A4|K"},
      {"(A.X, CHANGE, LIST(B.CURRENT_PAPERSIZE, C.CURRENT_OUTPUTPAPERSIZE, D.@CM_Bins))",
       "A|1|2|B.CURRENT_PAPERSIZE;C.CURRENT_OUTPUTPAPERSIZE;D.@CM_Bins|"},
      // A lookup that fails drops its item only.
      {"(A.X, CHANGE, LIST(Missing.DEFAULT, Missing.CURRENT, B.Y))", "A|1|2|B.Y|"},
      // A solution without '.' names the feature and the option alike.
      {"(A.X, CHANGE, B)", "A|1|2|B.B|"},
      // A fifth field and what follows are not read.
      {"(A.X, HIDE, NONE, KEY, MORE)", "A|1|9||KEY"},
      // Without '(' the fields start at the beginning; the description parser ends such a value at
      // its first blank, which leaves too few fields.
      {"A.X,NOTALLOW,NONE", "A|1|5||"},
      {"A.X, NOTALLOW, NONE", "refused"},
      // An unknown action word gives level 0: the member never fires.
      {"(A.X, FORBID, NONE)", "A|1|0||"},
      {"(A.X, notallow, NONE)", "A|1|0||"},
      // Fewer than three fields, and parentheses that do not balance, refuse the member.
      {"(A.X, NOTALLOW)", "refused"},
      {"(A.X)", "refused"},
      {"()", "refused"},
      {"(A.LIST(X, NOTALLOW, NONE)", "refused"},
      {"(A.X), NOTALLOW, NONE)", "refused"},
      {"(A.X, NOTALLOW, NONE", "refused"},
      // Empty fields: no feature, level 0, nothing to do.
      {"(,,)", "|0|0||"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.line), c.parsed) << c.line;
}

TEST_F(ConstraintTest, DimoutNotAllowIsNotAllowedOnlyUnderThatPolicy) {
  const struct {
    const char* policy;  // null: the description has none
    int level;
  } cases[] = {{"NOTALLOW", 5}, {"DIMOUT", 8}, {"notallow", 8}, {"", 8}, {nullptr, 8}};
  for (const auto& c : cases) {
    manager_.deviceAttributes.erase("*DimoutNotAllowPolicy:");
    if (c.policy) manager_.deviceAttributes["*DimoutNotAllowPolicy:"] = c.policy;
    EXPECT_EQ(Parse("(A.X, DIMOUTNOTALLOW, NONE)"), "A|1|" + std::to_string(c.level) + "||")
        << (c.policy ? c.policy : "(none)");
  }
}

// Quoted values keep their blanks: a blank is part of the name next to it, so such a member
// names options that do not exist and matches nothing; the quoted logic form that would read
// itself again forever is refused as matching nothing.
TEST_F(ConstraintTest, QuotedMembersWithBlanksMatchNothingAndNeverLoop) {
  manager_.Options("F", {"A", "B", "C"});
  const struct {
    const char* line;
    const char* option;
    bool matches;
  } cases[] = {
      {"\"(F.! (A+B),NOTALLOW,NONE)\"", "C", false}, {"\"(F.! (A+B),NOTALLOW,NONE)\"", "A", false},
      {"\"(F.A+ B,NOTALLOW,NONE)\"", "B", false},    {"\"(F.A+ B,NOTALLOW,NONE)\"", "A", true},
      {"\"(F.A ,NOTALLOW,NONE)\"", "A", false},
  };
  for (const auto& c : cases) {
    CCstTestDescription description(std::string("*ConstraintsArray: Rules\n{\n    *Constraint: ") + c.line + "\n}\n");
    CDXDAccess access(description.Get());
    CCstDMM model(&manager_);
    std::vector<DxdNodeHandle> nodes;
    description.Get()->EnumNodes(nullptr, "*ConstraintsArray:", nodes);
    ASSERT_EQ(nodes.size(), 1u);
    std::unique_ptr<CConstraintsArray> array(CreateConstraintsArray(&access, &model, nodes[0]));
    ASSERT_EQ(array->GetMembers().size(), 1u) << c.line;
    EXPECT_EQ(array->GetMembers()[0]->MatchesOption("F", c.option), c.matches) << c.line << " " << c.option;
  }
}

}  // namespace
}  // namespace Qvpf
