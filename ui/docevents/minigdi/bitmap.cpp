/*
 * Loads a bitmap file and keeps a 24-bit copy of it that can be lightened, greyed and shrunk
 * before drawing. Load first checks the file with ReadHeader, then has LoadImageW open it again by
 * name, and last lets ExtractDIB convert the picture, which needs the size and colour table
 * ReadHeader stored. The later steps work on `dib_` alone and do nothing while it is empty. GetDIB
 * lends pointers into that same buffer, so changes to the picture belong before it is called.
 */
#include "ui/docevents/minigdi/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/palettes.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/kernel/res_reader.h"

namespace Qvpf {

namespace {

// Reads exactly `length` bytes; false on a short file.
bool ReadExactly(HANDLE file, void* buffer, DWORD length) {
  DWORD read = 0;
  // ReadFile also succeeds at the end of the file with fewer bytes, so the count has to be
  // compared.
  return ReadFile(file, buffer, length, &read, nullptr) && read == length;
}

// Closes the handle on each way out of ReadHeader, its many early returns included.
struct FileCloser {
  HANDLE file;
  ~FileCloser() { CloseHandle(file); }
};

}  // namespace

CBitmap::CBitmap(std::u16string fileName) : fileName_(std::move(fileName)) {}

// Copying is deleted, so this object is the only CBitmap that frees the handle.
CBitmap::~CBitmap() {
  if (bitmap_) DeleteObject(bitmap_);
}

// The members are set once the header has passed, but before the colour table is read: a file
// refused for its table leaves its size behind while Load still answers false.
bool CBitmap::ReadHeader() {
  HANDLE file = CreateFileW(fileName_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return false;
  FileCloser closer{file};
  BYTE fileHeader[14];
  WORD magic = 0;
  // "B" is 0x42 and "M" 0x4D, which make 0x4D42 as a little-endian word.
  if (!ReadExactly(file, fileHeader, sizeof fileHeader) || !qv::ResReader(fileHeader).Word(magic) || magic != 0x4D42)
    return false;
  BYTE info[40];
  if (!ReadExactly(file, info, sizeof info)) return false;
  qv::ResReader fields(info);
  DWORD size = 0, compression = 0, image = 0, colorsUsed = 0;
  LONG width = 0, height = 0, xPels = 0, yPels = 0;
  WORD planes = 0, bitCount = 0;
  if (!(fields.Dword(size) && fields.Long(width) && fields.Long(height) && fields.Word(planes) &&
        fields.Word(bitCount) && fields.Dword(compression) && fields.Dword(image) && fields.Long(xPels) &&
        fields.Long(yPels) && fields.Dword(colorsUsed)))
    return false;
  if (size != 40 && size != 108 && size != 124) return false;
  // Refused rather than read as garbage or made into a copy no memory holds.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  // Multiplied in 64 bits, where no two 32-bit sizes overflow: 16384 x 16384 is just allowed, one
  // column more is not. std::abs is defined here because INT32_MIN was turned away above.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(std::abs(height)) > kMaxPixels) return false;
  if (bitCount == 0) return false;
  // The colour table follows the whole header, so the 68 or 84 further bytes of the longer ones
  // must be read past first.
  if (size > 40) {
    std::vector<BYTE> rest(size - 40);
    if (!ReadExactly(file, rest.data(), static_cast<DWORD>(rest.size()))) return false;
  }
  width_ = width;
  height_ = height;
  // 3780 pixels per metre is about 96 per inch (96 / 0.0254 = 3779.5); it replaces a resolution
  // the file leaves at 0.
  xPels_ = xPels ? xPels : 3780;
  yPels_ = yPels ? yPels : 3780;
  palette_.clear();
  if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
    const DWORD most = DWORD{1} << bitCount;
    // The file comes from a setting anyone may change: a table longer than the bits can index is no bitmap.
    if (colorsUsed > most) return false;
    // An 8-bit file that gives 0 has 256 entries (1024 bytes); one that gives 16 has 64 bytes to
    // read.
    const DWORD count = colorsUsed ? colorsUsed : most;
    std::vector<BYTE> table(4 * static_cast<std::size_t>(count));
    if (!ReadExactly(file, table.data(), static_cast<DWORD>(table.size()))) return false;
    for (DWORD i = 0; i < count; ++i)
      palette_.push_back(RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], table[4 * i + 3]});
  }
  return true;
}

