/*
 * Draws the shared parts of controls with GDI calls: edges, labels, arrows, check and radio marks,
 * and images. PaintScope brackets a paint, and the drawing functions then work on its DC or on
 * another the caller supplies. Fill is the base of the edges, arrows and check marks; Raised and
 * Sunken return the interior left inside their edge, so drawing proceeds from the outside in.
 * Functions that select objects into the caller's DC put the old ones back, while Colours leaves
 * its colours set for the drawing that follows.
 */
#include "platform/user/control_look.h"

#include <memory>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace qv::user::detail {

// Keep the object alive for the whole paint, as the DC is valid only until EndPaint.
PaintScope::PaintScope(HWND hwnd) : hwnd_(hwnd) {
  dc_ = BeginPaint(hwnd, &ps_);
  GetClientRect(hwnd, &client_);
}

PaintScope::~PaintScope() {
  // EndPaint is owed only when BeginPaint gave a DC.
  if (dc_) EndPaint(hwnd_, &ps_);
}

// A rectangle smaller than 2n comes out inverted; Fill draws nothing for it.
RECT Inset(RECT r, int n) { return RECT{r.left + n, r.top + n, r.right - n, r.bottom - n}; }

// Right and bottom are exclusive. The brush belongs to the system and must not be deleted.
void Fill(HDC dc, RECT r, int sysColour) {
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, GetSysColorBrush(sysColour));
}

