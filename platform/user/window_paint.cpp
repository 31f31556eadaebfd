/*
 * Keeps, for windows in the table, the client area still to be painted and a flag for owed
 * erasing, and turns both into WM_ERASEBKGND and WM_PAINT. The public calls resolve a rectangle or
 * region with AreaOf or ScreenAreaOf and store it through Mark; EraseNow, PaintNow and
 * PaintOnePending spend what Mark stored. BeginPaint takes the region out of the window and clips
 * the DC to it, while AttachWindowSurface points a DC at the pixels of the top-level window. The
 * update region and erase flag are touched only under TableMutex, and this code holds no lock
 * while it sends a message.
 */
#include "platform/user/window_paint.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/png_files.h"
#include "platform/gdi/shapes.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/recorder.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace qv::user::detail {
namespace {

using qv::gdi::Region;

constexpr DWORD kClipChildren = 0x02000000;  // WS_CLIPCHILDREN

// Sets the error and hands back FALSE in one go, so that a caller can fail with a single return
// statement.
BOOL NoWindow() {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

// The client area starts at 0,0 and is as large as the window itself: a rect of (10, 20, 110, 70)
// gives (0, 0, 100, 50).
RECT ClientOf(const Window& w) { return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}; }

// Adds (or with `add` false takes away) an area of client coordinates, and for children that the
// window does not clip out (or all of them with `children`), their part of it.
void Mark(HWND hwnd, const Region& area, bool add, bool erase, bool children) {
  auto w = Find(hwnd);
  if (!w) return;
  std::vector<std::pair<HWND, Region>> below;
  {
    std::lock_guard lock(TableMutex());
    // Clipping to the client area first keeps an oversized rectangle from leaving an update region
    // that no painting could reach.
    Region inside = Region::Combine(area, Region(ClientOf(*w)), RGN_AND);
    w->update = Region::Combine(w->update, inside, add ? RGN_OR : RGN_DIFF);
    // Only an area that really landed in the window makes erasing owed. Invalidating without erase
    // leaves an earlier debt standing.
    if (add && erase && !inside.Empty()) w->erase = true;
    // Once nothing is left to paint, the erase debt goes too; otherwise a fully validated window
    // would still be erased by EraseNow.
    if (w->update.Empty()) w->erase = false;
    if (children || (add && !(w->style & kClipChildren))) {
      for (HWND child : w->children) {
        auto c = Find(child);
        if (!c) continue;
        // A child's rect is in its parent's client coordinates. With inside (0, 0, 20, 20) and a
        // child at (10, 10, 30, 30), the shared part is (10, 10, 20, 20), which the offset turns
        // into (0, 0, 10, 10) for the child.
        Region part = Region::Combine(inside, Region(c->rect), RGN_AND);
        part.Offset(-c->rect.left, -c->rect.top);
        below.emplace_back(child, part);
      }
    }
  }
  // The parts were gathered under the lock, and the descent runs after it is released. A child
  // that has gone by then is skipped by the Find at the top.
  for (auto& [child, part] : below) Mark(child, part, add, erase, children);
}

// Picks the area by precedence: the region's rectangles, then the rectangle, then the whole client
// area. Nothing is clipped here, as Mark does that; a dead window without rectangle or region
// gives an empty area.
Region AreaOf(HWND hwnd, const RECT* rect, HRGN region) {
  if (region) {
    // The first call, with no buffer, only answers how many bytes the region data needs; the
    // second one fills them.
    std::vector<char> data(GetRegionData(region, 0, nullptr));
    if (!data.empty() && GetRegionData(region, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()))) {
      const auto* header = reinterpret_cast<const RGNDATA*>(data.data());
      const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
      Region area;
      // A region without rectangles leaves the area empty, so it marks nothing instead of standing
      // for the whole window.
      for (DWORD i = 0; i < header->rdh.nCount; ++i) area = Region::Combine(area, Region(rects[i]), RGN_OR);
      return area;
    }
  }
  if (rect) return Region(*rect);
  auto w = Find(hwnd);
  return w ? Region(ClientOf(*w)) : Region();
}

// Collects the handles before anything is done with them, because the callers send messages and a
// window procedure may create or destroy windows meanwhile.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h = FindWindowExW(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowExW(nullptr, h, nullptr, nullptr))
    out.push_back(h);
  return out;
}

// An area given in screen coordinates (the whole window when none), in a top-level window's client coordinates.
Region ScreenAreaOf(HWND top, const RECT* rect, HRGN region) {
  Region area = AreaOf(top, rect, region);
  // With neither given, AreaOf has already answered in client coordinates, so shifting it would be
  // wrong.
  if (!rect && !region) return area;
  if (auto w = Find(top)) {
    std::lock_guard lock(TableMutex());
    // A screen rectangle starting at (100, 100) starts at (20, 10) in a window whose corner is at
    // (80, 90).
    area.Offset(-w->rect.left, -w->rect.top);
  }
  return area;
}

