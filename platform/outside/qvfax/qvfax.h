// The outside fax library "qvfax.dll" as its callers see it. The start calls answer 1 when the
// user chose destinations (the text buffer then holds the job's PJL lines as narrow text), 0 when
// the user cancelled. The 40-byte send information record carries pointer tokens.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

namespace qv::outside {

// The in/out text buffer of the start calls: 12856 UTF-16 units.
inline constexpr std::size_t kFaxTextBufferBytes = 25712;
inline constexpr std::size_t kFaxTextBufferUnits = kFaxTextBufferBytes / 2;
inline constexpr std::size_t kFaxSendInfoSize = 40;
// Offsets in the send information record.
inline constexpr std::size_t kFaxSendInfoNumber = 0;   // int32 cover-sheet flag
inline constexpr std::size_t kFaxSendInfoFlags = 4;    // paper, recipient form (1 list), sender section
inline constexpr std::size_t kFaxSendInfoList = 8;     // token: recipients, a double-NUL list of UTF-16 texts
inline constexpr std::size_t kFaxSendInfoTexts = 12;   // tokens of the seven texts, 4 bytes apart
inline constexpr std::size_t kFaxSendInfoTextCount = 7;
inline constexpr INT kFaxFailed = -1;

using SetHelpFaxProc = INT (*)(LPCWSTR helpFile);
using UiPhonebookProc = INT (*)(HWND owner, LPCWSTR phonebookKey);
using StartDocFaxProc = INT (*)(DWORD reserved, HWND owner, LPWSTR text, DWORD flags);
using StartDocFaxExProc = INT (*)(DWORD reserved, HWND owner, LPWSTR text, DWORD flags, void* plugin, BYTE* sendInfo);
using FreeAllocatedMemoryFaxProc = INT (*)(BYTE* sendInfo);

}  // namespace qv::outside
