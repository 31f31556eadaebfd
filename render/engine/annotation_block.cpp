/*
 * Builds blocks of two-letter operators with big-endian operands for lines of text and for the
 * name of a file, and copies a file named in the device data to the output. For text,
 * WriteAnnotationData loads up to two fonts, checks the lines with AnnotationBlockSize, lets
 * WriteAnnotationBlock build the block and passes it to SendRaw in one piece, so a failed line
 * sends nothing. The file copy sends pieces as it reads them. The size functions and the writers
 * describe the same layout, so a change to one has to be made in the other.
 */
#include "render/engine/annotation_block.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "render/engine/page_framing.h"
#include "render/plugin/devicedata/ddd_cursor.h"
#include "render/plugin/devicedata/ddd_encoding.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/ddd_font_record.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/support/plugin_environment.h"

namespace {

namespace f = ddd::font;

// Appends to a vector it does not own. Numbers go out high byte first whatever the machine:
// Word(0x1234) gives 12 34.
class BlockBytes {
 public:
  explicit BlockBytes(std::vector<BYTE>* out) : out_(out) {}
  // Takes exactly two characters and no terminator, so the literal must have two.
  void Op(const char* code) { out_->insert(out_->end(), code, code + 2); }
  void Byte(BYTE b) { out_->push_back(b); }
  void Word(WORD w) {
    Byte(static_cast<BYTE>(w >> 8));
    Byte(static_cast<BYTE>(w));
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d >> 16));
    Word(static_cast<WORD>(d));
  }
  // Sends the bit pattern of the float: 1.0f becomes 3F 80 00 00.
  void Float(float v) { Dword(std::bit_cast<DWORD>(v)); }
  void Bytes(std::string_view s) { out_->insert(out_->end(), s.begin(), s.end()); }

 private:
  std::vector<BYTE>* out_;
};

constexpr WORD kMissingGlyphCode = '?';

// The code units of a text in the code page: single bytes, or lead byte and trail byte as one.
std::vector<WORD> CodesOf(std::string_view bytes, UINT codePage) {
  std::vector<WORD> codes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    // In code page 932 the bytes 82 A0 become the one code 0x82A0. A lead byte at the very end has
    // no partner and stays a code of its own.
    if (IsDBCSLeadByteEx(codePage, b) && i + 1 < bytes.size()) {
      codes.push_back(static_cast<WORD>(b << 8 | static_cast<BYTE>(bytes[++i])));
    } else {
      codes.push_back(b);
    }
  }
  return codes;
}

// The width of a code in 1/1000 of the size: the width table inside the character range, the
// pitch width outside it (or for a font without a table); nullopt for a code without a glyph, which
// the device could not print whatever its width (the text path judges glyphs the same way).
std::optional<LONG> WidthOf(const DeviceFontInfo& font, WORD code) {
  if (MapCharToGlyph(&font, code) < 0) return std::nullopt;
  // The flag is shared by the reads below and tested before a width is returned, so a width from a
  // damaged record does not get out.
  bool damaged = false;
  const WORD pitch = FontRecordWord(font.record, font.size, f::kPitchWidth, &damaged);
  if (code >= font.firstChar && code <= font.lastChar) {
    const WORD table = FontRecordWord(font.record, font.size, f::kWidthTable, &damaged);
    if (!table) return damaged ? std::nullopt : std::optional<LONG>(pitch);
    // Entries are two bytes each, counted from the first character: with firstChar 32, code 65 is
    // read at table + 66.
    const auto w = static_cast<SHORT>(FontRecordWord(font.record, font.size, table + 2u * (code - font.firstChar),
                                                     &damaged));
    if (damaged) return std::nullopt;
    return w;
  }
  if (damaged) return std::nullopt;
  return pitch;
}

