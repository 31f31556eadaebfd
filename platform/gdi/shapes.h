// Lines and shapes with the selected pen and brush, through the DC's binary mix (SetROP2).
// - Cosmetic pens (width 0 or 1 device pixel) draw one-pixel lines, styled dashes included (gaps
//   in the background colour when the background mode is OPAQUE); LineTo and Polyline leave out
//   each line's last pixel. Wider pens are geometric: strokes of their width with the pen's end caps
//   (round, square or flat) and joins (round, bevel, or miter up to ten half widths, else bevel),
//   their dashes scaled by the width and each dash capped; PS_USERSTYLE lengths and PS_ALTERNATE.
// - Ellipse outlines follow the pen's style: a solid pen's ring lies inside the box, a styled pen
//   strokes the ellipse's line with the pattern running on round it.
// - Rectangle and Ellipse fill their inside with the brush and outline it with the pen; with
//   PS_NULL the filled area loses its right column and bottom row, as Windows draws it.
// - FillRect and FrameRect take a brush handle or a system colour index + 1.
// Every call answers FALSE with the last error set for an unknown DC (ERROR_INVALID_HANDLE), a
// DC without a surface (ERROR_NOT_SUPPORTED) or bad counts (ERROR_INVALID_PARAMETER).
#pragma once

#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/region.h"

BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);

namespace qv::gdi {

struct DrawState;
// Strokes device-pixel points (surface coordinates) as one figure with the selected pen.
void StrokeDevice(DrawState& state, const std::vector<POINT>& points, bool closed);
// Fills a device region (surface coordinates) with the selected brush through the binary mix.
void FillDevice(DrawState& state, const Region& region);
// The device pixels the selected pen covers along a figure (surface coordinates).
Region StrokeArea(const DrawState& state, const std::vector<POINT>& points, bool closed);
// Outlines the ellipse `outer` of bounds r with the selected pen.
void OutlineEllipse(DrawState& state, const RECT& r, const Region& outer);

}  // namespace qv::gdi
