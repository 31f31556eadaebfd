/*
 * Checks that text measured on a screen information context follows fixed per-character arithmetic
 * rather than a font face's own widths. The fixture holds one such context, and its tests select a
 * font by height and then compare metrics, extents and DrawTextW results with numbers worked out
 * by hand. One test switches the context to real fonts and expects it to agree with a memory
 * context. The remaining tests cover the rounding of MulDiv, extreme sizes and refused arguments.
 */
#include "platform/gdi/text_model.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/testing/machine_fixture.h"

namespace {

// Holds the context under test and the fonts made for it. A test may delete dc_ itself, but must
// then null it so TearDown skips it.
class TextModelTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dc_ = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    // The context goes first because a font still selected into a live context should not be
    // deleted.
    if (dc_) DeleteDC(dc_);
    for (HFONT f : fonts_) DeleteObject(f);
    MachineTest::TearDown();
  }
  // Earlier fonts stay in fonts_ after being replaced, so a test can call this in a loop, and
  // fonts_.back() is the one currently selected.
  void Select(LONG height, LONG weight = FW_NORMAL, LONG width = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfWidth = width;
    fonts_.push_back(CreateFontIndirectW(&lf));
    SelectObject(dc_, fonts_.back());
  }
  HDC dc_ = nullptr;
  std::vector<HFONT> fonts_;
};

// Halves move away from zero: 5*1/2 is 2.5 and gives 3, and -5*1/2 gives -3. A zero divisor or a
// result beyond int gives -1, while INT_MAX*INT_MAX/INT_MAX passes because only the final quotient
// has to fit, not the product.
TEST_F(TextModelTest, MulDivRoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {8, 96, 72, 11},
      {10, 96, 72, 13},
      {9, 96, 72, 12},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, -1, 2, -3},
      {7, 13, 8, 11},
      {0, 5, 3, 0},
      {1, 1, 0, -1},
      {INT_MAX, 2, 1, -1},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {-7, -13, 8, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// In these rows the cell height is ascent plus descent, and the internal leading is the cell
// height less the em. For -40 that is 39 + 8 = 47 and 47 - 40 = 7. A negative height asks for the
// em, a positive one for the whole cell.
TEST_F(TextModelTest, MetricsFollowTheDocumentedModel) {
  struct Case {
    LONG height, weight, width;
    LONG tmHeight, ascent, descent, leading, aveWidth;
  } cases[] = {
      {-11, FW_NORMAL, 0, 13, 11, 2, 2, 6},  // MS Shell Dlg 8 points at 96 DPI
      {-13, FW_NORMAL, 0, 15, 13, 2, 2, 7},  // 10 points
      {-13, FW_BOLD, 0, 15, 13, 2, 2, 8},    // bold is one pixel wider per character
      {13, FW_NORMAL, 0, 13, 11, 2, 2, 6},   // a cell height of 13 is the em of 11
      {0, FW_NORMAL, 0, 13, 11, 2, 2, 6},    // no height: 8 points at 96 DPI
      {-1, FW_NORMAL, 0, 1, 1, 0, 0, 1},    {-40, FW_NORMAL, 10, 47, 39, 8, 7, 10},  // an asked average width wins
  };
  for (const auto& c : cases) {
    Select(c.height, c.weight, c.width);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.height;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
    EXPECT_EQ(tm.tmDescent, c.descent) << c.height;
    EXPECT_EQ(tm.tmInternalLeading, c.leading) << c.height;
    EXPECT_EQ(tm.tmAveCharWidth, c.aveWidth) << c.height;
    EXPECT_EQ(tm.tmMaxCharWidth, 2 * c.aveWidth) << c.height;
  }
}

TEST_F(TextModelTest, ExtentsAndDrawTextCalcRectMatchTheModel) {
  Select(-11);  // characters 6 wide, lines 13 high
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"&Print", 6, &size));
  EXPECT_EQ(size.cx, 36);
  EXPECT_EQ(size.cy, 13);
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"\u65e5\u672c", 2, &size));  // full-width: twice as wide
  EXPECT_EQ(size.cx, 24);

  struct Case {
    const char16_t* text;
    UINT format;
    LONG width;  // of the rectangle given
    LONG right, bottom;
  } cases[] = {
      {u"&Print", DT_CALCRECT | DT_SINGLELINE, 100, 30, 13},  // "&P" shows as "P"
      {u"&Print", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, 100, 36, 13},
      {u"A && B", DT_CALCRECT | DT_SINGLELINE, 100, 30, 13},
      {u"one\r\ntwo\nthree", DT_CALCRECT, 100, 30, 39},
      {u"one\ntwo", DT_CALCRECT | DT_SINGLELINE, 100, 42, 13},
      {u"the quick brown fox", DT_CALCRECT | DT_WORDBREAK, 60, 54, 26},  // "the quick", "brown fox"
      {u"the quick brown fox", DT_CALCRECT | DT_WORDBREAK, 50, 30, 52},  // "the", "quick", "brown", "fox"
      {u"unbreakableword", DT_CALCRECT | DT_WORDBREAK, 30, 90, 13},
      {u"", DT_CALCRECT, 100, 0, 13},
  };
  // Widths are shown characters times 6, heights are lines times 13. At width 60 ten characters
  // fit, so "the quick" (54) stays whole; at 50 it does not, and each word takes its own line: 4 *
  // 13 = 52. A word too long for the rectangle is not split, so 15 characters widen it to 90.
  for (const auto& c : cases) {
    // The rectangle starts with no height, so the bottom checked below comes from the call.
    RECT r{10, 20, 10 + c.width, 20};
    int height = DrawTextW(dc_, c.text, -1, &r, c.format);
    EXPECT_EQ(r.right - r.left, c.right) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(r.bottom - r.top, c.bottom);
    EXPECT_EQ(height, c.bottom);
    EXPECT_EQ(r.left, 10);
  }
  // Without DT_CALCRECT the text is drawn and the rectangle left alone; an information context cannot draw.
  RECT r{0, 0, 5, 5};
  EXPECT_EQ(DrawTextW(dc_, u"abc", 3, &r, DT_SINGLELINE), 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  SelectObject(memory, bitmap);
  SelectObject(memory, fonts_.back());
  EXPECT_EQ(DrawTextW(memory, u"abc", 3, &r, DT_SINGLELINE), 13);
  // "abc" is wider than 5 pixels, so a rectangle resized by the drawing call would show here.
  EXPECT_EQ(r.right, 5);
  // Deleting the context first releases the bitmap, which cannot be deleted while selected.
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST_F(TextModelTest, AScreenContextSwitchedToRealFontsMeasuresAsAMemoryContext) {
  Select(-40);
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, fonts_.back());
  auto measure = [](HDC dc) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, u"Wide Mill", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return std::vector<LONG>{r.right, r.bottom, tm.tmAscent};
  };
  // Both are taken before the switch, with the same font selected in both contexts.
  const auto model = measure(dc_), real = measure(memory);
  EXPECT_NE(model[0], real[0]);  // the model's widths are not the face's
  ASSERT_TRUE(qv::gdi::UseRealFonts(dc_));
  EXPECT_EQ(measure(dc_), real);
  EXPECT_FALSE(qv::gdi::UseRealFonts(nullptr));
  DeleteDC(memory);
}

