#include "platform/gdi/printer_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/clipping.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/gdi/text_out.h"
#include "platform/testing/machine_fixture.h"

namespace {

// What the fake driver saw of the last drawing call's objects (they live only during the call).
struct Seen {
  std::vector<std::string> calls;
  ROP4 rop = 0;
  ULONG solid = 0;
  BYTE complexity = 0xFF;
  RECTL bounds{};
  std::vector<RECTL> rects;
  BOOL pastEnd = TRUE;
  ULONG pastEndCount = 99;
  std::size_t clipFigures = 0;
  MIX mix = 0;
  FLONG pathFlags = 0;
  std::vector<PATHDATA> records;
  std::vector<std::vector<POINTFIX>> recordPoints;
  ULONG realizeCount = 0;
  ULONG hatch = 0;
  std::vector<ULONG> brushTable;
  SIZEL patternSize{};
  ULONG patternFormat = 0;
  bool realized = false;
  // Text.
  ULONG glyphs = 0;
  FLONG accel = 0;
  bool pgpSet = false;
  std::vector<GLYPHPOS> positions;
  std::vector<ULONG> batches;
  FLONG fontType = 0;
  FWORD unitsPerEm = 0;
  SIZEL hBits{};
  FLONG hOutlineLastFlags = 0;
  // Blits.
  ULONG sourceFormat = 0;
  LONG sourceDelta = 0;
  ULONG xlateFlags = 0;
  ULONG xlateEntries = 0;
  std::map<ULONG, ULONG> translated;
};
Seen g_seen;
bool g_refuseRealize = false;

void SeeClip(CLIPOBJ* co) {
  g_seen.complexity = co->iDComplexity;
  g_seen.bounds = co->rclBounds;
  g_seen.rects.clear();
  CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  // Three rectangles at a time, so that long lists come in several answers.
  struct {
    ULONG c;
    RECTL arcl[3];
  } batch;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(co, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c; ++i) g_seen.rects.push_back(batch.arcl[i]);
  } while (more);
  g_seen.pastEnd = CLIPOBJ_bEnum(co, sizeof batch, reinterpret_cast<ULONG*>(&batch));
  g_seen.pastEndCount = batch.c;
  // The clip as a path: one closed figure a rectangle, the driver's to delete.
  g_seen.clipFigures = 0;
  if (PATHOBJ* outline = CLIPOBJ_ppoGetPath(co)) {
    PATHDATA pd;
    PATHOBJ_vEnumStart(outline);
    BOOL more;
    do {
      more = PATHOBJ_bEnum(outline, &pd);
      if (pd.flags & PD_CLOSEFIGURE) ++g_seen.clipFigures;
    } while (more);
    EngDeletePath(outline);
  }
}

void SeePath(PATHOBJ* po) {
  g_seen.pathFlags = po->fl;
  g_seen.records.clear();
  g_seen.recordPoints.clear();
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    g_seen.records.push_back(pd);
    g_seen.recordPoints.emplace_back(pd.pptfx, pd.pptfx + pd.count);
  } while (more);
}

void SeeBrush(BRUSHOBJ* bo) {
  g_seen.solid = bo->iSolidColor;
  g_seen.realized = BRUSHOBJ_pvGetRbrush(bo) != nullptr;
}

BOOL FakeBitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* co, XLATEOBJ* xo, RECTL*, POINTL*, POINTL*, BRUSHOBJ* bo,
                POINTL*, ROP4 rop) {
  g_seen.rop = rop;
  if (bo) g_seen.solid = bo->iSolidColor;
  if (src) {
    g_seen.sourceFormat = src->iBitmapFormat;
    g_seen.sourceDelta = src->lDelta;
  }
  if (xo) {
    g_seen.xlateFlags = xo->flXlate;
    g_seen.xlateEntries = xo->cEntries;
  }
  SeeClip(co);
  return TRUE;
}

