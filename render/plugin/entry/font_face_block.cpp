/*
 * Builds one contiguous heap block that describes a device font to GDI, and reads values back from
 * it. BuildFontFaceBlock decodes the font record, gathers widths and kerning pairs, and only then
 * allocates. It fills in the header fields, the metrics, the width table, the IFIMETRICS with
 * names and simulations, the kerning pairs and last a copy of the record itself. The Face
 * functions work on the finished block alone; FaceDefaultWidth parses the embedded record again
 * through the same MakeWidths that filled the table. Places inside the block are stored as
 * offsets, not pointers.
 */
#include "render/plugin/entry/font_face_block.h"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "render/plugin/devicedata/ddd_font_record.h"

namespace f = ddd::font;

namespace {

constexpr DWORD kBaseFlInfo = 0x82010;
constexpr DWORD kFixedFlInfo = 0x401000;
constexpr DWORD kDoubleByteFixedFlInfo = 0x10400000;

// These are the sets that CodePageOfCharSet maps to 932, 949, 936 and 950.
bool IsDoubleByteSet(BYTE charSet) { return charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136; }

// The record packs two signed 16-bit values into a 32-bit word: 0xFFFE0003 gives -2 here and 3
// from Low.
SHORT High(DWORD word) { return static_cast<SHORT>(word >> 16); }
SHORT Low(DWORD word) { return static_cast<SHORT>(word & 0xFFFF); }

void PutDword(BYTE* block, DWORD offset, DWORD value) { std::memcpy(block + offset, &value, 4); }

// Byte 0 also gives 0, so a caller must tell it apart from a failed conversion itself.
WCHAR Translate1252(BYTE byte) {
  WCHAR wide = 0;
  const char narrow = static_cast<char>(byte);
  return MultiByteToWideChar(1252, 0, &narrow, 1, &wide, 1) == 1 ? wide : 0;
}

// A character code of the font (one byte, or lead byte x 256 + trail byte) in Unicode; 0 when the
// code page has no such character.
WCHAR ToUnicode(WORD code, UINT codePage) {
  char bytes[2];
  int count = 0;
  if (code > 0xFF) bytes[count++] = static_cast<char>(code >> 8);
  bytes[count++] = static_cast<char>(code & 0xFF);
  WCHAR wide[2] = {};
  // Exactly one UTF-16 unit must result. In code page 932 the code 0x82A0 becomes U+3042, while
  // 0x4142 in 1252 converts to the two letters AB and so gives 0.
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, count, wide, 2) == 1 ? wide[0] : 0;
}

void CopyName(const char* name, UINT codePage, WCHAR* out) {
  if (!name) return;
  // At most 31 bytes are converted to at most 31 units, so the target needs room for 32 with the
  // terminator. A null name leaves the target untouched, an empty one writes just the terminator.
  const int length = static_cast<int>(strnlen(name, 31));
  const int written = MultiByteToWideChar(codePage, 0, name, length, out, 31);
  out[written > 0 ? written : 0] = 0;
}

// Each table entry holds the width twice, in its upper and lower half: a width of 10 is stored as
// 0x000A000A.
struct Widths {
  DWORD table[kFaceWidthCount];
  WORD defaultWidth;
  WORD average;
};

