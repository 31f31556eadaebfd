// Test support: parameterised cases named after their table rows.
#pragma once

#include <string>

namespace qv::test {

// The name generator of a parameterised suite whose parameter has a `name` field: the case is
// called by that name (letters, digits and '_' only), so test names stay short and the same from
// one build to the next.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace qv::test
