// The trackbar: range and position, and the scroll messages a drag and keys send.
#include "platform/user/trackbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/tests/controls_dialog.h"

namespace {

constexpr int kBar = 1310;

class TrackbarTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    Open();
    bar_ = Make(0);
    SetFocus(bar_);
    Notes().clear();
  }
  HWND Make(DWORD style) {
    return CreateWindowExW(0, TRACKBAR_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 116, 24, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBar)), nullptr, nullptr);
  }
  LRESULT Pos() { return SendMessageW(bar_, TBM_GETPOS, 0, 0); }
  HWND bar_ = nullptr;
};

TEST_F(TrackbarTest, ThePositionStaysWithinTheRangeHoweverItIsGiven) {
  EXPECT_EQ(SendMessageW(bar_, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(bar_, TBM_GETPAGESIZE, 0, 0), 20);
  EXPECT_EQ(SendMessageW(bar_, TBM_GETLINESIZE, 0, 0), 1);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    int low, high, pos;
  };
  const Case cases[] = {
      {TBM_SETRANGE, TRUE, MAKELPARAM(0, 10), 0, 10, 0},
      {TBM_SETPOS, TRUE, 7, 0, 10, 7},
      {TBM_SETPOS, TRUE, 12, 0, 10, 10},
      {TBM_SETPOS, TRUE, -3, 0, 10, 0},
      {TBM_SETRANGE, TRUE, MAKELPARAM(20, 5), 5, 20, 5},  // high before low: put in order
      // The bounds are set one at a time and never swapped: a maximum then a minimum gives that range
      // wherever the old one lay, and the position follows the bound it passed.
      {TBM_SETRANGEMAX, TRUE, 2, 5, 2, 2},
      {TBM_SETRANGEMIN, TRUE, -4, -4, 2, 2},
      {TBM_SETRANGEMAX, TRUE, 100, -4, 100, 2},
      {TBM_SETRANGEMIN, TRUE, 50, 50, 100, 50},
      {TBM_SETRANGEMAX, TRUE, 20, 50, 20, 20},  // 50..100 to 0..20
      {TBM_SETRANGEMIN, TRUE, 0, 0, 20, 20},
      {TBM_SETRANGEMAX, TRUE, 100, 0, 100, 20},
      {TBM_SETRANGEMAX, TRUE, -5, 0, -5, -5},  // 0..100 to -10..-5
      {TBM_SETRANGEMIN, TRUE, -10, -10, -5, -5},
  };
  for (const Case& c : cases) {
    SendMessageW(bar_, c.msg, c.wParam, c.lParam);
    EXPECT_EQ(SendMessageW(bar_, TBM_GETRANGEMIN, 0, 0), c.low) << c.msg << " " << c.lParam;
    EXPECT_EQ(SendMessageW(bar_, TBM_GETRANGEMAX, 0, 0), c.high) << c.msg << " " << c.lParam;
    EXPECT_EQ(Pos(), c.pos) << c.msg << " " << c.lParam;
  }
  EXPECT_EQ(SendMessageW(bar_, TBM_SETPAGESIZE, 0, 3), 20);
  EXPECT_TRUE(Notes().empty());  // messages notify nothing
}

TEST_F(TrackbarTest, ADragSendsTrackThenPositionThenEndWithThePositionInTheHighWord) {
  SendMessageW(bar_, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  ASSERT_TRUE(Step("slide:#1310=7"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"WM_HSCROLL 1310 5 7", "WM_HSCROLL 1310 4 7", "WM_HSCROLL 1310 8"}));
  EXPECT_EQ(Pos(), 7);
  Notes().clear();
  ASSERT_TRUE(Step("slide:#1310=12"));
  EXPECT_EQ(Pos(), 10);
  EXPECT_EQ(Notes().back(), "WM_HSCROLL 1310 8");
  // Keys: a line, a page and the ends, each closed by TB_ENDTRACK as the key comes up.
  Notes().clear();
  ASSERT_TRUE(Step("key:#1310=Left"));
  ASSERT_TRUE(Step("key:#1310=Home"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"WM_HSCROLL 1310 0", "WM_HSCROLL 1310 8", "WM_HSCROLL 1310 6",
                                               "WM_HSCROLL 1310 8"}));
  EXPECT_EQ(Pos(), 0);
  // A vertical bar scrolls with WM_VSCROLL.
  DestroyWindow(bar_);
  bar_ = Make(TBS_VERT);
  Notes().clear();
  ASSERT_TRUE(Step("slide:#1310=50"));
  EXPECT_EQ(Notes().front(), "WM_VSCROLL 1310 5 50");
  EXPECT_EQ(Pos(), 50);
}

