// The "tooltips_class32" class procedure and the subclass that shows it its tools' mouse messages.
#include "platform/user/tooltip.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/resources.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

// Texts a tip takes from a caller's pointer are cut here, so a missing NUL cannot run away.
constexpr std::size_t kLongestTip = 4096;

std::u16string Bounded(const char16_t* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n]) ++n;
  return std::u16string(text, n);
}

std::u16string LoadText(HINSTANCE instance, std::uintptr_t id) {
  LPCWSTR text = nullptr;
  int length = LoadStringW(instance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::u16string(text, static_cast<std::size_t>(length)) : std::u16string();
}

HWND Watched(const Tool& tool) { return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd; }

LRESULT TipSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void Hook(HWND window, HWND tooltip) {
  auto w = Find(window);
  if (!w) return;
  std::lock_guard lock(TableMutex());
  if (w->proc != TipSubclassProc && !w->tipPrevious) {
    w->tipPrevious = w->proc;
    w->proc = TipSubclassProc;
  }
  if (std::find(w->tipRelays.begin(), w->tipRelays.end(), tooltip) == w->tipRelays.end())
    w->tipRelays.push_back(tooltip);
}

void Unhook(HWND window, HWND tooltip) {
  auto w = Find(window);
  if (!w) return;
  std::lock_guard lock(TableMutex());
  std::erase(w->tipRelays, tooltip);
  if (w->tipRelays.empty() && w->proc == TipSubclassProc && w->tipPrevious) {
    w->proc = w->tipPrevious;
    w->tipPrevious = nullptr;
  }
}

bool IsMouse(UINT msg) {
  return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN ||
         msg == WM_RBUTTONUP;
}

LRESULT TipSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  std::vector<HWND> relays;
  WNDPROC previous;
  {
    std::lock_guard lock(TableMutex());
    relays = w->tipRelays;
    previous = w->tipPrevious;
    if (msg == WM_NCDESTROY) w->tipRelays.clear();
  }
  if (IsMouse(msg)) {
    for (HWND tooltip : relays) {
      MSG relayed{hwnd, msg, wParam, lParam, 0, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
      if (IsWindow(tooltip)) SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
  }
  return previous ? CallWindowProcW(previous, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<Tool>::iterator FindTool(TooltipState& t, HWND hwnd, UINT_PTR id) {
  return std::find_if(t.tools.begin(), t.tools.end(),
                      [&](const Tool& tool) { return tool.hwnd == hwnd && tool.id == id; });
}

void SetText(Tool& tool, const TTTOOLINFOW& info) {
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
  tool.resourceId = 0;
  tool.text.clear();
  tool.instance = info.hinst;
  if (tool.callback || !info.lpszText) return;
  if (IS_INTRESOURCE(info.lpszText)) tool.resourceId = reinterpret_cast<std::uintptr_t>(info.lpszText);
  else tool.text = Bounded(info.lpszText, kLongestTip);
}

void Hide(Window& w) {
  w.tooltip.shown.reset();
  w.text.clear();
  w.style &= ~WS_VISIBLE;
}

// Removes a tool: the tip hides when it was this tool's; a later tool's shown index moves down.
void Forget(Window& w, std::size_t index) {
  TooltipState& t = w.tooltip;
  t.tools.erase(t.tools.begin() + static_cast<std::ptrdiff_t>(index));
  if (!t.shown) return;
  if (*t.shown == index) Hide(w);
  else if (*t.shown > index) --*t.shown;
}

// Asks a callback tool's window for its text.
std::optional<std::u16string> AskText(HWND tooltip, const Tool& tool, bool* keep) {
  if (!IsWindow(tool.hwnd)) return std::nullopt;
  NMTTDISPINFOW di{};
  di.hdr = NMHDR{tooltip, tool.id, TTN_GETDISPINFOW};
  di.lpszText = di.szText;
  di.uFlags = tool.flags;
  di.lParam = tool.lParam;
  SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&di));
  *keep = (di.uFlags & TTF_DI_SETITEM) != 0;
  if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACKW) return std::u16string();
  if (IS_INTRESOURCE(di.lpszText))
    return di.hinst ? LoadText(di.hinst, reinterpret_cast<std::uintptr_t>(di.lpszText)) : std::u16string();
  if (di.lpszText == di.szText) return Bounded(di.szText, std::size(di.szText));
  return Bounded(di.lpszText, kLongestTip);
}

void Show(HWND tooltip, std::size_t index) {
  auto w = Find(tooltip);
  if (!w) return;
  Tool tool;
  {
    std::lock_guard lock(TableMutex());
    if (index >= w->tooltip.tools.size()) return;
    tool = w->tooltip.tools[index];
  }
  std::u16string text;
  if ((tool.flags & TTF_IDISHWND) && !IsWindow(Watched(tool))) {
    // a tool whose window is gone shows nothing
  } else if (tool.callback) {
    bool keep = false;
    auto asked = AskText(tooltip, tool, &keep);
    if (asked) text = *asked;
    if (asked && keep) {
      std::lock_guard lock(TableMutex());
      auto it = FindTool(w->tooltip, tool.hwnd, tool.id);
      if (it != w->tooltip.tools.end()) {
        it->callback = false;
        it->text = text;
      }
    }
  } else if (tool.resourceId) {
    text = LoadText(tool.instance, tool.resourceId);
  } else {
    text = tool.text;
  }
  std::lock_guard lock(TableMutex());
  auto it = FindTool(w->tooltip, tool.hwnd, tool.id);
  if (text.empty() || it == w->tooltip.tools.end()) {
    Hide(*w);
    return;
  }
  w->tooltip.shown = static_cast<std::size_t>(it - w->tooltip.tools.begin());
  w->text = text;
  w->style |= WS_VISIBLE;
}

// The tool under a relayed mouse message, if any.
std::optional<std::size_t> ToolAt(const TooltipState& t, const MSG& m) {
  for (std::size_t i = 0; i < t.tools.size(); ++i) {
    const Tool& tool = t.tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == m.hwnd) return i;
    } else if (tool.hwnd == m.hwnd && PtInRect(&tool.rect, m.pt)) {
      return i;
    }
  }
  return std::nullopt;
}

