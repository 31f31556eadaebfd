/*
 * Runs printer description text through CLayoutHandler and compares what it reports about layouts,
 * items, features, resources and the sheet hierarchy with expected text. Check packs the
 * description, sets up a scripted model with the current option values and initializes a handler
 * over both. Ask then turns each question into one handler call and writes the result as a short
 * string. The questions of a case share one handler and one model and run in the order listed, so
 * a "set" question changes what the later ones see. One test reads its description from a fixture
 * file, and the parameterized cases carry theirs inline.
 */
#include "ui/core/data/layout_handler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/testing/case_name.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Qvpf::CLayoutHandler;

template <typename Container>
std::string Join(const Container& values) {
  std::string out;
  // The separator depends on the text so far, not on the position, so an empty first value leaves
  // no trace: {"", "A"} reads as "A".
  for (const auto& value : values) out += (out.empty() ? "" : " ") + value;
  return out.empty() ? "<none>" : out;
}

// One question to the handler in a few words, answered as text, so that a case reads as a list of
// questions and answers:
//   type NAME, level NAME, feature NAME, features NAME, attr KEYWORD NAME, layout NAME (table order),
//   layout-doc NAME (document order), resource ATTRIBUTE NAME, tabs SHEET, top SHEET,
//   children NAME, children-sorted NAME, hierarchy (every entry as PARENT>NAME:DEPTH), dlls,
//   default KIND, set FEATURE=OPTION (changes the model).
// A thrown std::invalid_argument answers "throws <text>".
std::string Ask(CLayoutHandler& handler, Qvpf::test::CScriptedModelMgr& model, const std::string& question) {
  // Words split on white space, and those not given stay empty: "dlls" leaves first and second
  // empty, while "attr *HelpTopic: X" gives "*HelpTopic:" and "X". Anything after the third word
  // is ignored.
  std::istringstream words(question);
  std::string verb, first, second;
  words >> verb >> first >> second;
  try {
    if (verb == "type") return std::to_string(handler.GetLayoutTypeID(first));
    if (verb == "level") return std::to_string(handler.GetLayoutLevel(first));
    if (verb == "feature") {
      // The preset text shows whether a refused call wrote to its output. "false untouched" means
      // that it returned false and left the caller's string alone.
      std::string feature = "untouched";
      const bool found = handler.GetFeature(first, feature);
      return found ? feature : "false " + feature;
    }
    // Unlike "feature", this does not depend on the switch values: in SwitchWithoutDefault,
    // PaperSize is A3 and matches no case, yet the answer is "ForA4 ForLetter". A direct feature
    // ahead of a switch hides the switched ones, so DirectFeatureBeforeSwitch expects "Direct"
    // alone.
    if (verb == "features") {
      std::vector<std::string> features;
      handler.EnumFeatures(first, features);
      return Join(features);
    }
    // The quotes make an empty attribute visible as a pair of quotes. The keyword is passed on
    // exactly as written, with its star and colon.
    if (verb == "attr") return "\"" + handler.GetLayoutAttrID(first, second) + "\"";
    if (verb == "layout" || verb == "layout-doc") {
      std::list<std::string> names;
      // The last argument asks for document order. ItemsOnlyFromPassesTwoAndThree shows the
      // difference: its items are written as A, B, C, LST, but the table order gives "B C A LST".
      handler.EnumLayout(first, names, verb == "layout-doc");
      return Join(names);
    }
    if (verb == "resource") {
      // Both outputs start with recognizable values because a failed lookup can still have written
      // one of them. "RESDLL.Opt.12a" answers "false lib.dll 999": the library was resolved and
      // stored before the number was refused.
      std::u16string library = u"untouched";
      UINT id = 999;
      // The question names the attribute first and the layout second, while GetResource takes them
      // the other way round, hence the swapped arguments. Numbers must fit 32 bits: 4294967295 is
      // accepted, 4294967296 is refused, and an empty number as in "RESDLL.Opt." reads as 0.
      const bool found = handler.GetResource(second, first, library, id);
      return std::string(found ? "" : "false ") + qv::Utf16ToUtf8(library) + " " + std::to_string(id);
    }
    if (verb == "tabs" || verb == "top") {
      std::list<std::string> names;
      const bool found = verb == "tabs" ? handler.EnumTabs(first, names) : handler.EnumTopLevels(first, names);
      return found ? Join(names) : "false";
    }
    if (verb == "children" || verb == "children-sorted") {
      std::list<std::string> names;
      // The answer covers all levels below the name, each name once and without the name itself.
      // In SelfNestingHierarchy S holds Y, and Y holds X under the other sheet, so "children S"
      // expects "Y X", while "children X" stops at "Y" although Y leads back to X.
      handler.EnumChildren(first, names, verb == "children-sorted");
      return Join(names);
    }
    if (verb == "hierarchy") {
      std::vector<std::string> entries;
      // Entries of all sheets come in one list, and the topmost ones have "Root" as parent and
      // depth 0. A name can occur more than once, as X does in "Root>X:0 X>X:1".
      for (const auto& entry : handler.HierarchyList())
        entries.push_back(entry.parentName + ">" + entry.name + ":" + std::to_string(entry.depth));
      return Join(entries);
    }
    if (verb == "dlls") {
      std::list<std::string> names;
      return handler.EnumResourceDlls(names) ? Join(names) : "false";
    }
    if (verb == "default") {
      std::u16string libraries;
      return handler.GetDefaultResourceDll(qv::Utf8ToUtf16(first), libraries) ? qv::Utf16ToUtf8(libraries) : "false";
    }
    if (verb == "set") {
      // Splits at the first equals sign, so an option may contain further ones. Without any, find
      // returns npos, npos + 1 wraps to 0, and the whole word becomes both feature and option.
      const auto equals = first.find('=');
      // The handler was initialized with a pointer to this model, so the new value counts from the
      // next question on, with no second Initialize. The answer is empty, which is why "set" lines
      // are paired with "".
      model.current[first.substr(0, equals)] = first.substr(equals + 1);
      return "";
    }
  } catch (const std::invalid_argument& error) {
    // Only this exception type becomes an answer; others leave Ask. The text names the method that
    // threw, so a case also pins down where an unknown name is noticed: "type" reports
    // GetLayoutTypeID(), "level" and "layout" report GetInterpreter().
    return std::string("throws ") + error.what();
  }
  // A misspelled verb yields text that matches no expected answer, so the typing error fails the
  // case and shows up in its output.
  return "unknown question " + question;
}

