#include "render/engine/device_font_info.h"

#include <cmath>
#include <cstring>
#include <string.h>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/ddd_font_record.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/engine/render_engine.h"

namespace f = ddd::font;

// The glyph-set buffer the font queries build under the glyph-set lock; freed at DLL detach.
HGLOBAL GlyphSetBuffer = nullptr;

namespace {

constexpr WORD kFontObjectType = 11;
constexpr WORD kDefaultAscent = 81;
constexpr std::size_t kLastNameLimit = 80;

// Offsets and lengths in 64 bits: a table offset near 4 GiB must not wrap round into the record.
bool Inside(DWORD size, unsigned long long offset, unsigned long long length) {
  return offset <= size && length <= size - offset;
}

// A hexadecimal text; 0xFFFF for an empty or malformed one.
DWORD ParseHex(const char* text) {
  if (!text || !*text) return 0xFFFF;
  DWORD value = 0;
  for (const char* c = text; *c; ++c) {
    int digit;
    if (*c >= '0' && *c <= '9') digit = *c - '0';
    else if (*c >= 'a' && *c <= 'f') digit = *c - 'a' + 10;
    else if (*c >= 'A' && *c <= 'F') digit = *c - 'A' + 10;
    else return 0xFFFF;
    if (value > 0x0FFFFFFF) return 0xFFFF;
    value = value * 16 + static_cast<DWORD>(digit);
  }
  return value;
}

DddFile* MainFile(RenderPdev* record) {
  auto* data = record ? static_cast<DeviceDataRecord*>(record->deviceData) : nullptr;
  return data ? &data->main : nullptr;
}
DddFile* CompanionFile(RenderPdev* record) {
  auto* data = record ? static_cast<DeviceDataRecord*>(record->deviceData) : nullptr;
  return data ? &data->companion : nullptr;
}

}  // namespace

WORD FontRecordWord(const BYTE* record, DWORD size, DWORD offset, bool* damaged) {
  if (!record || !Inside(size, offset, 2)) {
    if (damaged) *damaged = true;
    return 0;
  }
  return qv::LoadLE<WORD>(record + offset);
}

DWORD FontRecordDword(const BYTE* record, DWORD size, DWORD offset, bool* damaged) {
  if (!record || !Inside(size, offset, 4)) {
    if (damaged) *damaged = true;
    return 0;
  }
  return qv::LoadLE<DWORD>(record + offset);
}

const char* FontRecordText(const BYTE* record, DWORD size, DWORD offset, bool* damaged) {
  if (record && offset < size && std::memchr(record + offset, 0, size - offset))
    return reinterpret_cast<const char*>(record + offset);
  if (damaged) *damaged = true;
  return nullptr;
}

BOOL InitDeviceFontInfo(const BYTE* record, DeviceFontInfo* info, DWORD size) {
  if (!info) return FALSE;
  *info = DeviceFontInfo{};
  info->record = record;
  info->size = size;
  bool damaged = !record || size < f::kHeaderSize;
  if (damaged) return FALSE;
  auto word = [&](DWORD at) { return FontRecordWord(record, size, at, &damaged); };
  auto dword = [&](DWORD at) { return FontRecordDword(record, size, at, &damaged); };

  info->fixedPitch = record[f::kFlags] & f::kFlagFixedPitch;
  info->style = word(f::kStyle);
  info->firstChar = record[f::kFirstChar];
  info->lastChar = record[f::kLastChar];
  info->namesOffset = word(f::kNames);
  info->faceName = FontRecordText(record, size, info->namesOffset, &damaged);
  if (info->faceName)
    info->alternativeName =
        FontRecordText(record, size, static_cast<DWORD>(info->namesOffset + std::strlen(info->faceName) + 1), &damaged);
  const WORD heightUnits = word(f::kHeightUnits);
  info->ascent = word(f::kAscent);
  if (info->ascent == 0) info->ascent = kDefaultAscent;
  info->descent = static_cast<WORD>(heightUnits - info->ascent);

  // The width table and the kerning pairs are read by the face block: they too must lie inside.
  const DWORD characters = info->lastChar >= info->firstChar ? info->lastChar - info->firstChar + 1u : 0u;
  if (const WORD widths = word(f::kWidthTable); widths && !Inside(size, widths, 2 * characters)) damaged = true;
  if (const WORD pairs = word(f::kKernCount); pairs && !Inside(size, word(f::kKernOffset), 6u * pairs)) damaged = true;
  if (info->lastChar < info->firstChar) damaged = true;

  info->directOffset = word(f::kDirectTable);
  if (info->directOffset && info->lastChar >= info->firstChar &&
      !Inside(size, info->directOffset, 2u * (info->lastChar - info->firstChar + 1u)))
    damaged = true;
  if (const WORD symbols = word(f::kSymbolSet)) {
    const char* text = FontRecordText(record, size, symbols, &damaged);
    info->symbolSet = ParseHex(text);
  }

  info->mappingOffset = word(f::kMappingHeader);
  if (info->mappingOffset) {
    const DWORD header = info->mappingOffset;
    dword(header);
    if ((info->rangeOffset = dword(header + f::kMapRanges))) {
      info->rangeCount = word(info->rangeOffset);
      if (!Inside(size, info->rangeOffset + 2ull, 6ull * info->rangeCount)) damaged = true;
    }
    if ((info->blockOffset = dword(header + f::kMapBlocks))) {
      const unsigned long long entries = info->blockOffset + 6ull;
      if (!Inside(size, entries - 2, 2)) {
        damaged = true;
      } else {
        info->blockCount = word(info->blockOffset + 4);
        if (!Inside(size, entries, 8ull * info->blockCount)) damaged = true;
      }
      // Each block's glyph array lies inside too.
      for (DWORD i = 0; !damaged && i < info->blockCount; ++i) {
        const auto at = static_cast<DWORD>(entries + 8 * i);
        const WORD first = word(at), last = word(at + 2);
        if (last >= first && !Inside(size, dword(at + 4), 2ull * (last - first + 1u))) damaged = true;
      }
    }
    if ((info->pairOffset = dword(header + f::kMapPairs))) {
      info->pairCount = word(info->pairOffset);
      if (!Inside(size, info->pairOffset + 2ull, 4ull * info->pairCount)) damaged = true;
    }
  }
  info->valid = !damaged;
  return info->valid ? TRUE : FALSE;
}

