/*
 * Stamps a watermark, text or bitmap, onto a page through GDI calls on a caller's device context.
 * Both draw routines save the context, reset its mapping, work out the page size from a page
 * record, draw, then restore the context. A single stamp is shifted by offsets taken from the
 * device model's paper area and settings, while a repeated one is tiled with a placement escape
 * sent before each tile. Bitmap files are checked and rewritten as one memory block (40-byte
 * header, four-byte colour entries, pixels) with grey and density already applied, so drawing only
 * has to read that block.
 */
#include "ui/docevents/gdi_stamp_drawer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/clipping.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "ui/docevents/minigdi/device_units.h"

namespace Qvpf {
namespace {

// Offsets into the file are built from these sizes: the information header starts at byte 14 and
// its colour table directly after it, at 26 for a core header or 54 for the 40-byte one.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
// Bitmaps are read whole; a watermark file beyond this is not a watermark.
constexpr std::uint64_t kMaxFileBytes = 256u << 20;

// Common form of both header kinds. A core header fills only the first four fields, and the zeros
// left in the others mean uncompressed, image size to be computed, resolution unknown and a full
// colour table.
struct BitmapHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};

// Answers nullopt when the file cannot be opened, is over the bound or is read short; an empty
// file gives an empty vector. The share mode is 0, so the open also fails while another handle to
// the file is in use.
std::optional<std::vector<BYTE>> ReadWholeFile(std::u16string_view path) {
  // The view need not end in a zero, which CreateFileW requires, so the path is copied.
  const std::u16string name(path);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::vector<BYTE>> bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<std::uint64_t>(size.QuadPart) <= kMaxFileBytes) {
    // The bound of 2^28 bytes checked above also lets the size fit the DWORD that ReadFile takes.
    std::vector<BYTE> data(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (data.empty() ||
        (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) && read == data.size()))
      bytes = std::move(data);
  }
  CloseHandle(file);
  return bytes;
}

// Zero is refused too, so the stride and the colour count computed from the bit count are never
// those of a picture without pixels of its own.
bool ValidBitCount(std::uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Writes the fields one by one in little-endian order at fixed offsets; DrawBitmapWatermark reads
// them back from the same offsets, so the two must change together.
void StoreHeader(BYTE* at, const BitmapHeader& h) {
  qv::StoreLE<std::uint32_t>(at, kInfoHeaderSize);
  qv::StoreLE<std::int32_t>(at + 4, h.width);
  qv::StoreLE<std::int32_t>(at + 8, h.height);
  qv::StoreLE<std::uint16_t>(at + 12, h.planes);
  qv::StoreLE<std::uint16_t>(at + 14, h.bitCount);
  qv::StoreLE<std::uint32_t>(at + 16, h.compression);
  qv::StoreLE<std::uint32_t>(at + 20, h.sizeImage);
  qv::StoreLE<std::int32_t>(at + 24, h.xPelsPerMeter);
  qv::StoreLE<std::int32_t>(at + 28, h.yPelsPerMeter);
  qv::StoreLE<std::uint32_t>(at + 32, h.clrUsed);
  qv::StoreLE<std::uint32_t>(at + 36, h.clrImportant);
}

constexpr double kItalicSlant = 0.2679492;  // tangent of 15 degrees
// With the AND operation white bitmap pixels leave the page as it was, which is how a transparent
// watermark is drawn.
constexpr DWORD kSrcCopy = 0xCC0020;
constexpr DWORD kSrcAnd = 0x8800C6;
constexpr double kDefaultPelsPerMeter = 3780;

// The placement escape: two 32-bit integers in, nothing out.
int SendPlacement(HDC dc, long x, long y) {
  BYTE in[8];
  qv::StoreLE<std::int32_t>(in, static_cast<std::int32_t>(x));
  qv::StoreLE<std::int32_t>(in + 4, static_cast<std::int32_t>(y));
  return ExtEscape(dc, kEscapePlacement, sizeof in, reinterpret_cast<LPCSTR>(in), 0, nullptr);
}

// The page's size from the chosen rectangle; nullopt when it is not a finite size.
std::optional<std::pair<double, double>> PageSize(const PageStampInfo& page, bool single) {
  const std::array<float, 4>& r = single ? page.rect1 : page.rect2;
  // The absolute value accepts a rectangle whose edges are in reverse order; a NaN or infinite
  // edge is caught by the finite check below.
  const double w = std::fabs(static_cast<double>(r[2]) - r[0]);
  const double h = std::fabs(static_cast<double>(r[3]) - r[1]);
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return std::nullopt;
  return std::make_pair(w, h);
}

// Makes one unit one pixel and drops any clip region left by the caller. The window origin is not
// reset, so text layout reads it separately. Call it only after SaveDC, or the caller's state is
// lost.
void PrepareDc(HDC dc) {
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
}

// The whole text must be a number: "12.5" passes, while "12mm", an empty text and "1e999", which
// overflows to infinity, do not.
bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0 && std::isfinite(value);
}

