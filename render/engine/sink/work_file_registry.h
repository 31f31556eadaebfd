// Registration of the engine's temporary files under HKEY_LOCAL_MACHINE, so that the files a job
// leaves behind (a crash, a file another job still held) are deleted by a later job.
//
// Key of a file: the base path + "TempFile\" + the file's path with '/' for '\'; its default value
// (REG_SZ) is the local time of registration as "[YYYY,MM/DD,hh:mm:ss]". The base path is
// process-wide: "Software\KORVANEL\Print Driver Data\" until a job sets its driver's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char16_t* kDefaultWorkFileRegistryBase = u"Software\\KORVANEL\\Print Driver Data\\";
inline constexpr std::size_t kWorkFileRegistryBaseChars = 127;  // the base's room, without terminator

// Replaces the base with `path` (such as "Software\QV\QV Office MFP C4500\"). A null or empty path,
// or one longer than 127 characters, keeps the old base and answers false.
bool SetWorkFileRegistryBase(const char16_t* path);
std::u16string GetWorkFileRegistryBase();

// base + "TempFile\" + the path with '/' for '\'.
std::u16string WorkFileRegistrationKey(std::u16string_view base, std::u16string_view path);
// "[YYYY,MM/DD,hh:mm:ss]" of the local time now.
std::u16string WorkFileRegistrationTime();

// Create the file's key with the time, or delete it, under the current base. 0, or -1 on any
// registry failure (callers go on: a missing registration only means no later clean-up).
int32_t RegisterWorkFile(const char16_t* path);
int32_t UnregisterWorkFile(const char16_t* path);
// Deletes the file; when it cannot be deleted (still open elsewhere) it is registered instead, so
// that a later job removes it. 0 when deleted, -1 when kept.
int32_t DeleteOrRegisterWorkFile(const char16_t* path);

// What the clean-up finds of a registered file when it opens it for reading with read sharing.
enum class RegisteredFileState {
  kPresent,  // opened: it may be deleted
  kLocked,   // held by another open (a running job), or not ours to open
  kMissing,  // no such file or folder
  kInvalid,  // the key's name is not a usable path
};
const char* RegisteredFileStateName(RegisteredFileState state);  // "present", "locked", ...

struct RegisteredWorkFile {
  std::u16string path;
  std::u16string registered;  // the key's default value, empty when it has none
  RegisteredFileState state = RegisteredFileState::kMissing;
};
// The files registered under `base`, in the registry's order. Empty when there is no such key.
std::vector<RegisteredWorkFile> ListRegisteredWorkFiles(std::u16string_view base);

struct StaleCleanupReport {
  std::vector<std::u16string> removed;  // registrations removed (with the file, when it was there)
  std::vector<std::u16string> kept;     // registrations kept: locked, undeletable or unusable names
};
// The stale clean-up under `base`: from index 0, a registration whose file is missing, or whose file
// could be opened and deleted, is removed and the walk starts again at 0; any other is kept and the
// walk goes on with the next index. 0 at the end of the keys (also when there is no "TempFile" key);
// -1 when the key cannot be opened otherwise or a registration cannot be removed.
int32_t DeleteStaleWorkFiles(std::u16string_view base, StaleCleanupReport* report = nullptr);
// The same under the current base.
int32_t DeleteStaleWorkFiles();
