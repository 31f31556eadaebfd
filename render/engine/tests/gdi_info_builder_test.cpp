#include "render/engine/gdi_info_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RoundMulDivTest, RoundsHalfUpOnTheFirstDecimalAndSurvivesAZeroDivisor) {
  struct Case {
    LONG a, b, c, expected;
  };
  const Case cases[] = {
      {25, 10, 100, 3}, {24, 10, 100, 2}, {2100, 600, 254, 4961}, {2970, 600, 254, 7016},
      {0, 600, 254, 0},  {7, 3, 0, 0},      {-25, 10, 100, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundMulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

GdiInfoInputs A4At600() {
  GdiInfoInputs in;
  in.sizes = {2100, 2970, 50, 40, 2000, 2890};
  in.resolution = 600;
  in.logicalDpi = 600;
  return in;
}

TEST(GdiInfoBuilderTest, A4At600DpiGivesTheDeviceAnswers) {
  const GDIINFO info = BuildGdiInfo(A4At600());
  EXPECT_EQ(info.ulVersion, 0x400u);
  EXPECT_EQ(info.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(info.szlPhysSize.cx, 4961);
  EXPECT_EQ(info.szlPhysSize.cy, 7016);
  EXPECT_EQ(info.ptlPhysOffset.x, RoundMulDiv(50, 600, 254));
  EXPECT_EQ(info.ptlPhysOffset.y, RoundMulDiv(40, 600, 254));
  EXPECT_EQ(info.ulHorzSize, 200u);
  EXPECT_EQ(info.ulVertSize, 289u);
  EXPECT_EQ(info.ulHorzRes, static_cast<ULONG>(RoundMulDiv(2000, 600, 254)));
  EXPECT_EQ(info.ulAspectX, 600u);
  EXPECT_EQ(info.ulAspectXY, 848u);
  EXPECT_EQ(info.denStyleStep, 24);
  EXPECT_EQ(info.ulHTPatternSize, 7u);
  EXPECT_EQ(info.flTextCaps, 0x19F7u);
  EXPECT_EQ(info.flHTFlags, 2u);
  EXPECT_EQ(info.ulLogPixelsX, 600u);
  EXPECT_EQ(info.ciDevice.Red.x, 6380);
  EXPECT_EQ(info.ciDevice.AlignmentWhite.y, 3290);
  EXPECT_EQ(info.ciDevice.MagentaInCyanDye, 585);
  EXPECT_EQ(info.ciDevice.YellowInCyanDye, 120);
  EXPECT_EQ(info.ciDevice.CyanInYellowDye, 0);
}

TEST(GdiInfoBuilderTest, ColourDepthAndHalftoneFormatFollowTheAttributes) {
  struct Case {
    bool colour, trueColour, formatZero;
    ULONG bits, colours, format;
  };
  const Case cases[] = {
      {true, true, false, 24, 0xFFFFFF, 2},
      {true, false, false, 24, 16, 2},
      {true, true, true, 24, 0xFFFFFF, 0},
      {false, true, false, 1, 2, 0},
  };
  for (const Case& c : cases) {
    GdiInfoInputs in = A4At600();
    in.colour = c.colour;
    in.trueColour = c.trueColour;
    in.halftoneFormatZero = c.formatZero;
    const GDIINFO info = BuildGdiInfo(in);
    EXPECT_EQ(info.cBitsPixel, c.bits);
    EXPECT_EQ(info.ulNumColors, c.colours);
    EXPECT_EQ(info.ulHTOutputFormat, c.format);
  }
}

TEST(GdiInfoBuilderTest, AScaleThatIsNotPositiveCountsAsOneHundred) {
  for (LONG scale : {0, -50, 100}) {
    GdiInfoInputs in = A4At600();
    in.scale = scale;
    EXPECT_EQ(BuildGdiInfo(in).ulHorzSize, 200u) << scale;
    EXPECT_EQ(LogicalResolution(600, scale), 600u) << scale;
  }
  GdiInfoInputs half = A4At600();
  half.scale = 50;
  EXPECT_EQ(BuildGdiInfo(half).ulHorzSize, 400u);
  EXPECT_EQ(LogicalResolution(600, 50), 300u);
}

TEST(GdiInfoBuilderTest, CopiesOnlyTheBytesAsked) {
  const GDIINFO info = BuildGdiInfo(A4At600());
  GDIINFO out;
  std::memset(&out, 0xAB, sizeof out);
  ASSERT_TRUE(CopyGdiInfo(info, 100, &out));
  EXPECT_EQ(std::memcmp(&out, &info, 100), 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&out);
  for (std::size_t i = 100; i < sizeof out; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  GDIINFO untouched;
  std::memset(&untouched, 0xAB, sizeof untouched);
  ASSERT_TRUE(CopyGdiInfo(info, 0, &untouched));
  EXPECT_EQ(untouched.ulVersion, 0xABABABABu);
  EXPECT_FALSE(CopyGdiInfo(info, 100, nullptr));

  const DEVINFO dev = BuildDevInfo(false, 0);
  DEVINFO devOut;
  std::memset(&devOut, 0xAB, sizeof devOut);
  ASSERT_TRUE(CopyDevInfo(dev, 0, &devOut));
  EXPECT_EQ(devOut.flGraphicsCaps, 0xABABABABu);
  ASSERT_TRUE(CopyDevInfo(dev, 4000, &devOut));
  EXPECT_EQ(std::memcmp(&devOut, &dev, sizeof dev), 0);
}

TEST(GdiInfoBuilderTest, DevInfoAddsDontJournalOnRequest) {
  EXPECT_EQ(BuildDevInfo(false, 0).flGraphicsCaps, 0x11Fu);
  EXPECT_EQ(BuildDevInfo(true, 0).flGraphicsCaps, 0x211Fu);
  const DEVINFO info = BuildDevInfo(false, 0);
  EXPECT_EQ(info.iDitherFormat, 5u);
  EXPECT_EQ(info.cFonts, 0u);
  EXPECT_EQ(info.cxDither, 0);
}

TEST(GdiInfoBuilderTest, MarginRulesGiveBorderlessAndExchangedUserMargins) {
  const PageSizes page{2100, 2970, 50, 40, 2000, 2890};
  const PageSizes borderless = ApplyMarginRules(page, true, nullptr, true);
  EXPECT_EQ(borderless.left, 0);
  EXPECT_EQ(borderless.top, 0);
  EXPECT_EQ(borderless.printableWidth, 2100);
  EXPECT_EQ(borderless.printableHeight, 2970);
  EXPECT_EQ(BuildGdiInfo({borderless, 600, 100, 600}).ptlPhysOffset.x, 0);

  const RenderUserMargins margins{9, 9, 10, 20, 30, 40};  // left, right, top, bottom
  const PageSizes portrait = ApplyMarginRules(page, false, &margins, true);
  EXPECT_EQ(portrait.left, 10);
  EXPECT_EQ(portrait.top, 30);
  EXPECT_EQ(portrait.printableWidth, 2100 - 10 - 20);
  EXPECT_EQ(portrait.printableHeight, 2970 - 30 - 40);
  const PageSizes turned = ApplyMarginRules(page, false, &margins, false);
  EXPECT_EQ(turned.left, 40);
  EXPECT_EQ(turned.top, 10);
  EXPECT_EQ(turned.printableWidth, 2100 - 30 - 40);
  EXPECT_EQ(turned.printableHeight, 2970 - 10 - 20);

  const PageSizes unchanged = ApplyMarginRules(page, false, nullptr, true);
  EXPECT_EQ(unchanged.left, 50);
  EXPECT_EQ(unchanged.printableWidth, 2000);

  // User margins that leave no printable area, or are negative, would give GDI a negative size
  // (a huge unsigned one in GDIINFO): the page keeps its own margins.
  for (const RenderUserMargins& wrong : {RenderUserMargins{9, 9, 1500, 1500, 30, 40},
                                         RenderUserMargins{9, 9, 10, 20, 1500, 1500},
                                         RenderUserMargins{9, 9, -10, 20, 30, 40}}) {
    for (bool portraitMargins : {true, false}) {
      const PageSizes kept = ApplyMarginRules(page, false, &wrong, portraitMargins);
      EXPECT_EQ(kept.left, 50);
      EXPECT_EQ(kept.top, 40);
      EXPECT_EQ(kept.printableWidth, 2000);
      EXPECT_EQ(kept.printableHeight, 2890);
    }
  }
  const GDIINFO info = BuildGdiInfo({ApplyMarginRules(page, false, &margins, true), 600, 100, 600});
  EXPECT_LT(info.ulHorzRes, 5000u);
}

}  // namespace
