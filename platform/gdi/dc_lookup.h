// The drawing state of a DC handle, for the drawing calls.
#pragma once

#include <memory>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_state.h"

namespace qv::gdi {

// The DC's drawing state; null with ERROR_INVALID_HANDLE for a handle that is not an open DC, and
// when `drawing` with ERROR_NOT_SUPPORTED for a DC that has no surface (information and printer
// contexts). The caller holds DrawMutex() while it uses the state.
std::shared_ptr<DrawState> DrawStateOf(HDC hdc, bool drawing);

}  // namespace qv::gdi
