// Win32 error codes of the file, folder, environment and system calls that the shared list in
// platform/base/win_errors.h does not carry.
#pragma once

#include "platform/base/win_errors.h"

inline constexpr DWORD ERROR_BAD_LENGTH = 24;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_BAD_ARGUMENTS = 160;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;
