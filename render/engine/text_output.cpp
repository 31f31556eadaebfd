#include "render/engine/text_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/base/win_errors.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/kernel/codepage.h"
#include "render/engine/blit_core.h"
#include "render/engine/brush_qnt.h"
#include "render/engine/clip_state.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/device_font_info.h"
#include "render/engine/font_substitution.h"
#include "render/engine/glyph_records.h"
#include "render/engine/image_compress.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/raster_image.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_draw_state.h"
#include "render/engine/writer/glyph_memory.h"
#include "render/plugin/support/system_queries.h"

using qv::render::QntWriter;

namespace {

constexpr MIX kCopyPen = 13;
constexpr UINT kSymbolCodePage = 42;
constexpr BYTE kSymbolCharSet = 2, kOemCharSet = 255, kShiftJisCharSet = 128;
constexpr uint32_t kGrayTextSegment = 50, kGrayTextPointMin = 7, kGrayTextPointMax = 16;
constexpr SHORT kEmphasisResolution = 300;

bool Fits16(LONG v) { return v >= -32768 && v <= 32767; }

// ---- one text call --------------------------------------------------------------------------------

struct TextCall {
  RenderPdev* record = nullptr;
  QntWriter* w = nullptr;
  FONTOBJ* fontObj = nullptr;
  FontFacts font;
  GlyphDeviceFacts device;
  int16_t fontId = 0;
  bool outline = false;       // UseOutlineGlyphs
  uint8_t outlineKind = kGlyphKindOutline;
  bool grayCandidate = false;  // everything of gray text but the glyph's own point count
  uint32_t graySegment = kGrayTextSegment;
  OutlineRecordOptions options;
  // The job's outside compression library, which packs the rows of bitmap glyphs (no module: none).
  OutsideCompressor rowPacker;
  // The device font that prints the text, when one does.
  bool offerDeviceFonts = false;  // attribute 292 is not 1
  bool deviceFontFound = false;
  WORD deviceFontEntry = 0;
  std::vector<BYTE> deviceFontData;
  DeviceFontInfo deviceFont;
};

// A glyph's record, made before it is written: its kind, size and contents.
struct GlyphRecord {
  uint8_t kind = 0;
  DWORD size = 0;
  GlyphOutline outline;
  OutlineRecordOptions options;
  BitmapGlyph bitmap;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> packed;
  bool isPacked = false;  // `packed` holds the rows as the library packed them
};

bool MakeOutlineRecord(TextCall& t, HGLYPH glyph, GlyphRecord* out) {
  PVOID answer = nullptr;
  if (FONTOBJ_cGetGlyphs(t.fontObj, FO_PATHOBJ, 1, &glyph, &answer) != 1 || !answer) return false;
  auto* data = static_cast<GLYPHDATA*>(answer);
  out->options = t.options;
  if (!EnumerateGlyphPath(data->gdf.ppo, t.options.boldMarks, &out->outline)) return false;
  out->options.grayText = t.grayCandidate && out->outline.points.size() >= t.graySegment;
  out->size = OutlineRecordSize(out->outline, out->options);
  return out->size != 0;
}

bool MakeBitmapRecord(TextCall& t, HGLYPH glyph, GlyphRecord* out) {
  PVOID answer = nullptr;
  if (FONTOBJ_cGetGlyphs(t.fontObj, FO_GLYPHBITS, 1, &glyph, &answer) != 1 || !answer) return false;
  const GLYPHBITS* bits = static_cast<GLYPHDATA*>(answer)->gdf.pgb;
  if (!bits || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0 || bits->sizlBitmap.cx > 0xFFFF ||
      bits->sizlBitmap.cy > 0xFFFF)
    return false;
  BitmapGlyph& b = out->bitmap;
  b.originX = static_cast<float>(bits->ptlOrigin.x);
  b.originY = static_cast<float>(bits->ptlOrigin.y);
  b.width = static_cast<uint16_t>(bits->sizlBitmap.cx);
  b.height = static_cast<uint16_t>(bits->sizlBitmap.cy);
  if (BitmapRecordSize(b, nullptr) == 0) return false;
  // The engine's answer is overwritten by its next one: the rows are kept here.
  out->rows.assign(bits->aj, bits->aj + (b.width + 7) / 8 * static_cast<std::size_t>(b.height));
  b.rows = out->rows.data();
  // The record is sized with the packed rows, so that the glyph memory places what goes out.
  out->isPacked = PackGlyphRows(t.rowPacker, b.rows, b.width, b.height, &out->packed);
  out->size = BitmapRecordSize(b, out->isPacked ? &out->packed : nullptr);
  return out->size != 0;
}

bool MakeRecord(TextCall& t, HGLYPH glyph, uint8_t kind, GlyphRecord* out) {
  *out = GlyphRecord{};
  out->kind = kind;
  return kind == kGlyphKindBitmap ? MakeBitmapRecord(t, glyph, out) : MakeOutlineRecord(t, glyph, out);
}

int32_t WriteRecord(TextCall& t, const GlyphRecord& r) {
  return r.kind == kGlyphKindBitmap ? WriteBitmapGlyphRecord(*t.w->sink, r.bitmap, r.isPacked ? &r.packed : nullptr)
                                    : WriteOutlineGlyphRecord(*t.w->sink, r.outline, r.options);
}

// 'DE' at the position (the float form where 16 bits cannot hold it), then the record.
int32_t DrawInPlace(TextCall& t, const POINTL& at, const GlyphRecord& r) {
  if (qv::render::QntDrawInlineGlyph(t.w, static_cast<float>(at.x), static_cast<float>(at.y)) != 0) return -1;
  return WriteRecord(t, r);
}

// The other kind a glyph is tried as when its record cannot be made: a bitmap for an outline (a
// path that cannot be walked, a record past its 18 bits), an outline for a bitmap (a glyph wider
// than a bitmap record's one-byte row length holds).
uint8_t OtherKind(const TextCall& t, uint8_t kind) {
  return kind == kGlyphKindBitmap ? t.outlineKind : kGlyphKindBitmap;
}

bool MakeRecordWithRetry(TextCall& t, HGLYPH glyph, uint8_t kind, GlyphRecord* r) {
  return MakeRecord(t, glyph, kind, r) || MakeRecord(t, glyph, OtherKind(t, kind), r);
}

int32_t DrawGlyph(TextCall& t, const GLYPHPOS& g) {
  const auto code = static_cast<int16_t>(g.hg);
  uint8_t kind = t.outline ? t.outlineKind : kGlyphKindBitmap;
  if (!t.w->glyphMemoryActive || g.hg > 0xFFFF) {
    // Outlines for every font but raster fonts that do not qualify for them; a handle that no
    // 16-bit key holds is not kept either, or it would be taken for another glyph.
    if (!t.w->glyphMemoryActive) kind = t.font.raster && !t.outline ? kGlyphKindBitmap : t.outlineKind;
    GlyphRecord r;
    if (!MakeRecordWithRetry(t, g.hg, kind, &r)) return -1;
    return DrawInPlace(t, g.ptl, r);
  }
  for (bool retried = false;;) {
    int32_t offset = qv::render::QntFindGlyph(t.w, code, t.fontId, kind);
    if (offset >= 0) return qv::render::QntDrawGlyph(t.w, static_cast<float>(g.ptl.x), static_cast<float>(g.ptl.y),
                                                     static_cast<uint32_t>(offset));
    GlyphRecord r;
    if (!MakeRecord(t, g.hg, kind, &r)) {
      if (retried) return -1;
      retried = true;
      kind = OtherKind(t, kind);  // looked up again under its own key
      continue;
    }
    // A glyph larger than the whole memory is drawn in place rather than losing the text.
    const uint64_t rounded = (static_cast<uint64_t>(r.size) + 63) / 64 * 64;
    if (rounded >= t.w->glyphMemory->Capacity()) return DrawInPlace(t, g.ptl, r);
    offset = qv::render::QntPlaceGlyph(t.w, code, t.fontId, kind, r.size, false);
    if (offset < 0) return -1;
    if (qv::render::QntDefineGlyph(t.w, static_cast<uint32_t>(offset)) != 0 || WriteRecord(t, r) != 0) return -1;
    if (qv::render::QntPlaceGlyph(t.w, code, t.fontId, kind, r.size, true) != offset) {
      // The model could not take the block: start it again and draw this one in place.
      if (qv::render::QntRestartGlyphMemory(t.w) != 0) return -1;
      return DrawInPlace(t, g.ptl, r);
    }
    return qv::render::QntDrawGlyph(t.w, static_cast<float>(g.ptl.x), static_cast<float>(g.ptl.y),
                                    static_cast<uint32_t>(offset));
  }
}

// ---- device fonts ---------------------------------------------------------------------------------

// The device font that prints the text: for a device FONTOBJ its face's entry of the record's
// device-font list, for a TrueType font the entry of its substitute.
void FindDeviceFont(TextCall& t) {
  RenderPdev* record = t.record;
  if (EngineAttribute(record, 17, qv::render::kAttrShort, 2) == 1) return;
  const auto* ids = static_cast<const WORD*>(record->deviceFontIds);
  if (!ids) return;
  WORD entry = 0;
  if (t.font.DeviceFont()) {
    if (t.font.face == 0 || t.font.face > record->deviceFontCount) return;
    entry = static_cast<WORD>(t.font.face - 1);
  } else if (!t.font.TrueType() || SubstituteTrueTypeFont(record, t.fontObj, &entry) != kSubstituteChosen ||
             entry >= record->deviceFontCount) {
    return;
  }
  BYTE* data = nullptr;
  DWORD size = 0;
  WORD number = 0;
  if (LoadDeviceFontData(record, ids[entry], &data, &size, &number) != 0) return;
  t.deviceFontData.assign(data, data + size);
  FreeFontData(data);
  if (!InitDeviceFontInfo(t.deviceFontData.data(), &t.deviceFont, size)) return;
  t.deviceFontFound = true;
  // The device selects its fonts by their own numbers, not by their places in the device data.
  t.deviceFontEntry = number;
}

// A character in the font's code page: one byte, or a lead and a trail byte as one code. None when
// the conversion fails or gives the default character.
std::optional<DWORD> DeviceCode(WCHAR character, BYTE charSet, bool* failed) {
  const bool symbol = charSet == kSymbolCharSet || charSet == kOemCharSet;
  char bytes[4] = {};
  BOOL usedDefault = FALSE;
  int n;
  if (symbol) {
    // The symbol page takes no flags: a character that does not come back from its byte had none.
    n = WideCharToMultiByte(kSymbolCodePage, 0, &character, 1, bytes, sizeof bytes, nullptr, nullptr);
    WCHAR back = 0;
    usedDefault = n != 1 || MultiByteToWideChar(kSymbolCodePage, 0, bytes, 1, &back, 1) != 1 || back != character;
  } else {
    n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &character, 1, bytes, sizeof bytes, nullptr, &usedDefault);
  }
  *failed = n <= 0 || n > 2;
  if (*failed || usedDefault) return std::nullopt;
  if (n == 1) return static_cast<BYTE>(bytes[0]);
  return static_cast<DWORD>(static_cast<BYTE>(bytes[0]) << 8 | static_cast<BYTE>(bytes[1]));
}

