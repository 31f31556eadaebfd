// Drawing on a printer DC: the DC keeps the raster GDI's state (objects, colours, modes, mapping,
// clipping, paths, fonts); what would draw pixels becomes one DDI call on the device surface,
// routed by the device (the plug-in when it hooks the call, else the core's body, which draws
// nothing). Each call is logged with its arguments, e.g.
// "DrvBitBlt rop=0xF0F0 rect=L,T,R,B brush=solid:0x00FF0000 clip=DC_TRIVIAL -> plug-in".
// - Text: DrvTextOut with the string's STROBJ and FONTOBJ, the opaque rectangle (ETO_OPAQUE's, or
//   the text's background box in OPAQUE mode), underline and strikeout as extra rectangles, the
//   text colour as the foreground brush and the background colour as the opaque brush.
// - Lines, Béziers, StrokePath: DrvStrokePath. Filled shapes and paths: DrvStrokeAndFillPath,
//   DrvFillPath when the pen is null, DrvStrokePath when the brush is null; FP_ALTERNATEMODE or
//   FP_WINDINGMODE from the fill mode; an ellipse's PATHOBJ has PO_ELLIPSE. The mix's low byte is
//   the ROP2, its high byte R2_NOP in TRANSPARENT mode for styled pens and hatched brushes (whose
//   gaps stay), else the ROP2 again.
// - FillRect, PatBlt, FillRgn, PaintRgn: DrvBitBlt with the pattern code in both ROP4 bytes
//   (PATCOPY 0xF0F0) and the brush; a region comes as the CLIPOBJ.
// - Blits and DIBs: DrvBitBlt for equal sizes, else DrvStretchBlt (SRCCOPY) or DrvStretchBltROP,
//   with the stretch mode; BitBlt from the printer DC into a bitmap: DrvCopyBits. AlphaBlend,
//   TransparentBlt, GradientFill: their Drv* call when hooked, else EngAlphaBlend,
//   EngTransparentBlt, EngGradientFill (recorded, nothing drawn).
// - SetPixel: DrvBitBlt PATCOPY of one pixel with a brush of the colour. MaskBlt with a mask:
//   DrvBitBlt with the mask and ROP4 (foreground code low, background code high).
// - A call whose drawing lies wholly outside the clip reaches no driver and succeeds.
// The functions here are the printer road of the GDI calls; the caller holds DrawMutex().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/blit_types.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/printer_dc.h"

namespace qv::gdi {

class RealisedFont;

namespace printer {

struct Target {
  std::shared_ptr<DrawState> state;
  std::shared_ptr<PrinterDevice> device;
};

// The drawing state and device of an open printer DC; none for any other handle.
std::optional<Target> TargetOf(HDC hdc);
// The device's resolution (LOGPIXELSX, LOGPIXELSY).
SIZE DeviceDpi(Target& t);

// Paints `area` (device pixels) with `brush` (null: none) by a pattern raster operation
// (PATCOPY's 0xF0 ...). `region`, or an area of more than one rectangle: the area is handed as the
// CLIPOBJ.
BOOL FillArea(Target& t, const Region& area, const std::shared_ptr<Brush>& brush, BYTE rop3, bool region);

// SetPixel: a one-pixel PATCOPY of the colour; none when the pixel lies outside the clip.
std::optional<BOOL> Pixel(Target& t, POINT at, COLORREF colour);

// A DC path's points with their kinds.
std::vector<PathPoint> PointsOf(const PathState& path);

// Strokes and/or fills figures of device points with the selected pen and brush.
BOOL DrawPath(Target& t, const std::vector<PathPoint>& points, bool fill, bool stroke, bool ellipse);

struct TextRun {
  std::shared_ptr<RealisedFont> font;
  EngTextFont* deviceFont = nullptr;  // a device font's FONTOBJ, used instead of `font`
  bool fixedPitch = false;            // of the device font
  LOGFONTW logFont{};
  std::vector<GLYPHPOS> glyphs;  // positions on the baseline, device pixels
  std::u16string text;
  bool horizontal = true;
  bool defaultPlacement = true;
  RECT background{};               // the text's box
  RECT ink{};                      // what the glyphs' pixels may reach
  std::optional<RECT> opaque;      // ETO_OPAQUE's rectangle, or the box in OPAQUE mode
  std::optional<Region> clipRect;  // ETO_CLIPPED
  std::vector<RECTL> extra;        // underline and strikeout
};
BOOL DrawText(Target& t, TextRun& run);

// A source bitmap for a blit: its surface and, for a monochrome one, the DC colours it takes.
struct BlitSource {
  const raster::Surface* surface = nullptr;
  COLORREF text = 0, back = 0xFFFFFF;
};
// `dst` and `src` in device pixels (dst may be mirrored by negative sizes, taken as given). The
// driver reads only the source's own pixels: a blit of equal sizes loses what lies outside the
// source bitmap (and the matching part of `dst`); a stretch, transparent or alpha blit whose source
// leaves the bitmap fails with ERROR_INVALID_PARAMETER.
BOOL Blit(Target& t, const RECT& dst, const BlitSource& source, const RECT& src, DWORD rop);
// MaskBlt with a mask: one DrvBitBlt with the mask's surface (at `maskAt`, one mask pixel a device
// pixel) and the two codes; `source` null when neither code reads one.
BOOL MaskBlit(Target& t, const RECT& dst, const BlitSource* source, const RECT& src, const raster::Surface& mask,
              POINT maskAt, DWORD rop);
BOOL TransparentBlit(Target& t, const RECT& dst, const BlitSource& source, const RECT& src, COLORREF key);
BOOL AlphaBlit(Target& t, const RECT& dst, const BlitSource& source, const RECT& src, BLENDFUNCTION blend);
BOOL Gradient(Target& t, std::vector<TRIVERTEX> vertices, const void* mesh, ULONG meshCount, ULONG mode);
// BitBlt from the printer DC into a bitmap: DrvCopyBits, reading only the printable area.
BOOL CopyToBitmap(Target& t, raster::Surface& bitmap, const RECT& dst, POINT src);

}  // namespace printer
}  // namespace qv::gdi
