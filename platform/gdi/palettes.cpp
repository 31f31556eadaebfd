#include "platform/gdi/palettes.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/text_out.h"

namespace {

using qv::gdi::DrawMutex;
using qv::gdi::PaletteObject;

constexpr UINT kMaxEntries = 1024;

template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// The palette-coloured DIB section selected into a DC, or null.
std::shared_ptr<qv::raster::Surface> ColourTableOf(const qv::gdi::DrawState& s) {
  auto bitmap = std::dynamic_pointer_cast<qv::gdi::Bitmap>(s.a.bitmap.object());
  if (!bitmap || !bitmap->dibSection || !bitmap->surface || bitmap->surface->bpp > 8) return nullptr;
  return bitmap->surface;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0 || plpal->palNumEntries > kMaxEntries)
    return Fail<HPALETTE>(ERROR_INVALID_PARAMETER, nullptr);
  auto palette = std::make_shared<PaletteObject>();
  palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(qv::gdi::AddDrawObject(palette));
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
  auto palette = qv::gdi::DrawObjectAs<PaletteObject>(hpal);
  if (!palette) return Fail<UINT>(ERROR_INVALID_HANDLE, 0);
  const auto size = static_cast<UINT>(palette->entries.size());
  if (!pPalEntries) return size;
  if (iStart >= size) return 0;
  const UINT n = std::min(cEntries, size - iStart);
  std::copy_n(palette->entries.begin() + iStart, n, pPalEntries);
  return n;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  (void)bForceBkgd;  // no foreground palette to give way to
  std::lock_guard lock(DrawMutex());
  auto s = qv::gdi::DrawStateOf(hdc, false);
  if (!s) return nullptr;
  auto palette = qv::gdi::DrawObjectAs<PaletteObject>(hPal);
  if (!palette) return Fail<HPALETTE>(ERROR_INVALID_HANDLE, nullptr);
  auto previous = static_cast<HPALETTE>(s->a.palette.handle());
  s->a.palette = qv::gdi::Selection(hPal, palette);
  return previous;
}

UINT RealizePalette(HDC hdc) {
  std::lock_guard lock(DrawMutex());
  return qv::gdi::DrawStateOf(hdc, false) ? 0 : GDI_ERROR;
}

namespace {

// Runs fn(table entry, caller's entry) over the entries of the DC's colour table from iStart that
// the caller gave; the count done.
template <class Fn>
UINT WithColourTable(HDC hdc, UINT iStart, UINT cEntries, const void* prgbq, Fn fn) {
  std::lock_guard lock(DrawMutex());
  auto s = qv::gdi::DrawStateOf(hdc, false);
  if (!s) return 0;
  auto surface = ColourTableOf(*s);
  if (!surface || !prgbq || iStart >= surface->palette.size()) return 0;
  const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(surface->palette.size()) - iStart);
  for (UINT i = 0; i < n; ++i) fn(surface->palette[iStart + i], i);
  return n;
}

}  // namespace

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  return WithColourTable(hdc, iStart, cEntries, prgbq, [&](std::uint32_t& c, UINT i) {
    prgbq[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
  });
}

UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  return WithColourTable(hdc, iStart, cEntries, prgbq, [&](std::uint32_t& c, UINT i) {
    c = (std::uint32_t{prgbq[i].rgbRed} << 16) | (std::uint32_t{prgbq[i].rgbGreen} << 8) | prgbq[i].rgbBlue;
  });
}