Widths MakeWidths(const DeviceFontInfo& font, BYTE charSet) {
  Widths w{};
  bool damaged = false;
  const BYTE* r = font.record;
  const DWORD size = font.size;
  const WORD table = FontRecordWord(r, size, f::kWidthTable, &damaged);
  auto widthAt = [&](DWORD slot) {
    const auto value = static_cast<SHORT>(FontRecordWord(r, size, table + 2 * slot, &damaged));
    // A negative width in the record counts as 0.
    return static_cast<WORD>(std::max<SHORT>(value, 0));
  };
  const DWORD characters = font.lastChar - font.firstChar + 1u;
  if (table) {
    const WORD slot = FontRecordWord(r, size, f::kDefaultSlot, &damaged);
    // The default slot counts from the first character. With characters 32 to 126 there are 95
    // slots, so slot 95 is out of range and gives 0.
    w.defaultWidth = slot < characters ? widthAt(slot) : 0;
  } else {
    w.defaultWidth = FontRecordWord(r, size, f::kPitchWidth, &damaged);
    // Without a width table every character takes the pitch width, halved for the double-byte
    // sets: 20 becomes 10.
    if (IsDoubleByteSet(charSet)) w.defaultWidth /= 2;
  }
  DWORD sum = 0, counted = 0;
  for (DWORD c = 0; c < kFaceWidthCount; ++c) {
    WORD width = w.defaultWidth;
    // Codes outside the font's range keep the default width.
    if (table && c >= font.firstChar && c <= font.lastChar) width = widthAt(c - font.firstChar);
    w.table[c] = static_cast<DWORD>(width) << 16 | width;
  }
  // The counter is wider than a byte, so a last character of 255 ends the loop instead of wrapping
  // to 0.
  for (DWORD c = font.firstChar; c <= font.lastChar; ++c) {
    sum += table ? widthAt(c - font.firstChar) : w.defaultWidth;
    ++counted;
  }
  // Adding half the count rounds to nearest: a sum of 17 over 3 characters gives (17 + 1) / 3 = 6.
  // An empty range gives 0.
  w.average = counted ? static_cast<WORD>((sum + counted / 2) / counted) : 0;
  return w;
}

}  // namespace

UINT CodePageOfCharSet(BYTE charSet) {
  switch (charSet) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    // Sets not listed, 1 and 2 among them, depend on the system's ANSI code page, so the same
    // record can give different kerning pairs on another machine.
    default: return GetACP();
  }
}

