/*
 * Checks the text that the image quality makers add to a PJL job header for given printer
 * settings. Most tests hand ExpectJclCases a table in which settings go in and the exact header
 * text must come out, so the order of lines within a group matters as much as their values. Tests
 * that need more control fill a model manager themselves and run one maker through RunJclMaker, or
 * build a whole header with CJclMaker. Where constraint rules take part, the display states must
 * be evaluated after the settings change and before the makers read them. The lookup tables behind
 * the screen makers are also compared row by row, apart from any job.
 */
#include "framework/jobheader/jcl_attr_quality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/constraints/tests/cst_test_support.h"
#include "framework/jobheader/tests/jcl_attr_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::ExpectJclCases;
using test::JclAttr;
using test::JclSet;
using Settings = std::map<std::string, std::string>;

// Entries in over win over those in base, and base is taken by value, so the shared settings of a
// test stay unchanged. A feature can be replaced this way but not removed, which is why cases
// about a missing feature either start from a base that lacks it or spell out their settings in
// full.
Settings With(Settings base, const Settings& over) {
  for (const auto& [feature, option] : over) base[feature] = option;
  return base;
}

class JclAttrQualityTest : public qv::test::MachineTest {};

TEST_F(JclAttrQualityTest, OneFeatureSwitches) {
  // A case holds a name, the settings, the exact text expected and, if needed, a page language and
  // a job kind. An empty expectation means that no line is written, which is not the same as a
  // line saying OFF. A feature left out of the settings counts as unreadable: RENDERMODE then
  // falls back to GRAYSCALE, while the readable value Color gives no line. Auto gives COLOR by
  // default but nothing for PostScript or a fax.
  ExpectJclCases<CJclAttrRENDERMODE>({
      {"auto colour", {{"OutputColor", "Auto"}}, JclSet("RENDERMODE", "COLOR")},
      {"grey", {{"OutputColor", "Gray"}}, JclSet("RENDERMODE", "GRAYSCALE")},
      {"unreadable is grey", {}, JclSet("RENDERMODE", "GRAYSCALE")},
      {"other", {{"OutputColor", "Color"}}, ""},
      {"PostScript", {{"OutputColor", "Auto"}}, "", kPdlPostScript},
      {"fax", {{"OutputColor", "Auto"}}, "", kPdlQnt, "Fax"},
  });
  ExpectJclCases<CJclAttrECONOMODE>({
      {"on", {{"TonerSave", "On"}}, JclSet("ECONOMODE", "ON")},
      {"lightest", {{"TonerSave", "Lightest"}}, JclSet("ECONOMODE", "MODE3")},
      {"other", {{"TonerSave", "Dark"}}, ""},
  });
  // RET needs an explicit On or Off. Auto leaves the line out, so it must not be folded into OFF
  // as IREC does below.
  ExpectJclCases<CJclAttrRET>({
      {"on", {{"ImageEnhancement", "On"}}, JclSet("RET", "ON")},
      {"off", {{"ImageEnhancement", "Off"}}, JclSet("RET", "OFF")},
      {"other", {{"ImageEnhancement", "Auto"}}, ""},
  });
  // Any readable value but On becomes OFF here, so Auto gives a line. With no value to read, the
  // line is dropped instead of being sent as OFF.
  ExpectJclCases<CJclAttrIREC>({
      {"on", {{"BitmapSmoothing", "On"}}, JclAttr("IREC", "ON")},
      {"any other value", {{"BitmapSmoothing", "Auto"}}, JclAttr("IREC", "OFF")},
      {"unreadable", {}, ""},
  });
  ExpectJclCases<CJclAttrTRAP>(
      {{"on", {{"Trapping", "On"}}, JclAttr("TRAP", "ON")}, {"other", {{"Trapping", "Auto"}}, ""}});
  ExpectJclCases<CJclAttrDSHP>({{"off", {{"MTFCorrection", "Off"}}, JclAttr("DSHP", "OFF")}});
  ExpectJclCases<CJclAttrTGRT>({{"on", {{"TextSmoothing", "On"}}, JclAttr("TGRT", "ON")}});
  ExpectJclCases<CJclAttrGGRT>({{"off", {{"LineSmoothing", "Off"}}, JclAttr("GGRT", "OFF")}});
  ExpectJclCases<CJclAttrAOTB>(
      {{"on", {{"BarcodeMode", "On"}}, JclAttr("AOTB", "ON")}, {"fax", {{"BarcodeMode", "On"}}, "", kPdlPcl, "Fax"}});
  // The job kind matters here: a fax still gets the SBKP line, a form does not, even with the same
  // setting and page language.
  ExpectJclCases<CJclAttrSBKP>({
      {"on", {{"SkipBlankPages", "On"}}, JclAttr("SBKP", "ON")},
      {"other", {{"SkipBlankPages", "Auto"}}, JclAttr("SBKP", "OFF")},
      {"fax", {{"SkipBlankPages", "On"}}, JclAttr("SBKP", "ON"), kPdlQnt, "Fax"},
      {"form", {{"SkipBlankPages", "On"}}, "", kPdlQnt, "Form"},
  });
  ExpectJclCases<CJclAttrPBLK>({
      {"on", {{"PrintAsGray", "On"}}, JclAttr("PBLK", "ON")},
      {"off", {{"PrintAsGray", "Off"}}, JclAttr("PBLK", "OFF")},
      {"PCL", {{"PrintAsGray", "On"}}, "", kPdlPcl},
  });
  // Unlike SBKP, EMOD is written for forms as well as faxes. It is the PCL page language that
  // suppresses it, as it does PBLK.
  ExpectJclCases<CJclAttrEMOD>({
      {"on", {{"LeafsavePrint", "On"}}, JclAttr("EMOD", "ON")},
      {"form", {{"LeafsavePrint", "Off"}}, JclAttr("EMOD", "OFF"), kPdlQnt, "Form"},
      {"fax", {{"LeafsavePrint", "On"}}, JclAttr("EMOD", "ON"), kPdlQnt, "Fax"},
      {"PCL", {{"LeafsavePrint", "On"}}, "", kPdlPcl},
  });
  // The option is translated into another word, not passed on: Standard becomes NORMAL and
  // Automatic becomes BOTH. An option without a translation, such as Off, gives no line.
  ExpectJclCases<CJclAttrFSCM>({
      {"standard", {{"TransparentProcessing", "Standard"}}, JclAttr("FSCM", "NORMAL")},
      {"automatic fax", {{"TransparentProcessing", "Automatic"}}, JclAttr("FSCM", "BOTH"), kPdlQnt, "Fax"},
      {"other", {{"TransparentProcessing", "Off"}}, ""},
  });
}