// The text of the tip a tooltip watching `window` shows for a tool `mine` accepts.
template <typename Mine>
std::optional<std::u16string> ShownTip(HWND window, Mine mine) {
  std::vector<HWND> tooltips;
  {
    std::lock_guard lock(TableMutex());
    if (auto w = Find(window)) tooltips = w->tipRelays;
  }
  for (HWND tooltip : tooltips) {
    auto t = Find(tooltip);
    if (!t) continue;
    std::lock_guard lock(TableMutex());
    if (!t->tooltip.shown || *t->tooltip.shown >= t->tooltip.tools.size()) continue;
    if (mine(t->tooltip.tools[*t->tooltip.shown])) return t->text;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> TipShownInside(HWND owner) {
  return ShownTip(owner, [owner](const Tool& tool) { return !(tool.flags & TTF_IDISHWND) && tool.hwnd == owner; });
}

std::optional<std::u16string> TipShownFor(HWND toolWindow) {
  return ShownTip(toolWindow, [toolWindow](const Tool& tool) {
    return (tool.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(tool.id) == toolWindow;
  });
}

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  std::unique_lock lock(TableMutex());
  TooltipState& t = w->tooltip;
  switch (msg) {
    case TTM_ADDTOOLW: {
      auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      if (!info || info->cbSize < TTTOOLINFOW_V1_SIZE) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.hwnd = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.lParam = info->cbSize >= TTTOOLINFOW_V2_SIZE ? info->lParam : 0;
      SetText(tool, *info);
      HWND watched = Watched(tool);
      if ((tool.flags & TTF_SUBCLASS) && !Find(watched)) return FALSE;
      std::optional<Tool> replaced;
      if (auto it = FindTool(t, tool.hwnd, tool.id); it != t.tools.end()) {
        replaced = *it;
        Forget(*w, static_cast<std::size_t>(it - t.tools.begin()));
      }
      t.tools.push_back(tool);
      lock.unlock();
      if (replaced && (replaced->flags & TTF_SUBCLASS)) Unhook(Watched(*replaced), hwnd);
      if (tool.flags & TTF_SUBCLASS) Hook(watched, hwnd);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      if (!info || info->cbSize < TTTOOLINFOW_V1_SIZE) return 0;
      auto it = FindTool(t, info->hwnd, info->uId);
      if (it == t.tools.end()) return 0;
      Tool gone = *it;
      Forget(*w, static_cast<std::size_t>(it - t.tools.begin()));
      bool stillWatched = std::any_of(t.tools.begin(), t.tools.end(), [&](const Tool& other) {
        return (other.flags & TTF_SUBCLASS) && Watched(other) == Watched(gone);
      });
      lock.unlock();
      if ((gone.flags & TTF_SUBCLASS) && !stillWatched) Unhook(Watched(gone), hwnd);
      return 0;
    }
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW: {
      auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      if (!info || info->cbSize < TTTOOLINFOW_V1_SIZE) return 0;
      auto it = FindTool(t, info->hwnd, info->uId);
      if (it == t.tools.end()) return 0;
      if (msg == TTM_NEWTOOLRECTW) it->rect = info->rect;
      else SetText(*it, *info);
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t.tools.size());
    case TTM_SETMAXTIPWIDTH: return std::exchange(t.maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH: return t.maxWidth;
    case TTM_ACTIVATE:
      t.active = wParam != 0;
      if (!t.active) Hide(*w);
      return 0;
    case TTM_UPDATE: {
      auto shown = t.shown;
      lock.unlock();
      if (shown) Show(hwnd, *shown);
      return 0;
    }
    case TTM_RELAYEVENT: {
      auto* m = reinterpret_cast<const MSG*>(lParam);
      if (!m) return 0;
      if (m->message != WM_MOUSEMOVE) {
        if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN) Hide(*w);
        return 0;
      }
      auto at = t.active ? ToolAt(t, *m) : std::nullopt;
      // The mouse left the shown tool (a rectangle of the same window) for no tool: its tip goes.
      if (!at) {
        Hide(*w);
        return 0;
      }
      lock.unlock();
      Show(hwnd, *at);
      return 0;
    }
    case WM_DESTROY: {
      std::vector<HWND> watched;
      for (const Tool& tool : t.tools)
        if (tool.flags & TTF_SUBCLASS) watched.push_back(Watched(tool));
      lock.unlock();
      for (HWND window : watched) Unhook(window, hwnd);
      return 0;
    }
    default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
[[maybe_unused]] const bool kTooltipProcClass = RegisterWindowClass(u"tooltips_class32", {ClassKind::kTooltip, TooltipProc});
}  // namespace
}  // namespace qv::user::detail