// Blue, green, red as they sit in a table entry or a 24-bit pixel.
void MakeGrey(BYTE* bgr) {
  // The weights in GreyOf sum to 256, so a pixel that is already grey keeps its value.
  const BYTE g = GreyOf(bgr[2], bgr[1], bgr[0]);
  bgr[0] = bgr[1] = bgr[2] = g;
}

}  // namespace

// Moves a value towards white as density falls: 100 keeps it and 0 gives 255. A value of 55 at
// density 50 becomes 55 + 200 * 50 / 100 = 155. Densities outside 0 to 100 are clamped first,
// which keeps the result within a byte.
BYTE Lighten(BYTE value, int density) {
  density = std::clamp(density, 0, 100);
  return static_cast<BYTE>(value + (255 - value) * (100 - density) / 100);
}

// Weights of 85, 86 and 85 out of 256 give an even mean without a division: white stays 255, and
// pure red gives 255 * 85 >> 8 = 84.
BYTE GreyOf(BYTE red, BYTE green, BYTE blue) { return static_cast<BYTE>(((red + blue) * 85 + green * 86) >> 8); }

// Layout of the record: three 32-bit integers at 0, 4 and 8, then four floats from byte 12 and
// four more from byte 28, little-endian. The floats are rebuilt from their bits, so neither
// alignment nor the machine's byte order matters.
PageStampInfo PageStampInfo::FromBytes(std::span<const BYTE, kSize> bytes) {
  PageStampInfo info;
  info.sheet = qv::LoadLE<std::uint32_t>(bytes.data());
  info.page = qv::LoadLE<std::uint32_t>(bytes.data() + 4);
  info.headerFooter = qv::LoadLE<std::uint32_t>(bytes.data() + 8);
  for (std::size_t i = 0; i < 4; ++i) {
    info.rect1[i] = std::bit_cast<float>(qv::LoadLE<std::uint32_t>(bytes.data() + 12 + 4 * i));
    info.rect2[i] = std::bit_cast<float>(qv::LoadLE<std::uint32_t>(bytes.data() + 28 + 4 * i));
  }
  return info;
}

// Model and devmode may be null; GetOffsets then answers no offsets. The devmode is read at
// drawing time, so it has to stay valid until then.
CGdiStampDrawer::CGdiStampDrawer(IDeviceModelMgr* model, const DEVMODEW* devmode, bool headerFooter)
    : model_(model), devmode_(devmode), headerFooter_(headerFooter) {}

