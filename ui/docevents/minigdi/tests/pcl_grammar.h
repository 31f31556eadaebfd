// The PCL XL tag grammar the drivers' streams follow, for tests that read those streams back.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::test {

// The operators of the PCL XL tag grammar this stream may hold, by name.
inline const std::map<BYTE, const char*> kPclOperators = {
    {0x63, "SetBrushSource"}, {0x6A, "SetColorSpace"}, {0x6B, "SetCursor"}, {0x79, "SetPenSource"},
    {0x7A, "SetPenWidth"},    {0x84, "CloseSubPath"},  {0x85, "NewPath"},   {0x86, "PaintPath"},
    {0x93, "BezierPath"},     {0x9B, "LinePath"}};

// Walks a stream by the tag grammar: data (C0 ubyte, C1 uint16, C8 ubyte array with its C0 or C1
// length, D3 sint16 pair) followed by an attribute (F8 id), and operators. The operator names in
// order, or "unknown byte XX at N".
inline std::vector<std::string> WalkPcl(const std::vector<BYTE>& stream) {
  std::vector<std::string> ops;
  std::size_t i = 0;
  auto fail = [&](std::size_t at) {
    char text[40];
    std::snprintf(text, sizeof text, "unknown byte %02X at %zu", at < stream.size() ? stream[at] : 0, at);
    ops.push_back(text);
  };
  while (i < stream.size()) {
    const BYTE tag = stream[i];
    std::size_t data = 0;
    if (tag == 0xC0) data = 1;
    else if (tag == 0xC1) data = 2;
    else if (tag == 0xD3) data = 4;
    else if (tag == 0xC8 && i + 1 < stream.size() && stream[i + 1] == 0xC0 && i + 2 < stream.size())
      data = 2 + stream[i + 2];
    else if (tag == 0xC8 && i + 1 < stream.size() && stream[i + 1] == 0xC1 && i + 3 < stream.size())
      data = 3 + (stream[i + 2] | stream[i + 3] << 8);
    if (data) {
      i += 1 + data;
      if (i + 1 >= stream.size() || stream[i] != 0xF8) {
        fail(i);
        return ops;
      }
      i += 2;
      continue;
    }
    auto op = kPclOperators.find(tag);
    if (op == kPclOperators.end()) {
      fail(i);
      return ops;
    }
    ops.push_back(op->second);
    ++i;
  }
  return ops;
}

}  // namespace qv::test