int32_t DrawDeviceFontRun(TextCall& t, const GLYPHPOS* glyphs, const DWORD* codes, ULONG count, FLONG accel) {
  std::vector<DWORD> fixed(codes, codes + count);
  FixDeviceFontCodes(fixed, t.font.charSet);
  std::vector<POINTL> positions(count);
  for (ULONG i = 0; i < count; ++i) positions[i] = glyphs[i].ptl;
  float matrix[6];
  FontMatrix(matrix, t.font);
  return WriteDeviceFontRun(t.w, DeviceFontNumber(t.deviceFontEntry, t.font), matrix, fixed.data(), positions.data(),
                            count, accel);
}

// ---- one batch ------------------------------------------------------------------------------------

// Splits a batch into runs for the device font and for glyphs; `characters` are the batch's own
// (null when the string came without them).
int32_t DrawBatch(TextCall& t, const GLYPHPOS* glyphs, ULONG count, const WCHAR* characters, FLONG accel) {
  // Without a device font to print it every character takes the glyph path: nothing to convert.
  const bool split = t.deviceFontFound && ((!t.device.externalFilter && t.offerDeviceFonts) || t.font.DeviceFont());
  const bool glyphsOnly = t.record->jobSettings.formRegistration != 0;
  if (!split) {
    for (ULONG i = 0; i < count; ++i)
      if (DrawGlyph(t, glyphs[i]) != 0) return -1;
    return 0;
  }
  std::vector<DWORD> codes(count, 0);
  std::vector<bool> onDevice(count, false);
  for (ULONG i = 0; i < count; ++i) {
    bool failed = true;
    std::optional<DWORD> code;
    if (characters) code = DeviceCode(characters[i], t.font.charSet, &failed);
    if (code && t.deviceFontFound && MapCharToGlyph(&t.deviceFont, *code) >= 0) {
      onDevice[i] = true;
      codes[i] = *code;
    } else if (failed && !t.font.TrueType()) {
      onDevice[i] = t.deviceFontFound;
      codes[i] = characters ? characters[i] : 0;
    }
    if (glyphsOnly) onDevice[i] = false;
  }
  for (ULONG start = 0; start < count;) {
    ULONG end = start + 1;
    while (end < count && onDevice[end] == onDevice[start]) ++end;
    if (onDevice[start]) {
      if (DrawDeviceFontRun(t, glyphs + start, codes.data() + start, end - start, accel) != 0) return -1;
    } else {
      for (ULONG i = start; i < end; ++i)
        if (DrawGlyph(t, glyphs[i]) != 0) return -1;
    }
    start = end;
  }
  return 0;
}

