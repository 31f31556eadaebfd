// The page and output paper set up at enable, over a scripted device model and the sample's
// device data (papers 9 "A4", 1 "Letter", 262 the custom range, 43 the QVC postcard).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/base/memory.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "render/engine/gdi_info_builder.h"
#include "render/engine/paper_records.h"
#include "render/engine/render_engine.h"
#include "render/plugin/ddd_writer/ddd_pair_source.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/paper_utility.h"
#include "render/plugin/entry/render_pdev_enable.h"
#include "render/plugin/entry/tests/render_attribute_fixture.h"
#include "render/plugin/support/spooler_forms.h"

namespace qv::test {
namespace {

class PageSetUpTest : public RenderAttributeTest {
 protected:
  void SetUp() override {
    RenderAttributeTest::SetUp();
    const auto folder = machine().Root() / "drive_c/qvdata";
    std::filesystem::create_directories(folder);
    for (const char* name : {"qvsample.ddd", "qvsample.cdd"})
      std::filesystem::copy_file(SamplesBuildDir() / "driver" / name, folder / name);
    auto* data = static_cast<DeviceDataRecord*>(GlobalAlloc(GPTR, sizeof(DeviceDataRecord)));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(DddOpenFilePair(u"C:\\qvdata\\qvsample.ddd", &data->main, &data->companion), 0);
    RenderPdev* record = Record();
    record->deviceData = data;
    record->tag = record->tailTag = kRenderPdevTag;
    AttributeModel& m = Model();
    m.AddOptions("PaperSize", {{"A4", "9"}, {"Letter", "1"}, {"QVCPostcard", "43"}, {"Odd", "77"}});
    Paper("A4", "210000 297000", "292800 4200 205800 4200");
    // The model lists the printable area as bottom edge, top, right edge and left.
    Paper("QVCPostcard", "100000 148000", "145000 2000 97000 3000");
    Paper("Odd", "120000 200000", "195000 5000 115000 5000");
  }
  void TearDown() override {
    RenderAttributeTest::TearDown();  // the record goes with its papers and device data
  }
  void Paper(const std::string& keyword, const std::string& dimension, const std::string& area) {
    Model().optionKeywords[{"PaperSize", keyword, "PaperDimension"}] = dimension;
    Model().optionKeywords[{"PaperSize", keyword, "ImageableArea"}] = area;
  }
  static WORD IdOf(void* object) { return object ? static_cast<DddObject*>(object)->record : 0; }
};

TEST_F(PageSetUpTest, AQvcKeywordTakesThePaperOfItsSizeAndTheOutputTheCustomRange) {
  Model().options["PaperSize"] = "QVCPostcard";
  ASSERT_TRUE(SetUpPagePaper(Record()));
  const RenderPaperRecord& page = Record()->pagePaper;
  EXPECT_STREQ(page.keyword, "QVCPostcard");
  EXPECT_EQ(IdOf(page.paperObject), 43);
  EXPECT_EQ(page.width, MicronsToInternalUnits(100000));
  EXPECT_EQ(page.height, MicronsToInternalUnits(148000));
  EXPECT_EQ(page.imageable[0], MicronsToInternalUnits(3000));
  EXPECT_EQ(page.imageable[1], MicronsToInternalUnits(2000));
  EXPECT_EQ(page.imageable[2], MicronsToInternalUnits(97000));
  EXPECT_EQ(page.imageable[3], MicronsToInternalUnits(145000));
  // No output paper size: the postcard's fixed object does not range, the custom range holds the
  // page, so the output is the page with that object.
  const RenderPaperRecord& out = Record()->outputPaper;
  EXPECT_EQ(IdOf(out.paperObject), 262);
  EXPECT_EQ(out.width, page.width);
  EXPECT_EQ(out.height, page.height);
  EXPECT_STREQ(out.keyword, "QVCPostcard");
  EXPECT_FALSE(out.rotated);
}

TEST_F(PageSetUpTest, AQuarterTurnExchangesTheOutputsWidthAndHeight) {
  Model().options["PaperSize"] = "Odd";
  Model().values[7] = 2;
  ASSERT_TRUE(SetUpPagePaper(Record()));
  const RenderPaperRecord& page = Record()->pagePaper;
  const RenderPaperRecord& out = Record()->outputPaper;
  EXPECT_EQ(IdOf(page.paperObject), 262);  // not a QVC paper: the custom object is attached
  // The custom object has no flag word: the output takes the default paper's object, the page
  // (smaller than A4) unchanged.
  EXPECT_EQ(IdOf(out.paperObject), 9);
  EXPECT_TRUE(out.defaultPaper);
  EXPECT_TRUE(out.rotated);
  EXPECT_EQ(out.width, page.height);
  EXPECT_EQ(out.height, page.width);
  EXPECT_EQ(out.imageable[0], page.imageable[1]);
  EXPECT_EQ(out.imageable[1], page.width - page.imageable[2]);
  EXPECT_EQ(out.imageable[2], page.imageable[3]);
  EXPECT_EQ(out.imageable[3], page.width - page.imageable[0]);
}

TEST_F(PageSetUpTest, WithoutADimensionTheDefaultPaperGivesThePage) {
  for (const char* keyword : {"Letter", "SpecifySize"}) {
    SCOPED_TRACE(keyword);
    if (std::string(keyword) == "Letter") {
      Model().options["PaperSize"] = "Letter";  // listed, but the model gives no dimension
    } else {
      // A custom size not yet given: the model answers 0 x 0 and a printable area of no meaning.
      // That is no dimension either, not a page of no size.
      Model().AddOptions("PaperSize", {{"SpecifySize", "256"}});
      Paper("SpecifySize", "0 0", "-4233 4233 -2147382048 2147382048");
      Model().options["PaperSize"] = "SpecifySize";
      Record()->pagePaper.formName[0] = 0;  // a record is set up once: start from a clear page
    }
    ASSERT_TRUE(SetUpPagePaper(Record()));
    const RenderPaperRecord& page = Record()->pagePaper;
    EXPECT_EQ(IdOf(page.paperObject), 9);  // no default option: 9, "A4"
    EXPECT_STREQ(page.keyword, "A4");
    EXPECT_TRUE(page.defaultPaper);
    EXPECT_EQ(page.width, TenthMmToInternalUnits(2100));
    EXPECT_EQ(page.height, TenthMmToInternalUnits(2970));
    EXPECT_EQ(page.imageable[0], TenthMmToInternalUnits(42));
    EXPECT_EQ(page.imageable[2], TenthMmToInternalUnits(2100 - 42));
    EXPECT_EQ(std::u16string(page.formName), u"A4");
  }
}

TEST_F(PageSetUpTest, AnOutputPaperSizeOfItsOwnGivesTheOutput) {
  Model().options["PaperSize"] = "QVCPostcard";
  Model().options["OutputPaperSize"] = "A4";
  ASSERT_TRUE(SetUpPagePaper(Record()));
  const RenderPaperRecord& out = Record()->outputPaper;
  EXPECT_EQ(IdOf(out.paperObject), 9);
  EXPECT_EQ(out.width, MicronsToInternalUnits(210000));
  EXPECT_EQ(out.imageable[0], TenthMmToInternalUnits(42));
  EXPECT_STREQ(out.keyword, "A4");

  // Attribute 262 = 267 leaves the output paper size aside.
  ResetRecord();
  RenderPdev* record = Record();
  auto* data = static_cast<DeviceDataRecord*>(GlobalAlloc(GPTR, sizeof(DeviceDataRecord)));
  ASSERT_EQ(DddOpenFilePair(u"C:\\qvdata\\qvsample.ddd", &data->main, &data->companion), 0);
  record->deviceData = data;
  record->tag = record->tailTag = kRenderPdevTag;
  Model().values[262] = 267;
  ASSERT_TRUE(SetUpPagePaper(record));
  EXPECT_EQ(IdOf(record->outputPaper.paperObject), 262);
}

TEST_F(PageSetUpTest, APageLargerThanTheDefaultPaperTakesTheDefaultPapersRecord) {
  Paper("Odd", "300000 420000", "415000 5000 295000 5000");  // beyond A4 both ways
  Model().options["PaperSize"] = "Odd";
  ASSERT_TRUE(SetUpPagePaper(Record()));
  const RenderPaperRecord& out = Record()->outputPaper;
  EXPECT_EQ(IdOf(Record()->pagePaper.paperObject), 262);
  EXPECT_EQ(IdOf(out.paperObject), 9);
  EXPECT_EQ(out.width, TenthMmToInternalUnits(2100));
  EXPECT_EQ(out.imageable[0], TenthMmToInternalUnits(42));
  EXPECT_STREQ(out.keyword, "A4");
}

TEST_F(PageSetUpTest, GdiInfoFollowsTheAttributesOfMarginsColourAndScale) {
  Model().options["PaperSize"] = "A4";  // 210 x 297 mm, 4.2 mm margins from its imageable area
  ASSERT_TRUE(SetUpPagePaper(Record()));
  const RenderUserMargins margins{9, 9, 100, 200, 300, 400};  // left, right, top, bottom
  struct Case {
    const char* name;
    std::map<DWORD, LONG> values;
    bool withMargins;
    LONG offsetX, offsetY;
    ULONG horzRes, bits, colours, format, horzSizeMm, logPixels;
  } cases[] = {
      {"plain", {{20, 600}}, false, 99, 99, 4762, 1, 2, 0, 202, 600},
      {"borderless 383", {{20, 600}, {383, 1}}, false, 0, 0, 4961, 1, 2, 0, 210, 600},
      {"borderless 473", {{20, 600}, {473, 1}}, true, 0, 0, 4961, 1, 2, 0, 210, 600},
      {"margins portrait", {{20, 600}, {387, 1}, {7, 1}}, true, 236, 709, 4252, 1, 2, 0, 180, 600},
      {"margins turned", {{20, 600}, {387, 1}, {7, 2}}, true, 945, 236, 3307, 1, 2, 0, 140, 600},
      {"margins not filled", {{20, 600}, {387, 1}, {7, 1}}, false, 99, 99, 4762, 1, 2, 0, 202, 600},
      {"colour", {{20, 600}, {15, 2}}, false, 99, 99, 4762, 24, 16, 2, 202, 600},
      {"true colour", {{20, 600}, {15, 2}, {464, 1}, {270, 1}}, false, 99, 99, 4762, 24, 0xFFFFFF, 0, 202, 600},
      {"scale 50", {{20, 600}, {6, 0x10}, {11, 50}}, false, 99, 99, 4762, 1, 2, 0, 403, 300},
      {"scale 0", {{20, 600}, {6, 0x10}, {11, 0}}, false, 99, 99, 4762, 1, 2, 0, 202, 600},
      {"scale -5", {{20, 600}, {6, 0x10}, {11, -5}}, false, 99, 99, 4762, 1, 2, 0, 202, 600},
      {"scale without DM_SCALE", {{20, 600}, {11, 50}}, false, 99, 99, 4762, 1, 2, 0, 202, 600},
      {"no resolution", {{20, 0}}, false, 0, 0, 0, 1, 2, 0, 202, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model().values = c.values;
    const DWORD scale = (c.values.count(6) && c.values.count(11)) ? c.values.at(11) : 100;
    Record()->logicalDpi = LogicalResolution(c.values.at(20), static_cast<LONG>(scale));
    GDIINFO gdi{};
    ASSERT_TRUE(FillGdiInfo(Record(), c.withMargins ? &margins : nullptr, sizeof gdi, &gdi));
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.offsetX);
    EXPECT_EQ(gdi.ptlPhysOffset.y, c.offsetY);
    EXPECT_EQ(gdi.ulHorzRes, c.horzRes);
    EXPECT_EQ(gdi.cBitsPixel, c.bits);
    EXPECT_EQ(gdi.ulNumColors, c.colours);
    EXPECT_EQ(gdi.ulHTOutputFormat, c.format);
    EXPECT_EQ(gdi.ulHorzSize, c.horzSizeMm);
    EXPECT_EQ(gdi.ulLogPixelsX, c.logPixels);
  }
}

TEST_F(PageSetUpTest, PaperRecordsOfTheSampleDeviceData) {
  auto* data = static_cast<DeviceDataRecord*>(Record()->deviceData);
  struct Case {
    WORD id;
    WORD status;
    bool range;
    bool flagged;
  } cases[] = {{9, 0, false, true}, {262, 0, true, false}, {43, 0, false, true}, {555, 2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DddObject* paper = nullptr;
    ASSERT_EQ(DddFindPaperById(&data->main, &data->companion, c.id, &paper), c.status);
    if (c.status != 0) {
      EXPECT_EQ(paper, nullptr);
      continue;
    }
    EXPECT_EQ(IsPaperSizeRange(paper), c.range);
    EXPECT_EQ(IsPaperFlagSet(paper), c.flagged);
    DddFreeObject(&paper, kDddOwnType);
  }
  DddObject* paper = nullptr;
  EXPECT_EQ(DddFindPaperById(&data->main, &data->companion, 0, &paper), 1);
  ASSERT_EQ(DddFindPaperById(&data->main, &data->companion, 262, &paper), 0);
  EXPECT_EQ(IsSizeWithinPaperRange(paper, 900, 1480), 1);
  EXPECT_EQ(IsSizeWithinPaperRange(paper, 2970, 4318), 1);
  EXPECT_EQ(IsSizeWithinPaperRange(paper, 899, 1480), 0);
  EXPECT_EQ(IsSizeWithinPaperRange(paper, 0, 0), 0);
  EXPECT_EQ(IsSizeWithinPaperRange(paper, 65535, 65535), 0);
  EXPECT_EQ(IsSizeBeyondPaperMin(paper, 900, 1480), 0);
  EXPECT_EQ(IsSizeBeyondPaperMin(paper, 901, 1480), 1);
  RenderPaperRecord filled{};
  ASSERT_EQ(FillPaperInfoFromRecord(paper, &filled, 1), 1);
  EXPECT_EQ(filled.width, TenthMmToInternalUnits(2970));
  EXPECT_EQ(filled.imageable[0], 0);
  EXPECT_EQ(filled.imageable[2], filled.width);
  EXPECT_EQ(std::u16string(filled.formName), u"Custom size");
  EXPECT_EQ(FillPaperInfoFromRecord(nullptr, &filled, 0), 0);
  DddFreeObject(&paper, kDddOwnType);
}

// Papers of our own for the sizes an application asks for: a fixed A4 with uneven margins (50 left,
// 40 top, 30 right, 20 bottom) that prints all of it, a range from 220 x 220 to 300 x 300 mm that
// prints at most 215 x 250 mm within 5 mm margins, and the custom range. A printer with the
// spooler's forms stands behind the record.
constexpr char kFitPapers[] = R"(first-name "Fit"
second-name "Fit papers"
version "QV:1.0.12"
format 8192
size 1 2100 2970 2100 2970
size 2 50 40 30 20
size 3 2020 2910 2020 2910
size 4 2200 2200 3000 3000
size 5 50 50 50 50
size 6 100 100 2150 2500
size 7 900 1480 2970 4318
size 8 42 42 42 42
size 9 42 42 2886 4234
paper 9 "A4" a=1 b=2 c=3 flags=0x0009
paper 300 "Wide" a=4 b=5 c=6 flags=0x0001
paper 262 "Custom size" a=7 b=8 c=9
)";

class BestFitTest : public PageSetUpTest {
 protected:
  void SetUp() override {
    PageSetUpTest::SetUp();
    if (HasFatalFailure()) return;
    std::istringstream source(kFitPapers);
    ddd::writer::ParsePairSource(source).WriteFiles(machine().Root() / "drive_c/qvdata/fit.ddd");

    const auto folder = machine().Root() / "drivers" / "office";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "office.gpd") << "*GPD";
    ASSERT_EQ(spooler::InstallPrinter({u"Office", u"QV Office", folder, spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
    ASSERT_NE(FreshRecord(), nullptr);
    // The current paper has no dimension of its own: the size comes from elsewhere.
    Model().options["PaperSize"] = "Unsized";
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    PageSetUpTest::TearDown();
  }
  // A record as the enable's first steps leave it, over the fit papers; what the last one held is
  // freed. Null when the pair does not open.
  RenderPdev* FreshRecord() {
    ResetRecord();
    RenderPdev* record = Record();
    if (!record) return nullptr;
    record->printer = printer_;
    auto* data = static_cast<DeviceDataRecord*>(GlobalAlloc(GPTR, sizeof(DeviceDataRecord)));
    if (!data) return nullptr;
    record->deviceData = data;
    const WORD status = DddOpenFilePair(u"C:\\qvdata\\fit.ddd", &data->main, &data->companion);
    EXPECT_EQ(status, 0) << "the fit papers do not open";
    if (status != 0) return nullptr;
    record->tag = record->tailTag = kRenderPdevTag;
    return record;
  }
  HANDLE printer_ = nullptr;
};

TEST_F(BestFitTest, ARequestedSizeTakesItsBestFitCentredWhereThePaperPrintsLessAndThenTheCustomObject) {
  struct Case {
    const char* name;
    LONG width, height, step;
    LONG left, top, right, bottom;
  } cases[] = {
      // 215 mm printed of 240.1: centred, the odd tenth to the left; 250 + 2 x 5 mm fill 260 mm.
      {"centred across", 2401, 2600, 0, 126, 50, 125, 50},
      {"centred both ways", 2401, 2630, 0, 126, 65, 125, 65},
      // An alignment step of 10 mm: the remainders of the size go to the right and bottom margins.
      {"aligned", 2401, 2630, 100, 126, 65, 126, 95},
      {"step of one", 2401, 2630, 1, 126, 65, 125, 65},
      // Within what the paper prints: its own margins.
      {"own margins", 2200, 2550, 0, 50, 50, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderPdev* record = FreshRecord();
    ASSERT_NE(record, nullptr);
    record->pageGeometry.alignmentStep = c.step;
    Model().values = {{6, 0x4 | 0x8}, {10, c.width}, {9, c.height}};
    ASSERT_TRUE(SetUpPagePaper(record));
    const RenderPaperRecord& page = record->pagePaper;
    EXPECT_EQ(page.width, TenthMmToInternalUnits(c.width));
    EXPECT_EQ(page.height, TenthMmToInternalUnits(c.height));
    EXPECT_EQ(page.imageable[0], TenthMmToInternalUnits(c.left));
    EXPECT_EQ(page.imageable[1], TenthMmToInternalUnits(c.top));
    EXPECT_EQ(page.imageable[2], TenthMmToInternalUnits(c.width - c.right));
    EXPECT_EQ(page.imageable[3], TenthMmToInternalUnits(c.height - c.bottom));
    // The page of a requested size is a custom one: the custom object is attached, not the fit.
    EXPECT_EQ(IdOf(page.paperObject), 262);
  }
}

TEST_F(BestFitTest, AFormOrAFormPositionGivesThePageItsBestFit) {
  // The form A4 by the DEVMODE's form name, or the spooler's form at the DEVMODE's paper number;
  // either way the fixed A4 object with its own margins, and the set-up ends there.
  FORM_INFO_1W* a4 = nullptr;
  DWORD position = 0;
  for (DWORD p = 1; p < 200 && !position; ++p) {
    if (GetFormByPosition(printer_, p, &a4) != kFormFound) break;
    if (std::u16string(a4->pName) == u"A4") position = p;
    GlobalFree(a4);
  }
  ASSERT_NE(position, 0u);
  struct Case {
    const char* name;
    std::map<DWORD, LONG> values;
    std::u16string formName;
  } cases[] = {
      {"form name", {{6, 0x10000}}, u"A4"},
      {"form position", {{6, 0x2}, {8, static_cast<LONG>(position)}}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderPdev* record = FreshRecord();
    ASSERT_NE(record, nullptr);
    Model().values = c.values;
    Model().texts.clear();
    if (!c.formName.empty()) Model().texts[19] = c.formName;
    ASSERT_TRUE(SetUpPagePaper(record));
    const RenderPaperRecord& page = record->pagePaper;
    EXPECT_EQ(std::u16string(page.formName), u"A4");
    EXPECT_EQ(IdOf(page.paperObject), 9);
    EXPECT_EQ(page.width, TenthMmToInternalUnits(2100));
    EXPECT_EQ(page.imageable[0], TenthMmToInternalUnits(50));
    EXPECT_EQ(page.imageable[1], TenthMmToInternalUnits(40));
    EXPECT_EQ(page.imageable[2], TenthMmToInternalUnits(2100 - 30));
    EXPECT_EQ(page.imageable[3], TenthMmToInternalUnits(2970 - 20));
  }
}

TEST_F(BestFitTest, AListedPaperWithASpoolerFormTakesItsDimensionAndTheObjectsMargins) {
  Model().options["PaperSize"] = "A4";
  Model().optionKeywords[{"PaperSize", "A4", "FormType"}] = "1";
  Model().optionKeywords[{"PaperSize", "A4", "FormName"}] = "A4";
  for (LONG borderless : {0, 1}) {
    SCOPED_TRACE(borderless);
    RenderPdev* record = FreshRecord();
    ASSERT_NE(record, nullptr);
    Model().values = {{383, borderless}};
    ASSERT_TRUE(SetUpPagePaper(record));
    const RenderPaperRecord& page = record->pagePaper;
    EXPECT_EQ(IdOf(page.paperObject), 9);
    const LONG width = MicronsToInternalUnits(210000);
    EXPECT_EQ(page.width, width);
    EXPECT_EQ(page.imageable[0], borderless ? 0 : TenthMmToInternalUnits(50));
    EXPECT_EQ(page.imageable[2], borderless ? width : width - (TenthMmToInternalUnits(2100) - TenthMmToInternalUnits(2070)));
    // GDIINFO takes the spooler form's size and the object's margins.
    GDIINFO gdi{};
    Model().values[20] = 600;
    ASSERT_TRUE(FillGdiInfo(record, nullptr, sizeof gdi, &gdi));
    EXPECT_EQ(gdi.szlPhysSize.cx, 4961);
    EXPECT_EQ(gdi.ptlPhysOffset.x, borderless ? 0 : RoundMulDiv(50, 600, 254));
  }
}

}  // namespace
}  // namespace qv::test
