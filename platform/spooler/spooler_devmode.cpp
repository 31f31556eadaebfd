#include "platform/spooler/spooler_devmode.h"

#include <cstring>

#include "platform/base/win_types.h"

namespace qv::spooler {
namespace {
// Offsets and sizes of the public DEVMODEW.
constexpr std::size_t kSizeOffset = 68;
constexpr std::size_t kDriverExtraOffset = 70;
constexpr std::size_t kMinimumSize = 76;  // up to and including dmFields
constexpr std::size_t kFullSize = 220;
}  // namespace

std::optional<std::vector<std::uint8_t>> CopyCallerDevmode(const DEVMODEW* devmode) {
  if (!devmode) return std::nullopt;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes + kSizeOffset, sizeof size);
  std::memcpy(&extra, bytes + kDriverExtraOffset, sizeof extra);
  if (size < kMinimumSize || size > kFullSize) return std::nullopt;
  return std::vector<std::uint8_t>(bytes, bytes + size + extra);
}

}  // namespace qv::spooler
