// Class styles, system cursors and the cursor message of a click: what a clickable picture needs to
// take single clicks and show the hand.
#include "platform/user/cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/user/capture.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/window.h"

namespace {

class CursorTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent_ = CreateWindowExW(0, u"Static", u"Parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    first_ = Child(1);
    second_ = CreateWindowExW(0, u"Button", u"B", WS_CHILD | WS_VISIBLE, 50, 0, 40, 20, parent_,
                              reinterpret_cast<HMENU>(UINT_PTR{2}), nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    UserTest::TearDown();
  }
  HWND Child(UINT id) {
    return CreateWindowExW(0, u"Static", u"S", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, parent_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
  HWND parent_ = nullptr;
  HWND first_ = nullptr;
  HWND second_ = nullptr;
};

TEST_F(CursorTest, AClassStyleChangeReachesEveryWindowOfTheClassOnly) {
  const ULONG_PTR before = GetClassLongPtrW(first_, GCL_STYLE);
  EXPECT_NE(before & CS_DBLCLKS, 0u);
  const ULONG_PTR buttonStyle = GetClassLongPtrW(second_, GCL_STYLE);

  EXPECT_EQ(SetClassLongPtrW(first_, GCL_STYLE, static_cast<LONG_PTR>(before & ~ULONG_PTR{CS_DBLCLKS})), before);
  EXPECT_EQ(GetClassLongPtrW(Child(3), GCL_STYLE) & CS_DBLCLKS, 0u);  // a later window of the class too
  EXPECT_EQ(GetClassLongPtrW(second_, GCL_STYLE), buttonStyle);       // another class keeps its own
  SetClassLongPtrW(first_, GCL_STYLE, static_cast<LONG_PTR>(before));

  SetLastError(0);
  EXPECT_EQ(GetClassLongPtrW(first_, -12), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(SetClassLongPtrW(nullptr, GCL_STYLE, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(CursorTest, SystemCursorsLoadOnceAndSettingOneIsRecorded) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, hand);
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

  SetCursor(arrow);
  EXPECT_EQ(SetCursor(hand), arrow);
  EXPECT_EQ(GetCursor(), hand);
  // A handle that is no cursor is refused and the hand stays.
  EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(parent_)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  EXPECT_EQ(GetCursor(), hand);

  std::vector<std::u16string> set;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "SetCursor") set.push_back(call.texts.at(0));
  EXPECT_EQ(set, (std::vector<std::u16string>{u"IDC_ARROW", u"IDC_HAND"}));
}

// The messages a click step sends its item, in order.
std::vector<UINT> g_seen;
WNDPROC g_previous = nullptr;
LRESULT Watch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETCURSOR || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) g_seen.push_back(msg);
  if (msg == WM_SETCURSOR) { EXPECT_EQ(lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)); }
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

TEST_F(CursorTest, AClickStepSetsTheCursorBeforeTheButtonGoesDown) {
  g_seen.clear();
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(first_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watch)));
  ASSERT_TRUE(qv::user::RunDialogStep(parent_, {"click:#1", "click", u"#1", std::nullopt}));
  ASSERT_TRUE(qv::user::RunDialogStep(parent_, {"press:#1", "press", u"#1", std::nullopt}));
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETCURSOR, WM_LBUTTONDOWN}));
}

// What a drag step sends, and where: the messages with their points, and the pointer after each.
struct MouseSeen {
  HWND window;
  UINT msg;
  WPARAM keys;
  LONG x, y;              // the message's client point
  LONG cursorX, cursorY;  // the pointer's screen point as it arrived
  bool operator==(const MouseSeen&) const = default;
};
std::vector<MouseSeen> g_mouse;
std::vector<std::pair<HWND, LPARAM>> g_captureLost;
LRESULT WatchMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) {
    POINT cursor{};
    GetCursorPos(&cursor);
    g_mouse.push_back({hwnd, msg, wParam, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)),
                       cursor.x, cursor.y});
  }
  if (msg == WM_CAPTURECHANGED) g_captureLost.push_back({hwnd, lParam});
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

TEST_F(CursorTest, ADragStepMovesOnePixelAStepAndACapturedWindowGetsTheMouse) {
  SetWindowPos(parent_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  g_mouse.clear();
  g_previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(first_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchMouse)));
  SetWindowLongPtrW(second_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchMouse));
  ASSERT_TRUE(qv::user::RunDialogStep(parent_, {"drag:#1=22,8", "drag", u"#1", u"22,8"}));
  POINT origin{0, 0};
  ClientToScreen(first_, &origin);
  auto seen = [&](UINT msg, WPARAM keys, LONG x, LONG y) {
    return MouseSeen{first_, msg, keys, x, y, origin.x + x, origin.y + y};
  };
  EXPECT_EQ(g_mouse,
            (std::vector<MouseSeen>{seen(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10), seen(WM_MOUSEMOVE, MK_LBUTTON, 21, 9),
                                    seen(WM_MOUSEMOVE, MK_LBUTTON, 22, 8), seen(WM_LBUTTONUP, 0, 22, 8)}));

  // The second item holds the capture: a click on the first reaches it, at the same screen point.
  g_mouse.clear();
  g_captureLost.clear();
  EXPECT_EQ(SetCapture(second_), nullptr);
  EXPECT_EQ(GetCapture(), second_);
  ASSERT_TRUE(qv::user::RunDialogStep(parent_, {"click:#1", "click", u"#1", std::nullopt}));
  ASSERT_EQ(g_mouse.size(), 2u);
  EXPECT_EQ(g_mouse[0].window, second_);
  EXPECT_EQ(g_mouse[0].x, 20 - 50);  // the second item lies 50 pixels to the right
  EXPECT_EQ(g_mouse[0].y, 10);
  // Taking the capture tells the loser who took it; releasing tells it with no window.
  EXPECT_EQ(SetCapture(first_), second_);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(g_captureLost,
            (std::vector<std::pair<HWND, LPARAM>>{{second_, reinterpret_cast<LPARAM>(first_)}, {first_, 0}}));
  // A window that goes no longer holds it; a non-window cannot take it.
  SetCapture(first_);
  DestroyWindow(first_);
  EXPECT_EQ(GetCapture(), nullptr);
  SetLastError(0);
  EXPECT_EQ(SetCapture(first_), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A drag to a point that is no X,Y fails before anything is sent.
  EXPECT_FALSE(qv::user::RunDialogStep(parent_, {"drag:#2=a,b", "drag", u"#2", u"a,b"}));
}

}  // namespace

namespace {

// The position is the one point set last, negative screen coordinates included.
TEST(CursorPositionTest, ThePositionIsThePointSetLast) {
  POINT at{};
  for (const POINT set : {POINT{12, 34}, POINT{-5, 70000}, POINT{0, 0}}) {
    ASSERT_TRUE(SetCursorPos(set.x, set.y));
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, set.x);
    EXPECT_EQ(at.y, set.y);
  }
  SetLastError(0);
  EXPECT_FALSE(GetCursorPos(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
