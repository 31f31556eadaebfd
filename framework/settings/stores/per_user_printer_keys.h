// The per-user registry tree of the driver's printers, under HKEY_CURRENT_USER:
//
//   Software\<*RegSubKey:>                      base path, shared by every printer of the driver
//     WaterMark, CustomForms                    shared per-user lists
//     <PRNID>                                   printer key; default value: the printer's attributes
//       UserInfo, NonDev, DriverSettings\...    sections of the setting stores
//       Favorite\<name, hex-encoded>            saved settings
//
// A printer key is created by the first write for that printer, which first clears away the keys
// of printers that no longer exist.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

// Marker bit of a printer key's default value, in place of the local-printer attribute bit.
inline constexpr DWORD kPerUserLocalPrinterMarker = 0x20000000;

namespace Qvpf {

// Base path, backslash, the printer's identity; false when the printer has none and none can be
// stored.
bool GetPerUserPrinterKeyPath(HANDLE printer, std::u16string& path);

bool ReadPerUserString(HANDLE printer, const std::u16string& section, const std::u16string& name, std::u16string& text);
bool ReadPerUserDword(HANDLE printer, const std::u16string& section, const std::u16string& name, DWORD& value);
// Only a REG_DWORD of four bytes.
bool ReadPerUserTypedDword(HANDLE printer, const std::u16string& section, const std::u16string& name,
                           DWORD& value);
// A new buffer of `size` bytes holding the value, or none; the caller frees it with delete[].
BYTE* ReadPerUserBinary(HANDLE printer, const std::u16string& section, const std::u16string& name, DWORD& size);
// Only a non-empty value is read.
bool ReadPerUserBinaryList(HANDLE printer, const std::u16string& section, const std::u16string& name,
                           std::vector<BYTE>& bytes);
bool ReadPerUserMultiString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                            std::vector<std::u16string>& values);

// Writes make sure the printer key exists first (EnsurePerUserPrinterKey).
bool WritePerUserString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                        const std::u16string& text);
bool WritePerUserDword(HANDLE printer, const std::u16string& section, const std::u16string& name, DWORD value);
bool WritePerUserBinary(HANDLE printer, const std::u16string& section, const std::u16string& name,
                        const std::vector<BYTE>& bytes);
bool WritePerUserBinaryBuffer(HANDLE printer, const std::u16string& section, const std::u16string& name,
                              const BYTE* data, DWORD size);
bool WritePerUserMultiString(HANDLE printer, const std::u16string& section, const std::u16string& name,
                             const std::vector<std::u16string>& values);
bool DeletePerUserValue(HANDLE printer, const std::u16string& section, const std::u16string& name);

// "Favorite\" followed by the name hex-encoded (four lower-case digits per UTF-16 unit).
std::u16string MakeFavoriteSubKey(const std::u16string& settingName);

// A DWORD under a full HKEY_CURRENT_USER path (the write creates the key).
bool WritePerUserDwordPath(const std::u16string& path, const std::u16string& name, DWORD value);
bool ReadPerUserDwordPath(const std::u16string& path, const std::u16string& name, DWORD& value);

// True when the printer key can be opened for writing, or was created with its default value.
// Creating it first removes the stale keys of vanished printers.
bool EnsurePerUserPrinterKey(const std::u16string& printerKeyPath, HANDLE printer);
// Removes the keys of printers that no longer exist on this machine. Removes nothing when the
// identity of any local printer could not be determined.
void RemoveStalePerUserKeys(HANDLE printer);
// Deletes each named printer key whose default value carries the marker bit and whose name is
// longer than 33 characters; false when a key with a readable default value does not qualify.
bool DeleteMarkedPerUserKeys(const std::vector<std::u16string>& names, HANDLE printer);
// The names of all sub-keys of the base path.
std::vector<std::u16string> ListPerUserPrinterKeys(HANDLE printer);
// Turns the local bit of 32-character identity keys into the marker bit.
bool UpgradePerUserKeyFlags(HANDLE printer);
bool DeletePerUserWaterMarks(HANDLE printer);
bool DeletePerUserCustomForms(HANDLE printer);
// Removes the printer's own key and its do-not-show-again answers; true once its identity was read.
bool DeletePerUserPrinterData(HANDLE printer);

}  // namespace Qvpf
