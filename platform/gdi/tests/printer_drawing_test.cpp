#include "platform/gdi/printer_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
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
#include "platform/gdi/printer_fonts.h"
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
  RECTL target{};
  POINTL sourceAt{};
  SIZEL sourceSize{};
  // The one-colour brushes of pens and text, realised.
  bool penRealized = false;
  bool foreRealized = false;
  ULONG face = 0;
  ULONG uniq = 0;
  POINTL unitsAlong{};  // 1000 font units along the baseline and down, through the font transform
  POINTL unitsDown{};
  CLIPOBJ clip{};  // the text call's clip as it came
  // Lines.
  LINEATTRS line{};
  std::vector<FLOAT_LONG> style;
  POINTL lineXform[2]{};  // (1000, 0) and (0, 1000) through the world-to-device transform
  // Text rectangles.
  std::vector<RECTL> extra;
  bool opaque = false;
  RECTL opaqueRect{};
  // Masks, transparent and alpha blits.
  bool masked = false;
  POINTL maskAt{};
  ULONG key = 0;
  RECTL from{};
  BLENDFUNCTION blend{};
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

BOOL FakeBitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xo, RECTL* target, POINTL* at,
                POINTL* maskAt, BRUSHOBJ* bo, POINTL*, ROP4 rop) {
  g_seen.rop = rop;
  g_seen.masked = mask != nullptr;
  if (mask) g_seen.maskAt = *maskAt;
  g_seen.target = *target;
  if (bo) g_seen.solid = bo->iSolidColor;
  if (src) {
    g_seen.sourceFormat = src->iBitmapFormat;
    g_seen.sourceDelta = src->lDelta;
    g_seen.sourceAt = *at;
    g_seen.sourceSize = src->sizlBitmap;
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
  g_seen.translated.clear();
  for (ULONG c : {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u, 0x123456u, 0x7C00u, 0x03E0u, 0x07E0u, 0x001Fu})
    g_seen.translated[c] = XLATEOBJ_iXlate(xo, c);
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

BOOL FakeStrokePath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ* xo, BRUSHOBJ* pen, POINTL*, LINEATTRS* la, MIX mix) {
  g_seen.mix = mix;
  g_seen.line = *la;
  g_seen.style.assign(la->pstyle, la->pstyle + la->cstyle);
  POINTL in[2] = {{1000, 0}, {0, 1000}};
  if (!XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, g_seen.lineXform)) g_seen.lineXform[0] = g_seen.lineXform[1] = {};
  g_seen.solid = pen->iSolidColor;
  g_seen.penRealized = BRUSHOBJ_pvGetRbrush(pen) != nullptr;
  SeePath(po);
  SeeClip(co);
  return TRUE;
}

BOOL FakeTransparentBlt(SURFOBJ*, SURFOBJ* src, CLIPOBJ*, XLATEOBJ*, RECTL* target, RECTL* from, ULONG key, ULONG) {
  g_seen.key = key;
  g_seen.target = *target;
  g_seen.from = *from;
  g_seen.sourceFormat = src->iBitmapFormat;
  return TRUE;
}

