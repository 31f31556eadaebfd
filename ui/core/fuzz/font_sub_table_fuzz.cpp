// Feeds arbitrary bytes to the reader of a stored font substitution table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/core/data/font_substitute.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records = Qvpf::DecodeFontSubTable(std::span<const BYTE>(data, size));
  std::size_t total = 0;
  for (const auto& [trueType, file] : records) total += trueType.size() + file.size();
  return total > size ? 1 : 0;
}
