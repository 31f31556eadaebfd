/*
 * Checks the page-geometry helpers: what they read of a paper, how the printable size follows from
 * it, and the zoom between two papers. The manager is scripted with paper texts and current
 * options; CPaperInfo turns the texts into numbers, the size functions choose between imageable
 * area and printable origin by language and margins, and shift and poster mode work on that
 * result. Lengths are in thousandths of a millimetre unless a comment gives another unit. The
 * remaining tests cover regional paper defaults by country, option comparison and the building of
 * document folder paths.
 */
#include "framework/settings/devmode/paper_info.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/settings/devmode/tests/geometry_model_mgr.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Qvpf::CPaperInfo;

using GeometryMgr = Qvpf::test::CGeometryModelMgr;

class PaperInfoTest : public qv::test::MachineTest {};

// The defaulted comparison lets one EXPECT_EQ check both sides at once, and the stream operator
// below makes a failure print as "200000x287000".
struct Size {
  LONG width, height;
  bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << "x" << size.height; }

// Create gives up ownership of the object, so it goes straight into a unique_ptr. A failure at
// either step is reported as -1 x -1, whatever the call may have written into the size by then.
Size Printable(GeometryMgr& manager, const std::string& name) {
  std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(&manager, name));
  Size size{-1, -1};
  if (!info || !Qvpf::GetPrintableSize(&manager, name, *info, size.width, size.height)) return {-1, -1};
  return size;
}
Size Imageable(GeometryMgr& manager, const std::string& name) {
  Size size{-1, -1};
  if (!Qvpf::GetImageableSize(&manager, name, size.width, size.height)) return {-1, -1};
  return size;
}
// The last stage of the chain: the printable size after margin shift and poster mode.
Size Shifted(GeometryMgr& manager, const std::string& name) {
  Size size{-1, -1};
  if (!Qvpf::GetShiftedPrintableSize(&manager, name, size.width, size.height)) return {-1, -1};
  return size;
}

TEST_F(PaperInfoTest, TheA4OfTheFormsChainHasItsImageableSizeAndMargins) {
  GeometryMgr manager;
  manager.AddA4();
  manager.current["PaperSize"] = "A4";
  // "SameAsPaperSize" is resolved through the current "PaperSize", and PaperName() gives the
  // resolved name, not the alias.
  for (const char* name : {"A4", "SameAsPaperSize"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(&manager, name));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->PaperName(), "A4");
    EXPECT_EQ(info->PaperWidth(), 210000);
    EXPECT_EQ(info->PaperLength(), 297000);
    // The area is listed as bottom, top, right, left. Width is right minus left, 205000 - 5000,
    // and height is bottom minus top, 292000 - 5000. The right and bottom margins are what the
    // paper has beyond those edges, 210000 - 205000 and 297000 - 292000.
    EXPECT_EQ(info->ImageableWidth(), 200000);
    EXPECT_EQ(info->ImageableHeight(), 287000);
    for (LONG margin : {info->LeftMargin(), info->TopMargin(), info->RightMargin(), info->BottomMargin()})
      EXPECT_EQ(margin, 5000);
  }
}

