#include "platform/gdi/region.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using qv::gdi::Region;

std::string Dump(const Region& r) {
  std::ostringstream out;
  for (const RECT& x : r.Rects()) out << "(" << x.left << "," << x.top << "," << x.right << "," << x.bottom << ")";
  return out.str();
}

TEST(RegionTest, CombiningTwoOverlappingSquaresGivesWindowsBands) {
  const Region a(RECT{0, 0, 10, 10}), b(RECT{5, 5, 15, 15});
  struct Case {
    int mode;
    const char* expected;
    int kind;
  };
  const Case cases[] = {
      {RGN_OR, "(0,0,10,5)(0,5,15,10)(5,10,15,15)", COMPLEXREGION},
      {RGN_AND, "(5,5,10,10)", SIMPLEREGION},
      {RGN_XOR, "(0,0,10,5)(0,5,5,10)(10,5,15,10)(5,10,15,15)", COMPLEXREGION},
      {RGN_DIFF, "(0,0,10,5)(0,5,5,10)", COMPLEXREGION},
      {RGN_COPY, "(0,0,10,10)", SIMPLEREGION},
  };
  for (const Case& c : cases) {
    Region r = Region::Combine(a, b, c.mode);
    EXPECT_EQ(Dump(r), c.expected) << c.mode;
    EXPECT_EQ(r.Kind(), c.kind) << c.mode;
  }
  EXPECT_EQ(Region::Combine(a, Region(RECT{20, 20, 30, 30}), RGN_AND).Kind(), NULLREGION);
}

TEST(RegionTest, EqualAreasHaveEqualFormsWhateverTheirMaking) {
  // Two halves side by side merge into one rectangle; stacked halves too.
  Region sideBySide = Region::Combine(Region(RECT{0, 0, 5, 10}), Region(RECT{5, 0, 10, 10}), RGN_OR);
  Region stacked = Region::Combine(Region(RECT{0, 0, 10, 4}), Region(RECT{0, 4, 10, 10}), RGN_OR);
  EXPECT_EQ(sideBySide, Region(RECT{0, 0, 10, 10}));
  EXPECT_EQ(stacked, Region(RECT{0, 0, 10, 10}));
  // A hole cut and filled again leaves the plain square.
  Region holed = Region::Combine(Region(RECT{0, 0, 10, 10}), Region(RECT{3, 3, 6, 6}), RGN_DIFF);
  EXPECT_EQ(Dump(holed), "(0,0,10,3)(0,3,3,6)(6,3,10,6)(0,6,10,10)");
  EXPECT_EQ(Region::Combine(holed, Region(RECT{3, 3, 6, 6}), RGN_OR), Region(RECT{0, 0, 10, 10}));
  // A rectangle given with its sides swapped is the same rectangle.
  EXPECT_EQ(Region(RECT{10, 10, 0, 0}), Region(RECT{0, 0, 10, 10}));
  EXPECT_TRUE(Region(RECT{3, 3, 3, 9}).Empty());
}

TEST(RegionTest, EllipsesAndPolygonsCoverPixelCentres) {
  Region circle = Region::Ellipse(RECT{0, 0, 10, 10});
  EXPECT_EQ(circle.Box().left, 0);
  EXPECT_EQ(circle.Box().right, 10);
  EXPECT_TRUE(circle.Contains(5, 5));
  EXPECT_FALSE(circle.Contains(0, 0));
  // Symmetric about both axes.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(circle.Contains(x, y), circle.Contains(9 - x, y)) << x << "," << y;
      EXPECT_EQ(circle.Contains(x, y), circle.Contains(x, 9 - y)) << x << "," << y;
    }
  // A square given as a polygon is the rectangle.
  const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_EQ(*Region::Polygon(square, ALTERNATE), Region(RECT{0, 0, 4, 4}));
  // A figure crossing itself twice over one area: ALTERNATE leaves the inner square open.
  const POINT twice[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  EXPECT_FALSE(Region::Polygon(twice, ALTERNATE)->Contains(3, 3));
  EXPECT_TRUE(Region::Polygon(twice, WINDING)->Contains(3, 3));
  const POINT two[] = {{0, 0}, {4, 4}};
  EXPECT_FALSE(Region::Polygon(two, ALTERNATE).has_value());
  EXPECT_FALSE(Region::Polygon(square, 3).has_value());
}

}  // namespace