TEST_F(TextModelTest, ExtremeHeightsAndRectanglesStayInRange) {
  // INT32_MIN has no positive counterpart in 32 bits, so simply negating it to get the em would
  // overflow.
  for (LONG height : {INT32_MIN, INT32_MAX, -0x7FFFFF, 0x7FFFFF}) {
    Select(height, FW_BOLD, INT32_MAX);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_GT(tm.tmHeight, 0) << height;
    EXPECT_GT(tm.tmAveCharWidth, 0) << height;
    // Left and top lie 5 below the maximum, so adding the text's size would overflow; the far
    // edges must stop at INT32_MAX. The given right edge lies left of the left one, which leaves
    // word breaking a negative width.
    RECT r{INT32_MAX - 5, INT32_MAX - 5, INT32_MIN, INT32_MIN};
    EXPECT_GT(DrawTextW(dc_, u"some text\nand more", -1, &r, DT_CALCRECT | DT_WORDBREAK), 0);
    EXPECT_EQ(r.right, INT32_MAX);
    EXPECT_EQ(r.bottom, INT32_MAX);
  }
}

TEST_F(TextModelTest, BadArgumentsAndDeletedDcsAreRefused) {
  SIZE size{};
  RECT r{};
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32W(dc_, u"abc", -1, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // DrawTextW takes -1 to mean text ending in a null character, but no other negative count.
  EXPECT_EQ(DrawTextW(dc_, u"abc", -2, &r, DT_CALCRECT), 0);
  EXPECT_EQ(DrawTextW(dc_, u"abc", 3, nullptr, DT_CALCRECT), 0);
  EXPECT_FALSE(GetTextMetricsW(dc_, nullptr));
  HDC gone = dc_;
  ASSERT_TRUE(DeleteDC(dc_));
  // Keeps TearDown from deleting the context again, while the old handle value stays in gone for
  // the calls below.
  dc_ = nullptr;
  TEXTMETRICW tm{};
  SetLastError(0);
  EXPECT_FALSE(GetTextMetricsW(gone, &tm));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DrawTextW(gone, u"abc", 3, &r, DT_CALCRECT), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetTextExtentPoint32W(gone, u"abc", 3, &size));
  EXPECT_FALSE(DeleteDC(gone));
}

}  // namespace
