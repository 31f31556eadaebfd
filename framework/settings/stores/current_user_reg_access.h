// One key under HKEY_CURRENT_USER, read and written value by value. Every operation opens the key
// for its own call and closes it before returning; no handle is kept, so two processes of the same
// user may use the same key (the last writer wins).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

class CCurrentUserRegAccess {
 public:
  // `keyPath` is relative to HKEY_CURRENT_USER. An empty value name names the key's default value.
  explicit CCurrentUserRegAccess(std::u16string keyPath);
  virtual ~CCurrentUserRegAccess() = default;

  // Writes create the key. An empty list writes a single terminator.
  virtual bool SetMultiStringValue(const std::u16string& name, const std::vector<std::u16string>& values);
  virtual bool SetDwordValue(const std::u16string& name, DWORD value);
  virtual bool SetBinaryValue(const std::u16string& name, const BYTE* data, DWORD size);
  virtual bool SetStringValue(const std::u16string& name, const std::u16string& text);
  // REG_SZ holding the text's units alone, without a terminator (two bytes a unit).
  virtual bool SetUnterminatedStringValue(const std::u16string& name, const std::u16string& text);

  // Reads answer false for a missing value or one of another type; outputs are untouched on
  // failure, except that lists and maps are emptied before reading.
  virtual bool QueryMultiStringValue(const std::u16string& name, std::vector<std::u16string>& values);
  // Any type whose data is exactly four bytes.
  virtual bool QueryDwordValue(const std::u16string& name, DWORD& value);
  // REG_DWORD of exactly four bytes only, for values whose writer is not this driver.
  bool QueryTypedDwordValue(const std::u16string& name, DWORD& value);
  // REG_BINARY only. Without a buffer, `size` receives the stored size. With one, the value is read
  // only when it fits in `size` bytes; `size` receives the stored size either way.
  virtual bool QueryBinaryValue(const std::u16string& name, BYTE* buffer, DWORD& size);
  // REG_SZ only; the text up to its first terminator.
  virtual bool QueryStringValue(const std::u16string& name, std::u16string& text);

  // A sub-key without sub-keys of its own.
  virtual bool DeleteSubKey(const std::u16string& subKey);
  virtual bool DeleteValue(const std::u16string& name);

  virtual bool EnumSubKeys(std::vector<std::u16string>& names);
  // Every named value as text (the data up to its first terminator, whatever its type); stops at
  // the first value whose name or data does not fit the enumeration buffers.
  virtual bool EnumValues(std::map<std::u16string, std::u16string>& values);
  virtual bool EnumValueNames(std::vector<std::u16string>& names);
  virtual bool KeyExists();

  const std::u16string& KeyPath() const { return keyPath_; }

 private:
  std::u16string keyPath_;
};
