// CDocPropFile: the per-user document-property files ("DocPropFileName") that the document sheet,
// or a save to such a file when the DEVMODE names none, makes in the user's temporary folder, and
// the registry list of them that lets a later sheet delete the files whose owner has gone.
//
// The list is HKCU <user's base key of the driver>\TempFile: one REG_BINARY value of 8 bytes per
// file, named by the file's full path, holding the owner's top-level window (32-bit handle) and that
// window's instance handle (GWL_HINSTANCE). A file stays while its owner window lives with the same
// instance handle; once the owner is gone it stays until its last write is about five days old
// (the high 32 bits of the FILETIME difference above 1000), so that a file another process has just
// written is never taken from it. Values of another size or type are not ours and are skipped; a
// value whose file is missing leaves the list.
#pragma once

#include <map>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

// The user's base key of a driver whose description gives no "*RegSubKey:".
inline constexpr const char16_t* kUndefinedUserRegistryBase = u"Software\\Undefined\\Print Driver Data";
// The list key below HKEY_CURRENT_USER, after the user's base key of the driver.
inline constexpr const char16_t* kTempFileListKey = u"\\TempFile";
// The prefix of the files' names.
inline constexpr const char16_t* kTempFilePrefix = u"qv";
// Last-write age, in units of 2^32 * 100 ns, beyond which a file of a dead owner is stale.
inline constexpr DWORD kStaleFileAgeHigh = 1000;

class CDocPropFile {
 public:
  struct Owner {
    DWORD window = 0;
    DWORD instance = 0;
  };

  // The list key of the printer's description: GetUserRegistryBasePath(printer) + "\TempFile"; the
  // undefined base when the description cannot be read.
  explicit CDocPropFile(HANDLE printer);
  virtual ~CDocPropFile() = default;

  // A new empty file "qv....tmp" in the temporary folder, registered with the top-level window of
  // `owner`; `path` and the answer are its path, empty when no file could be made (no temporary
  // folder, a folder path of 260 characters or more, no name) or registered (the new file is then
  // deleted).
  virtual const std::u16string& CreateTempFile(std::u16string& path, HWND owner);
  // Deletes the listed files that are stale and takes them off the list.
  virtual void RemoveStaleFiles();

  const std::u16string& ListKey() const { return key_; }

 protected:
  virtual bool RegisterTempFile(const std::u16string& path, HWND window);
  bool UnregisterTempFile(const std::u16string& path);
  // The listed files that exist, with their owners; files found missing leave the list. True when
  // at least one entry was found.
  bool ReadRegisteredFiles(std::map<std::u16string, Owner>& files);
  bool IsStale(const std::u16string& path, const Owner& owner);

 private:
  std::u16string key_;
};

}  // namespace Qvpf
