/*
 * Lays out, draws and reports glyphs for a DC. ExtTextOutW holds the drawing lock and sends a
 * string down one of three roads: outlines into an open path, one text run to a printer, or pixels
 * on a surface. LayOut serves all three, turning text, advances, alignment and escapement into pen
 * positions on the surface, from which the bands for background, underline and strikeout are also
 * derived. DrawTextW sits on top, breaking text into lines and calling ExtTextOutW for them. The
 * remaining functions answer queries about widths, glyph indices and outlines.
 */
#include "platform/gdi/text_out.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/ddi_calls.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/font_metrics.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/printer_drawing.h"
#include "platform/gdi/printer_fonts.h"
#include "platform/gdi/raster/blit.h"
#include "platform/gdi/text_model.h"

namespace {

using qv::gdi::DeviceContext;
using qv::gdi::DrawMutex;
using qv::gdi::DrawState;
using qv::gdi::RealisedFont;
using qv::gdi::Region;

constexpr double kPi = 3.14159265358979323846;

template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// The face a DC draws with: real for memory and printer DCs; for the others the mapped face at the
// model's em, whose advances the model gives.
std::shared_ptr<RealisedFont> DrawingFont(const DeviceContext& dc) {
  if (qv::gdi::MeasuresWithRealFonts(dc)) return qv::gdi::DcFont(dc);
  // The minus sign makes the model's em a character height under LOGFONT's sign rule; a positive
  // value would be read as a cell height.
  return qv::gdi::RealiseForDc(dc, -qv::gdi::MetricsOf(dc.font->logFont).em, false);
}

// The drawing font of a printer DC, realised again only when the selection or the text matrix changes.
std::shared_ptr<RealisedFont> PrinterFont(const DeviceContext& dc, DrawState& s) {
  const qv::gdi::TextMatrix m = qv::gdi::TextMatrixOf(dc);
  DrawState::RealisedText& cache = s.printerFont;
  // The cache holds the font weakly, so once that font is gone lock() gives null and cannot match
  // the live selection. A failed realisation leaves `realised` null, and the next call tries
  // again.
  if (cache.realised && cache.font.lock() == dc.font && cache.matrix[0] == m.xx && cache.matrix[1] == m.xy &&
      cache.matrix[2] == m.yx && cache.matrix[3] == m.yy && cache.graphicsMode == dc.graphicsMode)
    return cache.realised;
  cache.font = dc.font;
  cache.matrix[0] = m.xx, cache.matrix[1] = m.xy, cache.matrix[2] = m.yx, cache.matrix[3] = m.yy;
  cache.graphicsMode = dc.graphicsMode;
  cache.realised = DrawingFont(dc);
  return cache.realised;
}

// One glyph with its place. `index` is a glyph index of the realised face, or the driver's glyph
// handle when a device font was measured.
struct Laid {
  unsigned index;
  double x, y;  // pen position on the surface
};

// Text laid out in logical units along the escapement, placed on the surface through the DC's
// text matrix: `dir` and `up` are the device steps of one logical unit along and across the baseline.
struct Layout {
  // Null when the text was measured as a device font. Code that reads bitmaps or outlines must
  // know that it is set.
  std::shared_ptr<RealisedFont> font;
  std::vector<Laid> glyphs;
  double dirX = 1, dirY = 0, upX = 0, upY = -1;
  double startX = 0, startY = 0;  // the baseline's start on the surface
  double total = 0;                // advance along the baseline, logical units
  double ascent = 0, descent = 0;  // logical units
  double scale = 1;                // device pixels per logical unit of the font's height
  double em = 0;                   // device pixels
};

// A device font's glyph handles and metrics (device pixels), measured by its driver.
struct DeviceText {
  std::vector<unsigned> glyphs;
  std::vector<double> advances;
  double ascent = 0, descent = 0, em = 0;
};

std::optional<Layout> LayOut(const DeviceContext& dc, DrawState& s, int x, int y, LPCWSTR text, UINT count,
                             bool indexes, const INT* dx, const DeviceText* device = nullptr) {
  // The reference point is found first, then moved back to the start of the baseline by the
  // alignment, and last the glyphs are strung along `dir`. With `device` given, no face is
  // realised and its glyphs and advances are used instead.
  Layout l;
  if (!device) {
    l.font = dc.kind == qv::gdi::DcKind::kPrinter ? PrinterFont(dc, s) : DrawingFont(dc);
    if (!l.font) return std::nullopt;
  }
  const bool model = !device && !qv::gdi::MeasuresWithRealFonts(dc);
  const LOGFONTW& lf = dc.font->logFont;
  const qv::gdi::TextMatrix m = qv::gdi::TextMatrixOf(dc);
  // The scale is a divisor below, so a matrix without a usable scale counts as 1.
  l.scale = m.Scale() > 0 ? m.Scale() : 1;
  // Escapement is in tenths of a degree, counter-clockwise, while y grows downwards, hence the
  // negated sines. At 900 the baseline step is (0, -1) and the up step (-1, 0): the text climbs
  // and its ascenders point left.
  const double a = lf.lfEscapement / 10.0 * kPi / 180;
  const double ex = std::cos(a), ey = -std::sin(a), ux = -std::sin(a), uy = -std::cos(a);
  l.dirX = m.xx * ex + m.xy * ey;
  l.dirY = m.yx * ex + m.yy * ey;
  l.upX = m.xx * ux + m.xy * uy;
  l.upY = m.yx * ux + m.yy * uy;
  // Ascent and descent end up in logical units in all three branches. The model's are logical
  // already, while the driver's and the face's are device pixels and are divided by the scale.
  if (device) {
    l.ascent = device->ascent / l.scale;
    l.descent = device->descent / l.scale;
    l.em = device->em;
  } else if (model) {
    qv::gdi::FontMetrics fm = qv::gdi::MetricsOf(lf);
    l.ascent = fm.ascent;
    l.descent = fm.descent;
    l.em = l.font->Em();
  } else {
    l.ascent = l.font->Ascent() / l.scale;
    l.descent = l.font->Descent() / l.scale;
    l.em = l.font->Em();
  }
  std::vector<unsigned> glyphs;
  std::vector<double> advances;
  std::u16string_view view(text, count);
  if (device) {
    glyphs = device->glyphs;
    for (double a : device->advances) advances.push_back(a / l.scale);
  } else if (indexes) {
    // With glyph indexes each code unit is an index as it stands, so surrogates are not joined.
    for (char16_t g : view) glyphs.push_back(g);
  } else {
    for (char32_t c : qv::gdi::CodePoints(view)) {
      glyphs.push_back(l.font->IndexOf(c));
      if (model) {
        std::u16string one;
        // TextWidth takes UTF-16, so a code point above 0xFFFF is split again into its pair, which
        // it then counts as one character.
        if (c >= 0x10000) {
          one.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
          one.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
          one.push_back(static_cast<char16_t>(c));
        }
        advances.push_back(qv::gdi::TextWidth(lf, one));
      }
    }
  }
  // lpDx first, else the model's advances (kept above), else the face's.
  if (dx || advances.size() != glyphs.size()) {
    // Reached when the caller gave its own advances, or when none were gathered above because the
    // glyphs came as indexes or the DC uses the real face.
    advances.assign(glyphs.size(), 0);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      advances[i] = dx ? dx[i] : device ? device->advances[i] / l.scale : l.font->Advance(glyphs[i]) / l.scale;
  }
  for (double v : advances) l.total += v;
  double rx, ry;
  // With TA_UPDATECP the text starts at the current position, and the x and y arguments are
  // ignored.
  const POINT ref = (s.a.textAlign & TA_UPDATECP) ? s.a.position : POINT{x, y};
  s.ToDeviceExact(ref.x, ref.y, rx, ry);
  // The transform gives a point relative to the DC. Adding the origin places it on the surface,
  // which matters when the DC covers a part of it.
  rx += s.origin.x;
  ry += s.origin.y;
  // TA_CENTER's bits include TA_RIGHT's, so the masked value is compared for equality rather than
  // tested bit by bit. Left alignment needs no shift.
  const UINT h = s.a.textAlign & TA_CENTER;
  if (h == TA_CENTER) {
    rx -= l.total / 2 * l.dirX;
    ry -= l.total / 2 * l.dirY;
  } else if (h == TA_RIGHT) {
    rx -= l.total * l.dirX;
    ry -= l.total * l.dirY;
  }
  // TA_BASELINE likewise contains TA_BOTTOM's bit. When the masked value is TA_BASELINE itself,
  // the reference point already lies on the baseline and stays.
  const UINT v = s.a.textAlign & TA_BASELINE;
  if (v == TA_TOP) {
    // Going back along `up` moves down the page. With an ascent of 11, an unscaled matrix and
    // level text, upY is -1 and the baseline lands 11 pixels below the reference point.
    rx -= l.ascent * l.upX;
    ry -= l.ascent * l.upY;
  } else if (v == TA_BOTTOM) {
    rx += l.descent * l.upX;
    ry += l.descent * l.upY;
  }
  l.startX = rx;
  l.startY = ry;
  double pos = 0;
  // Centring is for advances that came from the model. Those set by the caller, and those of glyph
  // indexes, place the pen exactly.
  const bool cells = model && !dx && !indexes;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // The model's advance is a cell that the face's glyph sits in the middle of, so that narrow and
    // wide letters keep an even rhythm.
    const double inset = cells ? (advances[i] - l.font->Advance(glyphs[i]) / l.scale) / 2 : 0;
    // The inset shifts the drawn glyph and not `pos`. A glyph 4 wide in a cell of 6 is drawn 1
    // further along, and the next cell still starts at 6.
    l.glyphs.push_back(Laid{glyphs[i], rx + (pos + inset) * l.dirX, ry + (pos + inset) * l.dirY});
    pos += advances[i];
  }
  return l;
}

