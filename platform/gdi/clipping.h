// Region objects and DC clipping over the canonical regions of region.h.
// - Region calls answer the region kind (NULLREGION, SIMPLEREGION, COMPLEXREGION) where Windows
//   does, RGN_ERROR (0) with ERROR_INVALID_HANDLE for a handle that is not a live region and with
//   ERROR_INVALID_PARAMETER for a bad mode. CombineRgn writes into an existing destination region,
//   which may be one of its sources.
// - CreatePolygonRgn refuses fewer than 3 points; a region taller than 2^20 rows to scan (ellipse
//   or polygon) is refused with ERROR_NOT_ENOUGH_MEMORY.
// - GetRegionData answers the bytes needed when lpRgnData is null, 0 when nCount is too small,
//   else nCount, with the rectangles in band order after a 32-byte RGNDATAHEADER.
// - SelectClipRgn / ExtSelectClipRgn take device coordinates (a null region with RGN_COPY
//   removes the clip); IntersectClipRect and ExcludeClipRect take logical ones. GetClipBox answers
//   the logical box of what may be drawn (the surface when nothing clips).
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/region.h"

inline constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
int GetRgnBox(HRGN hrgn, RECT* lprc);
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
DWORD GetRegionData(HRGN hrgn, DWORD nCount, RGNDATA* lpRgnData);

int SelectClipRgn(HDC hdc, HRGN hrgn);
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, RECT* lprect);
// 1 with a copy of the clip region (device coordinates) in hrgn, 0 when the DC has none, -1 on error.
int GetClipRgn(HDC hdc, HRGN hrgn);
// Fills a region in logical coordinates (each rectangle mapped to the device) with a brush, or with
// the selected brush.
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
