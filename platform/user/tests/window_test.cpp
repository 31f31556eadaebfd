#include "platform/user/window.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"

namespace {

// What the test procedures saw, as "name:message" lines.
std::vector<std::string> g_log;
WNDPROC g_previous = nullptr;

std::string Name(HWND hwnd) {
  char16_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  std::string out;
  for (char16_t* p = text; *p; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

// Logs lifetime messages and posted/app messages; everything else goes to the default.
LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY: g_log.push_back(Name(hwnd) + ":destroy"); break;
    case WM_NCDESTROY: g_log.push_back(Name(hwnd) + ":ncdestroy"); break;
    case WM_APP: g_log.push_back(Name(hwnd) + ":app" + std::to_string(wParam)); break;
    case WM_APP + 1:
      // Posts two more while handling: they run after this one, in order.
      g_log.push_back(Name(hwnd) + ":poster");
      PostMessageW(hwnd, WM_APP, 10, 0);
      PostMessageW(hwnd, WM_APP, 11, 0);
      break;
    case WM_APP + 2:
      g_log.push_back(Name(hwnd) + ":selfdestroy");
      DestroyWindow(hwnd);
      g_log.push_back(std::string("after:") + (IsWindow(hwnd) ? "alive" : "gone"));
      return 7;
    case WM_APP + 3: DestroyWindow(GetParent(hwnd)); return 8;
    case WM_HELP: g_log.push_back(Name(hwnd) + ":help"); break;
    case WM_CONTEXTMENU: g_log.push_back(Name(hwnd) + ":contextmenu"); break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND Make(const char16_t* text, HWND parent, int id = 0, int x = 0, int y = 0, int cx = 100, int cy = 50,
          DWORD style = WS_VISIBLE) {
  HWND hwnd = CreateWindowExW(0, u"Static", text, style | (parent ? WS_CHILD : WS_POPUP), x, y, cx, cy, parent,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  if (hwnd) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingProc));
  return hwnd;
}

using WindowTest = qv::test::UserTest;

TEST_F(WindowTest, DestroySendsDestroyParentFirstThenChildrenThenNcDestroy) {
  HWND top = Make(u"top", nullptr);
  HWND a = Make(u"a", top, 1);
  HWND a1 = Make(u"a1", a, 2);
  HWND b = Make(u"b", top, 3);
  ASSERT_TRUE(top && a && a1 && b);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_EQ(qv::user::LiveWindowCount(), 4u);
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_EQ(g_log, (std::vector<std::string>{"top:destroy", "a:destroy", "a1:destroy", "a1:ncdestroy", "a:ncdestroy",
                                             "b:destroy", "b:ncdestroy", "top:ncdestroy"}));
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Each child comes before its own children; a FALSE answer ends the walk; a window destroyed by the
// callback is not visited.
TEST_F(WindowTest, EnumChildWindowsWalksTheTreeInOrderUntilTheCallbackStops) {
  HWND top = Make(u"top", nullptr);
  HWND a = Make(u"a", top);
  Make(u"a1", a);
  Make(u"a2", a);
  HWND b = Make(u"b", top);
  Make(u"b1", b);
  struct Walk {
    std::vector<std::string> seen;
    std::string stopAt;
    HWND destroy = nullptr;
  };
  auto visit = [](HWND hwnd, LPARAM lParam) -> BOOL {
    auto* walk = reinterpret_cast<Walk*>(lParam);
    walk->seen.push_back(Name(hwnd));
    if (walk->destroy) DestroyWindow(std::exchange(walk->destroy, nullptr));
    return Name(hwnd) != walk->stopAt;
  };
  Walk all;
  EXPECT_TRUE(EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(all.seen, (std::vector<std::string>{"a", "a1", "a2", "b", "b1"}));
  Walk stopped{{}, "a1", nullptr};
  EXPECT_TRUE(EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&stopped)));
  EXPECT_EQ(stopped.seen, (std::vector<std::string>{"a", "a1"}));
  Walk destroying{{}, "", b};
  EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&destroying));
  EXPECT_EQ(destroying.seen, (std::vector<std::string>{"a", "a1", "a2"}));

