#include "platform/gdi/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/printer_drawing.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/raster/blit.h"
#include "platform/gdi/raster/rop.h"

namespace {

using qv::gdi::DrawMutex;
using qv::gdi::DrawStateOf;

template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// The colour table GetDIBits gives a palette-coloured result.
std::vector<std::uint32_t> DefaultPalette(int bpp) {
  if (bpp == 1) return {0x000000, 0xFFFFFF};
  if (bpp == 4)
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::vector<std::uint32_t> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
  for (int i = 0; p.size() < 256; ++i) {
    std::uint32_t v = static_cast<std::uint32_t>(8 + i * 6);
    p.push_back(v << 16 | v << 8 | v);
  }
  return p;
}

// The surface row of DIB scan line `scan` (scan 0 is the bottom row of a bottom-up DIB).
int RowOfScan(const qv::gdi::DibFormat& f, int bitmapHeight, int scan) {
  return f.topDown ? scan : bitmapHeight - 1 - scan;
}

// Moves scan lines between a bitmap and a caller's DIB rows, one line of the DIB's format at a
// time: fn(line, bitmap row, one-line surface, pixel row) for each line of the range that lies on
// the bitmap. Answers the lines moved; the range is cut to the DIB's height.
template <class Fn>
int MoveScans(const qv::gdi::DibFormat& format, const qv::raster::Surface& bitmap, UINT start, UINT count, Fn fn) {
  if (start >= static_cast<UINT>(format.height)) return 0;
  const UINT lines = std::min<UINT>(count, static_cast<UINT>(format.height) - start);
  qv::gdi::DibFormat one = format;
  one.height = 1;
  auto line = qv::gdi::SurfaceOf(one);
  if (!line) return 0;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(std::min(format.width, bitmap.width)));
  int moved = 0;
  for (UINT i = 0; i < lines; ++i) {
    const int y = RowOfScan(format, bitmap.height, static_cast<int>(start + i));
    if (y < 0 || y >= bitmap.height) continue;
    fn(static_cast<std::size_t>(i) * format.Stride(), y, *line, row);
    ++moved;
  }
  return moved;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !qv::gdi::DcOf(hdc)) return Fail<HDC>(ERROR_INVALID_HANDLE, nullptr);
  return qv::gdi::RegisterDc(qv::gdi::DcKind::kMemory, nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  std::lock_guard lock(DrawMutex());
  auto state = DrawStateOf(hdc, false);
  if (!state) return nullptr;
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(qv::gdi::StockBitmap());
  if (cx < 0 || cy < 0) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  bool mono = state->surface && state->surface->mono;
  return CreateBitmap(cx, cy, 1, mono ? 1 : 32, nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (hdc && !qv::gdi::DcOf(hdc)) return Fail<HBITMAP>(ERROR_INVALID_HANDLE, nullptr);
  if (hSection) return Fail<HBITMAP>(ERROR_NOT_SUPPORTED, nullptr);
  auto format = qv::gdi::ReadDibFormat(pbmi, usage);
  if (!format) return nullptr;
  auto bitmap = std::make_shared<qv::gdi::Bitmap>();
  bitmap->surface = qv::gdi::SurfaceOf(*format);
  if (!bitmap->surface) return nullptr;
  bitmap->dibSection = true;
  void* bits = bitmap->surface->bits.data();
  HBITMAP handle = static_cast<HBITMAP>(qv::gdi::AddDrawObject(bitmap));
  if (handle && ppvBits) *ppvBits = bits;
  return handle;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage) {
  std::lock_guard lock(DrawMutex());
  if (!DrawStateOf(hdc, false)) return 0;
  auto bitmap = qv::gdi::DrawObjectAs<qv::gdi::Bitmap>(hbm);
  if (!bitmap) return Fail(ERROR_INVALID_HANDLE, 0);
  if (!lpbmi) return Fail(ERROR_INVALID_PARAMETER, 0);
  const qv::raster::Surface& s = *bitmap->surface;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (!lpvBits && h.biBitCount == 0) {
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return Fail(ERROR_INVALID_PARAMETER, 0);
    h.biWidth = s.width;
    h.biHeight = s.topDown && bitmap->dibSection ? -s.height : s.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bpp);
    h.biCompression = s.masks[0] ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = s.stride * static_cast<DWORD>(s.height);
    h.biClrUsed = 0;
    return s.height;
  }
  // The colours are the caller's output: give the table before reading the format.
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (h.biBitCount <= 8 && h.biBitCount > 0 && usage == DIB_RGB_COLORS) {
    std::vector<std::uint32_t> table = s.bpp == h.biBitCount && !s.palette.empty() ? s.palette : DefaultPalette(h.biBitCount);
    if (h.biBitCount == 1 && s.mono) table = {0x000000, 0xFFFFFF};
    h.biClrUsed = 0;
    auto* colours = reinterpret_cast<std::uint8_t*>(lpbmi) + h.biSize;
    for (std::size_t i = 0; i < (std::size_t{1} << h.biBitCount); ++i) {
      std::uint32_t v = i < table.size() ? table[i] : 0;
      RGBQUAD q{static_cast<BYTE>(v & 0xFF), static_cast<BYTE>((v >> 8) & 0xFF), static_cast<BYTE>((v >> 16) & 0xFF), 0};
      std::memcpy(colours + 4 * i, &q, 4);
    }
  }
  auto format = qv::gdi::ReadDibFormat(lpbmi, usage);
  if (!format) return 0;
  if (!lpvBits) return s.height;
  return MoveScans(*format, s, start, cLines, [&](std::size_t at, int y, qv::raster::Surface& line, auto& row) {
    const int width = static_cast<int>(row.size());
    s.GetRow(0, y, width, row.data());
    line.SetRow(0, 0, width, row.data());
    std::memcpy(static_cast<std::uint8_t*>(lpvBits) + at, line.bits.data(), line.stride);
  });
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  std::lock_guard lock(DrawMutex());
  if (hdc && !DrawStateOf(hdc, false)) return 0;
  auto bitmap = qv::gdi::DrawObjectAs<qv::gdi::Bitmap>(hbm);
  if (!bitmap) return Fail(ERROR_INVALID_HANDLE, 0);
  if (!lpBits) return Fail(ERROR_INVALID_PARAMETER, 0);
  auto format = qv::gdi::ReadDibFormat(lpbmi, ColorUse);
  if (!format) return 0;
  qv::raster::Surface& s = *bitmap->surface;
  return MoveScans(*format, s, start, cLines, [&](std::size_t at, int y, qv::raster::Surface& line, auto& row) {
    const int width = static_cast<int>(row.size());
    std::memcpy(line.bits.data(), static_cast<const std::uint8_t*>(lpBits) + at, line.stride);
    line.GetRow(0, 0, width, row.data());
    s.SetRow(0, y, width, row.data());
  });
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  std::lock_guard lock(DrawMutex());
  auto printer = qv::gdi::printer::TargetOf(hdc);
  auto state = printer ? printer->state : DrawStateOf(hdc, true);
  if (!state) return 0;
  if (!lpBits) return Fail(ERROR_INVALID_PARAMETER, 0);
  // A turning world transform would not keep the rectangle a rectangle.
  if (state->a.world.eM12 != 0 || state->a.world.eM21 != 0) return Fail(ERROR_NOT_SUPPORTED, 0);
  auto format = qv::gdi::ReadDibFormat(lpbmi, iUsage);
  if (!format) return 0;
  // A header whose image size is smaller than its rows claim lies about the bits given.
  if (lpbmi->bmiHeader.biSizeImage != 0 &&
      lpbmi->bmiHeader.biSizeImage < static_cast<std::uint64_t>(format->Stride()) * format->height)
    return Fail(ERROR_INVALID_PARAMETER, 0);
  auto source = qv::gdi::SurfaceOf(*format);
  if (!source) return 0;
  std::memcpy(source->bits.data(), lpBits, source->bits.size());
  // A bottom-up DIB's ySrc is its lower edge.
  const int top = format->topDown ? ySrc : format->height - ySrc - SrcHeight;
  RECT d = state->ToDevice(RECT{xDest, yDest, xDest + DestWidth, yDest + DestHeight});
  if (printer) {
    if (SrcWidth <= 0 || SrcHeight <= 0 || xSrc < 0 || top < 0 || xSrc + SrcWidth > format->width ||
        top + SrcHeight > format->height)
      return Fail(ERROR_INVALID_PARAMETER, 0);
    if (!qv::gdi::printer::Blit(*printer, d, qv::gdi::printer::BlitSource{source.get(), state->a.textColor, state->a.bkColor},
                                RECT{xSrc, top, xSrc + SrcWidth, top + SrcHeight}, rop))
      return 0;
    return SrcHeight;
  }
  int dw = d.right - d.left, dh = d.bottom - d.top;
  if (DestWidth < 0) dw = -dw;
  if (DestHeight < 0) dh = -dh;
  const int dx = d.left + state->origin.x;
  const int dy = d.top + state->origin.y;
  qv::raster::ClipRects storage;
  auto pattern = state->BrushPattern();
  if (!qv::raster::Stretch(*state->surface, dx, dy, dw, dh, *source, xSrc, top, SrcWidth, SrcHeight,
                           pattern ? &*pattern : nullptr, static_cast<std::uint8_t>((rop >> 16) & 0xFF),
                           state->a.stretchMode == HALFTONE ? qv::raster::StretchMode::kHalftone
                                                            : qv::raster::StretchMode::kNearest,
                           state->Rules(nullptr), state->Clip(storage))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

namespace {

// Where a logical point lies on the DC's surface, when drawing may reach it there.
std::optional<POINT> Reachable(const qv::gdi::DrawState& s, int x, int y) {
  POINT d = s.ToDevice(POINT{x, y});
  if (s.a.clip && !s.a.clip->Contains(d.x, d.y)) return std::nullopt;
  d.x += s.origin.x;
  d.y += s.origin.y;
  if (!s.surface->Contains(d.x, d.y) || (s.visible && !s.visible->Contains(d.x, d.y))) return std::nullopt;
  return d;
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
  std::lock_guard lock(DrawMutex());
  auto state = DrawStateOf(hdc, true);
  if (!state) return CLR_INVALID;
  auto d = Reachable(*state, x, y);
  return d ? qv::raster::ColorrefOfRgb(state->surface->Get(d->x, d->y)) : CLR_INVALID;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  std::lock_guard lock(DrawMutex());
  if (auto printer = qv::gdi::printer::TargetOf(hdc)) {
    const POINT at = printer->state->ToDevice(POINT{x, y});
    const POINT device{at.x + printer->state->origin.x, at.y + printer->state->origin.y};
    const std::optional<BOOL> drawn = qv::gdi::printer::Pixel(*printer, device, color);
    return drawn && *drawn ? color & 0xFFFFFF : CLR_INVALID;
  }
  auto state = DrawStateOf(hdc, true);
  if (!state) return CLR_INVALID;
  auto d = Reachable(*state, x, y);
  if (!d) return CLR_INVALID;
  state->surface->Set(d->x, d->y, state->DeviceColour(color));
  return qv::raster::ColorrefOfRgb(state->surface->Get(d->x, d->y));
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = qv::gdi::DcOf(hdc);
  if (!dc) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  if (type == OBJ_FONT) return dc->fontHandle;
  std::lock_guard lock(DrawMutex());
  HGDIOBJ h = qv::gdi::CurrentObject(*dc->draw, type);
  return h ? h : Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
}