// Once loaded, further calls answer true without touching the file; after a failure the next call
// reads it anew.
bool CBitmap::Load() {
  if (loaded_) return true;
  // A bitmap of no drawing (another thread's, a refused drawing's) loads nothing.
  if (!JoinedDrawing() || !ReadHeader()) return false;
  if (!bitmap_) {
    bitmap_ = static_cast<HBITMAP>(
        LoadImageW(nullptr, fileName_.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    if (!bitmap_) return false;
  }
  // Loaded once the picture is; without its 24-bit copy (the drawing has ended) GetDIB answers false.
  loaded_ = true;
  if (HDC hdc = DrawingDC()) ExtractDIB(hdc);
  return true;
}

// Builds the copy in a local buffer and moves it into `dib_` only when every row has arrived, so a
// failure leaves the old one as it was.
bool CBitmap::ExtractDIB(HDC hdc) {
  if (!bitmap_) return false;
  HPALETTE palette = nullptr, oldPalette = nullptr;
  if (!palette_.empty()) {
    // LOGPALETTE already contains one entry, so this is one more than needed. At most 256 entries
    // come from ReadHeader, which fits the WORD count.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + palette_.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(palette_.size());
    for (std::size_t i = 0; i < palette_.size(); ++i)
      logical->palPalEntry[i] = PALETTEENTRY{palette_[i].rgbRed, palette_[i].rgbGreen, palette_[i].rgbBlue, 0};
    palette = CreatePalette(logical);
    if (palette) {
      oldPalette = SelectPalette(hdc, palette, FALSE);
      RealizePalette(hdc);
    }
  }
  const LONG height = std::abs(height_);
  BITMAPINFO info{};
  // The positive height asks for bottom-up rows, so a top-down file ends up in the same layout as
  // any other.
  info.bmiHeader = BITMAPINFOHEADER{40, width_, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // With no buffer the call only fills in the header, here for biSizeImage. If that stays 0 the
  // size is computed: a row 5 pixels wide takes 16 bytes.
  GetDIBits(hdc, bitmap_, 0, static_cast<UINT>(height), nullptr, &info, DIB_RGB_COLORS);
  std::size_t image = info.bmiHeader.biSizeImage;
  if (image == 0) image = Stride(width_) * static_cast<std::size_t>(height);
  std::vector<BYTE> copy(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) + image);
  BITMAPINFOHEADER header{40, width_, height, 1, 24, BI_RGB, static_cast<DWORD>(image), 0, 0, 0, 0};
  std::memcpy(copy.data(), &header, sizeof header);
  BITMAPINFO request{};
  request.bmiHeader = header;
  const int rows = GetDIBits(hdc, bitmap_, 0, static_cast<UINT>(height), copy.data() + sizeof header + sizeof(RGBQUAD),
                             &request, DIB_RGB_COLORS);
  // The old palette goes back first, because one still selected into a context must not be
  // deleted.
  if (palette) {
    SelectPalette(hdc, oldPalette, FALSE);
    DeleteObject(palette);
  }
  if (rows < height) return false;
  dib_ = std::move(copy);
  return true;
}

// Either argument may be null. The pointers stay good until Resample replaces the buffer or the
// bitmap is destroyed.
bool CBitmap::GetDIB(const BITMAPINFOHEADER** header, const BYTE** pixels) const {
  if (!loaded_ || dib_.empty()) return false;
  if (header) *header = reinterpret_cast<const BITMAPINFOHEADER*>(dib_.data());
  if (pixels) *pixels = dib_.data() + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD);
  return true;
}

void CBitmap::ApplyDensity(int percent) {
  if (dib_.empty()) return;
  // A density out of 0-100 would wrap the bytes round.
  percent = std::clamp(percent, 0, 100);
  const BITMAPINFOHEADER& h = *Header();
  for (LONG y = 0; y < h.biHeight; ++y) {
    BYTE* row = Pixels() + Stride(h.biWidth) * static_cast<std::size_t>(y);
    // Moves each byte toward white: at 50 percent, 100 becomes 100 + 155 x 50 / 100 = 177. Row
    // padding is left alone.
    for (std::size_t k = 0; k < 3 * static_cast<std::size_t>(h.biWidth); ++k)
      row[k] = static_cast<BYTE>(row[k] + (255 - row[k]) * (100 - percent) / 100);
  }
}

void CBitmap::MakeGrey() {
  if (dib_.empty()) return;
  const BITMAPINFOHEADER& h = *Header();
  for (LONG y = 0; y < h.biHeight; ++y) {
    BYTE* p = Pixels() + Stride(h.biWidth) * static_cast<std::size_t>(y);
    for (LONG x = 0; x < h.biWidth; ++x, p += 3) {
      // p[2] is red and p[0] blue: red 200, green 100, blue 55 give 125.5, stored as 125.
      const auto grey = static_cast<BYTE>(std::floor(0.3 * p[2] + 0.6 * p[1] + 0.1 * p[0]));
      p[0] = p[1] = p[2] = grey;
    }
  }
}

void CBitmap::Resample(double factor) {
  if (dib_.empty()) return;
  if (!std::isfinite(factor) || factor > 1 || factor <= 0) factor = 1;
  const BITMAPINFOHEADER old = *Header();
  // Rounds half up and never below 1: 5 rows at 0.5 become 3, and 3 rows at 0.1 still leave 1.
  const auto newSize = [&](LONG size) { return std::max<LONG>(1, static_cast<LONG>(std::floor(size * factor + 0.5))); };
  const LONG width = newSize(old.biWidth), height = newSize(old.biHeight);
  const std::size_t image = Stride(width) * static_cast<std::size_t>(height);
  std::vector<BYTE> copy(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) + image);
  BYTE* to = copy.data() + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD);
  const BYTE* from = Pixels();
  for (LONG j = 0; j < height; ++j) {
    // The nearest source row: at 0.5, target row 1 takes source row 2. The check below keeps the
    // copy from reading past the last row.
    const auto sy = static_cast<LONG>(std::floor(j / factor + 0.5));
    if (sy >= old.biHeight) break;
    for (LONG i = 0; i < width; ++i) {
      const auto sx = static_cast<LONG>(std::floor(i / factor + 0.5));
      if (sx >= old.biWidth) break;
      std::memcpy(to + Stride(width) * j + 3 * static_cast<std::size_t>(i),
                  from + Stride(old.biWidth) * sy + 3 * static_cast<std::size_t>(sx), 3);
    }
  }
  BITMAPINFOHEADER header = old;
  header.biWidth = width;
  header.biHeight = height;
  header.biSizeImage = static_cast<DWORD>(image);
  std::memcpy(copy.data(), &header, sizeof header);
  // Replaced last, as `from` points into the old buffer. GetWidth and GetHeight go on giving the
  // file's size; only the header in the copy has the new one.
  dib_ = std::move(copy);
}

}  // namespace Qvpf
