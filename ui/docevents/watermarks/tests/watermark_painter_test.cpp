#include "ui/docevents/watermarks/watermark_painter.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/font_faces.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

using Qvpf::CWatermarkPainter;
using Qvpf::WatermarkRecord;

// A4 at the screen's 96 dots per inch.
constexpr int kPageWidth = 794;
constexpr int kPageHeight = 1123;

WatermarkRecord TextRecord(const char16_t* text, LONG points, LONG weight, std::uint32_t border, std::int16_t angle) {
  WatermarkRecord record{};
  Qvpf::CWatermarkInfo::CopyText(record.text, Qvpf::kWatermarkTextUnits, text);
  record.font.lfHeight = points;
  record.font.lfWeight = weight;
  std::memcpy(record.font.lfFaceName, u"Arial", 12);
  record.color = RGB(255, 0, 0);
  record.density = 100;
  record.scale = 100;
  record.position = 4;
  record.border = border;
  record.angle = angle;
  return record;
}

class PdlModel : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") return E_FAIL;
    option = "PS";
    return S_OK;
  }
};

// One figure of a PostScript path: its points in device units, the first the move-to.
struct Figure {
  std::vector<std::pair<long, long>> points;
  int curves = 0;
  long Left() const { return std::min_element(points.begin(), points.end())->first; }
  long Right() const { return std::max_element(points.begin(), points.end())->first; }
  long Top() const {
    return std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.second < b.second; })->second;
  }
  long Bottom() const {
    return std::max_element(points.begin(), points.end(), [](auto a, auto b) { return a.second < b.second; })->second;
  }
  // Twice the signed area of the polygon through the points: its sign is the figure's direction.
  double Area() const {
    double area = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      area += static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second;
    }
    return area;
  }
};

// The figures of each path (filled or stroked) of the driver's PostScript, in order.
std::vector<std::vector<Figure>> FilledPaths(const std::string& text) {
  std::vector<std::vector<Figure>> paths;
  std::istringstream in(text);
  std::string word;
  std::vector<long> numbers;
  bool inPath = false;
  while (in >> word) {
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (word == "newpath") {
      paths.emplace_back();
      inPath = true;
    } else if (inPath && *end == '\0' && end != word.c_str()) {
      numbers.push_back(number);
    } else if (inPath && (word == "moveto" || word == "lineto" || word == "curveto")) {
      auto& figures = paths.back();
      if (word == "moveto") figures.emplace_back();
      for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) figures.back().points.emplace_back(numbers[i], numbers[i + 1]);
      if (word == "curveto") ++figures.back().curves;
      numbers.clear();
    } else if (word != "closepath") {
      inPath = false;
      numbers.clear();
    }
  }
  return paths;
}

// The rectangles the driver's images are drawn into, as (left, top, right, bottom) in device units.
std::vector<RECT> ImageTargets(const std::string& text) {
  std::vector<RECT> targets;
  const std::string marker = "/DeviceRGB setcolorspace\r\n";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    int right = 0, top = 0, width = 0, height = 0;
    if (std::sscanf(text.c_str() + at + marker.size(), "%d %d translate %d %d scale", &right, &top, &width,
                    &height) == 4)
      targets.push_back({right + width, top, right, top + height});
  }
  return targets;
}

class WatermarkPainterTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    memory_ = CreateCompatibleDC(nullptr);
    devmode_.dmPrintQuality = 96;
  }
  void TearDown() override {
    DeleteDC(memory_);
    MachineTest::TearDown();
  }
  std::unique_ptr<CWatermarkPainter> Painter(Qvpf::CGraphics* graphics, const WatermarkRecord& record,
                                             int width = kPageWidth) {
    auto painter = std::make_unique<CWatermarkPainter>(graphics, memory_, width, kPageHeight, 0, 0, width, kPageHeight,
                                                       0, 0, 0, 0);
    painter->SetRecord(record);
    return painter;
  }
  // What `draw` writes through the PostScript driver.
  template <class Draw>
  std::string PostScript(Draw draw) {
    PdlModel model;
    Qvpf::CXSpooler spooler;
    Qvpf::CPrintDC dc(memory_, &model, &devmode_);
    dc.SetSpooler(&spooler);
    {
      Qvpf::CGraphics graphics(dc);
      draw(graphics);
    }
    return std::string(spooler.View());
  }

  // A 24-bit picture of `width` x `height` grey pixels at 96 dots per inch (3780 per metre).
  std::u16string WritePicture(const char16_t* name, int width, int height) {
    const std::size_t stride = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t size = 54 + stride * static_cast<std::size_t>(height);
    std::vector<unsigned char> bytes(size, 0x80);
    auto put = [&](std::size_t at, std::uint32_t value, int count) {
      for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, static_cast<std::uint32_t>(size - 54), 4);
    put(38, 3780, 4);
    put(42, 3780, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    const std::u16string path = std::u16string(u"C:\\Pictures\\") + name;
    const auto host = qv::HostPathFromWindows(path);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  WatermarkRecord PictureRecord(const std::u16string& path) {
    WatermarkRecord record = TextRecord(u"", 12, 400, 0, 0);
    record.type = 1;
    Qvpf::CWatermarkInfo::CopyText(record.bitmapPath, Qvpf::kWatermarkPathUnits, path.c_str());
    return record;
  }

  // A text watermark drawn alone at the page centre: its measured text, box and border, the figures
  // of its paths, and where its box's top-left corner lands (the page centre less half the box).
  struct Drawn {
    SIZE text{}, box{};
    float border = 0;
    std::vector<std::vector<Figure>> paths;
    long dx = 0, dy = 0;
  };
  Drawn DrawAlone(const WatermarkRecord& record) {
    Drawn d;
    const std::string ps = PostScript([&](Qvpf::CGraphics& g) {
      auto painter = Painter(&g, record);
      d.text = painter->MeasureText();
      d.border = painter->GetBorderWidth();
      d.box = painter->GetBoxSize(d.text, d.border);
      EXPECT_TRUE(painter->PaintRecord());
    });
    d.paths = FilledPaths(ps);
    d.dx = kPageWidth / 2 - d.box.cx / 2;
    d.dy = kPageHeight / 2 - d.box.cy / 2;
    EXPECT_EQ(d.paths.size(), 2u) << ps.substr(0, 300);
    return d;
  }
  // The border is a ring: the box grown by half the border, reversed, then the box shrunk by it,
  // each figure of `curves` Béziers (ellipses) or none (rectangles).
  static void ExpectRing(const Drawn& d, int curves) {
    ASSERT_FALSE(d.paths.empty());
    const auto& ring = d.paths[0];
    ASSERT_EQ(ring.size(), 2u);
    const double c = d.border / 2;
    const struct {
      double left, top, right, bottom;
    } expected[] = {
        {std::trunc(-c + 0.5), std::trunc(-c + 0.5), std::trunc(d.box.cx + c + 0.5), std::trunc(d.box.cy + c + 0.5)},
        {std::trunc(c + 0.5), std::trunc(c + 0.5), std::trunc(d.box.cx - c + 0.5), std::trunc(d.box.cy - c + 0.5)}};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "outer" : "inner");
      EXPECT_EQ(ring[i].curves, curves);
      if (curves) { EXPECT_EQ(ring[i].points.size(), static_cast<std::size_t>(3 * curves + 1)); }
      EXPECT_NEAR(ring[i].Left(), expected[i].left + d.dx, 1);
      EXPECT_NEAR(ring[i].Top(), expected[i].top + d.dy, 1);
      EXPECT_NEAR(ring[i].Right(), expected[i].right + d.dx, 1);
      EXPECT_NEAR(ring[i].Bottom(), expected[i].bottom + d.dy, 1);
    }
    EXPECT_LT(ring[0].Area() * ring[1].Area(), 0) << "the outer figure runs the other way round";
  }

  HDC memory_ = nullptr;
  DEVMODEW devmode_{};
};