BOOL FakeAlphaBlend(SURFOBJ*, SURFOBJ* src, CLIPOBJ*, XLATEOBJ*, RECTL* target, RECTL* from, BLENDOBJ* blend) {
  g_seen.blend = blend->BlendFunction;
  g_seen.target = *target;
  g_seen.from = *from;
  g_seen.sourceFormat = src->iBitmapFormat;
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

BOOL FakeTextOut(SURFOBJ*, STROBJ* so, FONTOBJ* fo, CLIPOBJ* co, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ*,
                 POINTL*, MIX) {
  g_seen.extra.clear();
  for (RECTL* r = extra; r && !(r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0); ++r)
    g_seen.extra.push_back(*r);
  g_seen.opaque = opaque != nullptr;
  if (opaque) g_seen.opaqueRect = *opaque;
  g_seen.foreRealized = BRUSHOBJ_pvGetRbrush(fore) != nullptr;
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
  g_seen.face = fo->iFace;
  g_seen.uniq = fo->iUniq;
  POINTL in[2] = {{1000, 0}, {0, 1000}}, out[2] = {};
  if (XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(fo), XF_LTOL, 2, in, out)) {
    g_seen.unitsAlong = out[0];
    g_seen.unitsDown = out[1];
  }
  g_seen.clip = *co;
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

// The fake driver's fonts: face 1 "Courier" (fixed pitch, 1000 units an em), face 2 damaged
// metrics, face 3 "Gothic" with no glyph set. Glyph handles are 100 + the character's offset from
// the space; a glyph's advance is (handle - 90) pixels.
struct FakeFaces {
  struct Face {
    IFIMETRICS ifi{};
    char16_t names[32]{};
  } faces[3];
  std::vector<BYTE> glyphSet;
  std::vector<HGLYPH> handles;
  ULONG queried = 0;
  bool refuseWidths = false;
  FakeFaces() {
    const char16_t* names[3] = {u"Courier", u"Broken", u"Gothic"};
    for (int i = 0; i < 3; ++i) {
      IFIMETRICS& ifi = faces[i].ifi;
      ifi.cjThis = sizeof(Face);
      ifi.dpwszFamilyName = ifi.dpwszFaceName = offsetof(Face, names);
      ifi.fwdUnitsPerEm = 1000;
      ifi.fwdWinAscender = 800;
      ifi.fwdWinDescender = 200;
      ifi.jWinPitchAndFamily = FIXED_PITCH;
      ifi.rclFontBox = RECTL{0, 800, 600, -200};
      std::char_traits<char16_t>::copy(faces[i].names, names[i], std::char_traits<char16_t>::length(names[i]));
    }
    faces[1].ifi.dpwszFaceName = faces[1].ifi.dpwszFamilyName = sizeof(Face) + 8;  // outside the metrics
    for (int i = 0; i < 95; ++i) handles.push_back(static_cast<HGLYPH>(100 + i));
    glyphSet.assign(sizeof(FD_GLYPHSET), 0);
    auto* set = reinterpret_cast<FD_GLYPHSET*>(glyphSet.data());
    set->cjThis = sizeof(FD_GLYPHSET);
    set->cGlyphsSupported = 95;
    set->cRuns = 1;
    set->awcrun[0] = WCRUN{u' ', 95, handles.data()};
  }
};
FakeFaces* g_faces = nullptr;

IFIMETRICS* FakeQueryFont(DHPDEV, ULONG_PTR, ULONG face, ULONG_PTR*) {
  ++g_faces->queried;
  return face >= 1 && face <= 3 ? &g_faces->faces[face - 1].ifi : nullptr;
}

PVOID FakeQueryFontTree(DHPDEV, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR*) {
  if (mode != QFT_GLYPHSET || face == 3) return nullptr;
  return g_faces->glyphSet.data();
}

BOOL FakeQueryAdvanceWidths(DHPDEV, FONTOBJ* fo, ULONG, HGLYPH* glyphs, PVOID widths, ULONG count) {
  if (g_faces->refuseWidths || fo->iFace != 1 || !FONTOBJ_pxoGetXform(fo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (ULONG i = 0; i < count; ++i) static_cast<USHORT*>(widths)[i] = static_cast<USHORT>((glyphs[i] - 90) * 16);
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
  PFN Route(ULONG index, FLONG hook, const char* label) override {
    PFN fn = Find(index, hook);
    g_seen.calls.push_back(std::string(label) + (fn ? " -> plug-in" : " -> core"));
    return fn;
  }
  PFN Find(ULONG index, FLONG) override {
    auto it = table.find(index);
    return it != table.end() ? it->second : nullptr;
  }
  void Note(const std::string& line) override { g_seen.calls.push_back(line); }
  ULONG PaletteFormat() const override { return palette; }
  SIZE PrintableSize() const override { return SIZE{4800, 6800}; }
  ULONG DeviceFontCount() const override { return fonts; }
  static inline ULONG fonts = 0;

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
                         {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&FakeStrokePath)},
                         {INDEX_DrvTransparentBlt, reinterpret_cast<PFN>(&FakeTransparentBlt)},
                         {INDEX_DrvAlphaBlend, reinterpret_cast<PFN>(&FakeAlphaBlend)},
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

// The last logged call of that name (brushes realised during a call are logged after it).
std::string LastCall(const std::string& name) {
  for (auto it = g_seen.calls.rbegin(); it != g_seen.calls.rend(); ++it)
    if (it->rfind(name + " ", 0) == 0) return *it;
  return "";
}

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
  EXPECT_EQ(LastCall("DrvTextOut").rfind("DrvTextOut glyphs=2 font=truetype:Arial:100 clip=", 0), 0u);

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
  // The log says what ran: the engine's function, not the core's body.
  EXPECT_EQ(g_seen.calls.back(), "DrvGradientFill rect=0,0,100,100 vertices=2 mode=0 clip=DC_TRIVIAL -> engine");
  // The engine's record keeps only the latest calls.
  for (std::size_t i = 0; i < 3 * qv::gdi::kMaxEngineCalls; ++i) qv::gdi::RecordEngineCall("EngLineTo");
  EXPECT_LE(qv::gdi::EngineCalls().size(), qv::gdi::kMaxEngineCalls);
  EXPECT_EQ(qv::gdi::EngineCalls().back(), "EngLineTo");
  qv::gdi::ClearEngineCalls();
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
    std::function<BOOL()> call;
  } cases[] = {
      {"FillRect", [&] { return FillRect(gone, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }},
      {"Ellipse", [&] { return Ellipse(gone, 0, 0, 10, 10); }},
      {"TextOutW", [&] { return TextOutW(gone, 0, 0, u"x", 1); }},
      {"PatBlt", [&] { return PatBlt(gone, 0, 0, 10, 10, PATCOPY); }},
      {"LineTo", [&] { return LineTo(gone, 5, 5); }},
      {"SetPixel", [&] { return static_cast<BOOL>(SetPixel(gone, 1, 1, 0) != CLR_INVALID); }},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << c.what;
  }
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

TEST_F(PrinterDrawingTest, RegionsAndFramesComeAsTheirRectanglesInTheClip) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // A frame is its one-pixel ring, never the whole box.
  const RECT box{100, 100, 600, 400};
  ASSERT_TRUE(FrameRect(dc_, &box, red));
  EXPECT_EQ(g_seen.rop, 0xF0F0u);
  EXPECT_EQ(g_seen.complexity, DC_COMPLEX);
  HRGN outer = CreateRectRgn(100, 100, 600, 400), inner = CreateRectRgn(101, 101, 599, 399);
  HRGN ring = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(ring, outer, inner, RGN_DIFF);
  EXPECT_TRUE(Same(g_seen.rects, RegionRects(ring)));
  EXPECT_EQ(g_seen.rects.size(), 4u);

  // FillRgn and PaintRgn hand the region as the clip, narrowed by the DC's.
  HRGN ellipse = CreateEllipticRgn(120, 110, 580, 390);
  ASSERT_TRUE(FillRgn(dc_, ellipse, red));
  EXPECT_EQ(g_seen.complexity, DC_COMPLEX);
  EXPECT_EQ(g_seen.solid, 0x00FF0000u);
  EXPECT_TRUE(Same(g_seen.rects, RegionRects(ellipse)));
  HGDIOBJ old = SelectObject(dc_, red);
  ASSERT_NE(IntersectClipRect(dc_, 0, 0, 350, 1000), RGN_ERROR);
  ASSERT_TRUE(PaintRgn(dc_, ellipse));
  HRGN half = CreateRectRgn(0, 0, 350, 1000);
  CombineRgn(half, half, ellipse, RGN_AND);
  EXPECT_TRUE(Same(g_seen.rects, RegionRects(half)));
  SelectObject(dc_, old);
  for (HRGN r : {outer, inner, ring, ellipse, half}) DeleteObject(r);
  DeleteObject(red);
}

TEST_F(PrinterDrawingTest, BlitsReadOnlyTheSourceBitmap) {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(10, 10, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Equal sizes: what lies outside the bitmap is left out, of the target too.
  ASSERT_TRUE(BitBlt(dc_, 0, 0, 100, 100, memory, 5, 5, SRCCOPY));
  EXPECT_EQ(g_seen.sourceSize.cx, 10);
  EXPECT_EQ(g_seen.sourceAt.x, 5);
  EXPECT_EQ(g_seen.sourceAt.y, 5);
  EXPECT_EQ(g_seen.target.right - g_seen.target.left, 5);
  EXPECT_EQ(g_seen.target.bottom - g_seen.target.top, 5);
  ASSERT_TRUE(BitBlt(dc_, 200, 200, 20, 20, memory, -5, 0, SRCCOPY));
  EXPECT_EQ(g_seen.sourceAt.x, 0);
  EXPECT_EQ(g_seen.target.left, 205);
  EXPECT_EQ(g_seen.target.right, 215);
  EXPECT_EQ(g_seen.target.bottom, 210);
  // Wholly outside: nothing reaches the driver.
  std::size_t calls = g_seen.calls.size();
  ASSERT_TRUE(BitBlt(dc_, 0, 0, 100, 100, memory, 50, 50, SRCCOPY));
  EXPECT_EQ(g_seen.calls.size(), calls);
  // A stretch or a transparent blit from outside the bitmap is refused before the driver.
  struct Case {
    const char* what;
    BOOL done;
  } cases[] = {
      {"StretchBlt", StretchBlt(dc_, 0, 0, 100, 100, memory, 5, 5, 20, 20, SRCCOPY)},
      {"TransparentBlt", TransparentBlt(dc_, 0, 0, 100, 100, memory, 0, 0, 11, 10, RGB(255, 0, 255))},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.done) << c.what;
  }
  SetLastError(0);
  EXPECT_FALSE(StretchBlt(dc_, 0, 0, 100, 100, memory, -1, 0, 5, 5, SRCCOPY));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(g_seen.calls.size(), calls);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(PrinterDrawingTest, BitFieldSourcesTranslateThroughTheirMasks) {
  struct Case {
    const char* what;
    WORD bits;
    DWORD compression;
    DWORD masks[3];
    ULONG palette;
    std::map<ULONG, ULONG> expected;
  } cases[] = {
      {"5-5-5", 16, BI_RGB, {}, PAL_BGR, {{0x7C00, 0xFF0000}, {0x03E0, 0x00FF00}, {0x001F, 0x0000FF}}},
      {"5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, PAL_BGR, {{0x001F, 0x0000FF}, {0x07E0, 0x00FF00}}},
      {"red low",
       32,
       BI_BITFIELDS,
       {0xFF, 0xFF00, 0xFF0000},
       PAL_BGR,
       {{0xFF, 0xFF0000}, {0xFF0000, 0x0000FF}, {0x123456, 0x563412}}},
      {"5-5-5 to RGB", 16, BI_RGB, {}, PAL_RGB, {{0x7C00, 0x0000FF}, {0x001F, 0xFF0000}}},
      {"24 to RGB", 24, BI_RGB, {}, PAL_RGB, {{0xFF, 0xFF0000}, {0xFF0000, 0xFF}, {0x123456, 0x563412}}},
  };
  for (const Case& c : cases) {
    DeleteDC(dc_);
    FakeDevice::palette = c.palette;
    dc_ = CreateDCW(u"WINSPOOL", u"Fake", nullptr, nullptr);
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD));
    auto* info = reinterpret_cast<BITMAPINFO*>(packed.data());
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
    std::memcpy(packed.data() + sizeof(BITMAPINFOHEADER), c.masks, sizeof c.masks);
    const BYTE pixels[16] = {};
    ASSERT_EQ(StretchDIBits(dc_, 0, 0, 100, 100, 0, 0, 2, 2, pixels, info, DIB_RGB_COLORS, SRCCOPY), 2) << c.what;
    EXPECT_EQ(g_seen.xlateFlags & XO_TRIVIAL, 0u) << c.what;
    for (const auto& [pixel, colour] : c.expected)
      EXPECT_EQ(g_seen.translated[pixel], colour) << c.what << " " << pixel;
  }
}

TEST_F(PrinterDrawingTest, PenAndTextColoursAreRealisedOncePerDc) {
  HPEN blue = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(dc_, blue);
  ASSERT_TRUE(MoveToEx(dc_, 10, 10, nullptr));
  ASSERT_TRUE(LineTo(dc_, 200, 300));
  EXPECT_EQ(g_seen.solid, 0x000000FFu);
  EXPECT_TRUE(g_seen.penRealized);
  EXPECT_EQ(g_seen.realizeCount, 1u);
  ASSERT_TRUE(LineTo(dc_, 400, 300));
  EXPECT_TRUE(g_seen.penRealized);
  EXPECT_EQ(g_seen.realizeCount, 1u);
  ASSERT_TRUE(TextOutW(dc_, 0, 0, u"Hi", 2));
  EXPECT_TRUE(g_seen.foreRealized);
  const ULONG afterText = g_seen.realizeCount;
  EXPECT_GE(afterText, 2u);
  ASSERT_TRUE(TextOutW(dc_, 0, 100, u"Hi", 2));
  EXPECT_EQ(g_seen.realizeCount, afterText);
  // A refused realisation answers null and keeps nothing.
  g_refuseRealize = true;
  SetTextColor(dc_, RGB(0, 200, 0));
  ASSERT_TRUE(TextOutW(dc_, 0, 200, u"Hi", 2));
  EXPECT_FALSE(g_seen.foreRealized);
  SelectObject(dc_, old);
  DeleteObject(blue);
}

LOGFONTW Face(const char16_t* name, LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::char_traits<char16_t>::copy(lf.lfFaceName, name, std::char_traits<char16_t>::length(name) + 1);
  return lf;
}

class PrinterFontsTest : public PrinterDrawingTest {
 protected:
  void SetUp() override {
    g_faces = &faces_;
    FakeDevice::fonts = 3;
    PrinterDrawingTest::SetUp();
    FakeDevice::table[INDEX_DrvQueryFont] = reinterpret_cast<PFN>(&FakeQueryFont);
    FakeDevice::table[INDEX_DrvQueryFontTree] = reinterpret_cast<PFN>(&FakeQueryFontTree);
    FakeDevice::table[INDEX_DrvQueryAdvanceWidths] = reinterpret_cast<PFN>(&FakeQueryAdvanceWidths);
  }
  void TearDown() override {
    PrinterDrawingTest::TearDown();
    FakeDevice::fonts = 0;
    g_faces = nullptr;
  }
  // TextOutW of `text` in `face` at -100 (12 points at 600 dpi).
  BOOL Write(const char16_t* face, const char16_t* text) {
    LOGFONTW lf = Face(face, -100);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc_, font);
    const BOOL done = TextOutW(dc_, 300, 400, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
    SelectObject(dc_, old);
    DeleteObject(font);
    return done;
  }
  FakeFaces faces_;
};

TEST_F(PrinterFontsTest, ADriverFontNameDrawsWithThatFontsGlyphsAndAdvances) {
  ASSERT_TRUE(Write(u"courier", u"Hi"));
  EXPECT_EQ(g_seen.fontType, FO_TYPE_DEVICE);
  EXPECT_EQ(g_seen.face, 1u);
  EXPECT_EQ(g_seen.unitsPerEm, 1000);  // the driver's IFIMETRICS
  ASSERT_EQ(g_seen.positions.size(), 2u);
  EXPECT_EQ(g_seen.positions[0].hg, 100u + (u'H' - u' '));
  EXPECT_EQ(g_seen.positions[1].hg, 100u + (u'i' - u' '));
  EXPECT_EQ(g_seen.positions[0].ptl.x, 300);
  EXPECT_EQ(g_seen.positions[1].ptl.x, 300 + (u'H' - u' ') + 10);
  // TA_TOP: the baseline lies the face's ascender (800 of 1000 units) below y.
  EXPECT_EQ(g_seen.positions[0].ptl.y, 400 + 80);
  EXPECT_EQ(g_seen.unitsAlong.x, 100);
  EXPECT_EQ(g_seen.hBits.cx, 0);  // no glyph bits from the engine for a driver's font
  EXPECT_EQ(LastCall("DrvTextOut").rfind("DrvTextOut glyphs=2 font=device:Courier:100 clip=", 0), 0u);
  // The fonts are asked for once a DC; the glyph set once a face.
  const ULONG queried = faces_.queried;
  EXPECT_EQ(queried, 3u);
  ASSERT_TRUE(Write(u"Courier", u"Hello"));
  EXPECT_EQ(faces_.queried, queried);
  std::size_t trees = 0, widths = 0;
  for (const std::string& call : g_seen.calls) {
    trees += call.rfind("DrvQueryFontTree face=1 QFT_GLYPHSET", 0) == 0;
    widths += call.rfind("DrvQueryAdvanceWidths face=1 glyphs=", 0) == 0;
  }
  EXPECT_EQ(trees, 1u);
  EXPECT_EQ(widths, 2u);
}

TEST_F(PrinterFontsTest, FacesTheDriverCannotDescribeAreNotOffered) {
  struct Case {
    const char16_t* face;
    ULONG fonts;
    FLONG type;
  } cases[] = {
      {u"Courier", 3, FO_TYPE_DEVICE},  {u"Broken", 3, FO_TYPE_TRUETYPE},   // its names lie outside its metrics
      {u"Gothic", 3, FO_TYPE_TRUETYPE},                                     // no glyph set
      {u"Arial", 3, FO_TYPE_TRUETYPE},  {u"Courier", 0, FO_TYPE_TRUETYPE},  // a device that offers no fonts
  };
  for (const Case& c : cases) {
    DeleteDC(dc_);
    FakeDevice::fonts = c.fonts;
    dc_ = CreateDCW(u"WINSPOOL", u"Fake", nullptr, nullptr);
    ASSERT_TRUE(Write(c.face, u"Hi"));
    EXPECT_EQ(g_seen.fontType & (FO_TYPE_DEVICE | FO_TYPE_TRUETYPE), c.type) << c.fonts;
  }
  EXPECT_FALSE(qv::gdi::printer::SoundMetrics(nullptr));
  IFIMETRICS shortOne = faces_.faces[0].ifi;
  shortOne.cjThis = sizeof(IFIMETRICS) - 1;
  EXPECT_FALSE(qv::gdi::printer::SoundMetrics(&shortOne));
  faces_.faces[0].ifi.fwdUnitsPerEm = 0;
  EXPECT_FALSE(qv::gdi::printer::SoundMetrics(&faces_.faces[0].ifi));

  // A driver that gives no widths fails the call, nothing drawn.
  DeleteDC(dc_);
  FakeDevice::fonts = 3;
  faces_.faces[0].ifi.fwdUnitsPerEm = 1000;
  faces_.refuseWidths = true;
  dc_ = CreateDCW(u"WINSPOOL", u"Fake", nullptr, nullptr);
  const std::size_t before = g_seen.calls.size();
  SetLastError(0);
  EXPECT_FALSE(Write(u"Courier", u"Hi"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (std::size_t i = before; i < g_seen.calls.size(); ++i)
    EXPECT_EQ(g_seen.calls[i].find("DrvTextOut"), std::string::npos);
}

TEST_F(PrinterDrawingTest, TheFontTransformTurnsAndWidensAsTheGlyphsDo) {
  struct Case {
    LONG escapement, width;
    LONG alongX, alongY;  // 1000 font units along the baseline, device pixels
  } cases[] = {
      {0, 0, 49, 0},     // Arial at -100: 2048 units an em
      {900, 0, 0, -49},  // turned a quarter counter-clockwise: the baseline goes up
      {0, 100, 0, 0},    // wider: checked against the height below
  };
  for (const Case& c : cases) {
    LOGFONTW lf = Arial(-100);
    lf.lfEscapement = lf.lfOrientation = c.escapement;
    lf.lfWidth = c.width;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc_, font);
    ASSERT_TRUE(TextOutW(dc_, 1000, 1000, u"H", 1));
    if (c.width) {
      EXPECT_GT(g_seen.unitsAlong.x, g_seen.unitsDown.y + 5) << c.width;
    } else {
      EXPECT_NEAR(g_seen.unitsAlong.x, c.alongX, 1) << c.escapement;
      EXPECT_NEAR(g_seen.unitsAlong.y, c.alongY, 1) << c.escapement;
    }
    SelectObject(dc_, old);
    DeleteObject(font);
  }
}

TEST_F(PrinterDrawingTest, EachFontRealisationHasItsOwnUniq) {
  auto uniqOf = [&](const LOGFONTW& lf) {
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc_, font);
    EXPECT_TRUE(TextOutW(dc_, 0, 0, u"x", 1));
    SelectObject(dc_, old);
    DeleteObject(font);
    return g_seen.uniq;
  };
  LOGFONTW courier = Arial(-80);
  std::char_traits<char16_t>::copy(courier.lfFaceName, u"Courier New", 12);
  const ULONG arial = uniqOf(Arial(-100)), other = uniqOf(courier), smaller = uniqOf(Arial(-50));
  EXPECT_NE(arial, 0u);
  EXPECT_NE(arial, other);
  EXPECT_NE(arial, smaller);
  EXPECT_EQ(uniqOf(Arial(-100)), arial);
}

TEST_F(PrinterDrawingTest, TextIsTrivialOnlyWhenItsInkIsInsideTheClip) {
  LOGFONTW lf = Arial(-200);
  lf.lfItalic = TRUE;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc_, font);
  // An italic "f" leans past its advance.
  auto realised = qv::gdi::Realise(qv::gdi::FontRequest{lf, -200});
  const qv::gdi::Glyph& f = realised->GlyphAt(realised->IndexOf(U'f'));
  ASSERT_GT(f.left + f.width, realised->Advance(realised->IndexOf(U'f')));
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"f", 1, &extent));
  // A clip exactly the em band: the ink reaches past it.
  ASSERT_NE(IntersectClipRect(dc_, 1000, 1000, 1000 + extent.cx, 1000 + extent.cy), RGN_ERROR);
  ASSERT_TRUE(TextOutW(dc_, 1000, 1000, u"f", 1));
  EXPECT_EQ(g_seen.clip.iDComplexity, DC_RECT);
  // With room for the ink, the driver may draw unclipped.
  SelectClipRgn(dc_, nullptr);
  ASSERT_NE(IntersectClipRect(dc_, 900, 900, 1200 + extent.cx, 1100 + extent.cy), RGN_ERROR);
  ASSERT_TRUE(TextOutW(dc_, 1000, 1000, u"f", 1));
  EXPECT_EQ(g_seen.clip.iDComplexity, DC_TRIVIAL);
  SelectObject(dc_, old);
  DeleteObject(font);
}

