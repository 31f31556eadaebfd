// Pictures read from files into DIB sections, as an application loads images to print them:
// - ReadJpegBitmap: a baseline or progressive JPEG (libjpeg; grey or colour) as a 24-bit top-down DIB;
// - ReadPictureBitmap: a JPEG or PNG by its first bytes; a PNG whose pixels are all opaque becomes a
//   24-bit DIB, one with transparency a 32-bit DIB with straight alpha in its top byte.
// Failures answer null with a message: a file that cannot be read, libjpeg's or libpng's reason for a
// damaged file, a format that is neither, or a picture over 2^28 pixels.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"

namespace qv::gdi {

HBITMAP ReadJpegBitmap(const std::string& path, std::string* error);
HBITMAP ReadPictureBitmap(const std::string& path, std::string* error);

}  // namespace qv::gdi