// The constraint engine dims every feature.
template <class Maker>
class Dimmed : public Maker {
 public:
  using Maker::Maker;
  // Answers for whichever feature the maker asks about, so the dimmed path can be reached with a
  // plain scripted manager and no constraint description. The override keyword stops the build if
  // the signature in the makers changes, where the tests would otherwise run with the real answer.
  bool FeatureSelectable(const std::string&) override { return false; }
};

TEST_F(JclAttrQualityTest, SwitchesDimmedByTheConstraintsSendOff) {
  test::CJclScriptedModelMgr manager;
  // The three switches are On, so an OFF in the results can come only from the dimming and not
  // from the setting.
  manager.current = {{"ImageEnhancement", "On"}, {"BitmapSmoothing", "On"}, {"PrintAsGray", "On"}};
  CJobInfo record;
  EXPECT_EQ(test::RunJclMaker<Dimmed<CJclAttrRET>>(manager, record, kPdlQnt), JclSet("RET", "OFF"));
  EXPECT_EQ(test::RunJclMaker<Dimmed<CJclAttrIREC>>(manager, record, kPdlQnt), JclAttr("IREC", "OFF"));
  EXPECT_EQ(test::RunJclMaker<Dimmed<CJclAttrPBLK>>(manager, record, kPdlQnt), JclAttr("PBLK", "OFF"));
  // With the setting itself Off the line is still OFF: dimming forces the value, it neither
  // inverts it nor drops the line.
  manager.current["PrintAsGray"] = "Off";
  EXPECT_EQ(test::RunJclMaker<Dimmed<CJclAttrPBLK>>(manager, record, kPdlQnt), JclAttr("PBLK", "OFF"));
}

