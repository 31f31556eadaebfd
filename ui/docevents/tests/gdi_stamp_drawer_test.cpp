/*
 * Builds small bitmap files in memory, writes them to the machine's C: drive and examines the
 * memory block that LoadBitmapFile makes of them. An accepted file loses its 14-byte file header
 * and becomes a 40-byte info header, a palette of 4-byte entries if it has one, and the pixel
 * bits. Greying and lightening change the palette or the 24-bit pixels, while 16-bit pixels pass
 * through as they are. A file whose sizes, offsets or counts do not fit together is answered with
 * a null block.
 */
#include "ui/docevents/gdi_stamp_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Qvpf::CGdiStampDrawer;

// A bitmap file built field by field; the fields a case changes are public.
struct BitmapFile {
  // 12 writes the core header and 40 or more the info header. With other sizes only the size field
  // itself is filled in.
  std::uint32_t headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  // 0 leaves the size to be worked out from the rows, which is allowed for uncompressed bitmaps.
  std::uint32_t sizeImage = 0;
  std::uint32_t clrUsed = 0;
  std::int32_t pelsPerMeter = 11811;
  std::vector<BYTE> table;  // entries of 4 bytes (3 for the core header)
  std::vector<BYTE> bits;
  // When unset, the bits are said to follow the table directly: 14 + 40 + 0 = 54 for a plain
  // 24-bit file. A value set here may point anywhere, even past the end.
  std::optional<std::uint32_t> bitsOffset;
  std::uint16_t signature = 0x4D42;

  std::vector<BYTE> Bytes() const {
    // At least 4 bytes are kept after the file header, so that the size field can be stored even
    // when it says 0.
    std::vector<BYTE> out(14 + std::max<std::uint32_t>(headerSize, 4));
    qv::StoreLE<std::uint16_t>(out.data(), signature);
    const std::uint32_t offset = bitsOffset.value_or(static_cast<std::uint32_t>(14 + headerSize + table.size()));
    qv::StoreLE<std::uint32_t>(out.data() + 10, offset);
    BYTE* h = out.data() + 14;
    qv::StoreLE<std::uint32_t>(h, headerSize);
    // The core header has 16-bit dimensions and no fields for compression, image size, resolution
    // or palette entries, so those members are dropped for it.
    if (headerSize == 12) {
      qv::StoreLE<std::uint16_t>(h + 4, static_cast<std::uint16_t>(width));
      qv::StoreLE<std::uint16_t>(h + 6, static_cast<std::uint16_t>(height));
      qv::StoreLE<std::uint16_t>(h + 8, 1);
      qv::StoreLE<std::uint16_t>(h + 10, bitCount);
    } else if (headerSize >= 40) {
      qv::StoreLE<std::int32_t>(h + 4, width);
      qv::StoreLE<std::int32_t>(h + 8, height);
      qv::StoreLE<std::uint16_t>(h + 12, 1);
      qv::StoreLE<std::uint16_t>(h + 14, bitCount);
      qv::StoreLE<std::uint32_t>(h + 16, compression);
      qv::StoreLE<std::uint32_t>(h + 20, sizeImage);
      qv::StoreLE<std::int32_t>(h + 24, pelsPerMeter);
      qv::StoreLE<std::int32_t>(h + 28, pelsPerMeter);
      qv::StoreLE<std::uint32_t>(h + 32, clrUsed);
    }
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
  }
};

// 2 x 2, 24-bit: rows of 6 bytes padded to 8.
std::vector<BYTE> Rgb2x2() {
  return {10, 20, 30, 40,  50,  60,  0, 0,  // bottom row: (r30 g20 b10), (r60 g50 b40)
          0,  0,  0,  255, 255, 255, 0, 0};
}

// A palette bitmap of `bits` bits per pixel, 2 x 1, with `entries` entries of 4 bytes.
BitmapFile Palette(std::uint16_t bits, std::size_t entries) {
  // Two pixels of at most 8 bits fit in one padded row of 4 bytes. The entry count is not held to
  // what the bit count allows, so this also builds files that must be refused, such as 3 entries
  // for 1 bit.
  BitmapFile f;
  f.width = 2;
  f.height = 1;
  f.bitCount = bits;
  f.clrUsed = static_cast<std::uint32_t>(entries);
  for (std::size_t i = 0; i < entries; ++i) f.table.insert(f.table.end(), {10, 20, 30, 0});
  f.bits.assign(4, 0);
  return f;
}

