// Drawing icons (LoadImageW's IMAGE_ICON handles) on a DC.
// - DI_MASK ANDs the mask onto the destination, DI_IMAGE puts the colour image (XORed after the
//   mask, copied without it); DI_NORMAL does both. A 32-bit image with any alpha blends by that
//   alpha instead.
// - A size of 0 takes the icon's own, or 32 with DI_DEFAULTSIZE; another size stretches it.
// - A flicker-free brush fills the box first.
// FALSE with ERROR_INVALID_CURSOR_HANDLE for what is not an icon, ERROR_INVALID_PARAMETER without
// DI_MASK or DI_IMAGE or with a negative size, and the DC's errors (gdi calls) otherwise.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_COMPAT = 0x0004;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);
// DrawIconEx at the default icon size with DI_NORMAL.
BOOL DrawIcon(HDC hdc, int x, int y, HICON hIcon);
