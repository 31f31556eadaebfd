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

#include "platform/base/win_types.h"

inline constexpr const char16_t* kDefaultWorkFileRegistryBase = u"Software\\KORVANEL\\Print Driver Data\\";
inline constexpr std::size_t kWorkFileRegistryBaseChars = 127;  // the base's room, without terminator

// Replaces the base with `path` (such as "Software\QV\QV Office MFP C4500\"). A null or empty path,
// or one longer than 127 characters, keeps the old base and answers false.
bool SetWorkFileRegistryBase(const char16_t* path);
std::u16string GetWorkFileRegistryBase();
// As a job does at its start: the base becomes the driver's key of the process's description of
// `printer`, "Software\" + its "*RegSubKey:" value + "\". 0 when it was taken; 1 when the base stays
// because the description has no "*RegSubKey:", an empty one, or one too long for the base; -1 when
// the base stays because the description cannot be read.
int32_t SetWorkFileRegistryBaseOf(HANDLE printer);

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

// What the clean-up finds of a registered file. Only a work file (a temporary name with the "QVP"
// prefix directly in one of the folders that temporary names are made in) is ever opened to be
// deleted; the key's name comes from the registry, and a name naming anything else must not cost a
// file.
enum class RegisteredFileState {
  kPresent,  // a work file no one holds: it may be deleted
  kLocked,   // a work file held by another open (a running job), or not ours to open
  kMissing,  // no such file or folder: the registration may go
  kForeign,  // a full path that is not a work file, and is there: never deleted, its registration kept
  kInvalid,  // not a full path (relative, a device, "." or ".." parts, too long): the registration goes,
             // nothing is opened
};
const char* RegisteredFileStateName(RegisteredFileState state);  // "present", "locked", ...
// The state of the file a key's name (with '\' separators) stands for.
RegisteredFileState ProbeRegisteredFile(const std::u16string& path);

struct RegisteredWorkFile {
  std::u16string path;
  std::u16string registered;  // the key's default value, empty when it has none
  RegisteredFileState state = RegisteredFileState::kMissing;
};
// The files registered under `base`, in the registry's order. Empty when there is no such key.
std::vector<RegisteredWorkFile> ListRegisteredWorkFiles(std::u16string_view base);

struct StaleCleanupReport {
  std::vector<std::u16string> removed;  // registrations removed (with the file, when it was there)
  std::vector<std::u16string> kept;     // registrations kept: locked, undeletable or not work files
  std::vector<std::u16string> dropped;  // registrations removed whose names are no full path
};
// The stale clean-up under `base`: from index 0, a registration whose file is missing, whose work file
// could be opened and deleted, or whose name is no full path, is removed and the walk starts again
// at 0; any other is kept and the walk goes on with the next index. 0 at the end of the keys (also
// when there is no "TempFile" key: nothing was ever registered there); -1 when the key cannot be
// opened otherwise or a registration cannot be removed.
int32_t DeleteStaleWorkFiles(std::u16string_view base, StaleCleanupReport* report = nullptr);
// The same under the current base.
int32_t DeleteStaleWorkFiles();
