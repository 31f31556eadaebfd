/*
 * Makes, looks up, describes and deletes the bitmaps, brushes, pens and palette behind GDI
 * handles. Stock objects sit in a table built once and then only read; created ones go through
 * AddDrawObject into a second table behind a mutex. DrawObjectOf searches both and, failing that,
 * turns a LoadImageW bitmap into an entry of the second. The tables hold shared pointers, so an
 * object a caller has looked up outlives its deletion. Packed DIBs go through ReadDibFormat, which
 * checks the header and finds the pixels, then SurfaceOf, which makes the surface that the caller
 * fills.
 */
#include "platform/gdi/draw_objects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/win_errors.h"

namespace qv::gdi {
namespace {

struct DrawTable {
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<DrawObject>> objects;
};

DrawTable& Table() {
  // Allocated once and not freed, so the table still stands while static destructors run at exit.
  static DrawTable* table = new DrawTable;
  return *table;
}

// Wider values become 0, which AddDrawObject refuses to store and DrawObjectOf refuses to look up,
// so a truncated handle cannot match another object.
std::uint32_t ValueOf(HGDIOBJ handle) {
  auto raw = reinterpret_cast<std::uintptr_t>(handle);
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

HGDIOBJ HandleOf(std::uint32_t value) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(value)); }

std::uint32_t StockValue(HandleKind kind, int index) {
  return StockHandleValue(kind, static_cast<std::uint32_t>(index));
}

// The system colours this stand-in answers (the classic Windows scheme), by index.
constexpr DWORD kSysColors[31] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};
// Bounds both the stock brush loop and the two GetSysColor calls, so it must stay equal to the
// length of kSysColors.
constexpr int kSysColorCount = 31;

// Drops the colour's top byte, so 0x02123456 is kept as 0x123456. CreateHatchBrush starts from
// this too and then changes the style.
std::shared_ptr<Brush> SolidBrush(COLORREF color, bool stock) {
  auto brush = std::make_shared<Brush>();
  brush->log = LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0};
  brush->stock = stock;
  return brush;
}

std::shared_ptr<Pen> MakePen(int style, int width, COLORREF color, bool stock) {
  auto pen = std::make_shared<Pen>();
  pen->log = LOGPEN{static_cast<UINT>(style), POINT{width, 0}, color & 0xFFFFFF};
  pen->stock = stock;
  return pen;
}

struct StockTable {
  std::map<std::uint32_t, std::shared_ptr<DrawObject>> objects;
  StockTable() {
    const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
    // The loop index is both the stock brush number and the place in greys, so the array must run
    // from white to black in the order of the stock constants.
    for (int i = 0; i <= BLACK_BRUSH; ++i) objects[StockValue(HandleKind::kBrush, i)] = SolidBrush(greys[i], true);
    auto null = SolidBrush(0, true);
    null->log.lbStyle = BS_NULL;
    objects[StockValue(HandleKind::kBrush, NULL_BRUSH)] = null;
    // The DC brush and DC pen carry a flag besides their colour; the white and black given here
    // are what GetDrawObject reports for them, whatever the DC.
    auto dcBrush = SolidBrush(RGB(255, 255, 255), true);
    dcBrush->dcBrush = true;
    objects[StockValue(HandleKind::kBrush, DC_BRUSH)] = dcBrush;
    objects[StockValue(HandleKind::kPen, WHITE_PEN)] = MakePen(PS_SOLID, 0, RGB(255, 255, 255), true);
    objects[StockValue(HandleKind::kPen, BLACK_PEN)] = MakePen(PS_SOLID, 0, RGB(0, 0, 0), true);
    objects[StockValue(HandleKind::kPen, NULL_PEN)] = MakePen(PS_NULL, 0, RGB(0, 0, 0), true);
    auto dcPen = MakePen(PS_SOLID, 0, RGB(0, 0, 0), true);
    dcPen->dcPen = true;
    objects[StockValue(HandleKind::kPen, DC_PEN)] = dcPen;
    // System colour brushes are numbered from 0x100 to stay clear of the ordinary stock brush
    // indexes. GetSysColorBrush computes the same values, so both places must change together.
    for (int i = 0; i < kSysColorCount; ++i) objects[StockValue(HandleKind::kBrush, 0x100 + i)] = SolidBrush(kSysColors[i], true);
    auto palette = std::make_shared<PaletteObject>();
    // The static colours every system palette starts with.
    const COLORREF statics[] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
                                RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
                                RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
                                RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
                                RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
    for (COLORREF c : statics) palette->entries.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
    palette->stock = true;
    objects[StockValue(HandleKind::kPalette, DEFAULT_PALETTE)] = palette;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->surface = raster::Surface::MakeMono(1, 1);
    bitmap->stock = true;
    objects[StockValue(HandleKind::kBitmap, 0)] = bitmap;
  }
};

