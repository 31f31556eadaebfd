// Keys pressed by scripts: the messages a subclassed control sees and the modifiers held meanwhile.
#include "platform/user/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/user/tests/controls_dialog.h"

namespace {

std::vector<std::string> g_keys;
WNDPROC g_previous = nullptr;

LRESULT Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const char* name = msg == WM_KEYDOWN      ? "WM_KEYDOWN"
                     : msg == WM_KEYUP      ? "WM_KEYUP"
                     : msg == WM_CHAR       ? "WM_CHAR"
                     : msg == WM_SYSKEYDOWN ? "WM_SYSKEYDOWN"
                     : msg == WM_SYSKEYUP   ? "WM_SYSKEYUP"
                     : msg == WM_SYSCHAR    ? "WM_SYSCHAR"
                                            : nullptr;
  if (name) {
    char text[96];
    std::snprintf(text, sizeof text, "%s 0x%02X bit29 %d alt %d", name, static_cast<unsigned>(wParam),
                  (lParam & 0x20000000) ? 1 : 0, GetKeyState(VK_MENU) < 0 ? 1 : 0);
    g_keys.push_back(text);
  }
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

using KeyboardTest = qv::test::ControlsDialogTest;

TEST_F(KeyboardTest, KeysReachTheFocusedItemAsWindowsSendsThemWithModifiersHeld) {
  Open();
  HWND edit = Item(IDC_COPIES);
  g_keys.clear();
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  struct Case {
    const char* step;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"key:#1203=Alt+D",
       {"WM_SYSKEYDOWN 0x12 bit29 1 alt 1", "WM_SYSKEYDOWN 0x44 bit29 1 alt 1", "WM_SYSCHAR 0x64 bit29 1 alt 1",
        "WM_SYSKEYUP 0x44 bit29 1 alt 1", "WM_KEYUP 0x12 bit29 0 alt 0"}},
      {"key:#1203=F1", {"WM_KEYDOWN 0x70 bit29 0 alt 0", "WM_KEYUP 0x70 bit29 0 alt 0"}},
      {"key:#1203=7", {"WM_KEYDOWN 0x37 bit29 0 alt 0", "WM_CHAR 0x37 bit29 0 alt 0", "WM_KEYUP 0x37 bit29 0 alt 0"}},
      {"key:#1203=Delete", {"WM_KEYDOWN 0x2E bit29 0 alt 0", "WM_KEYUP 0x2E bit29 0 alt 0"}},
  };
  for (const Case& c : cases) {
    g_keys.clear();
    ASSERT_TRUE(Step(c.step)) << c.step;
    EXPECT_EQ(g_keys, c.keys) << c.step;
  }
  EXPECT_EQ(Text(edit), u"7");  // the digit was typed
  EXPECT_EQ(GetKeyState(VK_MENU), 0);
  EXPECT_EQ(GetAsyncKeyState(0x44), 0);
  for (const char* bad : {"key:#1203=Hyper+D", "key:#1203=F13", "key:#1203=", "key:#1203=Alt+"})
    EXPECT_TRUE(qv::user::DialogScriptsProblem(bad).has_value()) << bad;
}

}  // namespace
