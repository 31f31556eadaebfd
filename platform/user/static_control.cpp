// The "Static" class procedure.
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
      std::lock_guard lock(TableMutex());
      WPARAM type = msg == STM_SETICON ? 1 : wParam;  // IMAGE_ICON
      HANDLE image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
      HANDLE previous = w->statics.imageType == type ? w->statics.image : nullptr;
      w->statics.image = image;
      w->statics.imageType = type;
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
    case STM_GETICON: {
      std::lock_guard lock(TableMutex());
      WPARAM type = msg == STM_GETICON ? 1 : wParam;
      return reinterpret_cast<LRESULT>(w->statics.imageType == type ? w->statics.image : nullptr);
    }
    case WM_SETFONT: {
      std::lock_guard lock(TableMutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard lock(TableMutex());
      return reinterpret_cast<LRESULT>(w->font);
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

// The class, registered when the library loads.
namespace qv::user::detail {
namespace {
[[maybe_unused]] const bool kStaticProcClass = RegisterWindowClass(u"Static", {ClassKind::kStatic, StaticProc});
}  // namespace
}  // namespace qv::user::detail
