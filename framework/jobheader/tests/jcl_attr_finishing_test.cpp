#include "framework/jobheader/jcl_attr_finishing.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/jobheader/tests/jcl_attr_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::ExpectJclCases;
using test::JclAttr;
using test::JclSet;
using Settings = std::map<std::string, std::string>;

// The base settings with those of the case laid over them.
Settings With(Settings base, const Settings& over) {
  for (const auto& [feature, option] : over) base[feature] = option;
  return base;
}

class JclAttrFinishingTest : public qv::test::MachineTest {};

TEST_F(JclAttrFinishingTest, FinisherUse) {
  ExpectJclCases<CJclAttrFINISH>({
      {"no finisher", {{"Finisher", "None"}, {"StapleInMenu", "Staple1"}}, JclSet("FINISH", "NONE")},
      {"staple", {{"Finisher", "Installed"}, {"StapleInMenu", "Staple1"}}, JclSet("FINISH", "ON")},
      {"punch", {{"Finisher", "Installed"}, {"PunchHoleInMenu", "2Hole"}}, JclSet("FINISH", "ON")},
      {"z-fold", {{"Finisher", "Installed"}, {"ZFoldHalfSheet", "On"}}, JclSet("FINISH", "ON")},
      {"nothing chosen",
       {{"Finisher", "Installed"}, {"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}, {"FoldingType", "Off"}},
       JclSet("FINISH", "NONE")},
      {"nothing readable", {{"Finisher", "Installed"}}, JclSet("FINISH", "NONE")},
      {"finisher unreadable", {{"StapleInMenu", "Staple1"}}, ""},
      {"PostScript", {{"Finisher", "None"}}, "", kPdlPostScript},
  });
}

TEST_F(JclAttrFinishingTest, StaplePositions) {
  auto staple = [](const char* position) { return JclSet("STAPLE", position); };
  const Settings one = {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}};
  const Settings mixed = {{"EnableMixSizePrint", "True"}};
  const Settings pattern = {
      {"EnableMixSizePrint", "True"}, {"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}};
  ExpectJclCases<CJclAttrSTAPLE>({
      {"saddle stitch", {{"FoldingType", "BiFoldAndStapleMultiple"}, {"StapleInMenu", "Off"}}, staple("SADDLE")},
      {"off", {{"StapleInMenu", "Off"}}, staple("NONE")},
      {"unreadable", {{"1Staple", "P_TL_L_TL"}}, ""},
      {"one, portrait", With(one, {{"Orientation", "Portrait"}}), staple("TOPLEFT")},
      {"one, orientation unreadable", one, staple("TOPLEFT")},
      {"one, landscape 1-up", With(one, {{"Orientation", "Landscape"}}), staple("BOTTOMLEFT")},
      {"one, landscape 2-up", With(one, {{"Orientation", "Landscape"}, {"MultipleUp", "2Up"}}), staple("TOPLEFT")},
      {"one, portrait 32-up", With(one, {{"Orientation", "Portrait"}, {"MultipleUp", "32Up"}}), staple("BOTTOMLEFT")},
      {"one, portrait 4-up", With(one, {{"Orientation", "Portrait"}, {"MultipleUp", "4Up"}}), staple("TOPLEFT")},
      {"one, fixed top right", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}, staple("TOPRIGHT")},
      {"one, other position", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_X"}}, ""},
      {"two, left", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, staple("LEFTDUAL")},
      {"two, right", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}, staple("RIGHTDUAL")},
      {"four by the two-staple edge",
       {{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}, {"4Staple", "P_T_L_R"}},
       staple("BOTTOMQUAD")},
      {"three staples", {{"StapleInMenu", "Staple3"}, {"2Staple", "P_L_L_T"}}, ""},
      {"mixed one, landscape", With(mixed, {{"StapleInMenu", "Staple1"}, {"Orientation", "Landscape"}}),
       staple("BOTTOMLEFT")},
      {"mixed one, orientation unreadable", With(mixed, {{"StapleInMenu", "Staple1"}}), ""},
      {"mixed two, large size", With(mixed, {{"StapleInMenu", "Staple2"}, {"MixPageSize_RM", "Tabloid"}}),
       staple("LEFTDUAL")},
      {"mixed two, small portrait",
       With(mixed, {{"StapleInMenu", "Staple2"}, {"MixPageSize_RM", "A4"}, {"Orientation", "Portrait"}}),
       staple("TOPDUAL")},
      {"mixed four, small landscape", With(mixed, {{"StapleInMenu", "Staple4"}, {"Orientation", "Landscape"}}),
       staple("BOTTOMQUAD")},
      {"mixed four, large size", With(mixed, {{"StapleInMenu", "Staple4"}, {"MixPageSize_RM", "8KAI_GCO"}}),
       staple("LEFTQUAD")},
      {"pattern 1, one, large",
       With(pattern, {{"StapleInMenu", "Staple1"}, {"BindPosition", "Pattern1"}, {"MixPageSize_RM", "A3"}}),
       staple("TOPLEFT")},
      {"pattern 1, one, small", With(pattern, {{"StapleInMenu", "Staple1"}, {"BindPosition", "Pattern1"}}),
       staple("TOPRIGHT")},
      {"pattern 1, two, small", With(pattern, {{"StapleInMenu", "Staple2"}, {"BindPosition", "Pattern1"}}),
       staple("TOPDUAL")},
      {"pattern 2, one, large",
       With(pattern, {{"StapleInMenu", "Staple1"}, {"BindPosition", "Pattern2"}, {"MixPageSize_RM", "B4"}}),
       staple("BOTTOMLEFT")},
      {"pattern 2, four, large", With(pattern, {{"StapleInMenu", "Staple4"}, {"MixPageSize_RM", "B4"}}),
       staple("LEFTDUAL")},
      {"pattern 2, one, small", With(pattern, {{"StapleInMenu", "Staple1"}}), staple("TOPLEFT")},
      {"fax", one, "", kPdlPcl, "Fax"},
      {"PostScript", one, "", kPdlPostScript},
  });
}

// A device family that places its single staple elsewhere.
class CornerStapler : public CJclAttrSTAPLE {
 public:
  using CJclAttrSTAPLE::CJclAttrSTAPLE;
  void OneStaple(std::string& output) override { Send(output, "CORNER"); }
};

TEST_F(JclAttrFinishingTest, StapleStepsCanBeReplaced) {
  test::CJclScriptedModelMgr manager;
  manager.current = {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}};
  CJobInfo record;
  EXPECT_EQ(test::RunJclMaker<CornerStapler>(manager, record, kPdlQnt), JclSet("STAPLE", "CORNER"));
}

TEST_F(JclAttrFinishingTest, PunchAndFold) {
  auto punch = [](const char* edge) { return JclSet("PUNCH", edge); };
  const Settings mixed = {{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_R_L_B"}};
  ExpectJclCases<CJclAttrPUNCH>({
      {"none", {{"PunchHoleInMenu", "None"}, {"2Staple", "P_L_L_T"}}, punch("NONE")},
      {"left", {{"PunchHoleInMenu", "4Hole"}, {"2Staple", "P_L_L_T"}}, punch("LEFT")},
      {"bottom", {{"PunchHoleInMenu", "3Hole"}, {"2Staple", "P_B_L_L"}}, punch("BOTTOM")},
      {"no edge", {{"PunchHoleInMenu", "3Hole"}}, ""},
      {"unreadable", {{"2Staple", "P_L_L_T"}}, ""},
      {"mixed, none", With(mixed, {{"PunchHoleInMenu", "None"}, {"MixPageSize_RM", "A3"}}), punch("NONE")},
      {"mixed, large", With(mixed, {{"MixPageSize_RM", "A3"}, {"Orientation", "Portrait"}}), punch("LEFT")},
      {"mixed, second pattern",
       With(mixed, {{"MixPageSize_RM", "A4"},
                    {"pfsst_MixSizeSettingPattern", "Second"},
                    {"FitToOrientation", "On"},
                    {"Orientation", "Landscape"}}),
       punch("TOP")},
      {"mixed, landscape", With(mixed, {{"MixPageSize_RM", "A4"}, {"Orientation", "Landscape"}}), punch("BOTTOM")},
      {"mixed, portrait", With(mixed, {{"MixPageSize_RM", "A4"}, {"Orientation", "Portrait"}}), punch("TOP")},
      {"mixed, orientation unreadable", With(mixed, {{"MixPageSize_RM", "A4"}}), punch("RIGHT")},
      {"mixed, size unreadable", With(mixed, {{"Orientation", "Portrait"}}), punch("RIGHT")},
  });
  ExpectJclCases<CJclAttrPNHN>({
      {"two holes", {{"PunchHoleInMenu", "2Hole"}}, JclAttr("PNHN", "TWO")},
      {"coil tab", {{"PunchHoleInMenu", "CoilPunchTab"}}, JclAttr("PNHN", "COIL")},
      {"none", {{"PunchHoleInMenu", "None"}}, ""},
  });
  ExpectJclCases<CJclAttrFOLD>({
      {"z-fold left",
       {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}, {"FoldingType", "BiFoldSingleInside"}},
       JclAttr("FOLD", "ZFOLDLEFT")},
      {"z-fold right",
       {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "RightBind"}},
       JclAttr("FOLD", "ZFOLDRIGHT")},
      {"z-fold off",
       {{"ZFoldHalfSheet", "Off"}, {"ZFoldHalfSheetOrientation", "LeftBind"}, {"FoldingType", "Off"}},
       JclAttr("FOLD", "OFF")},
      {"z-fold without orientation",
       {{"ZFoldHalfSheet", "On"}, {"FoldingType", "CTriFoldSingleOutside"}},
       JclAttr("FOLD", "LETTERCFOLDOUTSIDE")},
      {"saddle stitch", {{"FoldingType", "BiFoldAndStapleMultiple"}}, JclAttr("FOLD", "BIFOLDMULTIOUTSIDE")},
      {"multiple", {{"FoldingType", "BiFoldMutiple"}}, JclAttr("FOLD", "BIFOLDMULTIOUTSIDE")},
      {"z tri-fold", {{"FoldingType", "ZTriFoldSingleInside"}}, JclAttr("FOLD", "LETTERZFOLDINSIDE")},
      {"other", {{"FoldingType", "Gate"}}, ""},
  });
}

TEST_F(JclAttrFinishingTest, Booklets) {
  const Settings booklet = {{"PageLayout", "Booklet"}, {"BookletFinishing", "Fold"}};
  ExpectJclCases<CJclAttrBKSG>({
      {"left", With(booklet, {{"BindEdge", "LeftTop"}}), JclAttr("BKSG", "LEFT")},
      {"right, layout unreadable", {{"BindEdge", "RightBottom"}}, JclAttr("BKSG", "RIGHT")},
      {"unfinished", {{"PageLayout", "Booklet"}, {"BookletFinishing", "Off"}, {"BindEdge", "LeftTop"}}, ""},
      {"no booklet", {{"PageLayout", "Normal"}, {"BindEdge", "LeftTop"}}, ""},
  });
  ExpectJclCases<CJclAttrBKLT>({
      {"no booklet", {{"PageLayout", "Normal"}, {"Divide", "AutoSubsets"}}, JclAttr("BKLT", "OFF")},
      {"unfinished", {{"PageLayout", "Booklet"}, {"BookletFinishing", "Off"}}, JclAttr("BKLT", "OFF")},
      {"no subsets", With(booklet, {{"Divide", "NoSubsets"}}), JclAttr("BKLT", "NONEDIVIDE")},
      {"custom subsets", With(booklet, {{"Divide", "CustomSubsets"}}), JclAttr("BKLT", "MANUALDIVIDE")},
      {"divide unreadable", booklet, ""},
  });
  ExpectJclCases<CJclAttrBKDN>({
      {"auto", With(booklet, {{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_15"}}), JclAttr("BKDN", "15")},
      {"auto, last underscore", With(booklet, {{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "A_B_20"}}),
       JclAttr("BKDN", "20")},
      {"auto, no underscore", With(booklet, {{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "15"}}), ""},
      {"auto, underscore last", With(booklet, {{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_"}}), ""},
      {"custom", With(booklet, {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "12"}}), JclAttr("BKDN", "12")},
      {"custom, three digits", With(booklet, {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "120"}}), ""},
      {"custom, not a number", With(booklet, {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "1x"}}), ""},
      {"no subsets", With(booklet, {{"Divide", "NoSubsets"}, {"SheetsPerSubsets", "12"}}), ""},
      {"unfinished",
       {{"PageLayout", "Booklet"},
        {"BookletFinishing", "Off"},
        {"Divide", "CustomSubsets"},
        {"SheetsPerSubsets", "12"}},
       ""},
  });
}

TEST_F(JclAttrFinishingTest, BookletNumber) {
  struct Row {
    const char* what;
    Settings settings;
    bool sent;
  } rows[] = {
      {"multiple bi-fold", {{"FoldingType", "BiFoldMutiple"}}, true},
      {"saddle stitch booklet",
       {{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"FoldingType", "BiFoldAndStapleMultiple"}},
       true},
      {"single bi-fold", {{"FoldingType", "BiFoldSingleInside"}}, false},
      {"folding unreadable", {}, false},
      {"not a booklet", {{"PageLayout", "Normal"}, {"FoldingType", "BiFoldMutiple"}}, false},
      {"custom subsets", {{"Divide", "CustomSubsets"}, {"FoldingType", "BiFoldMutiple"}}, false},
  };
  for (const Row& r : rows) {
    test::CJclScriptedModelMgr manager;
    manager.current = r.settings;
    CJobInfo record;
    std::int32_t number = 42;
    EXPECT_EQ(test::RunJclMaker<CJclAttrBKTP>(manager, record, kPdlQnt, &number), r.sent ? JclAttr("BKTP", "42") : "")
        << r.what;
    // Without a booklet number nothing is sent.
    EXPECT_EQ(test::RunJclMaker<CJclAttrBKTP>(manager, record, kPdlQnt), "") << r.what;
  }
}

TEST_F(JclAttrFinishingTest, TrimAndSquareFold) {
  struct Row {
    const char* what;
    Settings settings;
    std::string lines;
    std::int32_t kind = kPdlQnt;
  } rows[] = {
      {"A3 less 10", {{"BookletTrim", "On"}, {"TrimWidth", "10"}}, JclAttr("TRMR", "200")},
      {"on PostScript", {{"BookletTrim", "On"}, {"TrimWidth", "10"}}, JclAttr("TRMR", "200", "\r\n"), kPdlPostScript},
      {"trim too wide", {{"BookletTrim", "On"}, {"TrimWidth", "210"}}, ""},
      {"off", {{"BookletTrim", "Off"}, {"TrimWidth", "10"}}, JclAttr("TRMR", "0")},
      {"trim width unreadable", {{"BookletTrim", "On"}}, ""},
      {"paper without dimension", {{"BookletTrim", "On"}, {"TrimWidth", "10"}, {"StdSizes", "Oddity"}}, ""},
      {"trim unreadable", {{"TrimWidth", "10"}}, ""},
  };
  for (const Row& r : rows) {
    test::CJclScriptedModelMgr manager;
    manager.current = {{"StandardPaperSize", "StdSizes"}, {"StdSizes", "A3"}};
    for (const auto& [feature, option] : r.settings) manager.current[feature] = option;
    manager.paperDimensions["A3"] = {"29700", "42000"};
    CJobInfo record;
    EXPECT_EQ(test::RunJclMaker<CJclAttrTRMR>(manager, record, r.kind), r.lines) << r.what;
  }
  ExpectJclCases<CJclAttrSQFD>({
      {"off", {{"SquareFold", "Off"}, {"Strength", "Strong"}}, JclAttr("SQFD", "OFF")},
      {"strongest", {{"SquareFold", "On"}, {"Strength", "Stronger"}}, JclAttr("SQFD", "LEVEL5")},
      {"weakest", {{"SquareFold", "On"}, {"Strength", "Weaker"}}, JclAttr("SQFD", "LEVEL1")},
      {"strength unreadable", {{"SquareFold", "On"}}, ""},
      {"PostScript", {{"SquareFold", "Off"}}, JclAttr("SQFD", "OFF", "\r\n"), kPdlPostScript},
      {"form", {{"SquareFold", "Off"}}, "", kPdlPcl, "Form"},
  });
}

}  // namespace
}  // namespace Qvpf