BOOL FakeStretchBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* co, XLATEOBJ* xo, COLORADJUSTMENT*, POINTL*, RECTL*,
                    RECTL*, POINTL*, ULONG) {
  g_seen.sourceFormat = src->iBitmapFormat;
  g_seen.sourceDelta = src->lDelta;
  g_seen.xlateFlags = xo->flXlate;
  for (ULONG c : {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u, 0x123456u}) g_seen.translated[c] = XLATEOBJ_iXlate(xo, c);
  SeeClip(co);
  return TRUE;
}

BOOL FakeStrokeAndFillPath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ* fill, POINTL*,
                           MIX mix, FLONG) {
  g_seen.mix = mix;
  SeePath(po);
  SeeClip(co);
  SeeBrush(fill);
  return TRUE;
}

BOOL FakeFillPath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, BRUSHOBJ* bo, POINTL*, MIX mix, FLONG) {
  g_seen.mix = mix;
  SeePath(po);
  SeeClip(co);
  SeeBrush(bo);
  return TRUE;
}

BOOL FakeRealizeBrush(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xo, ULONG hatch) {
  ++g_seen.realizeCount;
  g_seen.hatch = hatch;
  g_seen.patternSize = pattern->sizlBitmap;
  g_seen.patternFormat = pattern->iBitmapFormat;
  g_seen.brushTable.assign(xo->pulXlate, xo->pulXlate + xo->cEntries);
  if (!BRUSHOBJ_pvAllocRbrush(bo, 16)) return FALSE;
  return g_refuseRealize ? FALSE : TRUE;
}

BOOL FakeTextOut(SURFOBJ*, STROBJ* so, FONTOBJ* fo, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  g_seen.glyphs = so->cGlyphs;
  g_seen.accel = so->flAccel;
  g_seen.pgpSet = so->pgp != nullptr;
  g_seen.positions.clear();
  g_seen.batches.clear();
  STROBJ_vEnumStart(so);
  ULONG count = 0;
  GLYPHPOS* batch = nullptr;
  BOOL more;
  do {
    more = STROBJ_bEnum(so, &count, &batch);
    g_seen.batches.push_back(count);
    g_seen.positions.insert(g_seen.positions.end(), batch, batch + count);
  } while (more);
  g_seen.pastEnd = STROBJ_bEnum(so, &count, &batch);
  g_seen.pastEndCount = count;
  g_seen.fontType = fo->flFontType;
  if (IFIMETRICS* ifi = FONTOBJ_pifi(fo)) g_seen.unitsPerEm = ifi->fwdUnitsPerEm;
  HGLYPH first = g_seen.positions.empty() ? 0 : g_seen.positions[0].hg;
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &first, reinterpret_cast<PVOID*>(&data)) == 1)
    g_seen.hBits = data->gdf.pgb->sizlBitmap;
  if (FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &first, reinterpret_cast<PVOID*>(&data)) == 1) {
    SeePath(data->gdf.ppo);
    g_seen.hOutlineLastFlags = g_seen.records.back().flags;
  }
  return TRUE;
}

