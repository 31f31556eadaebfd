/*
 * Measures a font as the device will see it and decides from that how its glyphs are sent.
 * ReadFontFacts takes the scale and style from the GDI font object, and ReadGlyphDeviceFacts takes
 * the resolutions and limits from the device; UseOutlineGlyphs and IsSmallForBitmap compare the
 * two. The remaining functions turn a glyph path into commands and points, and work out how large
 * a glyph record is and how many fit into one download.
 */
#include "render/engine/font_metrics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/text_model.h"
#include "render/engine/device_font_info.h"
#include "render/engine/page_framing.h"
#include "render/engine/writer/qnt_writer.h"

namespace {

constexpr USHORT kSelectionItalic = 0x1;
constexpr USHORT kSelectionBold = 0x20;
constexpr FLONG kRasterFontInfo = 0x1;  // IFIMETRICS flInfo: the face is a bitmap font

// Length in device pixels of the em along the font's y axis; taking both components keeps it right
// for rotated text.
double EmLength(const FontFacts& font) {
  const double x = font.unitsPerEm * font.xform[2], y = font.unitsPerEm * font.xform[3];
  return std::sqrt(x * x + y * y);
}

}  // namespace

BOOL ReadFontFacts(FONTOBJ* font, FontFacts* out) {
  if (!font || !out) return FALSE;
  *out = FontFacts{};
  // Nothing is stored until the last call that can fail has succeeded, so after a failure here
  // `out` holds its defaults.
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (!metrics || !xform) return FALSE;
  // The transform's matrix from unit vectors, in 28.4 for the precision the device sees.
  POINTL in[2] = {{1 << 12, 0}, {0, 1 << 12}};
  POINTL fx[2];
  if (!XFORMOBJ_bApplyXform(xform, XF_LTOFX, 2, in, fx)) return FALSE;
  // Undoes the vector length of 4096 and the 16 fractional steps of 28.4: a scale of 0.5 comes
  // back as 0.5 * 4096 * 16 = 32768, and times kScale is 0.5 again.
  constexpr double kScale = 1.0 / (16.0 * 4096.0);
  out->xform[0] = fx[0].x * kScale;
  out->xform[1] = fx[0].y * kScale;
  out->xform[2] = fx[1].x * kScale;
  out->xform[3] = fx[1].y * kScale;
  out->type = font->flFontType;
  out->unitsPerEm = metrics->fwdUnitsPerEm;
  out->widest = font->cxMax;
  out->face = font->iFace;
  out->charSet = metrics->jWinCharSet;
  out->weight = metrics->usWinWeight;
  out->italic = metrics->fsSelection & kSelectionItalic;
  out->bold = metrics->fsSelection & kSelectionBold;
  out->raster = (font->flFontType & FO_TYPE_RASTER) || (metrics->flInfo & kRasterFontInfo);
  return TRUE;
}

// Bit 3 of the style is italic, bits 4 to 7 the weight in hundreds. A real bold face puts in its
// own weight, 700 giving 7; a simulated one adds 3 to the weight already there, 4 becoming 7, and
// stops at 15 so that it cannot spill into the next bits.
WORD AdjustDeviceFontStyle(WORD style, const FontFacts& font) {
  if (font.italic || font.SimulatedItalic()) style |= 0x8;
  unsigned weight = (style >> 4) & 0xF;
  if (font.bold && !font.SimulatedBold()) weight = (font.weight / 100) & 0xF;
  if (font.SimulatedBold()) weight = weight > 12 ? 15 : weight + 3;
  return static_cast<WORD>((style & ~0xF0) | (weight << 4));
}

WORD GetDeviceFontStyle(RenderPdev* record, const FontFacts& font, WORD index, WORD* style, bool noSimulation) {
  if (!style) return 1;
  BYTE* data = nullptr;
  DWORD size = 0;
  const WORD status = LoadDeviceFontData(record, index, &data, &size);
  if (status != 0) return status;
  DeviceFontInfo info;
  // The loaded data is freed before the result is looked at, so both outcomes release it.
  const BOOL valid = InitDeviceFontInfo(data, &info, size);
  FreeFontData(data);
  if (!valid) return 1;
  *style = noSimulation ? info.style : AdjustDeviceFontStyle(info.style, font);
  return 0;
}

