// The face block built from one font record, field by field: the IFIMETRICS rules that the sample's
// three fonts do not reach (selection bits, strike-out position, slant, panose families, weights out
// of range, the computed average width, negative and default widths, kerning pairs in a double-byte
// code page).
#include "render/plugin/entry/font_face_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/base/memory.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/ddd_writer/ddd_font_record_builder.h"

namespace qv::test {
namespace {

namespace f = ddd::font;

// Builds a font record from a small set of valid fields, turns it into a face block and compares
// the resulting IFIMETRICS and glyph data with numbers worked out by hand. Each table row changes
// a fresh copy of the base fields, so no row sees the edits of another. The base has three codes,
// 0x41 to 0x43, with one width per code, and its average of 600 and maximum of 700 agree with
// those widths. A row that changes one of these has to consider the others. Blocks are built on
// the fixture's heap and read before it is destroyed.
f::FontRecordFields Base() {
  f::FontRecordFields fields;
  fields.face = "Face";
  fields.alternative = "Family";
  fields.first = 0x41;
  fields.last = 0x43;
  fields.family = 0x20;
  fields.widths = {500, 600, 700};
  fields.averageWidth = 600;
  fields.maximumWidth = 700;
  fields.metricValues = {800, 0, 0};
  return fields;
}

// Owns the heap and the records behind the blocks. Build frees nothing itself; destroying the heap
// in TearDown releases what was allocated from it, so a block pointer must not be used after that.
class FontFaceBlockTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A maximum size of 0 makes the heap growable; 4096 is only the initial size.
    heap_ = HeapCreate(0, 4096, 0);
    ASSERT_NE(heap_, nullptr);
  }
  void TearDown() override {
    HeapDestroy(heap_);
    MachineTest::TearDown();
  }
  // The block of a record; null when it cannot be built.
  const BYTE* Build(const f::FontRecordFields& fields) {
    // The record is kept in the fixture, so its bytes outlive this call. The reference taken next
    // holds only until another push_back, which may move the strings.
    records_.push_back(f::BuildFontRecord(fields));
    const std::string& record = records_.back();
    DeviceFontInfo info;
    if (!InitDeviceFontInfo(reinterpret_cast<const BYTE*>(record.data()), &info, static_cast<DWORD>(record.size())))
      return nullptr;
    return BuildFontFaceBlock(heap_, info);
  }

  HANDLE heap_ = nullptr;
  std::vector<std::string> records_;
};

// Picks a simulation's differences: 0 is bold, 1 italic, 2 bold italic. The offsets in FONTSIM
// count from FONTSIM itself, not from the start of IFIMETRICS, hence the two steps. Nothing is
// range-checked, so the block must carry the simulation asked for.
const FONTDIFF& Diff(const IFIMETRICS& ifi, int which) {
  const auto* base = reinterpret_cast<const BYTE*>(&ifi) + ifi.dpFontSim;
  const auto* sim = reinterpret_cast<const FONTSIM*>(base);
  const PTRDIFF at[] = {sim->dpBold, sim->dpItalic, sim->dpBoldItalic};
  return *reinterpret_cast<const FONTDIFF*>(base + at[which]);
}