// ---- colour and emphasis --------------------------------------------------------------------------

BYTE Component(ULONG colour, int shift) { return static_cast<BYTE>(colour >> shift & 0xFF); }

// The text colour for target 2. While the sheet-level overlay draws, the colour is only counted for
// the page's colour detection and sent as it is: as the stipple colour with a sheet-draw value,
// else plainly; otherwise the colour engine converts it.
bool SetTextColour(RenderPdev* record, ULONG colour) {
  QntWriter* w = record->output.writer;
  if (!IsSheetDrawActive(record)) {
    BYTE bytes[3], space = 0;
    return ConvertBrushColour(record, colour, bytes, &space) && qv::render::QntSetColour(w, 2, space, bytes) == 0;
  }
  const BYTE bytes[3] = {Component(colour, 0), Component(colour, 8), Component(colour, 16)};
  BYTE counted[3];
  if (DrawingColourAndImages().convertColours(record, bytes, counted, 1, 1, 1, TRUE) < 0) return false;
  if (GetSheetDrawValue(record) != 0)
    return qv::render::QntSetStippleColour(w, 2, bytes) == 0;
  return qv::render::QntSetColour(w, 2, qv::render::kQntSpaceRgb, bytes) == 0;
}

// The glyphs lie on one horizontal or one vertical line.
bool OnOneLine(const GLYPHPOS* glyphs, ULONG count, FLONG accel) {
  if (accel & (SO_HORIZONTAL | SO_VERTICAL)) return true;
  bool sameY = true, sameX = true;
  for (ULONG i = 1; i < count; ++i) {
    sameY = sameY && glyphs[i].ptl.y == glyphs[0].ptl.y;
    sameX = sameX && glyphs[i].ptl.x == glyphs[0].ptl.x;
  }
  return sameX || sameY;
}

