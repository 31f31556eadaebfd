// The colours and pictures of one owner-drawn list entry, shared by the combo boxes and the list boxes.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class IDataMgr_UI;

// The text colour by the item state: grey when disabled, else the highlight text when selected; the
// previous colour into `oldColour`.
void SetOwnerDrawTextColour(const DRAWITEMSTRUCT& item, COLORREF& oldColour);
// The background: when selected the button face (disabled) or the highlight, else the context's
// own; the item rectangle is filled with it and the previous colour goes into `oldColour`.
void FillOwnerDrawBackground(const DRAWITEMSTRUCT& item, COLORREF& oldColour);
// A 96-dpi pixel value at the context's resolution on `axis` (LOGPIXELSX or LOGPIXELSY), truncated;
// 96 dpi without a context.
int ScaleFrom96(int pixels, HDC dc, int axis);
// An "*Icon:" id: digits only, at most five, 1 to 65535.
bool ParseIconId(const std::string& text, UINT& id);
// The group icon `id` of the "Layout" resource library at its own size; null when the library or the
// icon cannot be loaded. The caller destroys it.
HICON LoadLayoutIcon(IDataMgr_UI* dataMgr, UINT id);

}  // namespace Qvpf