// Has to walk from the start, as a byte alone does not tell whether it is a lead or a trail byte.
// With a limit of 4 and characters of 1, 2 and 2 bytes, the third would end at 5, so 3 bytes
// remain.
std::optional<std::string> CutToCharacters(std::string bytes, std::size_t limit, UINT codePage) {
  if (bytes.size() <= limit) return bytes;
  std::size_t end = 0;
  // Walk whole characters so the cut never leaves a lone lead byte.
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
    if (i + step > limit) break;
    i += step;
    end = i;
  }
  bytes.resize(end);
  return bytes;
}

}  // namespace

AnnotationLine AnnotationLineOf(const AnnotationTextItem& item) {
  AnnotationLine line;
  line.x = item.x;
  line.y = item.y;
  line.size = item.size;
  line.selector = item.fontCode;
  // A text that fills the whole array has no terminator; the search then stops at the array's end.
  const auto end = std::find(std::begin(item.text), std::end(item.text), WCHAR{0});
  line.text.assign(std::begin(item.text), end);
  return line;
}

bool ReadAnnotationLine(std::span<const BYTE> records, std::size_t n, AnnotationLine* line) {
  // Dividing counts whole records, so a partial one at the end is not read, and a huge n cannot
  // overflow a product.
  if (!line || n >= records.size() / kAnnotationLineSize) return false;
  const BYTE* r = records.data() + n * kAnnotationLineSize;
  AnnotationTextItem item{};
  // The fields are loaded byte by byte as little-endian, so the records need no alignment. The
  // cast to SHORT keeps the sign: 0xFFFF is -1.
  item.x = static_cast<SHORT>(qv::LoadLE<WORD>(r + offsetof(AnnotationTextItem, x)));
  item.y = static_cast<SHORT>(qv::LoadLE<WORD>(r + offsetof(AnnotationTextItem, y)));
  item.size = qv::LoadLE<WORD>(r + offsetof(AnnotationTextItem, size));
  item.fontCode = qv::LoadLE<WORD>(r + offsetof(AnnotationTextItem, fontCode));
  for (std::size_t i = 0; i < kAnnotationTextUnits; ++i)
    item.text[i] = qv::LoadLE<WORD>(r + offsetof(AnnotationTextItem, text) + 2 * i);
  *line = AnnotationLineOf(item);
  return true;
}

// The text is limited twice, in UTF-16 units before the conversion and in bytes after it, since
// one unit may become two bytes. The size function and the writer both call this and so start from
// the same bytes.
std::optional<std::string> AnnotationLineBytes(const AnnotationLine& line, UINT codePage) {
  const std::u16string_view text = std::u16string_view(line.text).substr(0, kAnnotationTextUnits);
  std::optional<std::string> bytes = qv::WideToMultiByte(codePage, text);
  if (!bytes) return std::nullopt;
  return CutToCharacters(std::move(*bytes), kAnnotationTextBytes, codePage);
}

int32_t AnnotationBlockSize(std::span<const AnnotationLine> lines, const AnnotationContext& context) {
  // The fixed opening of the block: 2 for AR, 3 for AK, 7 for AL and 7 for AM with their operands.
  int32_t size = 19;
  // Selector 0 is refused below, so the first line is sure to count a font operator.
  int selector = 0, lineSize = -1;
  for (const AnnotationLine& line : lines) {
    if (line.selector != 1 && line.selector != 2) {
      SetLastError(ERROR_INVALID_PARAMETER);  // only the two fonts of record 27 exist
      return -1;
    }
    const std::optional<std::string> bytes = AnnotationLineBytes(line, context.codePage);
    if (!bytes) return -1;
    // Font and size are counted when they change from the line before; the writer has to test the
    // same conditions.
    if (line.selector != selector) size += 4;
    if (line.size != lineSize) size += 26;
    // 15 is the operator, two floats, a byte and two counts; a single-byte character adds itself
    // and a four-byte width. One line of 10 such characters makes 19 + 4 + 26 + 15 + 50 = 114.
    size += 15 + 5 * static_cast<int32_t>(bytes->size());
    selector = line.selector;
    lineSize = line.size;
  }
  return size;
}

