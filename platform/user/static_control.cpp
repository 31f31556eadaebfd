// The "Static" class procedure.
#include <algorithm>
#include <tuple>

#include "platform/gdi/gdi_objects.h"
#include "platform/user/control_look.h"
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

constexpr DWORD kTypeMask = 0x1F;
constexpr DWORD kCenter = 0x01, kRight = 0x02, kBlackRect = 0x04, kWhiteFrame = 0x09, kSimple = 0x0B,
                kLeftNoWordWrap = 0x0C, kEtchedHorz = 0x10, kEtchedVert = 0x11, kEtchedFrame = 0x12;
constexpr DWORD kRealSizeControl = 0x40, kNoPrefix = 0x80, kCenterImage = 0x200, kSunken = 0x1000;

// A bitmap static takes its picture's size (its frame kept around it), its top-left corner staying.
void FitToBitmap(HWND hwnd, HBITMAP bitmap) {
  BITMAP info{};
  RECT window{};
  RECT client{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || !GetWindowRect(hwnd, &window) ||
      !GetClientRect(hwnd, &client))
    return;
  const int frameX = (window.right - window.left) - client.right;
  const int frameY = (window.bottom - window.top) - client.bottom;
  SetWindowPos(hwnd, nullptr, 0, 0, info.bmWidth + frameX, info.bmHeight + frameY,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Texts (wrapped unless simple or no-wrap), images, filled and framed rectangles and etched lines;
// an owner-drawn static is drawn by its owner.
void Paint(HWND hwnd) {
  auto read = ReadLocked(hwnd, [](Window& w) { return std::tuple{w.style, w.statics, w.text, w.font}; });
  if (!read) return;
  const auto& [style, image, text, font] = *read;
  const DWORD type = style & kTypeMask;
  const bool disabled = (style & WS_DISABLED) != 0;
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT client = paint.client();
  if (type == SS_OWNERDRAW) {
    DrawOwnerItem(hwnd, hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, disabled ? ODS_DISABLED : 0, client, 0, dc);
    return;
  }
  HBRUSH brush = Colours(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT);
  if (type >= kBlackRect && type <= kWhiteFrame) {
    // Black, grey and white, filled (4 to 6) or framed (7 to 9).
    static constexpr int kColours[3] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
    const int colour = kColours[(type - kBlackRect) % 3];
    if (type < kBlackRect + 3) Fill(dc, client, colour);
    else Frame(dc, client, colour, colour);
    return;
  }
  if (type == kEtchedHorz || type == kEtchedVert || type == kEtchedFrame) {
    if (type == kEtchedHorz) client.bottom = std::min<LONG>(client.bottom, 2);
    if (type == kEtchedVert) client.right = std::min<LONG>(client.right, 2);
    Frame(dc, client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (type == kEtchedFrame) Frame(dc, Inset(client, 1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    return;
  }
  FillRect(dc, &client, brush);
  if (type == SS_ICON || type == SS_BITMAP) {
    DrawImage(dc, image.image, image.imageType, client, (style & kCenterImage) != 0);
  } else {
    UINT format = type == kCenter ? DT_CENTER : type == kRight ? DT_RIGHT : DT_LEFT;
    if (type == kSimple || type == kLeftNoWordWrap || (style & kCenterImage)) format |= DT_SINGLELINE;
    else format |= DT_WORDBREAK;
    if (style & kCenterImage) format |= DT_VCENTER;
    if (style & kNoPrefix) format |= DT_NOPREFIX;
    DrawLabel(dc, font, text, client, format | DT_EXPANDTABS,
              disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc));
  }
  if (style & kSunken) Frame(dc, client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
      WPARAM type = msg == STM_SETICON ? 1 : wParam;  // IMAGE_ICON
      HANDLE image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
      HANDLE previous = nullptr;
      DWORD style = 0;
      {
        std::lock_guard lock(TableMutex());
        previous = w->statics.imageType == type ? w->statics.image : nullptr;
        w->statics.image = image;
        w->statics.imageType = type;
        style = w->style;
      }
      if ((style & kTypeMask) == SS_BITMAP && type == IMAGE_BITMAP && !(style & (kCenterImage | kRealSizeControl)))
        FitToBitmap(hwnd, static_cast<HBITMAP>(image));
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
    case WM_PAINT: Paint(hwnd); return 0;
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