  Walk none;
  EXPECT_TRUE(EnumChildWindows(a, visit, reinterpret_cast<LPARAM>(&none)));
  EXPECT_EQ(none.seen, (std::vector<std::string>{"a1", "a2"}));
  SetLastError(0);
  EXPECT_FALSE(EnumChildWindows(top, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DestroyWindow(top);
  EXPECT_FALSE(EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&none)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, HandlesAre32BitNeverNullAndNeverReused) {
  std::vector<std::uintptr_t> seen;
  for (int i = 0; i < 5; ++i) {
    HWND h = Make(u"w", nullptr);
    ASSERT_NE(h, nullptr);
    auto value = reinterpret_cast<std::uintptr_t>(h);
    EXPECT_LE(value, 0xFFFFFFFFu);
    for (auto old : seen) EXPECT_NE(old, value);
    seen.push_back(value);
    DestroyWindow(h);
  }
  EXPECT_TRUE(IsWindow(GetDesktopWindow()));
  for (auto value : seen) EXPECT_NE(value, reinterpret_cast<std::uintptr_t>(GetDesktopWindow()));
}

// The active window is the calling thread's top-level window that holds the focus, through a child
// or itself; another thread's, or none, answers null.
TEST_F(WindowTest, TheActiveWindowIsTheTopLevelWindowOfTheFocus) {
  HWND top = Make(u"top", nullptr);
  HWND child = Make(u"child", top);
  HWND grandchild = Make(u"grandchild", child);
  HWND other = Make(u"other", nullptr);
  HWND worker = nullptr;
  std::thread thread([&worker] { worker = Make(u"worker", nullptr); });
  thread.join();
  struct Case {
    HWND focus;
    HWND active;
  };
  const Case cases[] = {{nullptr, nullptr}, {grandchild, top}, {child, top}, {top, top},
                        {other, other},     {worker, nullptr}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    SetFocus(c.focus);
    EXPECT_EQ(GetActiveWindow(), c.active) << Name(c.focus);
  }
  SetFocus(grandchild);
  DestroyWindow(top);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  DestroyWindow(other);
  DestroyWindow(worker);
}

TEST_F(WindowTest, PostedMessagesRunInOrderAfterTheHandlerThatPostedThem) {
  HWND w = Make(u"w", nullptr);
  HWND gone = Make(u"gone", nullptr);
  g_log.clear();
  ASSERT_TRUE(PostMessageW(w, WM_APP, 1, 0));
  ASSERT_TRUE(PostMessageW(gone, WM_APP, 2, 0));
  ASSERT_TRUE(PostMessageW(w, WM_APP + 1, 0, 0));
  ASSERT_TRUE(PostMessageW(w, WM_APP, 3, 0));
  DestroyWindow(gone);
  g_log.clear();
  EXPECT_TRUE(g_log.empty());  // nothing runs before the pump
  EXPECT_EQ(qv::user::PumpMessages(), 5u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"w:app1", "w:poster", "w:app3", "w:app10", "w:app11"}));
  EXPECT_EQ(qv::user::PumpMessages(), 0u);

  SetLastError(0);
  EXPECT_EQ(SendMessageW(gone, WM_APP, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessageW(gone, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(w);
}

TEST_F(WindowTest, AThreadsQueueEndsWithTheThread) {
  HWND worker = nullptr;
  std::thread thread([&worker] {
    worker = Make(u"worker", nullptr);
    PostMessageW(worker, WM_APP, 1, 0);  // never pumped: it goes with the thread's queue
  });
  thread.join();
  ASSERT_NE(worker, nullptr);
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(worker, WM_APP, 2, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  g_log.clear();
  EXPECT_EQ(qv::user::PumpMessages(), 0u);  // nothing of the worker's reached this thread
  EXPECT_TRUE(g_log.empty());
  // Sent messages still run, on the sending thread.
  EXPECT_EQ(SendMessageW(worker, WM_APP + 2, 0, 0), 7);
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

TEST_F(WindowTest, AWindowDestroyedInItsOwnMessageLivesUntilTheMessageReturns) {
  HWND top = Make(u"top", nullptr);
  HWND child = Make(u"child", top, 5);
  g_log.clear();
  EXPECT_EQ(SendMessageW(child, WM_APP + 2, 0, 0), 7);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:selfdestroy", "child:destroy", "child:ncdestroy", "after:gone"}));
  EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);

  // A child's handler that destroys its parent takes itself along and still returns.
  HWND other = Make(u"other", top, 6);
  EXPECT_EQ(SendMessageW(other, WM_APP + 3, 0, 0), 8);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(other));
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

LRESULT MoveLimiter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    pos->cx = std::min(pos->cx, 60);  // the procedure may edit the new position
    g_log.push_back("changing");
  }
  if (msg == WM_WINDOWPOSCHANGED) g_log.push_back("changed");
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, GeometryMapsBetweenClientAndScreenAndFollowsWindowPosChanging) {
  HWND top = Make(u"top", nullptr, 0, 100, 50, 300, 200);
  HWND child = Make(u"child", top, 1, 10, 20, 80, 30);
  HWND hidden = Make(u"hidden", top, 2, 10, 20, 80, 30, 0);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right, 190);
  POINT p{5, 5};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 75);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 15);
  POINT q{0, 0};
  int offsets = MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(offsets)), 10);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(offsets)), 20);

  // The hidden child was made later, so it lies below the visible one until raised.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_SKIPINVISIBLE), child);
  SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_ALL), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_SKIPINVISIBLE), child);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{200, 150}, CWP_SKIPINVISIBLE), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{400, 150}, CWP_SKIPINVISIBLE), nullptr);

  SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MoveLimiter));
  g_log.clear();
  EXPECT_TRUE(MoveWindow(child, 30, 40, 100, 35, TRUE));
  EXPECT_EQ(g_log, (std::vector<std::string>{"changing", "changed"}));
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 35);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 90);
  DestroyWindow(top);
}