TEST_F(WatermarkPainterTest, PlacementFollowsTheDrawingRules) {
  // Angles fold into the first quadrant; a circle's extent is its square box at any angle.
  const SIZE box{200, 100};
  for (std::int16_t angle : {45, 135, 225, 315}) {
    const SIZE extent = Painter(nullptr, TextRecord(u"X", 72, 400, 0, angle))->GetRotatedExtent(box);
    EXPECT_EQ(extent.cx, 212) << angle;
    EXPECT_EQ(extent.cy, 212) << angle;
  }
  for (std::int16_t angle : {0, 180, 360}) {
    const SIZE extent = Painter(nullptr, TextRecord(u"X", 72, 400, 0, angle))->GetRotatedExtent(box);
    EXPECT_EQ(extent.cx, 200) << angle;
    EXPECT_EQ(extent.cy, 100) << angle;
  }
  for (std::int16_t angle : {0, 30, 45, 135, 300}) {
    const SIZE extent = Painter(nullptr, TextRecord(u"X", 72, 400, 1, angle))->GetRotatedExtent({150, 150});
    EXPECT_EQ(extent.cx, 150) << angle;
    EXPECT_EQ(extent.cy, 150) << angle;
  }

  // The border: 0.07 of the screen font's height at weight 700, else 0.06; none for a bitmap.
  EXPECT_FLOAT_EQ(Painter(nullptr, TextRecord(u"X", 72, 700, 1, 0))->GetBorderWidth(), 96 * 0.07f);
  EXPECT_FLOAT_EQ(Painter(nullptr, TextRecord(u"X", 72, 800, 1, 0))->GetBorderWidth(), 96 * 0.06f);
  WatermarkRecord bitmap = TextRecord(u"X", 72, 700, 1, 0);
  bitmap.type = 1;
  EXPECT_FLOAT_EQ(Painter(nullptr, bitmap)->GetBorderWidth(), 0.0f);
  // The boxes around a 100 x 50 text with a border of 6.72.
  const SIZE square = Painter(nullptr, TextRecord(u"X", 72, 700, 2, 0))->GetBoxSize({100, 50}, 6.72f);
  EXPECT_EQ(square.cx, 126);
  EXPECT_EQ(square.cy, 66);
  const SIZE circle = Painter(nullptr, TextRecord(u"X", 72, 700, 1, 0))->GetBoxSize({100, 50}, 6.72f);
  EXPECT_EQ(circle.cx, 118);
  EXPECT_EQ(circle.cy, 118);

  // "Center" with no offsets is the page centre; "LeftTop" puts the box's left edge, plus half the
  // border, on the area's left edge (and its top likewise), within the truncation of one pixel.
  EXPECT_EQ(Painter(nullptr, TextRecord(u"X", 72, 700, 1, 0))->GetPosition({300, 120}).x, 0);
  EXPECT_EQ(Painter(nullptr, TextRecord(u"X", 72, 700, 1, 0))->GetPosition({300, 120}).y, 0);
  WatermarkRecord corner = TextRecord(u"X", 72, 700, 1, 0);
  corner.position = 0;
  CWatermarkPainter inArea(nullptr, memory_, kPageWidth, kPageHeight, 40, 30, kPageWidth - 40, kPageHeight - 30, 0,
                           0, 0, 0);
  inArea.SetRecord(corner);
  const POINT centre = inArea.GetPosition({300, 120});
  ASSERT_FLOAT_EQ(inArea.GetBorderWidth() / 2, 3.36f);
  // 40 + 3.36 and 30 + 3.36, the centre's offsets truncated toward zero (they are negative).
  EXPECT_EQ(kPageWidth / 2 + centre.x - 150, 44);
  EXPECT_EQ(kPageHeight / 2 - centre.y - 60, 34);
  // Offsets in tenths of a millimetre: 10 mm right and 5 mm up.
  WatermarkRecord moved = TextRecord(u"X", 72, 700, 1, 0);
  moved.horizontal = 100;
  moved.vertical = 50;
  const POINT shifted = Painter(nullptr, moved)->GetPosition({300, 120});
  EXPECT_EQ(shifted.x, 37);
  EXPECT_EQ(shifted.y, 18);
}

