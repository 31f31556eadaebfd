// AnswerText: an 8-bit attribute answer of the core driver or a model as text. Used by the model
// library's own sources.
#pragma once

#include <algorithm>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

// The text up to the answer's first NUL and never beyond its size; empty when there is no data.
inline std::string AnswerText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const BYTE* end = std::find(data, data + size, BYTE{0});
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
}

}  // namespace Qvpf
