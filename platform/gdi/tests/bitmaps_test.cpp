/*
 * Checks bitmaps, DIBs and device contexts through the Win32 calls a program would make. A typical
 * case builds a bitmap from a header or a picture file, selects it into a memory DC, then compares
 * pixels, raw bytes or last errors. One ownership rule runs through the tests: a bitmap or brush
 * held by a DC cannot be deleted, so it is swapped out, or its DC deleted, first. Most failure
 * checks clear the last error beforehand, so the code they read must come from the call under
 * test.
 */
#include "platform/gdi/bitmaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/kernel/resources.h"
#include "platform/testing/machine_fixture.h"

namespace {

using BitmapsTest = qv::test::MachineTest;

// A BITMAPINFO with room for 256 colours.
struct Info {
  // The table has to follow the header directly: the casts below let the API read both as one
  // BITMAPINFO, whose own declaration has room for a single colour.
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A negative height asks for a top-down DIB. The table size also becomes biClrUsed, so leaving out
// the colours writes 0 there; more than 256 would overrun the array.
Info MakeInfo(int width, int height, int bpp, std::vector<COLORREF> colours = {}) {
  Info info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bpp);
  info.header.biClrUsed = static_cast<DWORD>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i)
    info.colours[i] = RGBQUAD{GetBValue(colours[i]), GetGValue(colours[i]), GetRValue(colours[i]), 0};
  return info;
}

// Uses EXPECT because an ASSERT cannot return from a function with a result; if GetObjectW fails,
// the caller gets a zeroed BITMAP.
BITMAP BitmapOf(HGDIOBJ h) {
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(h, sizeof bm, &bm), static_cast<int>(sizeof bm));
  return bm;
}

TEST_F(BitmapsTest, MemoryDcStartsMonochromeAndCompatibleBitmapsFollowTheDc) {
  HDC mem = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(mem);
  BITMAP stock = BitmapOf(GetCurrentObject(mem, OBJ_BITMAP));
  EXPECT_EQ(stock.bmWidth, 1);
  EXPECT_EQ(stock.bmHeight, 1);
  EXPECT_EQ(stock.bmBitsPixel, 1);
  HBITMAP mono = CreateCompatibleBitmap(mem, 9, 2);
  EXPECT_EQ(BitmapOf(mono).bmBitsPixel, 1);
  EXPECT_EQ(BitmapOf(mono).bmWidthBytes, 2);  // device rows pad to 2 bytes
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP colour = CreateCompatibleBitmap(display, 3, 3);
  EXPECT_EQ(BitmapOf(colour).bmBitsPixel, 32);
  // Mem still holds its 1 x 1 bitmap here, and SelectObject must hand back that same handle as the
  // previous object.
  HGDIOBJ first = GetCurrentObject(mem, OBJ_BITMAP);
  EXPECT_EQ(SelectObject(mem, colour), first);
  EXPECT_EQ(GetCurrentObject(mem, OBJ_BITMAP), colour);
  // The same call on the same DC gave 1 bit above; it gives 32 now because the depth comes from
  // the bitmap currently selected.
  HBITMAP followsMem = CreateCompatibleBitmap(mem, 2, 2);
  EXPECT_EQ(BitmapOf(followsMem).bmBitsPixel, 32);
  EXPECT_TRUE(DeleteObject(followsMem));
  // A memory DC holds bitmaps; a display DC does not.
  SetLastError(0);
  EXPECT_EQ(SelectObject(display, mono), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The DCs go first: mem still holds the colour bitmap, and deleting that while selected would
  // fail.
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(colour));
}