// A printer device of 600 dpi whose driver hooks what `table` holds; it records each call's label.
class FakeDevice final : public qv::gdi::PrinterDevice {
 public:
  static inline std::map<ULONG, PFN> table;
  static inline ULONG palette = PAL_BGR;
  FakeDevice() {
    surface_.hsurf = 0x77;
    surface_.iType = STYPE_DEVICE;
    surface_.iBitmapFormat = BMF_24BPP;
    surface_.sizlBitmap = SIZEL{4960, 7016};
  }
  int StartDoc(const DOCINFOW&) override { return 1; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  int EndDoc() override { return 1; }
  int AbortDoc() override { return 1; }
  int Escape(int, int, LPCSTR, int, LPSTR) override { return 0; }
  bool Reset(const DEVMODEW*) override { return true; }
  void Close() override {}
  std::optional<int> DeviceCaps(int index) const override {
    if (index == LOGPIXELSX || index == LOGPIXELSY) return 600;
    return std::nullopt;
  }
  SURFOBJ* DeviceSurface() override { return &surface_; }
  PFN Route(ULONG index, FLONG, const char* label) override {
    auto it = table.find(index);
    g_seen.calls.push_back(std::string(label) + (it != table.end() ? " -> plug-in" : " -> core"));
    return it != table.end() ? it->second : nullptr;
  }
  ULONG PaletteFormat() const override { return palette; }
  SIZE PrintableSize() const override { return SIZE{4800, 6800}; }

 private:
  SURFOBJ surface_{};
};

std::shared_ptr<qv::gdi::PrinterDevice> MakeFake(LPCWSTR, const DEVMODEW*) { return std::make_shared<FakeDevice>(); }

class PrinterDrawingTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::gdi::SetPrinterDeviceMaker(&MakeFake);
    FakeDevice::table = {{INDEX_DrvBitBlt, reinterpret_cast<PFN>(&FakeBitBlt)},
                         {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&FakeStretchBlt)},
                         {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(&FakeStrokeAndFillPath)},
                         {INDEX_DrvFillPath, reinterpret_cast<PFN>(&FakeFillPath)},
                         {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&FakeRealizeBrush)},
                         {INDEX_DrvTextOut, reinterpret_cast<PFN>(&FakeTextOut)}};
    FakeDevice::palette = PAL_BGR;
    g_seen = Seen{};
    g_refuseRealize = false;
    objects_ = qv::gdi::LiveDrawObjectCount();
    dc_ = CreateDCW(u"WINSPOOL", u"Fake", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), objects_);
    qv::gdi::SetPrinterDeviceMaker(nullptr);
    MachineTest::TearDown();
  }
  BOOL FillRed(const RECT& r) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    BOOL done = FillRect(dc_, &r, red);
    DeleteObject(red);
    return done;
  }
  HDC dc_ = nullptr;
  std::size_t objects_ = 0;
};

std::vector<RECT> RegionRects(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  GetRegionData(region, size, data);
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

bool Same(const std::vector<RECTL>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(RECT)) != 0) return false;
  return true;
}

TEST_F(PrinterDrawingTest, FillRectIsAPatternBlitWhoseClipFollowsTheDc) {
  const RECT area{100, 100, 600, 400};
  ASSERT_TRUE(FillRed(area));
  EXPECT_EQ(g_seen.rop, 0xF0F0u);
  EXPECT_EQ(g_seen.solid, 0x00FF0000u);
  EXPECT_EQ(g_seen.complexity, DC_TRIVIAL);
  EXPECT_EQ(g_seen.calls.back(), "DrvBitBlt rop=0xF0F0 rect=100,100,600,400 brush=solid:0x00FF0000 clip=DC_TRIVIAL -> plug-in");

  ASSERT_NE(IntersectClipRect(dc_, 200, 150, 500, 300), RGN_ERROR);
  ASSERT_TRUE(FillRed(area));
  EXPECT_EQ(g_seen.complexity, DC_RECT);
  const RECT clip{200, 150, 500, 300};
  EXPECT_EQ(std::memcmp(&g_seen.bounds, &clip, sizeof(RECT)), 0);

  HRGN ellipse = CreateEllipticRgn(120, 110, 580, 390);
  ASSERT_NE(ExtSelectClipRgn(dc_, ellipse, RGN_COPY), RGN_ERROR);
  ASSERT_TRUE(FillRed(area));
  EXPECT_EQ(g_seen.complexity, DC_COMPLEX);
  EXPECT_GT(g_seen.rects.size(), 10u);
  EXPECT_TRUE(Same(g_seen.rects, RegionRects(ellipse)));
  EXPECT_EQ(g_seen.clipFigures, g_seen.rects.size());
  // Enumeration past the end answers FALSE with no rectangle.
  EXPECT_FALSE(g_seen.pastEnd);
  EXPECT_EQ(g_seen.pastEndCount, 0u);
  DeleteObject(ellipse);

  // Drawing wholly outside the clip reaches no driver.
  const std::size_t before = g_seen.calls.size();
  ASSERT_TRUE(FillRed(RECT{3000, 3000, 3100, 3100}));
  EXPECT_EQ(g_seen.calls.size(), before);
}

