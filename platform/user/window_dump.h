// A text picture of windows and their state, for tests and for `qvhost user dialog --dump`.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace qv::user {

// One line per window, children below their parent indented by two spaces a level, in z-order:
//   ID CLASS "TEXT" X,Y WxH [hidden] [disabled] [focus] [weight N] [checked|unchecked|indeterminate]
//   [items "A" *"B" ...] [dropped] [pos N range LOW..HIGH [buddy ID]] [tools N [tip for ID]]
//   [tabs "A" *"B" ...] [items N [selected "TEXT"]] [rows N selected I [checked I,J|none] [columns "A" ...]]
//   [pos N range MIN-MAX] [value YYYY-MM-DD[ HH:MM:SS]|none] [drawn N] [actctx N]
// ID is the control id (0 for windows without one); TEXT is what the window shows (a combo box's
// edit field or selected item); X,Y is the place in the parent's client area
// (on the screen for top-level windows); hidden means without WS_VISIBLE itself; "weight" is that of
// the font the window was given; the check state shows on check boxes and radio buttons; "*" marks
// the current item of a combo box or single-selection list and the selected items of a
// multiple-selection list ("items" is left out for an empty list) and the current tab of a tab
// control; a tree view shows its count of items and the selected item's text; a list view its rows,
// the selected row (-1 for none), the checked rows when it has check boxes, and its columns; a
// trackbar its position and range; a date-time picker its value (with the time for a time picker);
// "drawn" counts the WM_DRAWITEM messages an owner-drawn control sent. Texts escape '"',
// '\' and control characters as \", \\, \n, \r, \t, \xHH.
// With a null root: every top-level window of this process, in creation order.
std::string DumpWindows(HWND root = nullptr);

}  // namespace qv::user
