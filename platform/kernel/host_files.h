// What the file functions know of a file or folder on the host, apart from files.h so that
// the many includers of the file functions need not compile <filesystem>.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/base/win_types.h"

namespace qv {

struct HostFileInfo {
  DWORD attributes = 0;
  FILETIME creation{}, lastAccess{}, lastWrite{};
  ULONGLONG size = 0;
};
// nullopt (and ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) when nothing is there.
std::optional<HostFileInfo> StatHostFile(const std::filesystem::path& host);
// The same for a Windows path of the machine, its names matched without regard to case as the
// file functions match them; nullopt with the last error set as HostPathFromWindows or
// StatHostFile sets it.
std::optional<HostFileInfo> StatWindowsFile(std::u16string_view windowsPath);

}  // namespace qv