// Works in sixteenths of a pixel, then drops the fraction: at 600 dpi an em of 100 pixels gives
// 1600 >> 4 = 100, and 100 * 72 / 600 = 12 points. The early return keeps the conversion to LONG
// from overflowing and reports a very large size instead.
LONG FontSizeInPoints(const FontFacts& font, LONG yResolution) {
  if (yResolution <= 0) return 0;
  const double x = font.unitsPerEm * font.xform[2] * 16, y = font.unitsPerEm * font.xform[3] * 16;
  if (std::abs(x) > 2e9 || std::abs(y) > 2e9) return std::numeric_limits<LONG>::max() / 72;
  const LONG length = IntHypotCeil(static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))) >> 4;
  return MulDiv(length, 72, yResolution);
}

// The unrounded size, measured against the horizontal resolution, unlike FontSizeInPoints.
float ExactEmPoints(const FontFacts& font, LONG xResolution) {
  if (xResolution <= 0) return 0;
  return static_cast<float>(EmLength(font) * 72.0 / xResolution);
}

void FontMatrix(float out[6], const FontFacts& font) {
  const double em = font.unitsPerEm;
  out[0] = static_cast<float>(em * font.xform[0]);
  out[1] = static_cast<float>(em * font.xform[1]);
  // The y vector is negated, which turns the font's y axis over; there is no translation.
  out[2] = static_cast<float>(-em * font.xform[2]);
  out[3] = static_cast<float>(-em * font.xform[3]);
  out[4] = out[5] = 0;
}

bool IsPlainDeviceScale(const float m[6], LONG xResolution, LONG yResolution) {
  const float x = static_cast<float>(xResolution), y = static_cast<float>(yResolution);
  // Each sum is one inch of pixels in points, so a plain scale gives 72: 0.12 * 600 = 72, scaled
  // to 720000. About 0.0108 either way is let through. Adding both entries of a column and taking
  // the absolute value accepts quarter turns and mirrored axes as well.
  for (const float value : {m[0] * x + m[2] * y, m[1] * x + m[3] * y}) {
    const double scaled = std::trunc(std::fabs(static_cast<double>(value)) * 10000.0);
    if (scaled < 719892.0 || scaled > 720108.0) return false;
  }
  return true;
}

GlyphDeviceFacts ReadGlyphDeviceFacts(RenderPdev* record) {
  GlyphDeviceFacts facts;
  facts.xResolution = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  facts.yResolution = EngineAttribute(record, 21, qv::render::kAttrShort, 2);
  facts.externalFilter = record->jobSettings.externalFilter != 0;
  facts.bitmapGlyphsOnly = EngineAttribute(record, 1335, qv::render::kAttrFlags, 4) > 0;
  facts.outlineAbovePoints = EngineAttribute(record, 346, qv::render::kAttrByte, 1);
  // Without a writer there is no matrix to test, and plainScale keeps the value the struct starts
  // with.
  if (record->output.writer) {
    float m[6];
    qv::render::QntGetMatrix(record->output.writer, m);
    facts.plainScale = IsPlainDeviceScale(m, facts.xResolution, facts.yResolution);
  }
  return facts;
}

bool IsSmallForBitmap(const GlyphDeviceFacts& device, const FontFacts& font) {
  if (device.externalFilter || device.yResolution <= 0) return false;
  LONG points, pixels;
  // Both branches describe the same glyph size in pixels: 40 points at 600 dpi are 600 * 40 / 72 =
  // 333, and at 1200 dpi the limit falls to 24000 / 1200 = 20 points, again 333.
  if (device.yResolution <= 600) {
    points = 40;
    pixels = device.xResolution * 40 / 72;
  } else {
    points = 24000 / device.yResolution;
    pixels = 333;
  }
  return FontSizeInPoints(font, device.yResolution) <= points && static_cast<LONG>(font.widest) <= pixels;
}

// The order decides: a device limited to bitmaps overrules everything, and a bitmap face that is
// no device font has no outline to send. Then an odd scale or simulated bold forces outlines, and
// size counts last; a font exactly at the limit stays a bitmap.
bool UseOutlineGlyphs(const GlyphDeviceFacts& device, const FontFacts& font) {
  if (device.bitmapGlyphsOnly) return false;
  if (font.raster && !font.DeviceFont()) return false;
  if (!device.plainScale || font.SimulatedBold()) return true;
  return FontSizeInPoints(font, device.yResolution) > device.outlineAbovePoints;
}

