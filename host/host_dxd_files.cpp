/*
 * Reads description files named on the command line and turns them, or an installed printer's
 * description, into something the commands can use. LoadHostSet reads each file once to tell a
 * packed image from text: an image is validated and merged from those bytes, while text is handed
 * by path to the tree, which reads it through OpenFile. Parser and cache errors arrive as
 * std::invalid_argument and leave as CommandError with status 2.
 */
#include "host/host_dxd_files.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/description/dxd/dxd_singleton.h"
#include "host/command_registry.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/registry/reg_text.h"
#include "platform/spooler/printers.h"

namespace qvhost {

std::optional<std::string> ReadHostFile(const std::u16string& path, std::size_t limit) {
  std::string name = qv::Utf16ToUtf8(path);
  for (char& c : name)
    if (c == '\\') c = '/';
  // With an error code the check does not throw: a path that cannot be examined counts as no
  // folder, and opening it decides.
  std::error_code error;
  if (std::filesystem::is_directory(name, error))
    throw CommandError{
        qv::Utf16ToUtf8(path) + ": " + qv::registry::ErrorText(ERROR_ACCESS_DENIED) + ": a folder, not a file", 2};
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in pieces up to one byte past the limit: a device or a growing file ends at the limit.
  std::string bytes;
  char chunk[64 * 1024];
  while (in) {
    in.read(chunk, sizeof chunk);
    const auto got = static_cast<std::size_t>(in.gcount());
    // Checked before appending, so the string never exceeds the limit; a file of exactly `limit`
    // bytes is accepted.
    if (bytes.size() + got > limit)
      throw CommandError{qv::Utf16ToUtf8(path) + ": longer than " + std::to_string(limit) + " bytes", 2};
    bytes.append(chunk, got);
  }
  // The last short read sets the end and fail bits as well, so only the bad bit tells a real read
  // error from the end of the file.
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
  // Both separators count, so "a\b/c" gives "a\b/"; a bare name gives an empty folder.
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
        // A file that could not be read comes here too, leaving the tree to report it.
        tree.LoadFile(path);
      }
    }
  } catch (const std::invalid_argument& e) {
    throw CommandError{e.what(), 2};
  }
}

PrinterDescription::PrinterDescription(const std::string& name) {
  if (!OpenPrinterW(qv::Utf8ToUtf16(name).c_str(), &printer_, nullptr))
    throw CommandError{"no printer " + name};
  try {
    description_ = CDXDSingleton::GetInstance()->GetDescription(printer_);
  } catch (const std::invalid_argument& e) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    ClosePrinter(printer_);
    throw CommandError{e.what(), 2};
  }
}

PrinterDescription::~PrinterDescription() { ClosePrinter(printer_); }

}  // namespace qvhost
