#include "host/host_dxd_files.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/command_registry.h"
#include "platform/base/utf.h"

namespace qvhost {

std::optional<std::string> ReadHostFile(const std::u16string& path) {
  std::string name = qv::Utf16ToUtf8(path);
  for (char& c : name)
    if (c == '\\') c = '/';
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool IsPackedImage(const std::string& bytes) {
  return bytes.size() > kDxdHeaderSize && bytes[0] == '\0' && bytes[1] == '\0';
}

CDxdImage CheckedImage(const std::string& file, const std::string& bytes) {
  std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
  std::string why;
  if (!CDxdImage::Validate(raw, &why))
    throw CommandError{file + ": not a valid packed description image (" + why + ")", 2};
  return CDxdImage::FromBytes(std::move(raw));
}

bool CHostDxdTree::OpenFile(const std::u16string& path) {
  auto bytes = ReadHostFile(path);
  if (!bytes) return false;
  OpenText(path, std::move(*bytes));
  return true;
}

std::u16string CHostDxdTree::GetDirectory(const std::u16string& path) const {
  const auto slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

void LoadHostSet(CHostDxdTree& tree, const std::vector<std::string>& files) {
  try {
    for (const auto& file : files) {
      const std::u16string path = qv::Utf8ToUtf16(file);
      const auto bytes = ReadHostFile(path);
      if (bytes && IsPackedImage(*bytes)) {
        tree.LoadImage(CheckedImage(file, *bytes));
      } else {
        tree.LoadFile(path);
      }
    }
  } catch (const std::invalid_argument& e) {
    throw CommandError{e.what(), 2};
  }
}

}  // namespace qvhost