TEST_F(TrackbarTest, ALineOrPageOfAnySizeStopsAtTheEndItMovesToward) {
  constexpr int kMin = -2147483647 - 1, kMax = 2147483647;
  constexpr WPARAM kPrior = 0x21, kNext = 0x22, kLeft = 0x25, kRight = 0x27;
  struct Case {
    int low, high, pos;
    UINT sizeMsg;
    int size;
    WPARAM key;
    int expected;
  };
  const Case cases[] = {
      {0, 10, 5, TBM_SETPAGESIZE, kMax, kNext, 10},
      {0, 10, 5, TBM_SETPAGESIZE, kMax, kPrior, 0},
      {0, 10, 5, TBM_SETPAGESIZE, kMin, kNext, 0},  // a negative page moves back
      {kMin, kMax, kMin, TBM_SETLINESIZE, 1, kLeft, kMin},
      {kMin, kMax, kMax, TBM_SETLINESIZE, 1, kRight, kMax},
      {kMin, kMax, 0, TBM_SETLINESIZE, kMin, kLeft, kMax},
  };
  for (const Case& c : cases) {
    SendMessageW(bar_, TBM_SETRANGEMIN, TRUE, c.low);
    SendMessageW(bar_, TBM_SETRANGEMAX, TRUE, c.high);
    SendMessageW(bar_, TBM_SETPOS, TRUE, c.pos);
    SendMessageW(bar_, c.sizeMsg, 0, c.size);
    SendMessageW(bar_, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Pos(), c.expected) << c.low << ".." << c.high << " at " << c.pos << " size " << c.size << " key " << c.key;
    SendMessageW(bar_, TBM_SETPAGESIZE, 0, 20);
    SendMessageW(bar_, TBM_SETLINESIZE, 0, 1);
  }
  // A click beside the thumb pages too.
  SendMessageW(bar_, TBM_SETRANGEMIN, TRUE, 0);
  SendMessageW(bar_, TBM_SETRANGEMAX, TRUE, 10);
  SendMessageW(bar_, TBM_SETPOS, TRUE, 5);
  SendMessageW(bar_, TBM_SETPAGESIZE, 0, kMax);
  POINT right = qv::user::TrackbarPoint(bar_, 9);
  SendMessageW(bar_, WM_LBUTTONDOWN, 0, MAKELPARAM(right.x, right.y));
  SendMessageW(bar_, WM_LBUTTONUP, 0, MAKELPARAM(right.x, right.y));
  EXPECT_EQ(Pos(), 10);
}

TEST_F(TrackbarTest, TheThumbIsPaintedWhereItsRectangleSaysAndFollowsThePosition) {
  SendMessageW(bar_, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  for (int pos : {0, 7, 10}) {
    SendMessageW(bar_, TBM_SETPOS, TRUE, pos);
    RECT thumb{};
    SendMessageW(bar_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(thumb.right - thumb.left, 11) << pos;
    // The drag point of the position lies in the middle of the thumb.
    POINT middle = qv::user::TrackbarPoint(bar_, pos);
    EXPECT_EQ((thumb.left + thumb.right - 1) / 2, middle.x) << pos;
    Repaint(bar_);
    EXPECT_EQ(Pixel(bar_, thumb.left, thumb.top), GetSysColor(COLOR_BTNHIGHLIGHT)) << pos;  // raised
    EXPECT_EQ(Pixel(bar_, thumb.right - 1, thumb.bottom - 1), GetSysColor(COLOR_3DDKSHADOW)) << pos;
    EXPECT_EQ(Pixel(bar_, middle.x, thumb.top + 4), GetSysColor(COLOR_BTNFACE)) << pos;  // its face covers the channel
  }
  // The channel shows beside the thumb; ticks below it at both ends without TBS_AUTOTICKS.
  RECT thumb{};
  SendMessageW(bar_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  const int middleY = (thumb.top + thumb.bottom) / 2;
  EXPECT_EQ(Pixel(bar_, 20, middleY - 1), GetSysColor(COLOR_3DDKSHADOW));  // the groove's inner top
  EXPECT_EQ(Pixel(bar_, 8, 24 - 5), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(Pixel(bar_, qv::user::TrackbarPoint(bar_, 5).x, 24 - 5), GetSysColor(COLOR_BTNFACE));
  SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongW(bar_, GWL_STYLE) | TBS_AUTOTICKS);
  Repaint(bar_);
  EXPECT_EQ(Pixel(bar_, qv::user::TrackbarPoint(bar_, 5).x, 24 - 5), GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(TrackbarTest, AHugeRangeKeepsItsPixelsInsideTheChannel) {
  SendMessageW(bar_, TBM_SETRANGEMIN, TRUE, -2147483647 - 1);
  SendMessageW(bar_, TBM_SETRANGEMAX, TRUE, 2147483647);
  SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongW(bar_, GWL_STYLE) | TBS_AUTOTICKS);
  for (int pos : {-2147483647 - 1, 0, 2147483647}) {
    SendMessageW(bar_, TBM_SETPOS, TRUE, pos);
    POINT at = qv::user::TrackbarPoint(bar_, pos);
    EXPECT_GE(at.x, 8) << pos;
    EXPECT_LE(at.x, 116 - 8) << pos;
  }
  Repaint(bar_);  // one tick a position would be four billion ticks: painting stops at one a pixel
  EXPECT_EQ(Pixel(bar_, 8, 24 - 5), GetSysColor(COLOR_WINDOWTEXT));
}

}  // namespace