// Logs what showing, moving and sizing send, with the WINDOWPOS each change carries.
LRESULT PositionLogger(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
  char line[64];
  switch (msg) {
    case WM_SHOWWINDOW: std::snprintf(line, sizeof line, "showwindow %d", static_cast<int>(wParam)); break;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      std::snprintf(line, sizeof line, "%s %s 0x%X", msg == WM_WINDOWPOSCHANGING ? "changing" : "changed",
                    pos->hwnd == hwnd ? "self" : "other", pos->flags);
      break;
    case WM_MOVE: std::snprintf(line, sizeof line, "move %d,%d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_SIZE: std::snprintf(line, sizeof line, "size %d,%d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  g_log.push_back(line);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, ShowWindowAndSetWindowPosSendWhatWindowsSends) {
  HWND top = Make(u"top", nullptr, 0, 0, 0, 300, 200);
  HWND child = Make(u"child", top, 1, 10, 20, 80, 30, 0);
  SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PositionLogger));
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    BOOL answer;
    std::vector<std::string> sent;
  } cases[] = {
      {"show",
       [&] { return ShowWindow(child, SW_SHOW); },
       FALSE,
       {"showwindow 1", "changing self 0x57", "changed self 0x57"}},
      {"show again", [&] { return ShowWindow(child, SW_SHOWNORMAL); }, TRUE, {}},
      {"hide",
       [&] { return ShowWindow(child, SW_HIDE); },
       TRUE,
       {"showwindow 0", "changing self 0x97", "changed self 0x97"}},
      {"move, size and show",
       [&] { return SetWindowPos(child, nullptr, 5, 6, 70, 80, SWP_NOZORDER | SWP_SHOWWINDOW); },
       TRUE,
       {"showwindow 1", "changing self 0x44", "changed self 0x44", "move 5,6", "size 70,80"}},
      {"move only",
       [&] { return MoveWindow(child, 7, 8, 70, 80, FALSE); },
       TRUE,
       {"changing self 0x14", "changed self 0x14", "move 7,8", "size 70,80"}},
      {"size only",
       [&] { return SetWindowPos(child, nullptr, 0, 0, 20, 10, SWP_NOMOVE | SWP_NOZORDER); },
       TRUE,
       {"changing self 0x6", "changed self 0x6", "size 20,10"}},
      {"show a shown window",
       [&] { return SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); },
       TRUE,
       {"changing self 0x43", "changed self 0x43"}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    EXPECT_EQ(c.call(), c.answer) << c.what;
    EXPECT_EQ(g_log, c.sent) << c.what;
  }
  EXPECT_TRUE(IsWindowVisible(child));
  DestroyWindow(top);
}

