/*
 * Cuts a list at its commas into trimmed views of the caller's text, which must outlive them
 * because nothing is copied.
 */
#include "platform/machine/knob_list.h"

namespace qv {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string_view> SplitKnobList(std::string_view text) {
  std::vector<std::string_view> items;
  // Without this, blank text would give one empty item. Empty items between commas do stay: "a,,b"
  // gives three.
  if (Trim(text).empty()) return items;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(',', start);
    items.push_back(Trim(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) return items;
    start = end + 1;
  }
}

}  // namespace qv