TEST_F(PaperInfoTest, TextsThatAreNotNumbersOrMissingAttributesLeaveZeros) {
  GeometryMgr manager;
  manager.lists[{"Odd", "PaperDimension"}] = {"wide", "297000"};
  // Each text that is no number counts as 0 on its own, so the area is bottom 0, top 5000, right
  // 205000, left 0. Height is then 0 - 5000 and the right margin 0 - 205000: negative results are
  // kept, not raised to 0.
  manager.lists[{"Odd", "ImageableArea"}] = {"x", "5000", "205000", "left"};
  manager.lists[{"Short", "ImageableArea"}] = {"292000", "5000"};
  std::unique_ptr<CPaperInfo> odd(CPaperInfo::Create(&manager, "Odd"));
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->PaperWidth(), 0);
  EXPECT_EQ(odd->PaperLength(), 297000);
  EXPECT_EQ(odd->ImageableWidth(), 205000);
  EXPECT_EQ(odd->ImageableHeight(), -5000);
  EXPECT_EQ(odd->RightMargin(), -205000);
  // A list with two of the four edges is not used in part; it gives zeros just as a missing one
  // does. Create still returns an object, so a non-null result does not mean that the paper is
  // known.
  for (const char* name : {"Short", "Nothing"}) {
    std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(&manager, name));
    ASSERT_NE(info, nullptr);
    for (LONG v : {info->PaperWidth(), info->PaperLength(), info->ImageableWidth(), info->ImageableHeight(),
                   info->LeftMargin(), info->TopMargin(), info->RightMargin(), info->BottomMargin()})
      EXPECT_EQ(v, 0) << name;
  }
  EXPECT_EQ(CPaperInfo::Create(nullptr, "A4"), nullptr);

  // Values at the ends of 32 bits keep their differences within 32 bits instead of overflowing.
  manager.lists[{"Huge", "PaperDimension"}] = {"2147483647", "-2147483648"};
  // Width is the smallest value minus the largest and is held at the minimum; height and right
  // margin are held at the maximum in the same way.
  manager.lists[{"Huge", "ImageableArea"}] = {"2147483647", "-2147483648", "-2147483648", "2147483647"};
  manager.optionAttributes[{"PaperSize", "Huge", "*PrintableOrigin:"}] = "(-2147483648, 2147483647)";
  manager.current = {{"PDLKind", "PCL"}, {"PageLayout", "Poster"}, {"PosterMode", "1x2"}};
  std::unique_ptr<CPaperInfo> huge(CPaperInfo::Create(&manager, "Huge"));
  ASSERT_NE(huge, nullptr);
  // Written as a subtraction because 2147483648 does not fit a 32-bit signed literal, so its
  // negation would not have the type LONG.
  EXPECT_EQ(huge->ImageableWidth(), -0x7FFFFFFF - 1);
  EXPECT_EQ(huge->ImageableHeight(), 0x7FFFFFFF);
  EXPECT_EQ(huge->RightMargin(), 0x7FFFFFFF);
  LONG width = 0, height = 0;
  // The origin leaves the width at the maximum and the length at the minimum. Poster mode "1x2"
  // then exchanges the sides and doubles the old width, so the width becomes the minimum and the
  // height is held at the maximum.
  EXPECT_TRUE(Qvpf::GetShiftedPrintableSize(&manager, "Huge", width, height));
  EXPECT_EQ(width, -0x7FFFFFFF - 1);
  EXPECT_EQ(height, 0x7FFFFFFF);
  // A side that is not positive gives no zoom, so the answer is 0.
  EXPECT_EQ(Qvpf::CalcFitPaperZoomPercent(&manager, "Huge", "Huge"), 0);
}

