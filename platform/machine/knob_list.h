// Knobs that hold lists: comma-separated items, each taken without its surrounding blanks and tabs.
#pragma once

#include <string_view>
#include <vector>

namespace qv {

// The items of a list knob; none for a text that is empty or blank.
std::vector<std::string_view> SplitKnobList(std::string_view text);

}  // namespace qv
