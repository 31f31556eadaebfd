// The colours of one owner-drawn list entry, shared by the combo boxes and the list boxes.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

// The text colour by the item state: grey when disabled, else the highlight text when selected; the
// previous colour into `oldColour`.
void SetOwnerDrawTextColour(const DRAWITEMSTRUCT& item, COLORREF& oldColour);
// The background: when selected the button face (disabled) or the highlight, else the context's
// own; the item rectangle is filled with it and the previous colour goes into `oldColour`.
void FillOwnerDrawBackground(const DRAWITEMSTRUCT& item, COLORREF& oldColour);

}  // namespace Qvpf