TEST_F(FontFaceBlockTest, IfiMetricsFollowTheRecordsFields) {
  const struct {
    const char* name;
    std::function<void(f::FontRecordFields&)> change;
    std::function<void(const IFIMETRICS&, const BYTE* block)> check;
  } cases[] = {
      {"underlined and struck out", [](auto& r) { r.underlined = r.struckOut = true; },
       [](const IFIMETRICS& i, const BYTE*) {
         // Underscore 0x02 plus strike-out 0x10. The simulations keep both and add their own bits:
         // bold 0x20 gives 0x32, and italic 0x01 on top gives 0x33.
         EXPECT_EQ(i.fsSelection, 0x12);
         EXPECT_EQ(Diff(i, 0).fsSelection, 0x32);
         EXPECT_EQ(Diff(i, 2).fsSelection, 0x33);
       }},
      {"x height up to 0x370FFFF: strike-out at half of it", [](auto& r) { r.metrics[4] = 0x0370FFFF; },
       [](const IFIMETRICS& i, const BYTE*) { EXPECT_EQ(i.fwdStrikeoutPosition, 0x370 / 2); }},
      {"x height above 0x370FFFF: strike-out at a quarter", [](auto& r) { r.metrics[4] = 0x03710000; },
       [](const IFIMETRICS& i, const BYTE*) {
         // The metric is 16.16 fixed point, so 0x03710000 has the whole part 0x371, or 881, and a
         // quarter of it is 220 after integer division. One step lower, 0x370 is halved to 440.
         EXPECT_EQ(i.fwdStrikeoutPosition, 0x371 / 4);
         EXPECT_EQ(i.fwdXHeight, 0x371);
       }},
      {"slanted", [](auto& r) { r.metrics[5] = 0x000C0000; },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.lItalicAngle, 12);
         EXPECT_EQ(i.ptlCaret.x, 1);
         EXPECT_EQ(i.ptlCaret.y, 2);
         EXPECT_EQ(Diff(i, 0).ptlCaret.y, 2);  // bold keeps the base caret
       }},
      {"upright", [](auto& r) { r.metrics[5] = 0x0000FFFF; },
       [](const IFIMETRICS& i, const BYTE*) {
         // 0x0000FFFF is a slant just below one whole unit. Its whole part is 0, so the caret
         // stays vertical.
         EXPECT_EQ(i.ptlCaret.x, 0);
         EXPECT_EQ(i.ptlCaret.y, 1);
       }},
      {"family 0x40", [](auto& r) { r.family = 0x40; },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.panose.bFamilyType, 3);
         EXPECT_EQ(i.panose.bSerifStyle, 0);
         // The family 0x40 is combined with 0x02, the variable pitch bit.
         EXPECT_EQ(i.jWinPitchAndFamily, 0x42);
       }},
      {"family 0x50", [](auto& r) { r.family = 0x50; },
       [](const IFIMETRICS& i, const BYTE*) { EXPECT_EQ(i.panose.bFamilyType, 4); }},
      {"family 0x70", [](auto& r) { r.family = 0x70; },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.panose.bFamilyType, 1);
         EXPECT_EQ(i.panose.bSerifStyle, 1);
       }},
      {"family 0x10", [](auto& r) { r.family = 0x10; },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.panose.bFamilyType, 0);
         EXPECT_EQ(i.panose.bSerifStyle, 0);
         EXPECT_EQ(i.panose.bProportion, 0);
       }},
      {"weight above 1000", [](auto& r) { r.weight = 1200; },
       [](const IFIMETRICS& i, const BYTE*) {
         // A weight out of range falls back to 400 rather than being clamped to 1000.
         EXPECT_EQ(i.usWinWeight, 400);
         EXPECT_EQ(i.panose.bWeight, 5);
       }},
      {"weight 700", [](auto& r) { r.weight = 700; },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.usWinWeight, 700);
         EXPECT_EQ(i.panose.bWeight, 8);
         // Bold italic raises the weight from 700 to 1000, while italic alone leaves it at 700.
         EXPECT_EQ(Diff(i, 2).usWinWeight, 1000);
         EXPECT_EQ(Diff(i, 1).usWinWeight, 700);
       }},
      {"no average or maximum: the rounded average of the widths",
       [](auto& r) {
         r.averageWidth = r.maximumWidth = 0;
         r.widths = {100, 201, 0};
       },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.fwdAveCharWidth, 100);  // (301 + 1) / 3 rounded
         // The widest glyph is 201, yet the result is 100: a missing maximum is raised to the
         // average, not searched for in the widths.
         EXPECT_EQ(i.fwdMaxCharInc, 100);    // at least the average
         EXPECT_EQ(i.rclFontBox.right, 100);
       }},
      {"a negative width, and the default slot elsewhere",
       [](auto& r) {
         r.widths = {500, -20, 700};
         r.defaultSlot = 2;
       },
       [](const IFIMETRICS& i, const BYTE* block) {
         // Code 0x42 is slot 1, whose width of -20 is reported as 0. The codes below lie outside
         // 0x41 to 0x43 and take the width of default slot 2, which is 700. The default character
         // is 0x41 + 2 = 0x43.
         EXPECT_EQ(FaceGlyphWidth(block, 0x42), 0);
         EXPECT_EQ(FaceGlyphWidth(block, 0x20), 700);
         EXPECT_EQ(FaceGlyphWidth(block, 0x7F), 700);
         EXPECT_EQ(FaceGlyphWidth(block, 300), 700);
         EXPECT_EQ(i.chDefaultChar, 0x43);
         EXPECT_EQ(i.wcDefaultChar, u'C');
       }},
      {"a line gap below 0 is 0", [](auto& r) { r.metricValues = {800, 100, 50}; },
       [](const IFIMETRICS& i, const BYTE*) {
         EXPECT_EQ(i.fwdTypoLineGap, 0);
         EXPECT_EQ(i.fwdWinDescender, 300);  // 100 - 800 + 1000
       }},
      {"kerning pairs of character set 128 go through code page 932",
       [](auto& r) {
         r.charSet = 128;
         r.kerning = {{0x8140, 0x41, -30}, {0xB1, 0x42, -10}};
       },
       [](const IFIMETRICS& i, const BYTE* block) {
         // A failed assertion here leaves only this lambda; the loop still goes on to the next
         // row.
         ASSERT_EQ(i.cKerningPairs, 2u);
         const FD_KERNINGPAIR* pairs = FaceKerningPairs(block);
         ASSERT_NE(pairs, nullptr);
         EXPECT_EQ(pairs[0].wcFirst, 0x3000);  // the ideographic space
         EXPECT_EQ(pairs[0].fwdKern, -30);
         EXPECT_EQ(pairs[1].wcFirst, 0xFF71);  // a half-width katakana
         EXPECT_EQ(pairs[2].wcFirst, 0);
         // The count of 2 leaves out the zero pair that ends the list, but the layout includes it,
         // so the record starts after three entries.
         EXPECT_EQ(FaceField(block, kFaceRecordOffset), kFaceKerning + 3 * sizeof(FD_KERNINGPAIR));
       }},
      {"names of 31 characters fill their slots; longer ones are cut",
       [](auto& r) {
         r.face = std::string(40, 'F');
         r.alternative = std::string(31, 'A');
       },
       [](const IFIMETRICS& i, const BYTE*) {
         const auto* base = reinterpret_cast<const BYTE*>(&i);
         EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + i.dpwszFaceName)), std::u16string(31, u'F'));
         EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + i.dpwszFamilyName)),
                   std::u16string(31, u'A'));
         // 31 UTF-16 characters take 62 bytes, so the style name must start no later than the
         // family name's terminator.
         EXPECT_LE(i.dpwszStyleName, i.dpwszFamilyName + 62);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f::FontRecordFields fields = Base();
    c.change(fields);
    const BYTE* block = Build(fields);
    // A block that cannot be built ends the whole test, so later rows do not run.
    ASSERT_NE(block, nullptr);
    c.check(*FaceMetrics(block), block);
  }
}

}  // namespace
}  // namespace qv::test