using QA = std::vector<std::pair<std::string, std::string>>;

// Shared by the fixture file test and the parameterized cases. The handler and model are locals of
// Check rather than members, so nothing of them outlives one call.
class LayoutHandlerTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    // This is a static call, tied to no particular handler. The handler made in Check is already
    // destroyed at this point, and the base fixture is still set up.
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }

  // Pairs in questions are the question and its exact answer. A feature absent from current turns
  // its switch off altogether, default included: NotInModel has only a default, and "feature CMB"
  // never answers with its "Never".
  void Check(const std::string& text, const std::map<std::string, std::string>& current, const QA& questions) {
    CDeviceDescription_PlugIn_bin description{qv::test::PackText(text)};
    Qvpf::test::CScriptedModelMgr model;
    model.current = current;
    // Declared after the description and the model, whose addresses it receives, so it is
    // destroyed before them.
    CLayoutHandler handler;
    // A failed assertion returns from Check at once, so no question is put to a handler that did
    // not initialize.
    ASSERT_TRUE(handler.Initialize(&description, &model));
    // A wrong answer does not stop the loop, so one run reports every mismatch, each labelled with
    // its question.
    for (const auto& [question, answer] : questions) EXPECT_EQ(Ask(handler, model, question), answer) << question;
  }
};

