#include "platform/gdi/glyph_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/testing/machine_fixture.h"

namespace {

class GlyphCacheTest : public qv::test::MachineTest {
 protected:
  // DejaVu Sans (thousands of glyphs) at a height no other test realises, so the font is new.
  static std::shared_ptr<qv::gdi::RealisedFont> FreshFont(double height) {
    LOGFONTW lf{};
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return qv::gdi::Realise(qv::gdi::FontRequest{lf, height});
  }
};

// A face's glyph count as the font holds it: its own, but never so many that the page table's size
// (pages of 256 glyphs, rounded up) wraps round to a few pages while look-ups below the count pass.
TEST(GlyphsHeldTest, AFaceClaimingBillionsOfGlyphsIsHeldToACountThePageTableCovers) {
  const struct {
    long face;
    unsigned held;
  } cases[] = {{1, 1}, {256, 256}, {65536, 65536}, {0xFFFFFFFFL, 1u << 20}, {0x7FFFFFFFFFFFFFFFL, 1u << 20}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(qv::gdi::GlyphsHeld(c.face), c.held) << c.face;
}

// A font holds places for the glyphs of the pages it made glyphs on, not one for every glyph of its
// face: 64 cached fonts of a large face would otherwise hold megabytes of empty places.
TEST_F(GlyphCacheTest, AFontHoldsPlacesOnlyForThePagesOfTheGlyphsItMade) {
  auto font = FreshFont(-37);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GlyphSlotsHeld(), 0u);
  const unsigned a = font->IndexOf(U'A'), b = font->IndexOf(U'B');
  ASSERT_NE(a, 0u);
  EXPECT_EQ(font->GlyphAt(a).index, a);
  EXPECT_EQ(font->GlyphAt(b).index, b);
  EXPECT_EQ(font->GlyphSlotsHeld(), 256u);  // neighbours share a page
  EXPECT_EQ(font->GlyphAt(5000).index, 5000u);
  EXPECT_EQ(font->GlyphSlotsHeld(), 512u);
  // An index past the face's last glyph draws the missing glyph, on the first page with A and B.
  EXPECT_EQ(&font->GlyphAt(1u << 30), &font->GlyphAt(0));
  EXPECT_EQ(font->GlyphSlotsHeld(), 512u);
}

// Threads asking for the same glyphs in different orders, some made by another thread a moment
// before, all get the one glyph made for each index, whole.
TEST_F(GlyphCacheTest, ThreadsAskingForTheSameGlyphsShareOneGlyphEach) {
  auto font = FreshFont(-41);
  ASSERT_TRUE(font);
  constexpr int kThreads = 4;
  constexpr unsigned kGlyphs = 600;  // over two pages
  std::vector<std::vector<const qv::gdi::Glyph*>> seen(kThreads, std::vector<const qv::gdi::Glyph*>(kGlyphs));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (unsigned k = 0; k < kGlyphs; ++k) {
        const unsigned index = t % 2 ? kGlyphs - 1 - k : k;
        seen[t][index] = &font->GlyphAt(index);
      }
    });
  for (auto& thread : threads) thread.join();
  for (unsigned index = 0; index < kGlyphs; ++index) {
    EXPECT_EQ(seen[0][index]->index, index);
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][index], seen[0][index]) << "glyph " << index;
  }
}

}  // namespace