TEST_F(WindowTest, HelpGoesToTheParentOrTheOwnerAndContextMenusToTheParentOnly) {
  HWND owner = Make(u"owner", nullptr);
  HWND owned = CreateWindowExW(0, u"Static", u"owned", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(owned, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingProc));
  HWND child = Make(u"child", owner, 3);
  ASSERT_EQ(GetWindow(owned, GW_OWNER), owner);
  HELPINFO info{};
  info.cbSize = sizeof(info);
  struct Case {
    HWND from;
    UINT msg;
    std::vector<std::string> seen;
  } cases[] = {
      {owned, WM_HELP, {"owned:help", "owner:help"}},
      {owned, WM_CONTEXTMENU, {"owned:contextmenu"}},
      {child, WM_HELP, {"child:help", "owner:help"}},
      {child, WM_CONTEXTMENU, {"child:contextmenu", "owner:contextmenu"}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    SendMessageW(c.from, c.msg, reinterpret_cast<WPARAM>(c.from), reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(g_log, c.seen) << Name(c.from) << " " << c.msg;
  }
  DestroyWindow(owner);
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

HWND g_spawned = nullptr;
DWORD g_spawnError = 0;

// Tries to make a child while its window is being destroyed.
LRESULT SpawnOnDestroy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    SetLastError(0);
    g_spawned = CreateWindowExW(0, u"Static", u"late", WS_CHILD, 0, 0, 1, 1, hwnd, nullptr, nullptr, nullptr);
    g_spawnError = GetLastError();
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, NoChildIsMadeUnderAWindowBeingDestroyed) {
  HWND top = Make(u"top", nullptr);
  SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpawnOnDestroy));
  g_spawned = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(1));
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_EQ(g_spawned, nullptr);
  EXPECT_EQ(g_spawnError, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

TEST_F(WindowTest, WindowsOfAnEarlierMachineAreDroppedWhenTheMachineChanges) {
  HWND first = Make(u"first", nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(PostMessageW(first, WM_APP, 7, 0));  // never taken off the queue
  // The same process opens another machine: its handle counter starts afresh, so its first window
  // may get the same value; it must be the new window, never the old one, and the old one's posted
  // message never reaches it.
  qv::Machine::Open(Root() / "other");
  HWND second = Make(u"second", nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(qv::user::LiveWindowCount(), 1u);
  EXPECT_EQ(Name(second), "second");
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PostMessageW(second, WM_APP, 8, 0));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, second);
  EXPECT_EQ(msg.wParam, 8u);
  if (second != first) {
    SetLastError(0);
    EXPECT_FALSE(IsWindow(first));
  }
  DestroyWindow(second);
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
  qv::Machine::Open(Root() / "machine");
}

TEST_F(WindowTest, ExtremePositionsAndSizesAreKeptInRange) {
  HWND top = Make(u"top", nullptr, 0, INT32_MAX, INT32_MIN, INT32_MAX, -5);
  HWND child = Make(u"child", top, 1, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
  ASSERT_TRUE(top && child);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_LE(r.left, r.right);
  EXPECT_LE(r.top, r.bottom);
  GetClientRect(top, &r);
  EXPECT_EQ(r.bottom, 0);  // a negative size is none
  POINT p{INT32_MAX, INT32_MIN};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, INT32_MAX);
  ScreenToClient(child, &p);
  MapWindowPoints(child, nullptr, &p, 1);
  EXPECT_TRUE(SetWindowPos(child, nullptr, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, SWP_NOZORDER));
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_LE(r.left, r.right);
  DestroyWindow(top);
}

TEST_F(WindowTest, LongValuesPropertiesTextsAndSearch) {
  HWND top = Make(u"top", nullptr);
  HWND ok = CreateWindowExW(0, u"BUTTON", u"&OK", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(1)),
                            reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x00030000)), nullptr);
  HWND cancel = CreateWindowExW(0, u"Button", u"Cancel", WS_CHILD, 0, 0, 10, 10, top,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(2)), nullptr, nullptr);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(GetWindowLongW(ok, GWL_HINSTANCE), 0x00030000);
  EXPECT_EQ(GetWindowLongPtrW(ok, GWLP_ID), 1);
  EXPECT_EQ(SetWindowLongPtrW(ok, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(SetWindowLongPtrW(ok, GWLP_USERDATA, 99), 1234);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(ok, DWLP_USER), 0);  // not a dialog
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  // The 32-bit call answers 32-bit slots only; pointer slots are refused, not cut.
  HWND dialog = CreateWindowExW(0, u"#32770", u"Dlg", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(dialog, DWLP_USER, 0x1234);
  for (int index : {GWLP_WNDPROC, GWLP_USERDATA, DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(dialog, index), 0) << index;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << index;
  }
  EXPECT_EQ(GetWindowLongW(ok, GWL_ID), 1);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(ok, GWL_STYLE)) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(GetWindowLongW(ok, GWL_EXSTYLE), 0);
  // Of the class atoms only the dialog class's is known.
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, MAKEINTATOM(0x8002), nullptr), dialog);
  SetLastError(0);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, MAKEINTATOM(0xC001), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  DestroyWindow(dialog);

  int marker = 0;
  EXPECT_TRUE(SetPropW(ok, u"QvpfSubClassInfo", &marker));
  EXPECT_EQ(GetPropW(ok, u"QVPFSUBCLASSINFO"), &marker);
  EXPECT_EQ(RemovePropW(ok, u"qvpfsubclassinfo"), &marker);
  EXPECT_EQ(GetPropW(ok, u"QvpfSubClassInfo"), nullptr);

  EXPECT_EQ(FindWindowExW(top, nullptr, u"button", nullptr), ok);
  EXPECT_EQ(FindWindowExW(top, ok, u"button", nullptr), cancel);
  EXPECT_EQ(FindWindowExW(top, nullptr, u"Button", u"Cancel"), cancel);
  EXPECT_EQ(FindWindowExW(top, cancel, u"Button", nullptr), nullptr);
  EXPECT_EQ(FindWindowExW(top, nullptr, u"Edit", nullptr), nullptr);

  char16_t buffer[4];
  EXPECT_EQ(GetWindowTextW(ok, buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"&OK");
  EXPECT_EQ(GetWindowTextW(cancel, buffer, 4), 3);  // cut to the buffer, still terminated
  EXPECT_EQ(std::u16string(buffer), u"Can");
  EXPECT_EQ(GetWindowTextLengthW(cancel), 6);

  EXPECT_FALSE(IsWindowVisible(cancel));
  EXPECT_FALSE(ShowWindow(cancel, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(cancel));
  EXPECT_FALSE(EnableWindow(cancel, FALSE));
  EXPECT_EQ(SetFocus(cancel), nullptr);  // a disabled window takes no focus
  EXPECT_EQ(GetFocus(), nullptr);
  SetFocus(ok);
  EXPECT_EQ(GetFocus(), ok);
  EXPECT_TRUE(EnableWindow(cancel, TRUE));
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, u"SysIPAddress32", u"", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  DestroyWindow(top);
  EXPECT_EQ(GetFocus(), nullptr);
}

// The subclass procedure of the subclassing test: logs the mouse, then hands on to the class.
LRESULT Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) g_log.push_back("down");
  if (msg == WM_LBUTTONUP) g_log.push_back("up");
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

