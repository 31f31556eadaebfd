// Temporary file names: <folder>\<up to 3 prefix characters><hex number>.tmp
#pragma once

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

// With uUnique 0 a number is chosen so that no file of that name exists, and the file is created empty;
// the number is answered. With another uUnique (its low 16 bits) the name is only made. lpTempFileName
// must hold MAX_PATH characters. 0 on failure: ERROR_DIRECTORY when the folder does not exist,
// ERROR_BUFFER_OVERFLOW when the name would not fit in MAX_PATH, ERROR_FILE_EXISTS when every number is
// taken.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
