// Reading device-font records: the fields, the symbol-set number, the glyph mapping, and records
// whose names or tables lie outside them (damaged, never read past their end).
#include "render/engine/device_font_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/plugin/ddd_writer/ddd_font_record_builder.h"

namespace {

namespace f = ddd::font;

// The baseline record that the tests start from and alter. Codes 0x41 to 0x43 are three
// characters, so `widths` and `directGlyphs` hold three entries each, in character order. The
// pairs, ranges and blocks cover codes outside that span, so each lookup can be traced to one
// table by its glyph number.
f::FontRecordFields Fields() {
  f::FontRecordFields fields;
  fields.face = "QV Sans";
  fields.alternative = "QV Sans Alt";
  fields.first = 0x41;
  fields.last = 0x43;
  // The expected descent comes from these two: 1000 - 800 = 200.
  fields.heightUnits = 1000;
  fields.ascent = 800;
  fields.widths = {600, 650, 700};
  fields.kerning = {{0x41, 0x42, -50}};
  fields.directGlyphs = {10, 11, 12};
  // Letters of either case count as hex digits here: "1a2B" is expected back as 0x1A2B.
  fields.symbolSet = "1a2B";
  fields.pairs = {{0x20, 5}, {0x30, 6}, {0x3F, 7}};
  fields.ranges = {{0x100, 0x10F, 40}};
  fields.blocks = {{0x200, 0x202, {90, 91, 92}}};
  return fields;
}

std::string Record(const f::FontRecordFields& fields) { return f::BuildFontRecord(fields); }
// The pointer goes into the string's own buffer, so the string must stay alive and unresized while
// the pointer is in use. A temporary passed here would leave it dangling after the statement.
const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }
DWORD Size(const std::string& s) { return static_cast<DWORD>(s.size()); }

TEST(DeviceFontInfoTest, ReadsTheFieldsOfABuiltRecord) {
  const std::string record = Record(Fields());
  DeviceFontInfo info;
  ASSERT_TRUE(InitDeviceFontInfo(Bytes(record), &info, Size(record)));
  EXPECT_TRUE(info.valid);
  EXPECT_STREQ(info.faceName, "QV Sans");
  EXPECT_STREQ(info.alternativeName, "QV Sans Alt");
  EXPECT_EQ(info.ascent, 800);
  EXPECT_EQ(info.descent, 200);
  EXPECT_EQ(info.symbolSet, 0x1A2Bu);
  EXPECT_EQ(info.firstChar, 0x41);
  EXPECT_EQ(info.lastChar, 0x43);
  EXPECT_FALSE(info.fixedPitch);
  // The font list reaches the same face name through its own offset.
  bool damaged = false;
  // The stored value falls short of the names by `kListNamesBias`; only the sum can be compared
  // with `namesOffset`.
  EXPECT_EQ(FontRecordDword(Bytes(record), Size(record), f::kListNames, &damaged) + f::kListNamesBias,
            info.namesOffset);

  auto fields = Fields();
  fields.ascent = 0;
  fields.symbolSet = "12G4";  // a letter beyond F
  const std::string other = Record(fields);
  ASSERT_TRUE(InitDeviceFontInfo(Bytes(other), &info, Size(other)));
  EXPECT_EQ(info.ascent, 81);
  // Symbol text that is no hex number does not damage the record: reading still succeeds, and
  // 0xFFFF stands for "no number". Empty text below gives the same.
  EXPECT_EQ(info.symbolSet, 0xFFFFu);
  fields.symbolSet.clear();
  const std::string none = Record(fields);
  ASSERT_TRUE(InitDeviceFontInfo(Bytes(none), &info, Size(none)));
  EXPECT_EQ(info.symbolSet, 0xFFFFu);
}

