#include "platform/gdi/gdi_path.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/font_faces.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_out.h"
#include "platform/testing/machine_fixture.h"

namespace {

class GdiPathTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(60, 60, 1, 32, nullptr);
    SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, 60, 60, WHITENESS);
  }
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    qv::test::MachineTest::TearDown();
  }
  struct Path {
    std::vector<POINT> points;
    std::vector<BYTE> types;
  };
  Path Read() {
    Path p;
    int n = GetPath(dc_, nullptr, nullptr, 0);
    EXPECT_GE(n, 0);
    p.points.resize(static_cast<std::size_t>(std::max(n, 0)));
    p.types.resize(p.points.size());
    if (n > 0) { EXPECT_EQ(GetPath(dc_, p.points.data(), p.types.data(), n), n); }
    return p;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

TEST_F(GdiPathTest, ShapesBecomeTheirFiguresAndRegions) {
  ASSERT_TRUE(BeginPath(dc_));
  Rectangle(dc_, 0, 0, 10, 10);
  // Nothing was drawn meanwhile, and the path cannot be read before it is ended.
  EXPECT_EQ(GetPixel(dc_, 5, 0), RGB(255, 255, 255));
  SetLastError(0);
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_CAN_NOT_COMPLETE);
  ASSERT_TRUE(EndPath(dc_));
  Path rect = Read();
  EXPECT_EQ(rect.types, (std::vector<BYTE>{PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}));
  EXPECT_EQ(rect.points[0].x, 9);
  EXPECT_EQ(rect.points[2].y, 9);
  POINT few[2];
  BYTE fewTypes[2];
  EXPECT_EQ(GetPath(dc_, few, fewTypes, 2), -1);
  HRGN area = PathToRegion(dc_);
  HRGN expected = CreateRectRgn(0, 0, 9, 9);
  EXPECT_TRUE(EqualRgn(area, expected));
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), -1);  // used up
  DeleteObject(area);
  DeleteObject(expected);

  BeginPath(dc_);
  Ellipse(dc_, 0, 0, 21, 11);
  EndPath(dc_);
  Path ellipse = Read();
  ASSERT_EQ(ellipse.points.size(), 13u);
  EXPECT_EQ(ellipse.types[0], PT_MOVETO);
  for (std::size_t i = 1; i < 12; ++i) EXPECT_EQ(ellipse.types[i], PT_BEZIERTO) << i;
  EXPECT_EQ(ellipse.types[12], PT_BEZIERTO | PT_CLOSEFIGURE);
  EXPECT_EQ(ellipse.points[12].x, ellipse.points[0].x);
  ASSERT_TRUE(FlattenPath(dc_));
  for (BYTE t : Read().types) EXPECT_NE(t & ~PT_CLOSEFIGURE, PT_BEZIERTO);
  // Stroking and filling draws and uses the path up.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc_, red);
  ASSERT_TRUE(StrokeAndFillPath(dc_));
  EXPECT_EQ(GetPixel(dc_, 10, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 0, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 30, 5), RGB(255, 255, 255));
  EXPECT_FALSE(StrokePath(dc_));
  SelectObject(dc_, old);
  DeleteObject(red);
}

TEST_F(GdiPathTest, TextAddsClosedGlyphOutlinesAtTheirFreeTypeBounds) {
  LOGFONTW lf{};
  lf.lfHeight = -40;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 5);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc_, font);
  SetTextAlign(dc_, TA_BASELINE);
  BeginPath(dc_);
  ASSERT_TRUE(TextOutW(dc_, 10, 50, u"H", 1));
  EndPath(dc_);
  Path h = Read();
  ASSERT_FALSE(h.points.empty());
  EXPECT_EQ(h.types.front(), PT_MOVETO);
  EXPECT_TRUE(h.types.back() & PT_CLOSEFIGURE);
  LONG minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
  for (const POINT& p : h.points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // FreeType's own box of the outline at 40 pixels.
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, qv::gdi::ChooseFace(lf).file.c_str(), 0, &face), 0);
  FT_Set_Char_Size(face, 0, 40 * 64, 72, 72);
  FT_Load_Char(face, u'H', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  EXPECT_NEAR(minX, 10 + box.xMin / 64.0, 1);
  EXPECT_NEAR(maxX, 10 + box.xMax / 64.0, 1);
  EXPECT_NEAR(minY, 50 - box.yMax / 64.0, 1);
  EXPECT_NEAR(maxY, 50 - box.yMin / 64.0, 1);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  SelectObject(dc_, old);
  DeleteObject(font);
}

TEST_F(GdiPathTest, BadCurvesAndMisplacedCallsAreRefused) {
  const POINT five[5] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
  struct Case {
    const char* what;
    BOOL (*call)(HDC, const POINT*);
    DWORD error;
  };
  const Case cases[] = {
      {"an open Bézier run", [](HDC d, const POINT* p) { return PolyBezier(d, p, 5); }, ERROR_INVALID_PARAMETER},
      {"PolyBezierTo of 4 points", [](HDC d, const POINT* p) { return PolyBezierTo(d, p, 4); }, ERROR_INVALID_PARAMETER},
      {"EndPath without BeginPath", [](HDC d, const POINT*) { return EndPath(d); }, ERROR_CAN_NOT_COMPLETE},
      {"FillPath without a path", [](HDC d, const POINT*) { return FillPath(d); }, ERROR_CAN_NOT_COMPLETE},
      {"CloseFigure outside a path", [](HDC d, const POINT*) { return CloseFigure(d); }, ERROR_CAN_NOT_COMPLETE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call(dc_, five)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // A widened line is the area its pen covers.
  HPEN wide = CreatePen(PS_SOLID, 6, 0);
  HGDIOBJ old = SelectObject(dc_, wide);
  BeginPath(dc_);
  MoveToEx(dc_, 10, 30, nullptr);
  LineTo(dc_, 50, 30);
  EndPath(dc_);
  ASSERT_TRUE(WidenPath(dc_));
  HRGN area = PathToRegion(dc_);
  RECT box{};
  GetRgnBox(area, &box);
  EXPECT_NEAR(box.bottom - box.top, 6, 1);
  EXPECT_GE(box.right, 50);
  DeleteObject(area);
  SelectObject(dc_, old);
  DeleteObject(wide);
}

}  // namespace
