#include <gtest/gtest.h>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/gdi/text_out.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace {

using WindowDcTest = qv::test::MachineTest;

TEST_F(WindowDcTest, ScreenAndWindowDcsAreGivenBackOnceAndRefusedAfterwards) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  SetLastError(0);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);

  HWND a = CreateWindowExW(0, u"Static", u"A", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"Static", u"B", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(a);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(DeleteDC(dc));      // a window's DC is given back, not deleted
  EXPECT_EQ(ReleaseDC(b, dc), 0);  // ... and only by its own window
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
  // A font selected into the window's DC is not deleted until ReleaseDC gives the DC back.
  LOGFONTW lf{};
  lf.lfHeight = -12;
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(ReleaseDC(a, dc), 1);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(qv::gdi::OpenDcCount(), 0u);
  DestroyWindow(a);
  SetLastError(0);
  EXPECT_EQ(GetDC(a), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(b);
}

TEST_F(WindowDcTest, AWindowsTextIsMeasuredInTheFontSelectedIntoItsDc) {
  HWND label = CreateWindowExW(0, u"Static", u"Print on both sides", WS_POPUP, 0, 0, 100, 16, nullptr, nullptr, nullptr,
                               nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  char16_t text[256] = {};
  int n = GetWindowTextW(label, text, 256);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text, n, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, 19 * 6);  // wider than the 100-pixel label
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  DestroyWindow(label);
}

// A window's DC measures by the fixed model and draws the face at the model's advances: "Hello" in
// "MS Shell Dlg" 8 points is 30 x 13 and its ink fills that box, not the face's own width.
TEST_F(WindowDcTest, WindowTextLandsWhereTheModelMeasuredIt) {
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(window);
  LOGFONTW lf{};
  lf.lfHeight = -11;  // 8 points at 96 dpi
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"MS Shell Dlg", 12);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Hello", 5, &size));
  EXPECT_EQ(size.cx, 30);
  EXPECT_EQ(size.cy, 13);
  RECT all{0, 0, 100, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 0, 0, u"Hello", 5));
  RECT ink{100, 40, -1, -1};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
  EXPECT_LE(ink.left, 1);
  EXPECT_GT(ink.right, 24);  // the 'o' begins after four advances of 6
  EXPECT_LE(ink.right, 30);
  EXPECT_LE(ink.bottom, 13);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
