// The device glyph memory model: least recently used glyphs evicted first, blocks split from their
// end and merged with their neighbours in device memory, the query answering what the commit takes.
#include "render/engine/writer/glyph_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/writer/qnt_writer.h"

namespace qv::render {
namespace {

GlyphKey Key(int16_t c, int16_t font = 1, uint8_t kind = 33) { return {c, font, kind}; }

// The blocks from least to most recently used: "offset+size" with the character of a keyed one.
std::string Dump(const GlyphMemory& memory) {
  std::string out;
  for (const auto& b : memory.Blocks()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(b.offset) + "+" + std::to_string(b.size);
    if (b.keyed) out += ":" + std::string(1, static_cast<char>(b.key.charCode));
  }
  return out;
}

TEST(GlyphMemoryTest, TheFifthNewGlyphEvictsTheLeastRecentlyUsed) {
  GlyphMemory memory(4096);
  for (char c : std::string("ABCD")) EXPECT_GE(memory.Place(Key(c), 1000, true), 0);
  EXPECT_EQ(Dump(memory), "3072+1024:A 2048+1024:B 1024+1024:C 0+1024:D");
  EXPECT_EQ(memory.Place(Key('E'), 1000, true), 3072);
  EXPECT_EQ(memory.Find(Key('A')), -1);
  EXPECT_EQ(Dump(memory), "2048+1024:B 1024+1024:C 0+1024:D 3072+1024:E");

  // A glyph found is used again: the next eviction passes it by.
  EXPECT_EQ(memory.Find(Key('B')), 2048);
  EXPECT_EQ(memory.Place(Key('F'), 1000, true), 1024);
  EXPECT_EQ(memory.Find(Key('C')), -1);
  EXPECT_EQ(memory.Find(Key('B')), 2048);
  // The key's three parts all count.
  EXPECT_EQ(memory.Find(Key('B', 2)), -1);
  EXPECT_EQ(memory.Find(Key('B', 1, 17)), -1);
}

TEST(GlyphMemoryTest, MergesNeighboursWhenNoBlockIsLargeEnough) {
  GlyphMemory memory(320);
  EXPECT_EQ(memory.Place(Key('x'), 64, true), 256);
  EXPECT_EQ(memory.Place(Key('y'), 100, true), 128);
  EXPECT_EQ(memory.Place(Key('z'), 128, true), 0);
  EXPECT_EQ(Dump(memory), "256+64:x 128+128:y 0+128:z");

  // x absorbs y (it ends where x starts), then z: the glyph takes the start, the rest is keyless.
  const std::string before = Dump(memory);
  EXPECT_EQ(memory.Place(Key('w'), 200, false), 0);
  EXPECT_EQ(Dump(memory), before);
  EXPECT_EQ(memory.Place(Key('w'), 200, true), 0);
  EXPECT_EQ(Dump(memory), "256+64 0+256:w");
  for (char c : std::string("xyz")) EXPECT_EQ(memory.Find(Key(c)), -1) << c;

  // An exact merge is taken whole.
  GlyphMemory exact(320);
  exact.Place(Key('x'), 64, true);
  exact.Place(Key('y'), 128, true);
  exact.Place(Key('z'), 128, true);
  EXPECT_EQ(exact.Place(Key('v'), 192, true), 128);
  EXPECT_EQ(Dump(exact), "0+128:z 128+192:v");
}

TEST(GlyphMemoryTest, QueriesAnswerWhatTheCommitTakes) {
  // Split, whole block, and merge, each asked first and then committed.
  GlyphMemory memory(1024);
  const uint32_t sizes[] = {100, 300, 64, 500, 1, 700, 640, 960, 65};
  int16_t c = 'a';
  for (const uint32_t size : sizes) {
    const std::string before = Dump(memory);
    const int64_t asked = memory.Place(Key(c), size, false);
    EXPECT_EQ(Dump(memory), before) << size;
    EXPECT_EQ(memory.Place(Key(c), size, true), asked) << size;
    EXPECT_EQ(memory.Find(Key(c)), asked);
    ++c;
    // The blocks always tile the memory.
    uint32_t total = 0;
    for (const auto& b : memory.Blocks()) total += b.size;
    EXPECT_EQ(total, 1024u);
  }
}

TEST(GlyphMemoryTest, SizesAtTheLimits) {
  GlyphMemory memory(4100);  // not a multiple of 64: rounded down
  EXPECT_EQ(memory.Capacity(), 4096u);
  EXPECT_EQ(memory.Place(Key('a'), 4033, false), -1);  // 4096 once rounded: the whole memory
  EXPECT_EQ(memory.Place(Key('a'), 0xFFFFFFFF, false), -1);
  EXPECT_EQ(memory.Place(Key('a'), 4032, true), 64);
  GlyphMemory none(63);
  EXPECT_EQ(none.Capacity(), 0u);
  EXPECT_EQ(none.Place(Key('a'), 1, true), -1);
  EXPECT_EQ(none.Find(Key('a')), -1);
}

TEST(GlyphMemoryTest, ACommitWithoutABlockRecordFailsAndChangesNothing) {
  GlyphMemory memory(4096);
  memory.SetRecordBudget(2);
  EXPECT_EQ(memory.Place(Key('a'), 64, true), 4032);
  const std::string before = Dump(memory);
  EXPECT_EQ(memory.Place(Key('b'), 64, false), 3968);
  EXPECT_EQ(memory.Place(Key('b'), 64, true), -1);
  EXPECT_EQ(Dump(memory), before);
}

TEST(GlyphMemoryTest, TheWritersGlyphMemory) {
  test::VectorSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0, 2097152);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->glyphMemoryActive, 1u);
  EXPECT_EQ(QntFindGlyph(w, 'A', 1, 33), -1);
  EXPECT_EQ(QntPlaceGlyph(w, 'A', 1, 33, 40, true), 2097152 - 64);
  EXPECT_EQ(QntFindGlyph(w, 'A', 1, 33), 2097152 - 64);
  // A reset that restarts the glyphs forgets them.
  w->restartGlyphsOnReset = 0;
  EXPECT_EQ(QntResetWriterState(w), 0);
  EXPECT_EQ(QntFindGlyph(w, 'A', 1, 33), 2097152 - 64);
  w->restartGlyphsOnReset = 1;
  EXPECT_EQ(QntResetWriterState(w), 0);
  EXPECT_EQ(QntFindGlyph(w, 'A', 1, 33), -1);
  QntDestroyWriter(w);