LONG MapCharToGlyph(const DeviceFontInfo* info, DWORD ch) {
  if (!info || !info->record) return -1;
  bool damaged = false;
  auto word = [&](DWORD at) { return FontRecordWord(info->record, info->size, at, &damaged); };
  if (ch >= info->firstChar && ch <= info->lastChar) {
    if (!info->directOffset) return -1;
    const WORD glyph = word(info->directOffset + 2 * (ch - info->firstChar));
    return damaged ? -1 : glyph;
  }
  if (!info->mappingOffset) return -1;
  if (info->pairOffset && info->pairCount) {
    DWORD low = 0, high = info->pairCount;
    while (low < high) {
      const DWORD middle = (low + high) / 2;
      const DWORD at = info->pairOffset + 2 + 4 * middle;
      const WORD c = word(at);
      if (damaged) return -1;
      if (c == ch) return word(at + 2);
      if (c < ch) low = middle + 1;
      else high = middle;
    }
  }
  for (DWORD i = 0; info->rangeOffset && i < info->rangeCount; ++i) {
    const DWORD at = info->rangeOffset + 2 + 6 * i;
    const WORD first = word(at), last = word(at + 2);
    if (damaged) return -1;
    if (first <= ch && ch <= last) return word(at + 4);
  }
  for (DWORD i = 0; info->blockOffset && i < info->blockCount; ++i) {
    const unsigned long long entry = info->blockOffset + 6ull + 8ull * i;
    if (!Inside(info->size, entry, 8)) return -1;
    const auto at = static_cast<DWORD>(entry);
    const WORD first = word(at), last = word(at + 2);
    const DWORD glyphs = FontRecordDword(info->record, info->size, at + 4, &damaged);
    if (damaged) return -1;
    if (first <= ch && ch <= last) {
      const unsigned long long glyph = glyphs + 2ull * (ch - first);
      if (!Inside(info->size, glyph, 2)) return -1;
      return word(static_cast<DWORD>(glyph));
    }
  }
  return -1;
}

LONG IntHypotCeil(LONG x, LONG y) {
  const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
  return static_cast<LONG>(std::ceil(length));
}

WORD LoadDeviceFontData(RenderPdev* record, WORD index, BYTE** data, DWORD* size, WORD* number) {
  if (!data || !size) return 1;
  *data = nullptr;
  *size = 0;
  if (number) *number = 0;
  DddObject* font = nullptr;
  const WORD status = DddLoadObject(TRUE, MainFile(record), CompanionFile(record), kFontObjectType, index, &font);
  if (status != 0) return status;
  if (number) *number = font->record;
  const DWORD bytes = DddFontListSize(font);
  const BYTE* source = DddFontListData(font);
  WORD answer = 1;
  if (bytes && source) {
    if (auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes))) {
      std::memcpy(copy, source, bytes);
      *data = copy;
      *size = bytes;
      answer = 0;
    } else {
      answer = 4;
    }
  }
  DddFreeObject(&font, kDddOwnType);
  return answer;
}

