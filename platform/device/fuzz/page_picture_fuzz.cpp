// Feeds arbitrary bytes to the printer's drawing of a job, at a low resolution so that a sheet
// stays small, with images bounded likewise. Whatever the bytes, the drawing ends and either gives a picture of the sheet's size
// or an error at a byte inside them, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/device/page_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::device::SheetRequest request;
  request.dpi = 24;
  request.paper[9] = {210, 297};
  // Resident fonts, so that device-font strings are drawn too.
  request.deviceFonts = {{u"QV Sans", 0, 0x20, false}, {u"QV Mono", 0, 0x30, true}};
  // Whatever resolution the job claims, no image unpacks to more than a few megabytes.
  request.mostImagePixels = 1 << 20;
  const qv::device::SheetPicture picture = qv::device::DrawQntSheet(std::span(data, size), request);
  if (picture.ok != static_cast<bool>(picture.bitmap)) std::abort();
  if (picture.ok && (picture.width <= 0 || picture.height <= 0 || !picture.Pixel(0, 0))) std::abort();
  if (!picture.ok && (picture.error.empty() || picture.errorOffset > size || picture.bitmap)) std::abort();
  return 0;
}
