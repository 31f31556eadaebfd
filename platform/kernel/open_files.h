// The process's table of open files with the access and sharing each open asked for, so that a second
// open that the first does not share fails as on Windows (ERROR_SHARING_VIOLATION). Files are told
// apart by device and inode, so two spellings of one file are one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/base/win_types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

namespace qv::open_files {

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

// The identity of an existing file or folder; nullopt when there is none.
std::optional<Identity> IdentityOf(const std::filesystem::path& hostPath);

// Held around a check and the open or change that depends on it.
std::unique_lock<std::mutex> Lock();

// With the lock held: whether an open with this access and sharing conflicts with an open one.
bool Conflicts(const Identity& file, DWORD access, DWORD share);
// With the lock held: records an open, answering the ticket that Remove (also under the lock) takes.
std::uint64_t Add(const Identity& file, DWORD access, DWORD share);
void Remove(std::uint64_t ticket);

// Whether the access bits read, write or delete the file's data (attribute access never conflicts).
bool ReadsData(DWORD access);
bool WritesData(DWORD access);
bool Deletes(DWORD access);

}  // namespace qv::open_files
