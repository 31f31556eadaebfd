/*
 * Converts between 0x00RRGGBB values and the packed bytes of a surface. Make checks the size and
 * layout and allocates zeroed rows; Get and Set are one-pixel runs of GetRow and SetRow, which
 * switch on the bit count. Up to 8 bits a pixel go through the palette, 24 bits are plain bytes,
 * and 16 bits and masked 32 bits go through the channels that MasksOf sets up once per run for
 * Unpack and Pack. Coordinates are not checked on the way.
 */
#include "platform/gdi/raster/surface.h"

#include <bit>
#include <cstring>

namespace qv::raster {
namespace {

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int width = 0;
};

Channel ChannelOf(std::uint32_t mask) {
  if (mask == 0) return {};
  // The width is the count of set bits, so a mask has to be one unbroken run: 0x03E0 gives shift 5
  // and width 5.
  return {mask, std::countr_zero(mask), std::popcount(mask)};
}

// A channel value widened or narrowed to 8 bits.
std::uint32_t To8(std::uint32_t value, int width) {
  if (width >= 8) return (value >> (width - 8)) & 0xFF;
  std::uint32_t v = value << (8 - width);
  // The top bits are repeated in the low ones the shift left empty, so a full 5-bit channel reads
  // as full: 31 gives 0xF8 | 0x07 = 0xFF, and 16 gives 0x84.
  return (v | (v >> width)) & 0xFF;
}

std::uint32_t From8(std::uint32_t value, int width) { return width >= 8 ? value << (width - 8) : value >> (8 - width); }

void MasksOf(const Surface& s, Channel out[3]) {
  // One mask that is set turns the defaults off for all three; a channel whose own mask is 0 then
  // reads as 0 and is dropped on writing.
  if (s.masks[0] || s.masks[1] || s.masks[2]) {
    for (int i = 0; i < 3; ++i) out[i] = ChannelOf(s.masks[i]);
  } else if (s.bpp == 16) {
    out[0] = ChannelOf(0x7C00);
    out[1] = ChannelOf(0x03E0);
    out[2] = ChannelOf(0x001F);
  } else {
    out[0] = ChannelOf(0xFF0000);
    out[1] = ChannelOf(0x00FF00);
    out[2] = ChannelOf(0x0000FF);
  }
}

std::uint32_t Unpack(const Channel c[3], std::uint32_t v) {
  std::uint32_t rgb = 0;
  for (int i = 0; i < 3; ++i)
    if (c[i].mask) rgb |= To8((v & c[i].mask) >> c[i].shift, c[i].width) << (16 - 8 * i);
  return rgb;
}

// The low bits that do not fit are cut off, so a colour can change on its way through: in 5-5-5,
// 0xFF8000 is stored as 0x7E00 and Unpack gives 0xFF8400.
std::uint32_t Pack(const Channel c[3], std::uint32_t rgb) {
  std::uint32_t v = 0;
  for (int i = 0; i < 3; ++i)
    if (c[i].mask) v |= (From8((rgb >> (16 - 8 * i)) & 0xFF, c[i].width) << c[i].shift) & c[i].mask;
  return v;
}

}  // namespace

std::unique_ptr<Surface> Surface::Make(int width, int height, int bpp, bool topDown) {
  if (width <= 0 || height <= 0) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  // Multiplied in 64 bits, because the product of two large ints would overflow before it could be
  // compared.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) return nullptr;
  auto s = std::make_unique<Surface>();
  s->width = width;
  s->height = height;
  s->bpp = bpp;
  s->topDown = topDown;
  s->stride = StrideOf(width, bpp);
  s->bits.assign(static_cast<std::size_t>(s->stride) * height, 0);
  // One entry for each index the layout can hold, all black until the caller fills the table.
  if (bpp <= 8) s->palette.assign(std::size_t{1} << bpp, 0);
  return s;
}

std::unique_ptr<Surface> Surface::MakeMono(int width, int height) {
  auto s = Make(width, height, 1);
  if (!s) return nullptr;
  s->mono = true;
  // The order matters: SetRow stores 1 for white without consulting this table, while GetRow reads
  // the bit back through it.
  s->palette = {0x000000, 0xFFFFFF};
  return s;
}

