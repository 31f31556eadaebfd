// DC attributes: colours, modes, brush origin, the DC brush and pen colours, mapping and world
// transforms, SaveDC and RestoreDC. Each setter answers the previous value; on an unknown DC
// CLR_INVALID (colours) or 0 with ERROR_INVALID_HANDLE, on a value out of range 0 with
// ERROR_INVALID_PARAMETER.
// - SaveDC answers the new depth (1 for the first save); RestoreDC(n) with n > 0 returns to that
//   save, with n < 0 to the n-th latest; a level that does not exist fails and changes nothing.
//   The whole state is saved: objects, colours, modes, brush origin, mapping, world transform,
//   clip region and current position.
// - SetWorldTransform needs GM_ADVANCED and refuses a singular matrix (ERROR_INVALID_PARAMETER).
// - CombineTransform gives the transform that applies lpxf1 and then lpxf2; FALSE with
//   ERROR_INVALID_PARAMETER for a null pointer. The result may be one of the inputs.
// - MM_ISOTROPIC keeps one unit equal on both axes by shrinking the larger viewport extent.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/draw_state.h"

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);

int SetMapMode(HDC hdc, int iMode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetWindowOrgEx(HDC hdc, POINT* lppt);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz);
BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf);
BOOL GetWorldTransform(HDC hdc, XFORM* lpxf);
BOOL CombineTransform(XFORM* lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2);
BOOL LPtoDP(HDC hdc, POINT* lppt, int c);
BOOL DPtoLP(HDC hdc, POINT* lppt, int c);
