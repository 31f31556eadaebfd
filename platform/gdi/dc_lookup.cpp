/*
 * Resolves a DC handle to shared ownership of its drawing state, setting the last error when the
 * handle or surface is missing.
 */
#include "platform/gdi/dc_lookup.h"

#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"

namespace qv::gdi {

std::shared_ptr<DrawState> DrawStateOf(HDC hdc, bool drawing) {
  auto dc = DcOf(hdc);
  if (!dc || !dc->draw) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (drawing && !dc->draw->surface) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return dc->draw;
}

}  // namespace qv::gdi
