// Blits between DCs: PatBlt, BitBlt, StretchBlt, MaskBlt, TransparentBlt, AlphaBlend, GradientFill.
// Coordinates are logical in each DC; a blit whose device sizes differ stretches. Every call
// answers FALSE with ERROR_INVALID_HANDLE for an unknown DC or mask, ERROR_NOT_SUPPORTED for a DC
// without a surface, ERROR_INVALID_PARAMETER for bad sizes, modes or indexes.
// - The raster operation's code is bits 16..23 of the ROP; a code that uses no source ignores
//   hdcSrc. Monochrome and colour meet by the rules of raster/blit.h: the destination's text and
//   background colours colour a monochrome source, the source's background colour makes a
//   colour source monochrome.
// - StretchBlt stretches with the destination's stretch mode: HALFTONE averages areas, the other
//   modes take the nearest pixel.
// - MaskBlt's ROP is MAKEROP4(fore, back): the fore code where the monochrome mask has 1, the back
//   code where it has 0; without a mask it is a BitBlt with the fore code.
// - TransparentBlt leaves the destination alone where the source has the key colour.
// - AlphaBlend: source constant alpha, and with AC_SRC_ALPHA the source's premultiplied alpha (a
//   source of another depth than 32 bits is refused); a 32-bit destination's alpha blends as the
//   colours do. The source rectangle must lie inside the source surface.
// - GradientFill: GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V (GRADIENT_RECT meshes) or
//   GRADIENT_FILL_TRIANGLE (GRADIENT_TRIANGLE meshes); an index past the vertices is refused.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/blit_types.h"

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }


BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc, HBITMAP hbmMask,
             int xMask, int yMask, DWORD rop);
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
BOOL GradientFill(HDC hdc, const TRIVERTEX* pVertex, ULONG nVertex, const void* pMesh, ULONG nMesh, ULONG ulMode);
