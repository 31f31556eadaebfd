#include "platform/spooler/spooler_devmode.h"

#include <cstddef>
#include <cstring>

#include "platform/base/devmode.h"

namespace qv::spooler {

std::optional<std::vector<std::uint8_t>> CopyCallerDevmode(const DEVMODEW* devmode) {
  if (!devmode) return std::nullopt;
  // The caller's buffer has no length of its own: read only the size fields before trusting them.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  if (size < kDevmodeMinPublicSize || size > sizeof(DEVMODEW)) return std::nullopt;
  return std::vector<std::uint8_t>(bytes, bytes + size + extra);
}

}  // namespace qv::spooler
