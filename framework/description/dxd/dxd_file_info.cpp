/*
 * Copies a printer driver's name and dependent files out of the spooler's answer while
 * constructing, and answers later queries from those copies without asking the spooler again. The
 * description files are picked from the dependent files, and the first one picked fixes the driver
 * folder. Cache paths join a folder, chosen by location index, to a file name taken from the
 * dependent files or else built from the driver name.
 */
#include "framework/description/dxd/dxd_file_info.h"

#include <stdexcept>
#include <vector>

#include "framework/description/support/text_format.h"
#include "platform/kernel/system_folders.h"
#include "platform/spooler/drivers.h"

using Qvpf::HasExtensionW;

namespace {

constexpr std::size_t kDriverInfoGuess = 4096;

std::u16string NamePart(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDxdFileInfo::CDxdFileInfo(HANDLE printer) : printer_(printer) {
  // A driver's information nearly always fits the first buffer, which saves asking the spooler
  // twice; a larger one is asked for again at the size the spooler gave.
  DWORD needed = 0;
  std::vector<BYTE> buffer(kDriverInfoGuess);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    // A needed size that already fits means the call failed for some reason other than space, so a
    // retry would not help.
    if (needed <= buffer.size()) throw std::invalid_argument("CDxdFileInfo");
    buffer.resize(needed);
    if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed))
      throw std::invalid_argument("CDxdFileInfo");
  }
  // The structure's string pointers lead into the buffer, so the texts are copied into members
  // before it goes away.
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (info->pName) driverName_ = info->pName;
  // The names lie end to end, each with its own NUL, and an empty name ends the list.
  for (const char16_t* entry = info->pDependentFiles; entry && *entry;) {
    std::u16string file(entry);
    entry += file.size() + 1;
    dependentFiles_.push_back(std::move(file));
  }
  for (const auto& file : dependentFiles_)
    if (HasExtensionW(file, u".dxdb") || HasExtensionW(file, u".dxd")) files_.push_back(file);
  for (const auto& file : dependentFiles_)
    if (HasExtensionW(file, u".dxdt")) files_.push_back(file);
  for (const auto& file : dependentFiles_)
    if (HasExtensionW(file, u".dxds")) files_.push_back(file);
  if (!files_.empty()) {
    // The trailing backslash stays, since GetCachePath appends the file name directly:
    // "C:\d\a.dxd" gives "C:\d\".
    const std::size_t slash = files_[0].rfind(u'\\');
    if (slash != std::u16string::npos) folder_ = files_[0].substr(0, slash + 1);
  }
}

std::u16string CDxdFileInfo::GetFilePath(int index) const {
  if (index < 0 || index >= GetFileCount()) return {};
  return files_[index];
}

std::u16string CDxdFileInfo::CacheFileName() const {
  for (const auto& file : dependentFiles_)
    if (HasExtensionW(file, u".dxdc") && file.find(u'\\') != std::u16string::npos) return NamePart(file);
  if (driverName_.empty()) throw std::invalid_argument("getCacheFileName");
  return driverName_ + u".dxdc";
}

std::u16string CDxdFileInfo::GetCachePath(int index) const {
  std::u16string folder = u"C:\\temp\\";
  if (index == 0) {
    folder = folder_;
  } else if (index == 1) {
    std::vector<char16_t> buffer(8192, 0);
    const DWORD length = GetTempPathW(8192, buffer.data());
    // A failed call returns 0, which empties the folder and so leads to the empty result below.
    if (length < 8192) folder.assign(buffer.data(), length);
  }
  // No folder (the temporary folder cannot be found, or the driver's has no path): no cache file.
  if (folder.empty()) return {};
  return folder + CacheFileName();
}