class LoadBitmapFileTest : public qv::test::MachineTest {
 protected:
  // The file on the machine's drive; answers its path there.
  std::u16string Write(const std::vector<BYTE>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which writes the file out
    // before its path is handed on. Every call replaces the previous file.
    std::ofstream(machine().DriveC() / "wm.bmp", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return u"C:\\wm.bmp";
  }
  // The loaded block's bytes, empty when refused.
  std::vector<BYTE> Load(const BitmapFile& file, bool grey = false, int density = 100) {
    // The block belongs to the caller, so it is copied into a vector and freed here. A null block
    // becomes an empty vector, which no accepted file can give.
    HGLOBAL block = CGdiStampDrawer::LoadBitmapFile(Write(file.Bytes()), grey, density);
    if (!block) return {};
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
  }
};

TEST_F(LoadBitmapFileTest, Rgb24IsCopiedWithItsComputedSizeAndGreyedAndLightened) {
  BitmapFile f;
  f.bits = Rgb2x2();
  std::vector<BYTE> plain = Load(f);
  // The 40-byte header and two rows of 8 bytes; the image size at offset 20 was 0 in the file and
  // must now be 16.
  ASSERT_EQ(plain.size(), 40u + 16u);
  EXPECT_EQ(qv::LoadLE<std::uint32_t>(plain.data() + 20), 16u) << "size computed";
  EXPECT_EQ(std::vector<BYTE>(plain.begin() + 40, plain.end()), Rgb2x2());

  std::vector<BYTE> grey = Load(f, true, 100);
  ASSERT_EQ(grey.size(), 56u);
  // (40 * 85 + 20 * 86) / 256 = 5120 / 256 = 20. The weights 85, 85 and 86 add up to 256, so a
  // colour whose parts are equal keeps its value.
  const BYTE g = static_cast<BYTE>(((30 + 10) * 85 + 20 * 86) / 256);
  EXPECT_EQ(grey[40], g);
  EXPECT_EQ(grey[41], g);
  EXPECT_EQ(grey[42], g);
  // Bytes 46 and 47 pad the first row of 6 and are no part of a pixel.
  EXPECT_EQ(grey[46], 0) << "padding untouched";

  std::vector<BYTE> light = Load(f, false, 50);
  // 10 + 245 * 50 / 100 = 132 with the fraction cut off.
  EXPECT_EQ(light[40], 10 + (255 - 10) * 50 / 100);
  // Byte 51 is the first of the white pixel in the second row, which starts at 48; white has
  // nowhere lighter to go.
  EXPECT_EQ(light[43 + 8], 255);
}

TEST_F(LoadBitmapFileTest, PaletteEntriesTurnGreyAndLightenAndTheCoreHeaderReadsAlike) {
  BitmapFile f = Palette(1, 2);  // the core header has no entry count: 2 entries for 1 bit
  f.table = {10, 20, 30, 0, 7, 7, 7, 0};
  const std::vector<BYTE> info = Load(f, true, 50);
  // The header, two entries of 4 bytes and one row of 4 bytes.
  ASSERT_EQ(info.size(), 40u + 8u + 4u);
  const BYTE g = Qvpf::Lighten(static_cast<BYTE>(((30 + 10) * 85 + 20 * 86) / 256), 50);
  EXPECT_EQ(info[40], g);
  EXPECT_EQ(info[42], g);
  EXPECT_EQ(info[44], Qvpf::Lighten(7, 50)) << "equal entries stay, only lightened";

  BitmapFile core = f;
  core.headerSize = 12;
  // The same two colours in the core format's 3-byte entries. The loaded block must widen them to
  // 4 bytes and carry a 40-byte header, so that later code meets one layout only.
  core.table = {10, 20, 30, 7, 7, 7};
  const std::vector<BYTE> fromCore = Load(core, true, 50);
  ASSERT_EQ(fromCore.size(), info.size());
  EXPECT_EQ(qv::LoadLE<std::uint32_t>(fromCore.data()), 40u);
  // The comparison starts after the header, since the core file has no resolution to carry over.
  EXPECT_EQ(std::vector<BYTE>(fromCore.begin() + 40, fromCore.end()), std::vector<BYTE>(info.begin() + 40, info.end()));
}

TEST_F(LoadBitmapFileTest, TopDownRowsKeepTheirOrderAndOtherDepthsTheirBits) {
  BitmapFile f;
  f.height = -2;
  f.bits = Rgb2x2();
  const std::vector<BYTE> topDown = Load(f);
  ASSERT_EQ(topDown.size(), 56u);
  // A negative height marks rows stored from the top. It stays negative in the block, so the rows
  // need no reordering.
  EXPECT_EQ(qv::LoadLE<std::int32_t>(topDown.data() + 8), -2);
  EXPECT_EQ(std::vector<BYTE>(topDown.begin() + 40, topDown.end()), Rgb2x2());

  BitmapFile sixteen;
  sixteen.bitCount = 16;
  sixteen.bits = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 2 at 2 bytes, rows of 4
  // Grey and a density of 10 are asked for, yet the 16-bit pixels must come back unchanged.
  const std::vector<BYTE> loaded = Load(sixteen, true, 10);
  ASSERT_EQ(loaded.size(), 48u);
  EXPECT_EQ(std::vector<BYTE>(loaded.begin() + 40, loaded.end()), sixteen.bits);
}

TEST_F(LoadBitmapFileTest, RleKeepsItsDeclaredCompressedSize) {
  BitmapFile f = Palette(8, 2);
  f.compression = 1;
  f.bits = {2, 0, 0, 1};  // a run and the end of the bitmap
  // Uncompressed, 4 rows of 4 bytes would need 16. Compressed data has no size that follows from
  // the dimensions, so the declared 4 is what counts.
  f.sizeImage = 4;
  f.height = 4;
  const std::vector<BYTE> loaded = Load(f);
  ASSERT_EQ(loaded.size(), 40u + 8u + 4u);
  EXPECT_EQ(qv::LoadLE<std::uint32_t>(loaded.data() + 20), 4u);
}

TEST_F(LoadBitmapFileTest, BadFilesAreRefused) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  BitmapFile good;
  good.bits = Rgb2x2();
  // Starts from a copy of the good file, so a case differs from an accepted one only by what its
  // change does.
  auto with = [&good](auto change) {
    BitmapFile f = good;
    change(f);
    return f.Bytes();
  };
  std::vector<BYTE> truncatedBits = good.Bytes();
  truncatedBits.resize(truncatedBits.size() - 1);
  std::vector<BYTE> shortHeader = good.Bytes();
  // 30 bytes end inside the 40-byte info header, which needs 54 with the file header.
  shortHeader.resize(30);
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"short header", shortHeader},
      {"wrong signature", with([](BitmapFile& f) { f.signature = 0x4142; })},
      {"header size 64", with([](BitmapFile& f) { f.headerSize = 64; })},
      {"header size 0", with([](BitmapFile& f) { f.headerSize = 0; })},
      {"declared size shorter than the rows", with([](BitmapFile& f) { f.sizeImage = 8; })},
      {"truncated bits", truncatedBits},
      {"bits offset past the end", with([](BitmapFile& f) { f.bitsOffset = 4096; })},
      {"more entries than the bit count has", Palette(1, 3).Bytes()},
      {"more than 256 entries", Palette(8, 257).Bytes()},
      {"table past the end", with([](BitmapFile& f) {
         // 200 entries need 800 bytes, but the file ends right after its headers.
         f.bitCount = 8;
         f.clrUsed = 200;
         f.bits.clear();
       })},
      {"huge dimensions", with([](BitmapFile& f) {
         // The row size and the total for these dimensions do not fit in 32 bits, so a wrapped
         // result must not pass for a small bitmap.
         f.width = 0x7FFFFFFF;
         f.height = 0x7FFFFFFF;
       })},
      {"zero width", with([](BitmapFile& f) { f.width = 0; })},
      {"odd bit count", with([](BitmapFile& f) { f.bitCount = 7; })},
  };
  for (const Case& c : cases) {
    HGLOBAL block = CGdiStampDrawer::LoadBitmapFile(Write(c.bytes), false, 100);
    EXPECT_EQ(block, nullptr) << c.name;
    // Reached only when a file was accepted against expectation; the block is still the caller's
    // to free.
    if (block) GlobalFree(block);
  }
  EXPECT_EQ(CGdiStampDrawer::LoadBitmapFile(u"C:\\missing.bmp", false, 100), nullptr);
}

}  // namespace
