#include "platform/gdi/icons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/blits.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A 2 x 2 icon of 24 bits: top row clear (black under a set mask bit) and red, bottom row green
// and blue.
std::vector<std::uint8_t> IconResources() {
  std::vector<std::uint8_t> image;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) image.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(40, 4), put(2, 4), put(4, 4), put(1, 2), put(24, 2);  // the height counts the mask rows too
  for (int i = 0; i < 6; ++i) put(0, 4);
  // Colour rows, bottom-up, 8 bytes each (blue, green, red bytes): green, blue; then black, red.
  put(0x00FF00, 3), put(0x0000FF, 3), put(0, 2);
  put(0x000000, 3), put(0xFF0000, 3), put(0, 2);
  // Mask rows, 4 bytes each: the bottom row opaque, the top-left pixel clear.
  put(0x00, 4);
  put(0x80, 4);
  std::vector<std::uint8_t> group{0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 24, 0};
  const auto size = static_cast<std::uint32_t>(image.size());
  for (int i = 0; i < 4; ++i) group.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  group.push_back(1), group.push_back(0);
  qv::test::ResBuilder res;
  res.Add(std::uint16_t{3}, std::uint16_t{1}, image).Add(std::uint16_t{14}, std::uint16_t{7}, group);
  return res.Bytes();
}

class IconsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    const std::u16string name = u"C:\\Crafted\\icons.dll";
    auto host = qv::HostPathFromWindows(name);
    ASSERT_TRUE(host);
    std::filesystem::create_directories(host->parent_path());
    const std::vector<std::uint8_t> bytes = IconResources();
    std::ofstream(*host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    module_ = LoadLibraryW(name.c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    icon_ = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(7), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(icon_, nullptr) << GetLastError();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(8, 8, 1, 32, nullptr);
    SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    DestroyIcon(icon_);
    FreeLibrary(module_);
    MachineTest::TearDown();
  }
  HMODULE module_ = nullptr;
  HICON icon_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

TEST_F(IconsTest, MaskAndImageLayTheIconOverTheBackground) {
  struct Case {
    const char* name;
    UINT flags;
    int size;  // 0: the icon's own
    COLORREF topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {"normal", DI_NORMAL, 0, kGrey, kRed, kGreen, kBlue},
      {"mask only", DI_MASK, 0, kGrey, kBlack, kBlack, kBlack},
      {"image only", DI_IMAGE, 0, kBlack, kRed, kGreen, kBlue},
      {"stretched", DI_NORMAL, 4, kGrey, kRed, kGreen, kBlue},
  };
  for (const Case& c : cases) {
    const HBRUSH grey = CreateSolidBrush(kGrey);
    const RECT all{0, 0, 8, 8};
    FillRect(dc_, &all, grey);
    DeleteObject(grey);
    ASSERT_TRUE(DrawIconEx(dc_, 1, 1, icon_, c.size, c.size, 0, nullptr, c.flags)) << c.name;
    const int cell = c.size ? c.size / 2 : 1;
    // Each icon pixel covers a cell; the last pixel of each cell is checked, and the picture ends there.
    EXPECT_EQ(GetPixel(dc_, cell, cell), c.topLeft) << c.name;
    EXPECT_EQ(GetPixel(dc_, 2 * cell, cell), c.topRight) << c.name;
    EXPECT_EQ(GetPixel(dc_, cell, 2 * cell), c.bottomLeft) << c.name;
    EXPECT_EQ(GetPixel(dc_, 2 * cell, 2 * cell), c.bottomRight) << c.name;
    EXPECT_EQ(GetPixel(dc_, 2 * cell + 1, 2 * cell + 1), kGrey) << c.name;
  }
  // A flicker-free brush fills the box before the icon goes on.
  const HBRUSH blue = CreateSolidBrush(kBlue);
  ASSERT_TRUE(DrawIconEx(dc_, 1, 1, icon_, 0, 0, 0, blue, DI_NORMAL));
  DeleteObject(blue);
  EXPECT_EQ(GetPixel(dc_, 1, 1), kBlue);
  EXPECT_EQ(GetPixel(dc_, 2, 1), kRed);
}

TEST_F(IconsTest, WhatIsNotAnIconIsRefused) {
  SetLastError(0);
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, reinterpret_cast<HICON>(bitmap_), 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, icon_, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, icon_, -2, 2, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // DrawIcon draws at the default size: 32 pixels from 2.
  EXPECT_TRUE(DrawIcon(dc_, -16, -16, icon_));
  EXPECT_EQ(GetPixel(dc_, 7, 7), kBlue);
}

}  // namespace
