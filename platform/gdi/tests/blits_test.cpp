/*
 * Exercises the GDI drawing calls on small memory canvases and compares pixels read back one by
 * one with values worked out by hand. The tests run from raster operations, colour conversion and
 * hatches through stretched, masked, alpha and gradient blits to huge coordinates, world
 * transforms and failing calls. The fixture makes the canvases and keeps them until teardown, so a
 * test frees only the objects it creates itself. Many tests walk a table of cases and put the
 * case's name or code in the failure message. Pixel reads use logical coordinates, so a test that
 * changes the mapping puts it back before reading.
 */
#include "platform/gdi/blits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/shapes.h"
#include "platform/testing/machine_fixture.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC with its own bitmap (32 bits, or monochrome), freed with the fixture.
class BlitsTest : public qv::test::MachineTest {
 protected:
  // The fixture keeps both handles, so a caller must not delete the DC or its bitmap. Other
  // objects a test selects into the DC, such as brushes, stay the test's own to release.
  HDC Canvas(int w, int h, bool mono = false) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
    SelectObject(dc, bm);
    dcs_.push_back(dc);
    bitmaps_.push_back(bm);
    return dc;
  }
  // Gives a canvas one pixel high and as wide as the list, with colour i at x = i, so an expected
  // row can be written in the same order as the input.
  HDC Row(std::vector<COLORREF> colours) {
    HDC dc = Canvas(static_cast<int>(colours.size()), 1);
    for (int x = 0; x < static_cast<int>(colours.size()); ++x) SetPixel(dc, x, 0, colours[static_cast<std::size_t>(x)]);
    return dc;
  }
  // Goes through GetPixel, which applies the DC's current mapping: x and y are device pixels only
  // under MM_TEXT with zero origins and no world transform.
  static std::vector<COLORREF> Read(HDC dc, int w, int y = 0) {
    std::vector<COLORREF> out;
    for (int x = 0; x < w; ++x) out.push_back(GetPixel(dc, x, y));
    return out;
  }
  void TearDown() override {
    // DCs go first because a bitmap cannot be deleted while it is selected into one. The
    // expectation on DeleteObject therefore also catches a bitmap that is still held or was
    // already deleted.
    for (HDC dc : dcs_) DeleteDC(dc);
    for (HBITMAP bm : bitmaps_) EXPECT_TRUE(DeleteObject(bm));
    qv::test::MachineTest::TearDown();
  }

 private:
  std::vector<HDC> dcs_;
  std::vector<HBITMAP> bitmaps_;
};

