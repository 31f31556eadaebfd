/*
 * Reads and changes the per-DC state that drawing uses. Apart from CombineTransform, which is pure
 * arithmetic, the entries reach that state through WithAttributes, which takes the drawing lock,
 * resolves the handle and runs a small lambda on the DrawState. Its member `a` holds the current
 * attributes and `saved` is a stack of copies of them, pushed by SaveDC and cut back by RestoreDC.
 * The mapping setters feed the conversions that LPtoDP and DPtoLP run, and FitIsotropic readjusts
 * the viewport after an extent changes.
 */
#include "platform/gdi/dc_attributes.h"

#include <cstdlib>
#include <utility>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/device_context.h"

namespace {

using qv::gdi::DcAttributes;
using qv::gdi::DrawMutex;

// Runs fn on the DC's attributes under the drawing lock; `failed` on an unknown DC.
template <class R, class Fn>
R WithAttributes(HDC hdc, R failed, Fn fn) {
  // The lock is taken before the lookup and outlives `state`, so the lambda runs, and this
  // reference is dropped, while it is held.
  std::lock_guard lock(DrawMutex());
  // Passing false accepts a DC without a surface, so attributes also work on information contexts.
  auto state = qv::gdi::DrawStateOf(hdc, false);
  if (!state) return failed;
  return fn(*state);
}

// Lets a lambda set the error and answer its failure value in one expression.
template <class R>
R Refuse(R value) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return value;
}

// Keeps an isotropic mapping's units square.
void FitIsotropic(DcAttributes& a) {
  if (a.mapMode != MM_ISOTROPIC) return;
  // The divisions rely on the extent setters refusing 0 before they call here.
  const double sx = static_cast<double>(a.viewportExtent.cx) / a.windowExtent.cx;
  const double sy = static_cast<double>(a.viewportExtent.cy) / a.windowExtent.cy;
  if (std::abs(sx) > std::abs(sy)) {
    // Only the size shrinks; the sign factor keeps the axis direction. With window 100x100 and
    // viewport 400x200, sx is 4 and sy is 2, so cx becomes 2 * 100 = 200. With a window cx of
    // -100, sx is -4 and the two negatives again give 200.
    a.viewportExtent.cx = static_cast<LONG>(std::abs(sy) * a.windowExtent.cx * (sx < 0 ? -1 : 1));
  } else if (std::abs(sy) > std::abs(sx)) {
    a.viewportExtent.cy = static_cast<LONG>(std::abs(sx) * a.windowExtent.cy * (sy < 0 ? -1 : 1));
  }
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  // The mask drops the high byte, so 0x02112233 is stored as 0x112233 and a stored colour cannot
  // be mistaken for CLR_INVALID.
  return WithAttributes(hdc, CLR_INVALID, [&](auto& s) { return std::exchange(s.a.textColor, color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC hdc) {
  return WithAttributes(hdc, CLR_INVALID, [&](auto& s) { return s.a.textColor; });
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return WithAttributes(hdc, CLR_INVALID, [&](auto& s) { return std::exchange(s.a.bkColor, color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC hdc) {
  return WithAttributes(hdc, CLR_INVALID, [&](auto& s) { return s.a.bkColor; });
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  return WithAttributes(hdc, CLR_INVALID, [&](auto& s) { return std::exchange(s.a.dcBrushColor, color & 0xFFFFFF); });
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  return WithAttributes(hdc, CLR_INVALID, [&](auto& s) { return std::exchange(s.a.dcPenColor, color & 0xFFFFFF); });
}

int SetBkMode(HDC hdc, int mode) {
  return WithAttributes(hdc, 0, [&](auto& s) {
    // The mode is checked before the exchange, so a refused value leaves the current one in place.
    return mode == TRANSPARENT || mode == OPAQUE ? std::exchange(s.a.bkMode, mode) : Refuse(0);
  });
}
int GetBkMode(HDC hdc) {
  return WithAttributes(hdc, 0, [&](auto& s) { return s.a.bkMode; });
}
int SetROP2(HDC hdc, int rop2) {
  return WithAttributes(hdc, 0, [&](auto& s) {
    return rop2 >= R2_BLACK && rop2 <= R2_WHITE ? std::exchange(s.a.rop2, rop2) : Refuse(0);
  });
}
int GetROP2(HDC hdc) {
  return WithAttributes(hdc, 0, [&](auto& s) { return s.a.rop2; });
}
int SetStretchBltMode(HDC hdc, int mode) {
  return WithAttributes(hdc, 0, [&](auto& s) {
    return mode >= BLACKONWHITE && mode <= HALFTONE ? std::exchange(s.a.stretchMode, mode) : Refuse(0);
  });
}
int GetStretchBltMode(HDC hdc) {
  return WithAttributes(hdc, 0, [&](auto& s) { return s.a.stretchMode; });
}
int SetPolyFillMode(HDC hdc, int mode) {
  return WithAttributes(hdc, 0, [&](auto& s) {
    return mode == ALTERNATE || mode == WINDING ? std::exchange(s.a.polyFillMode, mode) : Refuse(0);
  });
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    // The old origin is handed out before it is overwritten; the pointer is optional.
    if (lppt) *lppt = s.a.brushOrigin;
    s.a.brushOrigin = POINT{x, y};
    return TRUE;
  });
}

int SaveDC(HDC hdc) {
  return WithAttributes(hdc, 0, [&](auto& s) {
    // Only the attributes are pushed. The surface is not part of them, which is why RestoreDC has
    // to derive it from the bitmap.
    s.saved.push_back(s.a);
    return static_cast<int>(s.saved.size());
  });
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  return WithAttributes(hdc, FALSE, [&](qv::gdi::DrawState& s) {
    const int depth = static_cast<int>(s.saved.size());
    // A negative number counts back from the top: at depth 3, -1 gives level 3, -3 gives level 1,
    // and -4 gives 0, which is refused below.
    const int level = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > depth) return Refuse(FALSE);
    // Copied out first, because the resize destroys this entry along with the later ones.
    // Restoring level 2 of 3 leaves a depth of 1.
    DcAttributes restored = s.saved[static_cast<std::size_t>(level - 1)];
    s.saved.resize(static_cast<std::size_t>(level - 1));
    // The saved bitmap goes back through selection, so that ownership and the surface follow.
    HGDIOBJ bitmap = restored.bitmap.handle();
    // The bitmap being replaced is released only if this DC owns it and the restored state selects
    // a different one.
    if (auto current = qv::gdi::DrawObjectAs<qv::gdi::Bitmap>(s.a.bitmap.handle());
        current && bitmap != s.a.bitmap.handle() && current->owner == &s)
      current->owner = nullptr;
    auto clip = restored.clip;
    s.a = restored;
    // A memory DC draws on its bitmap, so ownership and the surface must move together with the
    // restored handle.
    if (s.memory && bitmap) {
      auto object = qv::gdi::DrawObjectAs<qv::gdi::Bitmap>(bitmap);
      if (object) {
        object->owner = &s;
        s.surface = object->surface;
      }
    }
    s.a.clip = clip;
    return TRUE;
  });
}

int SetMapMode(HDC hdc, int iMode) {
  return WithAttributes(hdc, 0, [&](auto& s) {
    if (iMode != MM_TEXT && iMode != MM_ISOTROPIC && iMode != MM_ANISOTROPIC) return Refuse(0);
    int previous = std::exchange(s.a.mapMode, iMode);
    if (iMode == MM_TEXT) {
      // Extents of 1:1 make a unit one pixel again, whatever an earlier scalable mode had set.
      s.a.windowExtent = SIZE{1, 1};
      s.a.viewportExtent = SIZE{1, 1};
    }
    return previous;
  });
}
int GetMapMode(HDC hdc) {
  return WithAttributes(hdc, 0, [&](auto& s) { return s.a.mapMode; });
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    if (lppt) *lppt = s.a.windowOrigin;
    s.a.windowOrigin = POINT{x, y};
    return TRUE;
  });
}
BOOL GetWindowOrgEx(HDC hdc, POINT* lppt) {
  if (!lppt) return FALSE;
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    *lppt = s.a.windowOrigin;
    return TRUE;
  });
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    if (lppt) *lppt = s.a.viewportOrigin;
    s.a.viewportOrigin = POINT{x, y};
    return TRUE;
  });
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    // The current extent is reported even when the call then changes nothing or is refused.
    if (lpsz) *lpsz = s.a.windowExtent;
    // Fixed mappings keep their extents.
    if (s.a.mapMode != MM_ISOTROPIC && s.a.mapMode != MM_ANISOTROPIC) return TRUE;
    // A zero window extent would become a divisor in FitIsotropic.
    if (x == 0 || y == 0) return Refuse(FALSE);
    s.a.windowExtent = SIZE{x, y};
    FitIsotropic(s.a);
    return TRUE;
  });
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    if (lpsz) *lpsz = s.a.viewportExtent;
    if (s.a.mapMode != MM_ISOTROPIC && s.a.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return Refuse(FALSE);
    s.a.viewportExtent = SIZE{x, y};
    // Runs after either extent changes, since the ratio depends on both.
    FitIsotropic(s.a);
    return TRUE;
  });
}

BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  auto dc = qv::gdi::DcOf(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The graphics mode is kept on the DC itself rather than in the attributes, hence the separate
  // lookup above.
  if (dc->graphicsMode != GM_ADVANCED || !lpxf) return Refuse(FALSE);
  // The determinant is computed in double, where a product of two floats is exact, so rounding
  // cannot make an invertible matrix look singular.
  if (static_cast<double>(lpxf->eM11) * lpxf->eM22 - static_cast<double>(lpxf->eM12) * lpxf->eM21 == 0)
    return Refuse(FALSE);
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    s.a.world = *lpxf;
    return TRUE;
  });
}
BOOL GetWorldTransform(HDC hdc, XFORM* lpxf) {
  if (!lpxf) return Refuse(FALSE);
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    *lpxf = s.a.world;
    return TRUE;
  });
}

BOOL CombineTransform(XFORM* lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2) {
  if (!lpxfOut || !lpxf1 || !lpxf2) return Refuse(FALSE);
  // Both inputs are copied so that writing the result cannot disturb them when lpxfOut aliases
  // one. Moving by 10 in x and then doubling gives eDx = 10 * 2 + 0 = 20.
  const XFORM a = *lpxf1, b = *lpxf2;
  // Row vectors: (x, y, 1) x A x B.
  *lpxfOut = XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
                   a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
                   a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
  return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* lppt, int c) {
  if (!lppt || c < 0) return Refuse(FALSE);
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    // Points are converted in place; a count of 0 succeeds without touching the array.
    for (int i = 0; i < c; ++i) lppt[i] = s.ToDevice(lppt[i]);
    return TRUE;
  });
}
BOOL DPtoLP(HDC hdc, POINT* lppt, int c) {
  if (!lppt || c < 0) return Refuse(FALSE);
  return WithAttributes(hdc, FALSE, [&](auto& s) {
    for (int i = 0; i < c; ++i) {
      auto p = s.ToLogical(lppt[i]);
      // ToLogical can answer no value. The loop stops there, with the earlier points already
      // converted and this one unchanged.
      if (!p) return Refuse(FALSE);
      lppt[i] = *p;
    }
    return TRUE;
  });
}