// Every entry of the font index, in order, passing over a record that cannot be loaded: one damaged
// font must not hide the fonts after it. `visit(index, font)` returns true to stop the walk; the
// answer is the index it stopped at, 0 when it went through.
namespace {
template <typename Visit>
WORD WalkFontObjects(RenderPdev* record, BOOL withBody, Visit visit) {
  WORD objects = 0;
  if (DddTypeCount(MainFile(record), kFontObjectType, &objects) != 0) return 0;
  for (WORD index = 1; index != 0 && index <= objects; ++index) {
    DddObject* font = nullptr;
    if (DddLoadObject(withBody, MainFile(record), CompanionFile(record), kFontObjectType, index, &font) != 0)
      continue;
    const bool stop = visit(index, font);
    DddFreeObject(&font, kDddOwnType);
    if (stop) return index;
  }
  return 0;
}
}  // namespace

WORD CountDeviceFonts(RenderPdev* record, DWORD* count) {
  if (!count) return 1;
  *count = 0;
  WalkFontObjects(record, FALSE, [&](WORD, DddObject*) {
    ++*count;
    return false;
  });
  return 0;
}

WORD FindDeviceFontByNumber(RenderPdev* record, WORD number) {
  if (number == 0) return 0;
  return WalkFontObjects(record, FALSE, [&](WORD, DddObject* font) { return font->record == number; });
}

void FreeFontData(BYTE* data) {
  if (data) GlobalFree(data);
}

bool IsFontNameNew(const std::vector<std::u16string>* nameList, const DeviceFontInfo& font, LPCWSTR recordName,
                   std::string& lastName) {
  // The last name is kept to its first 80 bytes, and so is the name compared with it: a long name
  // repeated is still a repeat. A font without an alternative name is never taken for a repeat of
  // another such font: an empty name says nothing of the font it belongs to.
  const std::string alternative =
      std::string(font.alternativeName ? font.alternativeName : "").substr(0, kLastNameLimit);
  if (!lastName.empty() && alternative == lastName) return false;
  lastName = alternative;
  if (!nameList || !recordName) return false;
  for (const auto& name : *nameList)
    if (name == recordName) return false;
  return true;
}

WORD ListDeviceFontIds(RenderPdev* record, const std::vector<std::u16string>* installed, std::vector<WORD>* usable,
                       std::vector<WORD>* all) {
  if (!usable || !all) return 1;
  usable->clear();
  all->clear();
  std::string lastName;
  WalkFontObjects(record, TRUE, [&](WORD index, DddObject* font) {
    DeviceFontInfo info;
    if (InitDeviceFontInfo(DddFontListData(font), &info, DddFontListSize(font))) {
      all->push_back(index);
      if (IsFontNameNew(installed, info, DddObjectName(font), lastName)) usable->push_back(index);
    }
    return false;
  });
  usable->push_back(0);
  all->push_back(0);
  return 0;
}

FontFaceEntry* CreateFontFaceEntry(RenderPdev* record, const DeviceFontInfo& font) {
  if (!record || !record->heap || !font.valid) return nullptr;
  auto* entry = static_cast<FontFaceEntry*>(HeapAlloc(record->heap, HEAP_ZERO_MEMORY, sizeof(FontFaceEntry)));
  if (!entry) return nullptr;
  if (font.faceName) {
    const int length = static_cast<int>(strnlen(font.faceName, 32));
    const int written = MultiByteToWideChar(CP_ACP, 0, font.faceName, length, entry->faceName, 32);
    entry->faceName[written > 0 ? written : 0] = 0;
  }
  bool damaged = false;
  const BYTE pitchAndFamily = font.record[f::kPitchAndFamily];
  // As GDI reads it: the family with FIXED_PITCH (1) for pitch 0, else VARIABLE_PITCH (2).
  entry->pitchAndFamily = static_cast<BYTE>((pitchAndFamily & 0xF0) | ((pitchAndFamily & 0x0F) == 0 ? 1 : 2));
  entry->charSet = font.record[f::kCharSet];
  entry->widthValue = FontRecordWord(font.record, font.size, f::kWidthValue, &damaged);
  entry->flags = font.record[f::kFlags];
  entry->lastChar = font.lastChar;
  entry->styleLow = static_cast<BYTE>(font.style & 0xFF);
  return entry;
}