// The string has a character other than a space to look at.
bool HasInk(const STROBJ* text) {
  if (!text->pwszOrg) return text->cGlyphs > 0;
  for (ULONG i = 0; i < text->cGlyphs; ++i)
    if (text->pwszOrg[i] != 32 && text->pwszOrg[i] != 0x3000) return true;
  return false;
}

int32_t Emphasise(TextCall& t, const STROBJ* text, ULONG colour, bool vertical) {
  const int mode = t.record->jobSettings.emphasisMode;
  QntWriter* w = t.w;
  const RECTL box = OrderedRect(text->rclBkGround);
  if (mode == 3) {
    LONG from, to;
    if (vertical) {
      EmphasisBar(box.right, box.right - box.left, &from, &to);
      return qv::render::QntRect(w, from, box.top, to, box.bottom);
    }
    EmphasisBar(box.bottom, box.bottom - box.top, &from, &to);
    return qv::render::QntRect(w, box.left, from, box.right, to);
  }
  const BYTE* rows = EmphasisPattern(mode);
  if (!rows) return 0;
  // The colour's bytes in memory order, unconverted.
  const uint8_t bytes[3] = {Component(colour, 0), Component(colour, 8), Component(colour, 16)};
  if (qv::render::QntSetBrushBackground(w, 2, qv::render::kQntSpaceRgb, 2, bytes) != 0) return -1;
  const int16_t saved = qv::render::QntGetDeviceValue(w, 1);
  if (qv::render::QntSetDeviceValue(w, 1, kEmphasisResolution) != 0) return -1;
  if (qv::render::QntSetPatternBrush(w, 0, 0, 2, qv::render::kQntSpaceRgb, bytes, 8, 8, rows) != 0) return -1;
  const auto restored = static_cast<int16_t>(saved ? saved : GetDefaultResolution(t.record));
  if (qv::render::QntSetDeviceValue(w, 1, restored) != 0) return -1;
  return qv::render::QntRect(w, box.left, box.top, box.right, box.bottom);
}

