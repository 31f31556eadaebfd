// Feeds arbitrary bytes to the printer's drawing of a job. The first byte picks the picture's
// resolution, low enough that a sheet stays small, and whether the device feeds sheets up to 13 x 19
// inches or only A4; images stay bounded likewise. The rest is the job. Whatever the bytes, the
// drawing ends and either gives a picture no larger than the largest sheet allows or an error at a
// byte inside them, never both.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/device/page_picture.h"

int FuzzPagePicture(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr int kResolutions[] = {24, 36, 48, 72};
  qv::device::SheetRequest request;
  request.dpi = kResolutions[data[0] & 3];
  request.paper[9] = {210, 297};
  if (data[0] & 4) request.largestSheet = {210, 297};
  // Resident fonts, so that device-font strings are drawn too.
  request.deviceFonts = {{u"QV Sans", 0, 0x20, false}, {u"QV Mono", 0, 0x30, true}};
  // Whatever resolution the job claims, no image unpacks to more than a few megabytes.
  request.mostImagePixels = 1 << 20;
  const std::span<const std::uint8_t> job(data + 1, size - 1);
  const qv::device::SheetPicture picture = qv::device::DrawQntSheet(job, request);
  if (picture.ok != static_cast<bool>(picture.bitmap)) std::abort();
  if (picture.ok && (picture.width <= 0 || picture.height <= 0 || !picture.Pixel(0, 0))) std::abort();
  if (!picture.ok && (picture.error.empty() || picture.errorOffset > job.size() || picture.bitmap)) std::abort();
  // A picture is never larger than the largest sheet at its resolution, either way round.
  const double most = (request.largestSheet.widthMm + 1) * (request.largestSheet.heightMm + 1) / (25.4 * 25.4) *
                      request.dpi * request.dpi;
  if (picture.ok && static_cast<double>(picture.width) * picture.height > most) std::abort();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzPagePicture(data, size);
}
#endif