// Opened as binary so that line ends reach the parser as stored. A file that cannot be opened
// gives an empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QV_UI_CORE_TESTDATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// TAB_T007_Advanced appears in the hierarchy but has no indexed layout: "tabs" and "top" list it,
// while "type" and "layout" throw. JobType starts as NormalPrint, where the setup button has no
// feature; after "set JobType=SecurePrint" the same question gives SecurePrintPasscode.
TEST_F(LayoutHandlerTest, AnswersTheBasicTabExample) {
  Check(ReadFixture("layout_example.dxd"), {{"JobType", "NormalPrint"}, {"PaperSize", "A4"}},
        {
            {"tabs DOCPROP", "TAB_T013_Basic TAB_T007_Advanced"},
            {"top DOCPROP", "DLG_D002_SecurePrint TAB_T007_Advanced TAB_T013_Basic"},
            {"tabs DEVPROP", "false"},
            {"children TAB_T013_Basic", "DLG_D002_SecurePrint"},
            {"children Root", "TAB_T013_Basic DLG_D002_SecurePrint TAB_T007_Advanced"},
            {"children-sorted Root", "DLG_D002_SecurePrint TAB_T007_Advanced TAB_T013_Basic"},
            {"type TAB_T013_Basic", "1"},
            {"level TAB_T013_Basic", "1"},
            {"type DLG_D002_SecurePrint", "2"},
            {"level DLG_D002_SecurePrint", "1"},
            {"type CMB_T013_PaperSize", "9"},
            {"type BTN_T013_JobTypeSetup", "14"},
            {"type SPN_T013_Copies", "19"},
            {"level CMB_T013_PaperSize", "2"},
            {"level BTN_T013_JobTypeSetup", "2"},
            {"level SPN_T013_Copies", "2"},
            {"type TAB_T007_Advanced", "throws CLayoutHandler::GetLayoutTypeID()"},
            {"layout TAB_T007_Advanced", "throws CLayoutHandler::GetInterpreter()"},
            {"feature TAB_T007_Advanced", "throws CLayoutHandler::GetInterpreter()"},
            {"layout TAB_T013_Basic", "CMB_T013_PaperSize BTN_T013_JobTypeSetup SPN_T013_Copies"},
            {"layout-doc TAB_T013_Basic", "SPN_T013_Copies CMB_T013_PaperSize BTN_T013_JobTypeSetup"},
            {"feature CMB_T013_PaperSize", "PaperSize"},
            {"feature BTN_T013_JobTypeSetup", "false untouched"},
            {"features BTN_T013_JobTypeSetup", "SecurePrintPasscode"},
            {"set JobType=SecurePrint", ""},
            {"feature BTN_T013_JobTypeSetup", "SecurePrintPasscode"},
            {"features BTN_T013_JobTypeSetup", "SecurePrintPasscode"},
            {"resource Resource TAB_T013_Basic", "qvlayout.dll 102"},
            {"resource Name TAB_T013_Basic", "qvlayout.dll 1013"},
            {"resource Title TAB_T013_Basic", "false untouched 999"},
            {"resource Caption TAB_T013_Basic", "throws CDXDInterpreter::GetResource"},
            {"dlls", "qvlayout.dll"},
        });
}

// A tab holding one check box whose feature sits `depth` switches deep, each inside the case of the
// one before.
std::string NestedSwitches(const std::string& tab, const std::string& item, int depth) {
  std::string text = "*Tab: " + tab + "\n{\n  *CheckBox: " + item + "\n  {\n";
  // Every level tests the same feature and option, so the single model value Mode=On opens them
  // all, whatever the depth.
  for (int i = 0; i < depth; ++i) text += "*Switch: Mode\n{\n*Case: On\n{\n";
  text += "*Feature: Deep\n";
  // Each level opened two braces, one for the switch and one for its case, and closes both here.
  for (int i = 0; i < depth; ++i) text += "}\n}\n";
  return text + "  }\n}\n";
}

