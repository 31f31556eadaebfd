#include "platform/user/window.h"
#include "platform/user/activation_context.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/base/win_errors.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/resources.h"
#include "platform/machine/machine.h"
#include "platform/user/messages.h"
#include "platform/user/window_handles.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

constexpr LONG kDesktopWidth = 1024;
// The class atom of the dialog class (WC_DIALOG).
constexpr std::uintptr_t kDialogClassAtom = 0x8002;
constexpr LONG kDesktopHeight = 768;
// Positions and sizes are kept within this range, so sums of them never overflow.
constexpr long long kCoordLimit = 0x4000000;

LONG Saturate(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }
LONG Coord(long long v) { return static_cast<LONG>(std::clamp(v, -kCoordLimit, kCoordLimit)); }
LONG Extent(long long v) { return static_cast<LONG>(std::clamp(v, 0ll, kCoordLimit)); }

bool IsDesktop(HWND hwnd) { return ValueOf(hwnd) == kDesktopHandle; }

std::u16string PropKey(LPCWSTR name) {
  auto raw = reinterpret_cast<std::uintptr_t>(name);
  if ((raw >> 16) == 0) {
    std::u16string key = u"#";
    for (char c : std::to_string(raw)) key.push_back(static_cast<char16_t>(c));
    return key;
  }
  return Folded(name);
}

// The screen position of a window's client origin (no frames: the window's own corner).
POINT Origin(HWND hwnd) {
  long long x = 0, y = 0;
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  for (std::uint32_t v = ValueOf(hwnd); v != 0 && v != kDesktopHandle;) {
    auto it = t.windows.find(v);
    if (it == t.windows.end()) break;
    x += it->second->rect.left;
    y += it->second->rect.top;
    v = ValueOf(it->second->parent);
  }
  return POINT{Coord(x), Coord(y)};
}

std::vector<HWND>* Siblings(WindowTable& t, const Window& w) {
  if (!w.parent) return &t.topLevel;
  auto it = t.windows.find(ValueOf(w.parent));
  return it == t.windows.end() ? nullptr : &it->second->children;
}

bool IsSelfOrDescendant(WindowTable& t, HWND ancestor, HWND hwnd) {
  for (std::uint32_t v = ValueOf(hwnd); v != 0;) {
    if (v == ValueOf(ancestor)) return true;
    auto it = t.windows.find(v);
    if (it == t.windows.end()) return false;
    v = ValueOf(it->second->parent);
  }
  return false;
}

void DestroyTree(const std::shared_ptr<Window>& w) {
  WindowTable& t = TheTable();
  {
    std::lock_guard lock(t.mutex);
    w->destroying = true;
  }
  SendMessageW(w->hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard lock(t.mutex);
    children = w->children;
  }
  for (HWND child : children) {
    auto c = Find(child);
    if (c && !c->destroying) DestroyTree(c);
  }
  SendMessageW(w->hwnd, WM_NCDESTROY, 0, 0);
  HFONT ownFont = nullptr;
  HANDLE context = nullptr;
  {
    std::lock_guard lock(t.mutex);
    context = std::exchange(w->actCtx, nullptr);
    if (auto* siblings = Siblings(t, *w)) std::erase(*siblings, w->hwnd);
    std::erase(t.topLevel, w->hwnd);
    t.windows.erase(w->handle);
    if (t.focus == w->hwnd) t.focus = nullptr;
    if (w->dialog) ownFont = std::exchange(w->dialog->ownFont, nullptr);
  }
  // The rows of the whole tree go in one transaction once DestroyWindow has taken it down.
  MarkWindowHandleReleased(w->handle);
  if (ownFont) DeleteObject(ownFont);
  if (context) ReleaseActCtx(context);
}

}  // namespace

