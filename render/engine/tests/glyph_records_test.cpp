// The glyph records byte for byte (bitmap, outline with 16-bit and float coordinates, the bold
// marks before Windows XP, an external filter's extra points), their size limits, and the glyph
// path walk that feeds the outlines.
#include "render/engine/glyph_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/draw_state.h"
#include "render/engine/encoder/tests/byte_sinks.h"

namespace {

using qv::render::test::VectorSink;

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char two[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    if (i) out += ' ';
    out += two;
  }
  return out;
}

// A triangle of lines, closed: commands 1, 2, 2, 5, 6 over three points (28.4).
GlyphOutline Triangle() {
  GlyphOutline outline;
  outline.commands = {1, 2, 2, 5, 6};
  outline.points = {{16, -32}, {160, -32}, {80, -320}};
  outline.bounds = {16, -320, 160, -32};
  return outline;
}

TEST(GlyphRecordsTest, BitmapRecordBytes) {
  uint8_t rows[24];
  for (int i = 0; i < 24; ++i) rows[i] = static_cast<uint8_t>(i % 2 ? 0xC0 : 0xFF);
  const BitmapGlyph glyph{1.0f, -12.0f, 10, 12, rows};
  EXPECT_EQ(BitmapRecordSize(glyph, nullptr), 44u);
  VectorSink sink;
  ASSERT_EQ(WriteBitmapGlyphRecord(sink, glyph), 0);
  EXPECT_EQ(Hex(sink.bytes),
            "00 40 00 2C "     // 0x400000 + 44
            "3F 80 00 00 C1 40 00 00 "  // origin 1, -12
            "00 0C 00 0A 02 01 "        // height 12, width 10, row length 2, 1
            "FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 FF C0 "
            "11 11");
}

TEST(GlyphRecordsTest, CompressedRowsOnlyWhenNotLonger) {
  uint8_t rows[8] = {};
  const BitmapGlyph glyph{0, 0, 8, 8, rows};
  const std::vector<uint8_t> half(4, 0xAB), same(8, 0xCD), longer(9, 0);
  VectorSink packed, equal, raw;
  ASSERT_EQ(WriteBitmapGlyphRecord(packed, glyph, &half), 0);
  EXPECT_EQ(Hex(packed.bytes).substr(0, 11), "02 40 00 18");  // flagged: 4 bytes + 21, down to 4
  EXPECT_EQ(Hex(packed.bytes).substr(54), "AB AB AB AB 11 11");
  ASSERT_EQ(WriteBitmapGlyphRecord(equal, glyph, &same), 0);
  EXPECT_EQ(Hex(equal.bytes).substr(0, 11), "02 40 00 1C");
  ASSERT_EQ(WriteBitmapGlyphRecord(raw, glyph, &longer), 0);
  EXPECT_EQ(Hex(raw.bytes).substr(0, 11), "00 40 00 1C");
  EXPECT_EQ(raw.bytes.size(), 28u);
  EXPECT_EQ(BitmapRecordSize(glyph, &longer), BitmapRecordSize(glyph, nullptr));
}

TEST(GlyphRecordsTest, OutlineRecordBytes) {
  VectorSink sink;
  ASSERT_EQ(WriteOutlineGlyphRecord(sink, Triangle(), {}), 0);
  EXPECT_EQ(Hex(sink.bytes),
            "00 00 00 18 00 03 00 05 "              // size 24, 3 points, 5 commands
            "00 40 FF 80 02 80 FF 80 01 40 FB 00 "  // 28.4 shifted left by 2
            "12 25 60 "                             // two commands a byte, the odd one high
            "22");

  // Simulated bold before Windows XP: two closed one-point figures ahead, the second at the corner
  // moved by the em size (12.7 points: 12 on the shifted values).
  GlyphOutline bold;
  bold.commands = {1, 5, 1, 5};
  bold.points = {{16, -320}, {0, 0}};
  const GlyphOutline t = Triangle();
  bold.commands.insert(bold.commands.end(), t.commands.begin(), t.commands.end());
  bold.points.insert(bold.points.end(), t.points.begin(), t.points.end());
  OutlineRecordOptions options;
  options.boldMarks = true;
  options.exactEmPoints = 12.7f;
  VectorSink marked;
  ASSERT_EQ(WriteOutlineGlyphRecord(marked, bold, options), 0);
  EXPECT_EQ(Hex(marked.bytes),
            "38 00 00 24 00 05 00 09 "
            "00 40 FB 00 00 4C FB 0C "  // the corner, and the corner + 12
            "00 40 FF 80 02 80 FF 80 01 40 FB 00 "
            "15 15 12 25 60 "
            "22 22 22");
}

