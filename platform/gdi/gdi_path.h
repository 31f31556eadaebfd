// Paths: BeginPath opens a bracket in which lines, curves, shapes and text add figures instead of
// drawing; EndPath closes it and the path may then be read (GetPath), flattened, widened, stroked,
// filled, made a region or a clip. Points are kept in device pixels and answered in logical units.
// - In a path Rectangle is a move-to and three line-tos, the last closing the figure
//   (counter-clockwise from the top-right corner, right and bottom edges inside as GM_COMPATIBLE
//   draws); Ellipse is a move-to and four Bézier curves (13 points); text adds its glyph outlines,
//   every curve made cubic.
// - GetPath needs a closed bracket (ERROR_CAN_NOT_COMPLETE otherwise): with cpt 0 it answers the
//   count, with a smaller cpt -1 (ERROR_BUFFER_OVERFLOW).
// - StrokePath, FillPath, StrokeAndFillPath and PathToRegion use the path up; WidenPath replaces it
//   with the area the pen would cover (as closed rectangles); SelectClipPath combines that area
//   with the clip. PolyBezier and PolyBezierTo need 3n (+1) points and refuse an open run.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/clipping.h"

inline constexpr DWORD ERROR_CAN_NOT_COMPLETE = 1003;

BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
int GetPath(HDC hdc, POINT* apt, BYTE* aj, int cpt);
BOOL FlattenPath(HDC hdc);
BOOL WidenPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
HRGN PathToRegion(HDC hdc);
BOOL SelectClipPath(HDC hdc, int mode);
BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
