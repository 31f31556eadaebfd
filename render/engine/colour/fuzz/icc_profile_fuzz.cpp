// Any bytes as a profile: the reader answers a code and never reads past them or hangs.
#include <cstddef>
#include <cstdint>

#include "render/engine/colour/icc_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ColourLut lut;
  if (LoadIccProfileLutFromBytes(data, size, &lut) == 0) {
    const BYTE pixels[6] = {0, 128, 255, 255, 255, 255};
    BYTE out[6];
    ApplyColourLut(&lut, pixels, out, 2);
  }
  FreeColourLut(&lut);
  return 0;
}