// The em height in pixels through the page matrix, as gray text measures its size.
LONG GrayTextSize(const TextCall& t) {
  float m[6];
  qv::render::QntGetMatrix(t.w, m);
  const double x = t.font.unitsPerEm * t.font.xform[2], y = t.font.unitsPerEm * t.font.xform[3];
  const double h = std::trunc(std::sqrt(x * x + y * y));
  const double size = std::min(std::fabs(h * (m[0] + m[2])), std::fabs(h * (m[1] + m[3]))) + 0.5;
  return size > 1e9 ? 1000000000 : static_cast<LONG>(size);
}

uint32_t Keyword(RenderPdev* record, const char* keyword, uint32_t fallback) {
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  return device ? device->GetDeviceKeywordNumber(keyword).value_or(fallback) : fallback;
}

void ChooseGlyphs(TextCall& t, ULONG colour, MIX mix) {
  t.outline = UseOutlineGlyphs(t.device, t.font);
  const bool grayDevice = EngineAttribute(t.record, 1307, qv::render::kAttrFlags, 4) > 0;
  t.outlineKind = grayDevice && colour == 0 ? kGlyphKindGrayOutline : kGlyphKindOutline;
  t.options.externalFilter = t.device.externalFilter;
  t.options.floatCoordinates = t.device.externalFilter || !IsSmallForBitmap(t.device, t.font);
  t.options.boldMarks = t.font.SimulatedBold() && !IsWindowsXpOrLater();
  t.options.exactEmPoints = ExactEmPoints(t.font, t.device.xResolution);
  if (grayDevice && (mix & 0xFF) == kCopyPen && !t.font.bold && !t.font.SimulatedBold() &&
      (colour == 0 || colour == 0xFFFFFFFF)) {
    const LONG size = GrayTextSize(t);
    t.graySegment = Keyword(t.record, "*RMTextgraySegment:", kGrayTextSegment);
    t.grayCandidate = size > static_cast<LONG>(Keyword(t.record, "*RMTextgrayPointMin:", kGrayTextPointMin)) &&
                      size < static_cast<LONG>(Keyword(t.record, "*RMTextgrayPointMax:", kGrayTextPointMax));
  }
}

