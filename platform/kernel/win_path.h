// Windows paths on the machine root. "C:\Windows\Temp\x.tmp" (any case, '\' or '/') names
// <root>/drive_c/Windows/Temp/x.tmp; a component that misses its exact case is found
// case-insensitively, as Windows would find it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::size_t kMaxPath = 260;  // MAX_PATH, terminator included

// Maps a Windows path of the current machine onto the host file system. Relative paths are taken
// from "C:\". Returns nullopt (and sets the thread's last error) for an empty or over-long path
// (ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE), a character no file name may hold
// (ERROR_INVALID_NAME), another drive than C:, a UNC path (ERROR_BAD_PATHNAME), ".." above the drive
// root, or when no machine is open.
std::optional<std::filesystem::path> HostPathFromWindows(std::u16string_view windowsPath);

// The same mapping with every name spelled as given, without a look at the disk: what
// HostPathFromWindows answers whenever that path exists. An open of an existing file tries it first
// and maps the path again only when it is not found there.
std::optional<std::filesystem::path> HostPathAsSpelled(std::u16string_view windowsPath);

// The Windows path ("C:\...") of a host path inside the machine's drive_c; nullopt outside it.
std::optional<std::u16string> WindowsPathFromHost(const std::filesystem::path& hostPath);

}  // namespace qv