bool NeedsPaint(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return false;
  std::lock_guard lock(TableMutex());
  return !w->update.Empty();
}

// Sends WM_PAINT to the window and, with `children`, to its children, parent first. A procedure
// that does not validate has its update region emptied, so painting ends. A hidden window (or one
// under a hidden parent) is not painted: what it owed is dropped, as nothing of it shows.
void PaintNow(HWND hwnd, bool children) {
  if (NeedsPaint(hwnd)) {
    if (IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
    // Looked up again because the procedure may have destroyed the window while it handled
    // WM_PAINT.
    if (auto w = Find(hwnd)) {
      std::lock_guard lock(TableMutex());
      w->update = Region();
      w->erase = false;
    }
  }
  if (!children) return;
  std::vector<HWND> list;
  if (auto w = Find(hwnd)) {
    std::lock_guard lock(TableMutex());
    // A copy, since painting a child runs its procedure, which may change the parent's list during
    // the walk.
    list = w->children;
  }
  // Children lower in the z-order paint first, so the topmost ends on top.
  for (auto it = list.rbegin(); it != list.rend(); ++it) PaintNow(*it, true);
}

void EraseNow(HWND hwnd, bool children) {
  bool owed = false;
  std::vector<HWND> list;
  if (auto w = Find(hwnd)) {
    std::lock_guard lock(TableMutex());
    owed = w->erase;
    // The flag is cleared before the message goes out, so a hidden window loses its debt as well,
    // and a BeginPaint that follows does not erase a second time.
    w->erase = false;
    list = w->children;
  }
  if (owed && IsWindowVisible(hwnd)) {
    HDC dc = GetDC(hwnd);
    SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(hwnd, dc);
  }
  if (children)
    for (auto it = list.rbegin(); it != list.rend(); ++it) EraseNow(*it, true);
}

// Maps a window kind to the system colour its background is filled with; kinds not listed get the
// button face.
int ClassColour(ClassKind kind) {
  switch (kind) {
    case ClassKind::kEdit:
    case ClassKind::kComboBox:
    case ClassKind::kListBox:
    case ClassKind::kComboList:
    case ClassKind::kTreeView:
    case ClassKind::kGeneric: return COLOR_WINDOW;
    default: return COLOR_BTNFACE;
  }
}

// Appends the window and then its descendants, each parent ahead of its children, so
// PaintOnePending comes to a parent first.
void Collect(HWND hwnd, std::vector<HWND>& out) {
  out.push_back(hwnd);
  std::vector<HWND> list;
  if (auto w = Find(hwnd)) {
    std::lock_guard lock(TableMutex());
    list = w->children;
  }
  for (HWND child : list) Collect(child, out);
}

// RedrawWindow's work on one window, the area in its client coordinates.
void Redraw(HWND hWnd, const Region& area, UINT flags) {
  // RDW_NOCHILDREN wins when both child flags are given, just as RDW_NOERASE wins over RDW_ERASE
  // and RDW_INVALIDATE over RDW_VALIDATE below.
  const bool children = (flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN);
  if (flags & RDW_INVALIDATE) Mark(hWnd, area, true, (flags & RDW_ERASE) && !(flags & RDW_NOERASE), children);
  else if (flags & RDW_VALIDATE) Mark(hWnd, area, false, false, children);
  // Erasing has to come between marking and painting: it needs the flag that Mark sets, and run
  // after painting it would wipe out what was drawn.
  if (flags & RDW_ERASENOW) EraseNow(hWnd, children);
  // Painting goes down to the children even without RDW_ALLCHILDREN, since Mark may have passed
  // the area on to them; only RDW_NOCHILDREN stops it.
  if (flags & RDW_UPDATENOW) PaintNow(hWnd, children || !(flags & RDW_NOCHILDREN));
}

}  // namespace

