// The boxes that ask the user what to do when an output file cannot be written or a folder cannot
// be made. Texts come from the string table of the module the caller names; each box is owned by
// the calling thread's active window (none when it has none).
#pragma once

#include <string>

#include "platform/base/win_types.h"

// String ids of the boxes.
inline constexpr UINT kFolderBoxCaptionId = 4111;
inline constexpr UINT kFolderBoxTextId = 4112;
inline constexpr UINT kSinkBoxCaptionId = 4115;
inline constexpr UINT kCopyFileBoxTextId = 4116;  // the sink's text for the copy-to-folder file
inline constexpr UINT kWorkFileBoxCaptionId = 4123;
inline constexpr UINT kWorkFileBoxTextId = 4124;

// MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND, and the same with MB_ICONWARNING.
inline constexpr UINT kRetryBoxStyle = 0x10041;
inline constexpr UINT kFolderBoxStyle = 0x10031;

// Text string `messageId` and caption 4115 (each cut to 255 characters, the caption to
// `captionChars`). The box's answer; 0 when it could not be shown.
INT ShowSinkRetryBox(HMODULE module, UINT messageId, int captionChars);
// Caption 4123; text 4124 used as a format with the drive letter of `path` (see WorkFileRetryText).
INT ShowWorkFileRetryBox(HMODULE module, const char16_t* path);
// Text 4112, caption 4111, style 0x10031.
INT ShowFolderBox(HMODULE module);

// The work-file box's text: the format of string 4124 (or the built-in Japanese one when the module
// has no such string, or its format asks for anything but one character) with the path's drive
// letter in upper case, or a blank for a path without one.
std::u16string WorkFileRetryText(HMODULE module, const char16_t* path);