// Every batch of the string, positions recomputed from the first for a character increment.
int32_t DrawString(TextCall& t, STROBJ* text) {
  std::vector<GLYPHPOS> batch;
  bool havePrevious = false;
  POINTL previous{};
  ULONG index = 0;
  const bool respaced = text->ulCharInc != 0 && text->cGlyphs > 1;
  const LONG step = static_cast<LONG>(text->ulCharInc) * ((text->flAccel & SO_REVERSED) ? -1 : 1);
  auto draw = [&](const GLYPHPOS* glyphs, ULONG count) -> int32_t {
    if (count == 0) return 0;
    if (!glyphs) return -1;
    // Only a string with its own spacing needs positions of its own.
    if (respaced) {
      batch.assign(glyphs, glyphs + count);
      for (GLYPHPOS& g : batch) {
        if (havePrevious) {
          g.ptl = previous;
          if (text->flAccel & SO_HORIZONTAL) g.ptl.x += step;
          if (text->flAccel & SO_VERTICAL) g.ptl.y += step;
        }
        previous = g.ptl;
        havePrevious = true;
      }
      glyphs = batch.data();
    }
    const WCHAR* characters = text->pwszOrg ? text->pwszOrg + index : nullptr;
    index += count;
    return DrawBatch(t, glyphs, count, characters, text->flAccel);
  };
  if (text->pgp) return draw(text->pgp, text->cGlyphs);
  STROBJ_vEnumStart(text);
  for (;;) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    const BOOL more = STROBJ_bEnum(text, &count, &glyphs);
    if (draw(glyphs, count) != 0) return -1;
    // A string that gives fewer glyphs than it counts is not drawn as if whole.
    if (!more) return index == text->cGlyphs ? 0 : -1;
  }
}

}  // namespace

// ---- pieces with rules of their own ---------------------------------------------------------------

WORD DeviceFontNumber(WORD entry, const FontFacts& font) {
  WORD number = entry;
  if (font.italic || font.SimulatedItalic()) number = static_cast<WORD>(number + 8);
  if (font.bold || font.SimulatedBold())
    number = (number & 0xF0) < 0xD0 ? static_cast<WORD>(number + 0x30) : static_cast<WORD>(number | 0xF0);
  return number;
}

void FixDeviceFontCodes(std::vector<DWORD>& codes, BYTE charSet) {
  for (DWORD& code : codes) {
    if (charSet != kShiftJisCharSet) {
      if (code > 0xEFFF) code &= 0xFFF;
    } else if (code == 165) {
      code = 92;
    } else if (code == 160) {
      code = 32;
    }
  }
}

