// libFuzzer target: any bytes as a description file. The parse must end in a tree or a clear
// std::invalid_argument, never a crash, a hang or unbounded memory. Input that looks like a packed
// image is also merged as one, after the image checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "framework/description/dxd/dxd_tree_dump.h"
#include "platform/machine/machine.h"

using Qvpf::DumpDxdTree;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Includes are looked up on a machine root of their own, which holds no files.
  const auto root = std::filesystem::temp_directory_path() / "qv_dxd_tree_fuzz";
  std::filesystem::create_directories(root);
  qv::Machine::Open(root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CDxdTree tree;
  try {
    if (size > kDxdHeaderSize && data[0] == 0 && data[1] == 0) {
      tree.LoadImage(CDxdImage::FromBytes(std::vector<std::uint8_t>(data, data + size)));
    } else {
      tree.LoadText(text, u"C:\\fuzz\\input.dxd");
    }
  } catch (const std::invalid_argument&) {
  }
  tree.Walk(nullptr, 0);
  // The dump indents two spaces per level, so its size grows with the square of the nesting;
  // deep inputs are only walked.
  if (std::count(text.begin(), text.end(), '{') < 256) DumpDxdTree(tree.GetRoot());
  return 0;
}