// Converts the horizontal and vertical settings into page units for the paper chosen in the
// devmode. A step that fails gives no offsets instead of an error, so the watermark is still
// drawn, only unshifted.
StampOffsets CGdiStampDrawer::GetOffsets(double pageWidth, double pageHeight) {
  StampOffsets none;
  if (headerFooter_ || !model_ || !devmode_) return none;
  // The private driver data follows the public part, so the size passed on covers both.
  const DWORD size = static_cast<DWORD>(devmode_->dmSize) + devmode_->dmDriverExtra;
  LPCSTR paper = nullptr;
  if (FAILED(model_->GetOptionFromDevmode(devmode_, size, "PaperSize", &paper)) || !paper || !*paper) return none;
  std::vector<std::string> area;
  if (FAILED(model_->GetOptionAttributeValues("PaperSize", paper, "ImageableArea", area)) || area.size() < 4)
    return none;
  double values[4];
  for (int i = 0; i < 4; ++i)
    if (!ParseNumber(area[i], values[i])) return none;
  // The area is bottom, top, right, left in micrometres from the paper's corner: its extent is what
  // the page's pixels span, so a setting in tenths of a millimetre lands that far on the paper.
  double horizontal = values[2] - values[3];
  double vertical = values[0] - values[1];
  LPCSTR orientation = nullptr;
  if (FAILED(model_->GetOptionFromDevmode(devmode_, size, "Orientation", &orientation)) || !orientation) return none;
  // The imageable area is given for the upright paper; on a landscape page the width runs along
  // its vertical extent.
  if (std::string_view(orientation) == "Landscape") std::swap(horizontal, vertical);
  // Micrometres become tenths of a millimetre, the unit of the two settings.
  horizontal /= 100;
  vertical /= 100;
  LONG h = 0;
  LONG v = 0;
  if (FAILED(model_->GetCurrentOptionValue("wmHorizontal", &h)) ||
      FAILED(model_->GetCurrentOptionValue("wmVertical", &v)))
    return none;
  // An area without extent would divide by zero: no offsets.
  if (!(horizontal > 0) || !(vertical > 0)) return none;
  // The share of the area becomes the same share of the page: a setting of 100 over an extent of
  // 2000 on a page 800 wide gives 100 * 800 / 2000 = 40.
  return {h * pageWidth / horizontal, pageHeight * v / vertical};
}

