// A separate program for the scrambler tests: scrambles or unscrambles its arguments so a test can
// compare what another process makes of the same values.
//   scramble_tool scramble TEXT...    one scrambled text a line
//   scramble_tool unscramble TEXT...  one plain text a line
//   scramble_tool bytes HEX           the one-byte XOR of the bytes, as hex
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/description/support/scrambler.h"

using Qvpf::ScrambleSettingValue;
using Qvpf::UnscrambleSettingValue;
using Qvpf::XorByteScramble;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (mode == "scramble") {
      std::printf("%s\n", ScrambleSettingValue(argv[i]).c_str());
    } else if (mode == "unscramble") {
      std::printf("%s\n", UnscrambleSettingValue(argv[i]).c_str());
    } else if (mode == "bytes") {
      std::vector<BYTE> in;
      for (size_t k = 0; k + 1 < std::strlen(argv[i]); k += 2) {
        in.push_back(static_cast<BYTE>(std::stoul(std::string(argv[i] + k, 2), nullptr, 16)));
      }
      std::vector<BYTE> out(in.size());
      int outLength = 0;
      if (!XorByteScramble(in.data(), static_cast<int>(in.size()), out.data(), &outLength)) return 1;
      for (int k = 0; k < outLength; ++k) std::printf("%02x", out[k]);
      std::printf("\n");
    } else {
      return 2;
    }
  }
  return 0;
}