TEST_F(PrinterDrawingTest, PensBecomeLineAttributesWithTheWorldToDeviceTransform) {
  const LOGBRUSH black{BS_SOLID, 0, 0};
  const DWORD gapFirst[] = {0, 10, 20};
  struct Case {
    const char* what;
    HPEN pen;
    FLONG fl;
    LONG width;  // cosmetic: elWidth.l; geometric: elWidth.e
    ULONG join, cap;
    std::vector<double> style;  // cosmetic: .l; geometric: .e
  } cases[] = {
      {"cosmetic solid", CreatePen(PS_SOLID, 0, 0), 0, 1, 0, 0, {}},
      {"cosmetic dash in style units", CreatePen(PS_DASH, 0, 0), LA_STYLED, 1, 0, 0, {6, 2}},
      {"cosmetic dash-dot in style units", CreatePen(PS_DASHDOT, 0, 0), LA_STYLED, 1, 0, 0, {3, 2, 1, 2}},
      {"alternate", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr), LA_ALTERNATE, 1, 0, 0, {}},
      {"geometric",
       ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 20, &black, 0, nullptr),
       LA_GEOMETRIC,
       20,
       JOIN_MITER,
       ENDCAP_SQUARE,
       {}},
      {"geometric dash",
       ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 10, &black, 0, nullptr),
       LA_GEOMETRIC | LA_STYLED,
       10,
       JOIN_BEVEL,
       ENDCAP_BUTT,
       {30, 10}},
      {"gap first",
       ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &black, 3, gapFirst),
       LA_STYLED | LA_STARTGAP,
       1,
       0,
       0,
       {10, 20}},
  };
  for (const Case& c : cases) {
    HGDIOBJ old = SelectObject(dc_, c.pen);
    ASSERT_TRUE(MoveToEx(dc_, 10, 10, nullptr));
    ASSERT_TRUE(LineTo(dc_, 300, 10)) << c.what;
    const LINEATTRS& la = g_seen.line;
    EXPECT_EQ(la.fl, c.fl) << c.what;
    const bool geometric = (c.fl & LA_GEOMETRIC) != 0;
    if (geometric) {
      EXPECT_EQ(la.elWidth.e, static_cast<FLOATL>(c.width)) << c.what;
      EXPECT_EQ(la.iJoin, c.join) << c.what;
      EXPECT_EQ(la.iEndCap, c.cap) << c.what;
      EXPECT_EQ(la.eMiterLimit, 10) << c.what;
    } else {
      EXPECT_EQ(la.elWidth.l, c.width) << c.what;
    }
    ASSERT_EQ(g_seen.style.size(), c.style.size()) << c.what;
    for (std::size_t i = 0; i < c.style.size(); ++i) {
      if (geometric) EXPECT_EQ(g_seen.style[i].e, static_cast<FLOATL>(c.style[i])) << c.what << " " << i;
      else EXPECT_EQ(g_seen.style[i].l, static_cast<LONG>(c.style[i])) << c.what << " " << i;
    }
    EXPECT_EQ(g_seen.lineXform[0].x, 1000) << c.what;
    SelectObject(dc_, old);
    DeleteObject(c.pen);
  }
  // The transform is the world to device one: two device pixels a unit across, three down.
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 1, 1, nullptr);
  SetViewportExtEx(dc_, 2, 3, nullptr);
  ASSERT_TRUE(LineTo(dc_, 100, 100));
  EXPECT_EQ(g_seen.lineXform[0].x, 2000);
  EXPECT_EQ(g_seen.lineXform[0].y, 0);
  EXPECT_EQ(g_seen.lineXform[1].y, 3000);
}

