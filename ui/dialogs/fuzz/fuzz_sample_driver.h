// The sample driver folder of the build tree, for the fuzz targets that install the sample printer:
// found from the fuzzer's own path, since a fuzzer runs from anywhere below the build folder.
#pragma once

#include <filesystem>

namespace Qvpf::test {

// The nearest "samples/driver" holding the sample description above the program `argv0`; empty
// when there is none.
inline std::filesystem::path FindSampleDriverFolder(const char* argv0) {
  if (!argv0) return {};
  for (auto dir = std::filesystem::absolute(argv0).parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "samples" / "driver" / "qvsample.dxd")) return dir / "samples" / "driver";
    if (dir == dir.parent_path()) break;
  }
  return {};
}

}  // namespace Qvpf::test
