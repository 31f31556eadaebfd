// The outside colour engine "qvtavif.dll" as its callers see it: the engine file (an RGB output
// ICC profile) is opened by TAV_LoadTAV32; a series of BGR images is announced between Begin and
// End, then converted from sRGB to the engine's profile. 0 for success; End answers 1 when no image
// of the series had a colour pixel (no conversion needed).
#pragma once

#include "platform/base/win_types.h"

namespace qv::outside {

inline constexpr INT kTavNoConversion = 1;  // TAV_CreateParam_End32: every image was grey
// Failure codes of the stand-in.
inline constexpr INT kTavBadHandle = 6;
inline constexpr INT kTavBadArgument = 87;    // null pointer, unknown mode, sizes too large
inline constexpr INT kTavWrongState = 4317;   // call out of order
inline constexpr INT kTavEngineFailed = 1627;  // the transform could not be built

// Mode bytes of TAV_CreateParam_Begin32.
inline constexpr BYTE kTavPerceptual = 1;
inline constexpr BYTE kTavRelative = 2;
inline constexpr BYTE kTavSaturation = 3;

using TavLoadTAV32Proc = DWORD (*)(LPCWSTR engineFile);
using TavFreeTAV32Proc = INT (*)(DWORD handle);
using TavCreateParamBegin32Proc = INT (*)(DWORD handle, BYTE mode);
using TavCreateParam32Proc = INT (*)(DWORD handle, const BYTE* pixels, DWORD width, DWORD height);
using TavCreateParamEnd32Proc = INT (*)(DWORD handle);
using TavDeleteParam32Proc = INT (*)(DWORD handle);
using TavColorConvert32Proc = INT (*)(DWORD handle, const BYTE* source, BYTE* destination, DWORD width, DWORD height);

}  // namespace qv::outside