// Measures the text, builds a box around it, lets the layout place one or many copies, then draws
// text and border for each. Answers false when the page has no size, the font cannot be made or
// there are too many tiles.
bool CGdiStampDrawer::DrawTextWatermark(HDC dc, const PageStampInfo& page, int position, const LOGFONTW& font,
                                        std::u16string_view text, COLORREF color, BorderType border, bool single) {
  // From here each exit must pass through RestoreDC, which also undoes the colour, alignment and
  // raster settings made below.
  const int saved = SaveDC(dc);
  PrepareDc(dc);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetBkMode(dc, TRANSPARENT);
  // A page record without a finite positive size has nowhere to place the text: nothing is drawn.
  const auto size = PageSize(page, single);
  // Tying the font to a valid size lets one test cover both failures, and nothing has to be
  // deleted on that path.
  HFONT created = size ? CreateFontIndirectW(&font) : nullptr;
  if (!created) {
    RestoreDC(dc, saved);
    return false;
  }
  HGDIOBJ oldFont = SelectObject(dc, created);
  const std::u16string drawn(text);
  RECT measured{0, 0, 0, 0};
  // DT_CALCRECT only measures; nothing is drawn yet.
  DrawTextW(dc, drawn.c_str(), static_cast<int>(drawn.size()), &measured, DT_CALCRECT | DT_NOCLIP);
  double w = measured.right - measured.left;
  const double h = measured.bottom - measured.top;
  // Slanted letters lean out past the measured width: a height of 100 adds about 26.8.
  if (font.lfItalic) w += h * kItalicSlant;

  POINT window{0, 0};
  GetWindowOrgEx(dc, &window);
  const StampBox box = MakeStampBox(w, h, border, font.lfHeight, font.lfWeight);
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HGDIOBJ oldPen = nullptr;
  HGDIOBJ oldBrush = nullptr;
  if (border != BorderType::kNone) {
    pen = CreatePen(PS_SOLID, static_cast<int>(box.pen), color);
    // The border is drawn after the text, so its inside must stay hollow or it would paint over
    // the letters.
    const LOGBRUSH hollow{BS_HOLLOW, 0, 0};
    brush = CreateBrushIndirect(&hollow);
    if (pen) oldPen = SelectObject(dc, pen);
    if (brush) oldBrush = SelectObject(dc, brush);
  }
  // Escapement is in tenths of a degree and is rounded to whole degrees with halves going up: 455
  // gives 46, and -455 gives -45.
  const int angle = static_cast<int>(std::trunc(font.lfEscapement / 10.0 + 0.5));
  StampOffsets offsets;
  // Tiles cover the page from the layout alone, so the user's offsets apply only to a single
  // position.
  if (position != kRepeatOverPage) offsets = GetOffsets(size->first, size->second);
  const StampLayout layout = MakeStampLayout(box, border == BorderType::kCircle, angle, position, size->first,
                                             size->second, offsets.dx, offsets.dy, window.x, window.y);
  SetROP2(dc, R2_COPYPEN);
  SetTextColor(dc, color);
  // The first item's text origin is the reference from which the placement shifts below are taken.
  const StampPoint first = layout.Map(box.textX, box.textY, 0);
  // A tiny text over a huge page record would tile millions of items: past the bound nothing is
  // drawn and the page is not stamped, as for bitmaps.
  const bool withinBound = layout.itemCount <= kMaxStampTiles;
  for (std::uint32_t i = 0; withinBound && i < layout.itemCount; ++i) {
    // The same point of the box is mapped for each item, so the copies differ only by the layout's
    // index.
    const StampPoint origin = layout.Map(box.textX, box.textY, i);
    long sx = 0;
    long sy = 0;
    // The escape carries each tile's distance from the first, and the coordinates are reduced by
    // the same amount. With the first text at x 30 and this one at 230, the shift is 200 and the
    // text is again drawn at 30. The first tile's shift is 0.
    if (position == kRepeatOverPage) {
      sx = ToGdiCoordinate(origin.x - first.x);
      sy = ToGdiCoordinate(origin.y - first.y);
      SendPlacement(dc, sx, sy);
    } else if (!single) {
      // Here the escape carries the whole position, so the text itself is drawn at the origin. A
      // single page that is not tiled gets no escape and keeps absolute coordinates.
      sx = ToGdiCoordinate(first.x);
      sy = ToGdiCoordinate(first.y);
      SendPlacement(dc, sx, sy);
    }
    TextOutW(dc, ToGdiCoordinate(origin.x - sx), ToGdiCoordinate(origin.y - sy), drawn.c_str(),
             static_cast<int>(drawn.size()));
    // A pen is centred on its line, so the border is moved in by half its thickness to stay inside
    // the box: a pen of 4 on a width of 100 runs from 2 to 98.
    const double p = box.pen / 2;
    if (border == BorderType::kSquare) {
      const double corners[4][2] = {{p, p}, {box.width - p, p}, {box.width - p, box.height - p}, {p, box.height - p}};
      POINT points[4];
      for (int c = 0; c < 4; ++c) {
        // Each corner goes through the layout, so the frame turns with the text; the shift is then
        // removed as it was for the text.
        const StampPoint at = layout.Map(corners[c][0], corners[c][1], i);
        points[c] = POINT{ToGdiCoordinate(std::trunc(at.x) - sx), ToGdiCoordinate(std::trunc(at.y) - sy)};
      }
      Polygon(dc, points, 4);
    } else if (border == BorderType::kCircle) {
      // Only the centre is mapped; the half extents are applied around it without turning, as a
      // circle looks the same at any angle.
      const StampPoint centre = layout.Map(box.width / 2, box.height / 2, i);
      auto edge = [](double v, long shift) { return ToGdiCoordinate(std::trunc(v + 0.5) - shift); };
      Ellipse(dc, edge(centre.x - box.width / 2 + p, sx), edge(centre.y - box.height / 2 + p, sy),
              edge(centre.x + box.width / 2 - p, sx), edge(centre.y + box.height / 2 - p, sy));
    }
  }
  // GDI objects must not be deleted while selected, so the old ones go back first. An old pen or
  // brush is null when none was selected.
  SelectObject(dc, oldFont);
  if (oldBrush) SelectObject(dc, oldBrush);
  if (oldPen) SelectObject(dc, oldPen);
  DeleteObject(created);
  if (brush) DeleteObject(brush);
  if (pen) DeleteObject(pen);
  RestoreDC(dc, saved);
  return withinBound;
}

