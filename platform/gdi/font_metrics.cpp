#include "platform/gdi/font_metrics.h"

#include <cmath>

#include "platform/gdi/draw_state.h"

namespace qv::gdi {
namespace {

double Length(const DrawState& s, double dx, double dy) {
  std::lock_guard lock(DrawMutex());
  POINT a = s.ToDevice(0.0, 0.0), b = s.ToDevice(dx * 1000, dy * 1000);
  return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)) / 1000;
}

LONG ToLogical(double device, double scale) { return static_cast<LONG>(std::lround(scale > 0 ? device / scale : device)); }

}  // namespace

bool MeasuresWithRealFonts(const DeviceContext& dc) { return dc.kind == DcKind::kMemory || dc.kind == DcKind::kPrinter; }

double ScaleX(const DeviceContext& dc) { return dc.draw ? Length(*dc.draw, 1, 0) : 1; }
double ScaleY(const DeviceContext& dc) { return dc.draw ? Length(*dc.draw, 0, 1) : 1; }

std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::shared_ptr<RealisedFont> DcFont(const DeviceContext& dc) {
  if (!dc.font) return nullptr;
  const LOGFONTW& lf = dc.font->logFont;
  FontRequest request;
  request.logFont = lf;
  request.height = lf.lfHeight * ScaleY(dc);
  request.angle = lf.lfEscapement / 10.0;
  auto font = Realise(request);
  if (font && lf.lfWidth > 0 && font->AverageWidth() > 0) {
    // A width asks for that average character width.
    request.widthScale = lf.lfWidth * ScaleX(dc) / font->AverageWidth();
    font = Realise(request);
  }
  return font;
}

std::optional<RealMetrics> RealMetricsOf(const DeviceContext& dc) {
  auto font = DcFont(dc);
  if (!font) return std::nullopt;
  const double sy = ScaleY(dc), sx = ScaleX(dc);
  RealMetrics m;
  m.ascent = ToLogical(font->Ascent(), sy);
  m.descent = ToLogical(font->Descent(), sy);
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
  for (char32_t c : CodePoints(text)) width += font->Advance(font->IndexOf(c));
  return SIZE{ToLogical(static_cast<double>(width), ScaleX(dc)), ToLogical(font->Height(), ScaleY(dc))};
}

}  // namespace qv::gdi