// Finds the top-level window's surface, making or resizing it when needed, then sets the DC's
// surface, origin and visible region. The table lock is released before the draw lock is taken, so
// the two are never held together here.
void AttachWindowSurface(HDC hdc, HWND hwnd) {
  POINT offset{0, 0};
  Region reach;
  std::shared_ptr<qv::raster::Surface> surface;
  {
    std::lock_guard lock(TableMutex());
    auto w = Find(hwnd);
    if (!w) return;
    // Up to the top-level window, adding offsets; each ancestor cuts the reach.
    std::vector<std::shared_ptr<Window>> chain{w};
    // Only a WS_CHILD window draws into its parent's surface. A window without that style ends the
    // climb even if it has a parent, and uses a surface of its own.
    while (chain.back()->parent && (chain.back()->style & WS_CHILD)) {
      auto p = Find(chain.back()->parent);
      if (!p) break;
      chain.push_back(p);
    }
    auto top = chain.back();
    // At least one pixel each way, so that a window of zero size still asks for a 1 x 1 surface.
    const int width = std::max(1, static_cast<int>(top->rect.right - top->rect.left));
    const int height = std::max(1, static_cast<int>(top->rect.bottom - top->rect.top));
    // The surface follows the window's size lazily: a resize shows here at the next attach, not
    // when the rect changes.
    if (!top->surface || top->surface->width != width || top->surface->height != height) {
      std::shared_ptr<qv::raster::Surface> fresh = qv::raster::Surface::Make(width, height, 32);
      if (top->surface && fresh) {
        // A resized window keeps what it showed where both sizes overlap.
        std::vector<std::uint32_t> row(static_cast<std::size_t>(std::min(width, top->surface->width)));
        // Going from 100 x 80 to 150 x 60 copies 60 rows of 100 pixels each.
        for (int y = 0; y < std::min(height, top->surface->height); ++y) {
          top->surface->GetRow(0, y, static_cast<int>(row.size()), row.data());
          fresh->SetRow(0, y, static_cast<int>(row.size()), row.data());
        }
      }
      top->surface = fresh;
    }
    surface = top->surface;
    reach = Region(RECT{0, 0, width, height});
    // Walks from just below the top-level window down to the window itself. The top one is left
    // out, because its rect is a place on the screen and not on the surface. In a 200 x 100
    // window, a child at (10, 20) sized 50 x 30 holding one at (5, 5) sized 100 x 10 gives origin
    // (15, 25) and reach (15, 25, 60, 35).
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
      offset.x += chain[i]->rect.left;
      offset.y += chain[i]->rect.top;
      reach = Region::Combine(reach, Region(RECT{offset.x, offset.y, offset.x + chain[i]->rect.right - chain[i]->rect.left,
                                                 offset.y + chain[i]->rect.bottom - chain[i]->rect.top}),
                              RGN_AND);
    }
  }
  std::lock_guard lock(qv::gdi::DrawMutex());
  auto state = qv::gdi::DrawStateOf(hdc, false);
  // Without a draw state or a surface the DC is left as it was.
  if (!state || !surface) return;
  state->surface = surface;
  state->origin = offset;
  state->visible = reach;
}

// For WM_PAINT, BeginPaint does the work by sending any owed erase, and nothing more is drawn. Any
// other message is taken as an erase, with the DC in wParam.
LRESULT DefaultPaint(HWND hwnd, UINT msg, WPARAM wParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
    return 0;
  }
  auto w = Find(hwnd);
  if (!w) return 0;
  RECT client;
  ClassKind kind;
  {
    std::lock_guard lock(TableMutex());
    client = ClientOf(*w);
    kind = w->kind;
  }
  // Answering 1 tells BeginPaint that the background is done, which makes fErase FALSE.
  return FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(ClassColour(kind))) ? 1 : 0;
}

// Paints at most one window per call and answers whether it found one, so the caller gets control
// back between paints. A hidden window counts too: PaintNow drops its region and the answer is
// still true.
bool PaintOnePending() {
  std::vector<HWND> tops, all;
  {
    std::lock_guard lock(TheTable().mutex);
    tops = TheTable().topLevel;
  }
  for (HWND top : tops) Collect(top, all);
  for (HWND hwnd : all) {
    auto w = Find(hwnd);
    // A window is painted only on the thread stored with it; those of other threads are left for
    // their own calls.
    if (!w || w->thread != std::this_thread::get_id() || !NeedsPaint(hwnd)) continue;
    PaintNow(hwnd, false);
    return true;
  }
  return false;
}

}  // namespace qv::user::detail

using qv::gdi::Region;
using qv::user::detail::Find;
using qv::user::detail::TableMutex;

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  auto w = qv::user::detail::FindOrFail(hWnd);
  if (!w) return nullptr;
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Region update;
  bool erase;
  {
    std::lock_guard lock(TableMutex());
    // Region and flag are taken and cleared in one locked step, so the window is already validated
    // before its procedure draws anything.
    update = w->update;
    erase = w->erase;
    w->update = Region();
    w->erase = false;
  }
  HDC dc = GetDC(hWnd);
  if (!dc) return nullptr;
  {
    std::lock_guard lock(qv::gdi::DrawMutex());
    // The clip must be in place before WM_ERASEBKGND is sent below, or erasing would reach beyond
    // the update region.
    if (auto state = qv::gdi::DrawStateOf(dc, false)) state->a.clip = update;
  }
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = dc;
  // The bounding box: for an update of (0, 0, 10, 10) and (50, 50, 60, 60) it is (0, 0, 60, 60),
  // while the clip still keeps drawing inside the two squares.
  lpPaint->rcPaint = update.Box();
  lpPaint->fErase = erase ? (SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) : FALSE;
  return dc;
}

