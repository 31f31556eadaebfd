// The spooler's forms as the render engine reads them: a form by name or by position, all forms,
// and the form record (sizes in tenths of a millimetre). Blocks handed out are zero-filled global
// memory the caller frees with GlobalFree.
#pragma once

#include "platform/base/win_types.h"
#include "platform/spooler/forms.h"

// Answers of the form look-ups.
inline constexpr int kFormFound = 1;
inline constexpr int kFormMissing = 2;
inline constexpr int kFormReadFailed = 3;
inline constexpr int kFormBadArgument = 10;

// Characters of a form name kept in a block or record, the terminator not counted.
inline constexpr DWORD kFormNameChars = 31;

// The form's level-1 information in a new block.
int GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** block);
// Every form's level-1 information in a new block; `needed` its bytes, `count` the forms.
int EnumAllForms(HANDLE printer, FORM_INFO_1W** block, DWORD* needed, DWORD* count);
// The form at 1-based `position` in a new block holding its entry and its name (at most 31
// characters); 2 for a position past the count, 10 for position 0.
int GetFormByPosition(HANDLE printer, DWORD position, FORM_INFO_1W** block);

struct FormRecord {
  SHORT width;
  SHORT height;
  SHORT left, top, right, bottom;  // imageable area
  WCHAR name[kFormNameChars + 1];
};
// The form named `name`, or without a name the one at `position`, as a record; 1, else the code of
// the look-up (3 for a size that a 16-bit record cannot hold).
int GetFormRecord(HANDLE printer, LPCWSTR name, DWORD position, FormRecord* record);
