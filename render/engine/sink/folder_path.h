// Making the folder of the copy-to-folder file, level by level. "/", "\" and the yen sign (U+00A5,
// the backslash of Japanese code pages) all separate levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

inline constexpr int32_t kFolderBoxAnsweredOk = 0xFFFF;      // go on without the file
inline constexpr int32_t kFolderBoxAnsweredCancel = 0xFFFE;  // fail the job

// The folders to make, outermost first, each with '\' separators: every level after the drive
// ("X:") or, for a network path, after its server and share; the whole path last unless it ends in
// a separator.
std::vector<std::u16string> FolderLevels(std::u16string_view path);

// Makes every level (one that exists as a folder counts as made). 0 when all exist; when a level
// cannot be made (a path of 260 characters or more included), box 4112/4111 asks the user:
// 0xFFFF for OK, 0xFFFE for Cancel or a box that could not be shown. -1 for a null path.
int32_t CreateFolderPath(HMODULE module, const char16_t* path);
