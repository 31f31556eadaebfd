// The type or name of a resource, as resource files and the readers of their bytes both use it.
#pragma once

#include <string>
#include <utility>

#include "platform/base/win_types.h"

namespace qv {

// A resource type or name: either a 16-bit ordinal or a text (compared without regard to case).
struct ResId {
  bool isOrdinal = true;
  WORD ordinal = 0;
  std::u16string name;

  static ResId Ordinal(WORD id) { return ResId{true, id, {}}; }
  static ResId Named(std::u16string text) { return ResId{false, 0, std::move(text)}; }
  bool Matches(const ResId& other) const;
};

}  // namespace qv
