// Memory DCs and the bitmaps made for DCs, and pixel access.
// - CreateCompatibleDC makes a memory DC holding the stock 1 x 1 monochrome bitmap (hdc may be null).
// - CreateCompatibleBitmap: monochrome when the DC's surface is, else 32 bits; a zero size gives
//   the stock 1 x 1 monochrome bitmap, as Windows does.
// - CreateDIBSection: see draw_objects.h for the header rules; a file-mapping section is not
//   supported (ERROR_NOT_SUPPORTED).
// - GetDIBits / SetDIBits move scan lines (counted from the bottom for a bottom-up DIB) between a
//   bitmap not selected into another DC and a DIB of any supported format; the scan range is cut to
//   the bitmap and the count moved is answered. GetDIBits with null bits and biBitCount 0 fills in
//   the header only. Palette-coloured results get the bitmap's own table when it has one of that
//   depth, else black and white (1 bit), the 16 VGA colours (4) or a 6 x 6 x 6 cube and greys (8).
// - StretchDIBits draws a DIB through a raster operation, stretching with the DC's stretch mode;
//   ySrc counts from the bottom for a bottom-up DIB.
// - GetPixel answers CLR_INVALID outside the surface or the clip; SetPixel answers the colour set.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"

HDC CreateCompatibleDC(HDC hdc);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse);
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// The object of a kind (OBJ_BITMAP, OBJ_BRUSH, OBJ_PEN, OBJ_FONT) selected into the DC.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
