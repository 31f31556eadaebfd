// Private-profile (INI) files with Windows semantics.
//
// Sections and keys are found without regard to case; the first section and the first key of a name
// count. Values lose surrounding blanks, and GetPrivateProfileStringW also one pair of surrounding
// quotes. Lines that are not a section header or "key=value" (comments, stray text, a header without
// its ']' and the lines below it, an empty key) are ignored when reading and kept as they are when
// the file is written. A file that starts with the UTF-16LE byte-order mark is read and written as
// UTF-16LE, one with the UTF-8 mark as UTF-8, any other in the machine's ANSI code page; a new file is
// written in the ANSI code page. A file name without a folder lies in the Windows folder.
//
// Writes replace the file as a whole (a new file renamed over the old one), so an interrupted write
// leaves the old file (and a handle another open keeps, sharing writing, goes on reading the old
// file, not the new one), and hold a lock on the file's folder from reading to replacing, so that two
// processes changing one file lose no update. A text that would break the file's lines (a line break anywhere, ']' in a
// section name, '=' in a key, or a key that would read as a comment or a header) is refused with
// ERROR_INVALID_PARAMETER rather than written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

// With a section and a key: the value, or the default (less its trailing blanks) when either is
// missing; at most nSize - 1 characters and a terminator; answers the characters copied.
// With a null section: the section names; with a null key: the section's keys; each terminated, the
// list ending with a second terminator. A list that does not fit is cut and ends with two terminators
// at the end of the buffer; the answer is then nSize - 2.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);
// The value read as a decimal number (optionally signed, or hexadecimal after "0x"), as far as it
// goes; 0 for a value that does not start with a number; nDefault when the key is missing.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
// The section's "key=value" lines as a list (see above).
DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);

// Sets a key, creating the file and the section when missing. A null value deletes the key; a null key
// deletes the section. Deleting what does not exist succeeds and changes nothing.
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

// Bytes stored as upper-case hexadecimal followed by a checksum byte (the low 8 bits of their sum).
// Reading succeeds only when the stored size is exactly uSizeStruct and the checksum matches.
BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct, LPCWSTR szFile);
// A null lpStruct deletes the key.
BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                LPCWSTR szFile);

namespace qv {

// The "key=value" entries of a section of an INI file given by its host path (a file not on the
// machine yet, such as one of a driver folder being installed), read as GetPrivateProfileStringW
// reads them: values without surrounding blanks and one pair of quotes, in file order. nullopt when
// the file cannot be read or has no such section.
std::optional<std::vector<std::pair<std::u16string, std::u16string>>> ReadHostProfileSection(
    const std::filesystem::path& host, std::u16string_view section);

}  // namespace qv