TEST(GlyphRecordsTest, FloatOutlinesAndTheExternalFilter) {
  OutlineRecordOptions options;
  options.floatCoordinates = true;
  options.grayText = true;
  VectorSink floats;
  ASSERT_EQ(WriteOutlineGlyphRecord(floats, Triangle(), options), 0);
  EXPECT_EQ(Hex(floats.bytes),
            "01 20 00 24 00 03 00 05 "
            "3F 80 00 00 C0 00 00 00 41 20 00 00 C0 00 00 00 40 A0 00 00 C1 A0 00 00 "
            "12 25 60 "
            "22");

  OutlineRecordOptions filter;
  filter.externalFilter = true;
  filter.exactEmPoints = 10.0f;
  VectorSink filtered;
  ASSERT_EQ(WriteOutlineGlyphRecord(filtered, Triangle(), filter), 0);
  EXPECT_EQ(OutlineGlyphRecordSize(5, 3, true, true), 56u);
  EXPECT_EQ(Hex(filtered.bytes),
            "00 20 00 38 00 05 00 09 "                          // the counts hold the two points and their 1, 5, 1, 5
            "41 20 00 00 41 20 00 00 41 20 00 00 41 20 00 00 "  // the em size four times
            "3F 80 00 00 C0 00 00 00 41 20 00 00 C0 00 00 00 40 A0 00 00 C1 A0 00 00 "
            "15 15 12 25 60 "
            "22 22 22");
}

TEST(GlyphRecordsTest, RecordsTooLargeForTheirFieldsAreNotWritten) {
  GlyphOutline big;
  big.commands.assign(2, 2);
  big.points.assign(0x10000 - 2, POINTFIX{0, 0});
  EXPECT_EQ(OutlineRecordSize(big, {}), 0u);  // 262,136 bytes of points: past 18 bits
  big.points.resize(0x8000);
  EXPECT_NE(OutlineRecordSize(big, {}), 0u);
  big.points.assign(0x10000, POINTFIX{0, 0});
  OutlineRecordOptions floats;
  floats.floatCoordinates = true;
  EXPECT_EQ(OutlineRecordSize(big, floats), 0u);  // more points than the count holds
  VectorSink sink;
  EXPECT_EQ(WriteOutlineGlyphRecord(sink, big, floats), -1);
  EXPECT_TRUE(sink.bytes.empty());

  // 22 bits: a 2,040 x 16,000 bitmap (3.9 MiB) fits, 2,040 x 16,500 does not; and the row length
  // is one byte: 2,041 dots (256 bytes a row) do not fit even one row high.
  std::vector<uint8_t> rows(255 * 16500);
  EXPECT_NE(BitmapRecordSize({0, 0, 2040, 16000, rows.data()}, nullptr), 0u);
  for (const BitmapGlyph& huge :
       {BitmapGlyph{0, 0, 2040, 16500, rows.data()}, BitmapGlyph{0, 0, 2041, 1, rows.data()}}) {
    EXPECT_EQ(BitmapRecordSize(huge, nullptr), 0u) << huge.width;
    EXPECT_EQ(WriteBitmapGlyphRecord(sink, huge), -1) << huge.width;
    EXPECT_TRUE(sink.bytes.empty());
  }
}

TEST(GlyphRecordsTest, GlyphPathWalk) {
  using qv::gdi::EngPath;
  using qv::gdi::PathPoint;
  // A closed figure of a line and a Bézier, then an open one of a line.
  EngPath path({{1, -2, PT_MOVETO},
                {10, -2, PT_LINETO},
                {10, -10, PT_BEZIERTO},
                {5, -12, PT_BEZIERTO},
                {1, -10, PT_BEZIERTO | PT_CLOSEFIGURE},
                {20, 0, PT_MOVETO},
                {25, 0, PT_LINETO}},
               false);
  GlyphOutline outline;
  ASSERT_TRUE(EnumerateGlyphPath(path.Get(), false, &outline));
  EXPECT_EQ(outline.commands, (std::vector<BYTE>{1, 2, 4, 5, 1, 2, 6}));
  EXPECT_EQ(outline.points.size(), 7u);
  EXPECT_EQ(outline.points[2].x, 160);

  GlyphOutline bold;
  ASSERT_TRUE(EnumerateGlyphPath(path.Get(), true, &bold));
  EXPECT_EQ(bold.commands, (std::vector<BYTE>{1, 5, 1, 5, 1, 2, 4, 5, 1, 2, 6}));
  EXPECT_EQ(bold.points[0].x, outline.bounds.xLeft);
  EXPECT_EQ(bold.points[0].y, outline.bounds.yTop);
  EXPECT_EQ(bold.points[1].x, 0);

  // A Bézier run that is not in threes cannot be walked; nothing is added.
  path.records_[1].count -= 1;
  GlyphOutline broken;
  EXPECT_FALSE(EnumerateGlyphPath(path.Get(), false, &broken));
  EXPECT_TRUE(broken.commands.empty());
  EXPECT_FALSE(EnumerateGlyphPath(nullptr, false, &broken));
}

}  // namespace