// Only gives the DC back; BeginPaint has already emptied the update region.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ReleaseDC(hWnd, lpPaint->hdc) == 1 ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (!hWnd) {
    // Every window, erased and painted before the call returns.
    for (HWND top : qv::user::detail::TopLevelWindows()) {
      qv::user::detail::Mark(top, qv::user::detail::ScreenAreaOf(top, lpRect, nullptr), true, true, false);
      // The whole tree is erased before any of it is painted, and as this clears the flags,
      // BeginPaint does not erase again over finished drawing.
      qv::user::detail::EraseNow(top, true);
      qv::user::detail::PaintNow(top, true);
    }
    return TRUE;
  }
  if (!Find(hWnd)) return qv::user::detail::NoWindow();
  qv::user::detail::Mark(hWnd, qv::user::detail::AreaOf(hWnd, lpRect, nullptr), true, bErase != FALSE, false);
  return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  if (!hWnd || !Find(hWnd)) return qv::user::detail::NoWindow();
  qv::user::detail::Mark(hWnd, qv::user::detail::AreaOf(hWnd, lpRect, nullptr), false, false, false);
  return TRUE;
}

// Reports the bounding box and leaves the region in place, so asking does not validate. A null
// lpRect asks only whether there is anything to paint.
BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL) {
  auto w = Find(hWnd);
  if (!w) return qv::user::detail::NoWindow();
  std::lock_guard lock(TableMutex());
  if (lpRect) *lpRect = w->update.Box();
  return w->update.Empty() ? FALSE : TRUE;
}

// Paints this window alone and not its children. With an empty update region nothing is sent, and
// the answer is still TRUE.
BOOL UpdateWindow(HWND hWnd) {
  if (!hWnd || !Find(hWnd)) return qv::user::detail::NoWindow();
  qv::user::detail::PaintNow(hWnd, false);
  return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!hWnd || hWnd == GetDesktopWindow()) {
    // The desktop: it paints nothing of its own here, its children are the top-level windows.
    if ((flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN))
      for (HWND top : qv::user::detail::TopLevelWindows())
        qv::user::detail::Redraw(top, qv::user::detail::ScreenAreaOf(top, lprcUpdate, hrgnUpdate), flags);
    return TRUE;
  }
  if (!Find(hWnd)) return qv::user::detail::NoWindow();
  qv::user::detail::Redraw(hWnd, qv::user::detail::AreaOf(hWnd, lprcUpdate, hrgnUpdate), flags);
  return TRUE;
}


namespace qv::user {

bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error) {
  if (!hwnd || !detail::Find(hwnd)) {
    if (error) *error = "not a window";
    return false;
  }
  HDC dc = GetDC(hwnd);
  bool written = dc && qv::gdi::WriteDcPng(dc, path, error);
  if (dc) ReleaseDC(hwnd, dc);
  return written;
}

bool WriteWantedWindowPng(HWND hwnd, const std::string& name) {
  // The refusals up to the painting step return without leaving a record; only an attempt to write
  // is recorded.
  if (!qv::Machine::IsOpen()) return false;
  const std::optional<std::string> folder = qv::Machine::Current().Knob(kWindowPngKnob);
  if (!folder || folder->empty() || name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string::npos)
    return false;
  if (!detail::Find(hwnd)) return false;
  // A hidden window paints nothing: a property page that is not the current one would come out as
  // an unpainted surface. For the picture it is painted as it looks shown, its style put back after
  // (the style alone, so the window sees no show or hide).
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const bool hidden = (style & WS_VISIBLE) == 0;
  if (hidden) SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_VISIBLE);
  // Invalidating everything first is what makes the picture complete: a window with nothing to
  // update would be sent no WM_PAINT.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_UPDATENOW);
  const std::string path = *folder + "/" + name + ".png";
  std::string error;
  const bool written = WriteWindowPng(hwnd, path, &error);
  if (hidden) SetWindowLongPtrW(hwnd, GWL_STYLE, style);
  Recorder::Record(RecordedCall{kWindowPngCall, {qv::Utf8ToUtf16(path), qv::Utf8ToUtf16(error)}, 0, written ? 1 : 0,
                                true, nullptr});
  return written;
}

}  // namespace qv::user
