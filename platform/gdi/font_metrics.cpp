/*
 * Measures text with the selected font and answers in the DC's logical units. TextMatrixOf reduces
 * the DC's mapping to a 2x2 matrix, RealiseForDc builds a font request from it and the LOGFONTW,
 * and the metric functions divide the device results by the matrix's scale. Without a realised
 * font they answer nullopt.
 */
#include "platform/gdi/font_metrics.h"

#include <cmath>

#include "platform/gdi/draw_state.h"

namespace qv::gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A scale of zero leaves the device value as it is instead of dividing by it. Halves round away
// from zero: 13 pixels at scale 2 give 7.
LONG ToLogical(double device, double scale) { return static_cast<LONG>(std::lround(scale > 0 ? device / scale : device)); }

}  // namespace

bool MeasuresWithRealFonts(const DeviceContext& dc) {
  return dc.realFonts || dc.kind == DcKind::kMemory || dc.kind == DcKind::kPrinter;
}

// The length of a logical y unit once mapped: xy = 3 and yy = 4 give 5.
double TextMatrix::Scale() const { return std::hypot(xy, yy); }

TextMatrix TextMatrixOf(const DeviceContext& dc) {
  if (!dc.draw) return TextMatrix{};
  std::lock_guard lock(DrawMutex());
  double ox, oy, ax, ay, bx, by;
  // Mapping the origin and one unit step along each axis, then subtracting the origin, drops the
  // translation and leaves the linear part.
  dc.draw->ToDeviceExact(0, 0, ox, oy);
  dc.draw->ToDeviceExact(1, 0, ax, ay);
  dc.draw->ToDeviceExact(0, 1, bx, by);
  TextMatrix m{ax - ox, bx - ox, ay - oy, by - oy};
  if (dc.graphicsMode != GM_ADVANCED) m = TextMatrix{std::hypot(m.xx, m.yx), 0, 0, std::hypot(m.xy, m.yy)};
  return m;
}

double ScaleY(const DeviceContext& dc) { return TextMatrixOf(dc).Scale(); }

std::shared_ptr<RealisedFont> RealiseForDc(const DeviceContext& dc, double em, bool honourWidth) {
  if (!dc.font) return nullptr;
  const LOGFONTW& lf = dc.font->logFont;
  const TextMatrix m = TextMatrixOf(dc);
  // A mapping that flattens y to nothing would divide by zero below, so it counts as 1.
  const double scale = m.Scale() > 0 ? m.Scale() : 1;
  // The glyphs turn counter-clockwise on the page (y down), then follow the mapping; the em
  // carries the mapping's scale, the glyph matrix the rest.
  const int tenths = dc.graphicsMode == GM_ADVANCED ? lf.lfOrientation : lf.lfEscapement;
  const double a = tenths / 10.0 * kPi / 180, c = std::cos(a), s = std::sin(a);
  FontRequest request;
  request.logFont = lf;
  request.height = em * scale;
  // The text matrix times the rotation, divided by the scale the height already carries. An
  // unturned mapping that doubles both axes gives the identity here.
  request.matrix = {(m.xx * c - m.xy * s) / scale, (m.xx * s + m.xy * c) / scale, (m.yx * c - m.yy * s) / scale,
                    (m.yx * s + m.yy * c) / scale};
  auto font = Realise(request);
  // The natural average width is known only after a first realisation. With lfWidth 10, scale 2
  // and an average of 16 pixels, the second one is stretched by 20 / 16 = 1.25.
  if (font && honourWidth && lf.lfWidth > 0 && font->AverageWidth() > 0) {
    // A width asks for that average character width.
    request.widthScale = lf.lfWidth * scale / font->AverageWidth();
    font = Realise(request);
  }
  return font;
}

std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::shared_ptr<RealisedFont> DcFont(const DeviceContext& dc) {
  return dc.font ? RealiseForDc(dc, dc.font->logFont.lfHeight, true) : nullptr;
}

std::optional<RealMetrics> RealMetricsOf(const DeviceContext& dc) {
  auto font = DcFont(dc);
  if (!font) return std::nullopt;
  const double sy = ScaleY(dc), sx = sy;
  RealMetrics m;
  m.ascent = ToLogical(font->Ascent(), sy);
  m.descent = ToLogical(font->Descent(), sy);
  // Summed from the rounded parts so that the three always agree: 10.5 and 3.5 give 11 + 4 = 15.
  m.height = m.ascent + m.descent;
  m.internalLeading = ToLogical(font->InternalLeading(), sy);
  m.aveCharWidth = ToLogical(font->AverageWidth(), sx);
  m.maxCharWidth = ToLogical(font->MaxWidth(), sx);
  return m;
}

std::optional<SIZE> RealExtent(const DeviceContext& dc, std::u16string_view text) {
  auto font = DcFont(dc);
  if (!font) return std::nullopt;
  long long width = 0;
  // Added up in device pixels and converted once, so conversion errors do not grow with the text's
  // length.
  for (char32_t c : CodePoints(text)) width += font->Advance(font->IndexOf(c));
  const double scale = ScaleY(dc);
  return SIZE{ToLogical(static_cast<double>(width), scale), ToLogical(font->Height(), scale)};
}

}  // namespace qv::gdi