int32_t WriteAnnotationBlock(std::span<const AnnotationLine> lines, const AnnotationContext& context,
                             std::vector<BYTE>* out) {
  if (!out) return -1;
  out->clear();
  // Empties the output on the way out, so the caller does not find half a block after -1.
  auto fail = [&] {
    out->clear();
    return -1;
  };
  BlockBytes b(out);
  b.Op("AR");
  b.Op("AK");
  b.Byte(2);
  b.Op("AL");
  b.Byte(1);
  b.Dword(13);
  b.Op("AM");
  b.Byte(2);
  b.Byte(4);
  b.Byte(0);
  b.Byte(0);
  b.Byte(0);
  int selector = 0, lineSize = -1;
  const float xr = static_cast<float>(context.xResolution), yr = static_cast<float>(context.yResolution);
  for (const AnnotationLine& line : lines) {
    if (line.selector != 1 && line.selector != 2) {
      SetLastError(ERROR_INVALID_PARAMETER);  // only the two fonts of record 27 exist
      return fail();
    }
    // The selector has been checked to be 1 or 2, which keeps the index inside the array.
    const AnnotationContext::Font& font = context.fonts[line.selector - 1];
    if (!font.info || !font.info->valid) {
      SetLastError(ERROR_NOT_FOUND);  // the device data names no usable font for this line
      return fail();
    }
    std::optional<std::string> bytes = AnnotationLineBytes(line, context.codePage);
    if (!bytes) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return fail();
    }
    if (line.selector != selector) {
      b.Op("DA");
      b.Word(static_cast<WORD>(font.number | 2));
    }
    if (line.size != lineSize) {
      b.Op("Db");
      // A scaling matrix: size 120 at a resolution of 600 gives 120 * 600 / 720 = 100. The
      // vertical factor is negative, which turns the y axis over.
      const float scale[6] = {static_cast<float>(line.size * xr / 720.0f), 0, 0,
                              static_cast<float>(-(line.size * yr) / 720.0f), 0, 0};
      for (float v : scale) b.Float(v);
    }
    selector = line.selector;
    lineSize = line.size;
    // A character the font cannot draw (an accented or far-eastern name on a font of plain ASCII)
    // is drawn as '?': the cover keeps the rest of its text and the fax still goes out.
    std::vector<WORD> codes = CodesOf(*bytes, context.codePage);
    // The bytes are rebuilt from the codes after substitution, so the text sent and the widths
    // sent with it describe the same characters.
    bytes->clear();
    for (WORD& code : codes) {
      if (!WidthOf(*font.info, code)) code = kMissingGlyphCode;
      if (code > 0xFF) bytes->push_back(static_cast<char>(code >> 8));
      bytes->push_back(static_cast<char>(code & 0xFF));
    }
    b.Op("Dd");
    b.Float(static_cast<float>(line.x * xr / 254.0f));
    b.Float(static_cast<float>(line.y * yr / 254.0f));
    b.Byte(2);
    // Counts characters, while the count before the text is in bytes: one double-byte and two
    // single-byte characters give 3 here and 4 there.
    b.Word(static_cast<WORD>(codes.size()));
    for (WORD code : codes) {
      const std::optional<LONG> w = WidthOf(*font.info, code);
      if (!w) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);  // not even the stand-in character can be drawn
        return fail();
      }
      // Each step rounded to a float, as the device computes it.
      const float em = static_cast<float>(*w) * static_cast<float>(line.size) / 1000.0f;
      const float pixels = em * xr / 72.0f;
      b.Float(pixels / 10.0f);
    }
    b.Word(static_cast<WORD>(bytes->size()));
    b.Bytes(*bytes);
  }
  return static_cast<int32_t>(out->size());
}

