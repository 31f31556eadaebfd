// Pictures as PNG files: a bitmap, or what a DC shows (a memory DC's bitmap, a window DC's window
// area, the desktop), written as 8-bit RGB; any PNG read into a 32-bit top-down DIB section whose
// top byte holds the picture's alpha (straight, not premultiplied). Failures answer false or null
// with a message: an unknown handle, a DC without a surface, libpng's reason for a damaged or
// truncated file, or a picture over 2^28 pixels.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"

namespace qv::gdi {

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path, std::string* error);
bool WriteDcPng(HDC hdc, const std::string& path, std::string* error);
HBITMAP ReadPngBitmap(const std::string& path, std::string* error);

}  // namespace qv::gdi