TEST_F(BitmapsTest, SelectedObjectsStayAndDeletedOnesAreRefused) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // The previous objects are kept because putting them back is how a DC lets go of the ones under
  // test.
  HGDIOBJ stockBitmap = SelectObject(a, bitmap);
  ASSERT_TRUE(stockBitmap);
  HGDIOBJ stockBrush = SelectObject(a, brush);
  EXPECT_EQ(stockBrush, GetStockObject(WHITE_BRUSH));

  // One DC at a time for a bitmap; a brush may sit in many.
  SetLastError(0);
  EXPECT_EQ(SelectObject(b, bitmap), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_TRUE(SelectObject(b, brush));

  for (HGDIOBJ h : {static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(brush)}) {
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
  }
  // Restoring the stock objects ends a's hold on both. That is enough for the bitmap, but the
  // brush has a second holder in b.
  SelectObject(a, stockBitmap);
  SelectObject(a, stockBrush);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(brush));  // still in b
  EXPECT_TRUE(DeleteDC(b));
  EXPECT_TRUE(DeleteObject(brush));

  // Deleted handles must be refused by every call tried here, with ERROR_INVALID_HANDLE rather
  // than the ERROR_BUSY of a live object in use.
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(brush)}) {
    SetLastError(0);
    EXPECT_EQ(SelectObject(a, h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    BITMAP bm;
    EXPECT_EQ(GetObjectW(h, sizeof bm, &bm), 0);
    EXPECT_FALSE(DeleteObject(h));
  }
  // Stock objects are never deleted; a DC's deletion frees its bitmap for another DC.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  // This bitmap is left selected when its DC is deleted, so c accepting it shows that the deletion
  // released it.
  HBITMAP again = CreateBitmap(2, 2, 1, 1, nullptr);
  SelectObject(a, again);
  EXPECT_TRUE(DeleteDC(a));
  HDC c = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(SelectObject(c, again));
  EXPECT_TRUE(DeleteDC(c));
  EXPECT_TRUE(DeleteObject(again));
}

// Each DIB layout stores a written colour where its format says, in either row order.
TEST_F(BitmapsTest, DibSectionsStorePixelsInTheirOwnLayout) {
  // Green sits at index 2, which is the value the 4-bit and 8-bit cases expect to find in memory.
  const std::vector<COLORREF> palette = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  struct Case {
    int bpp;
    std::vector<std::uint8_t> expected;  // the bytes of pixel (1, 0) written with pure green
    std::size_t offset;                  // where they start in their row
  };
  // Pixel 1 starts bpp bits into its row: byte 2 at 16 bits, byte 3 at 24, byte 4 at 32. The 5-5-5
  // green is 31 << 5 = 0x03E0, stored low byte first as E0 03.
  const Case cases[] = {
      {1, {0x40}, 0},           // index 1 of the table (black, green), second bit from the top
      {4, {0x02}, 0},           // index 2 in the low nibble of byte 0
      {8, {0x02}, 1},           // index 2 in byte 1
      {16, {0xE0, 0x03}, 2},    // 5-5-5 green
      {24, {0x00, 0xFF, 0x00}, 3},
      {32, {0x00, 0xFF, 0x00}, 4},
  };
  for (const Case& c : cases) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.bpp << " bits, top-down " << topDown);
      std::vector<COLORREF> colours;
      // Only depths up to 8 bits carry a table; the 1-bit one has room for two colours, so green
      // moves to index 1.
      if (c.bpp == 1) colours = {RGB(0, 0, 0), RGB(0, 255, 0)};
      else if (c.bpp <= 8) colours = palette;
      Info info = MakeInfo(3, topDown ? -2 : 2, c.bpp, colours);
      void* bits = nullptr;
      HBITMAP dib = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
      ASSERT_TRUE(dib && bits);
      HDC mem = CreateCompatibleDC(nullptr);
      SelectObject(mem, dib);
      // Pure green is exact in each of these formats, so the colour returned and the one read back
      // must match without rounding.
      EXPECT_EQ(SetPixel(mem, 1, 0, RGB(0, 255, 0)), RGB(0, 255, 0));
      EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 255, 0));
      // The pixel in the other row must still be black, which catches a write that lands in the
      // wrong row.
      EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 0, 0));
      EXPECT_EQ(GetPixel(mem, 3, 0), CLR_INVALID);
      // Rows round up to whole 32-bit units: at 24 bits, (72 + 31) / 32 = 3 units, so 12 bytes; at
      // 1 bit, 34 / 32 = 1 unit, so 4 bytes.
      const std::size_t stride = ((3 * c.bpp + 31) / 32) * 4;
      // The picture's top row comes first in a top-down DIB; in a bottom-up one of height 2 it is
      // the second row in memory, one stride further on.
      const auto* row = static_cast<const std::uint8_t*>(bits) + (topDown ? 0 : stride);
      EXPECT_EQ(std::vector<std::uint8_t>(row + c.offset, row + c.offset + c.expected.size()), c.expected);
      DIBSECTION ds{};
      EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
      EXPECT_EQ(ds.dsBm.bmBits, bits);
      // The sign of the height must survive, since it is how a caller learns the row order.
      EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -2 : 2);
      DeleteDC(mem);
      DeleteObject(dib);
    }
  }
}

