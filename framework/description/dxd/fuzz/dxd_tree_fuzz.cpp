// libFuzzer target: any bytes as a description file. The parse must end in a tree or a clear
// std::invalid_argument, never a crash, a hang or unbounded memory. Input that looks like a packed
// image is also merged as one, after the image checks.
//
// The input is read as C:\fuzz\input.dxd on a machine root that holds a few files it may include
// (blocks, defines, and a fan-out that reaches the file bound of a load), so that include and
// define faults are reachable. Whatever loads must stay within a budget: the tree's text is at most
// a fixed multiple of what the load could read plus what #DEFINE expansion may add, and its dump is
// written out (to a sink that only counts) however deep it nests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "framework/description/dxd/dxd_tree_dump.h"
#include "platform/machine/machine.h"

namespace {

// Bytes of the include files below, counted once at start-up.
std::size_t g_includeBytes = 0;

// The files an input may include: name and text. fan.dxd includes fan1.dxd four times, fan1 fan2
// four times, and so on: 4^5 opens, past the file bound of a load.
std::vector<std::pair<std::string, std::string>> IncludeFiles() {
  std::vector<std::pair<std::string, std::string>> files = {
      {"inc_a.dxd", "*IncA: a\n{\n  *X: 1\n  *Option: O\n}\n"},
      {"inc_b.dxd", "#DEFINE LONG " + std::string(200, 'l') + "\n*IncB: LONG.LONG\n"},
      {"inc_c.dxd", "*Feature: F\n{\n#INCLUDE inc_a.dxd\n"},
  };
  for (int i = 0; i <= 5; ++i) {
    const std::string name = i == 0 ? "fan.dxd" : "fan" + std::to_string(i) + ".dxd";
    std::string text = "*Fan" + std::to_string(i) + ": x\n";
    if (i < 5)
      for (int k = 0; k < 4; ++k) text += "#INCLUDE fan" + std::to_string(i + 1) + ".dxd\n";
    files.emplace_back(name, text);
  }
  return files;
}

// Counts what the dump writes and keeps nothing.
class CountingBuf : public std::streambuf {
 public:
  std::size_t total = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    total += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++total;
    return c;
  }
};

std::size_t TreeTextSize(const CParseNode* root) {
  std::size_t total = 0;
  std::vector<const CParseNode*> pending{root};
  while (!pending.empty()) {
    const CParseNode* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    total += node->GetKeyword().size() + node->GetValue().size();
    pending.push_back(node->GetNextSibling());
    pending.push_back(node->GetFirstChild());
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto root = std::filesystem::temp_directory_path() / "qv_dxd_tree_fuzz";
  std::filesystem::create_directories(root);
  qv::Machine::Open(root);
  const auto folder = qv::Machine::Current().DriveC() / "fuzz";
  std::filesystem::create_directories(folder);
  for (const auto& [name, text] : IncludeFiles()) {
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << text;
    g_includeBytes += text.size();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CDxdTree tree;
  const bool image = size > kDxdHeaderSize && data[0] == 0 && data[1] == 0;
  try {
    if (image) {
      tree.LoadImage(CDxdImage::FromBytes(std::vector<std::uint8_t>(data, data + size)));
    } else {
      tree.LoadText(text, u"C:\\fuzz\\input.dxd");
    }
  } catch (const std::invalid_argument&) {
  }
  tree.Walk(nullptr, 0);
  // Text input: every file a load opens is the input or an include file, each read byte makes at
  // most a few bytes of tree text, and #DEFINE expansion adds at most its bound. (An image shares
  // one stored text among any number of nodes, so its tree is bounded by its node count instead.)
  if (!image) {
    const std::size_t readable = size + static_cast<std::size_t>(CDxdTree::kMaxFilesPerLoad) * g_includeBytes;
    if (TreeTextSize(tree.GetRoot()) > 4 * readable + CDxdTree::kMaxExpansionPerLoad) std::abort();
  }
  CountingBuf sink;
  std::ostream out(&sink);
  Qvpf::DumpDxdTree(tree.GetRoot(), out);
  return 0;
}