TEST_F(PrinterDrawingTest, TheDeviceBrushColourFollowsThePaletteFormat) {
  struct Case {
    ULONG palette;
    COLORREF colour;
    ULONG solid;
  } cases[] = {{PAL_BGR, RGB(255, 0, 0), 0x00FF0000}, {PAL_BGR, RGB(1, 2, 3), 0x00010203},
               {PAL_RGB, RGB(255, 0, 0), 0x000000FF}, {PAL_RGB, RGB(1, 2, 3), 0x00030201}};
  for (const Case& c : cases) {
    DeleteDC(dc_);
    FakeDevice::palette = c.palette;
    dc_ = CreateDCW(u"WINSPOOL", u"Fake", nullptr, nullptr);
    HBRUSH brush = CreateSolidBrush(c.colour);
    RECT r{0, 0, 10, 10};
    ASSERT_TRUE(FillRect(dc_, &r, brush));
    EXPECT_EQ(g_seen.solid, c.solid) << c.palette;
    DeleteObject(brush);
  }
}

TEST_F(PrinterDrawingTest, AnEllipseIsOneBezierFigureAndHatchesAreRealisedOnce) {
  ASSERT_TRUE(Ellipse(dc_, 100, 100, 500, 300));
  EXPECT_TRUE(g_seen.pathFlags & PO_ELLIPSE);
  EXPECT_TRUE(g_seen.pathFlags & PO_BEZIERS);
  ASSERT_EQ(g_seen.records.size(), 1u);
  EXPECT_EQ(g_seen.records[0].count, 13u);
  EXPECT_EQ(g_seen.records[0].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS);
  // 28.4 device units: the figure starts at the right end of the middle line.
  EXPECT_EQ(g_seen.recordPoints[0][0].x, 499 * 16);
  EXPECT_EQ(g_seen.recordPoints[0][0].y, 199 * 16 + 8);

  HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(dc_, cross);
  SetBkMode(dc_, TRANSPARENT);
  SetBkColor(dc_, RGB(255, 255, 0));
  const POINT triangle[] = {{100, 100}, {400, 120}, {250, 300}};
  g_seen.realizeCount = 0;
  ASSERT_TRUE(Polygon(dc_, triangle, 3));
  EXPECT_EQ(g_seen.mix >> 8, static_cast<MIX>(R2_NOP));
  EXPECT_EQ(g_seen.mix & 0xFF, static_cast<MIX>(R2_COPYPEN));
  EXPECT_EQ(g_seen.solid, 0xFFFFFFFFu);
  EXPECT_TRUE(g_seen.realized);
  EXPECT_EQ(g_seen.realizeCount, 1u);
  EXPECT_EQ(g_seen.hatch, 4u);
  EXPECT_EQ(g_seen.patternFormat, BMF_1BPP);
  EXPECT_EQ(g_seen.patternSize.cx, 8);
  EXPECT_EQ(g_seen.brushTable, (std::vector<ULONG>{0x00FFFF00, 0x000000FF}));  // background, hatch colour
  // The same brush on the same surface with the same colours is realised once.
  ASSERT_TRUE(Polygon(dc_, triangle, 3));
  EXPECT_EQ(g_seen.realizeCount, 1u);
  EXPECT_TRUE(g_seen.realized);
  SetBkMode(dc_, OPAQUE);
  ASSERT_TRUE(Polygon(dc_, triangle, 3));
  EXPECT_EQ(g_seen.mix, static_cast<MIX>(R2_COPYPEN | (R2_COPYPEN << 8)));
  SelectObject(dc_, old);
  DeleteObject(cross);

  // A refused realisation keeps nothing: the next call asks again.
  g_refuseRealize = true;
  HBRUSH diag = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  old = SelectObject(dc_, diag);
  g_seen.realizeCount = 0;
  ASSERT_TRUE(Polygon(dc_, triangle, 3));
  EXPECT_FALSE(g_seen.realized);
  ASSERT_TRUE(Polygon(dc_, triangle, 3));
  EXPECT_EQ(g_seen.realizeCount, 2u);
  SelectObject(dc_, old);
  DeleteObject(diag);
}

