// Feeds arbitrary bytes to the compiled-resource reader and walks whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kernel/res_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DWORD error = 0;
  auto file = qv::ResFile::Parse(std::vector<std::uint8_t>(data, data + size), &error);
  if (!file) return 0;
  std::size_t total = 0;
  for (const auto& entry : file->Entries()) total += file->Data(entry).size();
  return total == static_cast<std::size_t>(-1);
}
