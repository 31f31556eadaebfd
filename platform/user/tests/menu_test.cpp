// Menus: building them, what TrackPopupMenu picks from its script, and what it tells the owner.
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"

namespace {

std::vector<std::string> g_heard;
HMENU g_destroyOnInit = nullptr;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITMENUPOPUP) {
    g_heard.push_back("WM_INITMENUPOPUP " + std::to_string(LOWORD(static_cast<DWORD>(lParam))));
    if (g_destroyOnInit) DestroyMenu(g_destroyOnInit);
  }
  if (msg == WM_COMMAND) g_heard.push_back("WM_COMMAND " + std::to_string(LOWORD(wParam)));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MenuTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_heard.clear();
    g_destroyOnInit = nullptr;
    owner_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OwnerProc));
    // 101 Copy, 102 Paste (grayed), a separator, Options > 201 Sub1, 202 Sub2 (disabled).
    menu_ = CreatePopupMenu();
    sub_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, 101, u"&Copy");
    AppendMenuW(menu_, MF_STRING | MF_GRAYED, 102, u"Paste");
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(sub_, MF_STRING | MF_CHECKED, 201, u"Sub1");
    AppendMenuW(sub_, MF_STRING | MF_DISABLED, 202, u"Sub2");
    ASSERT_TRUE(AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"Options"));
  }
  void TearDown() override {
    if (IsMenu(menu_)) DestroyMenu(menu_);
    DestroyWindow(owner_);
    MachineTest::TearDown();
  }
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU sub_ = nullptr;
};

TEST_F(MenuTest, ItemsReadBackAsBuiltAndAMenuNeverContainsItself) {
  EXPECT_EQ(GetMenuItemCount(menu_), 4);
  EXPECT_EQ(GetMenuItemID(menu_, 3), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(menu_, 3), sub_);
  char16_t text[8];
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID;
  info.dwTypeData = text;
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(menu_, 201, FALSE, &info));  // by command, found in the submenu
  EXPECT_EQ(std::u16string(text), u"Sub");
  EXPECT_EQ(info.cch, 3u);
  EXPECT_EQ(info.fState, MFS_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu_, 201, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(menu_, 102, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu_, 102, MF_BYCOMMAND), 0u);
  EXPECT_EQ(CheckMenuItem(menu_, 999, MF_CHECKED), static_cast<DWORD>(-1));
  // Inserting by position; the 32-bit size is accepted, others are not.
  std::u16string first = u"First";
  MENUITEMINFOW insert{};
  insert.cbSize = MENUITEMINFOW_SIZE32;
  insert.fMask = MIIM_STRING | MIIM_ID;
  insert.wID = 100;
  insert.dwTypeData = first.data();
  ASSERT_TRUE(InsertMenuItemW(menu_, 0, TRUE, &insert));
  EXPECT_EQ(GetMenuItemID(menu_, 0), 100u);
  insert.cbSize = 47;
  EXPECT_FALSE(InsertMenuItemW(menu_, 0, TRUE, &insert));
  // A submenu holding the menu above it, or itself, is refused.
  SetLastError(0);
  EXPECT_FALSE(AppendMenuW(sub_, MF_POPUP, reinterpret_cast<UINT_PTR>(menu_), u"Loop"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(AppendMenuW(sub_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"Self"));
  MENUITEMINFOW loop{};
  loop.cbSize = sizeof(loop);
  loop.fMask = MIIM_SUBMENU;
  loop.hSubMenu = menu_;
  EXPECT_FALSE(SetMenuItemInfoW(sub_, 0, TRUE, &loop));
  // Destroying the menu destroys its submenus.
  ASSERT_TRUE(DestroyMenu(menu_));
  EXPECT_FALSE(IsMenu(sub_));
  EXPECT_FALSE(DestroyMenu(menu_));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(MenuTest, TrackingAnswersFromTheScriptAndNeverPicksWhatAUserCannot) {
  struct Case {
    const char* answer;
    UINT flags;
    BOOL result;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"Options/Sub1", TPM_RETURNCMD, 201, {"WM_INITMENUPOPUP 0", "WM_INITMENUPOPUP 3"}},
      {"201", TPM_RETURNCMD, 201, {"WM_INITMENUPOPUP 0", "WM_INITMENUPOPUP 3"}},
      {"copy", TPM_RETURNCMD, 101, {"WM_INITMENUPOPUP 0"}},
      {"102", TPM_RETURNCMD, 0, {"WM_INITMENUPOPUP 0"}},                          // grayed
      {"Options/Sub2", TPM_RETURNCMD, 0, {"WM_INITMENUPOPUP 0", "WM_INITMENUPOPUP 3"}},  // disabled
      {"Options", TPM_RETURNCMD, 0, {"WM_INITMENUPOPUP 0"}},                      // a submenu's own item
      {"none", TPM_RETURNCMD, 0, {"WM_INITMENUPOPUP 0"}},
      {"999", TPM_RETURNCMD, 0, {"WM_INITMENUPOPUP 0"}},
      {"201", TPM_RETURNCMD | TPM_NONOTIFY, 201, {}},
      {"201", 0, TRUE, {"WM_INITMENUPOPUP 0", "WM_INITMENUPOPUP 3", "WM_COMMAND 201"}},
      {"none", 0, FALSE, {"WM_INITMENUPOPUP 0"}},
  };
  for (const Case& c : cases) {
    g_heard.clear();
    qv::user::SetMenuScript(c.answer);
    EXPECT_EQ(TrackPopupMenuEx(menu_, c.flags, 0, 0, owner_, nullptr), c.result) << c.answer;
    qv::user::PumpMessages();
    EXPECT_EQ(g_heard, c.heard) << c.answer << " " << c.flags;
  }
  auto calls = qv::user::Recorder::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().function, "TrackPopupMenu");
  EXPECT_EQ(calls.front().texts,
            (std::vector<std::u16string>{u"Options/Sub1", u"Options/Sub1",
                                         u"101 &Copy\n102 Paste [greyed]\n-\nOptions\n  201 Sub1 [checked]\n"
                                         u"  202 Sub2 [greyed]\n"}));
  // With the script spent the menu is dismissed.
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
  EXPECT_THROW(qv::user::SetMenuScript("101;;102"), std::invalid_argument);
}

TEST_F(MenuTest, AMenuDestroyedWhileTrackedPicksNothing) {
  qv::user::SetMenuScript("101");
  g_destroyOnInit = menu_;
  EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 0, 0, owner_, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  EXPECT_EQ(TrackPopupMenuEx(nullptr, TPM_RETURNCMD, 0, 0, owner_, nullptr), 0);
  EXPECT_EQ(TrackPopupMenuEx(sub_, TPM_RETURNCMD, 0, 0, nullptr, nullptr), 0);
}

TEST_F(MenuTest, MenuAndMessageFontsAreTheUiFontAtTheDisplayResolution) {
  EXPECT_EQ(GetSystemMetrics(SM_CXMENUCHECK), 15);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  EXPECT_EQ(std::u16string(metrics.lfMenuFont.lfFaceName), u"Segoe UI");
  EXPECT_EQ(metrics.lfMessageFont.lfHeight, -12);
  // Scroll bars, and the buttons of combo boxes and pickers, have one width, told the same both ways.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
  EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(metrics.iScrollHeight, GetSystemMetrics(SM_CYHSCROLL));
  metrics.cbSize = 12;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 12, &metrics, 0));
}

}  // namespace
