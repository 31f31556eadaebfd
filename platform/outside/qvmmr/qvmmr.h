// The outside compression library "qvmmr.dll" as its callers see it: entry points looked up by
// name, 0 for success. Its one method (mode 1) is PackBits applied to each row of a 1-bit bitmap.
#pragma once

#include "platform/base/win_types.h"

namespace qv::outside {

inline constexpr INT kQvcmpModePackBits = 1;
// Failure codes of the stand-in.
inline constexpr INT kQvcmpBadHandle = 6;      // not a handle of this library
inline constexpr INT kQvcmpBadArgument = 87;   // null pointer, unknown mode, sizes that do not agree
inline constexpr INT kQvcmpWrongState = 4317;  // call out of order (compress before init, ...)
inline constexpr INT kQvcmpNotSmaller = 122;   // GetBitmap: the result would not fit the bitmap

using QvcmpLoadCompressProc = DWORD (*)();
using QvcmpInitBitmapProc = INT (*)(DWORD handle, INT mode, INT width, INT height, INT bytesPerLine);
using QvcmpCompressBitmapProc = INT (*)(DWORD handle, const BYTE* data, INT height, DWORD* compressedSize);
using QvcmpGetBitmapProc = INT (*)(DWORD handle, BYTE* data);
using QvcmpFinishBitmapProc = INT (*)(DWORD handle);
using QvcmpFreeCompressProc = INT (*)(DWORD handle);

}  // namespace qv::outside