TEST_F(PrinterDrawingTest, AMonochromePatternMapsZeroToTheTextColour) {
  const BYTE rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pattern = CreatePatternBrush(bits);
  HGDIOBJ old = SelectObject(dc_, pattern);
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkColor(dc_, RGB(0, 0, 255));
  SelectObject(dc_, GetStockObject(NULL_PEN));
  const POINT square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  ASSERT_TRUE(Polygon(dc_, square, 4));
  EXPECT_GE(g_seen.hatch, HS_DDI_MAX);
  EXPECT_EQ(g_seen.brushTable, (std::vector<ULONG>{0x00FF0000, 0x000000FF}));
  SelectObject(dc_, old);
  DeleteObject(pattern);
  DeleteObject(bits);
}

LOGFONTW Arial(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
  return lf;
}

TEST_F(PrinterDrawingTest, TextComesAsGlyphIndicesOnTheBaselineWithTheFacesMetrics) {
  const LOGFONTW twelvePoints = Arial(-100);  // at 600 dpi
  HFONT font = CreateFontIndirectW(&twelvePoints);
  HGDIOBJ old = SelectObject(dc_, font);
  ASSERT_TRUE(TextOutW(dc_, 300, 400, u"Hi", 2));
  EXPECT_EQ(g_seen.glyphs, 2u);
  EXPECT_TRUE(g_seen.accel & SO_HORIZONTAL);
  EXPECT_TRUE(g_seen.pgpSet);
  ASSERT_EQ(g_seen.positions.size(), 2u);
  INT advanceOfH = 0;
  ASSERT_TRUE(GetCharWidth32W(dc_, u'H', u'H', &advanceOfH));
  EXPECT_EQ(g_seen.positions[0].ptl.x, 300);
  EXPECT_EQ(g_seen.positions[1].ptl.x, 300 + advanceOfH);
  EXPECT_EQ(g_seen.positions[1].ptl.y, g_seen.positions[0].ptl.y);
  WORD indexes[2] = {};
  ASSERT_EQ(GetGlyphIndicesW(dc_, u"Hi", 2, indexes, 0), 2u);
  EXPECT_EQ(g_seen.positions[0].hg, indexes[0]);
  EXPECT_EQ(g_seen.positions[1].hg, indexes[1]);
  EXPECT_EQ(g_seen.fontType & FO_TYPE_TRUETYPE, FO_TYPE_TRUETYPE);
  EXPECT_EQ(g_seen.unitsPerEm, 2048);
  // "H" stands as tall as the face's cap height, within a pixel; its outline's figures are closed.
  auto realised = qv::gdi::Realise(qv::gdi::FontRequest{twelvePoints, -100});
  const double capHeight = realised->Units().capHeight * 100.0 / realised->Units().unitsPerEm;
  EXPECT_NEAR(g_seen.hBits.cy, capHeight, 1.0);
  EXPECT_TRUE(g_seen.hOutlineLastFlags & PD_CLOSEFIGURE);
  EXPECT_NE(g_seen.calls.back().find("DrvTextOut glyphs=2 font=truetype:Arial:100 clip="), std::string::npos);

  // A long string comes in batches of 64 without pgp; enumeration past the end gives nothing.
  std::u16string hundred(100, u'x');
  ASSERT_TRUE(TextOutW(dc_, 0, 200, hundred.c_str(), 100));
  EXPECT_FALSE(g_seen.pgpSet);
  EXPECT_EQ(g_seen.batches, (std::vector<ULONG>{64, 36}));
  EXPECT_EQ(g_seen.positions.size(), 100u);
  EXPECT_FALSE(g_seen.pastEnd);
  EXPECT_EQ(g_seen.pastEndCount, 0u);
  SelectObject(dc_, old);
  DeleteObject(font);
}

