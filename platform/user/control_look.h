// The pieces the controls paint themselves with, in the classic look: two-pixel bevels, texts in
// the control's font, arrows, check and radio boxes, and the colours a parent answers. Only the
// window stand-in's own files see this.
// - Controls paint in WM_PAINT through a PaintScope (BeginPaint / EndPaint), in client coordinates.
// - Colours asks the parent the WM_CTLCOLOR* message with the paint DC, after setting the DC's text
//   and background colours to the control's defaults; a parent that answers no brush gets the
//   default brush, as DefWindowProcW would give it. The text colour the parent leaves on the DC is
//   the one the control writes with.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/user/window_paint.h"
#include "platform/user/window_types.h"

namespace qv::user::detail {

class PaintScope {
 public:
  explicit PaintScope(HWND hwnd);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }
  // The window's client area (the whole window: windows have no frame here).
  RECT client() const { return client_; }

 private:
  HWND hwnd_;
  HDC dc_ = nullptr;
  RECT client_{};
  PAINTSTRUCT ps_{};
};

RECT Inset(RECT r, int n);
// Fills with a system colour; nothing for an empty rectangle.
void Fill(HDC dc, RECT r, int sysColour);
// One-pixel edges: top and left in one system colour, bottom and right in another.
void Frame(HDC dc, RECT r, int topLeft, int bottomRight);
// The classic two-pixel bevels; each answers the rectangle inside them.
RECT Raised(HDC dc, RECT r);
RECT Sunken(HDC dc, RECT r);
// A text in the font (the system font for null) and colour, over what lies under it.
void DrawLabel(HDC dc, HFONT font, const std::u16string& text, RECT r, UINT format, COLORREF colour);
// The width and height of a one-line text in the font, as the window DC measures it.
SIZE LabelSize(HDC dc, HFONT font, const std::u16string& text);

enum class ArrowDirection { kUp, kDown, kLeft, kRight };
// A solid triangle seven pixels across, centred in the rectangle.
void DrawArrow(HDC dc, RECT r, ArrowDirection direction, int sysColour);
// A 13 x 13 check box at (x, y): BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (ticked in grey).
void DrawCheckBox(HDC dc, int x, int y, UINT check, bool disabled);
// A 12 x 12 radio button at (x, y).
void DrawRadioButton(HDC dc, int x, int y, bool checked, bool disabled);
// A bitmap (IMAGE_BITMAP) or icon (IMAGE_ICON) at its own size: centred in the rectangle or at its
// top-left corner.
void DrawImage(HDC dc, HANDLE image, WPARAM type, RECT r, bool centred);
// Asks the control's parent for its colours (see above); the brush to fill with.
HBRUSH Colours(HWND control, HDC dc, UINT message, int background, int text);

}  // namespace qv::user::detail
