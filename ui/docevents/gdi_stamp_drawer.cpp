#include "ui/docevents/gdi_stamp_drawer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"

namespace Qvpf {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
// Bitmaps are read whole; a watermark file beyond this is not a watermark.
constexpr std::uint64_t kMaxFileBytes = 256u << 20;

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

std::optional<std::vector<BYTE>> ReadWholeFile(std::u16string_view path) {
  const std::u16string name(path);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::vector<BYTE>> bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<std::uint64_t>(size.QuadPart) <= kMaxFileBytes) {
    std::vector<BYTE> data(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (data.empty() || (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
                         read == data.size()))
      bytes = std::move(data);
  }
  CloseHandle(file);
  return bytes;
}

bool ValidBitCount(std::uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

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

// Blue, green, red as they sit in a table entry or a 24-bit pixel.
void MakeGrey(BYTE* bgr) {
  const BYTE g = GreyOf(bgr[2], bgr[1], bgr[0]);
  bgr[0] = bgr[1] = bgr[2] = g;
}

}  // namespace

BYTE Lighten(BYTE value, int density) {
  density = std::clamp(density, 0, 100);
  return static_cast<BYTE>(value + (255 - value) * (100 - density) / 100);
}

BYTE GreyOf(BYTE red, BYTE green, BYTE blue) {
  return static_cast<BYTE>(((red + blue) * 85 + green * 86) >> 8);
}

CGdiStampDrawer::CGdiStampDrawer(IDeviceModelMgr* model, const DEVMODEW* devmode, bool headerFooter)
    : model_(model), devmode_(devmode), headerFooter_(headerFooter) {}

HGLOBAL CGdiStampDrawer::LoadBitmapFile(std::u16string_view path, bool grey, int density) {
  const std::optional<std::vector<BYTE>> file = ReadWholeFile(path);
  if (!file || file->size() < kFileHeaderSize + 4) return nullptr;
  const BYTE* data = file->data();
  const std::size_t fileSize = file->size();
  if (qv::LoadLE<std::uint16_t>(data) != kSignature) return nullptr;
  const std::uint32_t bitsOffset = qv::LoadLE<std::uint32_t>(data + 10);
  const std::uint32_t headerSize = qv::LoadLE<std::uint32_t>(data + kFileHeaderSize);
  if (headerSize != kInfoHeaderSize && headerSize != kCoreHeaderSize) return nullptr;
  if (fileSize < kFileHeaderSize + headerSize) return nullptr;
  const BYTE* at = data + kFileHeaderSize;

  BitmapHeader h;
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

  const std::uint64_t rows = static_cast<std::uint64_t>(h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height);
  const std::uint64_t stride = (static_cast<std::uint64_t>(h.bitCount) * static_cast<std::uint32_t>(h.width) + 31) / 32 * 4;
  const std::uint64_t computed = stride * rows;
  std::uint64_t imageSize = computed;
  if (h.compression == kRgb) {
    if (h.sizeImage != 0 && h.sizeImage < computed) return nullptr;
  } else if (h.sizeImage != 0) {
    imageSize = h.sizeImage;
  }
  if (imageSize > fileSize) return nullptr;
  h.sizeImage = static_cast<std::uint32_t>(imageSize);

  const std::uint32_t maxColours = h.bitCount <= 8 ? (1u << h.bitCount) : 256u;
  if (h.clrUsed == 0 && h.bitCount <= 8) h.clrUsed = 1u << h.bitCount;
  if (h.clrUsed > maxColours) return nullptr;
  const std::size_t colours = h.clrUsed;
  const std::size_t entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
  const std::size_t tableAt = kFileHeaderSize + headerSize;
  if (tableAt + colours * entrySize > fileSize) return nullptr;
  const std::uint64_t bitsAt = bitsOffset != 0 ? bitsOffset : tableAt + colours * entrySize;
  if (bitsAt > fileSize || fileSize - bitsAt < imageSize) return nullptr;

  const std::size_t tableBytes = 4 * colours;
  const std::size_t total = kInfoHeaderSize + tableBytes + static_cast<std::size_t>(imageSize);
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
    if (grey && !(entry[0] == entry[1] && entry[1] == entry[2])) MakeGrey(entry);
    for (int c = 0; c < 3; ++c) entry[c] = Lighten(entry[c], density);
  }
  BYTE* bits = table + tableBytes;
  std::memcpy(bits, data + bitsAt, static_cast<std::size_t>(imageSize));
  if (colours == 0 && h.bitCount == 24 && h.compression == kRgb) {
    const std::size_t width = static_cast<std::size_t>(h.width);
    for (std::uint64_t row = 0; row < rows; ++row) {
      BYTE* pixel = bits + row * stride;
      for (std::size_t x = 0; x < width; ++x, pixel += 3) {
        if (density != 100)
          for (int c = 0; c < 3; ++c) pixel[c] = Lighten(pixel[c], density);
        if (grey) MakeGrey(pixel);
      }
    }
  }
  GlobalUnlock(block);
  return block;
}

}  // namespace Qvpf