std::uint32_t Surface::NearestIndex(std::uint32_t rgb) const {
  // Also the answer for an empty palette.
  std::uint32_t best = 0;
  std::uint64_t bestDistance = ~std::uint64_t{0};
  for (std::uint32_t i = 0; i < palette.size(); ++i) {
    std::uint32_t p = palette[i];
    auto d = [&](int shift) {
      std::int64_t a = static_cast<std::int64_t>((rgb >> shift) & 0xFF) - static_cast<std::int64_t>((p >> shift) & 0xFF);
      return static_cast<std::uint64_t>(a * a);
    };
    std::uint64_t distance = d(16) + d(8) + d(0);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      // Nothing beats an exact match, and stopping at it still yields the first of equal entries.
      if (distance == 0) break;
    }
  }
  return best;
}

std::uint32_t Surface::Get(int x, int y) const {
  std::uint32_t out;
  GetRow(x, y, 1, &out);
  return out;
}

void Surface::Set(int x, int y, std::uint32_t rgb) { SetRow(x, y, 1, &rgb); }

void Surface::GetRow(int x, int y, int n, std::uint32_t* out) const {
  const std::uint8_t* row = Row(y);
  switch (bpp) {
    case 1:
    case 4:
    case 8: {
      const int per = 8 / bpp;
      const std::uint32_t mask = (1u << bpp) - 1;
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 is in byte 1
        // with shift 0, the low half.
        int shift = (per - 1 - px % per) * bpp;
        std::uint32_t index = (row[px / per] >> shift) & mask;
        // The caller may have shortened the table, so an index past its end reads as black.
        out[i] = index < palette.size() ? palette[index] : 0;
      }
      return;
    }
    case 24:
      for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = row + 3 * (x + i);
        out[i] = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      }
      return;
    case 32:
      if (IsPlain32()) {
        std::memcpy(out, row + 4 * x, 4 * static_cast<std::size_t>(n));
        // The fourth byte of a stored word is not colour and must not leak into the result.
        for (int i = 0; i < n; ++i) out[i] &= 0xFFFFFF;
        return;
      }
      [[fallthrough]];
    default: {
      Channel c[3];
      MasksOf(*this, c);
      for (int i = 0; i < n; ++i) {
        std::uint32_t v = 0;
        if (bpp == 16) {
          v = row[2 * (x + i)] | (std::uint32_t{row[2 * (x + i) + 1]} << 8);
        } else {
          std::memcpy(&v, row + 4 * (x + i), 4);
        }
        out[i] = Unpack(c, v);
      }
    }
  }
}

void Surface::SetRow(int x, int y, int n, const std::uint32_t* rgb) {
  std::uint8_t* row = Row(y);
  switch (bpp) {
    case 1:
    case 4:
    case 8: {
      const int per = 8 / bpp;
      const std::uint32_t mask = (1u << bpp) - 1;
      std::uint32_t lastRgb = ~0u, lastIndex = 0;
      for (int i = 0; i < n; ++i) {
        std::uint32_t index;
        if (mono) {
          // Any colour but black becomes 1; no nearest match is sought.
          index = (rgb[i] & 0xFFFFFF) ? 1 : 0;
        } else {
          // Runs of one colour are common, so the palette is searched again only when the colour
          // changes.
          if (rgb[i] != lastRgb) {
            lastRgb = rgb[i];
            lastIndex = NearestIndex(rgb[i] & 0xFFFFFF);
          }
          index = lastIndex;
        }
        int px = x + i;
        int shift = (per - 1 - px % per) * bpp;
        std::uint8_t& b = row[px / per];
        // Clears and sets this pixel's bits alone, since the byte also holds its neighbours.
        b = static_cast<std::uint8_t>((b & ~(mask << shift)) | (index << shift));
      }
      return;
    }
    case 24:
      for (int i = 0; i < n; ++i) {
        std::uint8_t* p = row + 3 * (x + i);
        p[0] = rgb[i] & 0xFF;
        p[1] = (rgb[i] >> 8) & 0xFF;
        p[2] = (rgb[i] >> 16) & 0xFF;
      }
      return;
    case 32:
      if (IsPlain32()) {
        for (int i = 0; i < n; ++i) {
          std::uint32_t v = rgb[i] & 0xFFFFFF;
          std::memcpy(row + 4 * (x + i), &v, 4);
        }
        return;
      }
      [[fallthrough]];
    default: {
      Channel c[3];
      MasksOf(*this, c);
      for (int i = 0; i < n; ++i) {
        std::uint32_t v = Pack(c, rgb[i]);
        if (bpp == 16) {
          row[2 * (x + i)] = v & 0xFF;
          row[2 * (x + i) + 1] = (v >> 8) & 0xFF;
        } else {
          std::memcpy(row + 4 * (x + i), &v, 4);
        }
      }
    }
  }
}

}  // namespace qv::raster
