// The process's window table and its window classes: below the window functions (window.cpp), the
// message queues (messages.cpp) and the controls, each of which registers its class here when the
// library loads, as an application's RegisterClassW would. Only the window stand-in's files see it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/window_internal.h"

namespace qv::user::detail {

struct WindowTable {
  std::recursive_mutex mutex;
  std::unordered_map<std::uint32_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // in creation order
  HWND focus = nullptr;
  unsigned machine = 0;  // the generation of the machine the windows belong to
};

// The one table, never destroyed: windows may be touched at exit.
WindowTable& TheTable();
// Handles come from the open machine, so windows made on an earlier machine (closed, or replaced
// by Machine::Open) are dropped when the machine changes: their handles mean nothing on the new one
// and could be handed out again there. Nothing is sent to them.
void DropWindowsOfAnotherMachine();
// The generation of the process's open machine; 0 when none is open.
unsigned MachineGeneration();
// A handle's table key; 0 for a value beyond 32 bits.
std::uint32_t ValueOf(HWND hwnd);
// A class or property name in upper case (ASCII letters), as names are compared.
std::u16string Folded(std::u16string_view text);

// A window class: its kind, its procedure, and what it does once its window is in the table,
// before anyone sends it anything (a combo box makes its list and edit).
struct WindowClass {
  ClassKind kind = ClassKind::kGeneric;
  WNDPROC proc = nullptr;
  void (*created)(HWND hwnd, DWORD style) = nullptr;
  bool partOnly = false;  // made by another control only, never by its name
  UINT style = CS_DBLCLKS;  // the class style bits; every class here takes double clicks
};
// Adds a class under its name (any case); false when the name is taken. Always true for a new name,
// so that a control's file can keep the answer in a constant that runs the registration at load.
bool RegisterWindowClass(std::u16string_view name, WindowClass windowClass);
// The class of a name, any case; null for an unknown name, or for a part-only class unless `part`.
const WindowClass* FindWindowClass(std::u16string_view name, bool part = false);

// The style of the class of that name (SetClassLongPtrW changes it for every window of the class,
// as on Windows); nullopt for an unknown name. SetWindowClassStyle answers the previous style.
std::optional<UINT> WindowClassStyle(std::u16string_view name);
std::optional<UINT> SetWindowClassStyle(std::u16string_view name, UINT style);

// The class name of a combo box's own list window.
inline constexpr std::u16string_view kComboListClass = u"ComboLBox";

}  // namespace qv::user::detail