TEST_F(PaperInfoTest, PrintableSizeByLanguageOriginAndMargins) {
  // The origin is taken off twice on each axis, once for each edge: Letter on PCL is 205740 x
  // 274320. A negative origin widens the page, and an origin text not in the form "(x, y)" counts
  // as none. PostScript uses the imageable area and is not affected by margins "None". A4 has no
  // origin, so on QNT it keeps its whole paper.
  struct Case {
    const char* name;
    const char* pdl;
    const char* margins;
    Size expected;
  };
  GeometryMgr manager;
  manager.AddA4();
  // 240 x 120 of 1/1200 inch: 5080 x 2540 micrometres.
  manager.AddPaper("Letter", 215900, 279400, "(240, 120)");
  manager.AddPaper("Negative", 215900, 279400, "(-240, 120)");
  manager.AddPaper("Broken", 215900, 279400, "240 120");
  // This form has an origin of its own, 25400 on each axis, which would leave a width of 49200.
  // The expected 92000 shows that it is not used.
  manager.AddPaper("QVC_3", 100000, 150000, "(1200, 1200)");
  // 189 / 1200 inch is 4000.5 micrometres and is cut to 4000, not rounded up.
  manager.optionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginX:"}] = "189";
  manager.optionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginY:"}] = "120";
  manager.current["PaperSize"] = "Letter";
  const std::vector<Case> cases = {
      {"A4", "PS", "Standard", {200000, 287000}},
      {"Letter", "PCL", "Standard", {215900 - 2 * 5080, 279400 - 2 * 2540}},
      {"SameAsPaperSize", "PCL", "Standard", {215900 - 2 * 5080, 279400 - 2 * 2540}},
      {"Negative", "PCL", "Standard", {215900 + 2 * 5080, 279400 - 2 * 2540}},
      {"Broken", "PCL", "Standard", {215900, 279400}},
      // Custom forms take the origins of "SpecifySize": 189 -> 4000, 120 -> 2540.
      {"QVC_3", "PCL", "Standard", {100000 - 2 * 4000, 150000 - 2 * 2540}},
      {"Letter", "PCL", "None", {215900, 279400}},
      {"A4", "PS", "None", {200000, 287000}},
      {"A4", "QNT", "Standard", {210000, 297000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.pdl << " " << c.margins);
    manager.current["PDLKind"] = c.pdl;
    manager.current["Margins"] = c.margins;
    EXPECT_EQ(Printable(manager, c.name), c.expected);
  }
  // PostScript without an imageable area has no printable size.
  manager.current["PDLKind"] = "PS";
  EXPECT_EQ(Printable(manager, "Nothing"), (Size{-1, -1}));
}

TEST_F(PaperInfoTest, ImageableSizeTakesTheMarginsOnlyWithAllFourSettings) {
  GeometryMgr manager;
  manager.AddA4();
  manager.optionAttributes[{"PaperSize", "A4", "*PrintableOrigin:"}] = "(1200, 1200)";  // 25400 each
  // The two expectations lie far apart, so a row shows clearly which source was used: 200000 x
  // 287000 from the area, 159200 x 246200 from the origin.
  const Size margins{200000, 287000}, origin{210000 - 50800, 297000 - 50800};
  struct Case {
    const char* imageableArea;
    const char* specifyMargins;
    const char* pdl;
    const char* margins;
    Size expected;
  };
  // Rows two to four each change one setting of the first, which shows that none of the three can
  // be left out. With margins "None" neither source applies and the whole paper is printable.
  for (const Case& c : {Case{"On", "On", "QNT", "Standard", margins}, Case{"Off", "On", "QNT", "Standard", origin},
                        Case{"On", "Off", "QNT", "Standard", origin}, Case{"On", "On", "PCL", "Standard", origin},
                        Case{"On", "On", "QNT", "None", {210000, 297000}}}) {
    SCOPED_TRACE(::testing::Message() << c.imageableArea << c.specifyMargins << c.pdl << c.margins);
    manager.current["ImageableAreaSetting"] = c.imageableArea;
    manager.current["SpecifyMargins"] = c.specifyMargins;
    manager.current["PDLKind"] = c.pdl;
    manager.current["Margins"] = c.margins;
    EXPECT_EQ(Imageable(manager, "A4"), c.expected);
  }
  // On PostScript "SameAsPaperSize" is the imageable size of the current paper.
  manager.current = {{"PDLKind", "PS"}, {"PaperSize", "A4"}};
  // The options were replaced as a whole, so the four settings above no longer play a part.
  EXPECT_EQ(Imageable(manager, "SameAsPaperSize"), margins);
}

TEST_F(PaperInfoTest, MarginShiftByPosition) {
  // A paper of 210000 x 297000 with margins L 4000, T 6000, R 8000, B 10000 and origin 0.
  GeometryMgr manager;
  manager.lists[{"P", "PaperDimension"}] = {"210000", "297000"};
  // The edges follow from the margins: bottom 297000 - 10000, top 6000, right 210000 - 8000, left
  // 4000. Four different margins let a wrong choice show in the result.
  manager.lists[{"P", "ImageableArea"}] = {"287000", "6000", "202000", "4000"};
  manager.current = {{"PDLKind", "PCL"}, {"MarginShiftAutoFit", "On"}};
  struct Case {
    const char* position;
    LONG side;  // tenths of a millimetre
    Size expected;
  };
  const Size whole{210000, 297000};
  // The side S is multiplied by 100, so 100 is 10000. Where a shift applies, one axis loses S and
  // one margin: Portrait_Right gives 210000 - 4000 - 12000. The margin must be smaller than S; at
  // equality nothing changes. In landscape the left and right positions act on the paper's length.
  // An unknown position shifts nothing.
  const std::vector<Case> cases = {
      {"Landscape_Left", 100, {210000, 297000 - 6000 - 10000}},
      {"Portrait_Bottom", 50, whole},  // T 6000 is not below S 5000
      {"Landscape_Right", 150, {210000, 297000 - 6000 - 15000}},
      {"Portrait_Top", 100, whole},  // B 10000 is not below 10000
      {"Portrait_Left", 100, {210000 - 8000 - 10000, 297000}},
      {"Landscape_Top", 30, whole},
      {"Portrait_Right", 120, {210000 - 4000 - 12000, 297000}},
      {"Landscape_Bottom", 120, {210000 - 4000 - 12000, 297000}},
      {"NoShift", 500, whole},
      {"Diagonal", 500, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    manager.current["MarginShiftPosition"] = c.position;
    // The side goes into the number map because it is read as a value, while the position is read
    // as an option text.
    manager.values["MarginShiftSide1"] = c.side;
    EXPECT_EQ(Shifted(manager, "P"), c.expected);
  }
  // No shift without auto-fit or on PostScript (whose printable size is the imageable one).
  manager.current["MarginShiftPosition"] = "Portrait_Left";
  manager.values["MarginShiftSide1"] = 100;
  // Portrait_Left with 100 did shift in the table above, so the whole paper here is due to the
  // auto-fit setting alone.
  manager.current["MarginShiftAutoFit"] = "Off";
  EXPECT_EQ(Shifted(manager, "P"), whole);
  manager.current["MarginShiftAutoFit"] = "On";
  manager.current["PDLKind"] = "PS";
  // The imageable size itself, 202000 - 4000 by 287000 - 6000, with no shift taken off.
  EXPECT_EQ(Shifted(manager, "P"), (Size{198000, 281000}));
}

TEST_F(PaperInfoTest, PosterModeMultipliesOutThePrintableSize) {
  struct Case {
    const char* mode;
    Size expected;
  };
  const Size unchanged{200000, 287000};
  // "1x2" turns the page: the width becomes 287000 x 1 and the height 200000 x 2. "2x2" and "3x1"
  // multiply without turning. A text with a missing, negative or badly separated number changes
  // nothing, and neither do factors as large as 99999.
  for (const Case& c : {Case{"1x2", {287000, 400000}}, Case{"2x2", {400000, 574000}}, Case{"3x1", {600000, 287000}},
                        Case{"x2", unchanged}, Case{"2x", unchanged}, Case{"2by2", unchanged}, Case{"-1x2", unchanged},
                        Case{"", unchanged}, Case{"99999x99999", unchanged}}) {
    SCOPED_TRACE(c.mode);
    Size size = unchanged;
    Qvpf::ApplyPosterMode(c.mode, size.width, size.height);
    EXPECT_EQ(size, c.expected);
  }
  // Through the settings: only with the page layout "Poster".
  GeometryMgr manager;
  manager.AddA4();
  manager.current = {{"PDLKind", "PS"}, {"PageLayout", "Poster"}, {"PosterMode", "1x2"}};
  EXPECT_EQ(Shifted(manager, "A4"), (Size{287000, 400000}));
  manager.current["PosterMode"] = "columns";
  EXPECT_EQ(Shifted(manager, "A4"), unchanged);
  manager.current["PageLayout"] = "Normal";
  // The mode is valid again here, so the unchanged size comes from the page layout.
  manager.current["PosterMode"] = "2x2";
  EXPECT_EQ(Shifted(manager, "A4"), unchanged);
}

TEST_F(PaperInfoTest, FitZoomBetweenPapers) {
  struct Case {
    Size in, out;
    int percent;
  };
  // The zoom is the smaller of the two side ratios, rounded to the nearest percent. The first case
  // has 70 and 69.69 and gives 70; the third has 143.5 and 139.4 and gives 139. A side of 0 or
  // less, on either paper, gives 0.
  for (const Case& c : {Case{{200000, 287000}, {140000, 200000}, 70}, Case{{200000, 287000}, {200000, 287000}, 100},
                        Case{{200000, 287000}, {287000, 400000}, 139}, Case{{100, 100}, {99, 100}, 99},
                        Case{{0, 287000}, {140000, 200000}, 0}, Case{{200000, 0}, {140000, 200000}, 0},
                        Case{{-5, 287000}, {140000, 200000}, 0}, Case{{200000, 287000}, {0, 200000}, 0},
                        Case{{200000, 287000}, {140000, -1}, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.in << " onto " << c.out);
    EXPECT_EQ(Qvpf::FitZoomPercent(c.in.width, c.in.height, c.out.width, c.out.height), c.percent);
  }

  GeometryMgr manager;
  manager.AddA4();
  manager.lists[{"Small", "PaperDimension"}] = {"150000", "210000"};
  manager.lists[{"Small", "ImageableArea"}] = {"205000", "5000", "145000", "5000"};  // 140000 x 200000
  // The texts are present and readable, so the sizes are found and are 0; this reaches the zoom
  // calculation, which a paper without attributes would not on PostScript.
  manager.lists[{"Empty", "PaperDimension"}] = {"0", "0"};
  manager.lists[{"Empty", "ImageableArea"}] = {"0", "0", "0", "0"};
  manager.current = {{"PDLKind", "PS"}};
  EXPECT_EQ(Qvpf::CalcFitPaperZoomPercent(&manager, "A4", "Small"), 70);
  // The reverse direction is not 100 / 70 but its own smallest ratio: 200000 / 140000 is 142.86,
  // rounded to 143.
  EXPECT_EQ(Qvpf::CalcFitPaperZoomPercent(&manager, "Small", "A4"), 143);
  // An input of size 0 answers 0 instead of dividing by it.
  EXPECT_EQ(Qvpf::CalcFitPaperZoomPercent(&manager, "Empty", "A4"), 0);
  EXPECT_EQ(Qvpf::CalcFitPaperZoomPercent(&manager, "A4", "Empty"), 0);
  EXPECT_EQ(Qvpf::CalcFitPaperZoomPercent(nullptr, "A4", "Small"), 0);
}

TEST_F(PaperInfoTest, RegionalTableByCountry) {
  EXPECT_EQ(Qvpf::RegionalPaperRowCount(), 68u);
  struct Case {
    const char* country;  // the knob's text; "" leaves the locale query failing
    const char* paper;
    const char* kai;
  };
  // 999 and 53 have no row and fall back to "Legal13" with "Taiwan". 49 has a row with the same
  // texts, so these getters cannot tell the two cases apart; the next test looks at the rows
  // themselves.
  for (const Case& c : {Case{"1", "Inch", "Taiwan"}, Case{"2", "Inch", "Taiwan"}, Case{"999", "Legal13", "Taiwan"},
                        Case{"852", "Kai", "GCO"}, Case{"86", "Kai", "GCO"}, Case{"886", "Kai", "Taiwan"},
                        Case{"81", "Mm", "Taiwan"}, Case{"593", "Legal", "Taiwan"}, Case{"49", "Legal13", "Taiwan"},
                        Case{"55", "Legal", "Taiwan"}, Case{"53", "Legal13", "Taiwan"}}) {
    SCOPED_TRACE(c.country);
    // The knob is set anew in each round, so the setting must be read from the locale at each call
    // and not kept from the first one.
    machine().SetKnob("locale.LOCALE_ICOUNTRY", c.country);
    EXPECT_EQ(Qvpf::GetRegionalPaperSetting(), c.paper);
    EXPECT_EQ(Qvpf::GetRegionalKaiType(), c.kai);
  }
  EXPECT_EQ(Qvpf::FindRegionalPaperRow(0), nullptr);
}

// Every row of the table, by family: each country has exactly the row its family gives.
TEST_F(PaperInfoTest, RegionalTableHoldsEachCountryOfEachFamily) {
  struct Family {
    const char* paper;
    const char* kai;
    std::vector<DWORD> countries;
  };
  const std::vector<Family> families = {
      {"Inch", "Taiwan", {1, 2}},
      {"Legal13", "Taiwan", {7,   20,  27,  30,  31,  32,  33,  34,  36,  39,  40,  41,  43,  44,  45,  46,
                             47,  48,  49,  61,  64,  90,  91,  92,  212, 213, 216, 254, 263, 351, 353, 358,
                             359, 420, 421, 961, 962, 963, 965, 966, 967, 968, 971, 972, 973, 974, 981}},
      {"Legal", "Taiwan", {51, 52, 54, 55, 56, 57, 58, 593}},
      {"Kai", "Taiwan", {60, 62, 63, 65, 66, 82, 84, 886}},
      {"Mm", "Taiwan", {81}},
      {"Kai", "GCO", {86, 852}},
  };
  std::size_t rows = 0;
  for (const Family& family : families) {
    for (DWORD country : family.countries) {
      const Qvpf::RegionalPaperRow* row = Qvpf::FindRegionalPaperRow(country);
      // An assertion and not an expectation, because the row is dereferenced right after it.
      ASSERT_NE(row, nullptr) << country;
      EXPECT_STREQ(row->paperFamily, family.paper) << country;
      EXPECT_STREQ(row->kaiType, family.kai) << country;
      ++rows;
    }
  }
  // The families list 2 + 47 + 8 + 8 + 1 + 2 = 68 different countries, so equal counts mean that
  // the table has no row beyond them. A new row has to be added here as well.
  EXPECT_EQ(rows, Qvpf::RegionalPaperRowCount());
  // Mostly codes next to listed ones, which catch a lookup that takes the nearest row, and the
  // largest DWORD for the end of the range.
  for (DWORD country : {3u, 50u, 53u, 59u, 80u, 83u, 85u, 87u, 851u, 887u, 999u, 0xFFFFFFFFu})
    EXPECT_EQ(Qvpf::FindRegionalPaperRow(country), nullptr) << country;
}

TEST_F(PaperInfoTest, HasOptionComparesTheReadableCurrentOption) {
  GeometryMgr manager;
  manager.current["Margins"] = "None";
  EXPECT_TRUE(Qvpf::HasOption(&manager, "Margins", "None"));
  // The comparison is exact, including case.
  EXPECT_FALSE(Qvpf::HasOption(&manager, "Margins", "none"));
  // An option that cannot be read does not match, not even the empty text.
  EXPECT_FALSE(Qvpf::HasOption(&manager, "PDLKind", ""));
  EXPECT_FALSE(Qvpf::HasOption(nullptr, "Margins", "None"));
}

// Resource strings by id; 0 texts are missing.
class ScriptedResources : public IResourceHandler {
 public:
  std::map<UINT, std::u16string> strings;
  HMODULE GetModule(const std::u16string&, UINT, LPCWSTR) override { return nullptr; }
  void SetFolder(const std::u16string&) override {}
  // The one source of texts here; the lookup in DLLs finds nothing, so the folder names below must
  // come through this call. A missing id leaves the caller's text alone, while an empty string
  // counts as found.
  bool LoadString(CDeviceDescription_PlugIn*, UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT, std::u16string&) override { return false; }
};

TEST_F(PaperInfoTest, DocumentFolders) {
  const std::u16string common = u"C:\\Users\\Public\\Documents";
  EXPECT_FALSE(Qvpf::GetMyDocumentsFolder().empty());
  EXPECT_NE(Qvpf::GetMyDocumentsFolder(), common);
  ScriptedResources resources;
  // 20836 gives the first folder below the common one, and the id passed in gives the second. An
  // id of 0 and an id with an empty text both add no segment, and no trailing backslash either.
  resources.strings = {{20836, u"QV"}, {26105, u"Forms"}, {26106, u""}};
  EXPECT_EQ(Qvpf::BuildSharedDocumentsFolderPath(resources, nullptr, 26105), common + u"\\QV\\Forms");
  EXPECT_EQ(Qvpf::BuildSharedDocumentsFolderPath(resources, nullptr, 0), common + u"\\QV");
  EXPECT_EQ(Qvpf::BuildSharedDocumentsFolderPath(resources, nullptr, 26106), common + u"\\QV");
  // Removed last, because the expectations above need it. Without this text its segment is dropped
  // together with its separator, and the form folder follows the common one directly.
  resources.strings.erase(20836);
  EXPECT_EQ(Qvpf::BuildSharedDocumentsFolderPath(resources, nullptr, 26105), common + u"\\Forms");
}

}  // namespace