TEST_F(PrinterDrawingTest, ClipEnumerationHonoursItsLimitAndScope) {
  HRGN ellipse = CreateEllipticRgn(100, 100, 1100, 1100);
  ASSERT_NE(ExtSelectClipRgn(dc_, ellipse, RGN_COPY), RGN_ERROR);
  struct Seen {
    ULONG all = 0, limited = 0, within = 0, wide = 0;
    RECTL bounds{};
    std::vector<RECTL> withinRects;
  };
  static Seen seen;
  seen = Seen{};
  FakeDevice::table[INDEX_DrvBitBlt] = reinterpret_cast<PFN>(
      +[](SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ* co, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
        seen.bounds = co->rclBounds;
        seen.all = CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
        seen.limited = CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 5);
        seen.wide = CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 100000);
        seen.within = CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
        struct {
          ULONG c;
          RECTL arcl[8];
        } batch;
        BOOL more;
        do {
          more = CLIPOBJ_bEnum(co, sizeof batch, reinterpret_cast<ULONG*>(&batch));
          seen.withinRects.insert(seen.withinRects.end(), batch.arcl, batch.arcl + batch.c);
        } while (more);
        return TRUE;
      });
  // A small fill near the ellipse's middle: the call touches few of its rectangles.
  ASSERT_TRUE(FillRed(RECT{550, 550, 650, 560}));
  EXPECT_GT(seen.all, 5u);
  EXPECT_EQ(seen.limited, 0xFFFFFFFFu);
  EXPECT_EQ(seen.wide, seen.all);
  EXPECT_LT(seen.within, seen.all);
  for (const RECTL& r : seen.withinRects) {
    EXPECT_GE(r.left, 550);
    EXPECT_LE(r.right, 650);
    EXPECT_GE(r.top, 550);
    EXPECT_LE(r.bottom, 560);
  }
  // rclBounds: the clip within what the call touches.
  EXPECT_EQ(seen.bounds.left, 550);
  EXPECT_EQ(seen.bounds.right, 650);
  EXPECT_EQ(seen.bounds.top, 550);
  EXPECT_EQ(seen.bounds.bottom, 560);
  DeleteObject(ellipse);
}