// The display states come from the constraint rules of the model's description: a switch dimmed or
// hidden by them is sent OFF, one the rules only mark stays ON.
TEST_F(JclAttrQualityTest, TheDescriptionsConstraintRulesDecideWhetherASwitchIsSelectable) {
  // The first two blocks tie a switch to Gate.Open, so they take effect only once Gate is Open.
  // The third has no such condition, so its SELECTIONCHANGE mark is there in both halves of the
  // test and shows that a mark alone does not switch PBLK off.
  test::CCstTestDescription description{
      "*ConstraintsArray: Enhance\n{\n"
      "    *Constraint: (ImageEnhancement, DIMOUT, NONE)\n    *Constraint: (Gate.Open, NORMAL, NONE)\n}\n"
      "*ConstraintsArray: Smooth\n{\n"
      "    *Constraint: (BitmapSmoothing, HIDE, NONE)\n    *Constraint: (Gate.Open, NORMAL, NONE)\n}\n"
      "*ConstraintsArray: Grey\n{\n    *Constraint: (PrintAsGray, SELECTIONCHANGE, NONE)\n}\n"};
  test::CCstTestModelMgr manager;
  manager.SetDescription(description.Get());
  // Gate is not read by the three makers under test. It is there to turn the first two rule blocks
  // on and off while the switches themselves stay On.
  manager.current = {{"ImageEnhancement", "On"}, {"BitmapSmoothing", "On"}, {"PrintAsGray", "On"}, {"Gate", "Closed"}};
  CJobInfo record;
  // As the header builder does, the display states are evaluated once before the makers run.
  auto lines = [&] {
    // Kept inside the lambda so that it runs again on the second call. The second expectation
    // needs display states worked out after Gate has become Open, and RunJclMaker is not relied on
    // to do that.
    manager.EnsureConstraintHandler();
    return test::RunJclMaker<CJclAttrRET>(manager, record, kPdlQnt) +
           test::RunJclMaker<CJclAttrIREC>(manager, record, kPdlQnt) +
           test::RunJclMaker<CJclAttrPBLK>(manager, record, kPdlQnt);
  };
  EXPECT_EQ(lines(), JclSet("RET", "ON") + JclAttr("IREC", "ON") + JclAttr("PBLK", "ON"));
  manager.current["Gate"] = "Open";
  // DIMOUT and HIDE have the same effect on the header, namely OFF. PBLK stays ON although its
  // rule is active.
  EXPECT_EQ(lines(), JclSet("RET", "OFF") + JclAttr("IREC", "OFF") + JclAttr("PBLK", "ON"));
}

// The header builder evaluates the display states once before its makers run, so each header
// follows the settings of its own moment.
TEST_F(JclAttrQualityTest, EachHeaderEvaluatesTheDisplayStatesAfresh) {
  test::CCstTestDescription description{
      "*ConstraintsArray: Enhance\n{\n"
      "    *Constraint: (ImageEnhancement, DIMOUT, NONE)\n    *Constraint: (Gate.Open, NORMAL, NONE)\n}\n"};
  test::CCstTestModelMgr manager;
  manager.SetDescription(description.Get());
  // CJclMaker is given only the manager and the record, so the page language is supplied as a
  // setting here and not as an argument, as it is with RunJclMaker.
  manager.current = {{"ImageEnhancement", "On"}, {"Gate", "Closed"}, {"PDLKind", "PCL"}};
  CJobInfo record;
  // Each call builds a new maker on the same manager and record. Nothing here calls
  // EnsureConstraintHandler, so MakeHeader has to bring the display states up to date by itself.
  auto header = [&] {
    CJclMaker maker(&manager, &record);
    std::string out;
    EXPECT_TRUE(maker.MakeHeader(out));
    return out;
  };
  // A search is used in place of an equality check because a full header can hold the lines of
  // other makers too, and those are of no concern here.
  EXPECT_NE(header().find(JclSet("RET", "ON")), std::string::npos);
  manager.current["Gate"] = "Open";
  EXPECT_NE(header().find(JclSet("RET", "OFF")), std::string::npos);
}

TEST_F(JclAttrQualityTest, ColourBalance) {
  const Settings on = {{"AdjustColorBalance", "On"}};
  std::string allMiddle;
  // The codes are in the order the maker writes them: three rows each for cyan, magenta, yellow
  // and black, from high to low density. The fax case below depends on this order, as it cuts the
  // string at AJKH to keep the nine colour rows.
  for (const char* code :
       {"AJCH", "AJCM", "AJCL", "AJMH", "AJMM", "AJML", "AJYH", "AJYM", "AJYL", "AJKH", "AJKM", "AJKL"})
    allMiddle += JclAttr(code, "3");
  // The AJCH maker writes the whole group, sending each level plus 3: -3 becomes 0, 0 becomes 3
  // and 3 becomes 6. An unreadable level counts as 0. A level outside -3 to 3 ends the output, so
  // the 4 for magenta leaves only the three cyan lines. Mono skips the colour rows unread, so the
  // cyan 9 does no harm and black low -1 becomes 2. A fax sends 3 for the colour rows whatever
  // their settings, but reads black: 2 becomes 5, and -7 gets no line.
  ExpectJclCases<CJclAttrAJCH>({
      {"levels unreadable are 0", on, allMiddle},
      {"off", {{"AdjustColorBalance", "Off"}}, ""},
      {"levels -3, 0, +3",
       With(on, {{"HighDensity_Cyan", "-3"},
                 {"MiddleDensity_Cyan", "0"},
                 {"LowDensity_Cyan", "3"},
                 {"HighDensity_Magenta", "4"}}),
       JclAttr("AJCH", "0") + JclAttr("AJCM", "3") + JclAttr("AJCL", "6")},
      {"mono starts at black",
       With(on, {{"ColorSwitch", "Mono"}, {"HighDensity_Cyan", "9"}, {"LowDensity_Black", "-1"}}),
       JclAttr("AJKH", "3") + JclAttr("AJKM", "3") + JclAttr("AJKL", "2")},
      {"fax keeps the colour rows in the middle",
       With(on, {{"HighDensity_Cyan", "9"},
                 {"LowDensity_Yellow", "-2"},
                 {"HighDensity_Black", "2"},
                 {"LowDensity_Black", "-7"}}),
       allMiddle.substr(0, allMiddle.find("@PJL SET JOBATTR=\"@AJKH")) + JclAttr("AJKH", "5") + JclAttr("AJKM", "3"),
       kPdlQnt, "Fax"},
      {"form", on, "", kPdlQnt, "Form"},
      {"PostScript", on, "", kPdlPostScript},
  });
}

