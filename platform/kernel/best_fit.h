// Best-fit mappings of the ANSI code pages: what WideCharToMultiByte writes for a character that has
// no exact (round-trip) mapping, unless the caller passes WC_NO_BEST_FIT_CHARS. The data are the
// WCTABLE entries of Microsoft's published best-fit tables (bestfit1252.txt, bestfit932.txt):
// 1252 whole; 932 from U+0000 to U+4DFF and from U+E000 to U+FFFF, the part where its best-fit
// entries lie (Latin-1 letters and signs, and U+3094). The table's ideograph section (U+4E00 to
// U+DFFF) is not copied: those characters go through iconv's CP932 mapping, kept only where
// converting back gives the same character.
#pragma once

#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace qv {

// The bytes the table of `codePage` gives for `c`; nullopt when it has none (or no table is kept).
// Exact mappings are in the tables too; callers try those first and come here for the rest.
std::optional<std::string> BestFitBytes(UINT codePage, char16_t c);

}  // namespace qv
