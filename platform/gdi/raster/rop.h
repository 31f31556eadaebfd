// The 256 ternary raster operations. Result bit i of a code is the operation's answer for the
// pattern, source and destination bits P, S, D at index (P << 2) | (S << 1) | D; each operation is
// generated from that table (rop.cpp), none is written out by hand.
#pragma once

#include <cstdint>

namespace qv::raster {

// Applies `code` to n words: dst[i] = op(pat[i], src[i], dst[i]). src and pat may be null when
// the code does not use them.
using RopRowFn = void (*)(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* pat, int n);
RopRowFn RopRow(std::uint8_t code);
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d);

constexpr bool RopUsesSource(std::uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }
constexpr bool RopUsesPattern(std::uint8_t code) { return (((code >> 4) ^ code) & 0x0F) != 0; }
constexpr bool RopUsesDest(std::uint8_t code) { return (((code >> 1) ^ code) & 0x55) != 0; }

// The ternary code of a binary mix (R2_BLACK 1 .. R2_WHITE 16): bit (P << 1) | D of (mix - 1)
// answers for every S. 0 for a mix outside 1..16.
std::uint8_t Rop3OfMix(int mix);

}  // namespace qv::raster
