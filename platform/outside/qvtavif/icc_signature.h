// The ICC profile signatures (bytes 36-39 of the header) the driver takes, decided once for the
// settings page and the renderer, which both read them here. "acsp" is a standard profile. The colour
// engine's own profile variant goes by two names, "ticc" and "nicc"; both sides take both as that
// variant, so a profile the settings page accepts never makes every job warn that it cannot be used,
// and a profile the renderer can place after the engine can be chosen on the page.
#pragma once

#include <cstring>

namespace qv::outside {

enum class IccSignature { kOther = 0, kStandard = 1, kEngineVariant = 2 };

// The kind of the four signature bytes at `bytes`, in file order.
inline IccSignature IccSignatureOf(const unsigned char* bytes) {
  if (std::memcmp(bytes, "acsp", 4) == 0) return IccSignature::kStandard;
  if (std::memcmp(bytes, "ticc", 4) == 0 || std::memcmp(bytes, "nicc", 4) == 0) return IccSignature::kEngineVariant;
  return IccSignature::kOther;
}

}  // namespace qv::outside