int32_t WriteDeviceFontRun(QntWriter* w, WORD number, const float matrix[6], const DWORD* codes,
                           const POINTL* positions, ULONG count, FLONG accel) {
  if (!w || !codes || !positions || count == 0) return -1;
  if (qv::render::QntSelectFont(w, number | 1) != 0 || qv::render::QntSetFontMatrix(w, matrix) != 0) return -1;
  std::vector<uint8_t> bytes;
  // The device reads a string's codes as 16-bit big-endian values, single-byte characters included.
  auto put = [&](DWORD code) {
    bytes.push_back(static_cast<uint8_t>(code >> 8));
    bytes.push_back(static_cast<uint8_t>(code));
  };
  qv::render::ByteSink& sink = *w->sink;
  auto string = [&](const POINTL& at, LONG advance) -> int32_t {
    if (bytes.size() > 0xFFFF) return -1;
    const auto length = static_cast<uint16_t>(bytes.size());
    if (Fits16(at.x) && Fits16(at.y) && Fits16(advance))
      return qv::render::QntWriteDC(sink, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y),
                                    static_cast<int16_t>(advance), bytes.data(), length);
    return qv::render::QntWriteDc(sink, static_cast<float>(at.x), static_cast<float>(at.y),
                                  static_cast<float>(advance), bytes.data(), length);
  };
  bool horizontal = (accel & SO_HORIZONTAL) != 0, vertical = (accel & SO_VERTICAL) != 0;
  if (!horizontal && !vertical) {
    horizontal = true;
    for (ULONG i = 1; i < count; ++i) horizontal = horizontal && positions[i].y == positions[0].y;
  }
  if (count == 1 || !horizontal) {
    for (ULONG i = 0; i < count; ++i) {
      bytes.clear();
      put(codes[i]);
      if (string(positions[i], 0) != 0) return -1;
    }
    return 0;
  }
  for (ULONG i = 0; i < count; ++i) put(codes[i]);
  std::vector<LONG> gaps(count - 1);
  bool equal = true;
  for (ULONG i = 1; i < count; ++i) {
    gaps[i - 1] = positions[i].x - positions[i - 1].x;
    equal = equal && gaps[i - 1] == gaps[0];
  }
  if (count <= 2 || equal) return string(positions[0], gaps[0]);
  if (bytes.size() > 0xFFFF) return -1;
  const auto length = static_cast<uint16_t>(bytes.size());
  const bool whole = Fits16(positions[0].x) && Fits16(positions[0].y) &&
                     std::all_of(gaps.begin(), gaps.end(), [](LONG g) { return Fits16(g); });
  if (whole) {
    std::vector<int16_t> advances(gaps.begin(), gaps.end());
    return qv::render::QntWriteDD(sink, static_cast<int16_t>(positions[0].x), static_cast<int16_t>(positions[0].y),
                                  advances, bytes.data(), length);
  }
  std::vector<float> advances(gaps.begin(), gaps.end());
  return qv::render::QntWriteDd(sink, static_cast<float>(positions[0].x), static_cast<float>(positions[0].y), advances,
                                bytes.data(), length);
}

Hls ColourToHls(ULONG colour) {
  constexpr int kMax = 255, kUndefinedHue = 170;
  const int r = Component(colour, 16), g = Component(colour, 8), b = Component(colour, 0);
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  Hls hls{kUndefinedHue, ((high + low) * kMax + kMax) / (2 * kMax), 0};
  if (high == low) return hls;
  const int sum = high + low, range = high - low;
  hls.saturation = hls.lightness <= kMax / 2 ? (range * kMax + sum / 2) / sum
                                             : (range * kMax + (2 * kMax - sum) / 2) / (2 * kMax - sum);
  const int rd = ((high - r) * (kMax / 6) + range / 2) / range;
  const int gd = ((high - g) * (kMax / 6) + range / 2) / range;
  const int bd = ((high - b) * (kMax / 6) + range / 2) / range;
  int hue = r == high ? bd - gd : g == high ? kMax / 3 + rd - bd : 2 * kMax / 3 + gd - rd;
  if (hue < 0) hue += kMax;
  if (hue > kMax) hue -= kMax;
  hls.hue = hue;
  return hls;
}

bool CountsAsRed(ULONG colour) {
  const Hls hls = ColourToHls(colour);
  return (hls.hue <= 8 || hls.hue >= 250) && hls.saturation >= 220 && hls.saturation < 256 && hls.lightness >= 118 &&
         hls.lightness <= 148;
}