  // An external filter draws in place; a writer without a size has no glyph memory either.
  for (const auto& [filter, size] : {std::pair{1u, 2097152u}, std::pair{0u, 0u}}) {
    QntWriter* plain = QntCreateWriter(&sink, 0x01020013, filter, size);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->glyphMemoryActive, 0u);
    EXPECT_EQ(QntPlaceGlyph(plain, 'A', 1, 33, 40, false), -1);
    EXPECT_EQ(QntFindGlyph(plain, 'A', 1, 33), -1);
    QntDestroyWriter(plain);
  }
  EXPECT_EQ(QntFindGlyph(nullptr, 'A', 1, 33), -1);
}

// Font realisations are numbered across the process: 7 and 65,543 are two fonts, not one.
TEST(GlyphMemoryTest, EachFontRealisationKeysItsGlyphsApart) {
  test::VectorSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0, 2097152);
  ASSERT_NE(w, nullptr);
  const int32_t first = QntGlyphFontId(w, 7), second = QntGlyphFontId(w, 7 + 0x10000);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(QntGlyphFontId(w, 7), first);
  ASSERT_GE(QntPlaceGlyph(w, 'A', static_cast<int16_t>(first), 33, 40, true), 0);
  EXPECT_EQ(QntFindGlyph(w, 'A', static_cast<int16_t>(second), 33), -1);

  // A restart of the glyph memory keeps the ids: an id given out later still names no other font.
  ASSERT_EQ(QntRestartGlyphMemory(w), 0);
  EXPECT_EQ(QntGlyphFontId(w, 7), first);
  const int32_t third = QntGlyphFontId(w, 9);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);

  // Once every 16-bit id is given out, the glyphs they key are forgotten before an id is given again.
  ASSERT_GE(QntPlaceGlyph(w, 'A', static_cast<int16_t>(first), 33, 40, true), 0);
  for (uint32_t uniq = 100; w->glyphFontIds.size() < 0x10000; ++uniq) ASSERT_GE(QntGlyphFontId(w, uniq), 0);
  EXPECT_GE(QntFindGlyph(w, 'A', static_cast<int16_t>(first), 33), 0);
  EXPECT_EQ(QntGlyphFontId(w, 0xFFFFFFFF), 0);
  EXPECT_EQ(QntFindGlyph(w, 'A', static_cast<int16_t>(first), 33), -1);
  EXPECT_EQ(QntGlyphFontId(nullptr, 7), -1);
  QntDestroyWriter(w);
}

// A glyph drawn in place: whole pixels within 16 bits as integers, anything further as floats,
// never through a 32-bit integer that cannot hold it.
TEST(GlyphMemoryTest, InPlaceGlyphPositions) {
  const struct {
    float x, y;
    int32_t result;
    std::size_t bytes;  // 'DE' and its operands
  } cases[] = {
      {100.9f, -200.0f, 0, 11}, {40000.0f, 5.0f, 0, 17},      {2147483648.0f, 0.0f, 0, 17},
      {-3e10f, 1e10f, 0, 17},   {std::nanf(""), 0.0f, -1, 0}, {0.0f, INFINITY, -1, 0},
  };
  for (const auto& c : cases) {
    test::VectorSink sink;
    QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QntDrawInlineGlyph(w, c.x, c.y), c.result) << c.x;
    EXPECT_EQ(sink.bytes.size(), c.bytes) << c.x;
    QntDestroyWriter(w);
  }
}

TEST(GlyphMemoryTest, AMemoryLargerThanTheOffsetsReachIsUsedOnlyAsFarAsTheyReach) {
  test::VectorSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0, 8u << 20);
  ASSERT_NE(w, nullptr);
  const int32_t offset = QntPlaceGlyph(w, 'a', 1, 33, 40, true);
  EXPECT_EQ(offset, static_cast<int32_t>(kQntMaxGlyphOffset64));
  EXPECT_EQ(QntDefineGlyph(w, static_cast<uint32_t>(offset)), 0);
  QntDestroyWriter(w);
}

}  // namespace
}  // namespace qv::render
