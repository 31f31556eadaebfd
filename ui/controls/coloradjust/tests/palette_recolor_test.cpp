#include "ui/controls/coloradjust/palette_recolor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ui/controls/coloradjust/color_adjust_matrix.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

std::array<uint8_t, 4> Entry(Rgb c, uint8_t reserved = 0) {
  return {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r), reserved};
}

Rgb Recolored(Rgb in, SHORT lightness, SHORT saturation, SHORT contrast) {
  int32_t matrix[kColorAdjustMatrixEntries];
  BuildColorAdjustMatrix(matrix, lightness, saturation, contrast);
  auto entry = Entry(in, 0x5A);
  RecolorPalette(matrix, entry.data(), 1);
  EXPECT_EQ(entry[3], 0x5A) << "the reserved byte is left alone";
  return {entry[2], entry[1], entry[0]};
}

Rgb Grey(Rgb in) {
  auto entry = Entry(in);
  ConvertPaletteToGrey(entry.data(), 1);
  return {entry[2], entry[1], entry[0]};
}

TEST(PaletteRecolorTest, SettingsRecolourAnEntryAsThePreviewShowsThem) {
  const struct {
    Rgb in;
    SHORT l, s, c;
    Rgb want;
  } cases[] = {
      {{100, 150, 200}, 100, 0, 0, {150, 200, 250}},
      {{100, 150, 200}, 0, 0, 100, {65, 115, 166}},
      {{100, 150, 200}, 0, -100, 0, {120, 145, 170}},
      {{100, 150, 200}, 0, 100, 0, {59, 160, 255}},  // blue clamped at the top
      {{255, 255, 255}, -100, 0, 0, {205, 205, 205}},
      {{0, 0, 0}, 100, 0, 0, {50, 50, 50}},
      {{10, 10, 10}, -100, 0, 0, {0, 0, 0}},          // clamped at the bottom
      {{128, 128, 128}, 0, 100, 0, {128, 128, 128}},  // a grey stays grey under saturation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " L " << c.l << " S " << c.s << " C " << c.c);
    EXPECT_EQ(Recolored(c.in, c.l, c.s, c.c), c.want);
  }
}

TEST(PaletteRecolorTest, AllZeroSettingsLeaveAWholePaletteByteEqual) {
  std::vector<uint8_t> palette(256 * kPaletteEntryBytes);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::vector<uint8_t> before = palette;
  int32_t matrix[kColorAdjustMatrixEntries];
  BuildColorAdjustMatrix(matrix, 0, 0, 0);
  RecolorPalette(matrix, palette.data(), 256);
  EXPECT_EQ(palette, before);
}

TEST(PaletteRecolorTest, GreyConversionWeighsGreenAHairMore) {
  EXPECT_EQ(Grey({100, 150, 200}), (Rgb{150, 150, 150}));
  EXPECT_EQ(Grey({255, 0, 0}), (Rgb{84, 84, 84}));
  EXPECT_EQ(Grey({0, 255, 0}), (Rgb{85, 85, 85}));
  EXPECT_EQ(Grey({0, 0, 255}), (Rgb{84, 84, 84}));
  EXPECT_EQ(Grey({255, 255, 255}), (Rgb{255, 255, 255}));  // already grey: left alone, not 254
}

TEST(PaletteRecolorTest, NullsAndEmptyRangesDoNothing) {
  int32_t matrix[kColorAdjustMatrixEntries];
  BuildColorAdjustMatrix(matrix, 100, 100, 100);
  auto entry = Entry({1, 2, 3});
  const auto before = entry;
  RecolorPalette(nullptr, entry.data(), 1);
  RecolorPalette(matrix, entry.data(), 0);
  RecolorPalette(matrix, nullptr, 5);
  ConvertPaletteToGrey(nullptr, 5);
  ConvertPaletteToGrey(entry.data(), 0);
  EXPECT_EQ(entry, before);
}

}  // namespace