// A band along the baseline, from `from` to `to` above it (negative: below), as a region.
Region Band(const Layout& l, double from, double to) {
  auto at = [&](double along, double up) {
    return POINT{static_cast<LONG>(std::lround(l.startX + along * l.dirX + up * l.upX)),
                 static_cast<LONG>(std::lround(l.startY + along * l.dirY + up * l.upY))};
  };
  // The corners run round the band in order, so that the polygon is a plain quadrilateral even for
  // slanted text. If no region can be made from them, the band is empty and paints nothing.
  const POINT corners[] = {at(0, to), at(l.total, to), at(l.total, from), at(0, from)};
  return Region::Polygon(corners, WINDING).value_or(Region());
}

// The box of a band (its four corners).
RECT BandBox(const Layout& l, double from, double to) {
  // Starts inside out, so that the first corner sets all four sides. For slanted text the box is
  // larger than the band itself.
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (double along : {0.0, l.total})
    for (double up : {from, to}) {
      const double x = l.startX + along * l.dirX + up * l.upX, y = l.startY + along * l.dirY + up * l.upY;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  return RECT{static_cast<LONG>(std::lround(left)), static_cast<LONG>(std::lround(top)),
              static_cast<LONG>(std::lround(right)), static_cast<LONG>(std::lround(bottom))};
}

// Underline and strikeout: bands a line thick below the baseline and a third of the ascent above it.
double LineThickness(const Layout& l) { return std::max(1.0, std::round(l.em / 14)) / l.scale; }
// Spans are heights above the baseline, lower end first, so an underline is negative. With em 11,
// descent 2 and scale 1 the line is 1 thick and runs from -2 to -1.
std::pair<double, double> UnderlineSpan(const Layout& l) { return {-l.descent / 2 - LineThickness(l), -l.descent / 2}; }
// With em 11, ascent 11 and scale 1 this runs from about 3.67 to 4.67 above the baseline.
std::pair<double, double> StrikeoutSpan(const Layout& l) { return {l.ascent / 3, l.ascent / 3 + LineThickness(l)}; }

// TA_UPDATECP: the current position moves to the text's end.
void MoveCurrentPosition(DrawState& s, const Layout& l) {
  if (!(s.a.textAlign & TA_UPDATECP)) return;
  // The layout is in surface coordinates, so the origin is taken off again before the way back to
  // logical units.
  POINT end{static_cast<LONG>(std::lround(l.startX + l.total * l.dirX - s.origin.x)),
            static_cast<LONG>(std::lround(l.startY + l.total * l.dirY - s.origin.y))};
  // LayOut moved the start from the top of the text to the baseline. This undoes that step, so
  // that a following string with TA_TOP continues on the same line.
  if ((s.a.textAlign & TA_BASELINE) == TA_TOP) {
    end.x += static_cast<LONG>(std::lround(l.ascent * l.upX));
    end.y += static_cast<LONG>(std::lround(l.ascent * l.upY));
  }
  // If the transform cannot be inverted, the current position keeps its old value.
  if (auto logical = s.ToLogical(end)) s.a.position = *logical;
}

// What the glyphs' pixels may reach: each TrueType glyph's bitmap at its origin; for a device
// font, the face's box (or its ascender and descender over the advance) through its transform.
RECT InkBox(const Layout& l, const std::vector<GLYPHPOS>& glyphs, const qv::gdi::DeviceFace* face,
            qv::gdi::EngTextFont* deviceFont) {
  RECT ink{0, 0, 0, 0};
  bool any = false;
  auto add = [&](const RECT& r) {
    // Blank glyphs such as a space have an empty bitmap and must not stretch the box to their
    // origin.
    if (r.right <= r.left || r.bottom <= r.top) return;
    ink = any ? RECT{std::min(ink.left, r.left), std::min(ink.top, r.top), std::max(ink.right, r.right),
                     std::max(ink.bottom, r.bottom)}
              : r;
    any = true;
  };
  // A device font's box from a glyph's origin, a pixel wider for rounding.
  std::optional<RECT> deviceBox;
  if (!l.font && face && deviceFont) {
    const IFIMETRICS& ifi = face->Metrics();
    RECTL box = ifi.rclFontBox;  // font units, y up
    // A face without a usable font box gets one made of its ascender, its descender and the wider
    // of its two advances.
    if (box.right <= box.left || box.top <= box.bottom)
      box = RECTL{0, ifi.fwdWinAscender, std::max<LONG>(ifi.fwdMaxCharInc, ifi.fwdAveCharWidth), -ifi.fwdWinDescender};
    // Font units have y upwards and the device has it downwards, so the vertical values change
    // sign before the transform.
    POINTL corners[4] = {
        {box.left, -box.top}, {box.right, -box.top}, {box.right, -box.bottom}, {box.left, -box.bottom}};
    POINTL out[4];
    if (XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(deviceFont->Get()), XF_LTOL, 4, corners, out)) {
      // A turned font can swap left with right or top with bottom, so the box is rebuilt from the
      // least and greatest of the four corners.
      RECT r{out[0].x, out[0].y, out[0].x, out[0].y};
      for (const POINTL& p : out)
        r = RECT{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
      deviceBox = RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    }
  }
  for (const GLYPHPOS& g : glyphs) {
    // Glyph positions are baseline origins. A bitmap's top is counted upwards from there, hence
    // the subtraction below.
    const LONG x = g.ptl.x, y = g.ptl.y;
    if (l.font) {
      const qv::gdi::Glyph& glyph = l.font->GlyphAt(static_cast<unsigned>(g.hg));
      add(RECT{x + glyph.left, y - glyph.top, x + glyph.left + glyph.width, y - glyph.top + glyph.height});
    } else if (deviceBox) {
      add(RECT{x + deviceBox->left, y + deviceBox->top, x + deviceBox->right, y + deviceBox->bottom});
    }
  }
  return ink;
}

// A device font's FONTOBJ for the DC's font (made into `font`), its glyph handles from the face's
// set and its advances from the driver; false with the driver's error when it gives no widths.
bool MeasureDeviceText(qv::gdi::printer::Target& t, const DeviceContext& dc, qv::gdi::DeviceFace& face, LPCWSTR text,
                       UINT count, bool indexes, DeviceText& out, std::optional<qv::gdi::EngTextFont>& font) {
  const IFIMETRICS& ifi = face.Metrics();
  const LOGFONTW& lf = dc.font->logFont;
  const qv::gdi::TextMatrix m = qv::gdi::TextMatrixOf(dc);
  const double scale = m.Scale() > 0 ? m.Scale() : 1;
  const SIZE dpi = qv::gdi::printer::DeviceDpi(t);
  // Lets a cell height be turned into an em. With 1000 units to the em, an ascender of 900 and a
  // descender of 300, the cell is 1200 units, so a height of 60 at scale 1 means an em of 50.
  const double units = ifi.fwdUnitsPerEm, cell = ifi.fwdWinAscender + ifi.fwdWinDescender;
  // LOGFONT's sign rule: a negative height is the em, a positive one the cell; none is 12 points.
  double em = lf.lfHeight < 0   ? -static_cast<double>(lf.lfHeight) * scale
              : lf.lfHeight > 0 ? lf.lfHeight * scale * units / cell
                                : 12.0 * dpi.cy / 72;
  em = std::max(em, 1.0);
  // The face's units along the baseline and downwards, turned as the layout turns the text.
  const double a = lf.lfEscapement / 10.0 * kPi / 180;
  // The same directions as LayOut's `dir` and `up`, the latter reversed to point down. If one
  // place changes, the other must too, or the glyphs turn differently from the line they stand on.
  double alongX = m.xx * std::cos(a) - m.xy * std::sin(a), alongY = m.yx * std::cos(a) - m.yy * std::sin(a);
  double downX = m.xx * std::sin(a) + m.xy * std::cos(a), downY = m.yx * std::sin(a) + m.yy * std::cos(a);
  const double along = std::hypot(alongX, alongY), down = std::hypot(downX, downY);
  // Reduced to unit length because `em` already contains the scale; leaving the length in would
  // apply it twice. A zero vector is left alone to avoid a division by zero.
  if (along > 0) alongX /= along, alongY /= along;
  if (down > 0) downX /= down, downY /= down;
  const double k = em / units;
  const FD_XFORM xform{static_cast<FLOATL>(k * alongX), static_cast<FLOATL>(k * alongY), static_cast<FLOATL>(k * downX),
                       static_cast<FLOATL>(k * downY)};
  // Rounding to a sixteenth of a pixel and to millionths keeps floating-point noise from making a
  // new key. An em of 50 is stored as 800.
  const std::array<std::int64_t, 5> key{std::llround(em * 16), std::llround(xform.eXX * 1e6),
                                        std::llround(xform.eXY * 1e6), std::llround(xform.eYX * 1e6),
                                        std::llround(xform.eYY * 1e6)};
  auto known = face.realisations.find(key);
  // A size and direction seen before on this face gets the number it had then; a new one is given
  // the next number and remembered.
  const ULONG uniq = known != face.realisations.end()
                         ? known->second
                         : face.realisations.emplace(key, qv::gdi::NextFontUniq()).first->second;
  // Must come before the width query, which hands this font object to the driver. It lives in the
  // caller's optional because the run drawn later points to it.
  font.emplace(face, em, xform, dpi, uniq);
  std::vector<HGLYPH> handles;
  handles.reserve(count);
  for (UINT i = 0; i < count; ++i) {
    if (indexes) {
      handles.push_back(text[i]);
      continue;
    }
    // Looked up by single code units. One that the face's set lacks gets the fallback glyph, so
    // handles and code units stay one to one.
    auto it = face.glyphs.find(text[i]);
    handles.push_back(it != face.glyphs.end() ? it->second : face.fallback);
  }
  std::vector<USHORT> widths(handles.size());
  if (!handles.empty()) {
    const std::string label =
        "DrvQueryAdvanceWidths face=" + std::to_string(face.index) + " glyphs=" + std::to_string(handles.size());
    constexpr ULONG kGetWidths = 0;
    // Cleared first, so that after a failure a driver that set its own error can be told from one
    // that set none, which then gets a general error.
    SetLastError(ERROR_SUCCESS);
    if (!qv::gdi::CallDdiLabelled<INDEX_DrvQueryAdvanceWidths>(
            *t.device, label.c_str(), t.device->DeviceSurface()->dhpdev, font->Get(), kGetWidths, handles.data(),
            static_cast<PVOID>(widths.data()), static_cast<ULONG>(handles.size()))) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  out.glyphs.assign(handles.begin(), handles.end());
  // The low four bits are the fraction, so a width of 200 means 12.5 pixels.
  for (USHORT w : widths) out.advances.push_back(w / 16.0);  // 28.4
  out.em = em;
  out.ascent = ifi.fwdWinAscender * k;
  out.descent = ifi.fwdWinDescender * k;
  return true;
}

// The printer road: the laid-out string as one DrvTextOut.
BOOL PrinterText(qv::gdi::printer::Target& t, const DeviceContext& dc, int x, int y, UINT options, const RECT* lprect,
                 LPCWSTR text, UINT count, const INT* dx) {
  DrawState& s = *t.state;
  const bool indexes = (options & ETO_GLYPH_INDEX) != 0;
  std::optional<qv::gdi::EngTextFont> deviceFont;
  DeviceText measured;
  qv::gdi::DeviceFace* face = qv::gdi::printer::DeviceFaceOf(t, dc.font->logFont);
  // Returns without setting an error, because the measuring step has already left one.
  if (face && !MeasureDeviceText(t, dc, *face, text, count, indexes, measured, deviceFont)) return FALSE;
  // With a device face the measured glyphs go in and `layout->font` stays null; without one the
  // layout brings its own realised face.
  auto layout = LayOut(dc, s, x, y, text, count, indexes, dx, face ? &measured : nullptr);
  if (!layout) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  qv::gdi::printer::TextRun run;
  run.font = layout->font;
  if (deviceFont) {
    // Points into a local of this function, so the run must not be kept after the call.
    run.deviceFont = &*deviceFont;
    run.fixedPitch = (face->Metrics().jWinPitchAndFamily & 0x3) == FIXED_PITCH;
  }
  run.logFont = dc.font->logFont;
  run.glyphs.reserve(layout->glyphs.size());
  for (const Laid& g : layout->glyphs)
    run.glyphs.push_back(GLYPHPOS{g.index, nullptr,
                                  POINTL{static_cast<LONG>(std::lround(g.x)), static_cast<LONG>(std::lround(g.y))}});
  // Glyph indexes are not characters, so the run's text stays empty for them.
  if (!(options & ETO_GLYPH_INDEX)) run.text.assign(text, count);
  // An exact comparison with 0 works for level text, since the sine of a zero escapement is
  // exactly 0. Text turned by half a circle has a negative dirX and does not count.
  run.horizontal = layout->dirY == 0 && layout->dirX > 0;
  run.defaultPlacement = dx == nullptr;
  run.background = BandBox(*layout, -layout->descent, layout->ascent);
  run.ink = InkBox(*layout, run.glyphs, face, deviceFont ? &*deviceFont : nullptr);
  // Stays empty without a rectangle. ExtTextOutW has by then refused ETO_OPAQUE and ETO_CLIPPED
  // without one, so the uses below have a real box.
  RECT box{};
  if (lprect) {
    RECT d = s.ToDevice(*lprect);
    box = RECT{d.left + s.origin.x, d.top + s.origin.y, d.right + s.origin.x, d.bottom + s.origin.y};
  }
  // The opaque rectangle takes the place of the background band, so the two are not both sent.
  if (options & ETO_OPAQUE) run.opaque = box;
  else if (s.a.bkMode == OPAQUE && count > 0) run.opaque = run.background;
  if (options & ETO_CLIPPED) run.clipRect = Region(box);
  if (run.logFont.lfUnderline) run.extra.push_back(BandBox(*layout, UnderlineSpan(*layout).first, UnderlineSpan(*layout).second));
  if (run.logFont.lfStrikeOut) run.extra.push_back(BandBox(*layout, StrikeoutSpan(*layout).first, StrikeoutSpan(*layout).second));
  const BOOL drawn = qv::gdi::printer::DrawText(t, run);
  // A string that failed to print leaves the current position where it was.
  if (drawn) MoveCurrentPosition(s, *layout);
  return drawn;
}

void Fill(DrawState& s, const Region& area, std::uint32_t colour, const qv::raster::ClipRects* clip) {
  qv::raster::Pattern p = qv::raster::Pattern::Solid(colour);
  for (const RECT& r : area.Rects()) qv::raster::RopFill(*s.surface, r, nullptr, &p, 0xF0, clip);
}

}  // namespace

UINT SetTextAlign(HDC hdc, UINT align) {
  std::lock_guard lock(DrawMutex());
  auto s = qv::gdi::DrawStateOf(hdc, false);
  if (!s) return GDI_ERROR;
  // Bits outside the three masks are dropped. The old value is returned so that a caller can put
  // it back, as DrawTextW does.
  return std::exchange(s->a.textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
}

UINT GetTextAlign(HDC hdc) {
  std::lock_guard lock(DrawMutex());
  auto s = qv::gdi::DrawStateOf(hdc, false);
  return s ? s->a.textAlign : GDI_ERROR;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Checked before the cast, which would turn -1 into a huge unsigned count.
  if (c < 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
  std::lock_guard lock(DrawMutex());
  auto dc = qv::gdi::DcOf(hdc);
  auto s = qv::gdi::DrawStateOf(hdc, false);
  if (!dc || !s) return FALSE;
  // A null string is accepted with a count of 0, which still lets an ETO_OPAQUE call paint its
  // rectangle.
  if ((c > 0 && !lpString) || c > 0x7FFFFFF) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (s->a.path.Open()) {
    // In a path the glyph outlines become figures.
    auto layout = LayOut(*dc, *s, x, y, lpString, c, (options & ETO_GLYPH_INDEX) != 0, lpDx);
    // No device text was passed to LayOut, so a layout that succeeds has a face, and the outlines
    // can be read from it without a check.
    if (!layout) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
    for (const Laid& g : layout->glyphs) {
      for (const qv::gdi::OutlineFigure& f : layout->font->GlyphAt(g.index).outline) {
        // The path works in the DC's own device coordinates, so the surface origin that LayOut
        // added is removed.
        const double ox = g.x - s->origin.x, oy = g.y - s->origin.y;
        for (std::size_t i = 0; i < f.types.size(); ++i) {
          const BYTE kind = f.types[i] & ~PT_CLOSEFIGURE;
          if (kind == PT_MOVETO) {
            s->a.path.MoveTo(ox + f.x[i], oy + f.y[i]);
          } else if (kind == PT_LINETO) {
            s->a.path.LineTo(ox + f.x[i], oy + f.y[i]);
          } else if (i + 2 < f.types.size()) {
            // A curve takes three points at once: two controls and the end. Moving `i` on by 2
            // leaves it at the end point, whose type the close test below must read.
            const double px[3] = {ox + f.x[i], ox + f.x[i + 1], ox + f.x[i + 2]};
            const double py[3] = {oy + f.y[i], oy + f.y[i + 1], oy + f.y[i + 2]};
            s->a.path.BezierTo(px, py);
            i += 2;
          }
          if (f.types[i] & PT_CLOSEFIGURE) s->a.path.Close();
        }
      }
    }
    return TRUE;
  }
  // These options need a rectangle, but that is enforced where there is something to draw on. A DC
  // with neither printer nor surface goes on to ERROR_NOT_SUPPORTED.
  if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !lprect && (s->surface || dc->kind == qv::gdi::DcKind::kPrinter))
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Comes before the surface test, so a printer DC does not need a surface of its own here.
  if (auto printer = qv::gdi::printer::TargetOf(hdc)) return PrinterText(*printer, *dc, x, y, options, lprect, lpString, c, lpDx);
  if (!s->surface) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  qv::raster::ClipRects storage;
  // A null pointer means that the DC sets no limit, and the code below treats it so.
  const qv::raster::ClipRects* dcClip = s->Clip(storage);
  Region box;
  if (lprect) {
    RECT d = s->ToDevice(*lprect);
    box = Region(RECT{d.left + s->origin.x, d.top + s->origin.y, d.right + s->origin.x, d.bottom + s->origin.y});
  }
  const std::uint32_t background = s->DeviceColour(s->a.bkColor);
  // Painted before the glyphs so that it lies under them. It fills the whole rectangle whatever
  // the length of the text, limited by the DC's clip.
  if (options & ETO_OPAQUE) Fill(*s, box, background, dcClip);
  auto layout = LayOut(*dc, *s, x, y, lpString, c, (options & ETO_GLYPH_INDEX) != 0, lpDx);
  if (!layout) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  // What glyphs may touch: the DC's clip, narrowed to the rectangle with ETO_CLIPPED.
  qv::raster::ClipRects clippedStorage;
  const qv::raster::ClipRects* clip = dcClip;
  if (options & ETO_CLIPPED) {
    Region area = box;
    // The clip's rectangles are first joined into one region and then cut with the box. Without a
    // DC clip the box alone is the limit.
    if (dcClip) {
      Region dcArea;
      for (const RECT& r : *dcClip) dcArea = Region::Combine(dcArea, Region(r), RGN_OR);
      area = Region::Combine(area, dcArea, RGN_AND);
    }
    clippedStorage = area.Rects();
    clip = &clippedStorage;
  }
  // Skipped after ETO_OPAQUE, whose rectangle is already the background, and for an empty string.
  if (s->a.bkMode == OPAQUE && !(options & ETO_OPAQUE) && c > 0) Fill(*s, Band(*layout, -layout->descent, layout->ascent), background, clip);
  const std::uint32_t ink = s->DeviceColour(s->a.textColor);
  qv::raster::Surface& out = *s->surface;
  auto inClip = [&](int px, int py) {
    // The surface's bounds are tested first, so glyphs that hang over its edge are cut even when
    // no clip is set. Right and bottom edges of a clip rectangle are outside it.
    if (!out.Contains(px, py)) return false;
    if (!clip) return true;
    for (const RECT& r : *clip)
      if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) return true;
    return false;
  };
  for (const Laid& g : layout->glyphs) {
    const qv::gdi::Glyph& glyph = layout->font->GlyphAt(g.index);
    // The pen is rounded before the whole-pixel bitmap offset is added, so a glyph's bitmap moves
    // as one piece.
    const int ox = static_cast<int>(std::lround(g.x)) + glyph.left;
    const int oy = static_cast<int>(std::lround(g.y)) - glyph.top;
    for (int gy = 0; gy < glyph.height; ++gy)
      for (int gx = 0; gx < glyph.width; ++gx)
        if (glyph.pixels[static_cast<std::size_t>(gy) * glyph.width + gx] && inClip(ox + gx, oy + gy))
          out.Set(ox + gx, oy + gy, ink);
  }
  const LOGFONTW& lf = dc->font->logFont;
  // Drawn after the glyphs, in the text colour and under the same clip, so ETO_CLIPPED cuts the
  // lines as well.
  if (lf.lfUnderline) Fill(*s, Band(*layout, UnderlineSpan(*layout).first, UnderlineSpan(*layout).second), ink, clip);
  if (lf.lfStrikeOut) Fill(*s, Band(*layout, StrikeoutSpan(*layout).first, StrikeoutSpan(*layout).second), ink, clip);
  MoveCurrentPosition(*s, *layout);
  return TRUE;
}

BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
  if (!lpBuffer || iLast < iFirst || iLast - iFirst > 0x10FFFF) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto dc = qv::gdi::DcOf(hdc);
  if (!dc || !dc->font) return Fail(ERROR_INVALID_HANDLE, FALSE);
  const bool real = qv::gdi::MeasuresWithRealFonts(*dc);
  auto font = real ? qv::gdi::DcFont(*dc) : nullptr;
  // A missing face is an error where real faces are measured; the model needs none and goes on.
  if (real && !font) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  const double scale = qv::gdi::ScaleY(*dc);
  for (UINT c = iFirst; c <= iLast; ++c) {
    if (real) {
      // The face's advance is in device pixels, so it is divided by the scale to answer in logical
      // units.
      lpBuffer[c - iFirst] = static_cast<INT>(std::lround(font->Advance(font->IndexOf(c)) / scale));
    } else {
      char16_t one[2] = {static_cast<char16_t>(c), 0};
      lpBuffer[c - iFirst] = qv::gdi::TextWidth(dc->font->logFont, std::u16string_view(one, 1));
    }
  }
  return TRUE;
}

