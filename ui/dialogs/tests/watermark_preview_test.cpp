// The watermark preview: where the page lands in the control, what a drag stores, and what the two
// previews paint over the sample printer.
#include "ui/dialogs/watermark_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qvpf {
namespace {

// A4 as the sample describes it: 209994 × 296989 µm, printable origin 4233 µm.
constexpr long kA4Width = 209994, kA4Length = 296989, kA4Origin = 4233;
constexpr RECT kA4Area{kA4Origin, kA4Origin, kA4Width - kA4Origin, kA4Length - kA4Origin};

TEST(WatermarkPreviewGeometryTest, A4LandsWhereTheEditorAndTheListShowIt) {
  struct Case {
    const char* what;
    bool landscape;
    int cw, ch;
    PreviewGeometry want;
  };
  const RECT printable{16, 16, 778, 1106};
  const Case cases[] = {
      {"editor portrait", false, 200, 260, {12, 5, 176, 250, 794, 1122, printable, 3, 3}},
      {"editor landscape", true, 200, 260, {5, 63, 190, 134, 1122, 794, {16, 16, 1106, 778}, 2, 2}},
      {"list portrait", false, 150, 200, {8, 5, 134, 190, 794, 1122, printable, 2, 2}},
  };
  for (const Case& c : cases) {
    for (bool definedLandscape : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (definedLandscape ? ", paper defined length below width" : ""));
      PreviewGeometry g;
      const bool laid = definedLandscape
                            ? LayoutPreviewPage(kA4Length, kA4Width, {kA4Area.top, kA4Area.left, kA4Area.bottom, kA4Area.right},
                                                c.landscape, c.cw, c.ch, 96, 96, g)
                            : LayoutPreviewPage(kA4Width, kA4Length, kA4Area, c.landscape, c.cw, c.ch, 96, 96, g);
      ASSERT_TRUE(laid);
      EXPECT_EQ(g.left, c.want.left);
      EXPECT_EQ(g.top, c.want.top);
      EXPECT_EQ(g.width, c.want.width);
      EXPECT_EQ(g.height, c.want.height);
      EXPECT_EQ(g.pageWidth, c.want.pageWidth);
      EXPECT_EQ(g.pageHeight, c.want.pageHeight);
      EXPECT_EQ(g.printable.left, c.want.printable.left);
      EXPECT_EQ(g.printable.top, c.want.printable.top);
      EXPECT_EQ(g.printable.right, c.want.printable.right);
      EXPECT_EQ(g.printable.bottom, c.want.printable.bottom);
      EXPECT_EQ(g.insetX, c.want.insetX);
      EXPECT_EQ(g.insetY, c.want.insetY);
    }
  }
}

TEST(WatermarkPreviewGeometryTest, NoPageForAPaperOfNoSizeOrAClientTooSmall) {
  PreviewGeometry g;
  EXPECT_FALSE(LayoutPreviewPage(0, kA4Length, kA4Area, false, 200, 260, 96, 96, g));
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, -5, kA4Area, false, 200, 260, 96, 96, g));
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 10, 96, 96, g));   // d = 0
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, true, 10, 260, 96, 96, g));    // c = 0
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 11, 96, 96, g));   // c = 0 from d = 1
  EXPECT_TRUE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 12, 96, 96, g));    // 1 × 2
}

TEST(WatermarkPreviewGeometryTest, ADragStoresTenthsOfAMillimetreAtEitherPageScale) {
  PreviewGeometry g;
  ASSERT_TRUE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 260, 96, 96, g));
  const RECT none{};
  // The press at the client's centre (100, 130) is (85, 122) of the draggable area.
  const POINT centre{100 - 12 - 3, 130 - 5 - 3};
  struct Case {
    POINT at;
    int horizontal, vertical;
  };
  for (const Case& c : {Case{centre, 0, 0}, Case{{centre.x + 9, centre.y}, 100, 0}, Case{{centre.x, centre.y - 9}, 0, 100}}) {
    const DragResult r = ConvertDrag(g, c.at, none, none, {200, 50}, 4, 1.0f, 96, 96);
    EXPECT_EQ(r.horizontal, c.horizontal) << c.at.x << "," << c.at.y;
    EXPECT_EQ(r.vertical, c.vertical) << c.at.x << "," << c.at.y;
  }
  const DragResult right = ConvertDrag(g, {centre.x + 9, centre.y}, none, none, {200, 50}, 4, 1.0f, 96, 96);
  EXPECT_EQ(FormatOffset(right.millimetresX, "Millimeter"), u"10");
  EXPECT_EQ(FormatOffset(right.millimetresX, "Inches"), u"0.4");
  EXPECT_EQ(FormatOffset(1099511627776.0f, "Millimeter"), u"109951162");  // cut at 9 characters
  // The tenth-size page: its pixels stand for ten of the page's (3 of them are 8 mm, not 0.8).
  PreviewGeometry tenth = g;
  tenth.pageWidth = 79;
  tenth.pageHeight = 112;
  tenth.printable = {2, 2, 78, 111};
  EXPECT_EQ(ConvertDrag(tenth, {centre.x + 9, centre.y}, none, none, {20, 5}, 4, 0.1f, 96, 96).horizontal, 80);
}

TEST(WatermarkPreviewGeometryTest, AnchorLinesRunFromTheAnchorToTheBoxPoint) {
  const RECT printable{16, 16, 778, 1106}, margins{0, 0, 0, 0}, box{100, 200, 300, 260};
  struct Case {
    int position;
    POINT a, b;
  };
  const Case cases[] = {
      {0, {17, 17}, {101, 201}},     {1, {397, 17}, {200, 201}},    {2, {777, 17}, {299, 201}},
      {3, {17, 561}, {101, 230}},    {5, {777, 561}, {299, 230}},   {6, {17, 1105}, {101, 259}},
      {7, {397, 1105}, {200, 259}},  {8, {777, 1105}, {299, 259}},  {42, {777, 1105}, {299, 259}},
  };
  for (const Case& c : cases) {
    POINT a{}, b{};
    AnchorLine(c.position, printable, 794, 1122, margins, box, a, b);
    EXPECT_EQ(a.x, c.a.x) << c.position;
    EXPECT_EQ(a.y, c.a.y) << c.position;
    EXPECT_EQ(b.x, c.b.x) << c.position;
    EXPECT_EQ(b.y, c.b.y) << c.position;
  }
}

}  // namespace
}  // namespace Qvpf