TEST(DeviceFontInfoTest, MapsCharactersThroughTheDirectAndMappingTables) {
  const std::string record = Record(Fields());
  DeviceFontInfo info;
  ASSERT_TRUE(InitDeviceFontInfo(Bytes(record), &info, Size(record)));
  // 0x105 lies five into its range yet gives 40, not 45: the range shares one glyph. A block has a
  // glyph per character: 0x201 - 0x200 = 1, the second entry, 91. 0x300 is in no table, hence -1.
  const struct {
    DWORD character;
    LONG glyph;
  } cases[] = {
      {0x41, 10}, {0x43, 12},           // the direct range
      {0x40, -1},                       // just below the first character: the pairs, which lack it
      {0x3F, 7},  {0x20, 5},  {0x30, 6},  // the pair table
      {0x105, 40},                        // the range table
      {0x201, 91},                        // the block table
      {0x300, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MapCharToGlyph(&info, c.character), c.glyph) << std::hex << c.character;

  // Without a direct table a character inside the range has no glyph.
  auto fields = Fields();
  // The record stays valid without this table. 0x42 is in none of the mapping tables either, so
  // nothing else can supply a glyph.
  fields.directGlyphs.clear();
  const std::string bare = Record(fields);
  ASSERT_TRUE(InitDeviceFontInfo(Bytes(bare), &info, Size(bare)));
  EXPECT_EQ(MapCharToGlyph(&info, 0x42), -1);
  EXPECT_EQ(MapCharToGlyph(nullptr, 0x42), -1);
}

// Low byte first: 9000 (0x2328) is stored as 0x28, 0x23. There is no bounds check, so `at + 1`
// must lie inside the string.
void PutWord(std::string& s, DWORD at, WORD value) {
  s[at] = static_cast<char>(value & 0xFF);
  s[at + 1] = static_cast<char>(value >> 8);
}

TEST(DeviceFontInfoTest, ARecordWithPartsOutsideItIsDamaged) {
  const std::string good = Record(Fields());
  const DWORD size = Size(good);
  // Each entry spoils one thing in a sound record. Offsets are cut to 16 bits, so the record must
  // stay well under 64 KiB or `size + 4` would wrap to a place inside it. The face-name case
  // points at the last byte and overwrites it with 'x', leaving no terminating zero before the
  // end.
  const struct {
    const char* name;
    std::function<void(std::string&)> spoil;
  } cases[] = {
      {"shorter than the header", [](std::string& s) { s.resize(100); }},
      {"names beyond the end", [size](std::string& s) { PutWord(s, f::kNames, static_cast<WORD>(size + 4)); }},
      {"face name without its end", [](std::string& s) { PutWord(s, f::kNames, static_cast<WORD>(s.size() - 1)); s.back() = 'x'; }},
      {"width table beyond the end", [size](std::string& s) { PutWord(s, f::kWidthTable, static_cast<WORD>(size - 2)); }},
      {"kerning pairs beyond the end", [](std::string& s) { PutWord(s, f::kKernCount, 9000); }},
      {"direct table beyond the end", [size](std::string& s) { PutWord(s, f::kDirectTable, static_cast<WORD>(size - 1)); }},
      {"symbol text beyond the end", [size](std::string& s) { PutWord(s, f::kSymbolSet, static_cast<WORD>(size)); }},
      {"mapping header beyond the end", [size](std::string& s) { PutWord(s, f::kMappingHeader, static_cast<WORD>(size - 4)); }},
      {"last character below the first", [](std::string& s) { s[f::kLastChar] = 0x20; }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one case's damage cannot make the next one fail.
    std::string record = good;
    c.spoil(record);
    DeviceFontInfo info;
    EXPECT_FALSE(InitDeviceFontInfo(Bytes(record), &info, Size(record))) << c.name;
    EXPECT_FALSE(info.valid) << c.name;
  }
  bool damaged = false;
  // A word at the last byte has only its first half inside the record; the read gives 0 and raises
  // the flag.
  EXPECT_EQ(FontRecordWord(Bytes(good), size, size - 1, &damaged), 0);
  EXPECT_TRUE(damaged);
  DeviceFontInfo info;
  EXPECT_FALSE(InitDeviceFontInfo(nullptr, &info, 500));
}

// Low word first, so with `PutWord` the four bytes are little-endian: 0xFFFFFFFC becomes FC FF FF
// FF.
void PutDword(std::string& s, DWORD at, DWORD value) {
  PutWord(s, at, static_cast<WORD>(value & 0xFFFF));
  PutWord(s, at + 2, static_cast<WORD>(value >> 16));
}

// Offsets near 4 GiB must not wrap round to the record's start and pass for a table inside it.
TEST(DeviceFontInfoTest, TableOffsetsThatWrapRoundAreDamaged) {
  const std::string good = Record(Fields());
  bool damaged = false;
  // The block table is found in two steps: the record holds the mapping header's offset, and the
  // header holds the table's, counted from the record's start. The flag must be checked before
  // `PutDword` writes at places derived from them, since it checks nothing.
  const DWORD header = FontRecordWord(Bytes(good), Size(good), f::kMappingHeader, &damaged);
  const DWORD blocks = FontRecordDword(Bytes(good), Size(good), header + f::kMapBlocks, &damaged);
  ASSERT_FALSE(damaged);
  // In 32 bits 0xFFFFFFFC + 4 and 0xFFFFFFFE + 2 are both 0, so an end computed by plain addition
  // would look small enough to fit. The last case does not wrap: it starts two bytes before the
  // end, too few for three glyphs.
  const struct {
    const char* name;
    DWORD at, value;
  } cases[] = {
      {"block table at 4 GiB - 4", header + f::kMapBlocks, 0xFFFFFFFC},
      {"glyph array at 4 GiB - 2", blocks + 6 + 4, 0xFFFFFFFE},
      {"glyph array past the end", blocks + 6 + 4, Size(good) - 2},
  };
  for (const auto& c : cases) {
    std::string record = good;
    PutDword(record, c.at, c.value);
    DeviceFontInfo info;
    EXPECT_FALSE(InitDeviceFontInfo(Bytes(record), &info, Size(record))) << c.name;
    // Asked all the same, the character of the block has no glyph rather than one read elsewhere.
    EXPECT_EQ(MapCharToGlyph(&info, 0x201), -1) << c.name;
  }
}

TEST(DeviceFontInfoTest, HypotenuseIsRoundedUp) {
  // The sign is ignored, and any fraction rounds up: (1, 1) is about 1.41, giving 2. For (8192, 1)
  // the sum of squares is 67108865, just above 8192 squared, so the result must be 8193;
  // single-precision arithmetic would lose that last 1 and give 8192.
  const struct {
    LONG x, y, length;
  } cases[] = {{3, 4, 5}, {4096, 0, 4096}, {0, -7, 7}, {1, 1, 2}, {0, 0, 0}, {8192, 1, 8193}};
  for (const auto& c : cases) EXPECT_EQ(IntHypotCeil(c.x, c.y), c.length) << c.x << "," << c.y;
}

}  // namespace
