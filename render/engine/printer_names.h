// The names of the printer a job goes to, as its level-5 information gives them.
#pragma once

#include <string>

#include "platform/base/win_types.h"

// The printer's name and port; false when the information cannot be read.
bool ReadPrinterNames(HANDLE printer, std::u16string* name, std::u16string* port);
