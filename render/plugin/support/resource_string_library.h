// The resource-string library of the rendering plug-in: the printer's "ResourseStringdll" (the
// stored name keeps its spelling), else the last library of the description's default "String"
// list. The render side loads it from the plug-in's folder and counts its loads, so that every
// device context that enabled it keeps it until the last one is disabled.
#pragma once

#include "platform/base/win_types.h"

// The library's file name into `buffer` (`chars` characters; a name of 260 characters or more, or
// one that does not fit, fails with an empty buffer rather than being cut): the printer
// data "ResourseStringdll" when it is not empty; else the text after the last ',' of the
// description's default "String" entry, which is then written back as "ResourseStringdll" through
// the printer opened again by its level-4 name with full access (a refused write changes nothing
// here). 1, or 0 when neither gives a name.
BOOL FindResourceStringDll(HANDLE printer, LPWSTR buffer, DWORD chars);

// With no library loaded, loads the plug-in folder joined with the library's name (under 260
// characters) without resolving references. When a library is loaded (now or before) the count
// goes up and the answer is 0; otherwise non-zero and the count stays.
int LoadResourceStringLibrary(HANDLE printer);
// Count 0: nothing. Count 1: frees the library. More: one fewer.
void UnloadResourceStringLibrary();
// The loaded library, or null; the engine's string and glyph-set resources come from it.
HMODULE GetResourceStringLibrary();
// How many loads the library holds.
DWORD GetResourceStringLibraryLoads();

// String 26102 of the library (at most 32 characters), or "ユーザー定義" without it, followed by
// index + 1 in decimal, cut to `chars` characters. 1, or 0 for a missing buffer or size.
BOOL MakeCustomSizeName(DWORD index, LPWSTR buffer, DWORD chars);
// The number (decimal, or hexadecimal after "0x") held by the first 4 characters of string 8308
// of the library. 1, or 0 with `code` untouched.
BOOL GetResourceLanguageCode(WORD* code);