// One description with its starting option values and its questions in the order asked.
struct EdgeCase {
  const char* name;
  std::string description;
  std::map<std::string, std::string> current;
  QA questions;
};

// GoogleTest finds this through the parameter's namespace. Without it, a failure would print the
// struct as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one inherited from the fixture.
class LayoutEdgeTest : public LayoutHandlerTest, public testing::WithParamInterface<EdgeCase> {};

// The option values are copied into a new model for each case, so a "set" in one cannot reach
// another.
TEST_P(LayoutEdgeTest, Answers) { Check(GetParam().description, GetParam().current, GetParam().questions); }

// SwitchesInTurnDefaultsAndNesting is the densest case. PaperSize is A3, which matches no case, so
// its default block applies; there the direct feature "Other" wins over the nested switch written
// before it, although Mode is On. With PaperSize=A4 the matching case answers "ForA4" instead.
// DeepSwitchesGiveNoAnswer puts one item a level past kMaxSwitchDepth and one exactly at it: the
// first finds nothing, the second still finds "Deep".
INSTANTIATE_TEST_SUITE_P(
    Descriptions, LayoutEdgeTest,
    testing::Values(
        EdgeCase{"DuplicateDefinitions",
                 "*Dialog: X\n{\n *HelpTopic: dialog\n *CheckBox: CHK_OnlyInDialog\n}\n"
                 "*Tab: X\n{\n *HelpTopic: tab\n}\n"
                 "*Tab: Y\n{\n *HelpTopic: first\n *CheckBox: CHK_First\n}\n"
                 "*Tab: Y\n{\n *HelpTopic: second\n *CheckBox: CHK_Second\n}\n",
                 {},
                 {{"type X", "1"},
                  {"attr *HelpTopic: X", "\"tab\""},
                  // Equal keyword and value: the description keeps one node, whose block the later
                  // definition replaced, and the layout is indexed once.
                  {"attr *HelpTopic: Y", "\"second\""},
                  {"layout Y", "CHK_Second"},
                  {"type CHK_First", "throws CLayoutHandler::GetLayoutTypeID()"},
                  // The losing definition's own items stay indexed, with their level.
                  {"type CHK_OnlyInDialog", "18"},
                  {"level CHK_OnlyInDialog", "2"}}},
        EdgeCase{"MenusAtTopAndInside",
                 "*Menu: MN_Top\n{\n *MenuItem: MI_Open\n *MenuSeparator: MS_1\n}\n"
                 "*Tab: T\n{\n *Menu: MN_Inner\n {\n  *MenuItem: MI_Inner\n }\n}\n",
                 {},
                 {{"type MN_Top", "24"},
                  {"level MN_Top", "1"},
                  {"type MN_Inner", "24"},
                  {"level MN_Inner", "2"},
                  {"level MI_Inner", "3"},
                  {"layout MN_Top", "MI_Open MS_1"}}},
        EdgeCase{"ItemsOnlyFromPassesTwoAndThree",
                 "*Tab: T\n{\n *Dialog: DLG_Nested\n *Tab: TAB_Nested\n *ComboBox: A\n"
                 " *Switch: Mode\n {\n  *Case: On\n  {\n   *CheckBox: CHK_InCase\n  }\n }\n"
                 " *RadioButtons: B\n {\n  *RadioButton: RB_1\n }\n *StaticText: C\n"
                 " *ListBox: LST\n {\n  *Node: ND_InLeaf\n  *CheckBox: CHK_InLeaf\n }\n}\n",
                 {{"Mode", "On"}},
                 {{"layout T", "B C A LST"},
                  {"layout-doc T", "A B C LST"},
                  {"type DLG_Nested", "throws CLayoutHandler::GetLayoutTypeID()"},
                  {"type CHK_InCase", "throws CLayoutHandler::GetLayoutTypeID()"},
                  {"type ND_InLeaf", "throws CLayoutHandler::GetLayoutTypeID()"},
                  {"level CHK_InLeaf", "3"},
                  {"level RB_1", "3"},
                  {"type B", "15"},
                  {"type C", "5"}}},
        EdgeCase{"DirectFeatureBeforeSwitch",
                 "*Tab: T\n{\n *ComboBox: CMB\n {\n  *Feature: Direct\n"
                 "  *Switch: Mode\n  {\n   *Case: On\n   {\n    *Feature: Switched\n   }\n  }\n }\n}\n",
                 {{"Mode", "On"}},
                 {{"feature CMB", "Direct"}, {"features CMB", "Direct"}}},
        EdgeCase{"SwitchWithoutDefault",
                 "*Tab: T\n{\n *ComboBox: CMB\n {\n  *Switch: PaperSize\n  {\n"
                 "   *Case: A4\n   {\n    *Feature: ForA4\n    *HelpTopic: 4\n   }\n"
                 "   *Case: Letter\n   {\n    *Feature: ForLetter\n   }\n  }\n }\n}\n",
                 {{"PaperSize", "A3"}},
                 {{"feature CMB", "false untouched"},
                  {"attr *HelpTopic: CMB", "\"\""},
                  {"features CMB", "ForA4 ForLetter"},
                  {"set PaperSize=A4", ""},
                  {"feature CMB", "ForA4"},
                  {"attr *HelpTopic: CMB", "\"4\""}}},
        EdgeCase{"SwitchesInTurnDefaultsAndNesting",
                 "*Tab: T\n{\n *ComboBox: CMB\n {\n"
                 "  *Switch: NotInModel\n  {\n   *Default: x\n   {\n    *Feature: Never\n   }\n  }\n"
                 "  *Switch: PaperSize\n  {\n   *Case: A4\n   {\n    *Feature: ForA4\n   }\n"
                 "   *Default: x\n   {\n    *Switch: Mode\n    {\n     *Case: On\n     {\n"
                 "      *Feature: NestedOn\n     }\n    }\n    *Feature: Other\n   }\n  }\n }\n}\n",
                 {{"PaperSize", "A3"}, {"Mode", "On"}},
                 {{"feature CMB", "Other"},
                  {"features CMB", "ForA4 Never Other"},
                  {"set PaperSize=A4", ""},
                  {"feature CMB", "ForA4"}}},
        EdgeCase{"DeepSwitchesGiveNoAnswer",
                 NestedSwitches("T", "CHK", Qvpf::CDXDInterpreter::kMaxSwitchDepth + 1) +
                     NestedSwitches("U", "CHK_Deep", Qvpf::CDXDInterpreter::kMaxSwitchDepth),
                 {{"Mode", "On"}},
                 {{"feature CHK", "false untouched"},
                  {"features CHK", "<none>"},
                  {"feature CHK_Deep", "Deep"},
                  {"features CHK_Deep", "Deep"}}},
        EdgeCase{"ResourceReferences",
                 "*Feature: RESDLL\n{\n *Option: Opt\n {\n  *Name: \"lib.dll\"\n }\n"
                 " *Option: NoName\n *Option: Copy\n {\n  *Name: \"lib.dll\"\n }\n"
                 " *Option: Another\n {\n  *Name: \"another.dll\"\n }\n"
                 " *Option: NotUtf8\n {\n  *Name: \"\xff.dll\"\n }\n}\n"
                 "*Tab: T\n{\n *Resource: RESDLL.Opt.100\n *Title: xRESDLL.Opt.7\n *rcNameID: RESDLL.Opt.\n"
                 " *SubResource: RESDLL.Opt.12a\n *FavoriteName: RESDLL.Opt.4294967296\n}\n"
                 "*Tab: U\n{\n *Resource: RESDLL.Missing.5\n *Title: RESDLL.Opt\n *rcNameID: Opt.5\n"
                 " *SubResource: RESDLL.NoName.9\n *FavoriteName: RESDLL.Opt.-5\n}\n"
                 "*Tab: V\n{\n *Resource: RESDLL.Opt.4294967295\n *Title: RESDLL.NotUtf8.3\n}\n",
                 {},
                 {{"resource Resource T", "lib.dll 100"},
                  {"resource Title T", "lib.dll 7"},
                  {"resource Name T", "lib.dll 0"},
                  {"resource SubResource T", "false lib.dll 999"},
                  {"resource FavoriteName T", "false lib.dll 999"},
                  {"resource Resource U", "false untouched 999"},
                  {"resource Title U", "false untouched 999"},
                  {"resource Name U", "false untouched 999"},
                  {"resource SubResource U", "untouched 9"},
                  {"resource FavoriteName U", "false lib.dll 999"},
                  {"resource Resource V", "lib.dll 4294967295"},
                  // A library name that is not UTF-8 resolves to nothing, not to the caller's library.
                  {"resource Title V", "false untouched 999"},
                  {"resource Help T", "throws CDXDInterpreter::GetResource"},
                  {"dlls", "another.dll lib.dll \xff.dll"}}},
        EdgeCase{"NoResourceFeature",
                 "*Tab: T\n{\n *Resource: RESDLL.Opt.100\n}\n",
                 {},
                 {{"resource Resource T", "false untouched 999"}, {"dlls", "false"}, {"default String", "false"}}},
        EdgeCase{"DefaultLibraries",
                 "*DefaultStringDLL: Strings\n*Feature: RESDLL\n{\n *Option: Strings\n {\n  *Name: \"s.dll\"\n }\n}\n",
                 {},
                 {{"default String", "s.dll"}, {"default Layout", "false"}, {"default Bitmap", "false"}}},
        EdgeCase{"SelfNestingHierarchy",
                 "*LayoutHierarchy: DOCPROP\n{\n *Tab: X\n {\n  *Dialog: Y\n  {\n   *Tab: X\n  }\n }\n"
                 " *Tab: Z\n}\n"
                 "*LayoutHierarchy: DEVPROP\n{\n *PropSheet: S\n {\n  *Dialog: Y\n }\n}\n",
                 {},
                 {{"hierarchy", "Root>X:0 X>Y:1 Y>X:2 Root>Z:0 Root>S:0 S>Y:1"},
                  {"children X", "Y"},
                  {"children Y", "X"},
                  {"children Root", "X Y Z S"},
                  {"children-sorted Root", "S X Y Z"},
                  {"children S", "Y X"},
                  {"children Nothing", "<none>"},
                  {"tabs DOCPROP", "X Z"},
                  {"top DOCPROP", "X Y Z"},
                  {"top DEVPROP", "S Y"},
                  {"tabs DEVPROP", "<none>"}}},
        EdgeCase{"RepeatedNamesInAHierarchy",
                 "*LayoutHierarchy: DOCPROP\n{\n *Tab: X\n {\n  *Tab: X\n  *Dialog: Z\n }\n}\n",
                 {},
                 // The depth comes from the nesting, not from the last entry of the parent's name.
                 {{"hierarchy", "Root>X:0 X>X:1 X>Z:1"}, {"children X", "Z"}, {"top DOCPROP", "X Z"}}},
        EdgeCase{"UnknownSheetsAndNames",
                 "*Tab: T\n",
                 {},
                 {{"tabs Other", "throws CRootInterpreter::EnumTabs"},
                  {"top docprop", "throws CRootInterpreter::EnumTopLevels"},
                  {"top DOCPROP", "false"},
                  {"type t", "throws CLayoutHandler::GetLayoutTypeID()"},
                  {"level Missing", "throws CLayoutHandler::GetInterpreter()"},
                  {"attr *HelpTopic: Missing", "throws CLayoutHandler::GetInterpreter()"},
                  {"resource Resource Missing", "throws CLayoutHandler::GetInterpreter()"},
                  {"features Missing", "throws CLayoutHandler::GetInterpreter()"},
                  {"layout T", "<none>"},
                  {"attr *HelpTopic: T", "\"\""}}}),
    qv::test::CaseName());

}  // namespace
