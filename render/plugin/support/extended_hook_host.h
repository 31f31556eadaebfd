// Whether the process is one of the two host applications that get the extended DDI hook table.
#pragma once

#include <string>

#include "platform/base/win_types.h"

// The first eight characters of the program's name, upper-cased, in a zero-filled nine-character
// buffer: its 18 bytes through the settings scrambler and Base64 (24 characters).
std::string EncodeHostName(const std::u16string& exeName);
// The program's encoded name equals one of the two stored ones. False without a program name.
BOOL IsExtendedHookHost();
