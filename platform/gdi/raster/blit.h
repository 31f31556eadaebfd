// Blits on surfaces: raster operations over a pattern, a source and the destination, stretching,
// transparent and alpha copies and gradients. Rectangles are in the destination's pixels; every
// call keeps to the surface and to the clip rectangles it is given (null: the whole surface).
//
// Colour rules between a device monochrome surface and a colour one (ColourRules):
// - monochrome to colour: bit 0 takes the destination's text colour, bit 1 its background colour;
// - colour to monochrome: 1 where the source pixel equals the source's background colour, else 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/raster/surface.h"

namespace qv::raster {

using ClipRects = std::vector<RECT>;

struct ColourRules {
  std::uint32_t text = 0x000000;              // destination text colour (0x00RRGGBB)
  std::uint32_t background = 0xFFFFFF;        // destination background colour
  std::uint32_t sourceBackground = 0xFFFFFF;  // source background colour
};

// A brush realised for one destination: pixel values repeating from the brush origin.
struct Pattern {
  int width = 1;
  int height = 1;
  std::vector<std::uint32_t> pixels{0};
  int originX = 0;
  int originY = 0;
  std::vector<std::uint8_t> mask;  // per pattern pixel, 0 where the pattern leaves the destination

  static Pattern Solid(std::uint32_t rgb) { return Pattern{1, 1, {rgb}, 0, 0, {}}; }
  void Row(int x, int y, int n, std::uint32_t* out) const;
  bool Covers(int x, int y) const;
};

// Rows of source values already in the destination's colours, asked by destination position.
using SourceRows = std::function<void(int x, int y, int n, std::uint32_t* out)>;

// Reads n source pixels from (sx, sy) as the destination's colours.
void ConvertRow(const Surface& src, const Surface& dst, const ColourRules& rules, int sx, int sy, int n,
                std::uint32_t* out);

// Runs `rop` on every pixel of `area` that lies inside the surface and the clip.
void RopFill(Surface& dst, const RECT& area, const SourceRows* source, const Pattern* pattern, std::uint8_t rop,
             const ClipRects* clip);

// BitBlt: (dx, dy, w, h) from (sx, sy) of src; the area is cut to the source's bounds.
void Blit(Surface& dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy, const Pattern* pattern,
          std::uint8_t rop, const ColourRules& rules, const ClipRects* clip);

enum class StretchMode { kNearest, kHalftone };
// StretchBlt over |dw| x |dh| pixels from (dx, dy); the source spans [sx + sw, sx) when sw is
// negative; a sign that differs between the two sizes mirrors. kHalftone averages the source area under each
// destination pixel, weighted by coverage; kNearest takes the pixel under its centre. Only the part on the surface
// is built; false when that part is over 2^28 pixels.
bool Stretch(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
             const Pattern* pattern, std::uint8_t rop, StretchMode mode, const ColourRules& rules,
             const ClipRects* clip);

// The part `part` (relative to the picture's top-left) of the source stretched (nearest) to |dw| x |dh|;
// raw keeps 32-bit words whole (their alpha byte).
std::vector<std::uint32_t> SampleStretched(const Surface& src, int sx, int sy, int sw, int sh, int dw, int dh,
                                           bool raw, const RECT& part);

// TransparentBlt: source pixels whose colour equals `key` (0x00RRGGBB) leave the destination alone. False,
// like AlphaCopy, when the part on the surface is over 2^28 pixels.
bool TransparentCopy(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                     int sh, std::uint32_t key, const ColourRules& rules, const ClipRects* clip);

// AlphaBlend over |dw| x |dh| pixels from (dx, dy), a negative size mirroring: constant alpha, and with perPixel
// the source's own premultiplied alpha (32 bits). A plain 32-bit destination's alpha byte blends with the
// source's (opaque for a source of another layout): A' = As * ca + Ad * (1 - sa * ca).
bool AlphaCopy(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
               std::uint8_t constantAlpha, bool perPixel, const ClipRects* clip);

struct GradientVertex {
  int x = 0;
  int y = 0;
  std::uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};
// Rectangles between two vertices, horizontal or vertical; and triangles of three.
void GradientRect(Surface& dst, const GradientVertex& a, const GradientVertex& b, bool vertical,
                  const ClipRects* clip);
void GradientTriangle(Surface& dst, const GradientVertex& a, const GradientVertex& b, const GradientVertex& c,
                      const ClipRects* clip);

// Calls fn(y, x0, x1) for each run of `area` inside the surface and the clip, clip rectangle by
// clip rectangle.
void ForEachRun(const Surface& dst, const RECT& area, const ClipRects* clip, const std::function<void(int, int, int)>& fn);

}  // namespace qv::raster