const BYTE* EmphasisPattern(int mode) {
  static constexpr BYTE kMode1[8] = {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
  static constexpr BYTE kMode2[8] = {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF};
  return mode == 1 ? kMode1 : mode == 2 ? kMode2 : nullptr;
}

void EmphasisBar(LONG edge, LONG extent, LONG* from, LONG* to) {
  const LONG f = extent * 10 / 20 + 5;
  *from = edge - f / 20 - (f / 10) % 2;
  *to = edge + f / 20;
}

// ---- the entry ------------------------------------------------------------------------------------

BOOL DrvTextOutImpl(SURFOBJ* surface, STROBJ* text, FONTOBJ* fontObj, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                    BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix) {
  RenderPdev* record = surface ? GetRenderPdev(surface) : nullptr;
  if (!IsValidRenderPdev(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!text || !fontObj || !foreground) return FALSE;
  if (record->flags & kDdiJobError) return FALSE;
  // The direct-fax document carries no page drawing.
  if ((record->directFax.deviceMode == 1 && record->directFax.directFax) || (record->flags & kDdiDrawingSuppressed))
    return TRUE;
  if (EnsurePageStarted(record) != 0 || FlushPendingImages(record, 1) != 0 || !record->output.writer) return FALSE;
  TextCall t;
  t.record = record;
  t.w = record->output.writer;
  t.fontObj = fontObj;
  if (!ReadFontFacts(fontObj, &t.font)) return FALSE;
  const int32_t fontId = qv::render::QntGlyphFontId(t.w, fontObj->iUniq);
  if (fontId < 0) return FALSE;
  t.fontId = static_cast<int16_t>(fontId);
  t.device = ReadGlyphDeviceFacts(record);
  t.rowPacker = OutsideCompressor{record->output.compressionLibrary, record->output.compressionHandle};
  t.offerDeviceFonts = EngineAttribute(record, 292, qv::render::kAttrByte, 1) != 1;
  FindDeviceFont(t);
  // A device font prints codes of its own, found from the string's characters: without them there
  // is nothing to print but zeros.
  if (t.deviceFontFound && t.font.DeviceFont() && !text->pwszOrg && text->cGlyphs > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL box = OrderedRect(text->rclBkGround);
  if (!SkipClipForSheetDraw(record) && !SetClip(record, clip, &box)) return FALSE;

  QntWriter* w = t.w;
  const WORD rop = MixToRop3(mix);
  if (opaque) {
    if (!RealiseBrushToQnt(record, 2, brushOrigin, opaqueBrush, rop)) return FALSE;
    const RECTL r = OrderedRect(*opaque);
    if (qv::render::QntSetFillRule(w, 1) != 0 || qv::render::QntSetPaintOp(w, 2) != 0 ||
        qv::render::QntRect(w, r.left, r.top, r.right, r.bottom) != 0)
      return FALSE;
  }

  // The text colour; emphasis of red text prints black on a monochrome device.
  const ULONG solid = foreground->iSolidColor;
  ULONG colour = solid == 0xFFFFFFFF ? 0 : solid;
  const int emphasis = record->jobSettings.emphasisMode;
  const bool straight = text->cGlyphs < 2 || (text->pgp ? OnOneLine(text->pgp, text->cGlyphs, text->flAccel)
                                                        : (text->flAccel & (SO_HORIZONTAL | SO_VERTICAL)) != 0);
  const bool emphasised = emphasis >= 1 && emphasis <= 3 && straight && HasInk(text) && CountsAsRed(colour);
  if (emphasised && EngineAttribute(record, 270, qv::render::kAttrByte, 1) == 1) colour = 0;
  ChooseGlyphs(t, colour, mix);

  if (qv::render::QntSetPaintOp(w, 2) != 0 || qv::render::QntSetRop(w, 1, static_cast<int32_t>(mix & 0xFF)) != 0)
    return FALSE;
  if (!SetTextColour(record, colour)) return FALSE;
  if (text->cGlyphs && DrawString(t, text) != 0) return FALSE;

  if (extra) {
    if (!RealiseBrushToQnt(record, 2, brushOrigin, foreground, rop) || qv::render::QntSetFillRule(w, 1) != 0)
      return FALSE;
    for (const RECTL* r = extra; !(r->right == r->left && r->bottom == r->top && r->left == 0 && r->top == 0); ++r)
      if (qv::render::QntRect(w, r->left, r->top, r->right, r->bottom) != 0) return FALSE;
  }

  if (emphasised) {
    float m[6];
    FontMatrix(m, t.font);
    if (m[0] != 0 && m[1] != 0 && m[2] != 0 && m[3] != 0) return TRUE;  // turned text: no emphasis
    const bool vertical = (text->flAccel & SO_VERTICAL) != 0;
    if (Emphasise(t, text, colour, vertical) != 0) return FALSE;
  }
  return TRUE;
}