TEST_F(WatermarkPainterTest, ColoursLightenByTheDensityAndTurnGrey) {
  const struct {
    COLORREF color;
    std::int16_t density;
    bool colourFlag;
    COLORREF expected;
  } cases[] = {
      {RGB(255, 0, 0), 100, true, RGB(255, 0, 0)},       {RGB(255, 0, 0), 0, true, RGB(255, 255, 255)},
      {RGB(255, 0, 0), 50, true, RGB(255, 127, 127)},    {RGB(255, 0, 0), 100, false, RGB(76, 76, 76)},
      {RGB(0, 0, 255), 100, false, RGB(25, 25, 25)},     {RGB(0, 128, 0), 150, true, RGB(0, 128, 0)},
      {RGB(0, 128, 0), -20, true, RGB(255, 255, 255)},
  };
  for (const auto& c : cases) {
    WatermarkRecord record = TextRecord(u"X", 72, 400, 0, 0);
    record.color = c.color;
    record.density = c.density;
    auto painter = Painter(nullptr, record);
    painter->SetColorFlag(c.colourFlag);
    EXPECT_EQ(painter->GetTextColour(), c.expected) << std::hex << c.color << " at " << std::dec << c.density;
  }
}

TEST_F(WatermarkPainterTest, BitmapsAreSizedByTheirResolutionAndResampledWhenRepeated) {
  WatermarkRecord record = TextRecord(u"", 72, 400, 0, 0);
  record.type = 1;
  const struct {
    LONG width;
    LONG pelsPerMetre;
    std::int16_t scale;
    LONG expected;
  } sizes[] = {{300, 11811, 100, 96}, {300, 11811, 50, 48}, {300, 0, 100, 300}, {300, 3780, 200, 600}};
  for (const auto& s : sizes) {
    record.scale = s.scale;
    const SIZE size = Painter(nullptr, record)->GetBitmapSize(s.width, s.width, s.pelsPerMetre, s.pelsPerMetre);
    EXPECT_EQ(size.cx, s.expected) << s.width << " at " << s.pelsPerMetre << ", " << s.scale << "%";
    EXPECT_EQ(size.cy, s.expected);
  }
  const struct {
    LONG side;
    std::size_t copies;
    std::int16_t scale;
    double factor;
  } factors[] = {{1000, 20, 100, std::sqrt(13791008.0 / 1e6 / 20)},
                 {100, 300, 100, 1.0},
                 {100, 300, 10, std::sqrt(15.0 / 300)},
                 {100, 0, 100, 1.0}};
  for (const auto& f : factors) {
    record.scale = f.scale;
    EXPECT_DOUBLE_EQ(Painter(nullptr, record)->GetRepeatResampleFactor(f.side, f.side, f.copies), f.factor)
        << f.side << " x " << f.copies << " at " << f.scale << "%";
  }
}

TEST_F(WatermarkPainterTest, TheRepeatGridStepsColumnByColumnAndNeverOnNothing) {
  const auto grid = Painter(nullptr, TextRecord(u"X", 72, 400, 0, 0))->GetRepeatGrid(400, 600);
  const std::vector<std::pair<long, long>> expected{{0, 0}, {0, 600}, {400, 0}, {400, 600}};
  ASSERT_EQ(grid.size(), expected.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    EXPECT_EQ(grid[i].x, expected[i].first);
    EXPECT_EQ(grid[i].y, expected[i].second);
  }
  // A cell of no size would step for ever; a page of no width has no room.
  EXPECT_TRUE(Painter(nullptr, TextRecord(u"X", 72, 400, 0, 0))->GetRepeatGrid(0, 600).empty());
  EXPECT_TRUE(Painter(nullptr, TextRecord(u"X", 72, 400, 0, 0))->GetRepeatGrid(400, -1).empty());
  EXPECT_TRUE(Painter(nullptr, TextRecord(u"X", 72, 400, 0, 0), 0)->GetRepeatGrid(400, 600).empty());
  // A cell of a pixel would cover the page with more copies than it is given: refused, as is its painting.
  EXPECT_TRUE(Painter(nullptr, TextRecord(u"X", 72, 400, 0, 0))->GetRepeatGrid(1, 1).empty());
  WatermarkRecord tiny = TextRecord(u"COPY", 1, 400, 0, 0);
  tiny.repeatOnWholePage = 1;
  EXPECT_EQ(PostScript([&](Qvpf::CGraphics& g) { EXPECT_FALSE(Painter(&g, tiny)->PaintRecord()); }), "");
  // So a repeated watermark on a page of width 0, or of a zero-height font, draws nothing.
  WatermarkRecord repeated = TextRecord(u"COPY", 36, 700, 0, 30);
  repeated.repeatOnWholePage = 1;
  EXPECT_EQ(PostScript([&](Qvpf::CGraphics& g) { EXPECT_TRUE(Painter(&g, repeated, 0)->PaintRecord()); }), "");
  // A font of size 0 takes the context's default height: the page is covered in finite steps.
  repeated.font.lfHeight = 0;
  EXPECT_FALSE(PostScript([&](Qvpf::CGraphics& g) { EXPECT_TRUE(Painter(&g, repeated)->PaintRecord()); }).empty());
}

TEST_F(WatermarkPainterTest, TheSampleViewDrawsOnlyWhenZoomed) {
  const WatermarkRecord record = TextRecord(u"DRAFT", 60, 400, 1, 0);
  EXPECT_EQ(PostScript([&](Qvpf::CGraphics& g) {
              EXPECT_FALSE(Painter(&g, record)->DrawSample());
            }),
            "");
  // Zoomed, the sample is drawn twice: the grey shadow, then the face, each its stroked ring and its
  // filled text.
  const std::string drawn = PostScript([&](Qvpf::CGraphics& g) {
    auto painter = Painter(&g, record);
    painter->SetDrawingZoom(0.5f);
    EXPECT_TRUE(painter->DrawSample());
  });
  EXPECT_EQ(FilledPaths(drawn).size(), 4u);
  EXPECT_NE(drawn.find("200 255 div 200 255 div 200 255 div"), std::string::npos) << drawn.substr(0, 400);
  EXPECT_NE(drawn.find("0 255 div 0 255 div 255 255 div"), std::string::npos);
}