DWORD GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, WORD* pgi, DWORD fl) {
  if (c < 0 || (c > 0 && (!lpstr || !pgi))) return Fail(ERROR_INVALID_PARAMETER, GDI_ERROR);
  auto dc = qv::gdi::DcOf(hdc);
  if (!dc || !dc->font) return Fail(ERROR_INVALID_HANDLE, GDI_ERROR);
  auto font = DrawingFont(*dc);
  if (!font) return Fail(ERROR_FILE_NOT_FOUND, GDI_ERROR);
  for (int i = 0; i < c; ++i) {
    unsigned index = font->IndexOf(lpstr[i]);
    // Index 0 stands for a missing glyph. It is passed on as 0 unless the caller asked for such
    // characters to be marked, and then becomes 0xFFFF.
    pgi[i] = static_cast<WORD>(index == 0 && (fl & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : index);
  }
  return static_cast<DWORD>(c);
}

DWORD GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, GLYPHMETRICS* lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                       const MAT2* lpmat2) {
  if (!lpgm || !lpmat2) return Fail(ERROR_INVALID_PARAMETER, GDI_ERROR);
  // FIXED keeps the fraction first and the whole part second, so {0, 1} is 1.0. Other matrices are
  // refused rather than ignored.
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  if (std::memcmp(lpmat2, &identity, sizeof identity) != 0) return Fail(ERROR_NOT_SUPPORTED, GDI_ERROR);
  const UINT format = fuFormat & ~GGO_GLYPH_INDEX;
  if (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_BEZIER) return Fail(ERROR_NOT_SUPPORTED, GDI_ERROR);
  auto dc = qv::gdi::DcOf(hdc);
  if (!dc || !dc->font) return Fail(ERROR_INVALID_HANDLE, GDI_ERROR);
  auto font = DrawingFont(*dc);
  if (!font) return Fail(ERROR_FILE_NOT_FOUND, GDI_ERROR);
  const unsigned index = (fuFormat & GGO_GLYPH_INDEX) ? uChar : font->IndexOf(uChar);
  const qv::gdi::Glyph& g = font->GlyphAt(index);
  // A blank glyph reports a box of 1 by 1, though its bitmap data below is still sized from the
  // real width and height.
  lpgm->gmBlackBoxX = static_cast<UINT>(std::max(1, g.width));
  lpgm->gmBlackBoxY = static_cast<UINT>(std::max(1, g.height));
  lpgm->gmptGlyphOrigin = POINT{g.left, g.top};
  lpgm->gmCellIncX = static_cast<SHORT>(std::lround(g.advance));
  lpgm->gmCellIncY = 0;
  if (format == GGO_METRICS) return 0;
  std::vector<std::uint8_t> data;
  if (format == GGO_BITMAP) {
    // Rows are padded to 4 bytes: a width of 33 gives (33 + 31) / 32 = 2 words, so 8 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(g.width) + 31) / 32) * 4;
    data.assign(stride * static_cast<std::size_t>(g.height), 0);
    // The leftmost pixel is the highest bit of its byte. Pixel 10 of a row sets 0x20 in the row's
    // second byte.
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.pixels[static_cast<std::size_t>(y) * g.width + x]) data[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  } else {
    // Contours as polygon headers and curve records, glyph coordinates with y up.
    auto fixed = [](double v) {
      // 16.16 fixed point: 1.5 becomes 0x18000, split into fraction 0x8000 and whole part 1. For
      // -0.5 the parts are 0x8000 and -1, which add up to -0.5.
      auto f = static_cast<std::int32_t>(std::lround(v * 65536));
      return FIXED{static_cast<WORD>(f & 0xFFFF), static_cast<SHORT>(f >> 16)};
    };
    auto put = [&](const void* p, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(p);
      data.insert(data.end(), b, b + n);
    };
    for (const qv::gdi::OutlineFigure& f : g.outline) {
      // Kept as an offset and not a pointer, because the vector may move its bytes as records are
      // added.
      const std::size_t header = data.size();
      // The size field is 0 until the contour is complete. The first point goes into the header,
      // which is why the records start at point 1, and y is negated because outlines are stored
      // with y down.
      TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, POINTFX{fixed(f.x[0]), fixed(-f.y[0])}};
      put(&h, sizeof h);
      std::size_t i = 1;
      while (i < f.x.size()) {
        // Clearing the lowest bit removes the close flag, so that a closing curve point still
        // counts as a curve point (PT_BEZIERTO is 4).
        const bool curve = (f.types[i] & 0xFE) == 4;
        // Collects the longest stretch of points of one kind into a single record, so a contour
        // alternates between line and spline records.
        std::size_t j = i;
        while (j < f.x.size() && ((f.types[j] & 0xFE) == 4) == curve) ++j;
        WORD kind = curve ? TT_PRIM_CSPLINE : TT_PRIM_LINE, n = static_cast<WORD>(j - i);
        put(&kind, 2);
        put(&n, 2);
        for (std::size_t k = i; k < j; ++k) {
          POINTFX p{fixed(f.x[k]), fixed(-f.y[k])};
          put(&p, sizeof p);
        }
        i = j;
      }
      // Covers the header and the records of this contour, so a reader can step from one contour
      // to the next.
      const DWORD cb = static_cast<DWORD>(data.size() - header);
      std::memcpy(data.data() + header, &cb, 4);
    }
  }
  // Without a buffer the call answers the size needed, so a caller can ask first and allocate
  // after.
  if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(data.size());
  if (cjBuffer < data.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, GDI_ERROR);
  std::memcpy(pvBuffer, data.data(), data.size());
  return static_cast<DWORD>(data.size());
}