// Nothing changes the map after its constructor has run, so lookups in it take no lock.
const StockTable& Stock() {
  static const StockTable* table = new StockTable;
  return *table;
}

// A LoadImageW bitmap as a surface of its own format.
std::shared_ptr<Bitmap> BitmapOfImage(const DibImage& image) {
  // Lays the image out again as a packed DIB, so that ReadDibFormat applies the same checks to it
  // as to a caller's. The header is cut to the 40-byte form because the masks are written straight
  // after it.
  BITMAPINFOHEADER header = image.header;
  header.biSize = sizeof(BITMAPINFOHEADER);
  std::vector<RGBQUAD> colors = image.colors;
  if (header.biBitCount <= 8) {
    // Fills the colour table up to the full count for the depth, 16 entries at 4 bits per pixel,
    // so a pixel index past the image's own colours finds black.
    colors.resize(std::size_t{1} << header.biBitCount, RGBQUAD{0, 0, 0, 0});
    header.biClrUsed = static_cast<DWORD>(colors.size());
  }
  // For bit fields ReadDibFormat reads 12 bytes at offset 40 whatever the image brought. The spare
  // 12 bytes keep that read inside the buffer: with no masks and no colours it is 52 bytes long,
  // and the zero masks are then refused.
  std::vector<std::uint8_t> info(sizeof header + 4 * (image.masks.size() + colors.size()) + 12);
  std::memcpy(info.data(), &header, sizeof header);
  std::size_t at = sizeof header;
  for (DWORD m : image.masks) {
    std::memcpy(info.data() + at, &m, 4);
    at += 4;
  }
  for (const RGBQUAD& q : colors) {
    std::memcpy(info.data() + at, &q, 4);
    at += 4;
  }
  auto format = ReadDibFormat(reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
  if (!format) return nullptr;
  auto surface = SurfaceOf(*format);
  if (!surface) return nullptr;
  // The two sizes may differ, so the smaller one limits the copy.
  std::size_t n = std::min(surface->bits.size(), image.bits.size());
  std::memcpy(surface->bits.data(), image.bits.data(), n);
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface = std::move(surface);
  // Makes GetDrawObject give out the pixel pointer and, when the buffer is large enough, a full
  // DIBSECTION.
  bitmap->dibSection = true;
  return bitmap;
}

// Puts red in the high byte, the reverse of a COLORREF: red 0x11, green 0x22, blue 0x33 give
// 0x112233. The reserved byte is dropped.
std::uint32_t RgbOf(const RGBQUAD& q) {
  return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

// T is the structure a handle type points to, so Fail<HBRUSH__> gives a null HBRUSH with the error
// set.
template <class T>
T* Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

// The table takes the object over. When handle values have run out the object is dropped with the
// caller's last reference.
HGDIOBJ AddDrawObject(std::shared_ptr<DrawObject> object) {
  std::uint32_t value = NextHandleValue(object->kind);
  if (value == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DrawTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.objects.emplace(value, std::move(object));
  return HandleOf(value);
}

std::shared_ptr<DrawObject> DrawObjectOf(HGDIOBJ handle) {
  std::uint32_t value = ValueOf(handle);
  if (value == 0) return nullptr;
  const StockTable& stock = Stock();
  if (auto it = stock.objects.find(value); it != stock.objects.end()) return it->second;
  DrawTable& t = Table();
  {
    std::lock_guard lock(t.mutex);
    if (auto it = t.objects.find(value); it != t.objects.end()) return it->second;
  }
  // The conversion runs without the lock, so two threads may both convert one image. The emplace
  // keeps the first result and both get that one, so what either draws lands on the same surface.
  auto image = BitmapImage(static_cast<HBITMAP>(handle));
  if (!image) return nullptr;
  auto bitmap = BitmapOfImage(*image);
  if (!bitmap) return nullptr;
  std::lock_guard lock(t.mutex);
  auto [it, added] = t.objects.emplace(value, std::move(bitmap));
  return it->second;
}

// Answers 1 for a deleted object and also for a stock one, which stays; -1 while the object is
// selected; 0 when this table does not hold it. The last includes a LoadImageW bitmap that
// DrawObjectOf has not yet converted.
int DeleteDrawObject(HGDIOBJ handle) {
  std::uint32_t value = ValueOf(handle);
  if (Stock().objects.count(value)) return 1;
  DrawTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(value);
  if (it == t.objects.end()) return 0;
  if (it->second->selections > 0) return -1;
  t.objects.erase(it);
  // If the image stayed behind, the next DrawObjectOf on this handle would convert it again and
  // bring the deleted bitmap back.
  DeleteBitmapImage(static_cast<HBITMAP>(handle));  // a LoadImageW bitmap leaves both tables
  return 1;
}

// Stock objects are not counted; a LoadImageW bitmap counts from its first lookup.
std::size_t LiveDrawObjectCount() {
  DrawTable& t = Table();
  std::lock_guard lock(t.mutex);
  return t.objects.size();
}

HGDIOBJ StockDrawObject(int index) {
  if (index == DEFAULT_PALETTE) return HandleOf(StockValue(HandleKind::kPalette, index));
  // The kind is picked before the index is checked, so an unfit index is briefly taken for a brush
  // and refused on the next line. SYSTEM_FONT, for one, lies past NULL_PEN and gives null.
  HandleKind kind = (index >= WHITE_PEN && index <= NULL_PEN) || index == DC_PEN ? HandleKind::kPen : HandleKind::kBrush;
  if (index < 0 || (index > NULL_PEN && index != DC_BRUSH && index != DC_PEN)) return nullptr;
  return HandleOf(StockValue(kind, index));
}

HGDIOBJ StockBitmap() { return HandleOf(StockValue(HandleKind::kBitmap, 0)); }

int GetDrawObject(HGDIOBJ handle, int c, LPVOID pv) {
  auto object = DrawObjectOf(handle);
  if (!object) return -1;
  // With no buffer the answer is the size needed. Otherwise at most c bytes are copied and their
  // number is the answer, so a short buffer gets the start of the structure.
  auto copy = [&](const void* data, std::size_t size) {
    if (!pv) return static_cast<int>(size);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(c), size);
    std::memcpy(pv, data, n);
    return static_cast<int>(n);
  };
  if (auto bitmap = std::dynamic_pointer_cast<Bitmap>(object)) {
    const raster::Surface& s = *bitmap->surface;
    DIBSECTION ds{};
    ds.dsBm.bmWidth = s.width;
    ds.dsBm.bmHeight = s.height;
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = static_cast<WORD>(s.bpp);
    if (bitmap->dibSection) {
      ds.dsBm.bmWidthBytes = static_cast<LONG>(s.stride);
      ds.dsBm.bmBits = bitmap->surface->bits.data();
      ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
      ds.dsBmih.biWidth = s.width;
      // The sign of the height carries the row order, as ReadDibFormat reads it: 480 top-down rows
      // are reported as -480.
      ds.dsBmih.biHeight = s.topDown ? -s.height : s.height;
      ds.dsBmih.biPlanes = 1;
      ds.dsBmih.biBitCount = static_cast<WORD>(s.bpp);
      ds.dsBmih.biCompression = s.masks[0] ? BI_BITFIELDS : BI_RGB;
      ds.dsBmih.biSizeImage = s.stride * static_cast<DWORD>(s.height);
      ds.dsBmih.biClrUsed = static_cast<DWORD>(s.palette.size());
      std::copy(std::begin(s.masks), std::end(s.masks), ds.dsBitfields);
      // A buffer that holds a whole DIBSECTION gets one. A smaller buffer, or a null one asking
      // for the size, falls through to the plain BITMAP even for a DIB section.
      if (pv && static_cast<std::size_t>(c) >= sizeof(DIBSECTION)) return copy(&ds, sizeof ds);
    } else {
      // Reports rows padded to 2 bytes, as CreateBitmap takes them, and not the surface's own
      // stride: 17 pixels at 1 bit give (17 + 15) / 16 = 2 words, or 4 bytes.
      ds.dsBm.bmWidthBytes = static_cast<LONG>(((static_cast<std::uint64_t>(s.width) * s.bpp + 15) / 16) * 2);
    }
    return copy(&ds.dsBm, sizeof(BITMAP));
  }
  if (auto brush = std::dynamic_pointer_cast<Brush>(object)) return copy(&brush->log, sizeof(LOGBRUSH));
  if (auto palette = std::dynamic_pointer_cast<PaletteObject>(object)) {
    // The entry count, as a WORD.
    const WORD count = static_cast<WORD>(palette->entries.size());
    return copy(&count, sizeof count);
  }
  if (auto pen = std::dynamic_pointer_cast<Pen>(object)) {
    if (!pen->ext) return copy(&pen->log, sizeof(LOGPEN));
    // The entries run on past the structure's one.
    const std::size_t size = offsetof(EXTLOGPEN, elpStyleEntry) + pen->userStyle.size() * sizeof(DWORD);
    // Without dashes the answer is shorter than EXTLOGPEN, whose last member is the first dash.
    // The buffer is therefore at least the structure's size, while the size copied out stops after
    // the dashes the pen has.
    std::vector<std::uint8_t> out(std::max(size, sizeof(EXTLOGPEN)), 0);
    EXTLOGPEN head{pen->extended, static_cast<DWORD>(pen->log.lopnWidth.x), pen->brushStyle, pen->log.lopnColor, 0,
                   static_cast<DWORD>(pen->userStyle.size()), {0}};
    std::memcpy(out.data(), &head, offsetof(EXTLOGPEN, elpStyleEntry));
    if (!pen->userStyle.empty())
      std::memcpy(out.data() + offsetof(EXTLOGPEN, elpStyleEntry), pen->userStyle.data(), pen->userStyle.size() * sizeof(DWORD));
    return copy(out.data(), static_cast<int>(size));
  }
  return -1;
}

// Checks a packed DIB's header and finds where its pixels start (headerBytes). The length of the
// caller's memory is not known here, so that memory must hold the masks and colours the header
// announces. Each refusal sets the last error.
std::optional<DibFormat> ReadDibFormat(const BITMAPINFO* info, UINT usage) {
  auto refuse = [](DWORD error) -> std::optional<DibFormat> {
    SetLastError(error);
    return std::nullopt;
  };
  if (!info) return refuse(ERROR_INVALID_PARAMETER);
  if (usage == DIB_PAL_COLORS) return refuse(ERROR_NOT_SUPPORTED);
  if (usage != DIB_RGB_COLORS) return refuse(ERROR_INVALID_PARAMETER);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const DWORD size = h.biSize;
  // The size decides where the colours start, so only the known header lengths pass. The older
  // 12-byte core header has other field widths and is refused.
  if (size != 40 && size != 52 && size != 56 && size != 108 && size != 124) return refuse(ERROR_INVALID_PARAMETER);
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return refuse(ERROR_INVALID_PARAMETER);
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    return refuse(ERROR_INVALID_PARAMETER);
  // INT32_MIN is refused because the negation below would overflow.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1)
    return refuse(ERROR_INVALID_PARAMETER);
  DibFormat f;
  f.width = h.biWidth;
  f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  f.topDown = h.biHeight < 0;
  f.bpp = bpp;
  // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  if (static_cast<std::uint64_t>(f.width) * static_cast<std::uint64_t>(f.height) > raster::kMaxPixels)
    return refuse(ERROR_NOT_ENOUGH_MEMORY);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(info);
  std::size_t at = size;
  if (h.biCompression == BI_BITFIELDS) {
    // Masks follow a 40-byte header; larger headers hold them at offset 40.
    std::memcpy(f.masks, bytes + 40, 12);
    // A 40-byte header has its colours after the masks, at 52. In a longer header the masks are
    // part of its size, so a 108-byte one keeps its colours at 108.
    if (size == 40) at += 12;
    // A zero mask would leave a channel without bits. GetDrawObject also relies on a non-zero
    // first mask to report BI_BITFIELDS.
    if (!f.masks[0] || !f.masks[1] || !f.masks[2]) return refuse(ERROR_INVALID_PARAMETER);
  }
  if (bpp <= 8) {
    const std::uint32_t max = 1u << bpp;
    // A count of 0 means the full table. An 8-bit DIB with a 40-byte header then has 256 colours,
    // and its pixels start at 40 + 4 * 256 = 1064.
    std::uint32_t count = h.biClrUsed ? h.biClrUsed : max;
    if (count > max) return refuse(ERROR_INVALID_PARAMETER);
    for (std::uint32_t i = 0; i < count; ++i) {
      RGBQUAD q;
      std::memcpy(&q, bytes + at + 4 * i, 4);
      f.palette.push_back(RgbOf(q));
    }
    at += 4 * static_cast<std::size_t>(count);
  }
  f.headerBytes = at;
  return f;
}

std::unique_ptr<raster::Surface> SurfaceOf(const DibFormat& format) {
  auto s = raster::Surface::Make(format.width, format.height, format.bpp, format.topDown);
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (format.bpp <= 8) {
    s->palette = format.palette;
    // Gives an indexed surface at least one entry, black, when the format came without colours.
    if (s->palette.empty()) s->palette.push_back(0);
  }
  std::copy(std::begin(format.masks), std::end(format.masks), s->masks);
  return s;
}

}  // namespace qv::gdi

using qv::gdi::AddDrawObject;

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 || nBitCount == 0 || nBitCount > 32)
    return qv::gdi::Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
  if (static_cast<std::uint64_t>(nWidth) * static_cast<std::uint64_t>(nHeight) > qv::raster::kMaxPixels)
    return qv::gdi::Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
  // Initial bits are copied without conversion, so they must already be in one of the two depths a
  // surface is made with here. Without bits, any depth from 2 to 32 becomes a 32-bit surface.
  if (lpBits && nBitCount != 1 && nBitCount != 32) return qv::gdi::Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
  auto bitmap = std::make_shared<qv::gdi::Bitmap>();
  bitmap->surface = nBitCount == 1 ? qv::raster::Surface::MakeMono(nWidth, nHeight)
                                   : qv::raster::Surface::Make(nWidth, nHeight, 32);
  if (!bitmap->surface) return qv::gdi::Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
  if (lpBits) {
    // Device bitmap rows are padded to 2 bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(nWidth) * nBitCount + 15) / 16) * 2;
    const auto* src = static_cast<const std::uint8_t*>(lpBits);
    // Copied row by row because the surface's stride can differ from the 2-byte padding of the
    // source; the smaller of the two lengths keeps each copy inside its row.
    for (int y = 0; y < nHeight; ++y)
      std::memcpy(bitmap->surface->Row(y), src + rowBytes * static_cast<std::size_t>(y),
                  std::min<std::size_t>(rowBytes, bitmap->surface->stride));
  }
  return static_cast<HBITMAP>(AddDrawObject(bitmap));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return qv::gdi::Fail<HBRUSH__>(ERROR_INVALID_PARAMETER);
  // lbHatch changes meaning with the style: a hatch number, a bitmap handle or a pointer to a
  // packed DIB. In the DIB case the low word of lbColor is the colour usage. BS_NULL answers the
  // shared stock brush, so no table entry is made.
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), LOWORD(plbrush->lbColor));
    default: return qv::gdi::Fail<HBRUSH__>(ERROR_INVALID_PARAMETER);
  }
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(AddDrawObject(qv::gdi::SolidBrush(color, false)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return qv::gdi::Fail<HBRUSH__>(ERROR_INVALID_PARAMETER);
  auto brush = qv::gdi::SolidBrush(color, false);
  brush->log.lbStyle = BS_HATCHED;
  brush->log.lbHatch = static_cast<ULONG_PTR>(iHatch);
  return static_cast<HBRUSH>(AddDrawObject(brush));
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
  auto bitmap = qv::gdi::DrawObjectAs<qv::gdi::Bitmap>(hbm);
  if (!bitmap) return qv::gdi::Fail<HBRUSH__>(ERROR_INVALID_HANDLE);
  auto brush = std::make_shared<qv::gdi::Brush>();
  // The handle is kept just for GetDrawObject to report. The brush does not hold the bitmap
  // object, which can be deleted while the brush lives.
  brush->log = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(hbm)};
  // The brush keeps the pattern as it is now.
  brush->pattern = std::make_shared<const qv::raster::Surface>(*bitmap->surface);
  return static_cast<HBRUSH>(AddDrawObject(brush));
}

HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  auto format = qv::gdi::ReadDibFormat(static_cast<const BITMAPINFO*>(lpPackedDIB), iUsage);
  if (!format) return nullptr;
  auto surface = qv::gdi::SurfaceOf(*format);
  if (!surface) return nullptr;
  // Fills the whole surface in one copy, so the caller's memory must hold every row after the
  // header, masks and colours.
  std::memcpy(surface->bits.data(), static_cast<const std::uint8_t*>(lpPackedDIB) + format->headerBytes, surface->bits.size());
  auto brush = std::make_shared<qv::gdi::Brush>();
  brush->log = LOGBRUSH{BS_DIBPATTERNPT, iUsage, reinterpret_cast<ULONG_PTR>(lpPackedDIB)};
  brush->pattern = std::move(surface);
  return static_cast<HBRUSH>(AddDrawObject(brush));
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) return qv::gdi::Fail<HPEN__>(ERROR_INVALID_PARAMETER);
  // A negative width is taken as 0.
  return static_cast<HPEN>(AddDrawObject(qv::gdi::MakePen(iStyle, std::max(cWidth, 0), color, false)));
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  auto refuse = [](DWORD error) { return qv::gdi::Fail<HPEN__>(error); };
  const DWORD style = iPenStyle & PS_STYLE_MASK, type = iPenStyle & PS_TYPE_MASK;
  const DWORD known = PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK;
  if (!plbrush || (iPenStyle & ~known) || style > PS_ALTERNATE || (type != PS_COSMETIC && type != PS_GEOMETRIC) ||
      (iPenStyle & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (iPenStyle & PS_JOIN_MASK) > PS_JOIN_MITER)
    return refuse(ERROR_INVALID_PARAMETER);
  // A cosmetic pen must be one unit wide and solid, so the BS_NULL brush accepted further down can
  // come only with a geometric pen.
  if (type == PS_COSMETIC && (cWidth != 1 || plbrush->lbStyle != BS_SOLID)) return refuse(ERROR_INVALID_PARAMETER);
  if (type == PS_GEOMETRIC && (style == PS_ALTERNATE || cWidth > 0x7FFFFFF)) return refuse(ERROR_INVALID_PARAMETER);
  // PS_USERSTYLE needs 1 to 16 dash lengths and a pointer to them; with another style, either a
  // count or a pointer is refused.
  if (style == PS_USERSTYLE ? (cStyle == 0 || cStyle > 16 || !pstyle) : (cStyle != 0 || pstyle))
    return refuse(ERROR_INVALID_PARAMETER);
  if (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL) return refuse(ERROR_NOT_SUPPORTED);
  std::vector<DWORD> dashes;
  if (style == PS_USERSTYLE) {
    dashes.assign(pstyle, pstyle + cStyle);
    // Sixteen dashes of at most 65535 add up to 1048560, so the sum cannot wrap. Single zeros are
    // allowed, as in {0, 5}, but {0, 0} has no length and is refused.
    DWORD total = 0;
    for (DWORD d : dashes) {
      if (d > 0xFFFF) return refuse(ERROR_INVALID_PARAMETER);
      total += d;
    }
    if (total == 0) return refuse(ERROR_INVALID_PARAMETER);
  }
  // A null brush turns the pen's basic style into PS_NULL, while extended keeps the style asked
  // for, and that is what GetDrawObject reports.
  const int logStyle = plbrush->lbStyle == BS_NULL ? PS_NULL : static_cast<int>(style);
  auto pen = qv::gdi::MakePen(logStyle, static_cast<int>(cWidth), plbrush->lbColor, false);
  // Makes GetDrawObject answer an EXTLOGPEN with the dashes; other pens answer a LOGPEN.
  pen->ext = true;
  pen->extended = iPenStyle;
  pen->brushStyle = plbrush->lbStyle;
  pen->userStyle = std::move(dashes);
  return static_cast<HPEN>(AddDrawObject(pen));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return qv::gdi::Fail<HPEN__>(ERROR_INVALID_PARAMETER);
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

// An index out of range gives 0, which is also black, a colour the table holds. GetSysColorBrush
// tells the two apart by answering null.
DWORD GetSysColor(int nIndex) {
  return nIndex >= 0 && nIndex < qv::gdi::kSysColorCount ? qv::gdi::kSysColors[nIndex] : 0;
}

// The handle is computed, not created: calls with one index give the same brush, and
// DeleteDrawObject answers 1 for it but leaves it in place.
HBRUSH GetSysColorBrush(int nIndex) {
  if (nIndex < 0 || nIndex >= qv::gdi::kSysColorCount) return nullptr;
  return static_cast<HBRUSH>(qv::gdi::HandleOf(qv::gdi::StockValue(qv::gdi::HandleKind::kBrush, 0x100 + nIndex)));
}