BOOL EnumerateGlyphPath(PATHOBJ* path, bool boldMarks, GlyphOutline* out) {
  if (!path || !out) return FALSE;
  // Collected in a local glyph, so a path refused halfway leaves `out` as it was.
  GlyphOutline glyph;
  PATHOBJ_vGetBounds(path, &glyph.bounds);
  // Two closed subpaths of one point each, at the corner of the bounds and at the origin, come
  // before the real outline.
  if (boldMarks) {
    glyph.points.push_back(POINTFIX{glyph.bounds.xLeft, glyph.bounds.yTop});
    glyph.points.push_back(POINTFIX{0, 0});
    glyph.commands.insert(glyph.commands.end(), {1, 5, 1, 5});
  }
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || !data.pptfx) continue;
    ULONG first = 0;
    // A piece without this flag continues the subpath of the piece before, so its first point then
    // belongs to a line or curve.
    if (data.flags & PD_BEGINSUBPATH) {
      glyph.commands.push_back(1);
      glyph.points.push_back(data.pptfx[0]);
      first = 1;
    }
    const ULONG rest = data.count - first;
    if (data.flags & PD_BEZIERS) {
      // Each curve command 4 uses three points, while 1 and 2 use one and 5 and 6 none. A subpath
      // start with 7 curve points gives 1, 4, 4; a remainder would put commands and points out of
      // step.
      if (rest % 3 != 0) return FALSE;
      glyph.commands.insert(glyph.commands.end(), rest / 3, 4);
    } else {
      glyph.commands.insert(glyph.commands.end(), rest, 2);
    }
    glyph.points.insert(glyph.points.end(), data.pptfx + first, data.pptfx + data.count);
    if ((data.flags & PD_ENDSUBPATH) && (data.flags & PD_CLOSEFIGURE)) glyph.commands.push_back(5);
  } while (more);
  glyph.commands.push_back(6);
  // Commands and points are appended to what `out` already holds, but the bounds are replaced by
  // this glyph's.
  out->commands.insert(out->commands.end(), glyph.commands.begin(), glyph.commands.end());
  out->points.insert(out->points.end(), glyph.points.begin(), glyph.points.end());
  out->bounds = glyph.bounds;
  return TRUE;
}

DWORD BitmapGlyphRecordSize(LONG width, LONG height) {
  // Rows are padded to whole bytes, 18 bytes are added and the sum is rounded up to 4: 10 by 10
  // pixels give 20 + 21 = 41, cut to 40. The 64-bit sum is capped at the largest multiple of 4 a
  // DWORD holds.
  const unsigned long long bits = (static_cast<unsigned long long>(width) + 7) / 8 * static_cast<ULONG>(height);
  return static_cast<DWORD>(std::min<unsigned long long>((bits + 21) & ~3ull, 0xFFFFFFFFull & ~3ull));
}

DWORD OutlineGlyphRecordSize(DWORD commands, DWORD points, bool floatCoordinates, bool externalFilter) {
  unsigned long long size;
  // Two commands share a byte. Five commands and four points in short coordinates give 16 + 3 + 11
  // = 30, cut to 28; the external filter always takes 8 bytes a point.
  if (externalFilter) size = 8ull * points + (commands + 5ull) / 2 + 27;
  else size = (floatCoordinates ? 8ull : 4ull) * points + (commands + 1ull) / 2 + 11;
  return static_cast<DWORD>(std::min<unsigned long long>(size & ~3ull, 0xFFFFFFFFull & ~3ull));
}

ULONG GlyphCountLimit(ULONG kind) {
  switch (kind) {
    case 1:
    case 2: return 65536;
    case 3: return 32768;
    default: return 0;  // a kind the download does not know takes no glyph
  }
}

ULONG GlyphDownloadSize(const DWORD* sizes, ULONG count, ULONG kind, DWORD* total) {
  if (total) *total = 0;
  if (!sizes || !total) return 0;
  count = std::min(count, GlyphCountLimit(kind));
  unsigned long long sum = 0;
  ULONG fit = 0;
  // Takes glyphs from the front while their sum stays within 24 bits. Sizes 0x800000, 0x7FFFFF and
  // 4 give 2 glyphs and a total of 0xFFFFFF; a first glyph above the limit gives 0, which a caller
  // looping over the rest must handle.
  for (; fit < count && sum + sizes[fit] <= 0xFFFFFF; ++fit) sum += sizes[fit];
  *total = static_cast<DWORD>(sum);
  return fit;
}