// Scales the bitmap to its physical size at the given resolution, then draws it once at a position
// or tiles it. A file that cannot be loaded, or a size under one pixel, draws nothing and still
// answers true; a page without a size, too many tiles or a refused call answers false.
bool CGdiStampDrawer::DrawBitmapWatermark(HDC dc, const PageStampInfo& page, int resolution, int position,
                                          std::u16string_view path, bool transparent, int scale, bool single, bool grey,
                                          int density) {
  const int saved = SaveDC(dc);
  PrepareDc(dc);
  const auto size = PageSize(page, single);
  if (!size) {
    RestoreDC(dc, saved);
    return false;
  }
  // The block belongs to this method until GlobalFree below, so nothing in between may return
  // early.
  HGLOBAL block = LoadBitmapFile(path, grey, density);
  if (!block) {
    RestoreDC(dc, saved);
    return true;
  }
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
  const std::int32_t bitmapWidth = qv::LoadLE<std::int32_t>(bytes + 4);
  // The sign only tells the row order. LoadBitmapFile refuses INT32_MIN, the one height whose
  // absolute value does not fit.
  const std::int32_t bitmapHeight = std::abs(qv::LoadLE<std::int32_t>(bytes + 8));
  double xPels = qv::LoadLE<std::int32_t>(bytes + 24);
  double yPels = qv::LoadLE<std::int32_t>(bytes + 28);
  if (xPels <= 0) xPels = kDefaultPelsPerMeter;
  if (yPels <= 0) yPels = kDefaultPelsPerMeter;
  const std::uint32_t colours = qv::LoadLE<std::uint32_t>(bytes + 32);
  // Scale is a percentage; pixels per metre and 25.4 mm per inch turn the bitmap into device
  // pixels. For 378 pixels at 3780 per metre, scale 100 and resolution 600, this is 226800000 /
  // 96012, cut to 2362.
  const double width = std::trunc(10.0 * bitmapWidth * scale * resolution / (xPels * 25.4));
  const double height = std::trunc(10.0 * bitmapHeight * scale * resolution / (yPels * 25.4));
  bool result = true;
  // A size beyond the int range of StretchDIBits is no size either.
  if (width >= 1 && height >= 1 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
    const DWORD rop = transparent ? kSrcAnd : kSrcCopy;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
    // The pixels follow the 40-byte header and its four-byte colour entries, as LoadBitmapFile
    // lays them out.
    const BYTE* bits = bytes + 40 + 4 * colours;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const auto [pageWidth, pageHeight] = *size;
    if (position != kRepeatOverPage) {
      const StampOffsets offsets = GetOffsets(pageWidth, pageHeight);
      // The position packs the column in its second byte and the row in its lowest: 0x0203 is the
      // middle column and the last row. Values other than 2 and 3 mean the left or top edge.
      const int column = (position >> 8) & 0xFF;
      const int row = position & 0xFF;
      double x = std::trunc(offsets.dx + 0.5);
      if (column == 2) x += std::trunc((pageWidth - w) / 2);
      if (column == 3) x += std::trunc(pageWidth - w);
      double y = row == 2 ? std::trunc((pageHeight - h) / 2) : row == 3 ? std::trunc(pageHeight - h) : 0;
      // A positive vertical offset moves the bitmap up. On a page 1000 high, a bitmap 200 high in
      // the middle row starts at 400, and an offset of 50 brings it to 350.
      y -= std::trunc(offsets.dy + 0.5);
      // A bitmap the DC refuses (a compression it cannot draw) is a drawing failure.
      result = StretchDIBits(dc, ToGdiCoordinate(x), ToGdiCoordinate(y), w, h, 0, 0, bitmapWidth, bitmapHeight, bits,
                             info, DIB_RGB_COLORS, rop) > 0;
    } else {
      // Rounding up covers the far edges with tiles that run over: a page 1000 wide and tiles 300
      // wide need 4 columns.
      const double columns = std::ceil(pageWidth / w);
      const double rows = std::ceil(pageHeight / h);
      // Tiles beyond 16 bits a side come only from a page record that is no page, and a tiny bitmap would be
      // millions of escapes and blits a page: past the bound nothing is tiled and the page is not stamped.
      if (columns > 0xFFFF || rows > 0xFFFF || columns * rows > kMaxStampTiles) result = false;
      // The inner break leaves only one loop; the result in this condition ends the outer one
      // after a failure.
      for (double i = 0; result && i < columns; ++i) {
        for (double j = 0; j < rows; ++j) {
          // The tile's corner travels in the escape, so the bitmap itself is drawn at 0, 0.
          if (SendPlacement(dc, static_cast<long>(w * i), static_cast<long>(h * j)) < 1) {
            result = false;
            break;
          }
          if (StretchDIBits(dc, 0, 0, w, h, 0, 0, bitmapWidth, bitmapHeight, bits, info, DIB_RGB_COLORS, rop) <= 0) {
            result = false;
            break;
          }
        }
      }
    }
  }
  GlobalUnlock(block);
  GlobalFree(block);
  RestoreDC(dc, saved);
  return result;
}