INT_PTR CommandLogger(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND)
    g_log.push_back("command " + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
  return FALSE;
}

TEST_F(WindowTest, SubclassSeesTheClickFirstAndTheParentGetsOneClick) {
  HWND parent = CreateWindowExW(0, u"#32770", u"Parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(parent, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(CommandLogger));
  HWND button = CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 50, 20, parent,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(42)), nullptr, nullptr);
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  ASSERT_NE(g_previous, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(button, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));

  struct Case {
    const char* name;
    LPARAM release;
    std::vector<std::string> expected;
  } cases[] = {
      {"inside", MAKELPARAM(25, 10), {"down", "up", "command 42/0"}},
      {"outside", MAKELPARAM(80, 10), {"down", "up"}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 10));
    SendMessageW(button, WM_LBUTTONUP, 0, c.release);
    EXPECT_EQ(g_log, c.expected) << c.name;
  }
  // BM_CLICK goes through the subclass as a press and a release.
  g_log.clear();
  SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"down", "up", "command 42/0"}));
  EXPECT_EQ(GetFocus(), button);
  DestroyWindow(parent);
}

TEST_F(WindowTest, DefaultSizeIsTheScreensRestForOverlappedWindowsAndNoneForOthers) {
  struct Case {
    DWORD style;
    int x, y;
    RECT expected;
  } cases[] = {
      {0, CW_USEDEFAULT, 0, RECT{0, 0, 1024, 768}},  // overlapped, default place too
      {0, 100, 50, RECT{100, 50, 1024, 768}},        // overlapped, from its own place
      {WS_POPUP, 10, 10, RECT{10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    HWND window =
        CreateWindowExW(0, u"#32770", u"", c.style, c.x, c.y, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, c.expected.left) << c.style << " " << c.x;
    EXPECT_EQ(r.top, c.expected.top) << c.style << " " << c.x;
    EXPECT_EQ(r.right, c.expected.right) << c.style << " " << c.x;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.style << " " << c.x;
    DestroyWindow(window);
  }
  HWND parent = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD, 5, 5, CW_USEDEFAULT, 0, parent, nullptr, nullptr, nullptr);
  RECT r{};
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  DestroyWindow(parent);
}

}  // namespace
