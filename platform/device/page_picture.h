// The printer's picture of a job: one sheet of a spooled QNT job drawn into a 24-bit DIB at the
// job's resolution (or another one) through the raster GDI, the rasteriser an application's own
// drawing goes through, so that a picture that differs from the application's tells of the driver.
//
// Any job is safe: the job is read by the QNT reader first, and a job it cannot read, a sheet the
// job lacks, a sheet larger than the device's largest paper, an image larger than four times the
// sheet's pixels or a glyph drawn from device glyph memory that holds none is an error naming the
// byte offset, with no picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::device {

// A paper size code of 'Ec' with the size it stands for, from the device data's paper records.
struct PaperSize {
  double widthMm = 0, heightMm = 0;
};
using PaperSizes = std::map<int, PaperSize>;

// A font record of the device data, which the printer holds resident: its strings ('DC', 'DD')
// are drawn with the FreeType face of its metrics.
struct DeviceFont {
  std::u16string name;
  uint8_t charSet = 0;
  uint8_t family = 0;  // FF_ROMAN, FF_SWISS ... (the high nibble of pitch and family)
  bool fixedPitch = false;
};

struct SheetRequest {
  int sheet = 1;  // from 1, in the order of 'Ec'
  int dpi = 0;    // 0: the job's resolution ('FA' kind 1)
  PaperSizes paper;
  // The largest sheet the device feeds, its shorter side first: the largest maximum size of its paper
  // records. A sheet beyond it is refused before its picture is made, for a few bytes of 'Q' size
  // would otherwise claim gigabytes. 13 x 19 inches, the largest office sheet, unless the caller
  // reads the device's own.
  PaperSize largestSheet{330.2, 482.6};
  std::vector<DeviceFont> deviceFonts;  // the device data's font numbered n at n - 1
  // Besides four times the sheet at the job's resolution, the most pixels an image may have: a few
  // bytes of run code or JPEG can claim gigabytes, and the claim is refused before it is unpacked.
  uint64_t mostImagePixels = uint64_t{1} << 27;
};

// What was drawn, or why not.
struct SheetPicture {
  bool ok = false;
  std::string error;
  uint64_t errorOffset = 0;
  int sheets = 0;  // in the job, counted up to the end or the error
  int width = 0, height = 0, dpi = 0;
  uint64_t operators = 0;        // read for this sheet, 'Ec' to 'ED'
  uint64_t formPlacements = 0;   // 'Eg' on this sheet: counted, not drawn (no forms are stored)
  std::shared_ptr<void> bitmap;  // the HBITMAP, deleted with the last copy

  HBITMAP Bitmap() const { return static_cast<HBITMAP>(bitmap.get()); }
  // Pixel (x, y) as blue, green, red bytes; null outside the picture.
  const uint8_t* Pixel(int x, int y) const;
  bool WritePng(const std::string& path, std::string* error) const;

  const uint8_t* bits = nullptr;
  uint32_t stride = 0;
};

SheetPicture DrawQntSheet(std::span<const uint8_t> job, const SheetRequest& request);

}  // namespace qv::device
