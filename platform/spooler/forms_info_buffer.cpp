#include "platform/spooler/forms_info_buffer.h"

#include <limits>

#include "platform/base/win_errors.h"

namespace qv::spooler::forms_info_buffer {

namespace {
constexpr DWORD kErrorInvalidUserBuffer = 1784;  // ERROR_INVALID_USER_BUFFER
}

DWORD CheckBuffer(std::uint64_t needed, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
  if (needed > std::numeric_limits<DWORD>::max()) {
    *pcbNeeded = 0;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *pcbNeeded = static_cast<DWORD>(needed);
  if (!buffer && size > 0) return kErrorInvalidUserBuffer;
  if (needed > size) return ERROR_INSUFFICIENT_BUFFER;
  return ERROR_SUCCESS;
}

}  // namespace qv::spooler::forms_info_buffer