TEST_F(PrinterDrawingTest, DibsStretchWithTheirFormatAndTranslation) {
  // 2 x 2 at 24 bits, bottom-up: rows of 8 bytes.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  ASSERT_EQ(StretchDIBits(dc_, 10, 10, 100, 100, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_NE(g_seen.calls.back().find("DrvStretchBlt"), std::string::npos);
  EXPECT_EQ(g_seen.sourceFormat, BMF_24BPP);
  EXPECT_EQ(g_seen.sourceDelta, -8);
  EXPECT_EQ(g_seen.translated[0xFF], 0xFFu);
  EXPECT_EQ(g_seen.translated[0xFF00], 0xFF00u);
  EXPECT_EQ(g_seen.translated[0xFF0000], 0xFF0000u);
  EXPECT_EQ(g_seen.translated[0xFF000000], 0u);

  // The same DIB at its own size is a DrvBitBlt; an 8-bit one brings its table of 256 entries.
  std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* eight = reinterpret_cast<BITMAPINFO*>(packed.data());
  eight->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -4, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  const BYTE indexes[16] = {};
  ASSERT_EQ(StretchDIBits(dc_, 0, 0, 4, 4, 0, 0, 4, 4, indexes, eight, DIB_RGB_COLORS, SRCCOPY), 4);
  EXPECT_NE(g_seen.calls.back().find("DrvBitBlt rop=0xCCCC"), std::string::npos);
  EXPECT_EQ(g_seen.xlateFlags, XO_TABLE);
  EXPECT_EQ(g_seen.xlateEntries, 256u);
  EXPECT_EQ(g_seen.sourceDelta, 4);

  // A header whose image size is short of its rows is refused before any call.
  const std::size_t calls = g_seen.calls.size();
  info.bmiHeader.biSizeImage = 4;
  SetLastError(0);
  EXPECT_EQ(StretchDIBits(dc_, 10, 10, 100, 100, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(g_seen.calls.size(), calls);
}

TEST_F(PrinterDrawingTest, UnhookedCallsGoToTheCoreOrTheEngine) {
  FakeDevice::table.clear();
  qv::gdi::ClearEngineCalls();
  RECT r{0, 0, 10, 10};
  ASSERT_TRUE(FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(g_seen.calls.back(), "DrvBitBlt rop=0xF0F0 rect=0,0,10,10 brush=solid:0x00000000 clip=DC_TRIVIAL -> core");
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {100, 100, 0xFF00, 0, 0, 0}};
  GRADIENT_RECT mesh{0, 1};
  ASSERT_TRUE(GradientFill(dc_, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(qv::gdi::EngineCalls(), (std::vector<std::string>{"EngGradientFill"}));
  // Reading the printer DC into a bitmap is the driver's DrvCopyBits.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(20, 20, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  ASSERT_TRUE(BitBlt(memory, 0, 0, 20, 20, dc_, 5, 5, SRCCOPY));
  EXPECT_EQ(g_seen.calls.back(), "DrvCopyBits rect=0,0,20,20 clip=DC_TRIVIAL -> core");
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  GRADIENT_RECT bad{0, 5};
  SetLastError(0);
  EXPECT_FALSE(GradientFill(dc_, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PrinterDrawingTest, DeletedDcsAndForeignObjectsAreRefused) {
  HDC gone = dc_;
  ASSERT_TRUE(DeleteDC(gone));
  dc_ = nullptr;
  RECT r{0, 0, 10, 10};
  struct Case {
    const char* what;
    BOOL done;
  } cases[] = {
      {"FillRect", FillRect(gone, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))},
      {"Ellipse", Ellipse(gone, 0, 0, 10, 10)},
      {"TextOutW", TextOutW(gone, 0, 0, u"x", 1)},
      {"PatBlt", PatBlt(gone, 0, 0, 10, 10, PATCOPY)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.done) << c.what;
  }
  SetLastError(0);
  EXPECT_FALSE(LineTo(gone, 5, 5));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The services know only the objects of a call in progress.
  CLIPOBJ clip{};
  PATHOBJ path{};
  BRUSHOBJ brush{};
  FONTOBJ font{};
  PATHDATA pd{};
  ENUMRECTS rects{};
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_ANY, 0), 0u);
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof rects, reinterpret_cast<ULONG*>(&rects)));
  EXPECT_EQ(CLIPOBJ_ppoGetPath(&clip), nullptr);
  EXPECT_FALSE(PATHOBJ_bEnum(&path, &pd));
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&brush, 16), nullptr);
  EXPECT_EQ(FONTOBJ_pifi(&font), nullptr);
}

}  // namespace