// Answers a movable block that the caller must free with GlobalFree, or null for a file that is
// refused. Sizes and offsets are checked against the file before the copy, so callers can read the
// header and bits without checking again.
HGLOBAL CGdiStampDrawer::LoadBitmapFile(std::u16string_view path, bool grey, int density) {
  const std::optional<std::vector<BYTE>> file = ReadWholeFile(path);
  // The header's own size sits right after the file header, so at least 18 bytes are needed before
  // it can be read.
  if (!file || file->size() < kFileHeaderSize + 4) return nullptr;
  const BYTE* data = file->data();
  const std::size_t fileSize = file->size();
  if (qv::LoadLE<std::uint16_t>(data) != kSignature) return nullptr;
  const std::uint32_t bitsOffset = qv::LoadLE<std::uint32_t>(data + 10);
  const std::uint32_t headerSize = qv::LoadLE<std::uint32_t>(data + kFileHeaderSize);
  // Longer information headers, such as the 108-byte and 124-byte ones, are refused.
  if (headerSize != kInfoHeaderSize && headerSize != kCoreHeaderSize) return nullptr;
  if (fileSize < kFileHeaderSize + headerSize) return nullptr;
  const BYTE* at = data + kFileHeaderSize;

  BitmapHeader h;
  // Core headers hold unsigned 16-bit sizes, so the height is never negative here.
  if (headerSize == kCoreHeaderSize) {
    h.width = qv::LoadLE<std::uint16_t>(at + 4);
    h.height = qv::LoadLE<std::uint16_t>(at + 6);
    h.planes = qv::LoadLE<std::uint16_t>(at + 8);
    h.bitCount = qv::LoadLE<std::uint16_t>(at + 10);
  } else {
    h.width = qv::LoadLE<std::int32_t>(at + 4);
    h.height = qv::LoadLE<std::int32_t>(at + 8);
    h.planes = qv::LoadLE<std::uint16_t>(at + 12);
    h.bitCount = qv::LoadLE<std::uint16_t>(at + 14);
    h.compression = qv::LoadLE<std::uint32_t>(at + 16);
    h.sizeImage = qv::LoadLE<std::uint32_t>(at + 20);
    h.xPelsPerMeter = qv::LoadLE<std::int32_t>(at + 24);
    h.yPelsPerMeter = qv::LoadLE<std::int32_t>(at + 28);
    h.clrUsed = qv::LoadLE<std::uint32_t>(at + 32);
    h.clrImportant = qv::LoadLE<std::uint32_t>(at + 36);
  }
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN || !ValidBitCount(h.bitCount)) return nullptr;
  if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4) return nullptr;

  // The height is widened before it is negated, and the stride below is also computed in 64 bits;
  // even the largest width and height cannot wrap their product.
  const std::uint64_t rows = static_cast<std::uint64_t>(h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height);
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which take 4 words or 16
  // bytes.
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(h.bitCount) * static_cast<std::uint32_t>(h.width) + 31) / 32 * 4;
  const std::uint64_t computed = stride * rows;
  std::uint64_t imageSize = computed;
  // For uncompressed pixels a stated size below the computed one is refused, and a larger one is
  // replaced by the computed size. Run-length data has no size that follows from the dimensions,
  // so the stated one is taken; if it is 0, the uncompressed size is used.
  if (h.compression == kRgb) {
    if (h.sizeImage != 0 && h.sizeImage < computed) return nullptr;
  } else if (h.sizeImage != 0) {
    imageSize = h.sizeImage;
  }
  // The file is at most 2^28 bytes, so passing this test also makes the cast to 32 bits below
  // lossless.
  if (imageSize > fileSize) return nullptr;
  h.sizeImage = static_cast<std::uint32_t>(imageSize);

  const std::uint32_t maxColours = h.bitCount <= 8 ? (1u << h.bitCount) : 256u;
  // Zero stands for a full table at 8 bits or fewer: 4 bits give 16 entries. Deeper bitmaps keep 0
  // and may carry up to 256 entries.
  if (h.clrUsed == 0 && h.bitCount <= 8) h.clrUsed = 1u << h.bitCount;
  if (h.clrUsed > maxColours) return nullptr;
  const std::size_t colours = h.clrUsed;
  // Core tables hold three bytes per colour; the block always gets four.
  const std::size_t entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
  const std::size_t tableAt = kFileHeaderSize + headerSize;
  if (tableAt + colours * entrySize > fileSize) return nullptr;
  const std::uint64_t bitsAt = bitsOffset != 0 ? bitsOffset : tableAt + colours * entrySize;
  // The offset is tested first, since the subtraction would wrap around if it lay past the end.
  if (bitsAt > fileSize || fileSize - bitsAt < imageSize) return nullptr;

  const std::size_t tableBytes = 4 * colours;
  const std::size_t total = kInfoHeaderSize + tableBytes + static_cast<std::size_t>(imageSize);
  // GHND zeroes the block, which supplies the fourth byte of each colour entry; only three are
  // copied below.
  HGLOBAL block = GlobalAlloc(GHND, total);
  if (!block) return nullptr;
  BYTE* out = static_cast<BYTE*>(GlobalLock(block));
  if (!out) {
    GlobalFree(block);
    return nullptr;
  }
  StoreHeader(out, h);
  BYTE* table = out + kInfoHeaderSize;
  for (std::size_t i = 0; i < colours; ++i) {
    BYTE* entry = table + 4 * i;
    std::memcpy(entry, data + tableAt + i * entrySize, 3);
    // Table colours are made grey first and then lightened.
    if (grey && !(entry[0] == entry[1] && entry[1] == entry[2])) MakeGrey(entry);
    for (int c = 0; c < 3; ++c) entry[c] = Lighten(entry[c], density);
  }
  BYTE* bits = table + tableBytes;
  std::memcpy(bits, data + bitsAt, static_cast<std::size_t>(imageSize));
  // Bitmaps with a table were changed through it, and their indices must stay as they are; 24-bit
  // pixels without one are changed in place.
  if (colours == 0 && h.bitCount == 24 && h.compression == kRgb) {
    const std::size_t width = static_cast<std::size_t>(h.width);
    for (std::uint64_t row = 0; row < rows; ++row) {
      // Stepping by the stride skips the padding at the end of each row. The image size equals
      // stride times rows for uncompressed data, so the loop stays within the copied bits.
      BYTE* pixel = bits + row * stride;
      for (std::size_t x = 0; x < width; ++x, pixel += 3) {
        if (density != 100)
          for (int c = 0; c < 3; ++c) pixel[c] = Lighten(pixel[c], density);
        if (grey) MakeGrey(pixel);
      }
    }
  }
  // The lock is released before the handle is passed on; the caller locks the block again to read
  // it.
  GlobalUnlock(block);
  return block;
}

}  // namespace Qvpf
