#include "platform/gdi/palettes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_out.h"
#include "platform/testing/machine_fixture.h"

namespace {

// A LOGPALETTE of n entries in one block.
std::vector<std::uint8_t> LogPalette(WORD version, std::vector<PALETTEENTRY> entries) {
  std::vector<std::uint8_t> block(4 + 4 * std::max<std::size_t>(entries.size(), 1), 0);
  const WORD count = static_cast<WORD>(entries.size());
  std::memcpy(block.data(), &version, 2);
  std::memcpy(block.data() + 2, &count, 2);
  if (!entries.empty()) std::memcpy(block.data() + 4, entries.data(), 4 * entries.size());
  return block;
}
const LOGPALETTE* AsPalette(const std::vector<std::uint8_t>& block) {
  return reinterpret_cast<const LOGPALETTE*>(block.data());
}

using PalettesTest = qv::test::MachineTest;

TEST_F(PalettesTest, PalettesKeepTheirEntriesAndStayWhileSelected) {
  const std::vector<std::uint8_t> bad[] = {LogPalette(0x300, {}), LogPalette(0x200, {{1, 2, 3, 0}}),
                                           LogPalette(0x300, std::vector<PALETTEENTRY>(1025))};
  for (const auto& block : bad) {
    SetLastError(0);
    EXPECT_EQ(CreatePalette(AsPalette(block)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  const auto block = LogPalette(0x300, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}});
  HPALETTE palette = CreatePalette(AsPalette(block));
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetObjectType(palette), OBJ_PAL);
  WORD count = 0;
  EXPECT_EQ(GetObjectW(palette, sizeof count, &count), 2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  PALETTEENTRY entries[4]{};
  EXPECT_EQ(GetPaletteEntries(palette, 1, 4, entries), 2u);  // cut at the end
  EXPECT_EQ(entries[0].peGreen, 255);
  EXPECT_EQ(entries[1].peBlue, 255);

  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ standard = GetStockObject(DEFAULT_PALETTE);
  EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(standard), 0, 0, nullptr), 20u);
  EXPECT_EQ(SelectPalette(dc, palette, FALSE), standard);
  EXPECT_EQ(RealizePalette(dc), 0u);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(palette));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_EQ(SelectPalette(dc, static_cast<HPALETTE>(standard), FALSE), palette);
  EXPECT_TRUE(DeleteObject(palette));
  SetLastError(0);
  EXPECT_EQ(SelectPalette(dc, palette, FALSE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteDC(dc);
  EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
}

// An 8-bit DIB section's pixels are indexes: changing an entry recolours them.
TEST_F(PalettesTest, ColourTablesOfDibSectionsReadAndRecolour) {
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
  const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 2, -1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  const RGBQUAD colours[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};  // red, blue
  std::memcpy(info.data(), &header, sizeof header);
  std::memcpy(info.data() + sizeof header, colours, sizeof colours);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  static_cast<std::uint8_t*>(bits)[0] = 0;
  static_cast<std::uint8_t*>(bits)[1] = 1;
  HDC dc = CreateCompatibleDC(nullptr);
  RGBQUAD read[4]{};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, read), 0u);  // the stock bitmap has no table
  SelectObject(dc, dib);
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, read), 2u);
  EXPECT_EQ(read[1].rgbBlue, 255);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  const RGBQUAD green{0, 255, 0, 0};
  EXPECT_EQ(SetDIBColorTable(dc, 0, 1, &green), 1u);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(SetDIBColorTable(dc, 2, 1, &green), 0u);  // past the table
  DeleteDC(dc);
  DeleteObject(dib);
}

}  // namespace