TEST_F(BlitsTest, RasterOperationsCombinePatternSourceAndDestination) {
  struct Case {
    DWORD rop;
    COLORREF expected;
  };
  // Pattern 0x55, source 0x0F and destination 0x33 together run through all eight combinations of
  // three bits within a byte, so one result byte shows the whole truth table of an operation. For
  // 0x00B8074A the source picks between the other two: its high nibble is 0 and takes the
  // pattern's 5, its low nibble is F and takes the destination's 3, giving 0x53. The three
  // channels are equal, so channel order plays no part.
  const Case cases[] = {{SRCCOPY, 0x0F0F0F}, {SRCPAINT, 0x3F3F3F}, {SRCAND, 0x030303}, {NOTSRCCOPY, 0xF0F0F0},
                        {MERGEPAINT, 0xF3F3F3}, {PATINVERT, 0x666666}, {DSTINVERT, 0xCCCCCC}, {0x00B8074A, 0x535353},
                        {0x00E20746, 0x353535}, {0x00CA0749, 0x272727}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF}};
  HDC src = Row({0x0F0F0F});
  HDC dst = Canvas(1, 1);
  HBRUSH brush = CreateSolidBrush(0x555555);
  SelectObject(dst, brush);
  for (const Case& c : cases) {
    // Each operation may overwrite the destination, so the known value has to be restored before
    // every case.
    SetPixel(dst, 0, 0, 0x333333);
    EXPECT_TRUE(BitBlt(dst, 0, 0, 1, 1, src, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dst, 0, 0), c.expected) << std::hex << c.rop;
  }
  // The brush must be out of the DC before it is deleted; the DC itself lives on until teardown.
  SelectObject(dst, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

// A picture drawn with one colour transparent: mask, inverted mask, then paint and and.
TEST_F(BlitsTest, MagentaKeyedPictureShowsTheBackgroundThrough) {
  HDC picture = Row({kMagenta, kRed, kMagenta, kBlue});
  HDC mono = Canvas(4, 1, true);
  // When colour is blitted to monochrome, source pixels equal to the source DC's background colour
  // become 1 and the rest 0. This call is what makes magenta the key.
  SetBkColor(picture, kMagenta);
  ASSERT_TRUE(BitBlt(mono, 0, 0, 4, 1, picture, 0, 0, SRCCOPY));
  EXPECT_EQ(Read(mono, 4), (std::vector<COLORREF>{kWhite, kBlack, kWhite, kBlack}));
  HDC mask = Canvas(4, 1);
  // The mono bits expand with the mask canvas's default colours, 0 to black and 1 to white, and
  // are inverted on the way. White now marks the picture's opaque pixels.
  ASSERT_TRUE(BitBlt(mask, 0, 0, 4, 1, mono, 0, 0, NOTSRCCOPY));
  EXPECT_EQ(Read(mask, 4), (std::vector<COLORREF>{kBlack, kWhite, kBlack, kWhite}));
  // MERGEPAINT computes NOT mask OR picture. Where the mask is black the magenta turns white, the
  // neutral value for the later SRCAND; where it is white, red and blue stay as they were.
  ASSERT_TRUE(BitBlt(picture, 0, 0, 4, 1, mask, 0, 0, MERGEPAINT));
  HDC background = Row({kGreen, kGreen, kGreen, kGreen});
  // The OR turns the opaque positions white and leaves green elsewhere. The AND that follows then
  // gives white AND red = red at x = 1 and green AND white = green at x = 0, so the order of the
  // two blits matters.
  ASSERT_TRUE(BitBlt(background, 0, 0, 4, 1, mask, 0, 0, SRCPAINT));
  ASSERT_TRUE(BitBlt(background, 0, 0, 4, 1, picture, 0, 0, SRCAND));
  EXPECT_EQ(Read(background, 4), (std::vector<COLORREF>{kGreen, kRed, kGreen, kBlue}));
}

TEST_F(BlitsTest, MonochromeTakesTheDestinationsTextAndBackgroundColours) {
  HDC mono = Canvas(2, 1, true);
  // Only the second bit is set. The clear bit takes the destination's text colour and the set bit
  // its background colour, hence red then blue.
  SetPixel(mono, 1, 0, kWhite);
  HDC dst = Canvas(2, 1);
  SetTextColor(dst, kRed);
  SetBkColor(dst, kBlue);
  ASSERT_TRUE(BitBlt(dst, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(Read(dst, 2), (std::vector<COLORREF>{kRed, kBlue}));
  // A monochrome pattern brush follows the same rule.
  HBITMAP pattern = CreateBitmap(2, 1, 1, 1, nullptr);
  HDC holder = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(holder, pattern);
  SetPixel(holder, 0, 0, kWhite);
  // The bitmap is taken out of the holder DC before the brush is made from it, and so that it can
  // be deleted at the end.
  SelectObject(holder, old);
  DeleteDC(holder);
  HBRUSH brush = CreatePatternBrush(pattern);
  SelectObject(dst, brush);
  ASSERT_TRUE(PatBlt(dst, 0, 0, 2, 1, PATCOPY));
  // The set bit is now at x = 0, the reverse of the mono canvas above, so the colours come out
  // swapped: background blue first, text red second.
  EXPECT_EQ(Read(dst, 2), (std::vector<COLORREF>{kBlue, kRed}));
  SelectObject(dst, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  DeleteObject(pattern);
}

TEST_F(BlitsTest, HatchesRepeatFromTheBrushOriginAndRespectTheBackgroundMode) {
  HDC dst = Canvas(8, 8);
  PatBlt(dst, 0, 0, 8, 8, WHITENESS);
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, kRed);
  SelectObject(dst, hatch);
  SetBkColor(dst, kBlue);
  SetBkMode(dst, TRANSPARENT);
  // With the origin at 0 the vertical line falls on column 4 of the 8-pixel hatch cell. In
  // TRANSPARENT mode the gaps are not painted, so column 3 keeps the white laid down before.
  ASSERT_TRUE(PatBlt(dst, 0, 0, 8, 8, PATCOPY));
  EXPECT_EQ(GetPixel(dst, 4, 3), kRed);
  EXPECT_EQ(GetPixel(dst, 3, 3), kWhite);
  SetBkMode(dst, OPAQUE);
  // Moving the origin by 2 moves the line from column 4 to column 6. Column 4 was red after the
  // first pass, so finding blue there shows that OPAQUE mode fills the gaps with the background
  // colour.
  SetBrushOrgEx(dst, 2, 0, nullptr);
  ASSERT_TRUE(PatBlt(dst, 0, 0, 8, 8, PATCOPY));
  EXPECT_EQ(GetPixel(dst, 6, 5), kRed);
  EXPECT_EQ(GetPixel(dst, 4, 5), kBlue);
  SelectObject(dst, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST_F(BlitsTest, StretchingMirrorsAndHalftoneAveragesAreas) {
  // A one-pixel checkerboard halves to mid grey.
  HDC board = Canvas(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(board, x, y, (x + y) % 2 ? kWhite : kBlack);
  HDC half = Canvas(4, 4);
  SetStretchBltMode(half, HALFTONE);
  ASSERT_TRUE(StretchBlt(half, 0, 0, 4, 4, board, 0, 0, 8, 8, SRCCOPY));
  // Each destination pixel covers a 2 x 2 block holding two white and two black pixels: 510 / 4 =
  // 127.5, rounded up to 128.
  for (COLORREF c : Read(half, 4, 2)) EXPECT_EQ(c, RGB(128, 128, 128));
  // Nearest mode keeps pure pixels; a negative width mirrors.
  SetStretchBltMode(half, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(half, 0, 0, 4, 4, board, 0, 0, 8, 8, SRCCOPY));
  for (COLORREF c : Read(half, 4, 1)) EXPECT_TRUE(c == kWhite || c == kBlack);
  HDC line = Row({kRed, kGreen, kBlue});
  HDC out = Canvas(6, 1);
  // Starting at x = 6 with width -6 covers columns 0 to 5 from right to left. Every source pixel
  // is doubled, so red, the first one, ends up in columns 4 and 5.
  ASSERT_TRUE(StretchBlt(out, 6, 0, -6, 1, line, 0, 0, 3, 1, SRCCOPY));
  EXPECT_EQ(Read(out, 6), (std::vector<COLORREF>{kBlue, kBlue, kGreen, kGreen, kRed, kRed}));
}

TEST_F(BlitsTest, MaskTransparentAlphaAndGradientBlits) {
  // MaskBlt: SRCCOPY where the mask is 1, the destination kept where it is 0.
  HDC src = Row({kRed, kRed, kRed});
  HDC dst = Row({kBlue, kBlue, kBlue});
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  SetPixel(maskDc, 1, 0, kWhite);
  // Selecting the old bitmap back releases the mask, which is then passed to MaskBlt as a plain
  // bitmap handle and deleted afterwards.
  SelectObject(maskDc, old);
  DeleteDC(maskDc);
  ASSERT_TRUE(MaskBlt(dst, 0, 0, 3, 1, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(Read(dst, 3), (std::vector<COLORREF>{kBlue, kRed, kBlue}));
  DeleteObject(mask);

  HDC keyed = Row({kMagenta, kGreen, kMagenta});
  // Works on the row the MaskBlt left behind: the keyed ends keep its blue, and the green centre
  // replaces its red.
  ASSERT_TRUE(TransparentBlt(dst, 0, 0, 3, 1, keyed, 0, 0, 3, 1, kMagenta));
  EXPECT_EQ(Read(dst, 3), (std::vector<COLORREF>{kBlue, kGreen, kBlue}));

  // Constant alpha half-way; per-pixel alpha with premultiplied colours.
  HDC white = Row({kWhite, kWhite});
  HDC black = Row({kBlack, kBlack});
  ASSERT_TRUE(AlphaBlend(black, 0, 0, 2, 1, white, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
  EXPECT_EQ(GetPixel(black, 0, 0), RGB(128, 128, 128));
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down. With a single row it changes nothing visible,
  // but it keeps the layout the same as in the taller bitmaps.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP argb = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  static_cast<std::uint32_t*>(bits)[0] = 0x80800000;  // half-transparent red, premultiplied
  static_cast<std::uint32_t*>(bits)[1] = 0x00000000;  // fully transparent
  HDC argbDc = CreateCompatibleDC(nullptr);
  SelectObject(argbDc, argb);
  HDC under = Row({kBlue, kBlue});
  ASSERT_TRUE(AlphaBlend(under, 0, 0, 2, 1, argbDc, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  // The source colour is already multiplied by its alpha, so it is added as it is: red 128, plus
  // blue 255 * (255 - 128) / 255 = 127. The second pixel has alpha 0 and leaves the blue
  // untouched.
  EXPECT_EQ(Read(under, 2), (std::vector<COLORREF>{RGB(128, 0, 127), kBlue}));
  SetLastError(0);
  // A source rectangle starting at x = 1 and 2 wide runs past the 2-pixel bitmap, and AlphaBlend
  // refuses it rather than clipping it.
  EXPECT_FALSE(AlphaBlend(under, 0, 0, 2, 1, argbDc, 1, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteDC(argbDc);
  DeleteObject(argb);

  HDC ramp = Canvas(4, 1);
  // Vertex colours are 16 bits per channel. The second vertex sits at x = 4, one past the last
  // pixel, so the ramp never reaches full red: at x = 1, 0xFF00 / 4 = 0x3FC0, whose high byte is
  // 63.
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 1, 0xFF00, 0, 0, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(ramp, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(Read(ramp, 4), (std::vector<COLORREF>{RGB(0, 0, 0), RGB(63, 0, 0), RGB(127, 0, 0), RGB(191, 0, 0)}));
  // Index 2 is out of range for an array of two vertices, so the call must fail.
  GRADIENT_RECT bad{0, 2};
  SetLastError(0);
  EXPECT_FALSE(GradientFill(ramp, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Under a mapping that doubles, MaskBlt covers the doubled box, source and mask each pixel twice.
TEST_F(BlitsTest, MaskBltScalesWithTheMapping) {
  HDC src = Row({kRed, kGreen, kRed});
  HDC dst = Canvas(8, 2);
  PatBlt(dst, 0, 0, 8, 2, BLACKNESS);
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  SetPixel(maskDc, 1, 0, kWhite);
  SetPixel(maskDc, 2, 0, kWhite);
  SelectObject(maskDc, old);
  DeleteDC(maskDc);
  // The mapping mode has to be set before the extents, because MM_TEXT ignores attempts to change
  // them. A window extent of 1 against a viewport extent of 2 makes one logical unit two device
  // pixels.
  SetMapMode(dst, MM_ANISOTROPIC);
  SetWindowExtEx(dst, 1, 1, nullptr);
  SetViewportExtEx(dst, 2, 2, nullptr);
  ASSERT_TRUE(MaskBlt(dst, 0, 0, 3, 1, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  SetMapMode(dst, MM_TEXT);
  // The mask bits are 0, 1, 1. Columns 0 and 1 keep the black background, 2 and 3 take source
  // pixel 1 (green), 4 and 5 take source pixel 2 (red), and 6 and 7 lie outside the 3 x 2 = 6
  // pixel box. The logical height of 1 likewise fills both rows.
  const std::vector<COLORREF> row{kBlack, kBlack, kGreen, kGreen, kRed, kRed, kBlack, kBlack};
  EXPECT_EQ(Read(dst, 8, 0), row);
  EXPECT_EQ(Read(dst, 8, 1), row);
  DeleteObject(mask);
}

// AlphaBlend's destination alpha: A' = As * ca + Ad * (1 - sa * ca), a source without alpha counting
// as opaque; per-pixel alpha needs a 32-bit source.
TEST_F(BlitsTest, AlphaBlendWritesTheDestinationAlpha) {
  // Builds a one-row DIB section as wide as the word list, selected into a new DC. The words are
  // copied in only at 32 bits; at other depths their count just sets the width and the caller
  // fills the pixels through bits. The fixture does not track either handle, so the caller deletes
  // both.
  auto dib = [&](int bpp, std::vector<std::uint32_t> words, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<LONG>(words.size()), -1, 1,
                                      static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP bm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bpp == 32) std::memcpy(*bits, words.data(), 4 * words.size());
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    return std::pair{dc, bm};
  };
  struct Case {
    const char* name;
    std::uint32_t source;  // a 32-bit source pixel; 0: a 24-bit white source
    BLENDFUNCTION blend;
    std::uint32_t under, expected;
  };
  // In the second case alpha is 0x80 + 0xFF * 127 / 255 = 0xFF and blue falls from 0xFF to 0x7F.
  // In the last, the blend does not ask for source alpha, so the destination is weakened by the
  // constant alone: 0x80 * 127 / 255 rounds to 0x40, while the source's zero alpha byte adds
  // nothing.
  const Case cases[] = {
      {"per-pixel over clear", 0x80800000, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0x00000000, 0x80800000},
      {"per-pixel over opaque", 0x80800000, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0xFF0000FF, 0xFF80007F},
      {"constant half of opaque over clear", 0, {AC_SRC_OVER, 0, 128, 0}, 0x00000000, 0x80808080},
      {"constant half of clear over half", 0x00FFFFFF, {AC_SRC_OVER, 0, 128, 0}, 0x80000000, 0x40808080},
  };
  for (const Case& c : cases) {
    void* srcBits = nullptr;
    void* dstBits = nullptr;
    auto [src, srcBitmap] = c.source ? dib(32, {c.source}, &srcBits) : dib(24, {0}, &srcBits);
    // Three bytes are one 24-bit pixel, here white.
    if (!c.source) std::memset(srcBits, 0xFF, 3);
    auto [dst, dstBitmap] = dib(32, {c.under}, &dstBits);
    ASSERT_TRUE(AlphaBlend(dst, 0, 0, 1, 1, src, 0, 0, 1, 1, c.blend)) << c.name;
    EXPECT_EQ(*static_cast<std::uint32_t*>(dstBits), c.expected) << c.name << std::hex << " got "
                                                                 << *static_cast<std::uint32_t*>(dstBits);
    // The same 24-bit source that blended with a constant alpha must be refused once AC_SRC_ALPHA
    // is asked for, since it has no alpha byte to read.
    if (!c.source) {
      SetLastError(0);
      EXPECT_FALSE(AlphaBlend(dst, 0, 0, 1, 1, src, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(srcBitmap);
    DeleteObject(dstBitmap);
  }
}

// A million-pixel square stretched from a 2 x 2 source, its centre on pixel (8, 8) of a 16 x 16 canvas: each
// call draws only what lands on the canvas, the four quadrants meeting at the centre.
TEST_F(BlitsTest, HugeStretchesDrawTheirVisiblePartOnly) {
  // kAt is 8 - 500000 = -499992, so the square runs to 500008 and each source pixel covers 500000
  // device pixels a side. Column 7 is the last of the left half and column 8 the first of the
  // right.
  constexpr int kHuge = 1000000, kAt = 8 - kHuge / 2;
  HDC src = Canvas(2, 2);
  const COLORREF quad[4] = {kRed, kGreen, kBlue, kWhite};
  for (int i = 0; i < 4; ++i) SetPixel(src, i % 2, i / 2, quad[i]);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // The same four colours as quad, but DIB words hold red in the high colour byte while COLORREF
  // holds it in the low one: red is 0xFF0000 here and 0x0000FF there. The negative height above
  // puts the first two words in the top row, as in src.
  const std::uint32_t dib[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  struct Case {
    const char* name;
    std::function<BOOL(HDC)> draw;
  };
  const Case cases[] = {
      {"StretchBlt", [&](HDC d) { return StretchBlt(d, kAt, kAt, kHuge, kHuge, src, 0, 0, 2, 2, SRCCOPY); }},
      {"StretchBlt HALFTONE",
       [&](HDC d) {
         SetStretchBltMode(d, HALFTONE);
         return StretchBlt(d, kAt, kAt, kHuge, kHuge, src, 0, 0, 2, 2, SRCCOPY);
       }},
      {"TransparentBlt", [&](HDC d) { return TransparentBlt(d, kAt, kAt, kHuge, kHuge, src, 0, 0, 2, 2, kMagenta); }},
      {"AlphaBlend",
       [&](HDC d) {
         return AlphaBlend(d, kAt, kAt, kHuge, kHuge, src, 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0});
       }},
      {"StretchDIBits",
       [&](HDC d) {
         // StretchDIBits returns a count of scan lines, not a BOOL, so success is the source's
         // full height of 2.
         return static_cast<BOOL>(
             StretchDIBits(d, kAt, kAt, kHuge, kHuge, 0, 0, 2, 2, dib, &info, DIB_RGB_COLORS, SRCCOPY) == 2);
       }},
  };
  for (const Case& c : cases) {
    HDC dst = Canvas(16, 16);
    ASSERT_TRUE(c.draw(dst)) << c.name;
    // Two probes per quadrant, near its outer and inner corners, in the order of quad; i / 2
    // therefore names the expected colour.
    const POINT probes[] = {{0, 0}, {7, 7}, {8, 0}, {15, 7}, {0, 8}, {7, 15}, {8, 8}, {15, 15}};
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(GetPixel(dst, probes[i].x, probes[i].y), quad[i / 2]) << c.name << " at " << probes[i].x << ","
                                                                      << probes[i].y;
  }
}

// Shapes hundreds of millions of pixels tall over a 16 x 16 canvas: only the rows on the canvas are filled.
TEST_F(BlitsTest, HugeShapesFillOnlyTheRowsOnTheSurface) {
  constexpr int kFar = 200000000;
  struct Case {
    const char* name;
    std::function<BOOL(HDC)> draw;
    std::vector<POINT> filled, empty;
  };
  // The left edge is vertical at x = 8 and the far corner is 200 million pixels to the right, so
  // on the canvas the triangle is simply everything from column 8 on.
  const POINT triangle[] = {{8, -kFar}, {8, kFar}, {kFar, 0}};
  // The second ellipse has its leftmost point at x = 8 on row 0. Its radius is so large that by
  // row 15 the edge has moved by only 15 * 15 / (2 * 200000000), far less than a pixel, so it too
  // looks like a straight edge at column 8.
  const Case cases[] = {
      {"ellipse", [](HDC d) { return Ellipse(d, -kFar, -kFar, kFar, kFar); }, {{0, 0}, {15, 15}}, {}},
      {"ellipse edge", [](HDC d) { return Ellipse(d, 8, -kFar, 8 + 2 * kFar, kFar); }, {{8, 8}, {15, 0}},
       {{7, 8}, {0, 15}}},
      {"polygon", [&](HDC d) { return Polygon(d, triangle, 3); }, {{8, 0}, {15, 15}}, {{7, 0}, {0, 15}}},
  };
  for (const Case& c : cases) {
    HDC dst = Canvas(16, 16);
    RECT all{0, 0, 16, 16};
    FillRect(dst, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Without a pen only the fill can blacken pixels, so the probes at columns 7 and 8 test the
    // fill's own edge.
    SelectObject(dst, GetStockObject(NULL_PEN));
    SelectObject(dst, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(c.draw(dst)) << c.name;
    for (POINT p : c.filled) EXPECT_EQ(GetPixel(dst, p.x, p.y), kBlack) << c.name << " at " << p.x << "," << p.y;
    for (POINT p : c.empty) EXPECT_EQ(GetPixel(dst, p.x, p.y), kWhite) << c.name << " at " << p.x << "," << p.y;
  }
}

// A line hundreds of millions of pixels long puts on the canvas the pixels of a short line of the same slope and
// start, dashes included.
TEST_F(BlitsTest, HugeLinesDrawWhatAShortLineOfTheirSlopeDraws) {
  constexpr int kFar = 100000000;
  struct Case {
    int style;
    POINT from, to, shortFrom, shortTo;
  };
  // The first pair shares no start point, but both lines pass through (0, 0) with slope 1/3. The
  // dashed and dotted pairs do start at the same canvas pixel, because the dash pattern is counted
  // from the start. Every end point lies off the canvas, so the last pixel, which LineTo leaves
  // out, cannot cause a difference.
  const Case cases[] = {
      {PS_SOLID, {-3 * kFar, -kFar}, {3 * kFar, kFar}, {-30, -10}, {30, 10}},
      {PS_DASH, {0, 0}, {3 * kFar, kFar}, {0, 0}, {30, 10}},
      {PS_DOT, {15, 0}, {15 - kFar, 2 * kFar}, {15, 0}, {5, 20}},
      {PS_SOLID, {2, -kFar}, {2, kFar}, {2, -20}, {2, 20}},
  };
  for (const Case& c : cases) {
    HDC pictures[2];
    // Picture 0 holds the huge line and picture 1 the short one, drawn with the same pen style on
    // equally white canvases.
    for (int k = 0; k < 2; ++k) {
      pictures[k] = Canvas(16, 16);
      RECT all{0, 0, 16, 16};
      FillRect(pictures[k], &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      HPEN pen = CreatePen(c.style, 0, kBlack);
      HGDIOBJ old = SelectObject(pictures[k], pen);
      const POINT& from = k == 0 ? c.from : c.shortFrom;
      const POINT& to = k == 0 ? c.to : c.shortTo;
      MoveToEx(pictures[k], from.x, from.y, nullptr);
      ASSERT_TRUE(LineTo(pictures[k], to.x, to.y));
      SelectObject(pictures[k], old);
      DeleteObject(pen);
    }
    int black = 0;
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(Read(pictures[0], 16, y), Read(pictures[1], 16, y)) << "style " << c.style << " row " << y;
      for (COLORREF v : Read(pictures[1], 16, y)) black += v == kBlack;
    }
    // Two blank canvases would compare equal, so this makes sure the short line really left a
    // mark.
    EXPECT_GT(black, 3) << "style " << c.style;
  }
}

// Under a rotating world transform a blit cannot keep its rectangle: each call fails and draws nothing. A flipped
// mapping mirrors AlphaBlend's picture as it mirrors StretchBlt's.
TEST_F(BlitsTest, RotatedBlitsFailAndFlippedAlphaBlendsMirror) {
  HDC src = Row({kRed, kBlue});
  // Maps (x, y) to (-y, x), a turn of 90 degrees. The result would still be an upright rectangle,
  // yet the calls are expected to refuse it like any other rotation.
  const XFORM quarter{0, 1, -1, 0, 0, 0};
  struct Case {
    const char* name;
    std::function<BOOL(HDC)> draw;
  };
  const Case cases[] = {
      {"PatBlt", [](HDC d) { return PatBlt(d, 0, 0, 2, 1, BLACKNESS); }},
      {"BitBlt", [&](HDC d) { return BitBlt(d, 0, 0, 2, 1, src, 0, 0, SRCCOPY); }},
      {"StretchBlt", [&](HDC d) { return StretchBlt(d, 0, 0, 4, 2, src, 0, 0, 2, 1, SRCCOPY); }},
      {"TransparentBlt", [&](HDC d) { return TransparentBlt(d, 0, 0, 2, 1, src, 0, 0, 2, 1, kMagenta); }},
      {"AlphaBlend",
       [&](HDC d) { return AlphaBlend(d, 0, 0, 2, 1, src, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}); }},
      {"StretchDIBits",
       [](HDC d) {
         BITMAPINFO info{};
         info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
         const std::uint32_t pixel = 0;
         return static_cast<BOOL>(StretchDIBits(d, 0, 0, 2, 2, 0, 0, 1, 1, &pixel, &info, DIB_RGB_COLORS, SRCCOPY));
       }},
  };
  for (const Case& c : cases) {
    HDC dst = Canvas(4, 4);
    // SetWorldTransform works only in GM_ADVANCED, so the mode must be set first.
    SetGraphicsMode(dst, GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(dst, &quarter));
    SetLastError(0);
    EXPECT_FALSE(c.draw(dst)) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED) << c.name;
  }
  HDC flipped = Canvas(2, 1);
  SetMapMode(flipped, MM_ANISOTROPIC);
  SetWindowExtEx(flipped, 1, 1, nullptr);
  // With extent -1 and origin 2, device x is 2 - x. The logical span 0 to 2 therefore lands on the
  // same two pixels in reverse, and source pixel 0 (red) ends in column 1.
  SetViewportExtEx(flipped, -1, 1, nullptr);
  SetViewportOrgEx(flipped, 2, 0, nullptr);
  ASSERT_TRUE(AlphaBlend(flipped, 0, 0, 2, 1, src, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  HDC mirrored = Canvas(2, 1);
  SetMapMode(mirrored, MM_ANISOTROPIC);
  SetWindowExtEx(mirrored, 1, 1, nullptr);
  SetViewportExtEx(mirrored, -1, 1, nullptr);
  SetViewportOrgEx(mirrored, 2, 0, nullptr);
  ASSERT_TRUE(StretchBlt(mirrored, 0, 0, 2, 1, src, 0, 0, 2, 1, SRCCOPY));
  for (HDC d : {flipped, mirrored}) {
    SetMapMode(d, MM_TEXT);
    // The viewport origin still applies in MM_TEXT. Left at 2, it would make the reads below look
    // at device columns 2 and 3, outside the canvas.
    SetViewportOrgEx(d, 0, 0, nullptr);
  }
  EXPECT_EQ(Read(mirrored, 2), (std::vector<COLORREF>{kBlue, kRed}));
  EXPECT_EQ(Read(flipped, 2), (std::vector<COLORREF>{kBlue, kRed}));
}

// An eighth of a turn about the canvas centre: a square becomes a diamond and a long ellipse lies along the
// diagonal, instead of filling the box around their turned corners.
TEST_F(BlitsTest, TurnedRectanglesAndEllipsesFollowTheWorldTransform) {
  const double c = std::sqrt(0.5);
  // Turns by 45 degrees and moves the logical origin to (20, 20), so shapes drawn around (0, 0)
  // are centred on the canvas. The logical x axis then points down and to the right.
  const XFORM eighth{static_cast<FLOAT>(c), static_cast<FLOAT>(c), static_cast<FLOAT>(-c), static_cast<FLOAT>(c), 20, 20};
  struct Case {
    const char* name;
    std::function<BOOL(HDC)> draw;
    std::vector<POINT> filled, empty;
  };
  // The square's corners lie 10 * sqrt(2), about 14.1, from the centre, so a point is inside the
  // diamond when its two offsets add up to less than that: (20, 8) gives 12, (8, 8) gives 24. For
  // the ellipse, (28, 28) and (28, 12) are both about 11.3 from the centre, the first along the
  // half-axis of 14, the second along that of 4. The empty points all lie within the upright box
  // round the turned corners.
  const Case cases[] = {
      {"rectangle", [](HDC d) { return Rectangle(d, -10, -10, 10, 10); }, {{20, 8}, {31, 20}, {20, 20}}, {{8, 8}, {31, 31}}},
      {"ellipse", [](HDC d) { return Ellipse(d, -14, -4, 14, 4); }, {{28, 28}, {12, 12}, {20, 20}}, {{28, 12}, {12, 28}}},
  };
  for (const Case& k : cases) {
    HDC dst = Canvas(40, 40);
    RECT all{0, 0, 40, 40};
    FillRect(dst, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dst, GetStockObject(NULL_PEN));
    SelectObject(dst, GetStockObject(BLACK_BRUSH));
    SetGraphicsMode(dst, GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(dst, &eighth));
    ASSERT_TRUE(k.draw(dst)) << k.name;
    // The probes are device pixels, so the transform has to be undone before GetPixel is used.
    const XFORM identity{1, 0, 0, 1, 0, 0};
    SetWorldTransform(dst, &identity);
    for (POINT p : k.filled) EXPECT_EQ(GetPixel(dst, p.x, p.y), kBlack) << k.name << " at " << p.x << "," << p.y;
    for (POINT p : k.empty) EXPECT_EQ(GetPixel(dst, p.x, p.y), kWhite) << k.name << " at " << p.x << "," << p.y;
  }
}

TEST_F(BlitsTest, BadHandlesAndSourcelessCallsFailClearly) {
  HDC dst = Canvas(2, 2);
  struct Case {
    const char* what;
    // A plain function pointer is enough because these lambdas capture nothing; each gets the one
    // shared canvas as its argument.
    BOOL (*call)(HDC);
    DWORD error;
  };
  const Case cases[] = {
      {"PatBlt with a source code", [](HDC d) { return PatBlt(d, 0, 0, 1, 1, SRCCOPY); }, ERROR_INVALID_PARAMETER},
      {"BitBlt from no DC", [](HDC d) { return BitBlt(d, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY); }, ERROR_INVALID_HANDLE},
      {"BitBlt onto no DC", [](HDC) { return BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS); }, ERROR_INVALID_HANDLE},
      {"MaskBlt with a deleted mask",
       [](HDC d) {
         HBITMAP m = CreateBitmap(1, 1, 1, 1, nullptr);
         // The handle is deleted before use, so MaskBlt is given a mask value that no longer names
         // an object.
         DeleteObject(m);
         return MaskBlt(d, 0, 0, 1, 1, d, 0, 0, m, 0, 0, SRCCOPY);
       },
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Clearing the error first keeps a code left by the previous case from passing for this one's.
    SetLastError(0);
    EXPECT_FALSE(c.call(dst)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // A code without a source needs none.
  EXPECT_TRUE(BitBlt(dst, 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(GetPixel(dst, 1, 1), kWhite);
}

}  // namespace
