#include "ui/docevents/ps_number.h"

#include <charconv>
#include <system_error>

namespace Qvpf {

std::string PsFixed(double value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

}  // namespace Qvpf
