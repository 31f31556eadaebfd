// The boxes that ask the user what to do when an output file cannot be written or a folder cannot
// be made. Texts come from the string table of the module the caller names; each box is owned by
// the calling thread's active window (none when it has none).
#pragma once

#include <cstdint>
#include <functional>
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
// Caption 4123; text 4124 used as a format with the drive letter of `path` in upper case, or a blank
// for a path without one (the built-in Japanese format when the module has no such string, or its
// format asks for anything but one character).
INT ShowWorkFileRetryBox(HMODULE module, const char16_t* path);
// Text 4112, caption 4111, style 0x10031.
INT ShowFolderBox(HMODULE module);

// One piece of a retried write: writes up to `length` bytes, answers whether the write succeeded and
// sets `written` to the bytes it took.
using RetriedWrite = std::function<BOOL(const uint8_t* data, uint32_t length, DWORD* written)>;
// Writes all `length` bytes through `write`. Whenever a write leaves bytes over (it failed, or took
// fewer than offered although it succeeded) `askAgain` asks the user: true goes on with the rest,
// false stops. After 100 answers in a row that brought no byte further the loop stops too: a spent
// script answers OK, and a job must not spin for ever. 0, or -1 when it stopped.
int32_t WriteWithRetries(const uint8_t* data, uint32_t length, const RetriedWrite& write,
                         const std::function<bool()>& askAgain);
