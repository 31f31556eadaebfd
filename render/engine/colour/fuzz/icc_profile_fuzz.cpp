// Any bytes as a profile: the reader answers a code and never reads past them or hangs. A profile it
// takes is a matrix or a full grid and converts every colour; one it refuses leaves no table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/engine/colour/icc_profile.h"

namespace {

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

}  // namespace

int FuzzIccProfile(const uint8_t* data, std::size_t size) {
  // A copy of exactly the input's bytes, so that a read past them is seen.
  const std::vector<BYTE> bytes(data, data + size);
  ColourLut lut;
  const int loaded = LoadIccProfileLutFromBytes(bytes.empty() ? nullptr : bytes.data(), bytes.size(), &lut);
  Check(loaded == 0 || (loaded >= -8 && loaded <= -2));
  if (loaded == 0) {
    Check(lut.mode == kLutMatrix || lut.mode == kLutGrid);
    Check(lut.mode != kLutGrid || lut.grid.size() == kLutGridValues);
    // The corners of the colour cube and a grey, in the device's blue, green, red order.
    const BYTE pixels[] = {0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 128, 128, 128};
    BYTE out[sizeof pixels];
    ApplyColourLut(&lut, pixels, out, sizeof pixels / 3);
  } else {
    Check(lut.mode == kLutNone && lut.grid.empty());
  }
  FreeColourLut(&lut);
  Check(lut.mode == kLutNone);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return FuzzIccProfile(data, size); }
#endif