TEST_F(PrinterDrawingTest, SetPixelAndMaskedBlitsReachTheDriver) {
  EXPECT_EQ(SetPixel(dc_, 10, 20, RGB(255, 0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(g_seen.calls.back(),
            "DrvBitBlt rop=0xF0F0 rect=10,20,11,21 brush=solid:0x00FF0000 clip=DC_TRIVIAL -> plug-in");
  // Outside the clip: nothing is set.
  ASSERT_NE(IntersectClipRect(dc_, 100, 100, 200, 200), RGN_ERROR);
  const std::size_t calls = g_seen.calls.size();
  EXPECT_EQ(SetPixel(dc_, 10, 20, RGB(255, 0, 0)), CLR_INVALID);
  EXPECT_EQ(g_seen.calls.size(), calls);
  SelectClipRgn(dc_, nullptr);

  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const BYTE rows[32] = {};
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, rows);
  // Source where the mask is 1, the brush where it is 0.
  ASSERT_TRUE(MaskBlt(dc_, 300, 300, 8, 8, memory, 2, 3, mask, 4, 5, MAKEROP4(SRCCOPY, PATCOPY)));
  EXPECT_TRUE(g_seen.masked);
  EXPECT_EQ(g_seen.rop, 0xF0CCu);
  EXPECT_EQ(g_seen.maskAt.x, 4);
  EXPECT_EQ(g_seen.maskAt.y, 5);
  EXPECT_EQ(g_seen.sourceAt.x, 2);
  EXPECT_EQ(g_seen.sourceAt.y, 3);
  EXPECT_EQ(g_seen.calls.back(),
            "DrvBitBlt rop=0xF0CC rect=300,300,308,308 source=32bpp mask=1bpp clip=DC_TRIVIAL -> plug-in");
  // A mask that does not cover the rectangle is refused.
  SetLastError(0);
  EXPECT_FALSE(MaskBlt(dc_, 300, 300, 8, 8, memory, 2, 3, mask, 12, 0, MAKEROP4(SRCCOPY, PATCOPY)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteObject(mask);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(PrinterDrawingTest, TextBringsItsLinesOpaqueBoxAndClipRectangle) {
  LOGFONTW lf = Arial(-100);
  lf.lfUnderline = TRUE;
  lf.lfStrikeOut = TRUE;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_BASELINE);
  ASSERT_TRUE(TextOutW(dc_, 100, 500, u"Hello", 5));
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"Hello", 5, &extent));
  EXPECT_FALSE(g_seen.opaque);
  ASSERT_EQ(g_seen.extra.size(), 2u);
  // Underline below the baseline, strikeout above it, both as long as the text.
  const RECTL under = g_seen.extra[0], strike = g_seen.extra[1];
  EXPECT_GT(under.top, 500);
  EXPECT_LT(strike.bottom, 500);
  for (const RECTL& r : {under, strike}) {
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 100 + extent.cx);
    EXPECT_GT(r.bottom, r.top);
  }
  // OPAQUE mode: the text's box is the opaque rectangle; ETO_OPAQUE: the given one.
  SetBkMode(dc_, OPAQUE);
  ASSERT_TRUE(TextOutW(dc_, 100, 500, u"Hello", 5));
  ASSERT_TRUE(g_seen.opaque);
  EXPECT_EQ(g_seen.opaqueRect.left, 100);
  EXPECT_EQ(g_seen.opaqueRect.right, 100 + extent.cx);
  const RECT box{50, 400, 900, 600};
  ASSERT_TRUE(ExtTextOutW(dc_, 100, 500, ETO_OPAQUE | ETO_CLIPPED, &box, u"Hello", 5, nullptr));
  EXPECT_EQ(std::memcmp(&g_seen.opaqueRect, &box, sizeof box), 0);
  // ETO_CLIPPED narrows the clip to the rectangle.
  const RECT narrow{120, 400, 200, 600};
  ASSERT_TRUE(ExtTextOutW(dc_, 100, 500, ETO_CLIPPED, &narrow, u"Hello", 5, nullptr));
  EXPECT_EQ(g_seen.clip.iDComplexity, DC_RECT);
  EXPECT_EQ(std::memcmp(&g_seen.clip.rclBounds, &narrow, sizeof narrow), 0);
  SelectObject(dc_, old);
  DeleteObject(font);
}

TEST_F(PrinterDrawingTest, HookedTransparentAndAlphaBlitsGetTheirArguments) {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(20, 10, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  ASSERT_TRUE(TransparentBlt(dc_, 100, 200, 40, 20, memory, 2, 1, 10, 5, RGB(255, 0, 255)));
  EXPECT_EQ(g_seen.key, 0x00FF00FFu);  // the source's format: 0x00RRGGBB
  EXPECT_EQ(g_seen.target.left, 100);
  EXPECT_EQ(g_seen.target.right, 140);
  EXPECT_EQ(g_seen.target.bottom, 220);
  EXPECT_EQ(g_seen.from.left, 2);
  EXPECT_EQ(g_seen.from.right, 12);
  EXPECT_EQ(g_seen.from.bottom, 6);
  EXPECT_EQ(g_seen.sourceFormat, BMF_32BPP);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dc_, 10, 20, 30, 40, memory, 0, 0, 20, 10, blend));
  EXPECT_EQ(g_seen.blend.SourceConstantAlpha, 128);
  EXPECT_EQ(g_seen.blend.AlphaFormat, AC_SRC_ALPHA);
  EXPECT_EQ(g_seen.target.right, 40);
  EXPECT_EQ(g_seen.target.bottom, 60);
  EXPECT_EQ(g_seen.from.right, 20);
  EXPECT_NE(g_seen.calls.back().find("DrvAlphaBlend rect=10,20,40,60 from=0,0,20,10 alpha=128 per-pixel"),
            std::string::npos);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace
