#include "platform/gdi/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/testing/machine_fixture.h"

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);

// A white 32-bit picture in a memory DC, drawn with a pen the test makes.
class ShapesTest : public qv::test::MachineTest {
 protected:
  static constexpr int kWidth = 60, kHeight = 80;
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    SelectObject(dc_, bitmap_);
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    Clear();
  }
  void TearDown() override {
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    for (HPEN pen : pens_) EXPECT_TRUE(DeleteObject(pen));
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    qv::test::MachineTest::TearDown();
  }
  void Clear() { PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS); }
  void Use(HPEN pen) {
    ASSERT_NE(pen, nullptr);
    pens_.push_back(pen);
    SelectObject(dc_, pen);
  }
  HPEN Geometric(DWORD style, DWORD width) {
    LOGBRUSH brush{BS_SOLID, kInk, 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
  }
  bool Inked(int x, int y) { return GetPixel(dc_, x, y) == kInk; }
  // The box of the ink, or an empty box.
  RECT Ink() {
    RECT box{1000, 1000, -1, -1};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Inked(x, y)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
  std::string Row(int y, int from, int to) {
    std::string out;
    for (int x = from; x < to; ++x) out += Inked(x, y) ? '#' : '.';
    return out;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  std::vector<HPEN> pens_;
};

TEST_F(ShapesTest, LinesLeaveOutTheirLastPixel) {
  struct Case {
    POINT from, to;
  };
  const Case cases[] = {{{10, 10}, {20, 10}}, {{20, 12}, {10, 12}}, {{5, 20}, {5, 30}}, {{10, 40}, {20, 50}}};
  for (const Case& c : cases) {
    Clear();
    MoveToEx(dc_, c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(dc_, c.to.x, c.to.y));
    EXPECT_TRUE(Inked(c.from.x, c.from.y)) << c.from.x << "," << c.from.y;
    EXPECT_FALSE(Inked(c.to.x, c.to.y)) << c.to.x << "," << c.to.y;
    const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    int ink = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ink += Inked(x, y);
    EXPECT_EQ(ink, steps);
  }
}

// Cosmetic styles: dashes, user lengths and every other pixel, gaps left alone when TRANSPARENT
// and in the background colour when OPAQUE; the pattern runs on round corners.
TEST_F(ShapesTest, CosmeticStylesBreakTheLine) {
  SetBkMode(dc_, TRANSPARENT);
  const DWORD user[] = {2, 1};
  LOGBRUSH solid{BS_SOLID, kInk, 0};
  struct Case {
    const char* name;
    HPEN pen;
    const char* row;  // the first 24 pixels of a line from x = 0
  };
  const Case cases[] = {
      {"dash", CreatePen(PS_DASH, 1, kInk), "##################......"},
      {"dot", CreatePen(PS_DOT, 1, kInk), "###...###...###...###..."},
      {"user", ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &solid, 2, user), "##.##.##.##.##.##.##.##."},
      {"alternate", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &solid, 0, nullptr), "#.#.#.#.#.#.#.#.#.#.#.#."},
  };
  for (const Case& c : cases) {
    Clear();
    Use(c.pen);
    MoveToEx(dc_, 0, 5, nullptr);
    LineTo(dc_, kWidth, 5);
    EXPECT_EQ(Row(5, 0, 24), c.row) << c.name;
  }
  // Round a corner: a dotted figure of 4 + 4 pixels reads on as one line of 8.
  Clear();
  Use(CreatePen(PS_DOT, 1, kInk));
  const POINT corner[] = {{10, 20}, {14, 20}, {14, 24}};
  Polyline(dc_, corner, 3);
  EXPECT_EQ(Row(20, 10, 15), "###..");
  EXPECT_FALSE(Inked(14, 21));
  EXPECT_TRUE(Inked(14, 22));
  EXPECT_TRUE(Inked(14, 23));
  // OPAQUE paints the gaps.
  Clear();
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(255, 0, 0));
  MoveToEx(dc_, 0, 30, nullptr);
  LineTo(dc_, 12, 30);
  EXPECT_EQ(GetPixel(dc_, 4, 30), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 1, 30), kInk);
}

TEST_F(ShapesTest, StyledEllipseOutlinesFollowThePattern) {
  SetBkMode(dc_, TRANSPARENT);
  auto ring = [&](HPEN pen) {
    Clear();
    Use(pen);
    EXPECT_TRUE(Ellipse(dc_, 5, 5, 55, 75));
    std::vector<POINT> ink;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Inked(x, y)) ink.push_back(POINT{x, y});
    return ink;
  };
  const std::vector<POINT> solid = ring(CreatePen(PS_SOLID, 1, kInk));
  for (int style : {PS_DOT, PS_DASH}) {
    const std::vector<POINT> styled = ring(CreatePen(style, 1, kInk));
    // Broken: clearly fewer pixels than the solid ring, yet most of it...
    EXPECT_LT(styled.size(), solid.size() * 9 / 10) << style;
    EXPECT_GT(styled.size(), solid.size() * 4 / 10) << style;
    // ...and every pixel on the solid ring's line.
    for (const POINT& p : styled) {
      bool near = false;
      for (const POINT& q : solid) near = near || (std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1);
      EXPECT_TRUE(near) << style << " at " << p.x << "," << p.y;
    }
  }
  // A wide dashed ellipse stays inside its box as the solid ring does.
  const std::vector<POINT> wide = ring(Geometric(PS_DASH | PS_ENDCAP_FLAT, 6));
  RECT box = Ink();
  EXPECT_GE(box.left, 5);
  EXPECT_LE(box.right, 55);
  EXPECT_LT(wide.size(), ring(CreatePen(PS_SOLID, 6, kInk)).size());
}

// A 20-pixel horizontal line 10 wide: its caps decide where the ink ends.
TEST_F(ShapesTest, GeometricPensEndInTheirCaps) {
  struct Case {
    const char* name;
    DWORD cap;
    LONG left, right;
    bool corner;  // whether the cap's outer corner is inked
  };
  const Case cases[] = {
      {"flat", PS_ENDCAP_FLAT, 20, 40, false},
      {"square", PS_ENDCAP_SQUARE, 15, 45, true},
      {"round", PS_ENDCAP_ROUND, 15, 45, false},
  };
  for (const Case& c : cases) {
    Clear();
    Use(Geometric(c.cap, 10));
    MoveToEx(dc_, 20, 20, nullptr);
    LineTo(dc_, 40, 20);
    const RECT box = Ink();
    EXPECT_NEAR(box.left, c.left, 1) << c.name;
    EXPECT_NEAR(box.right, c.right, 1) << c.name;
    EXPECT_NEAR(box.bottom - box.top, 10, 1) << c.name;
    EXPECT_EQ(Inked(15, 15), c.corner) << c.name;
  }
  // CreatePen's wide pens are round-capped.
  Clear();
  Use(CreatePen(PS_SOLID, 10, kInk));
  MoveToEx(dc_, 20, 20, nullptr);
  LineTo(dc_, 40, 20);
  EXPECT_NEAR(Ink().left, 15, 1);
  EXPECT_FALSE(Inked(15, 15));
}

// A right-angled caret 10 wide with flat ends: the join decides how high the apex reaches.
TEST_F(ShapesTest, GeometricPensJoinTheirSegments) {
  struct Case {
    const char* name;
    DWORD join;
    double top;  // the ink's top; the centre line's apex is at y = 30
  };
  const Case cases[] = {
      {"miter", PS_JOIN_MITER, 30 - 5 * std::sqrt(2.0)},
      {"round", PS_JOIN_ROUND, 25},
      {"bevel", PS_JOIN_BEVEL, 30 - 5 / std::sqrt(2.0)},
  };
  const POINT caret[] = {{10, 50}, {30, 30}, {50, 50}};
  for (const Case& c : cases) {
    Clear();
    Use(Geometric(PS_ENDCAP_FLAT | c.join, 10));
    ASSERT_TRUE(Polyline(dc_, caret, 3));
    EXPECT_NEAR(Ink().top, c.top, 1) << c.name;
  }
  // Past the miter limit a join is beveled, not a spike off the picture.
  Clear();
  Use(Geometric(PS_ENDCAP_FLAT | PS_JOIN_MITER, 10));
  const POINT sharp[] = {{28, 78}, {30, 40}, {32, 78}};
  ASSERT_TRUE(Polyline(dc_, sharp, 3));
  EXPECT_GE(Ink().top, 38);
}

TEST_F(ShapesTest, GeometricDashesScaleWithTheWidthAndEachIsCapped) {
  Use(Geometric(PS_DASH | PS_ENDCAP_FLAT, 4));
  MoveToEx(dc_, 0, 10, nullptr);
  LineTo(dc_, kWidth, 10);
  EXPECT_EQ(Row(10, 0, 32), "############....############....");
  // Square caps lengthen every dash by the width, closing gaps of one width.
  Clear();
  Use(Geometric(PS_DASH | PS_ENDCAP_SQUARE, 4));
  MoveToEx(dc_, 0, 10, nullptr);
  LineTo(dc_, kWidth, 10);
  EXPECT_EQ(Row(10, 0, 32), std::string(32, '#'));
}

TEST_F(ShapesTest, ExtCreatePenRefusesWhatNoPenIs) {
  LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0}, hatched{BS_HATCHED, 0, HS_CROSS};
  const DWORD dashes[] = {4, 2};
  const DWORD zeros[] = {0, 0};
  struct Case {
    const char* name;
    DWORD style, width;
    const LOGBRUSH* brush;
    DWORD count;
    const DWORD* entries;
    DWORD error;
  };
  const Case cases[] = {
      {"no brush", PS_GEOMETRIC, 4, nullptr, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"wide cosmetic", PS_COSMETIC, 3, &solid, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"user style without lengths", PS_GEOMETRIC | PS_USERSTYLE, 4, &solid, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"user style of nothing", PS_GEOMETRIC | PS_USERSTYLE, 4, &solid, 2, zeros, ERROR_INVALID_PARAMETER},
      {"lengths for a plain style", PS_GEOMETRIC | PS_DASH, 4, &solid, 2, dashes, ERROR_INVALID_PARAMETER},
      {"too many lengths", PS_GEOMETRIC | PS_USERSTYLE, 4, &solid, 17, dashes, ERROR_INVALID_PARAMETER},
      {"unknown cap", PS_GEOMETRIC | 0x300, 4, &solid, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"unknown bits", PS_GEOMETRIC | 0x100000, 4, &solid, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"hatched", PS_GEOMETRIC, 4, &hatched, 0, nullptr, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(ExtCreatePen(c.style, c.width, c.brush, c.count, c.entries), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // A made pen describes itself with its lengths.
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, &solid, 2, dashes);
  Use(pen);
  std::vector<std::uint8_t> buffer(64);
  const int size = GetObjectW(pen, static_cast<int>(buffer.size()), buffer.data());
  ASSERT_EQ(size, static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + 2 * sizeof(DWORD)));
  EXTLOGPEN head{};
  std::memcpy(&head, buffer.data(), offsetof(EXTLOGPEN, elpStyleEntry));
  EXPECT_EQ(head.elpPenStyle, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL);
  EXPECT_EQ(head.elpWidth, 4u);
  EXPECT_EQ(head.elpColor, RGB(1, 2, 3));
  EXPECT_EQ(head.elpNumEntries, 2u);
  DWORD second = 0;
  std::memcpy(&second, buffer.data() + offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD), sizeof second);
  EXPECT_EQ(second, 2u);
}

}  // namespace
