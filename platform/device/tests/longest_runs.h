// Run code that costs least for the pixels it makes: a few bytes that unpack to a great many pixels.
#pragma once

#include <string>

namespace qv::device::test_streams {

// `runs` longest runs of the left predictor ("0", then "111" "111" and 14 one bits: 17,057 pixels
// in 21 bits), the end escape, then 1 bits to the byte.
inline std::string LongestRuns(int runs) {
  std::string bits;
  for (int i = 0; i < runs; ++i) bits += "0" + std::string(20, '1');
  bits += "11111111";
  while (bits.size() % 8) bits += '1';
  std::string bytes;
  for (size_t i = 0; i < bits.size(); i += 8) bytes += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  return bytes;
}

}  // namespace qv::device::test_streams
