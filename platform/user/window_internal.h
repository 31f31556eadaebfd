// What only the window stand-in's own files see: the window objects behind HWND values and the
// process's window table. Procedures are never called with the table's lock held.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace qv::user::detail {

enum class ClassKind { kGeneric, kDialog, kButton, kStatic, kEdit };

struct ButtonState {
  UINT check = 0;        // BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE
  bool pushed = false;   // pressed and not yet released
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

struct StaticState {
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

struct EditState {
  std::size_t limit = 0x7FFF;
  std::size_t selStart = 0;
  std::size_t selEnd = 0;
  bool modified = false;
  // One level of undo: the text before the last change (a run of typing counts as one change).
  bool canUndo = false;
  bool typing = false;  // the last change was typed, so further typing joins it
  std::u16string undoText;
};

struct DialogState {
  DLGPROC proc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR user = 0;
  bool ended = false;
  INT_PTR result = 0;
  HFONT ownFont = nullptr;  // made from the template, deleted with the dialog
  int baseX = 0;            // dialog base units of the dialog's font
  int baseY = 0;
  int defId = 0;            // the default push button's id, once DM_SETDEFID named one
  bool defIdSet = false;
};

struct Window {
  std::uint32_t handle = 0;
  HWND hwnd = nullptr;
  std::u16string className;
  ClassKind kind = ClassKind::kGeneric;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  DWORD helpId = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;
  std::vector<HWND> children;  // in z-order, topmost first
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen coordinates for a top-level window)
  std::map<std::u16string, HANDLE> props;  // names folded to upper case
  HFONT font = nullptr;
  std::thread::id thread;
  bool destroying = false;
  ButtonState button;
  StaticState statics;
  EditState edit;
  std::unique_ptr<DialogState> dialog;
};

// The table lock; held only around reads and writes of window fields.
std::recursive_mutex& TableMutex();
// The window of a live handle of this process (kept alive by the caller for a call), or null.
std::shared_ptr<Window> Find(HWND hwnd);
// Like Find, but sets ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<Window> FindOrFail(HWND hwnd);
HWND HandleOf(std::uint32_t value);

struct CreateParams {
  DWORD exStyle = 0;
  std::u16string className;
  std::u16string text;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  HWND parent = nullptr;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::unique_ptr<DialogState> dialog;  // a dialog's state; its class is then "#32770"
};
// Makes a window without sending it anything; null with the last error set (an unknown class:
// ERROR_CANNOT_FIND_WND_CLASS; a parent that is not a live window: ERROR_INVALID_WINDOW_HANDLE).
HWND CreateWindowInternal(CreateParams params);
// The class kind of a class name, or nullopt for a class this stand-in does not have.
bool KnownClass(const std::u16string& className, ClassKind* kind);

// SetWindowPos; ShowWindow, which has sent WM_SHOWWINDOW itself, asks for no second one.
BOOL MoveOrShow(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags, bool sendShowWindow);
// Gives the calling thread a message queue that goes away with the thread (messages.cpp).
void EnsureThreadQueue();

// Class procedures.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends a control's notification to its parent as WM_COMMAND(MAKEWPARAM(id, code), hwnd).
void NotifyParent(HWND hwnd, WORD code);
// The text without its '&' marks ("&&" gives one '&'), as scripts name items.
std::u16string WithoutAccelerators(const std::u16string& text);

}  // namespace qv::user::detail