HWND CreateWindowInternal(CreateParams params) {
  const WindowClass* windowClass =
      params.comboPart ? FindWindowClass(kComboListClass, true) : FindWindowClass(params.className);
  if (!windowClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const ClassKind kind = windowClass->kind;
  HWND parent = nullptr, owner = nullptr;
  if (params.style & WS_CHILD) {
    if (!Find(params.parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    parent = params.parent;
  } else if (params.parent && !IsDesktop(params.parent)) {
    if (!Find(params.parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // The owner of a top-level window is always a top-level window.
    owner = params.parent;
    for (auto o = Find(owner); o && o->parent; o = Find(o->parent)) owner = o->parent;
  }
  auto w = std::make_shared<Window>();
  w->className = params.className;
  w->kind = kind;
  w->proc = windowClass->proc;
  w->actCtx = ActiveActCtx();
  w->instance = params.instance;
  w->style = params.style;
  w->exStyle = params.exStyle;
  w->id = (params.style & WS_CHILD) ? params.id : 0;
  w->parent = parent;
  w->owner = owner;
  w->text = params.text;
  LONG x = Coord(params.x), y = Coord(params.y);
  w->rect = RECT{x, y, x + Extent(params.cx), y + Extent(params.cy)};
  w->thread = std::this_thread::get_id();
  if (kind == ClassKind::kDialog)
    w->dialog = params.dialog ? std::move(params.dialog) : std::make_unique<DialogState>();
  EnsureThreadQueue();
  auto instance = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(params.instance));
  WindowTable& t = TheTable();
  // A handle that a live window of this process already holds is never handed out twice: such a
  // value is given back and the next one taken (the machine's counter only grows).
  for (int tries = 0; tries < 16; ++tries) {
    std::uint32_t handle = AllocateWindowHandle(instance);
    if (handle == 0) break;
    DropWindowsOfAnotherMachine();
    std::lock_guard lock(t.mutex);
    if (t.windows.count(handle)) {
      ReleaseWindowHandle(handle);
      continue;
    }
    // The parent (or owner) may have gone, or be on its way out, while the handle was made.
    auto gone = [&t](HWND h) {
      auto it = t.windows.find(ValueOf(h));
      return it == t.windows.end() || it->second->destroying;
    };
    if ((parent && gone(parent)) || (owner && gone(owner))) {
      ReleaseWindowHandle(handle);
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    w->handle = handle;
    w->hwnd = HandleOf(handle);
    if (parent) t.windows.at(ValueOf(parent))->children.push_back(w->hwnd);
    else t.topLevel.push_back(w->hwnd);
    t.windows.emplace(handle, w);
    break;
  }
  if (!w->hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  AddRefActCtx(w->actCtx);  // the context stays while the window lives
  if (windowClass->created) windowClass->created(w->hwnd, params.style);
  return w->hwnd;
}

LRESULT NotifyParentOf(HWND hwnd, NMHDR& header) {
  auto w = Find(hwnd);
  HWND parent = GetParent(hwnd);
  if (!w || !parent) return 0;
  header.hwndFrom = hwnd;
  {
    std::lock_guard lock(TableMutex());
    header.idFrom = static_cast<UINT_PTR>(w->id);
  }
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void NotifyParent(HWND hwnd, WORD code) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND parent;
  LONG_PTR id;
  {
    std::lock_guard lock(TableMutex());
    if (!(w->style & WS_CHILD)) return;
    parent = w->parent;
    id = w->id;
  }
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(hwnd));
}

std::u16string WithoutAccelerators(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    else if (text[i] == u'&') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace qv::user::detail

using namespace qv::user::detail;
using qv::user::kDesktopHandle;

namespace qv::user {
std::size_t LiveWindowCount() {
  DropWindowsOfAnotherMachine();
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.windows.size();
}
}  // namespace qv::user

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID) {
  if (!lpClassName || IS_INTRESOURCE(lpClassName)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  CreateParams params;
  params.exStyle = dwExStyle;
  params.className = lpClassName;
  params.text = lpWindowName ? lpWindowName : u"";
  params.style = dwStyle;
  params.x = X, params.y = Y, params.cx = nWidth, params.cy = nHeight;
  if (X == CW_USEDEFAULT) params.x = params.y = 0;
  if (nWidth == CW_USEDEFAULT) {
    // An overlapped window (neither popup nor child) reaches from its place to the screen's far
    // corner; a popup or child window gets no size.
    bool overlapped = !(dwStyle & (WS_POPUP | WS_CHILD));
    params.cx = overlapped ? static_cast<int>(std::max<long long>(0, kDesktopWidth - std::max(0, params.x))) : 0;
    params.cy = overlapped ? static_cast<int>(std::max<long long>(0, kDesktopHeight - std::max(0, params.y))) : 0;
  }
  params.parent = hWndParent;
  params.id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(hMenu));
  params.instance = hInstance;
  return CreateWindowInternal(std::move(params));
}

BOOL DestroyWindow(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  // Owned windows go first, as their owner's end takes them along.
  std::vector<HWND> owned;
  {
    WindowTable& t = TheTable();
    std::lock_guard lock(t.mutex);
    for (HWND top : t.topLevel) {
      auto it = t.windows.find(ValueOf(top));
      if (it != t.windows.end() && it->second->owner == hWnd) owned.push_back(top);
    }
    if (t.focus && IsSelfOrDescendant(t, hWnd, t.focus)) t.focus = nullptr;
  }
  for (HWND o : owned) DestroyWindow(o);
  DestroyTree(w);
  qv::user::FlushReleasedWindowHandles();
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  std::uint32_t value = ValueOf(hWnd);
  if (value == 0) return FALSE;
  if (value == kDesktopHandle || Find(hWnd)) return TRUE;
  auto record = qv::user::FindLiveWindow(value);
  return record && !record->ownedHere ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return HandleOf(kDesktopHandle); }

HWND GetParent(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  if (!w) return nullptr;
  std::lock_guard lock(TableMutex());
  if (w->parent) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  if (hWndParent == hWnd) return FALSE;
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(ValueOf(hWnd));
  if (it == t.windows.end() || !it->second->parent) return FALSE;
  return IsSelfOrDescendant(t, hWndParent, it->second->parent) ? TRUE : FALSE;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  auto w = FindOrFail(hWnd);
  if (!w) return nullptr;
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (uCmd == GW_OWNER) return w->owner;
  std::vector<HWND>* siblings = Siblings(t, *w);
  if (!siblings || siblings->empty()) return nullptr;
  auto pos = std::find(siblings->begin(), siblings->end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return (pos == siblings->end() || pos + 1 == siblings->end()) ? nullptr : *(pos + 1);
    case GW_HWNDPREV: return (pos == siblings->end() || pos == siblings->begin()) ? nullptr : *(pos - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!FindOrFail(hWndParent)) return FALSE;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> all;
  std::vector<HWND> pending{hWndParent};
  // Depth first, each child before its own children.
  while (!pending.empty()) {
    HWND next = pending.back();
    pending.pop_back();
    if (next != hWndParent) all.push_back(next);
    std::vector<HWND> children;
    for (HWND c = GetWindow(next, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  for (HWND child : all)
    if (IsWindow(child) && !lpEnumFunc(child, lParam)) break;
  return TRUE;
}

HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  std::vector<HWND> list;
  WindowTable& t = TheTable();
  {
    std::lock_guard lock(t.mutex);
    if (!hWndParent || IsDesktop(hWndParent)) {
      list = t.topLevel;
    } else {
      auto it = t.windows.find(ValueOf(hWndParent));
      if (it == t.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      list = it->second->children;
    }
  }
  auto start = list.begin();
  if (hWndChildAfter) {
    start = std::find(list.begin(), list.end(), hWndChildAfter);
    if (start == list.end()) return nullptr;
    ++start;
  }
  std::u16string wantedClass;
  if (lpszClass && IS_INTRESOURCE(lpszClass)) {
    // Of the class atoms only the dialog class's is fixed (WC_DIALOG); the others are not known here.
    if (reinterpret_cast<std::uintptr_t>(lpszClass) != kDialogClassAtom) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    wantedClass = u"#32770";
  } else if (lpszClass) {
    wantedClass = Folded(lpszClass);
  }
  for (auto it = start; it != list.end(); ++it) {
    auto w = Find(*it);
    if (!w) continue;
    std::lock_guard lock(t.mutex);
    if (!wantedClass.empty() && Folded(w->className) != wantedClass) continue;
    if (lpszWindow && w->text != lpszWindow) continue;
    return *it;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::size_t n = std::min<std::size_t>(w->className.size(), static_cast<std::size_t>(nMaxCount - 1));
  std::copy_n(w->className.data(), n, lpClassName);
  lpClassName[n] = u'\0';
  return static_cast<int>(n);
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  std::lock_guard lock(TableMutex());
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  if (w->dialog) {
    if (nIndex == DWLP_MSGRESULT) return w->dialog->msgResult;
    if (nIndex == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dialog->proc);
    if (nIndex == DWLP_USER) return w->dialog->user;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  std::lock_guard lock(TableMutex());
  switch (nIndex) {
    case GWLP_WNDPROC: {
      if (!dwNewLong) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(std::exchange(w->proc, reinterpret_cast<WNDPROC>(dwNewLong)));
    }
    case GWLP_HINSTANCE: {
      auto previous = std::exchange(w->instance, reinterpret_cast<HINSTANCE>(dwNewLong));
      qv::user::UpdateWindowInstance(w->handle, static_cast<std::uint32_t>(dwNewLong));
      return reinterpret_cast<LONG_PTR>(previous);
    }
    case GWLP_ID: return std::exchange(w->id, dwNewLong);
    case GWL_STYLE: return static_cast<LONG_PTR>(std::exchange(w->style, static_cast<DWORD>(dwNewLong)));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(std::exchange(w->exStyle, static_cast<DWORD>(dwNewLong)));
    case GWLP_USERDATA: return std::exchange(w->userData, dwNewLong);
    default: break;
  }
  if (w->dialog) {
    if (nIndex == DWLP_MSGRESULT) return std::exchange(w->dialog->msgResult, dwNewLong);
    if (nIndex == DWLP_DLGPROC)
      return reinterpret_cast<LONG_PTR>(std::exchange(w->dialog->proc, reinterpret_cast<DLGPROC>(dwNewLong)));
    if (nIndex == DWLP_USER) return std::exchange(w->dialog->user, dwNewLong);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLongW(HWND hWnd, int nIndex) {
  // Pointer-sized slots are refused rather than cut to 32 bits, as 64-bit Windows does.
  if (nIndex != GWL_HINSTANCE && nIndex != GWL_ID && nIndex != GWL_STYLE && nIndex != GWL_EXSTYLE) {
    if (FindOrFail(hWnd)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (nIndex == GWL_HINSTANCE && !Find(hWnd)) {
    // Another process's window on this machine.
    if (auto record = qv::user::FindLiveWindow(ValueOf(hWnd)); record && !record->ownedHere)
      return static_cast<LONG>(record->instance);
  }
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

namespace {

// The window's class name, for the class calls; empty (with the error set) for a dead window or an
// index other than GCL_STYLE.
std::u16string ClassOfStyle(HWND hWnd, int nIndex) {
  auto w = FindOrFail(hWnd);
  if (!w) return {};
  if (nIndex != GCL_STYLE) {
    SetLastError(ERROR_INVALID_INDEX);
    return {};
  }
  std::lock_guard lock(TableMutex());
  return w->className;
}

}  // namespace

ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex) {
  const std::u16string name = ClassOfStyle(hWnd, nIndex);
  if (name.empty()) return 0;
  return WindowClassStyle(name).value_or(0);
}

ULONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  const std::u16string name = ClassOfStyle(hWnd, nIndex);
  if (name.empty()) return 0;
  return SetWindowClassStyle(name, static_cast<UINT>(dwNewLong)).value_or(0);
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  auto keep = Find(hWnd);  // the window outlives the call even if the procedure destroys it
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hWnd);
  if (!w) return 0;
  switch (Msg) {
    case WM_PAINT:
    case WM_ERASEBKGND: return DefaultPaint(hWnd, Msg, wParam);
    case WM_SETTEXT: {
      std::lock_guard lock(TableMutex());
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      w->text = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      std::lock_guard lock(TableMutex());
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::copy_n(w->text.data(), n, buffer);
      buffer[n] = u'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(TableMutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hWnd, &pt);
      SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd),
                   MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP: {
      // Both go to the parent of a child window; WM_HELP also goes to the owner of a top-level one.
      HWND next;
      {
        std::lock_guard lock(TableMutex());
        next = (w->style & WS_CHILD) ? w->parent : (Msg == WM_HELP ? w->owner : nullptr);
      }
      return next ? SendMessageW(next, Msg, wParam, lParam) : 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      UINT flags = pos->flags;
      RECT r;
      {
        std::lock_guard lock(TableMutex());
        r = w->rect;
      }
      if (!(flags & SWP_NOMOVE))
        SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
      if (!(flags & SWP_NOSIZE) && IsWindow(hWnd))
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
      return 0;
    }
    default: return 0;
  }
}

BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  if (!lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(TableMutex());
  w->props[PropKey(lpString)] = hData;
  return TRUE;
}

HANDLE GetPropW(HWND hWnd, LPCWSTR lpString) {
  auto w = Find(hWnd);
  if (!w || !lpString) return nullptr;
  std::lock_guard lock(TableMutex());
  auto it = w->props.find(PropKey(lpString));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString) {
  auto w = Find(hWnd);
  if (!w || !lpString) return nullptr;
  std::lock_guard lock(TableMutex());
  auto it = w->props.find(PropKey(lpString));
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  if (nIDEvent == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT elapse = std::clamp<UINT>(uElapse, 10, 0x7FFFFFFF);
  std::lock_guard lock(TableMutex());
  w->timers[nIDEvent] = {elapse, lpTimerFunc};
  return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  std::lock_guard lock(TableMutex());
  return w->timers.erase(uIDEvent) ? TRUE : FALSE;
}

namespace qv::user {

std::vector<WindowTimer> TimersOf(HWND hwnd) {
  auto timers = detail::ReadLocked(hwnd, [](Window& w) {
    std::vector<WindowTimer> list;
    for (const auto& [id, timer] : w.timers) list.push_back({id, timer.first, timer.second});
    return list;
  });
  return timers ? std::move(*timers) : std::vector<WindowTimer>{};
}

std::size_t TickTimers(HWND hwnd) {
  std::size_t delivered = 0;
  // Taken before the first tick: a timer its own tick kills or sets is not ticked again here.
  for (const WindowTimer& timer : TimersOf(hwnd)) {
    if (!IsWindow(hwnd)) break;
    if (timer.proc) timer.proc(hwnd, WM_TIMER, timer.id, GetTickCount());
    else SendMessageW(hwnd, WM_TIMER, timer.id, 0);
    ++delivered;
  }
  return delivered;
}

}  // namespace qv::user

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!FindOrFail(hWnd)) return FALSE;
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!FindOrFail(hWnd)) return 0;
  if (!lpString || nMaxCount <= 0) return 0;
  return static_cast<int>(
      SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthW(HWND hWnd) {
  if (!FindOrFail(hWnd)) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  bool show = nCmdShow != SW_HIDE;
  bool was;
  {
    std::lock_guard lock(TableMutex());
    was = (w->style & WS_VISIBLE) != 0;
  }
  if (was == show) return was ? TRUE : FALSE;
  SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (IsWindow(hWnd))
    MoveOrShow(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW),
               false);
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  if (IsDesktop(hWnd)) return TRUE;
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  for (std::uint32_t v = ValueOf(hWnd); v != 0;) {
    auto it = t.windows.find(v);
    if (it == t.windows.end() || !(it->second->style & WS_VISIBLE)) return FALSE;
    v = ValueOf(it->second->parent);
  }
  return ValueOf(hWnd) != 0 ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  bool wasDisabled;
  bool loseFocus = false;
  {
    WindowTable& t = TheTable();
    std::lock_guard lock(t.mutex);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    loseFocus = !bEnable && t.focus && IsSelfOrDescendant(t, hWnd, t.focus);
  }
  if (wasDisabled == !bEnable) return wasDisabled ? TRUE : FALSE;
  if (loseFocus) SetFocus(nullptr);
  SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  const DWORD bits = wBar == SB_HORZ ? WS_HSCROLL : wBar == SB_VERT ? WS_VSCROLL : wBar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  auto w = Find(hWnd);
  if (!w || bits == 0) return FALSE;
  std::lock_guard lock(TableMutex());
  if (bShow) w->style |= bits;
  else w->style &= ~bits;
  return TRUE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  std::lock_guard lock(TableMutex());
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

HWND SetFocus(HWND hWnd) {
  if (hWnd) {
    auto w = FindOrFail(hWnd);
    if (!w) return nullptr;
    std::lock_guard lock(TableMutex());
    if (w->style & WS_DISABLED) return nullptr;
  }
  HWND old;
  {
    WindowTable& t = TheTable();
    std::lock_guard lock(t.mutex);
    old = t.focus;
    if (old == hWnd) return old;
    t.focus = hWnd;
  }
  if (old && Find(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd && GetFocus() == hWnd) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.focus;
}

HWND GetActiveWindow() {
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  HWND hwnd = t.focus;
  for (;;) {
    auto it = t.windows.find(ValueOf(hwnd));
    if (!hwnd || it == t.windows.end()) return nullptr;
    if (!it->second->parent) return it->second->thread == std::this_thread::get_id() ? hwnd : nullptr;
    hwnd = it->second->parent;
  }
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (IsDesktop(hWnd)) {
    *lpRect = RECT{0, 0, kDesktopWidth, kDesktopHeight};
    return TRUE;
  }
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  POINT origin = Origin(hWnd);
  std::lock_guard lock(TableMutex());
  *lpRect =
      RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
  // (every term lies within kCoordLimit, so the sums cannot overflow)
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
  RECT r;
  if (!GetWindowRect(hWnd, &r)) return FALSE;
  *lpRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* lpPoint) {
  if (!lpPoint || (!IsDesktop(hWnd) && !FindOrFail(hWnd))) return FALSE;
  POINT origin = Origin(hWnd);
  lpPoint->x = Saturate(static_cast<long long>(lpPoint->x) + origin.x);
  lpPoint->y = Saturate(static_cast<long long>(lpPoint->y) + origin.y);
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* lpPoint) {
  if (!lpPoint || (!IsDesktop(hWnd) && !FindOrFail(hWnd))) return FALSE;
  POINT origin = Origin(hWnd);
  lpPoint->x = Saturate(static_cast<long long>(lpPoint->x) - origin.x);
  lpPoint->y = Saturate(static_cast<long long>(lpPoint->y) - origin.y);
  return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints) {
  for (HWND h : {hWndFrom, hWndTo})
    if (h && !IsDesktop(h) && !FindOrFail(h)) return 0;
  POINT from = Origin(hWndFrom), to = Origin(hWndTo);
  LONG dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x = Saturate(static_cast<long long>(lpPoints[i].x) + dx);
    lpPoints[i].y = Saturate(static_cast<long long>(lpPoints[i].y) + dy);
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  return MoveOrShow(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags, true);
}

namespace qv::user::detail {

BOOL MoveOrShow(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags, bool sendShowWindow) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  bool visible;
  {
    std::lock_guard lock(TableMutex());
    if (uFlags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
    if (uFlags & SWP_NOSIZE) pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
    visible = (w->style & WS_VISIBLE) != 0;
  }
  // A change of visibility is announced first, as ShowWindow does.
  if (sendShowWindow && (((uFlags & SWP_SHOWWINDOW) && !visible) || ((uFlags & SWP_HIDEWINDOW) && visible))) {
    SendMessageW(hWnd, WM_SHOWWINDOW, visible ? FALSE : TRUE, 0);
    if (!FindOrFail(hWnd)) return FALSE;
  }
  SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!FindOrFail(hWnd)) return FALSE;
  {
    WindowTable& t = TheTable();
    std::lock_guard lock(t.mutex);
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (!(pos.flags & SWP_NOSIZE)) width = Extent(pos.cx), height = Extent(pos.cy);
    if (!(pos.flags & SWP_NOMOVE)) w->rect.left = Coord(pos.x), w->rect.top = Coord(pos.y);
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
    if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    std::vector<HWND>* siblings = Siblings(t, *w);
    if (!(pos.flags & SWP_NOZORDER) && siblings && pos.hwndInsertAfter != hWnd) {
      std::erase(*siblings, hWnd);
      auto at = siblings->begin();
      if (pos.hwndInsertAfter == HWND_BOTTOM) {
        at = siblings->end();
      } else if (pos.hwndInsertAfter != HWND_TOP) {
        at = std::find(siblings->begin(), siblings->end(), pos.hwndInsertAfter);
        if (at != siblings->end()) ++at;
      }
      siblings->insert(at, hWnd);
    }
  }
  SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

}  // namespace qv::user::detail

BOOL PtInRect(const RECT* lprc, POINT pt) {
  return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  WindowTable& t = TheTable();
  std::lock_guard lock(t.mutex);
  RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (!PtInRect(&client, pt)) return nullptr;
  for (HWND child : w->children) {
    auto it = t.windows.find(ValueOf(child));
    if (it == t.windows.end()) continue;
    const Window& c = *it->second;
    if ((flags & CWP_SKIPINVISIBLE) && !(c.style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c.style & WS_DISABLED)) continue;
    if (PtInRect(&c.rect, pt)) return child;
  }
  return hwnd;
}