TEST_F(BitmapsTest, DibBitsMoveBetweenFormatsAndScanRangesAreCut) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
  // A bottom-up 24-bit DIB: its first row is the picture's bottom row.
  Info in = MakeInfo(3, 2, 24);
  // Bytes run blue, green, red, and nine bytes of pixels are padded to 12. The bottom row is
  // therefore red, green, blue, and the top row white, black, grey.
  const std::uint8_t rows[2][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
                                    {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0}};
  EXPECT_EQ(SetDIBits(mem, bitmap, 0, 2, rows, in.get(), DIB_RGB_COLORS), 2);
  SelectObject(mem, bitmap);
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 2, 0), RGB(128, 128, 128));
  SelectObject(mem, GetStockObject(WHITE_BRUSH));  // not a bitmap: the bitmap stays selected
  HBITMAP stock = static_cast<HBITMAP>(CreateCompatibleBitmap(mem, 0, 0));
  SelectObject(mem, stock);

  Info query{};
  query.header.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a bit count of 0, GetDIBits fills in the header instead of copying pixels;
  // the result equals the bitmap's height of 2.
  EXPECT_EQ(GetDIBits(mem, bitmap, 0, 0, nullptr, query.get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(query.header.biWidth, 3);
  EXPECT_EQ(query.header.biBitCount, 32);

  Info out = MakeInfo(3, -2, 32);
  std::uint32_t pixels[6] = {};
  EXPECT_EQ(GetDIBits(mem, bitmap, 0, 2, pixels, out.get(), DIB_RGB_COLORS), 2);
  // The mask drops the unused top byte. Red is the high byte of these pixels, unlike in a
  // COLORREF, so the bottom-left red at index 3 reads 0xFF0000.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pixels[3] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[4] & 0xFFFFFF, 0x00FF00u);
  // Scan ranges past the DIB are cut, not read or written beyond.
  std::uint32_t one[3] = {};
  // Of scans 1 to 5 only scan 1 exists, so one row is copied, which is all the buffer can hold.
  // Starting at 2, the height itself, leaves none.
  EXPECT_EQ(GetDIBits(mem, bitmap, 1, 5, one, out.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetDIBits(mem, bitmap, 2, 1, one, out.get(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(mem, bitmap, 7, 1, rows, in.get(), DIB_RGB_COLORS), 0);

  // A 1-bit result gets black and white.
  Info mono = MakeInfo(3, 2, 1);
  std::uint32_t monoRows[2] = {};
  // Each 1-bit row fits one 32-bit word. The output is bottom-up, so the top row lands in the
  // second word.
  EXPECT_EQ(GetDIBits(mem, bitmap, 0, 2, monoRows, mono.get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(mono.colours[1].rgbRed, 255);
  // The pixels give bits 1, 0, 1 from the top of the first byte, 1010 0000 = 0xA0. Grey 128 is 127
  // away from white and 128 from black.
  EXPECT_EQ(monoRows[1] & 0xFF, 0xA0u);  // top row: white, black, grey 128 (nearer white)
  DeleteDC(mem);
  DeleteObject(bitmap);
}

TEST_F(BitmapsTest, LyingOrUnsupportedDibHeadersAreRefused) {
  struct Case {
    const char* what;
    void (*change)(Info&);
    DWORD error;
  };
  // Each entry spoils a header that is otherwise valid. The largest size is 2^15 * (2^13 + 1) =
  // 2^28 + 2^15 pixels, just past the limit, and is the one case reported as a memory error.
  const Case cases[] = {
      {"header size 12", [](Info& i) { i.header.biSize = 12; }, ERROR_INVALID_PARAMETER},
      {"header size 64", [](Info& i) { i.header.biSize = 64; }, ERROR_INVALID_PARAMETER},
      {"3 bits", [](Info& i) { i.header.biBitCount = 3; }, ERROR_INVALID_PARAMETER},
      {"RLE8", [](Info& i) { i.header.biCompression = BI_RLE8; }, ERROR_INVALID_PARAMETER},
      {"300 colours", [](Info& i) { i.header.biClrUsed = 300; }, ERROR_INVALID_PARAMETER},
      {"zero width", [](Info& i) { i.header.biWidth = 0; }, ERROR_INVALID_PARAMETER},
      {"two planes", [](Info& i) { i.header.biPlanes = 2; }, ERROR_INVALID_PARAMETER},
      {"bit fields at 8 bits", [](Info& i) { i.header.biCompression = BI_BITFIELDS; }, ERROR_INVALID_PARAMETER},
      {"over 2^28 pixels", [](Info& i) { i.header.biWidth = 1 << 15; i.header.biHeight = (1 << 13) + 1; },
       ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Info info = MakeInfo(4, 4, 8);
    c.change(info);
    // Starts as a non-null pointer, so the check below proves that a failed call clears it.
    void* bits = reinterpret_cast<void*>(1);
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  // Plain bitmaps obey the same pixel limit as DIB sections. The zero-width call after it needs no
  // reset, as it must replace this error with a different one.
  EXPECT_EQ(CreateBitmap(1 << 15, (1 << 13) + 1, 1, 32, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateBitmap(0, 4, 1, 32, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(BitmapsTest, LoadedBitmapsAreSelectableAndDeletedOnce) {
  // A 2 x 1 24-bit .bmp: blue then red, its one row padded to 8 bytes.
  const std::uint8_t file[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header
                               40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,   // size, width, height, planes, bits
                               0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // compression, image size, dpi
                               0, 0, 0, 0, 0, 0, 0, 0,                             // colours
                               255, 0, 0, 0, 0, 255, 0, 0};                        // pixels (B, G, R)
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before LoadImageW opens it. The drive's host folder is what the program sees as C:\.
  std::ofstream(machine().DriveC() / "pic.bmp", std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
  auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_TRUE(bitmap);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  ASSERT_TRUE(old);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(BitmapOf(bitmap).bmWidth, 2);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(bitmap));  // still selected
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(bitmap));
  // A second deletion must fail, and the handle must no longer lead to a picture.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(qv::BitmapImage(bitmap), nullptr);
}

// A 16-bit picture with bit-field masks: LoadImage hands out a handle only for a picture the
// drawing functions can use, so the masks must be there and none of them empty.
TEST_F(BitmapsTest, LoadedBitFieldPicturesAreUsableOrRefused) {
  struct Case {
    const char* what;
    DWORD headerSize;
    std::uint32_t red, green, blue;
    bool loads;
  };
  const Case cases[] = {
      {"masks after the plain header", 40, 0xF800, 0x07E0, 0x001F, true},
      {"masks inside a version 5 header", 124, 0xF800, 0x07E0, 0x001F, true},
      {"empty masks after the plain header", 40, 0, 0, 0, false},
      {"one empty mask inside a version 5 header", 124, 0xF800, 0, 0x001F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> dib(c.headerSize, 0);
    // Writes 32 bits low byte first, as the file format stores them, whatever the host's byte
    // order.
    auto put = [&dib](std::size_t at, std::uint32_t value) {
      for (int i = 0; i < 4; ++i) dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, c.headerSize);
    put(4, 2);                         // width
    put(8, 1);                         // height
    // Two 16-bit fields in one write: planes in the low half, bits per pixel in the high half.
    put(12, 1 | (16u << 16));          // planes, bits
    put(16, BI_BITFIELDS);
    // The masks start at byte 40 in both layouts. A 124-byte header already contains that space,
    // while a 40-byte one must grow by three masks of 4 bytes, to 52.
    const std::size_t masksAt = 40;
    if (c.headerSize == 40) dib.resize(52, 0);
    put(masksAt, c.red);
    put(masksAt + 4, c.green);
    put(masksAt + 8, c.blue);
    // Blue is 0x001F and red 0xF800, each low byte first. Two 16-bit pixels make exactly 4 bytes,
    // so the row needs no padding.
    for (std::uint8_t b : {0x1F, 0x00, 0x00, 0xF8}) dib.push_back(b);  // blue, then red
    std::vector<std::uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), dib.begin(), dib.end());
    // One byte is enough for both fields: the file is 14 + 52 + 4 = 70 or 14 + 124 + 4 = 142
    // bytes, and the pixels start 4 bytes before its end, at 66 or 138.
    file[2] = static_cast<std::uint8_t>(file.size());
    file[10] = static_cast<std::uint8_t>(file.size() - 4);
    std::ofstream(machine().DriveC() / "fields.bmp", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\fields.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_EQ(bitmap != nullptr, c.loads);
    if (!bitmap) continue;
    BITMAP info{};
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // A full 5-bit channel, 31, must widen to 255 and not stop at 31 * 8 = 248.
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(BitmapsTest, InformationContextsMeasureButNeverDraw) {
  HDC ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(ic);
  SetLastError(0);
  EXPECT_EQ(SetPixel(ic, 0, 0, RGB(1, 1, 1)), CLR_INVALID);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Attributes still work without a surface: the call returns the previous text colour, the
  // default black.
  EXPECT_EQ(SetTextColor(ic, RGB(1, 2, 3)), RGB(0, 0, 0));
  DeleteDC(ic);
  SetLastError(0);
  // GetPixel returns CLR_INVALID for either failure, so only the last error tells a deleted DC
  // from one that cannot draw.
  EXPECT_EQ(GetPixel(ic, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