namespace {

// Cuts at the last separator and then at the last dot: "C:\covers\fax.v2.ovl" gives "fax.v2". A
// name that starts with its last dot gives an empty stem.
std::u16string_view FileStem(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/:");
  if (slash != std::u16string_view::npos) path.remove_prefix(slash + 1);
  const std::size_t dot = path.rfind(u'.');
  if (dot != std::u16string_view::npos) path = path.substr(0, dot);
  return path;
}

std::optional<std::string> OverlayName(std::u16string_view path, UINT codePage) {
  std::optional<std::string> bytes = qv::WideToMultiByte(codePage, FileStem(path));
  if (!bytes) return std::nullopt;
  return CutToCharacters(std::move(*bytes), 256, codePage);
}

}  // namespace

int32_t OverlayNameBlockSize(std::u16string_view path, UINT codePage) {
  const std::optional<std::string> name = OverlayName(path, codePage);
  if (!name) return -1;
  // 29 is the operator, the two-byte length, six floats and the final byte. Zero means there is no
  // name to write, -1 that it could not be converted.
  return name->empty() ? 0 : 29 + static_cast<int32_t>(name->size());
}

int32_t WriteOverlayNameBlock(std::u16string_view path, UINT codePage, std::vector<BYTE>* out) {
  if (!out) return -1;
  out->clear();
  const std::optional<std::string> name = OverlayName(path, codePage);
  if (!name) return -1;
  if (name->empty()) return 0;
  BlockBytes b(out);
  b.Op("Eg");
  b.Word(static_cast<WORD>(name->size()));
  b.Bytes(*name);
  // The identity matrix: no scaling, turning or shift.
  for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) b.Float(v);
  b.Byte(0);
  return static_cast<int32_t>(out->size());
}