TEST_F(JclAttrQualityTest, GreyGuaranteeAndGradation) {
  // The chosen option can be overruled to OFF by the engine. Orrin does so for grey output, where
  // Mono keeps the choice. WYRLED does so for HighQuality, and for Standard unless GuaranteePrint
  // is On. The last case shows the order of the tests: with GrayGuaranteed unreadable nothing is
  // written, even though grey output on Orrin would otherwise give OFF.
  ExpectJclCases<CJclAttrGRGU>({
      {"text only", {{"GrayGuaranteed", "TextOnly"}}, JclAttr("GRGU", "TEXT")},
      {"text and graphics",
       {{"GrayGuaranteed", "TextGraphic"}, {"pfsst_ImagerType", "Orrin"}},
       JclAttr("GRGU", "TEXTGRAPHICS")},
      {"grey output on Orrin",
       {{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Orrin"}, {"OutputColor", "Gray"}},
       JclAttr("GRGU", "OFF")},
      {"grey output on another engine",
       {{"GrayGuaranteed", "GraphicOnly"}, {"pfsst_ImagerType", "Mono"}, {"OutputColor", "Gray"}},
       JclAttr("GRGU", "GRAPHICS")},
      {"WYRLED high quality",
       {{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "WYRLED"}, {"ImageQuality", "HighQuality"}},
       JclAttr("GRGU", "OFF")},
      {"WYRLED standard unguaranteed",
       {{"GrayGuaranteed", "TextOnly"},
        {"pfsst_ImagerType", "WYRLED"},
        {"ImageQuality", "Standard"},
        {"GuaranteePrint", "Off"}},
       JclAttr("GRGU", "OFF")},
      {"WYRLED standard guaranteed",
       {{"GrayGuaranteed", "TextOnly"},
        {"pfsst_ImagerType", "WYRLED"},
        {"ImageQuality", "Standard"},
        {"GuaranteePrint", "On"}},
       JclAttr("GRGU", "TEXT")},
      {"unreadable", {{"pfsst_ImagerType", "Orrin"}, {"OutputColor", "Gray"}}, ""},
  });
  // On is sent as ON only if neither GuaranteePrint nor HighResolution stands against it; either
  // one turns it into OFF. An engine that does not take part, here ZERO, gets no line at all, but
  // a missing engine name does not suppress the line, as the first case shows.
  ExpectJclCases<CJclAttrGREN>({
      {"on", {{"GradationCorrection", "On"}}, JclAttr("GREN", "ON")},
      {"other", {{"GradationCorrection", "Auto"}, {"pfsst_ImagerType", "OrrinV2"}}, JclAttr("GREN", "OFF")},
      {"guaranteed", {{"GradationCorrection", "On"}, {"GuaranteePrint", "On"}}, JclAttr("GREN", "OFF")},
      {"high resolution", {{"GradationCorrection", "On"}, {"ImageQuality", "HighResolution"}}, JclAttr("GREN", "OFF")},
      {"another engine", {{"GradationCorrection", "On"}, {"pfsst_ImagerType", "ZERO"}}, ""},
      {"unreadable", {}, ""},
      {"fax", {{"GradationCorrection", "On"}}, JclAttr("GREN", "ON"), kPdlQnt, "Fax"},
  });
}

TEST_F(JclAttrQualityTest, ScreenTablesHoldTheirFixedRows) {
  EXPECT_EQ(JclScreenTable("Orrin").size(), 65u);
  // Comparing the data pointers, not the contents, checks that both engine names lead to the same
  // stored rows, so a change to one applies to the other.
  EXPECT_EQ(JclScreenTable("WYRLED").data(), JclScreenTable("Orrin").data());
  EXPECT_EQ(JclScreenTable("WYRLaser").size(), 65u);
  EXPECT_EQ(JclScreenTable("ZERO").size(), 66u);
  EXPECT_EQ(JclScreenTable("Mono").size(), 4u);
  EXPECT_EQ(JclScreenTable("OrrinV2").size(), 65u);
  // An unknown engine name is answered with an empty table, which lets a caller search it like any
  // other and find no row.
  EXPECT_TRUE(JclScreenTable("Other").empty());
  // Flattens a row into its seven masks followed by its three values, so that a single vector
  // comparison covers the whole row and a failure prints all ten numbers.
  auto row = [](const JclScreenRow& r) {
    std::vector<int> all(std::begin(r.masks), std::end(r.masks));
    all.insert(all.end(), std::begin(r.values), std::end(r.values));
    return all;
  };
  const std::vector<std::vector<int>> tableD = {{1, 2, 0xB, 0xFF, 2, 0xFF, 0xFF, 2, 2, 2},
                                                {1, 2, 0xB, 0xFF, 8, 0xFF, 0xFF, 1, 1, 1},
                                                {1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF, 2, 2, 2},
                                                {1, 2, 4, 0xFF, 2, 0xFF, 0xFF, 11, 11, 11}};
  for (std::size_t i = 0; i < tableD.size(); ++i) EXPECT_EQ(row(JclScreenTable("Mono")[i]), tableD[i]) << i;
  // Only the first six rows of this long table are written out. The arrangement check further down
  // covers the rest by pattern, not by exact content.
  const std::vector<std::vector<int>> firstOfA = {
      {1, 2, 0xB, 0xFF, 5, 2, 0xFF, 5, 5, 5},    {1, 2, 0xB, 0xFF, 2, 2, 0xFF, 3, 3, 3},
      {1, 2, 0xB, 0xFF, 8, 2, 0xFF, 6, 6, 6},    {1, 2, 1, 0xFF, 0xFF, 1, 0xFF, 1, 1, 1},
      {1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF, 2, 2, 2}, {1, 2, 4, 0xFF, 2, 0xFF, 0xFF, 11, 11, 11}};
  for (std::size_t i = 0; i < firstOfA.size(); ++i) EXPECT_EQ(row(JclScreenTable("Orrin")[i]), firstOfA[i]) << i;
  // The arrangement: adjustment mask 1 first, then six rows each of masks 2, 4 and 8; equal values
  // except row 8 of tables C and E.
  for (const char* engine : {"Orrin", "WYRLaser", "ZERO", "OrrinV2"}) {
    const auto table = JclScreenTable(engine);
    // The last 18 rows are the three groups of six, so a table of 65 rows has 47 plain ones and
    // the ZERO table of 66 has 48.
    const std::size_t plain = table.size() - 18;
    for (std::size_t i = 0; i < table.size(); ++i) {
      // Integer division numbers the group and the shift turns that into its mask. With 65 rows,
      // 47 to 52 give 2 << 0 = 2, 53 to 58 give 4 and 59 to 64 give 8. The test for plain rows
      // comes first because the unsigned subtraction would wrap for them.
      const int adjustment = i < plain ? 1 : 2 << ((i - plain) / 6);
      EXPECT_EQ(table[i].masks[0], adjustment) << engine << i;
      // The name is wrapped in std::string so that the text is compared; two const char pointers
      // would be compared by address.
      const bool special = i == 8 && (std::string(engine) == "ZERO" || std::string(engine) == "OrrinV2");
      if (!special) {
        EXPECT_TRUE(table[i].values[0] == table[i].values[1] && table[i].values[1] == table[i].values[2])
            << engine << i;
      }
    }
  }
  for (const char* engine : {"ZERO", "OrrinV2"}) {
    // Pins the one row left out of the equality check above, whose three values differ. Holding a
    // reference relies on the rows outliving the object that JclScreenTable returns.
    const auto& r = JclScreenTable(engine)[8];
    EXPECT_EQ(std::vector<int>(std::begin(r.values), std::end(r.values)), (std::vector<int>{3, 6, 5})) << engine;
  }
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(JclScreenTable("ZERO")[i].masks[6], 1) << i;
}

// Expected text for the TSCR maker, which writes the three screen lines together and in this
// order.
std::string Screens(int t, int g, int i) {
  return JclAttr("TSCR", std::to_string(t)) + JclAttr("GSCR", std::to_string(g)) + JclAttr("ISCR", std::to_string(i));
}

TEST_F(JclAttrQualityTest, ScreensFromTheSettings) {
  // Every word must be set for a row to match.
  const Settings mono = {{"pfsst_ImagerType", "Mono"}, {"GraphicsMode", "General"}, {"OutputColor", "Gray"},
                         {"ImageType", "Standard"},    {"GuaranteePrint", "Off"},   {"HalftonePrint", "Off"}};
  // GuaranteePrint is missing here because the cases below turn on its value, and without it no
  // row would match.
  const Settings orrinGrey = {{"pfsst_ImagerType", "Orrin"},
                              {"GraphicsMode", "General"},
                              {"OutputColor", "Gray"},
                              {"ImageType", "Standard"},
                              {"HalftonePrint", "Off"}};
  // Barcode mode gives 12 even for an engine that has no table, so it is decided before any
  // lookup. Otherwise the settings pick a row. Leaf-save makes Auto count as Fineness, moving the
  // high resolution result from 2 to 11. On Orrin, Auto gives 5 without the guarantee and 1 with
  // it, but HighQuality ignores the guarantee and gives 3. A missing OutputColor counts as grey,
  // whereas a missing HalftonePrint prevents a match. The PCL case matches with
  // ImageAdjustmentMode alone and no GraphicsMode.
  ExpectJclCases<CJclAttrTSCR>({
      {"barcode", With(mono, {{"BarcodeMode", "On"}, {"pfsst_ImagerType", "Other"}}), Screens(12, 12, 12)},
      {"mono fineness", With(mono, {{"ImageQuality", "Standard"}, {"Screen", "Fineness"}}), Screens(2, 2, 2)},
      {"mono gradation", With(mono, {{"ImageQuality", "HalfSpeed"}, {"Screen", "Gradation"}}), Screens(1, 1, 1)},
      {"mono high resolution", With(mono, {{"ImageQuality", "HighResolution"}, {"Screen", "Auto"}}), Screens(2, 2, 2)},
      {"leaf-save turns auto fine",
       With(mono, {{"ImageQuality", "HighResolution"}, {"Screen", "Auto"}, {"LeafsavePrint", "On"}}),
       Screens(11, 11, 11)},
      {"colour word unreadable is grey",
       {{"pfsst_ImagerType", "Mono"},
        {"GraphicsMode", "General"},
        {"ImageQuality", "Standard"},
        {"Screen", "Fineness"},
        {"ImageType", "Photo"},
        {"GuaranteePrint", "On"},
        {"HalftonePrint", "On"}},
       Screens(2, 2, 2)},
      {"mono high quality", With(mono, {{"ImageQuality", "HighQuality"}, {"Screen", "Standard"}}), ""},
      {"no adjustment",
       {{"pfsst_ImagerType", "Mono"},
        {"GraphicsMode", "Expert"},
        {"ImageAdjustmentMode", "Recommended"},
        {"OutputColor", "Gray"},
        {"ImageQuality", "Standard"},
        {"Screen", "Fineness"}},
       ""},
      {"orrin grey auto unguaranteed",
       With(orrinGrey, {{"ImageQuality", "Standard"}, {"Screen", "Auto"}, {"GuaranteePrint", "Off"}}),
       Screens(5, 5, 5)},
      {"orrin grey guaranteed",
       With(orrinGrey, {{"ImageQuality", "Standard"}, {"Screen", "Auto"}, {"GuaranteePrint", "On"}}), Screens(1, 1, 1)},
      {"high quality is never guaranteed",
       With(orrinGrey, {{"ImageQuality", "HighQuality"}, {"Screen", "Fineness"}, {"GuaranteePrint", "On"}}),
       Screens(3, 3, 3)},
      {"engine unreadable", {{"GraphicsMode", "General"}, {"ImageQuality", "Standard"}, {"Screen", "Fineness"}}, ""},
      {"PCL recommended",
       {{"pfsst_ImagerType", "Mono"},
        {"ImageAdjustmentMode", "Recommended"},
        {"OutputColor", "Gray"},
        {"ImageQuality", "Standard"},
        {"Screen", "Gradation"},
        {"ImageType", "Web"},
        {"GuaranteePrint", "Off"},
        {"HalftonePrint", "On"}},
       Screens(1, 1, 1),
       kPdlPcl},
      {"halftone unreadable matches no row",
       {{"pfsst_ImagerType", "Mono"},
        {"GraphicsMode", "General"},
        {"OutputColor", "Gray"},
        {"ImageType", "Standard"},
        {"GuaranteePrint", "Off"},
        {"ImageQuality", "Standard"},
        {"Screen", "Fineness"}},
       ""},
      {"fax", With(mono, {{"ImageQuality", "Standard"}, {"Screen", "Fineness"}}), "", kPdlQnt, "Fax"},
  });
  // A feature the job leaves unset is read through its default option.
  test::CJclScriptedModelMgr manager;
  manager.current = With(mono, {{"Screen", "Fineness"}});
  // ImageQuality is absent from the current settings, so the match depends on this default. The
  // result equals the mono fineness case above, where Standard is set outright.
  manager.featureAttributes[{"ImageQuality", "DefaultOption"}] = "Standard";
  CJobInfo record;
  EXPECT_EQ(test::RunJclMaker<CJclAttrTSCR>(manager, record, kPdlQnt), Screens(2, 2, 2));
}

// Builds the expected lines from values given in the order of kCodes, so at most six may be
// passed. A shorter list leaves out the later codes: {3, 3, 4} gives TCPR, GCPR and ICPR only. A
// zero also leaves its line out.
std::string Curves(std::vector<int> values) {
  static const char* kCodes[] = {"TCPR", "GCPR", "ICPR", "TUCR", "GUCR", "IUCR"};
  std::string lines;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) lines += JclAttr(kCodes[i], std::to_string(values[i]));
  return lines;
}

TEST_F(JclAttrQualityTest, ColourProcessing) {
  EXPECT_EQ(JclColorProcessTable("Orrin").size(), 27u);
  EXPECT_EQ(JclColorProcessTable("ZERO").size(), 27u);
  EXPECT_TRUE(JclColorProcessTable("Mono").empty());
  // GuaranteePrint is left open, as it decides both the values and the number of lines in the
  // cases below.
  const Settings colour = {{"pfsst_ImagerType", "Orrin"},
                           {"GraphicsMode", "General"},
                           {"OutputColor", "Auto"},
                           {"ImageQuality", "Standard"},
                           {"ImageType", "Standard"}};
  // With GuaranteePrint Off the matched cases write six lines, with On only the first three. The
  // numbers belong to the engine's own table: the same standard job gives 24, 24, 25 on Orrin and
  // 3, 3, 4 on ZERO. Grey output, or a colour setting that cannot be read, gives nothing, and so
  // does an engine whose table is empty. Barcode mode sends 14 three times without needing
  // GuaranteePrint, but it too writes nothing for a grey job.
  ExpectJclCases<CJclAttrTCPR>({
      {"unguaranteed standard", With(colour, {{"GuaranteePrint", "Off"}}), Curves({24, 24, 25, 24, 24, 25})},
      {"guaranteed standard", With(colour, {{"GuaranteePrint", "On"}}), Curves({3, 3, 4})},
      {"presentation", With(colour, {{"GuaranteePrint", "Off"}, {"ImageType", "Presentation"}}),
       Curves({26, 26, 27, 26, 26, 27})},
      {"high resolution photo",
       With(colour, {{"ImageQuality", "HighResolution"}, {"ImageType", "Photo"}, {"GuaranteePrint", "On"}}),
       Curves({1, 1, 1})},
      {"ICM under expert",
       With(colour, {{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "ICMAdjustment"}, {"GuaranteePrint", "Off"}}),
       Curves({29, 29, 22, 29, 29, 22})},
      {"complementary",
       With(colour, {{"GraphicsMode", "Expert"},
                     {"ImageAdjustmentMode", "ComplementaryColorConversion"},
                     {"GuaranteePrint", "On"}}),
       Curves({7, 7, 7})},
      {"ZERO", With(colour, {{"pfsst_ImagerType", "ZERO"}, {"GuaranteePrint", "Off"}}), Curves({3, 3, 4, 3, 3, 4})},
      {"ZERO ICM",
       With(colour, {{"pfsst_ImagerType", "ZERO"},
                     {"GraphicsMode", "Expert"},
                     {"ImageAdjustmentMode", "CMSAdjustment"},
                     {"GuaranteePrint", "Off"}}),
       Curves({8, 8, 1, 8, 8, 1})},
      {"grey job", With(colour, {{"OutputColor", "Gray"}, {"GuaranteePrint", "Off"}}), ""},
      {"colour unreadable",
       {{"pfsst_ImagerType", "Orrin"},
        {"GraphicsMode", "General"},
        {"ImageQuality", "Standard"},
        {"ImageType", "Standard"},
        {"GuaranteePrint", "Off"}},
       ""},
      {"mono engine", With(colour, {{"pfsst_ImagerType", "Mono"}, {"GuaranteePrint", "Off"}}), ""},
      {"barcode in colour", With(colour, {{"BarcodeMode", "On"}}), Curves({14, 14, 14})},
      {"barcode in grey", With(colour, {{"BarcodeMode", "On"}, {"OutputColor", "Gray"}}), ""},
  });
}

TEST_F(JclAttrQualityTest, ResolutionAndRenderingMode) {
  // Expected text of the RESOLUTION maker, which writes its group of lines in this order. A null
  // adapt or quality leaves that line out; in the cases below DDQM is expected for OrrinV2 and
  // ZERO and left out for the other engines.
  auto group = [](const char* dpi, const char* bits, const char* adapt, const char* mode, const char* quality) {
    std::string lines = JclSet("RESOLUTION", dpi) + JclSet("BITSPERPIXEL", bits);
    if (adapt) lines += JclSet("IMAGEADAPT", adapt);
    lines += JclAttr("DRDM", mode);
    if (quality) lines += JclAttr("DDQM", quality);
    return lines;
  };
  // Has no engine name, so it serves both as a base for the cases and, unchanged, as the case with
  // an unreadable engine.
  const Settings greyHalftone = {
      {"ImageQuality", "Standard"}, {"OutputColor", "Gray"}, {"HalftonePrint", "Off"}, {"GuaranteePrint", "Off"}};
  // The same grey job gives 8 bits on OrrinV2 and 1 on ZERO, so the engine picks the table. A
  // missing OutputColor counts as grey, while a missing GuaranteePrint matches no row. Barcode
  // mode needs none of the other quality settings, as the ZERO case shows, but it does need the
  // engine name: unlike the screen lines, nothing is written without it.
  ExpectJclCases<CJclAttrRESOLUTION>({
      {"OrrinV2 row 4", With(greyHalftone, {{"pfsst_ImagerType", "OrrinV2"}}),
       group("600", "8", "ON", "RASTER", "STANDARD")},
      {"ZERO row 4", With(greyHalftone, {{"pfsst_ImagerType", "ZERO"}}), group("600", "1", "ON", "RASTER", "STANDARD")},
      {"WYRLED high quality",
       {{"pfsst_ImagerType", "WYRLED"},
        {"ImageQuality", "HighQuality"},
        {"HalftonePrint", "On"},
        {"GuaranteePrint", "On"}},
       group("300", "8", "ON", "WYRQUALITY", nullptr)},
      {"WYRLaser colour unguaranteed",
       {{"pfsst_ImagerType", "WYRLaser"},
        {"ImageQuality", "Standard"},
        {"OutputColor", "Auto"},
        {"GuaranteePrint", "Off"},
        {"HalftonePrint", "On"}},
       group("300", "8", "ON", "WYRFAST", nullptr)},
      {"Orrin colour guaranteed",
       {{"pfsst_ImagerType", "Orrin"},
        {"ImageQuality", "Standard"},
        {"OutputColor", "Auto"},
        {"GuaranteePrint", "On"},
        {"HalftonePrint", "On"}},
       group("600", "1", "OFF", "RASTER", nullptr)},
      {"ZERO half speed",
       {{"pfsst_ImagerType", "ZERO"},
        {"ImageQuality", "HalfSpeed"},
        {"OutputColor", "Auto"},
        {"HalftonePrint", "On"},
        {"GuaranteePrint", "On"}},
       group("600", "8", "OFF", "RASTER", "HIGHQUALITY")},
      {"Mono high resolution",
       {{"pfsst_ImagerType", "Mono"},
        {"ImageQuality", "HighResolution"},
        {"HalftonePrint", "On"},
        {"GuaranteePrint", "Off"}},
       group("1200", "1", "ON", "RASTER", nullptr)},
      {"guarantee unreadable matches no row",
       {{"pfsst_ImagerType", "Mono"}, {"ImageQuality", "HighResolution"}, {"HalftonePrint", "On"}},
       ""},
      {"colour unreadable counts as grey",
       {{"pfsst_ImagerType", "Mono"}, {"ImageQuality", "Standard"}, {"HalftonePrint", "On"}, {"GuaranteePrint", "On"}},
       group("600", "1", "OFF", "RASTER", nullptr)},
      {"no row", {{"pfsst_ImagerType", "Mono"}, {"ImageQuality", "HalfSpeed"}}, ""},
      {"unknown engine", With(greyHalftone, {{"pfsst_ImagerType", "Other"}}), ""},
      {"engine unreadable", greyHalftone, ""},
      {"barcode", With(greyHalftone, {{"pfsst_ImagerType", "Orrin"}, {"BarcodeMode", "On"}}),
       group("600", "1", "ON", "RASTER", nullptr)},
      {"barcode on ZERO",
       {{"pfsst_ImagerType", "ZERO"}, {"BarcodeMode", "On"}},
       group("600", "1", "ON", "RASTER", "STANDARD")},
      {"barcode without engine", {{"BarcodeMode", "On"}}, ""},
  });
  // The resolution maker reads current options only: a default option does not count.
  test::CJclScriptedModelMgr manager;
  // Everything but ImageQuality is set. With Standard among these current options the job would
  // match, as the case with unreadable colour shows by giving 600 and 1, so the empty result can
  // only come from the default being ignored. The TSCR maker does accept such a default.
  manager.current = {
      {"pfsst_ImagerType", "Mono"}, {"OutputColor", "Gray"}, {"HalftonePrint", "On"}, {"GuaranteePrint", "On"}};
  manager.featureAttributes[{"ImageQuality", "DefaultOption"}] = "Standard";
  CJobInfo record;
  EXPECT_EQ(test::RunJclMaker<CJclAttrRESOLUTION>(manager, record, kPdlQnt), "");
}

}  // namespace
}  // namespace Qvpf
