#include "platform/gdi/icons.h"

#include <cstring>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/shapes.h"
#include "platform/kernel/resources.h"

namespace {

constexpr int kDefaultIconSize = 32;  // SM_CXICON and SM_CYICON

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A DIB section of a header and its rows in a memory DC, both freed with it.
class DibDc {
 public:
  DibDc(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colours, const BYTE* rows, std::size_t size) {
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * std::max<std::size_t>(colours.size(), 1), 0);
    BITMAPINFOHEADER h = header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biCompression = BI_RGB;
    h.biClrUsed = static_cast<DWORD>(colours.size());
    std::memcpy(info.data(), &h, sizeof h);
    if (!colours.empty()) std::memcpy(info.data() + sizeof h, colours.data(), 4 * colours.size());
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return;
    std::memcpy(bits, rows, size);
    bits_ = static_cast<BYTE*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_) SelectObject(dc_, bitmap_);
  }
  ~DibDc() {
    if (dc_) DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  DibDc(const DibDc&) = delete;
  DibDc& operator=(const DibDc&) = delete;
  HDC dc() const { return dc_; }
  BYTE* bits() const { return bits_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  BYTE* bits_ = nullptr;
};

}  // namespace

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  (void)istepIfAniCur;  // icons have one frame
  auto icon = qv::IconImageOf(hIcon);
  if (!icon) return Refuse(ERROR_INVALID_CURSOR_HANDLE);
  if (!(diFlags & DI_NORMAL) || cxWidth < 0 || cyWidth < 0) return Refuse(ERROR_INVALID_PARAMETER);
  const qv::DibImage& colour = icon->color;
  const int w = colour.Width(), h = colour.Height();
  if (w <= 0 || h <= 0) return Refuse(ERROR_INVALID_CURSOR_HANDLE);
  const int cx = cxWidth ? cxWidth : (diFlags & DI_DEFAULTSIZE) ? kDefaultIconSize : w;
  const int cy = cyWidth ? cyWidth : (diFlags & DI_DEFAULTSIZE) ? kDefaultIconSize : h;
  if (hbrFlickerFreeDraw) {
    const RECT box{xLeft, yTop, xLeft + cx, yTop + cy};
    if (!FillRect(hdc, &box, hbrFlickerFreeDraw)) return FALSE;
  }
  const std::size_t rows = static_cast<std::size_t>(colour.Stride()) * static_cast<std::size_t>(h);
  if (colour.bits.size() < rows) return Refuse(ERROR_INVALID_CURSOR_HANDLE);
  // A 32-bit image that uses its alpha byte blends by it, premultiplied here.
  bool alpha = false;
  if (colour.header.biBitCount == 32)
    for (std::size_t i = 3; i < rows && !alpha; i += 4) alpha = colour.bits[i] != 0;
  if (alpha && (diFlags & DI_IMAGE)) {
    DibDc image(colour.header, {}, colour.bits.data(), rows);
    if (!image.dc()) return FALSE;
    for (std::size_t i = 0; i + 3 < rows; i += 4)
      for (int c = 0; c < 3; ++c) image.bits()[i + c] = static_cast<BYTE>((image.bits()[i + c] * image.bits()[i + 3] + 127) / 255);
    return AlphaBlend(hdc, xLeft, yTop, cx, cy, image.dc(), 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  }
  // The mask: 1 where the destination shows through.
  if (diFlags & DI_MASK) {
    BITMAPINFOHEADER header = colour.header;
    header.biBitCount = 1;
    const std::size_t maskRows = ((static_cast<std::size_t>(w) + 31) / 32) * 4 * static_cast<std::size_t>(h);
    if (icon->mask.size() < maskRows) return Refuse(ERROR_INVALID_CURSOR_HANDLE);
    DibDc mask(header, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}, icon->mask.data(), maskRows);
    if (!mask.dc() || !StretchBlt(hdc, xLeft, yTop, cx, cy, mask.dc(), 0, 0, w, h, SRCAND)) return FALSE;
  }
  if (diFlags & DI_IMAGE) {
    DibDc image(colour.header, colour.colors, colour.bits.data(), rows);
    if (!image.dc()) return FALSE;
    const DWORD rop = (diFlags & DI_MASK) ? SRCINVERT : SRCCOPY;
    if (!StretchBlt(hdc, xLeft, yTop, cx, cy, image.dc(), 0, 0, w, h, rop)) return FALSE;
  }
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON hIcon) {
  return DrawIconEx(hdc, x, y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}
