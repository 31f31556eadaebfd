// dxd tree FILE... : parses description files as one set and prints the merged tree.
//
// The files are the person's own files on this computer (host paths), not files of the machine
// root: the command reads them itself and hands their text to the parser. Included files are found
// next to the including file; a '\' in an include name is taken as a folder separator. A packed
// image among the files is merged like the description cache merges one.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd_image.h"
#include "framework/description/dxd_tree.h"
#include "framework/description/dxd_tree_dump.h"
#include "host/command_registry.h"
#include "platform/base/utf.h"

namespace {

std::optional<std::string> ReadHostFile(const std::u16string& path) {
  std::string name = qv::Utf16ToUtf8(path);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool IsPackedImage(const std::string& bytes) {
  return bytes.size() > kDxdHeaderSize && bytes[0] == '\0' && bytes[1] == '\0';
}

// The parse tree over host files.
class CHostDxdTree : public CDxdTree {
 public:
  bool OpenFile(const std::u16string& path) override {
    auto bytes = ReadHostFile(path);
    if (!bytes) return false;
    OpenText(path, std::move(*bytes));
    return true;
  }
  std::u16string GetDirectory(const std::u16string& path) const override {
    const auto slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  }
  // Packed images are recognised by the command before the load.
  bool IsPackedFile(const std::u16string&) override { return false; }
};

void PrintTree(const std::vector<std::string>& files) {
  CHostDxdTree tree;
  try {
    for (const auto& file : files) {
      const std::u16string path = qv::Utf8ToUtf16(file);
      const auto bytes = ReadHostFile(path);
      if (bytes && IsPackedImage(*bytes)) {
        tree.LoadImage(CDxdImage::FromBytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end())));
      } else {
        tree.LoadFile(path);
      }
    }
  } catch (const std::invalid_argument& e) {
    throw qvhost::CommandError{e.what(), 2};
  }
  std::cout << DumpDxdTree(tree.GetRoot());
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* dxd = qvhost::Subcommand(app, "dxd", "device-description files");
  auto* tree = dxd->add_subcommand("tree", "parse description files as one set and print the merged tree");
  auto files = std::make_shared<std::vector<std::string>>();
  tree->add_option("files", *files, "the main file, then each further file of the set in order")->required();
  tree->callback([files] { PrintTree(*files); });
});

}  // namespace
