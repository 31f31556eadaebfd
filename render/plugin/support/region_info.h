// The user's region as the render engine sees it, from the country code of the user's locale
// (LOCALE_ICOUNTRY). Each answer is computed once per process; a locale that cannot be read is
// remembered as 254.
#pragma once

#include "platform/base/win_types.h"

// 2 when `flag` is 0. Otherwise 1 for countries 1 and 2 and the codes 50-54, 56-59, 500-592 and
// 594-599 (the Americas that use letter-size paper), 2 for every other country or an unreadable
// locale.
WORD GetPaperRegion(BOOL flag);
// The country's class in the region table: 0 to 4, 0 for a country not listed, 254 when the locale
// cannot be read. With `flag` set, class 2 answers 1 and class 3 answers 0. The raw class is cached
// and the flag applied on every call.
BYTE GetRegionClass(BOOL flag);
// 1 for the countries 86 and 852, 0 for every other one, 254 when the locale cannot be read.
BYTE GetRegionFlag();