// Declared with the model; drawn here, measured as the DC measures.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, RECT* lprc, UINT format) {
  auto font = qv::gdi::SelectedFont(hdc);
  auto dc = qv::gdi::DcOf(hdc);
  if (!font || !dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // -1 is the one negative count allowed. A null text passes with a count of 0 and is treated as
  // empty.
  if (!lprc || cchText < -1 || (!lpchText && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One measure for wrapping, placing and the answer: GetTextExtentPoint32W's.
  const bool real = qv::gdi::MeasuresWithRealFonts(*dc);
  bool measured = true;
  auto measure = [&](std::u16string_view line) -> LONG {
    if (!real) return qv::gdi::TextWidth(*font, line);
    auto size = qv::gdi::RealExtent(*dc, line);
    // WrapLine's callback can return just a width, so a failure is noted here and stays noted. It
    // is checked after the lines are measured, before the rectangle changes or anything is drawn.
    measured = measured && size.has_value();
    return size ? size->cx : 0;
  };
  LONG lineHeight = qv::gdi::MetricsOf(*font).height;
  if (real) {
    // The extent of an empty string gives the face's line height without measuring a character.
    auto size = qv::gdi::RealExtent(*dc, u"");
    if (!size) return Fail(ERROR_FILE_NOT_FOUND, 0);
    lineHeight = size->cy;
  }
  std::u16string_view text;
  if (lpchText) text = cchText == -1 ? std::u16string_view(lpchText) : std::u16string_view(lpchText, cchText);
  // Prefixes go before splitting and measuring, so the widths match the characters that are drawn.
  std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(text) : qv::gdi::WithoutPrefixes(text);
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(shown);
  } else {
    // Subtracted in 64 bits, since the edges of a rectangle can be further apart than a LONG
    // holds. A rectangle turned inside out counts as width 0.
    LONG width =
        static_cast<LONG>(std::clamp<long long>(static_cast<long long>(lprc->right) - lprc->left, 0, INT32_MAX));
    for (std::u16string_view line : qv::gdi::SplitLines(shown)) {
      if (format & DT_WORDBREAK) qv::gdi::WrapLine(measure, line, width, lines);
      else lines.emplace_back(line);
    }
  }
  std::vector<LONG> widths;
  LONG widest = 0;
  // Keeps the width of each line at the same index as its text, for placing it later, and finds
  // the widest on the way.
  for (const auto& line : lines) widest = std::max(widest, widths.emplace_back(measure(line)));
  if (!measured) return Fail(ERROR_FILE_NOT_FOUND, 0);
  long long height = static_cast<long long>(lines.size()) * lineHeight;
  LONG h = static_cast<LONG>(std::min<long long>(height, INT32_MAX));
  // The left and top edges stay put, and the sums are capped where they would overflow a LONG.
  if (format & DT_CALCRECT) {
    lprc->right = static_cast<LONG>(std::min<long long>(static_cast<long long>(lprc->left) + widest, INT32_MAX));
    lprc->bottom = static_cast<LONG>(std::min<long long>(static_cast<long long>(lprc->top) + h, INT32_MAX));
    return h;
  }
  // Each line placed by the format where it was measured, cut to the rectangle unless DT_NOCLIP.
  long long y = lprc->top;
  // Vertical placement applies to a single line, and DT_BOTTOM wins over DT_VCENTER. Centring a
  // height of 13 between 0 and 30 gives y = 8.
  if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) y = static_cast<long long>(lprc->bottom) - h;
  else if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) y = (static_cast<long long>(lprc->top) + lprc->bottom - h) / 2;
  // The positions computed below are top-left corners, so the caller's alignment is set aside for
  // the loop and put back after it. Without TA_UPDATECP, ExtTextOutW uses the x and y it is given.
  const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  if (align == GDI_ERROR) return 0;
  bool drawn = true;
  // With DT_EDITCONTROL, lines of 13 and a bottom edge of 30, the lines at 0 and 13 are drawn, and
  // the one at 26 would end at 39, so the loop stops. The first line is exempt.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An edit control shows no line it can show only in part.
    if ((format & DT_EDITCONTROL) && i > 0 && y + lineHeight > lprc->bottom) break;
    const std::u16string& line = lines[i];
    const long long width = widths[i];
    long long x = lprc->left;
    // DT_RIGHT is tested first and wins when both flags are set. A line wider than the rectangle
    // starts left of it.
    if (format & DT_RIGHT) x = static_cast<long long>(lprc->right) - width;
    else if (format & DT_CENTER) x = (static_cast<long long>(lprc->left) + lprc->right - width) / 2;
    // Placement is worked out in 64 bits and brought into int range here.
    auto at = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    // After a failure the short circuit skips the drawing of the remaining lines, while the loop
    // still ends normally and the alignment is restored.
    drawn = drawn && ExtTextOutW(hdc, at(x), at(y), (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, lprc, line.data(),
                                 static_cast<UINT>(line.size()), nullptr);
    y += lineHeight;
  }
  SetTextAlign(hdc, align);
  // The height counts the lines of the whole text, including those DT_EDITCONTROL left out.
  return drawn ? h : 0;
}
