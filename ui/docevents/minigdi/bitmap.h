// CBitmap: a bitmap file (".bmp") loaded for drawing, kept as a 24-bit device-independent copy: a
// BITMAPINFOHEADER, one spare colour entry, then the rows bottom-up, each padded to 4 bytes, pixels
// in blue, green, red order.
// - The file is checked before it is loaded: "BM"; a 40-byte information header (108 and 124 byte
//   ones have their rest skipped, others are refused); a bit count; a width above 0 and a height
//   not 0, at most 2^28 pixels together (a negative height is a top-down file, read in its real row
//   order); for 1, 4 and 8 bits a colour table of biClrUsed entries, 2^bits when 0 and never more.
//   A missing, short or refused file does not load and draws nothing.
// - ApplyDensity, MakeGrey and Resample change the copy in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/resources.h"
#include "ui/docevents/minigdi/gdi_object.h"

namespace Qvpf {

class CBitmap : public CGDIObject {
 public:
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

  explicit CBitmap(std::u16string fileName);
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // True once the file passed the checks and LoadImageW took it (false for a bitmap of no drawing);
  // the 24-bit copy is made on the drawing's context, and GetDIB answers false without it.
  bool Load();
  bool ReadHeader();
  bool ExtractDIB(HDC hdc);
  bool GetDIB(const BITMAPINFOHEADER** header, const BYTE** pixels) const;

  // Every colour byte v becomes v + (255 - v) x (100 - percent) / 100, percent taken within 0-100.
  void ApplyDensity(int percent);
  // Every pixel becomes grey 0.3 red + 0.6 green + 0.1 blue, truncated.
  void MakeGrey();
  // Nearest-neighbour resampling by `factor` (above 1, not above 0 or not finite counts as 1).
  void Resample(double factor);

  bool IsLoaded() const { return loaded_; }
  LONG GetWidth() const { return width_; }
  LONG GetHeight() const { return height_; }
  LONG GetXPelsPerMeter() const { return xPels_; }
  LONG GetYPelsPerMeter() const { return yPels_; }
  const std::vector<RGBQUAD>& GetPalette() const { return palette_; }

 private:
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(dib_.data()); }
  BYTE* Pixels() { return dib_.data() + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD); }
  static std::size_t Stride(LONG width) { return (3 * static_cast<std::size_t>(width) + 3) / 4 * 4; }

  bool loaded_ = false;
  HBITMAP bitmap_ = nullptr;
  std::u16string fileName_;
  LONG width_ = 0;
  LONG height_ = 0;  // as the file gives it: negative for a top-down file
  LONG xPels_ = 3780;
  LONG yPels_ = 3780;
  std::vector<RGBQUAD> palette_;
  std::vector<BYTE> dib_;  // header, spare colour entry, rows
};

}  // namespace Qvpf
