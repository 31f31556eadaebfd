/*
 * Matches in one left-to-right pass that falls back only to the latest star, so it needs no
 * recursion.
 */
#include "platform/kernel/wildcard.h"

#include <string>

#include "platform/base/wtext.h"

namespace qv {

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  // Taken literally, this pattern would miss names without a dot.
  if (pattern == u"*.*") pattern = u"*";
  std::u16string p = ToLower(pattern), n = ToLower(name);
  std::size_t pi = 0, ni = 0, starP = std::u16string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::u16string::npos) {
      // The latest star takes one more character and the rest is retried: "a*bc" on "abbc" first
      // gives the star nothing, then "b".
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

}  // namespace qv
