#include "framework/jobheader/jcl_attr_paper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/model/cst_macro_evaluator.h"
#include "framework/jobheader/tests/jcl_attr_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::ExpectJclCases;
using test::JclAttr;
using test::JclSet;

class JclAttrPaperTest : public qv::test::MachineTest {};

TEST_F(JclAttrPaperTest, PaperTypesAndTrays) {
  ExpectJclCases<CJclAttrTRCH>({
      {"auto tray", {{"InputBin", "Auto"}}, JclAttr("TRCH", "ON")},
      {"any other tray", {{"InputBin", "Tray2"}}, JclAttr("TRCH", "OFF")},
      {"unreadable", {}, ""},
      {"PostScript", {{"InputBin", "Auto"}}, "", kPdlPostScript},
      {"fax", {{"InputBin", "Auto"}}, "", kPdlQnt, "Fax"},
      {"form", {{"InputBin", "Auto"}}, "", kPdlPcl, "Form"},
  });
  ExpectJclCases<CJclAttrMSIP>({
      {"bypass envelope back", {{"BypassPaperType", "EnvelopeBackside"}}, JclAttr("MSIP", "ENVELOPEREV")},
      {"coated 1 shares coated", {{"BypassPaperType", "Coated1Backside"}}, JclAttr("MSIP", "COATEDPAPERREV")},
      {"first row", {{"BypassPaperType", "None"}}, JclAttr("MSIP", "OFF")},
      {"last row", {{"BypassPaperType", "Other"}}, JclAttr("MSIP", "OTHER")},
      {"not in the table", {{"BypassPaperType", "Cardboard"}}, ""},
      {"case matters", {{"BypassPaperType", "plain"}}, ""},
  });
  ExpectJclCases<CJclAttrAPSP>({
      {"plain", {{"PaperType", "Plain"}}, JclAttr("APSP", "NORMAL")},
      {"tab stock", {{"PaperType", "Tab3"}}, JclAttr("APSP", "TABTHICK3")},
      {"no envelope back row", {{"PaperType", "EnvelopeBackside"}}, ""},
      {"mailbox whatever the paper", {{"PaperType", "Thick2"}}, JclAttr("APSP", "OFF"), kPdlPcl, "SaveToMailBox"},
      {"mailbox without paper type", {}, JclAttr("APSP", "OFF"), kPdlQnt, "SaveToMailBox"},
      {"unreadable", {}, ""},
  });
  ExpectJclCases<CJclAttrSPRT>({
      {"no separators", {{"Separators", "NoSeparators"}}, JclAttr("SPRT", "NONE")},
      {"high-capacity tray 3", {{"Separators", "Tray3HC"}}, JclAttr("SPRT", "INTRAY3")},
      {"A3 tray 6", {{"Separators", "Tray6A3HCF31"}}, JclAttr("SPRT", "INTRAY6")},
      {"tray 5", {{"Separators", "Tray5"}}, JclAttr("SPRT", "INTRAY5")},
      {"tray 8", {{"Separators", "Tray8"}}, JclAttr("SPRT", "INTRAY8")},
      {"bypass", {{"Separators", "Bypass"}}, ""},
  });
  const std::map<std::string, std::string> printer = {{"pfsst_DeviceType", "Printer"}, {"PaperType", "Plain"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(printer.begin(), printer.end());
    return more;
  };
  ExpectJclCases<CJclAttrINPT>({
      {"tray 2 of plain paper", with({{"InputBin", "Tray2"}}), JclAttr("INPT", "INTRAY2")},
      {"tray 7 A3", with({{"InputBin", "Tray7A3"}}), JclAttr("INPT", "INTRAY7")},
      {"no row for tray 5", with({{"InputBin", "Tray5"}}), ""},
      {"auto tray", with({{"InputBin", "Auto"}}), ""},
      {"paper type none", {{"pfsst_DeviceType", "Printer"}, {"PaperType", "None"}, {"InputBin", "Tray2"}}, ""},
      {"paper type unreadable", {{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray2"}}, JclAttr("INPT", "INTRAY2")},
      {"multifunction device", {{"pfsst_DeviceType", "MFP"}, {"PaperType", "Plain"}, {"InputBin", "Tray2"}}, ""},
  });
  ExpectJclCases<CJclAttrMEDIACOLOR>({
      {"colour", {{"PaperColor", "Goldenrod"}}, JclSet("MEDIACOLOR", "GOLDENROD")},
      {"custom", {{"PaperColor", "Custom05"}}, JclSet("MEDIACOLOR", "CUSTOM5")},
      {"auto", {{"PaperColor", "Auto"}}, JclSet("MEDIACOLOR", "UNKNOWN")},
      {"other colour", {{"PaperColor", "Purple"}}, ""},
  });
  ExpectJclCases<CJclAttrTABD>({
      {"others", {{"InterposerPaperType", "Others"}}, JclAttr("TABD", "OFF")},
      {"tab stock", {{"InterposerPaperType", "TabStock"}}, JclAttr("TABD", "LEFT")},
      {"plain", {{"InterposerPaperType", "Plain"}}, ""},
  });
}

TEST_F(JclAttrPaperTest, PaperTableHasItsRowsInOrder) {
  const auto table = JclPaperTypes();
  ASSERT_EQ(table.size(), 91u);
  EXPECT_STREQ(table.front().option, "None");
  EXPECT_STREQ(table[4].value, "NORMAL");
  EXPECT_STREQ(table.back().value, "OTHER");
}

TEST_F(JclAttrPaperTest, DuplexAndBinding) {
  const std::string longEdge = JclSet("DUPLEX", "ON") + JclSet("BINDING", "LONGEDGE");
  ExpectJclCases<CJclAttrDUPLEX>({
      {"simplex", {{"Duplex", "None"}}, JclSet("DUPLEX", "OFF") + JclSet("BINDING", "LONGEDGE")},
      {"long edge", {{"Duplex", "DuplexLongEdge"}}, longEdge},
      {"short edge", {{"Duplex", "DuplexShortEdge"}}, JclSet("DUPLEX", "ON") + JclSet("BINDING", "SHORTEDGE")},
      {"mixed sizes adjust",
       {{"Duplex", "DuplexShortEdge"}, {"EnableMixSizePrint", "True"}},
       JclSet("DUPLEX", "ON") + JclSet("BINDING", "SHORTEDGEADJ")},
      {"simplex never adjusts",
       {{"Duplex", "None"}, {"EnableMixSizePrint", "True"}},
       JclSet("DUPLEX", "OFF") + JclSet("BINDING", "LONGEDGE")},
      {"booklet",
       {{"PageLayout", "Booklet"}, {"Duplex", "None"}},
       JclSet("DUPLEX", "ON") + JclSet("BINDING", "SHORTEDGE")},
      {"mailbox",
       {{"PageLayout", "Booklet"}, {"Duplex", "DuplexShortEdge"}},
       JclSet("DUPLEX", "OFF") + JclSet("BINDING", "LONGEDGE"),
       kPdlPcl,
       "SaveToMailBox"},
      {"other value", {{"Duplex", "Both"}}, ""},
      {"unreadable", {}, ""},
      {"PostScript", {{"Duplex", "DuplexLongEdge"}}, "", kPdlPostScript},
  });
}

TEST_F(JclAttrPaperTest, SubstituteTrayAndTabShift) {
  ExpectJclCases<CJclAttrSPSE>({
      {"tab shift", {{"TabMarginShift", "Shift5"}, {"SubstituteTray", "Display"}}, JclAttr("SPSE", "SMH")},
      {"no tab shift", {{"TabMarginShift", "NoShift"}, {"SubstituteTray", "Display"}}, JclAttr("SPSE", "OFF")},
      {"printer", {{"SubstituteTray", "Printer"}}, JclAttr("SPSE", "AUTO")},
      {"nearest", {{"SubstituteTray", "Nearest"}}, JclAttr("SPSE", "NEAR2")},
      {"equal or larger", {{"SubstituteTray", "EqualLarger"}}, JclAttr("SPSE", "BIG1")},
      {"equal or nearest has no value", {{"SubstituteTray", "EqualNearest"}}, ""},
  });
  ExpectJclCases<CJclAttrTABS>({
      {"no shift", {{"TabMarginShift", "NoShift"}}, JclAttr("TABS", "OFF")},
      {"shift", {{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "13"}}, JclAttr("TABS", "13")},
      {"shift without value", {{"TabMarginShift", "Shift"}}, ""},
      {"PostScript", {{"TabMarginShift", "NoShift"}}, JclAttr("TABS", "OFF", "\r\n"), kPdlPostScript},
      {"fax", {{"TabMarginShift", "NoShift"}}, "", kPdlQnt, "Fax"},
  });
  ExpectJclCases<CJclAttrIEXT>({
      {"standard margins", {{"Margins", "Standard"}, {"TabMarginShift", "Shift"}}, JclAttr("IEXT", "STANDARD")},
      {"no margins", {{"Margins", "None"}}, JclAttr("IEXT", "EXTEND")},
      {"other margins", {{"Margins", "Wide"}, {"TabMarginShift", "Shift"}}, ""},
      {"by tab shift", {{"TabMarginShift", "NoShift"}}, JclAttr("IEXT", "STANDARD")},
      {"by a tab shift", {{"TabMarginShift", "Shift"}}, JclAttr("IEXT", "EXTEND")},
      {"fax", {{"Margins", "None"}}, JclAttr("IEXT", "EXTEND"), kPdlPcl, "Fax"},
      {"form", {{"Margins", "None"}}, "", kPdlPcl, "Form"},
  });
}

TEST_F(JclAttrPaperTest, PagesPerSheet) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> settings;
    SHORT pages;
    std::int32_t kind;
    std::string lines;
  } rows[] = {
      {"two up", {}, 2, kPdlQnt, JclAttr("NLPP", "N2")},
      {"one up", {}, 1, kPdlPcl, JclAttr("NLPP", "1")},
      {"no item", {}, 0, kPdlPcl, JclAttr("NLPP", "1")},
      {"PostScript",
       {{"PageLayout", "Poster"}, {"PosterMode", "2x2"}},
       4,
       kPdlPostScript,
       JclAttr("NLPP", "N4", "\r\n")},
      {"poster 2x2", {{"PageLayout", "Poster"}, {"PosterMode", "2x2"}}, 4, kPdlQnt, JclAttr("NLPP", "P4")},
      {"poster 4x4", {{"PageLayout", "Poster"}, {"PosterMode", "4x4"}}, 1, kPdlQnt, JclAttr("NLPP", "P16")},
      {"poster of another mode", {{"PageLayout", "Poster"}, {"PosterMode", "5x5"}}, 2, kPdlQnt, ""},
      {"poster without mode", {{"PageLayout", "Poster"}}, 2, kPdlQnt, ""},
      {"booklet", {{"PageLayout", "Booklet"}}, 1, kPdlPcl, JclAttr("NLPP", "N2")},
      {"booklet set off",
       {{"PageLayout", "Booklet"}, {"pfsst_Set_N_toNlpp", "Off"}},
       1,
       kPdlPcl,
       JclAttr("NLPP", "N2")},
      {"booklet by pages",
       {{"PageLayout", "Booklet"}, {"pfsst_Set_N_toNlpp", "On"}},
       4,
       kPdlPcl,
       JclAttr("NLPP", "N4")},
  };
  for (const Row& r : rows) {
    test::CJclScriptedModelMgr manager;
    manager.current = r.settings;
    CJobInfo record;
    if (r.pages) {
      ASSERT_TRUE(record.SetShort(kJobInfoPagesPerSheet, r.pages));
    }
    ASSERT_TRUE(record.SetString(kJobInfoJobType, "Fax"));  // every job type
    EXPECT_EQ(test::RunJclMaker<CJclAttrNLPP>(manager, record, r.kind), r.lines) << r.what;
  }
}

TEST_F(JclAttrPaperTest, OutputBinAndCopies) {
  ExpectJclCases<CJclAttrOUTBIN>({
      {"main tray", {{"PJLOutputBin", "MAINTRAY2"}}, JclSet("OUTBIN", "MAINTRAY2") + JclAttr("PODR", "NORMAL")},
      {"bin 104", {{"PJLOutputBin", "OUTBIN104"}}, JclSet("OUTBIN", "OUTBIN104") + JclAttr("PODR", "NORMAL")},
      {"side tray back to front",
       {{"PJLOutputBin", "SIDETRAY"}, {"PageOrder", "BackToFront"}},
       JclSet("OUTBIN", "SIDETRAY") + JclAttr("PODR", "INVERSE")},
      {"side tray", {{"PJLOutputBin", "SIDETRAY"}}, JclSet("OUTBIN", "SIDETRAY") + JclAttr("PODR", "NORMAL")},
      {"main tray back to front ignored",
       {{"PJLOutputBin", "MAINTRAY"}, {"PageOrder", "BackToFront"}},
       JclSet("OUTBIN", "MAINTRAY") + JclAttr("PODR", "NORMAL")},
      {"bin 11", {{"PJLOutputBin", "OUTBIN11"}}, ""},
  });
  ExpectJclCases<CJclAttrCOPIES>({
      {"host copies", {{"Copies", "3"}, {"PJLCollate", "Off"}}, JclSet("COPIES", "3") + JclSet("QTY", "1")},
      {"device collates",
       {{"Copies", "3"}, {"PJLCollate", "On"}, {"DeviceCollate", "True"}},
       JclSet("COPIES", "1") + JclSet("QTY", "3")},
      {"device does not collate",
       {{"Copies", "3"}, {"PJLCollate", "On"}, {"DeviceCollate", "False"}},
       JclSet("COPIES", "1") + JclSet("QTY", "1")},
      {"device collation unreadable", {{"Copies", "3"}, {"PJLCollate", "On"}}, ""},
      {"no collate feature", {{"Copies", "3"}}, ""},
      {"fax", {{"Copies", "2"}, {"PJLCollate", "Off"}}, JclSet("COPIES", "2") + JclSet("QTY", "1"), kPdlQnt, "Fax"},
      {"form", {{"Copies", "2"}, {"PJLCollate", "Off"}}, "", kPdlQnt, "Form"},
  });
}

// The constraint engine's evaluation of the device macros the description defines.
class MacroTable : public ICstMacroEvaluator {
 public:
  std::map<std::string, std::vector<std::string>> macros;
  std::vector<std::string> asked;
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    asked.push_back(macro + "|" + feature);
    auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
};

TEST_F(JclAttrPaperTest, OffsetStacking) {
  const std::string off = JclSet("JOBOFFSET", "OFF") + JclAttr("OCSN", "0");
  ExpectJclCases<CJclAttrJOBOFFSET>({
      {"per page",
       {{"OffsetStacking", "OffsetPerPage"}, {"PageOffset", "5"}},
       JclSet("JOBOFFSET", "PAGES") + JclAttr("OCSN", "5")},
      {"per collated set",
       {{"OffsetStacking", "OffsetPerCollate"}, {"CollateOffset", "2"}},
       JclSet("JOBOFFSET", "COPIES") + JclAttr("OCSN", "2")},
      {"per collated set, no offset",
       {{"OffsetStacking", "OffsetPerCollate"}},
       JclSet("JOBOFFSET", "COPIES") + JclAttr("OCSN", "")},
      {"none", {{"OffsetStacking", "None"}}, off},
      {"per set", {{"OffsetStacking", "OffsetPerSet"}}, JclSet("JOBOFFSET", "SET")},
      {"per job", {{"OffsetStacking", "OffsetPerJob"}}, JclSet("JOBOFFSET", "ON")},
      {"per job on PostScript", {{"OffsetStacking", "OffsetPerJob"}}, "", kPdlPostScript},
      {"per page on PostScript",
       {{"OffsetStacking", "OffsetPerPage"}, {"PageOffset", "1"}},
       JclSet("JOBOFFSET", "PAGES", "\r\n") + JclAttr("OCSN", "1", "\r\n"),
       kPdlPostScript},
      {"folded", {{"OffsetStacking", "OffsetPerJob"}, {"FoldingType", "BiFoldSingleInside"}}, off},
      {"booklet finishing", {{"OffsetStacking", "OffsetPerPage"}, {"BookletFinishing", "Fold"}}, off},
      {"folded on PostScript",
       {{"FoldingType", "ZTriFoldSingleInside"}},
       JclSet("JOBOFFSET", "OFF", "\r\n") + JclAttr("OCSN", "0", "\r\n"),
       kPdlPostScript},
      {"fold off",
       {{"OffsetStacking", "OffsetPerJob"}, {"FoldingType", "Off"}, {"BookletFinishing", "Off"}},
       JclSet("JOBOFFSET", "ON")},
      {"fax", {{"OffsetStacking", "OffsetPerJob"}}, "", kPdlQnt, "Fax"},
  });
  // The large-stack macros restrict offsetting only when they can be evaluated.
  struct Row {
    const char* what;
    std::map<std::string, std::string> settings;
    std::map<std::string, std::vector<std::string>> macros;
    bool allowed;
  } rows[] = {
      {"no macro", {{"InputBin", "Tray1"}, {"PaperType", "OHP"}, {"OutputPaperSize", "A3"}}, {}, true},
      {"paper type listed",
       {{"InputBin", "Tray1"}, {"PaperType", "Plain"}},
       {{"@CM_PaperType_CanOutput_OutputMethod_LargeStack", {"Plain", "Recycled"}}},
       true},
      {"paper type not listed",
       {{"InputBin", "Tray1"}, {"PaperType", "OHP"}},
       {{"@CM_PaperType_CanOutput_OutputMethod_LargeStack", {"Plain", "Recycled"}}},
       false},
      {"bypass paper type listed",
       {{"InputBin", "Bypass"}, {"PaperType", "OHP"}, {"BypassPaperType", "Plain"}},
       {{"@CM_PaperType_CanOutput_OutputMethod_LargeStack", {"Plain"}}},
       true},
      {"size not listed",
       {{"OutputPaperSize", "SRA3"}},
       {{"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", {"A4", "A3"}}},
       false},
      {"same as paper size, listed",
       {{"OutputPaperSize", "SameAsPaperSize"}, {"PaperSize", "A4"}},
       {{"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", {"A4", "A3"}}},
       true},
      {"same as paper size, unreadable",
       {{"OutputPaperSize", "SameAsPaperSize"}},
       {{"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", {"A4", "A3"}}},
       true},
  };
  for (const Row& r : rows) {
    for (const char* finisher : {"Installed", "None"}) {
      test::CJclScriptedModelMgr manager;
      manager.current = r.settings;
      manager.current["Finisher"] = finisher;
      manager.current["OffsetStacking"] = "OffsetPerJob";
      MacroTable engine;
      engine.macros = r.macros;
      manager.SetCstMacroEvaluator(&engine);
      CJobInfo record;
      // Without a finisher the macros do not count.
      const bool allowed = r.allowed || std::string(finisher) == "None";
      EXPECT_EQ(test::RunJclMaker<CJclAttrJOBOFFSET>(manager, record, kPdlQnt),
                allowed ? JclSet("JOBOFFSET", "ON") : off)
          << r.what << finisher;
      // The macros are asked of the device model with an empty option text, and only with a finisher.
      for (const std::string& asked : engine.asked) EXPECT_EQ(asked.back(), '|') << asked;
      if (std::string(finisher) == "None") {
        EXPECT_TRUE(engine.asked.empty()) << r.what;
      }
    }
  }
}

TEST_F(JclAttrPaperTest, SeparatorSheetsAndFeedDirection) {
  const std::string blank = JclSet("SLIPSHEET", "BLANK");
  ExpectJclCases<CJclAttrSLIPSHEET>({
      {"several copies",
       {{"Copies", "2"}, {"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}},
       JclSet("SLIPSHEET", "OFF")},
      {"QNT blank from tray 3",
       {{"Copies", "1"}, {"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Tray3"}},
       blank + JclSet("SLIPSHEETFEEDER", "TRAY3")},
      {"QNT printed from bypass",
       {{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Printed"}, {"OHPPaperTray", "Bypass"}},
       JclSet("SLIPSHEET", "COPY") + JclSet("SLIPSHEETFEEDER", "SMH")},
      {"QNT auto tray",
       {{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Auto"}},
       blank + JclSet("SLIPSHEETFEEDER", "AUTO")},
      {"QNT no row for tray 5",
       {{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Tray5"}},
       blank},
      {"QNT off", {{"OHPInsertEnabled", "Off"}}, JclSet("SLIPSHEET", "OFF")},
      {"QNT reads no separator options", {{"SeparatorOptions", "Blank"}}, ""},
      {"PCL none", {{"SeparatorOptions", "None"}}, JclSet("SLIPSHEET", "OFF"), kPdlPcl},
      {"PCL blank", {{"SeparatorOptions", "Blank"}}, blank, kPdlPcl},
      {"PCL other", {{"SeparatorOptions", "Tabs"}}, "", kPdlPcl},
  });
  ExpectJclCases<CJclAttrPAPERDIRECTION>({
      {"default across feed portrait", {{"BypassFeedOrientation", "Portrait"}}, JclSet("PAPERDIRECTION", "LEF")},
      {"across feed landscape",
       {{"pfsst_FeedDirection", "RL"}, {"BypassFeedOrientation", "Landscape"}},
       JclSet("PAPERDIRECTION", "SEF")},
      {"lengthwise portrait",
       {{"pfsst_FeedDirection", "TB"}, {"BypassFeedOrientation", "Portrait"}},
       JclSet("PAPERDIRECTION", "SEF")},
      {"lengthwise landscape",
       {{"pfsst_FeedDirection", "TB"}, {"BypassFeedOrientation", "Landscape"}},
       JclSet("PAPERDIRECTION", "LEF")},
      {"no orientation", {{"pfsst_FeedDirection", "TB"}}, ""},
  });
}

TEST_F(JclAttrPaperTest, MixedSizesAndDeliveryFace) {
  const std::map<std::string, std::string> second = {
      {"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}};
  auto with = [](std::map<std::string, std::string> a, std::map<std::string, std::string> b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  ExpectJclCases<CJclAttrMSDA>({
      {"pattern 1", with({{"BindPosition", "Pattern1"}}, second), JclAttr("MSDA", "ROTSEFLAND")},
      {"pattern 2", with({{"BindPosition", "Pattern2"}}, second), JclAttr("MSDA", "ROTLEFPORT")},
      {"pattern 3", with({{"BindPosition", "Pattern3"}}, second), ""},
      {"not fitted", with({{"BindPosition", "Pattern1"}, {"FitToOrientation", "Off"}}, second), JclAttr("MSDA", "OFF")},
      {"first pattern", with({{"BindPosition", "Pattern1"}, {"pfsst_MixSizeSettingPattern", "First"}}, second), ""},
      {"binding unreadable", second, ""},
      {"PostScript", with({{"BindPosition", "Pattern1"}}, second), JclAttr("MSDA", "ROTSEFLAND", "\r\n"),
       kPdlPostScript},
  });
  const std::map<std::string, std::string> coil = {{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}};
  ExpectJclCases<CJclAttrFACE>({
      {"face down reverse", {{"OutputOption", "FaceDownReverse"}}, JclAttr("FACE", "DOWN_REVERSE")},
      {"face up", {{"OutputOption", "FaceUp"}}, JclAttr("FACE", "UP")},
      {"auto, coil punch, tab paper", with(coil, {{"PaperType", "Tab2"}}), JclAttr("FACE", "UP")},
      {"auto, coil punch, coated 1A", with(coil, {{"PaperType", "Coated1A"}}), JclAttr("FACE", "UP")},
      {"auto, coil punch, plain", with(coil, {{"PaperType", "Plain"}}), JclAttr("FACE", "OFF")},
      {"auto, coil punch, tab constraint", with(coil, {{"PaperType", "Plain"}, {"SP_CNST_PaperType_Tab", "True"}}),
       JclAttr("FACE", "UP")},
      {"auto, bypass tab", with(coil, {{"InputBin", "Bypass"}, {"BypassPaperType", "Tab1"}, {"PaperType", "Plain"}}),
       JclAttr("FACE", "UP")},
      {"auto, bypass coated is no tab",
       with(coil, {{"InputBin", "Bypass"}, {"BypassPaperType", "Coated1"}, {"PaperType", "Tab1"}}),
       JclAttr("FACE", "OFF")},
      {"auto, two holes",
       {{"OutputOption", "Auto"}, {"PunchHoleInMenu", "2Hole"}, {"PaperType", "Tab1"}},
       JclAttr("FACE", "OFF")},
      {"auto on PostScript reads the paper type", with(coil, {{"InputBin", "Bypass"}, {"PaperType", "Tab1"}}),
       JclAttr("FACE", "UP", "\r\n"), kPdlPostScript},
      {"other", {{"OutputOption", "Sideways"}}, ""},
  });
}

TEST_F(JclAttrPaperTest, CopiedOptionTextsCannotBreakOutOfTheirLine) {
  const std::string injected = "3\r\n@PJL SET HOLD=STORE";
  const std::string huge(2000, '9');
  ExpectJclCases<CJclAttrCOPIES>({
      // COPIES goes, QTY (which does not carry the text) stays.
      {"line break", {{"Copies", injected}, {"PJLCollate", "Off"}}, JclSet("QTY", "1")},
      {"too long for a line", {{"Copies", huge}, {"PJLCollate", "Off"}}, JclSet("QTY", "1")},
  });
  ExpectJclCases<CJclAttrJOBOFFSET>({
      {"offset with a line break",
       {{"OffsetStacking", "OffsetPerPage"}, {"PageOffset", injected}},
       JclSet("JOBOFFSET", "PAGES")},
  });
}

}  // namespace
}  // namespace Qvpf