HANDLE OpenDeviceDataFile(std::u16string_view folder, std::u16string_view name) {
  // The name comes from the device data and must be a bare file name, so that joining it to the
  // folder cannot lead to another directory.
  const bool plain = !name.empty() && name.find_first_of(u"\\/:") == std::u16string_view::npos && name != u"." &&
                     name != u"..";
  if (!plain || folder.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string path(folder);
  if (path.back() != u'\\') path.push_back(u'\\');
  path.append(name);
  // Share mode 0 keeps others from opening the file until the handle is closed, which
  // ReadDeviceDataFile does at the end.
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closes the handle itself, on an error or when nothing was left to read, and marks it invalid for
// the caller's loop. A file of 1000 bytes takes two calls: the first reads 512 and 488 and leaves
// it open, the second reads nothing and closes it. After an error the bytes read before it are
// still returned.
DWORD ReadDeviceDataFile(HANDLE* file, DWORD count, BYTE* buffer, bool* readFailed) {
  if (readFailed) *readFailed = false;
  if (!file || *file == INVALID_HANDLE_VALUE || !*file || !buffer) {
    if (readFailed) *readFailed = true;
    return 0;
  }
  DWORD total = 0;
  bool failed = false;
  while (total < count) {
    const DWORD piece = std::min<DWORD>(512, count - total);
    DWORD got = 0;
    if (!ReadFile(*file, buffer + total, piece, &got, nullptr)) {
      failed = true;
      break;
    }
    total += got;
    if (got < piece) break;
  }
  if (failed || total == 0) {
    // Closing must not hide the read's own error from the caller.
    const DWORD error = GetLastError();
    CloseHandle(*file);
    *file = INVALID_HANDLE_VALUE;
    SetLastError(error);
  }
  if (readFailed) *readFailed = failed;
  return total;
}

namespace {

constexpr WORD kAnnotationFontsField = 27;
constexpr WORD kCoverFileField = 28;
constexpr DWORD kCopyStep = 16384;

DddFile* MainFileOf(RenderPdev* record) {
  auto* data = record ? static_cast<DeviceDataRecord*>(record->deviceData) : nullptr;
  return data ? &data->main : nullptr;
}

}  // namespace

int WriteOverlayNameData(RenderPdev* record) {
  if (!record) return -1;
  const std::u16string path = EngineAttributeText(record, 1830);
  std::vector<BYTE> block;
  const int32_t size = WriteOverlayNameBlock(path, GetACP(), &block);
  // Passes both early results on: -1 for a failure, 0 for an empty name, where there is nothing to
  // send.
  if (size <= 0) return size;
  return SendRaw(record, block.data(), static_cast<DWORD>(block.size())) == 0 ? 0 : -1;
}

std::u16string DeviceDataFileName(RenderPdev* record) {
  DddFile* main = MainFileOf(record);
  if (!main) return {};
  DddString name{};
  if (DddReadGlobalString(main, kCoverFileField, 0, &name) != 0 || !name.text) {
    DddFreeString(&name);
    return {};
  }
  // The stored length bounds the text; a terminator inside it ends it.
  std::u16string text(name.text, name.length / sizeof(char16_t));
  DddFreeString(&name);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

int WriteDeviceDataFile(RenderPdev* record) {
  WCHAR folder[260] = {};
  if (!GetPluginFolder(folder, sizeof folder)) return -1;
  return WriteDeviceDataFile(record, folder);
}

int WriteDeviceDataFile(RenderPdev* record, std::u16string_view folder) {
  const std::u16string text = DeviceDataFileName(record);
  if (text.empty()) return -1;
  HANDLE file = OpenDeviceDataFile(folder, text);
  if (file == INVALID_HANDLE_VALUE) return -1;
  std::vector<BYTE> buffer(kCopyStep);
  bool failed = false;
  std::size_t copied = 0;
  // Ends when ReadDeviceDataFile has closed the file and made the handle invalid; leaving the loop
  // earlier would keep it open.
  while (file != INVALID_HANDLE_VALUE) {
    bool readFailed = false;
    const DWORD got = ReadDeviceDataFile(&file, kCopyStep, buffer.data(), &readFailed);
    // A failed send is remembered but does not stop the loop, which has to run on until the file
    // is closed.
    if (got && SendRaw(record, buffer.data(), got) != 0) failed = true;
    copied += got;
    // A cover cut short by a read error is not a cover: the caller must hear of it.
    if (readFailed) failed = true;
  }
  if (copied == 0 && !failed) {
    SetLastError(ERROR_HANDLE_EOF);  // an empty cover file draws nothing
    failed = true;
  }
  return failed ? -1 : 0;
}

int WriteAnnotationData(RenderPdev* record, std::span<const AnnotationLine> lines, LONG xResolution,
                        LONG yResolution) {
  DddFile* main = MainFileOf(record);
  if (!main) return -1;
  AnnotationContext context;
  context.xResolution = xResolution;
  context.yResolution = yResolution;
  context.codePage = GetACP();
  // Both arrays must live until the block is written, because the context keeps pointers to the
  // font infos.
  std::vector<BYTE> data[2];
  DeviceFontInfo infos[2];
  for (WORD k = 0; k < 2; ++k) {
    DWORD number = 0;
    // A font that is absent or cannot be loaded is skipped here. It becomes an error in
    // WriteAnnotationBlock, and just when a line selects it.
    if (DddReadGlobalNumber(main, kAnnotationFontsField, 2, k, &number) != 0 || number == 0) continue;
    BYTE* font = nullptr;
    DWORD size = 0;
    // The entry names the font by its number, which need not be its place among the font objects.
    const WORD index = number <= 0xFFFF ? FindDeviceFontByNumber(record, static_cast<WORD>(number)) : 0;
    if (index == 0 || LoadDeviceFontData(record, index, &font, &size) != 0) continue;
    // Copied so that the loaded data can be given back at once.
    data[k].assign(font, font + size);
    FreeFontData(font);
    if (InitDeviceFontInfo(data[k].data(), &infos[k], size)) context.fonts[k] = {static_cast<WORD>(number), &infos[k]};
  }
  // The size itself is not used; the call turns away bad selectors and text that cannot be
  // converted before a block is built.
  if (AnnotationBlockSize(lines, context) < 0) return -1;
  std::vector<BYTE> block;
  if (WriteAnnotationBlock(lines, context, &block) < 0) return -1;
  return SendRaw(record, block.data(), static_cast<DWORD>(block.size())) == 0 ? 0 : -1;
}
