/*
 * Holds the process-wide tables of windows and window classes, each behind its own mutex. A lookup
 * by handle goes through Find, which first discards windows that belong to another machine
 * generation, so code that goes through it never gets a stale one. Classes are keyed by folded
 * name, and every access folds the name the same way.
 */
#include "platform/user/window_table.h"

#include <exception>
#include <map>
#include <utility>

#include "platform/base/win_errors.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/machine/machine.h"

namespace qv::user::detail {
unsigned MachineGeneration() {
  try {
    return qv::Machine::IsOpen() ? qv::Machine::Current().Generation() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

struct ClassTable {
  std::mutex mutex;
  std::map<std::u16string, WindowClass> classes;  // by folded name
};

ClassTable& Classes() {
  // Built on first use, so a registration that runs during static initialisation finds it ready
  // whatever the order of the files.
  static ClassTable* table = new ClassTable;  // registered at load, read until exit
  return *table;
}

}  // namespace

WindowTable& TheTable() {
  static WindowTable* table = new WindowTable;
  return *table;
}

void DropWindowsOfAnotherMachine() {
  unsigned current = MachineGeneration();
  WindowTable& t = TheTable();
  std::vector<HFONT> fonts;
  {
    std::lock_guard lock(t.mutex);
    if (t.machine == current) return;
    // Stored before the table is emptied, so that later lookups return early.
    t.machine = current;
    for (auto& [handle, w] : t.windows) {
      // The exchange clears the dialog's pointer, so code still holding the window cannot delete
      // the same font again.
      if (w->dialog && w->dialog->ownFont) fonts.push_back(std::exchange(w->dialog->ownFont, nullptr));
      w->destroying = true;
    }
    t.windows.clear();
    t.topLevel.clear();
    t.focus = nullptr;
  }
  // Fonts are deleted only after the table lock is released.
  for (HFONT font : fonts) DeleteObject(font);
}

std::uint32_t ValueOf(HWND hwnd) {
  auto raw = reinterpret_cast<std::uintptr_t>(hwnd);
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = Upper(c);
  return out;
}

// Recursive because callers holding it call Find, which locks it again.
std::recursive_mutex& TableMutex() { return TheTable().mutex; }

HWND HandleOf(std::uint32_t value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }

std::shared_ptr<Window> Find(HWND hwnd) {
  DropWindowsOfAnotherMachine();
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(ValueOf(hwnd));
  return it == t.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindOrFail(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool RegisterWindowClass(std::u16string_view name, WindowClass windowClass) {
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  // emplace never overwrites, so the first registration of a name stays.
  return t.classes.emplace(Folded(name), windowClass).second;
}

const WindowClass* FindWindowClass(std::u16string_view name, bool part) {
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  auto it = t.classes.find(Folded(name));
  if (it == t.classes.end() || (it->second.partOnly && !part)) return nullptr;
  // The pointer outlives the lock because map nodes do not move when other classes are added.
  return &it->second;
}

std::optional<UINT> WindowClassStyle(std::u16string_view name) {
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  auto it = t.classes.find(Folded(name));
  if (it == t.classes.end()) return std::nullopt;
  return it->second.style;
}

std::optional<UINT> SetWindowClassStyle(std::u16string_view name, UINT style) {
  ClassTable& t = Classes();
  std::lock_guard lock(t.mutex);
  auto it = t.classes.find(Folded(name));
  if (it == t.classes.end()) return std::nullopt;
  return std::exchange(it->second.style, style);
}

// Part-only classes count as unknown here, and kind is written only on success.
bool KnownClass(const std::u16string& className, ClassKind* kind) {
  const WindowClass* found = FindWindowClass(className);
  if (found && kind) *kind = found->kind;
  return found != nullptr;
}

}  // namespace qv::user::detail
