// The "msctls_trackbar32" class procedure.
#include "platform/user/trackbar.h"

#include <algorithm>
#include <vector>

#include "platform/user/control_look.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

constexpr int kMargin = 8;
constexpr int kThumbHalf = 5;
constexpr DWORD kNoTicks = 0x0010;  // TBS_NOTICKS
constexpr WPARAM kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr WPARAM kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

struct Channel {
  int start = 0;
  int length = 1;
  bool vertical = false;
};

// Called with the table lock held.
Channel ChannelOf(const Window& w) {
  Channel c;
  c.vertical = (w.style & TBS_VERT) != 0;
  int extent = c.vertical ? w.rect.bottom - w.rect.top : w.rect.right - w.rect.left;
  c.start = kMargin;
  c.length = std::max(1, extent - 2 * kMargin);
  return c;
}

int PixelOf(const Window& w, int pos) {
  Channel c = ChannelOf(w);
  const TrackbarState& t = w.trackbar;
  if (t.high == t.low) return c.start;
  const long long span = static_cast<long long>(t.high) - t.low;
  long long offset = ((static_cast<long long>(pos) - t.low) * c.length + span / 2) / span;
  return c.start + static_cast<int>(offset);
}

// The thumb: 11 pixels along the channel centred on the position, across from 2 pixels in to 8 short
// of the far side, where the ticks go. Called with the table lock held.
RECT ThumbRect(const Window& w) {
  const int at = PixelOf(w, w.trackbar.pos);
  const bool vertical = (w.style & TBS_VERT) != 0;
  const LONG across = vertical ? w.rect.right - w.rect.left : w.rect.bottom - w.rect.top;
  const LONG near = 2, far = std::max<LONG>(near + 4, across - 8);
  return vertical ? RECT{near, at - kThumbHalf, far, at + kThumbHalf + 1}
                  : RECT{at - kThumbHalf, near, at + kThumbHalf + 1, far};
}

// A sunken channel through the thumb's middle, ticks beyond it (every tick-frequency positions
// with TBS_AUTOTICKS, else at both ends), and the raised thumb.
void Paint(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  RECT thumb;
  Channel channel;
  std::vector<int> ticks;
  LONG across;
  {
    std::lock_guard lock(TableMutex());
    thumb = ThumbRect(*w);
    channel = ChannelOf(*w);
    across = channel.vertical ? w->rect.right - w->rect.left : w->rect.bottom - w->rect.top;
    const TrackbarState& t = w->trackbar;
    if (!(w->style & kNoTicks)) {
      const long long step =
          (w->style & TBS_AUTOTICKS) ? t.ticFrequency : std::max<long long>(1, static_cast<long long>(t.high) - t.low);
      // Never more ticks than pixels along the channel.
      for (long long p = t.low; p <= t.high && ticks.size() <= static_cast<std::size_t>(channel.length); p += step)
        ticks.push_back(PixelOf(*w, static_cast<int>(p)));
    }
  }
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  Fill(dc, paint.client(), COLOR_BTNFACE);
  const LONG middle = channel.vertical ? (thumb.left + thumb.right) / 2 : (thumb.top + thumb.bottom) / 2;
  const LONG end = channel.start + channel.length;
  RECT groove = channel.vertical ? RECT{middle - 2, channel.start, middle + 2, end}
                                 : RECT{channel.start, middle - 2, end, middle + 2};
  Fill(dc, Sunken(dc, groove), COLOR_WINDOW);
  for (int at : ticks) {
    RECT tick = channel.vertical ? RECT{across - 6, at, across - 3, at + 1} : RECT{at, across - 6, at + 1, across - 3};
    Fill(dc, tick, COLOR_WINDOWTEXT);
  }
  Fill(dc, Raised(dc, thumb), COLOR_BTNFACE);
}

// A position limited to the range. The bounds are set one at a time and may cross meanwhile; the
// lower one wins then.
int Fit(long long pos, const TrackbarState& t) {
  return static_cast<int>(std::max<long long>(t.low, std::min<long long>(pos, t.high)));
}

int PosAt(const Window& w, LPARAM at) {
  Channel c = ChannelOf(w);
  const TrackbarState& t = w.trackbar;
  int pixel = c.vertical ? GET_Y_LPARAM(at) : GET_X_LPARAM(at);
  long long span = static_cast<long long>(t.high) - t.low;
  long long pos = t.low + ((static_cast<long long>(pixel) - c.start) * span + c.length / 2) / c.length;
  return Fit(pos, t);
}

void Scroll(HWND hwnd, WORD code, int pos) {
  auto w = Find(hwnd);
  if (!w) return;
  HWND parent;
  bool vertical;
  {
    std::lock_guard lock(TableMutex());
    parent = w->parent;
    vertical = (w->style & TBS_VERT) != 0;
  }
  if (!parent) return;
  WORD high = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(pos) : 0;
  SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(hwnd));
}

