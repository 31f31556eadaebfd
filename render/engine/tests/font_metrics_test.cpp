// The font decisions of the text output: the plain device scale, the device-font style word, the
// em size in points, the font matrix, 16-bit outline coordinates, and the glyph record sizes.
#include "render/engine/font_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

FontFacts Font(double pixelsPerEm, LONG unitsPerEm = 2048) {
  FontFacts font;
  font.type = FO_TYPE_TRUETYPE;
  font.unitsPerEm = unitsPerEm;
  const double scale = pixelsPerEm / unitsPerEm;
  font.xform[0] = scale;
  font.xform[3] = scale;
  font.widest = static_cast<ULONG>(std::min(pixelsPerEm, 1e9));
  return font;
}

TEST(FontMetricsTest, PlainDeviceScaleAllowsAHundredthOfAPoint) {
  const struct {
    float scale;
    bool plain;
  } cases[] = {{72.0f, true}, {72.01f, true}, {-72.01f, true}, {71.99f, true}, {72.02f, false}, {71.98f, false}};
  for (const auto& c : cases) {
    const float m[6] = {c.scale / 600, 0, 0, c.scale / 600, 0, 0};
    EXPECT_EQ(IsPlainDeviceScale(m, 600, 600), c.plain) << c.scale;
  }
  const float turned[6] = {0, 72.0f / 600, -72.0f / 600, 0, 0, 0};
  EXPECT_TRUE(IsPlainDeviceScale(turned, 600, 600));
}

TEST(FontMetricsTest, DeviceFontStyleCarriesItalicAndWeight) {
  FontFacts font;
  const struct {
    FLONG type;
    bool italic, bold;
    USHORT weight;
    WORD style, adjusted;
  } cases[] = {
      {0, false, false, 400, 0x0041, 0x0041},
      {FO_SIM_ITALIC, false, false, 400, 0x0041, 0x0049},
      {0, true, false, 400, 0x0040, 0x0048},
      {0, false, true, 700, 0x0041, 0x0071},             // the metrics' weight / 100
      {FO_SIM_BOLD, false, false, 400, 0x0041, 0x0071},  // raised by 3
      {FO_SIM_BOLD, false, false, 400, 0x00D2, 0x00F2},  // above 12: 15
      {FO_SIM_BOLD, false, true, 700, 0x0041, 0x0071},   // simulated bold ignores the metrics
  };
  for (const auto& c : cases) {
    font.type = c.type;
    font.italic = c.italic;
    font.bold = c.bold;
    font.weight = c.weight;
    EXPECT_EQ(AdjustDeviceFontStyle(c.style, font), c.adjusted) << std::hex << c.style;
  }
}

TEST(FontMetricsTest, EmSizeMatrixAndSixteenBitCoordinates) {
  // 100 pixels per em at 600 dpi is 12 points.
  const FontFacts font = Font(100);
  EXPECT_EQ(FontSizeInPoints(font, 600), 12);
  EXPECT_FLOAT_EQ(ExactEmPoints(font, 600), 12.0f);
  EXPECT_EQ(FontSizeInPoints(font, 0), 0);
  float m[6];
  FontMatrix(m, font);
  EXPECT_FLOAT_EQ(m[0], 100);
  EXPECT_FLOAT_EQ(m[3], -100);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[4], 0);

  GlyphDeviceFacts device;
  device.xResolution = device.yResolution = 600;
  EXPECT_TRUE(IsSmallForBitmap(device, font));
  EXPECT_FALSE(IsSmallForBitmap(device, Font(600 * 41 / 72.0)));  // 41 points
  device.externalFilter = true;
  EXPECT_FALSE(IsSmallForBitmap(device, font));
  // Above 600 dpi the limit is 24,000 / dpi points (20 at 1200) and 333 pixels.
  GlyphDeviceFacts fine;
  fine.xResolution = fine.yResolution = 1200;
  EXPECT_TRUE(IsSmallForBitmap(fine, Font(1200 * 20 / 72.0)));
  EXPECT_FALSE(IsSmallForBitmap(fine, Font(1200 * 21 / 72.0)));
  // A huge font is no overflow.
  EXPECT_FALSE(IsSmallForBitmap(fine, Font(1e12)));
}

TEST(FontMetricsTest, OutlinesAboveTheDevicesSizeOrOffScale) {
  GlyphDeviceFacts device;
  device.xResolution = device.yResolution = 600;
  device.outlineAbovePoints = 30;
  FontFacts font = Font(100);
  EXPECT_FALSE(UseOutlineGlyphs(device, font));
  EXPECT_TRUE(UseOutlineGlyphs(device, Font(600 * 31 / 72.0)));
  font.type |= FO_SIM_BOLD;
  EXPECT_TRUE(UseOutlineGlyphs(device, font));
  font.type = FO_TYPE_TRUETYPE;
  device.plainScale = false;
  EXPECT_TRUE(UseOutlineGlyphs(device, font));
  font.raster = true;
  EXPECT_FALSE(UseOutlineGlyphs(device, font));
  font.raster = false;
  device.bitmapGlyphsOnly = true;
  EXPECT_FALSE(UseOutlineGlyphs(device, font));
}

TEST(FontMetricsTest, RecordSizesAndDownloadLimits) {
  EXPECT_EQ(BitmapGlyphRecordSize(10, 12), 44u);  // 24 bit bytes + 21, down to 4
  EXPECT_EQ(BitmapGlyphRecordSize(8, 1), 20u);
  EXPECT_EQ(OutlineGlyphRecordSize(5, 4, false, false), 28u);  // 16 + 3 + 11
  EXPECT_EQ(OutlineGlyphRecordSize(5, 4, true, false), 44u);
  EXPECT_EQ(OutlineGlyphRecordSize(5, 4, true, true), 64u);  // 32 + 5 + 27
  const DWORD sizes[] = {0x800000, 0x700000, 0x100000, 4};
  DWORD total = 0;
  EXPECT_EQ(GlyphDownloadSize(sizes, 4, 1, &total), 2u);
  EXPECT_EQ(total, 0xF00000u);
  // Small glyphs meet the kind's count limit before the size limit; an unknown kind takes none.
  const std::vector<DWORD> small(70000, 4);
  const struct { ULONG kind, fit; } limits[] = {{1, 65536}, {2, 65536}, {3, 32768}, {0, 0}, {4, 0}, {33, 0}};
  for (const auto& l : limits) {
    EXPECT_EQ(GlyphDownloadSize(small.data(), static_cast<ULONG>(small.size()), l.kind, &total), l.fit) << l.kind;
    EXPECT_EQ(total, l.fit * 4) << l.kind;
  }
}

}  // namespace
