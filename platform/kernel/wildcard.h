// The file-name wildcards of FindFirstFileW and of the write-fault knob: '*' any run of characters,
// '?' any one, compared without regard to case; "*.*" matches every name.
#pragma once

#include <string_view>

namespace qv {

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

}  // namespace qv
