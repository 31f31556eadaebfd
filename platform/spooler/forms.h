// The forms database of the print server: the predefined paper forms, in the order where form
// n-1 is DMPAPER n, followed by the forms that users and drivers added, in the order they were
// added. Sizes are micrometres. Names are unique without regard to case. Added forms are values of
// the registry key HKLM "SYSTEM\CurrentControlSet\Control\Print\Forms", so every change moves
// that key's last-write time.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

inline constexpr DWORD FORM_USER = 0x00000000;
inline constexpr DWORD FORM_BUILTIN = 0x00000001;
inline constexpr DWORD FORM_PRINTER = 0x00000002;

struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;           // micrometres
  RECTL ImageableArea;  // micrometres, from the sheet's top-left corner
};

// Level 1 only. The size-query protocol: with a too-small buffer the call fails with
// ERROR_INSUFFICIENT_BUFFER and *pcbNeeded tells the size; strings are packed into the same buffer.
BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
BOOL GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded);
// AddFormW, SetFormW and DeleteFormW administer the print server: a user who is not an administrator
// (the machine's "admin" knob) fails with ERROR_ACCESS_DENIED.
// Fails with ERROR_FILE_EXISTS when a form of that name (in any case) exists, ERROR_INVALID_FORM_NAME
// for an empty or over-long name, ERROR_INVALID_FORM_SIZE for a size or imageable area that does not fit.
BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
// Predefined forms cannot be changed or deleted (ERROR_INVALID_PARAMETER); an unknown name fails with
// ERROR_INVALID_FORM_NAME. SetFormW keeps the stored name and takes size, area and flags; it also fails
// with ERROR_ACCESS_DENIED while the machine's "forms.setform" knob is "deny".
BOOL SetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm);
BOOL DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName);

namespace qv::spooler {

// Longest form name accepted, in UTF-16 units without the terminator.
inline constexpr std::size_t kMaxFormName = 255;

struct FormRecord {
  std::u16string name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  RECTL imageableArea{};
};

// The number of predefined forms (DMPAPER 1 .. 118).
std::size_t PredefinedFormCount();
// The last time the forms database changed (zero before the first change).
FILETIME FormsLastWriteTime();

// Handle-free forms of the calls, used by qvhost and the calls above; each answers the Win32 error
// (ERROR_SUCCESS on success) with the same rules as its Windows-shaped call.
// All forms in enumeration order.
DWORD ListForms(std::vector<FormRecord>& out);
DWORD FindForm(std::u16string_view name, FormRecord& out);
DWORD AddForm(const FormRecord& form);
// Takes flags, size and imageable area of `form`; the form keeps its stored name.
DWORD SetForm(std::u16string_view name, const FormRecord& form);
DWORD DeleteForm(std::u16string_view name);

}  // namespace qv::spooler
