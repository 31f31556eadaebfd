#include "platform/user/window_paint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/png_files.h"
#include "platform/gdi/shapes.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/window.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// The paints a subclassed window received; it fills its whole area red.
std::vector<HWND> g_painted;
WNDPROC g_previous = nullptr;

LRESULT RedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    g_painted.push_back(hwnd);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, 1000, 1000};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

// A 100 x 60 top-level window with a red-painting child at (10, 10), 30 x 20.
class WindowPaintTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    qv::test::UserTest::SetUp();
    g_painted.clear();
    top_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 200, 100, 100, 60, nullptr, nullptr, nullptr,
                           nullptr);
    child_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, top_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top_ && child_);
    g_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(child_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RedProc)));
  }
  void TearDown() override {
    DestroyWindow(top_);
    qv::test::MachineTest::TearDown();
  }
  COLORREF At(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(WindowPaintTest, APaintedChildShowsInItsWindowsPictureAndCanBeCopied) {
  ASSERT_TRUE(RedrawWindow(child_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_EQ(g_painted, std::vector<HWND>{child_});
  EXPECT_EQ(At(top_, 15, 15), kRed);  // the child at its offset in the top-level surface
  EXPECT_EQ(At(child_, 29, 19), kRed);
  EXPECT_EQ(At(child_, 30, 19), CLR_INVALID);  // a child's DC reaches its own area only
  EXPECT_NE(At(top_, 45, 15), kRed);           // the red fill of 1000 x 1000 stayed inside the child
  // The whole window repainted: the top-level erased with the button face, the child red on it.
  ASSERT_TRUE(RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW));
  EXPECT_EQ(At(top_, 5, 5), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(At(top_, 15, 15), kRed);
  // What the child's DC shows can be captured with BitBlt.
  HDC screen = GetDC(child_);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, 30, 20);
  HGDIOBJ old = SelectObject(mem, copy);
  ASSERT_TRUE(BitBlt(mem, 0, 0, 30, 20, screen, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mem, 0, 0), kRed);
  EXPECT_EQ(GetPixel(mem, 29, 19), kRed);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(copy);
  ReleaseDC(child_, screen);
}

TEST_F(WindowPaintTest, UpdateRegionsBringWmPaintOnceAsWindowsDoes) {
  const RECT part{0, 0, 5, 5};
  ASSERT_TRUE(InvalidateRect(child_, &part, FALSE));
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(child_, &update, FALSE));
  EXPECT_EQ(update.right, 5);
  EXPECT_TRUE(g_painted.empty());  // nothing is sent at once
  qv::user::PumpMessages();
  EXPECT_EQ(g_painted.size(), 1u);
  EXPECT_FALSE(GetUpdateRect(child_, &update, FALSE));
  qv::user::PumpMessages();
  EXPECT_EQ(g_painted.size(), 1u);
  // A validated area is not painted; UpdateWindow paints what is left at once.
  InvalidateRect(child_, nullptr, TRUE);
  ValidateRect(child_, nullptr);
  EXPECT_TRUE(UpdateWindow(child_));
  EXPECT_EQ(g_painted.size(), 1u);
  InvalidateRect(child_, nullptr, TRUE);
  EXPECT_TRUE(UpdateWindow(child_));
  EXPECT_EQ(g_painted.size(), 2u);
  // A parent without WS_CLIPCHILDREN hands its invalid area to the children under it; a window
  // whose procedure never validates is painted once, not forever.
  InvalidateRect(top_, nullptr, TRUE);
  EXPECT_TRUE(GetUpdateRect(child_, &update, FALSE));
  qv::user::PumpMessages();
  EXPECT_EQ(g_painted.size(), 3u);
  EXPECT_FALSE(GetUpdateRect(top_, &update, FALSE));
}

// A null window means every window: InvalidateRect(NULL) repaints them all before it returns, RedrawWindow(NULL)
// acts on the desktop, whose children are the top-level windows; their rectangles are in screen coordinates.
TEST_F(WindowPaintTest, NullWindowsReachEveryTopLevelWindow) {
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    std::size_t paints;
  };
  const RECT onChild{215, 115, 220, 120}, elsewhere{0, 0, 50, 50};
  const Case cases[] = {
      {"invalidate all", [] { return InvalidateRect(nullptr, nullptr, TRUE); }, 1},
      {"invalidate over the child", [&] { return InvalidateRect(nullptr, &onChild, TRUE); }, 1},
      {"invalidate elsewhere", [&] { return InvalidateRect(nullptr, &elsewhere, TRUE); }, 0},
      {"redraw all",
       [] { return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }, 1},
      {"redraw over the child",
       [&] { return RedrawWindow(nullptr, &onChild, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }, 1},
  };
  for (const Case& c : cases) {
    g_painted.clear();
    ASSERT_TRUE(c.call()) << c.name;
    EXPECT_EQ(g_painted.size(), c.paints) << c.name;  // painted before the call returned
    qv::user::PumpMessages();
    EXPECT_EQ(g_painted.size(), c.paints) << c.name;
  }
}

TEST_F(WindowPaintTest, AHiddenWindowIsNeverPaintedAndShowsNothing) {
  ShowWindow(child_, SW_HIDE);
  ASSERT_TRUE(RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW));
  EXPECT_TRUE(g_painted.empty());
  EXPECT_EQ(At(top_, 15, 15), GetSysColor(COLOR_BTNFACE));  // the parent's background where the child would be
  InvalidateRect(child_, nullptr, TRUE);
  qv::user::PumpMessages();  // what it owed is dropped, not kept for ever
  EXPECT_TRUE(g_painted.empty());
  ShowWindow(child_, SW_SHOW);
  ASSERT_TRUE(RedrawWindow(child_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_EQ(g_painted, std::vector<HWND>{child_});
  EXPECT_EQ(At(top_, 15, 15), kRed);
}

// Pictures go only where the host asked, under a plain file name, each one recorded.
TEST_F(WindowPaintTest, AWantedPictureIsWrittenOnlyUnderAPlainNameInTheHostsFolder) {
  namespace fs = std::filesystem;
  qv::test::TempDir dir;
  qv::user::Recorder::Clear();
  EXPECT_FALSE(qv::user::WriteWantedWindowPng(top_, "DLG_D001_Unasked"));  // no folder asked for
  machine().SetKnob(qv::user::kWindowPngKnob, dir.Path().string());
  for (const char* name : {"", ".", "..", "a/b", "..\\up", "/abs"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(qv::user::WriteWantedWindowPng(top_, name));
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  EXPECT_TRUE(qv::user::Recorder::Calls().empty());

  ASSERT_TRUE(qv::user::WriteWantedWindowPng(top_, "DLG_D001_Asked"));
  const fs::path file = dir.Path() / "DLG_D001_Asked.png";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.Path()), fs::directory_iterator()), std::vector{file});
  const auto calls = qv::user::Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls[0];
  EXPECT_EQ(call.function, qv::user::kWindowPngCall);
  EXPECT_EQ(call.texts, (std::vector<std::u16string>{qv::Utf8ToUtf16(file.string()), u""}));
  EXPECT_EQ(call.result, 1);
  EXPECT_FALSE(qv::user::WriteWantedWindowPng(reinterpret_cast<HWND>(0x7777), "Gone"));  // no such window
}

// A page that is not the current one is hidden; its picture still shows it painted, and it stays
// hidden after.
TEST_F(WindowPaintTest, AHiddenWindowsPictureShowsItPaintedAndLeavesItHidden) {
  qv::test::TempDir dir;
  machine().SetKnob(qv::user::kWindowPngKnob, dir.Path().string());
  ShowWindow(child_, SW_HIDE);
  g_painted.clear();
  ASSERT_TRUE(qv::user::WriteWantedWindowPng(child_, "TAB_Hidden"));
  EXPECT_EQ(g_painted, std::vector<HWND>{child_});
  EXPECT_FALSE(IsWindowVisible(child_));
  std::string error;
  HBITMAP picture = qv::gdi::ReadPngBitmap((dir.Path() / "TAB_Hidden.png").string(), &error);
  ASSERT_TRUE(picture) << error;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, picture);
  EXPECT_EQ(GetPixel(mem, 5, 5) & 0xFFFFFF, kRed);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(picture);
  g_painted.clear();
  ASSERT_TRUE(RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW));
  EXPECT_TRUE(g_painted.empty());  // hidden again: nothing of it paints
}

}  // namespace