// Moves the thumb by a key or a page press; answers false when the code moves nothing known.
bool Step(HWND hwnd, Window& w, WORD code) {
  int pos;
  {
    std::lock_guard lock(TableMutex());
    TrackbarState& t = w.trackbar;
    // Line and page sizes are any int: step in a wider type so a huge one stops at the end.
    long long to = t.pos;
    switch (code) {
      case TB_LINEUP: to -= t.line; break;
      case TB_LINEDOWN: to += t.line; break;
      case TB_PAGEUP: to -= t.page; break;
      case TB_PAGEDOWN: to += t.page; break;
      case TB_TOP: to = t.low; break;
      case TB_BOTTOM: to = t.high; break;
      default: return false;
    }
    t.pos = Fit(to, t);
    pos = t.pos;
  }
  Scroll(hwnd, code, pos);
  return true;
}

WORD KeyCode(WPARAM key) {
  switch (key) {
    case kVkLeft:
    case kVkUp: return TB_LINEUP;
    case kVkRight:
    case kVkDown: return TB_LINEDOWN;
    case kVkPrior: return TB_PAGEUP;
    case kVkNext: return TB_PAGEDOWN;
    case kVkHome: return TB_TOP;
    case kVkEnd: return TB_BOTTOM;
    default: return TB_ENDTRACK;
  }
}

}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  TrackbarState& t = w->trackbar;
  switch (msg) {
    case TBM_GETPOS: {
      std::lock_guard lock(TableMutex());
      return t.pos;
    }
    case TBM_GETRANGEMIN: {
      std::lock_guard lock(TableMutex());
      return t.low;
    }
    case TBM_GETRANGEMAX: {
      std::lock_guard lock(TableMutex());
      return t.high;
    }
    case TBM_SETPOS: {
      std::lock_guard lock(TableMutex());
      t.pos = Fit(static_cast<int>(lParam), t);
      return 0;
    }
    case TBM_SETRANGE: {
      std::lock_guard lock(TableMutex());
      t.low = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
      t.high = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
      if (t.low > t.high) std::swap(t.low, t.high);
      t.pos = Fit(t.pos, t);
      return 0;
    }
    // Each bound is stored as given, never swapped with the other: callers set the maximum and then the
    // minimum, and the pair may cross in between. Only the position moves, onto the bound it passed.
    case TBM_SETRANGEMIN: {
      std::lock_guard lock(TableMutex());
      t.low = static_cast<int>(lParam);
      t.pos = std::max(t.pos, t.low);
      return 0;
    }
    case TBM_SETRANGEMAX: {
      std::lock_guard lock(TableMutex());
      t.high = static_cast<int>(lParam);
      t.pos = std::min(t.pos, t.high);
      return 0;
    }
    case TBM_SETTICFREQ: {
      std::lock_guard lock(TableMutex());
      t.ticFrequency = std::max(1, static_cast<int>(wParam));
      return 0;
    }
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE: {
      std::lock_guard lock(TableMutex());
      int& size = msg == TBM_SETPAGESIZE ? t.page : t.line;
      int old = size;
      size = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: {
      std::lock_guard lock(TableMutex());
      return t.page;
    }
    case TBM_GETLINESIZE: {
      std::lock_guard lock(TableMutex());
      return t.line;
    }
    case TBM_GETTHUMBRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      std::lock_guard lock(TableMutex());
      *r = ThumbRect(*w);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      WORD page;
      {
        std::lock_guard lock(TableMutex());
        int pixel = (w->style & TBS_VERT) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        int thumb = PixelOf(*w, t.pos);
        if (pixel >= thumb - kThumbHalf && pixel <= thumb + kThumbHalf) {
          t.tracking = true;
          page = TB_ENDTRACK;
        } else {
          page = pixel < thumb ? TB_PAGEUP : TB_PAGEDOWN;
        }
      }
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (page != TB_ENDTRACK && IsWindow(hwnd)) Step(hwnd, *w, page);
      return 0;
    }
    case WM_MOUSEMOVE: {
      int pos;
      {
        std::lock_guard lock(TableMutex());
        if (!t.tracking) return 0;
        t.pos = PosAt(*w, lParam);
        pos = t.pos;
      }
      Scroll(hwnd, TB_THUMBTRACK, pos);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool tracked;
      int pos;
      {
        std::lock_guard lock(TableMutex());
        tracked = t.tracking;
        t.tracking = false;
        pos = t.pos;
      }
      if (tracked) Scroll(hwnd, TB_THUMBPOSITION, pos);
      if (IsWindow(hwnd)) Scroll(hwnd, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_KEYDOWN: Step(hwnd, *w, KeyCode(wParam)); return 0;
    case WM_KEYUP:
      if (KeyCode(wParam) != TB_ENDTRACK) Scroll(hwnd, TB_ENDTRACK, 0);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qv::user::detail

namespace qv::user {
POINT TrackbarPoint(HWND trackbar, int pos) {
  auto w = detail::Find(trackbar);
  if (!w) return POINT{0, 0};
  std::lock_guard lock(detail::TableMutex());
  int along = detail::PixelOf(*w, pos);
  if (w->style & TBS_VERT) return POINT{(w->rect.right - w->rect.left) / 2, along};
  return POINT{along, (w->rect.bottom - w->rect.top) / 2};
}
}  // namespace qv::user

namespace qv::user::detail {
namespace {
[[maybe_unused]] const bool kTrackbarClass =
    RegisterWindowClass(u"msctls_trackbar32", {ClassKind::kTrackbar, TrackbarProc});
}  // namespace
}  // namespace qv::user::detail
