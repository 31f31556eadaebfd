// What the file functions know of a file or folder on the host, apart from files.h so that
// the many includers of the file functions need not compile <filesystem>.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/base/win_types.h"

namespace qv {

struct HostFileInfo {
  DWORD attributes = 0;
  FILETIME creation{}, lastAccess{}, lastWrite{};
  ULONGLONG size = 0;
};
// nullopt (and ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) when nothing is there.
std::optional<HostFileInfo> StatHostFile(const std::filesystem::path& host);

}  // namespace qv
