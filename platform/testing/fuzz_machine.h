// What the fuzz targets that need a machine share: a scratch machine root of their own, opened once
// per process, and a resource library written there with one resource, as a driver's resource
// library would hold it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"

namespace Qvpf::test {

// Opens an emptied machine root named `name` in the temporary folder.
inline void OpenScratchMachine(const char* name) {
  const auto root = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  qv::Machine::Open(root);
}

// Writes the library `file` (a Windows path of the machine) holding `bytes` as resource `id` of
// `type`; false when it cannot be written.
inline bool WriteResourceLibrary(std::u16string_view file, std::uint16_t type, std::uint16_t id,
                                 const std::vector<std::uint8_t>& bytes) {
  qv::test::ResBuilder builder;
  builder.Add(type, id, bytes);
  const auto host = qv::HostPathFromWindows(file);
  if (!host) return false;
  std::filesystem::create_directories(host->parent_path());
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(builder.Bytes().data()),
            static_cast<std::streamsize>(builder.Bytes().size()));
  return static_cast<bool>(out);
}

}  // namespace Qvpf::test
