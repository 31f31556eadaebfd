// The keyboard as scripts press it: which keys are held while a key's messages are sent.
// - GetKeyState and GetAsyncKeyState answer a negative value (the high bit set) for a key held by
//   a script step at that moment (a modifier such as VK_MENU, VK_CONTROL, VK_SHIFT, or the key
//   itself while its down message is handled), 0 otherwise. Nothing is held between steps.
// - A key is named as the steps name it: "F1".."F12", "Delete", "Insert", "Enter", "Escape", "Tab",
//   "Space", "Backspace", "Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown", a
//   letter or a digit, after any of "Alt+", "Ctrl+", "Shift+" (any case).
// - A plain key goes to the window as WM_KEYDOWN, WM_CHAR for a letter, a digit or space (lower
//   case unless Shift is held), WM_KEYUP. With Alt held it is WM_SYSKEYDOWN, WM_SYSCHAR and
//   WM_SYSKEYUP with bit 29 of lParam set (the Alt key itself comes as WM_SYSKEYDOWN VK_MENU first
//   and WM_KEYUP VK_MENU last); Ctrl and Shift come as WM_KEYDOWN before and WM_KEYUP after.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_DELETE = 0x2E;

SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);

namespace qv::user {

struct KeyPress {
  WPARAM key = 0;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};

// The key a step names, or nullopt for a name it does not know.
std::optional<KeyPress> ParseKey(std::u16string_view name);
// Where each message of a key press goes: (message, virtual key, lParam).
using KeyRoute = std::function<void(UINT msg, WPARAM key, LPARAM flags)>;
// Hands the key's messages to the route in order, holding its modifiers meanwhile.
void PressKey(const KeyPress& press, const KeyRoute& route);
// Sends the key's messages to the window through its current procedure, holding its modifiers.
void PressKey(HWND target, const KeyPress& press);

}  // namespace qv::user