// The "Draft" watermark on A4 at the screen's resolution: its ring is two ellipses of four Béziers
// each, the outer one reversed, around the box measured from the text; its text is the outline of
// "DRAFT" as FreeType gives it.
TEST_F(WatermarkPainterTest, TheDraftRingSurroundsTheMeasuredTextWithFreeTypesLetters) {
  const WatermarkRecord record = TextRecord(u"DRAFT", 60, 400, 1, 0);
  const Drawn drawn = DrawAlone(record);
  ExpectRing(drawn, 4);
  const auto& paths = drawn.paths;
  ASSERT_EQ(paths.size(), 2u);
  const SIZE text = drawn.text, box = drawn.box;
  const double c = drawn.border / 2;
  const long dx = drawn.dx, dy = drawn.dy;

  // The letters: FreeType's contours of "DRAFT", each a figure in the same order. A figure's points
  // (Bézier control points included) reach at least the contour's exact box and stay within its
  // control points' box.
  LOGFONTW font = record.font;
  font.lfHeight = -80;  // 60 points at 96 dpi
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, qv::gdi::ChooseFace(font).file.c_str(), 0, &face), 0);
  FT_Set_Char_Size(face, 0, 80 * 64, 72, 72);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const long originX = static_cast<long>((box.cx - text.cx) / 2 + c + 0.5);
  const long originY = static_cast<long>((box.cy - text.cy) / 2 + c + 0.5);
  const double baseline = originY + std::lround(os2->usWinAscent * 80.0 / face->units_per_EM);
  struct Contour {
    double left, top, right, bottom;  // exact
    double cleft, ctop, cright, cbottom;  // of the control points
  };
  std::vector<Contour> contours;
  double pen = originX;
  for (char letter : std::string("DRAFT")) {
    FT_Load_Char(face, letter, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    FT_Outline& outline = face->glyph->outline;
    for (int k = 0, first = 0; k < outline.n_contours; first = outline.contours[k++] + 1) {
      short last = static_cast<short>(outline.contours[k] - first);
      FT_Outline one{};
      one.n_contours = 1;
      one.n_points = static_cast<short>(last + 1);
      one.points = outline.points + first;
      one.tags = outline.tags + first;
      one.contours = &last;
      FT_BBox exact, control;
      FT_Outline_Get_BBox(&one, &exact);
      FT_Outline_Get_CBox(&one, &control);
      contours.push_back({pen + exact.xMin / 64.0, baseline - exact.yMax / 64.0, pen + exact.xMax / 64.0,
                          baseline - exact.yMin / 64.0, pen + control.xMin / 64.0, baseline - control.yMax / 64.0,
                          pen + control.xMax / 64.0, baseline - control.yMin / 64.0});
    }
    pen += std::lround(face->glyph->advance.x / 64.0);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const auto& letters = paths[1];
  ASSERT_EQ(letters.size(), contours.size());
  for (std::size_t i = 0; i < contours.size(); ++i) {
    SCOPED_TRACE("figure " + std::to_string(i));
    const Contour& k = contours[i];
    const Figure& f = letters[i];
    EXPECT_LE(f.Left(), k.left + dx + 1);
    EXPECT_GE(f.Left(), k.cleft + dx - 1);
    EXPECT_GE(f.Right(), k.right + dx - 1);
    EXPECT_LE(f.Right(), k.cright + dx + 1);
    EXPECT_LE(f.Top(), k.top + dy + 1);
    EXPECT_GE(f.Top(), k.ctop + dy - 1);
    EXPECT_GE(f.Bottom(), k.bottom + dy - 1);
    EXPECT_LE(f.Bottom(), k.cbottom + dy + 1);
  }
}

TEST_F(WatermarkPainterTest, APictureIsPlacedAtItsPositionOrRepeatedOverThePage) {
  // 100 x 50 pixels at 96 dpi are 100 x 50 screen pixels at scale 100, device pixels here.
  WatermarkRecord record = PictureRecord(WritePicture(u"wide.bmp", 100, 50));
  record.position = 8;  // RightBottom of an area 40 and 30 pixels in from the edges
  const std::string single = PostScript([&](Qvpf::CGraphics& g) {
    CWatermarkPainter painter(&g, memory_, kPageWidth, kPageHeight, 40, 30, kPageWidth - 40, kPageHeight - 30, 0, 0,
                              0, 0);
    painter.SetRecord(record);
    EXPECT_TRUE(painter.PaintRecord());
  });
  auto targets = ImageTargets(single);
  ASSERT_EQ(targets.size(), 1u) << single.substr(0, 300);
  // Right on the area's right edge; the bottom one pixel short of it (the area's half height 1063 / 2
  // is truncated).
  EXPECT_EQ(targets[0].left, 654);
  EXPECT_EQ(targets[0].right, 754);
  EXPECT_EQ(targets[0].top, 1042);
  EXPECT_EQ(targets[0].bottom, 1092);

  // Repeated: cells of the picture's size from the page's corner, column by column.
  record.repeatOnWholePage = 1;
  targets = ImageTargets(PostScript([&](Qvpf::CGraphics& g) { EXPECT_TRUE(Painter(&g, record)->PaintRecord()); }));
  const int columns = (kPageWidth + 99) / 100, rows = (kPageHeight + 49) / 50;
  ASSERT_EQ(targets.size(), static_cast<std::size_t>(columns * rows));
  for (int column = 0; column < columns; ++column)
    for (int row = 0; row < rows; ++row) {
      const RECT& t = targets[static_cast<std::size_t>(column * rows + row)];
      ASSERT_EQ(t.left, column * 100) << column << "," << row;
      ASSERT_EQ(t.top, row * 50) << column << "," << row;
      ASSERT_EQ(t.right - t.left, 100);
      ASSERT_EQ(t.bottom - t.top, 50);
    }

  // The editor's sample: one copy at half size on the origin, only when zoomed.
  record.repeatOnWholePage = 0;
  targets = ImageTargets(PostScript([&](Qvpf::CGraphics& g) {
    auto painter = Painter(&g, record);
    painter->SetDrawingZoom(0.5f);
    EXPECT_TRUE(painter->DrawSample());
  }));
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_NEAR(targets[0].right - targets[0].left, 50, 1);
  EXPECT_NEAR((targets[0].left + targets[0].right) / 2, kPageWidth / 2, 1);

  // Scale 0 draws nothing and is no error; its extent has no size.
  record.scale = 0;
  EXPECT_EQ(PostScript([&](Qvpf::CGraphics& g) {
              auto painter = Painter(&g, record);
              EXPECT_TRUE(painter->PaintRecord());
              RECT extent{1, 1, 1, 1};
              EXPECT_TRUE(painter->GetExtent(extent));
              EXPECT_EQ(extent.right, 0);
            }),
            "");
}

TEST_F(WatermarkPainterTest, BoundsAreTheMovedBoxGrownByHalfTheBorder) {
  WatermarkRecord record = TextRecord(u"SEAL", 72, 400, 0, 0);
  record.horizontal = 100;  // 10 mm right: 37 pixels
  record.vertical = 50;     // 5 mm up: 18 pixels
  auto painter = Painter(nullptr, record);
  RECT extent{}, bounds{};
  ASSERT_TRUE(painter->GetExtent(extent));
  ASSERT_TRUE(painter->GetBounds(bounds));
  // The border 0.06 x 96 = 5.76 adds 3 pixels on every side.
  const long left = kPageWidth / 2 + 37 - extent.right / 2, top = kPageHeight / 2 - 18 - extent.bottom / 2;
  EXPECT_EQ(bounds.left, left - 3);
  EXPECT_EQ(bounds.top, top - 3);
  EXPECT_EQ(bounds.right, left + extent.right + 3);
  EXPECT_EQ(bounds.bottom, top + extent.bottom + 3);
  // Not moved, repeated, or with nothing to draw: no bounds.
  WatermarkRecord centred = record, repeated = record, empty = record;
  centred.horizontal = centred.vertical = 0;
  repeated.repeatOnWholePage = 1;
  empty.text[0] = u'\0';
  for (const WatermarkRecord* r : {&centred, &repeated, &empty}) EXPECT_FALSE(Painter(nullptr, *r)->GetBounds(bounds));
}

TEST_F(WatermarkPainterTest, TheSquareBorderIsARingAroundTheTextItFrames) {
  const Drawn drawn = DrawAlone(TextRecord(u"SQUARE", 48, 700, 2, 0));
  ExpectRing(drawn, 0);
  const auto& paths = drawn.paths;
  ASSERT_EQ(paths.size(), 2u);
  const SIZE text = drawn.text, box = drawn.box;
  const float border = drawn.border;
  const long dx = drawn.dx, dy = drawn.dy;
  const double innerTop = std::trunc(border / 2 + 0.5), innerBottom = std::trunc(box.cy - border / 2 + 0.5);
  // The letters start a tenth of the text's width plus the border in, and stay inside the inner edge.
  const long originX = static_cast<long>(text.cx * 0.2f * 0.5f + border + 0.5f) + dx;
  long left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
  for (const Figure& figure : paths[1]) {
    left = std::min(left, figure.Left());
    right = std::max(right, figure.Right());
    top = std::min(top, figure.Top());
    bottom = std::max(bottom, figure.Bottom());
  }
  EXPECT_GE(left, originX - 1);
  EXPECT_LE(left, originX + text.cy / 8);
  EXPECT_LE(right, originX + text.cx + 1);
  EXPECT_GT(top, innerTop + dy);
  EXPECT_LT(bottom, innerBottom + dy);
}

TEST_F(WatermarkPainterTest, RepeatedTextStepsByItsCellFromThePageCorner) {
  WatermarkRecord record = TextRecord(u"COPY", 36, 400, 0, 0);
  record.repeatOnWholePage = 1;
  SIZE cell{};
  const std::string drawn = PostScript([&](Qvpf::CGraphics& g) {
    auto painter = Painter(&g, record);
    cell = painter->GetRotatedExtent(painter->GetBoxSize(painter->MeasureText(), painter->GetBorderWidth()));
    EXPECT_TRUE(painter->PaintRecord());
  });
  ASSERT_GT(cell.cx, 0);
  ASSERT_GT(cell.cy, 0);
  const auto copies = FilledPaths(drawn);
  const long columns = (kPageWidth + cell.cx - 1) / cell.cx, rows = (kPageHeight + cell.cy - 1) / cell.cy;
  ASSERT_EQ(copies.size(), static_cast<std::size_t>(columns * rows));
  // Every copy is the first moved by whole cells, down each column first; the first sits in the
  // page's first cell, one pixel in (the rounded half border of 0.06 x 48).
  const auto first = copies[0][0].points[0];
  EXPECT_GE(copies[0][0].Left(), 1);
  EXPECT_LT(copies[0][0].Left(), cell.cx);
  EXPECT_GE(copies[0][0].Top(), 1);
  for (long column = 0; column < columns; ++column)
    for (long row = 0; row < rows; ++row) {
      const auto point = copies[static_cast<std::size_t>(column * rows + row)][0].points[0];
      ASSERT_NEAR(point.first, first.first + column * cell.cx, 1) << column << "," << row;
      ASSERT_NEAR(point.second, first.second + row * cell.cy, 1) << column << "," << row;
    }
}

TEST_F(WatermarkPainterTest, WithoutAGraphicsObjectNothingIsPainted) {
  for (std::uint32_t type : {0u, 1u, 2u}) {
    WatermarkRecord record = TextRecord(u"X", 72, 400, 0, 0);
    record.type = type;
    EXPECT_FALSE(Painter(nullptr, record)->PaintRecord()) << type;
  }
}

TEST_F(WatermarkPainterTest, BlankTextsDrawNothingAndAreNoError) {
  for (const char16_t* blank : {u" ", u"   ", u"\x3000\x3000", u" \t "}) {
    for (const bool repeated : {false, true}) {
      WatermarkRecord record = TextRecord(blank, 72, 700, 2, 45);
      record.repeatOnWholePage = repeated ? 1 : 0;
      EXPECT_EQ(PostScript([&](Qvpf::CGraphics& g) { EXPECT_TRUE(Painter(&g, record)->PaintRecord()); }), "")
          << repeated;
    }
  }
}

TEST_F(WatermarkPainterTest, EmptyTextsAndPathsDrawNothingAndAreNoError) {
  WatermarkRecord empty = TextRecord(u"", 72, 700, 2, 45);
  WatermarkRecord noPicture = TextRecord(u"", 72, 700, 0, 0);
  noPicture.type = 1;
  WatermarkRecord missing = noPicture;
  Qvpf::CWatermarkInfo::CopyText(missing.bitmapPath, Qvpf::kWatermarkPathUnits, u"C:\\nowhere\\none.bmp");
  for (const WatermarkRecord* record : {&empty, &noPicture, &missing}) {
    EXPECT_EQ(PostScript([&](Qvpf::CGraphics& g) {
                auto painter = Painter(&g, *record);
                EXPECT_TRUE(painter->PaintRecord());
                RECT rect{};
                EXPECT_FALSE(painter->GetExtent(rect));
              }),
              "");
  }
}

}  // namespace