// The caller owns the block and frees it with HeapFree on the same heap. On failure the result is
// null and *size, when given, is 0.
BYTE* BuildFontFaceBlock(HANDLE heap, const DeviceFontInfo& font, DWORD* size) {
  if (size) *size = 0;
  if (!heap || !font.valid || !font.record) return nullptr;
  const BYTE* r = font.record;
  // The reads share this flag, so one test before the allocation covers the metrics and kerning
  // reads, and that early return has nothing to free.
  bool damaged = false;
  auto word = [&](DWORD at) { return FontRecordWord(r, font.size, at, &damaged); };
  auto dword = [&](DWORD at) { return FontRecordDword(r, font.size, at, &damaged); };
  const BYTE charSet = r[f::kCharSet];
  const BYTE recordPitch = r[f::kPitchAndFamily];
  const BYTE family = recordPitch & 0xF0;
  const bool fixed = (recordPitch & 0x0F) == 0;
  const UINT codePage = CodePageOfCharSet(charSet);
  DWORD metrics[13];
  for (DWORD i = 0; i < 13; ++i) metrics[i] = dword(f::kMetricsBlock + 4 * i);
  const Widths widths = MakeWidths(font, charSet);

  // Kerning pairs that the code page can carry.
  std::vector<FD_KERNINGPAIR> pairs;
  const WORD pairCount = word(f::kKernCount);
  const WORD pairOffset = word(f::kKernOffset);
  const UINT pairCodePage = charSet == 1 || charSet == 2 ? GetACP() : codePage;
  for (DWORD i = 0; i < pairCount; ++i) {
    // A kerning entry takes 6 bytes: first code, second code and amount, 2 bytes each.
    const DWORD at = pairOffset + 6 * i;
    FD_KERNINGPAIR pair{ToUnicode(word(at), pairCodePage), ToUnicode(word(at + 2), pairCodePage),
                        static_cast<FWORD>(word(at + 4))};
    // A pair is dropped when either code has no character. A zero would also look like the end of
    // the list.
    if (pair.wcFirst && pair.wcSecond) pairs.push_back(pair);
  }
  if (damaged) return nullptr;

  // One entry more than the pairs is reserved, since GDI expects a zero entry at the end; the
  // zero-filled allocation supplies it. Two pairs take 18 bytes, and the record follows them.
  const DWORD recordOffset = pairs.empty() ? kFaceKerning : kFaceKerning + 6 * static_cast<DWORD>(pairs.size() + 1);
  const DWORD total = recordOffset + font.size;
  auto* block = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, total));
  if (!block) return nullptr;
  PutDword(block, 0, kFaceVersion);
  PutDword(block, kFaceTotalSize, total);
  PutDword(block, kFaceIfiOffsetField, kFaceIfi);
  PutDword(block, kFaceKernCount, static_cast<DWORD>(pairs.size()));
  // Offset 0 means no pairs, which is what FaceKerningPairs tests.
  PutDword(block, kFaceKernOffsetField, pairs.empty() ? 0 : kFaceKerning);
  PutDword(block, kFaceRecordSize, font.size);
  PutDword(block, kFaceRecordOffset, recordOffset);
  PutDword(block, kFaceSymbolSet, font.symbolSet);
  std::memcpy(block + kFaceMetrics, r + f::kMetricsBlock, f::kMetricsBlockSize);
  std::memcpy(block + kFaceWidths, widths.table, sizeof widths.table);

  IFIMETRICS ifi{};
  // The structure's size covers the names and simulations too, up to where the kerning pairs
  // begin.
  ifi.cjThis = kFaceKerning - kFaceIfi;
  ifi.dpwszFaceName = sizeof(IFIMETRICS);
  ifi.dpwszFamilyName = sizeof(IFIMETRICS) + kFaceNameSlot;
  ifi.dpFontSim = kFaceFontSim;
  ifi.jWinCharSet = charSet;
  ifi.jWinPitchAndFamily = static_cast<BYTE>(family | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  const WORD weight = word(f::kWeight);
  // A weight of 0 or above 1000 is taken as 400.
  ifi.usWinWeight = weight == 0 || weight > 1000 ? 400 : weight;
  ifi.flInfo = kBaseFlInfo;
  if (fixed) {
    ifi.flInfo |= kFixedFlInfo;
    // The double-byte flags replace the plain fixed-pitch ones; they are not added to them.
    if (IsDoubleByteSet(charSet)) ifi.flInfo = (ifi.flInfo & ~kFixedFlInfo) | kDoubleByteFixedFlInfo;
  }
  if (r[f::kFlags] & f::kFlagUnderlined) ifi.fsSelection |= 0x2;
  if (r[f::kFlags] & f::kFlagStruckOut) ifi.fsSelection |= 0x10;
  ifi.fsType = 2;
  ifi.fwdUnitsPerEm = 1000;
  ifi.fwdLowestPPEm = static_cast<FWORD>(metrics[2]);
  const auto a = static_cast<SHORT>(word(f::kMetricValues));
  const auto second = static_cast<SHORT>(word(f::kMetricValues + 2));
  const auto third = static_cast<SHORT>(word(f::kMetricValues + 4));
  // Ascender and descender together make 1000 + second. With a = 900, second = 100 and third =
  // 150, d is 200 and the line gap 50. The Windows descender is positive, the Mac and typographic
  // ones are negative.
  const auto d = static_cast<FWORD>(second - a + 1000);
  ifi.fwdWinAscender = ifi.fwdMacAscender = ifi.fwdTypoAscender = a;
  ifi.fwdWinDescender = d;
  ifi.fwdMacDescender = ifi.fwdTypoDescender = static_cast<FWORD>(-d);
  ifi.fwdMacLineGap = ifi.fwdTypoLineGap = static_cast<FWORD>(std::max(third - second, 0));
  const WORD average = word(f::kAverageWidth);
  ifi.fwdAveCharWidth = static_cast<FWORD>(average ? average : widths.average);
  // The maximum width is never left below the average, so a zero in the record still gives a
  // usable value.
  ifi.fwdMaxCharInc = static_cast<FWORD>(std::max<int>(word(f::kMaximumWidth), ifi.fwdAveCharWidth));
  ifi.fwdCapHeight = High(metrics[3]);
  ifi.fwdXHeight = High(metrics[4]);
  ifi.fwdSubscriptYSize = High(metrics[7]);
  ifi.fwdSuperscriptYSize = Low(metrics[7]);
  ifi.fwdSubscriptYOffset = High(metrics[6]);
  ifi.fwdSuperscriptYOffset = Low(metrics[6]);
  ifi.fwdUnderscoreSize = High(metrics[8]);
  // The sign is applied before the division, which truncates toward zero: sizes 50 and 51 both
  // give -25.
  ifi.fwdUnderscorePosition = static_cast<FWORD>(-ifi.fwdUnderscoreSize / 2);
  ifi.fwdStrikeoutSize = High(metrics[11]);
  // The comparison tests the upper half against 880: a height of 880 gives 880 / 2 = 440, one of
  // 900 gives 900 / 4 = 225.
  ifi.fwdStrikeoutPosition = static_cast<FWORD>(High(metrics[4]) / (metrics[4] > 0x370FFFF ? 4 : 2));
  ifi.chFirstChar = font.firstChar;
  ifi.chLastChar = font.lastChar;
  if (charSet == 128) {
    // Byte 0xA5 is U+FF65 in code page 932, so the byte and wide default characters agree.
    ifi.chDefaultChar = 0xA5;
    ifi.chBreakChar = 0x20;
    ifi.wcDefaultChar = 0xFF65;
    ifi.wcBreakChar = 0x20;
    ifi.wcFirstChar = 0;
    ifi.wcLastChar = 0xFFE5;
  } else {
    // The record holds slots, not codes, so the first character is added: slot 0 of a font
    // starting at 32 is the blank.
    ifi.chDefaultChar = static_cast<BYTE>(font.firstChar + word(f::kDefaultSlot));
    ifi.chBreakChar = static_cast<BYTE>(font.firstChar + word(f::kBreakSlot));
    ifi.wcDefaultChar = Translate1252(ifi.chDefaultChar);
    ifi.wcBreakChar = Translate1252(ifi.chBreakChar);
    WCHAR lowest = 0xFFFF, highest = 0;
    for (int b = 0; b < 256; ++b) {
      const WCHAR wc = Translate1252(static_cast<BYTE>(b));
      // Byte 0 stays in, so the range starts at 0; other bytes without a character are skipped.
      // The highest character in 1252 is U+2122, from byte 0x99.
      if (b != 0 && wc == 0) continue;
      lowest = std::min(lowest, wc);
      highest = std::max(highest, wc);
    }
    ifi.wcFirstChar = lowest;
    ifi.wcLastChar = highest;
  }
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {word(f::kXResolution), word(f::kYResolution)};
  ifi.lItalicAngle = High(metrics[5]);
  // A value above 0xFFFF has a non-zero upper half, the italic angle set just above, and gets a
  // slanted caret; otherwise the caret is upright.
  ifi.ptlCaret = metrics[5] > 0xFFFF ? POINTL{1, 2} : POINTL{0, 1};
  ifi.rclFontBox = {0, a, ifi.fwdMaxCharInc, -d};
  std::memcpy(ifi.achVendId, "Unkn", 4);
  ifi.cKerningPairs = static_cast<ULONG>(pairs.size());
  // Weight 400 gives 5 and 700 gives 8.
  ifi.panose.bWeight = static_cast<BYTE>(ifi.usWinWeight / 100 + 1);
  ifi.panose.bProportion = fixed ? 9 : 0;
  // This comes after the pitch test on purpose of order: a fixed font of family 0x30 ends with 3,
  // not 9.
  if (family == 0x30) ifi.panose.bProportion = 3;
  if (family == 0x20) {
    ifi.panose.bFamilyType = 0;
    ifi.panose.bSerifStyle = 11;
  } else if (family == 0x40) {
    ifi.panose.bFamilyType = 3;
  } else if (family == 0x50) {
    ifi.panose.bFamilyType = 4;
  } else if (family >= 0x60) {
    ifi.panose.bFamilyType = 1;
    ifi.panose.bSerifStyle = 1;
  }

  // Name offsets count from the start of the IFIMETRICS, not of the block.
  auto* names = reinterpret_cast<WCHAR*>(block + kFaceIfi + ifi.dpwszFaceName);
  CopyName(font.faceName, CP_ACP, names);
  auto* familyName = reinterpret_cast<WCHAR*>(block + kFaceIfi + ifi.dpwszFamilyName);
  CopyName(font.alternativeName, CP_ACP, familyName);
  // The style and unique names are the family slot past the face name's length: always a text
  // terminated inside the zero-filled slot.
  const DWORD faceLength = static_cast<DWORD>(std::char_traits<char16_t>::length(names));
  // For the face name Courier and the family name Courier New the offset moves 14 bytes into the
  // family slot, where the rest, " New", is the style name.
  ifi.dpwszStyleName = ifi.dpwszUniqueName = static_cast<PTRDIFF>(ifi.dpwszFamilyName + 2 * faceLength);
  // Copied only now, because the style offset depends on the face name already written to the
  // block. The names lie behind the structure, so this does not overwrite them.
  std::memcpy(block + kFaceIfi, &ifi, sizeof ifi);

  // These offsets count from the FONTSIM itself, and their order must match the bold, italic and
  // bold-italic copies below.
  const FONTSIM sim{sizeof(FONTSIM), sizeof(FONTSIM) + sizeof(FONTDIFF), sizeof(FONTSIM) + 2 * sizeof(FONTDIFF)};
  std::memcpy(block + kFaceIfi + kFaceFontSim, &sim, sizeof sim);
  FONTDIFF bold{}, italic{}, boldItalic{};
  bold.bWeight = boldItalic.bWeight = static_cast<BYTE>(ifi.panose.bWeight + 1);
  italic.bWeight = ifi.panose.bWeight;
  // Bold adds 300 to the weight, so 400 becomes 700, and one unit to the widths; italic keeps
  // both.
  bold.usWinWeight = boldItalic.usWinWeight = static_cast<USHORT>(ifi.usWinWeight + 300);
  italic.usWinWeight = ifi.usWinWeight;
  bold.fsSelection = static_cast<USHORT>(ifi.fsSelection | 0x20);
  italic.fsSelection = static_cast<USHORT>(ifi.fsSelection | 0x1);
  boldItalic.fsSelection = static_cast<USHORT>(ifi.fsSelection | 0x21);
  bold.fwdAveCharWidth = boldItalic.fwdAveCharWidth = static_cast<FWORD>(ifi.fwdAveCharWidth + 1);
  italic.fwdAveCharWidth = ifi.fwdAveCharWidth;
  bold.fwdMaxCharInc = boldItalic.fwdMaxCharInc = static_cast<FWORD>(ifi.fwdMaxCharInc + 1);
  italic.fwdMaxCharInc = ifi.fwdMaxCharInc;
  bold.ptlCaret = ifi.ptlCaret;
  italic.ptlCaret = boldItalic.ptlCaret = {1, 3};
  BYTE* diffs = block + kFaceIfi + kFaceFontSim + sizeof(FONTSIM);
  std::memcpy(diffs, &bold, sizeof bold);
  std::memcpy(diffs + sizeof(FONTDIFF), &italic, sizeof italic);
  std::memcpy(diffs + 2 * sizeof(FONTDIFF), &boldItalic, sizeof boldItalic);

  if (!pairs.empty()) std::memcpy(block + kFaceKerning, pairs.data(), pairs.size() * sizeof(FD_KERNINGPAIR));
  // The copy keeps the block independent of the caller's record, which may go away afterwards.
  std::memcpy(block + recordOffset, r, font.size);
  if (size) *size = total;
  return block;
}