// The top and left lines stop one pixel short, so the top right and bottom left corners take the
// bottomRight colour. In a 10 x 10 square the top line covers x 0 to 8 and the right line fills x
// 9.
void Frame(HDC dc, RECT r, int topLeft, int bottomRight) {
  Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Two one-pixel rings, light at the top left; the result is the area inside both.
RECT Raised(HDC dc, RECT r) {
  Frame(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  Frame(dc, Inset(r, 1), COLOR_3DLIGHT, COLOR_BTNSHADOW);
  return Inset(r, 2);
}

// The same two rings with the dark colours at the top left, so the area looks pressed in.
RECT Sunken(HDC dc, RECT r) {
  Frame(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  Frame(dc, Inset(r, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  return Inset(r, 2);
}

// A null font means the system font. The rectangle is a copy, so DrawTextW may change it without
// affecting the caller.
void DrawLabel(HDC dc, HFONT font, const std::u16string& text, RECT r, UINT format, COLORREF colour) {
  if (text.empty() || r.right <= r.left || r.bottom <= r.top) return;
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  COLORREF oldColour = SetTextColor(dc, colour);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  SelectObject(dc, oldFont);
}

SIZE LabelSize(HDC dc, HFONT font, const std::u16string& text) {
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  RECT r{0, 0, 0x7FFF, 0x7FFF};
  // DT_CALCRECT measures without drawing: the width comes back in r and the height as the result.
  // The large rectangle leaves room for long text.
  int height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  return SIZE{r.right - r.left, height};
}

void DrawArrow(HDC dc, RECT r, ArrowDirection direction, int sysColour) {
  const int cx = (r.left + r.right) / 2;
  const int cy = (r.top + r.bottom) / 2;
  // Four rows of 7, 5, 3 and 1 pixels, the widest at the back of the arrow.
  for (int i = 0; i < 4; ++i) {
    // Around centre (8, 8) the down arrow starts with x 5 to 11 on row 6 and ends with x 8 on row
    // 9. The up arrow covers the same rows in reverse, and the sideways ones swap the axes.
    const int half = 3 - i;
    switch (direction) {
      case ArrowDirection::kDown: Fill(dc, RECT{cx - half, cy - 2 + i, cx + half + 1, cy - 1 + i}, sysColour); break;
      case ArrowDirection::kUp: Fill(dc, RECT{cx - half, cy + 1 - i, cx + half + 1, cy + 2 - i}, sysColour); break;
      case ArrowDirection::kRight: Fill(dc, RECT{cx - 2 + i, cy - half, cx - 1 + i, cy + half + 1}, sysColour); break;
      case ArrowDirection::kLeft: Fill(dc, RECT{cx + 1 - i, cy - half, cx + 2 - i, cy + half + 1}, sysColour); break;
    }
  }
}

void DrawCheckBox(HDC dc, int x, int y, UINT check, bool disabled) {
  const bool grey = check == BST_INDETERMINATE || disabled;
  // Sunken runs first as the argument, drawing the edge and returning the 9 x 9 interior that is
  // then filled.
  Fill(dc, Sunken(dc, RECT{x, y, x + 13, y + 13}), grey ? COLOR_BTNFACE : COLOR_WINDOW);
  if (check != BST_CHECKED && check != BST_INDETERMINATE) return;
  // The tick: seven columns of three pixels, down to the fourth, then up.
  static constexpr int kDrop[7] = {2, 3, 4, 3, 2, 1, 0};
  // The tick spans x+3 to x+9 and y+3 to y+9, one pixel clear of the edge on every side.
  for (int i = 0; i < 7; ++i)
    Fill(dc, RECT{x + 3 + i, y + 3 + kDrop[i], x + 4 + i, y + 6 + kDrop[i]}, grey ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
}

void DrawRadioButton(HDC dc, int x, int y, bool checked, bool disabled) {
  // The stock DC pen and brush take their colour from the DC, so nothing has to be created or
  // deleted.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
  COLORREF oldPenColour = SetDCPenColor(dc, GetSysColor(COLOR_BTNSHADOW));
  COLORREF oldBrushColour = SetDCBrushColor(dc, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
  Ellipse(dc, x, y, x + 12, y + 12);
  if (checked) {
    COLORREF dot = GetSysColor(disabled ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    SetDCPenColor(dc, dot);
    SetDCBrushColor(dc, dot);
    // The 4 x 4 dot leaves 4 pixels on each side of the 12-pixel circle; pen and brush share its
    // colour to make it solid.
    Ellipse(dc, x + 4, y + 4, x + 8, y + 8);
  }
  SetDCBrushColor(dc, oldBrushColour);
  SetDCPenColor(dc, oldPenColour);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// Any type other than IMAGE_ICON is treated as a bitmap. The image stays with the caller.
void DrawImage(HDC dc, HANDLE image, WPARAM type, RECT r, bool centred) {
  if (!image) return;
  SIZE size{};
  if (type == IMAGE_ICON) {
    auto icon = qv::IconImageOf(static_cast<HICON>(image));
    if (!icon) return;
    size = SIZE{icon->color.Width(), icon->color.Height()};
  } else {
    BITMAP bm{};
    if (!GetObjectW(image, sizeof(bm), &bm)) return;
    size = SIZE{bm.bmWidth, bm.bmHeight};
  }
  // A 16-pixel image in a span of 0 to 32 starts at 8; one larger than the span sticks out on both
  // sides.
  const int x = centred ? (r.left + r.right - size.cx) / 2 : r.left;
  const int y = centred ? (r.top + r.bottom - size.cy) / 2 : r.top;
  if (type == IMAGE_ICON) {
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, which the
    // centring above assumes.
    DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, image);
  if (old) {
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // The bitmap is deselected before the DC is deleted, so it can be selected again elsewhere.
    SelectObject(memory, old);
  }
  DeleteDC(memory);
}

HBRUSH Colours(HWND control, HDC dc, UINT message, int background, int text) {
  SetTextColor(dc, GetSysColor(text));
  SetBkColor(dc, GetSysColor(background));
  // Asked after the defaults are set, so colours changed in the DC while answering prevail. A null
  // brush falls back to the background's system brush.
  HBRUSH brush = AskColours(control, dc, message);
  return brush ? brush : GetSysColorBrush(background);
}

}  // namespace qv::user::detail
