// The outside job-owner library "qvdh.dll" as its callers see it: texts for the job-control
// header, narrow, in the system code page. A call answers non-zero on success; a buffer too short
// (or null) gets nothing written and *size becomes the bytes needed, terminator included.
#pragma once

#include "platform/base/win_types.h"

namespace qv::outside {

inline constexpr int kJobOwnerMaxLength = 32;  // characters of a valid owner

using DHIsValidJobOwnerStringCodeAndLengthWProc = BOOL (*)(DWORD stringCode, LPCWSTR owner);
using DHGetQJCLStringOfJobOwnerFromInputWProc = BOOL (*)(DWORD stringCode, LPCWSTR owner, DWORD one, DWORD zero,
                                                         LPSTR out, DWORD* size, DWORD* length);
using DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc = BOOL (*)(DWORD stringCode, DWORD one, DWORD zero,
                                                                     LPSTR out, DWORD* size, DWORD* length);
using DHGetQJCLStringOfHostAddressProc = BOOL (*)(LPSTR out, DWORD* size, DWORD* length);
using DHGetQJCLStringOfNupProc = BOOL (*)(DWORD pagesPerSheet, LPSTR out, DWORD* size);

}  // namespace qv::outside
