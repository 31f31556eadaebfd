// A description set written into a fresh machine root's C:\drv, loaded from there through the
// platform's file functions as a driver's files are, includes and all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/description/dxd/bench/real_shaped_description.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace qv::bench {

class SetOnDisk {
 public:
  explicit SetOnDisk(const DescriptionFiles& set) : bytes_(set.Size()) {
    qv::Machine::Open(root_.Path() / "machine");
    const std::filesystem::path folder = qv::Machine::Current().DriveC() / "drv";
    std::filesystem::create_directories(folder);
    for (const auto* list : {&set.loaded, &set.included})
      for (const auto& [name, text] : *list) std::ofstream(folder / name, std::ios::binary) << text;
    for (const auto& [name, text] : set.loaded) loaded_.push_back(u"C:\\drv\\" + qv::Utf8ToUtf16(name));
  }
  ~SetOnDisk() { qv::Machine::Close(); }
  SetOnDisk(const SetOnDisk&) = delete;
  SetOnDisk& operator=(const SetOnDisk&) = delete;

  std::size_t Bytes() const { return bytes_; }
  void Parse(CDxdTree& tree) const {
    for (const auto& path : loaded_) tree.LoadFile(path);
  }
  std::uint32_t ParseAndPack() const {
    CDxdTree tree;
    Parse(tree);
    return Qvpf::PackDxdTree(tree.GetRoot()).NodeCount();
  }
  // Why the set does not load (a load's error, or nothing packed); empty when it does. A benchmark
  // asks this before timing, so that a set that fails is skipped with the reason instead of ending
  // the run with an uncaught load error.
  std::string LoadError() const {
    try {
      return ParseAndPack() == 0 ? "the description set packs no nodes" : "";
    } catch (const std::exception& e) {
      return std::string("the description set does not load: ") + e.what();
    }
  }

 private:
  qv::test::TempDir root_;
  std::size_t bytes_ = 0;
  std::vector<std::u16string> loaded_;
};

}  // namespace qv::bench