DWORD FaceField(const BYTE* block, DWORD offset) {
  DWORD value = 0;
  // A null block reads as 0. The offset is not checked, so it must lie at least 4 bytes before the
  // block's end.
  if (block) std::memcpy(&value, block + offset, 4);
  return value;
}

const IFIMETRICS* FaceMetrics(const BYTE* block) {
  // The pointer leads into the block and is valid only as long as the block is.
  return block ? reinterpret_cast<const IFIMETRICS*>(block + kFaceIfi) : nullptr;
}

WORD FaceDefaultWidth(const BYTE* block) {
  if (!block) return 0;
  DeviceFontInfo font;
  // Parses the embedded record anew, since the block has no field for the default width.
  if (!InitDeviceFontInfo(block + FaceField(block, kFaceRecordOffset), &font, FaceField(block, kFaceRecordSize)))
    return 0;
  return MakeWidths(font, font.record[f::kCharSet]).defaultWidth;
}

WORD FaceGlyphWidth(const BYTE* block, HGLYPH glyph) {
  if (!block) return 0;
  // The glyph handle serves directly as the table index; handles past the table take the default
  // width.
  if (glyph >= kFaceWidthCount) return FaceDefaultWidth(block);
  return static_cast<WORD>(FaceField(block, kFaceWidths + 4 * glyph) & 0xFFFF);
}

const FD_KERNINGPAIR* FaceKerningPairs(const BYTE* block) {
  if (!block || FaceField(block, kFaceKernOffsetField) == 0) return nullptr;
  return reinterpret_cast<const FD_KERNINGPAIR*>(block + kFaceKerning);
}
