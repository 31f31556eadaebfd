/*
 * Evaluates ternary raster operations, where bit (P, S, D) of an 8-bit code is the result for
 * those input bits. A template turns each code into its own expression, and two tables built at
 * compile time pick the row or single-value function by code. Rop3OfMix turns a two-operand mix
 * into such a code.
 */
#include "platform/gdi/raster/rop.h"

#include <array>
#include <utility>

namespace qv::raster {
namespace {

// Shannon expansion of an N-variable truth table T over v[0] (the highest index bit) downward,
// folding equal and constant halves at compile time, so SRCCOPY compiles to a copy of S and
// PATINVERT to P ^ D.
template <unsigned T, int N>
inline std::uint32_t Expand(const std::uint32_t* v) {
  if constexpr (N == 0) {
    return (T & 1) ? ~0u : 0u;
  } else {
    // lo is the half of the table for v[0] = 0, hi the one for v[0] = 1. For 0x5A they are 0xA and
    // 0x5, complements, so the result is P ^ Expand<0xA, 2>, which folds down to D.
    constexpr unsigned half = 1u << (N - 1);
    constexpr unsigned mask = (1u << half) - 1;
    constexpr unsigned lo = T & mask;
    constexpr unsigned hi = (T >> half) & mask;
    if constexpr (lo == hi) {
      return Expand<lo, N - 1>(v + 1);
    } else if constexpr (lo == 0 && hi == mask) {
      return v[0];
    } else if constexpr (lo == mask && hi == 0) {
      return ~v[0];
    } else if constexpr (lo == 0) {
      return v[0] & Expand<hi, N - 1>(v + 1);
    } else if constexpr (hi == 0) {
      return ~v[0] & Expand<lo, N - 1>(v + 1);
    } else if constexpr (hi == (~lo & mask)) {
      return v[0] ^ Expand<lo, N - 1>(v + 1);
    } else if constexpr (hi == mask) {
      return v[0] | Expand<lo, N - 1>(v + 1);
    } else if constexpr (lo == mask) {
      return ~v[0] | Expand<hi, N - 1>(v + 1);
    } else {
      return (v[0] & Expand<hi, N - 1>(v + 1)) | (~v[0] & Expand<lo, N - 1>(v + 1));
    }
  }
}

template <unsigned Code>
std::uint32_t RopOne(std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  const std::uint32_t v[3] = {p, s, d};
  return Expand<Code, 3>(v);
}

template <unsigned Code>
void RopRowOf(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* pat, int n) {
  // An operand the code does not use is never read, so its pointer may be null.
  constexpr bool usesS = RopUsesSource(Code);
  constexpr bool usesP = RopUsesPattern(Code);
  for (int i = 0; i < n; ++i) {
    std::uint32_t s = 0, p = 0;
    if constexpr (usesS) s = src[i];
    if constexpr (usesP) p = pat[i];
    dst[i] = RopOne<Code>(p, s, dst[i]);
  }
}

using OneFn = std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t);

template <std::size_t... I>
constexpr std::array<RopRowFn, 256> RowTable(std::index_sequence<I...>) {
  return {&RopRowOf<static_cast<unsigned>(I)>...};
}
template <std::size_t... I>
constexpr std::array<OneFn, 256> OneTable(std::index_sequence<I...>) {
  return {&RopOne<static_cast<unsigned>(I)>...};
}

constexpr auto kRows = RowTable(std::make_index_sequence<256>{});
constexpr auto kOnes = OneTable(std::make_index_sequence<256>{});

}  // namespace

RopRowFn RopRow(std::uint8_t code) { return kRows[code]; }

std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) { return kOnes[code](p, s, d); }

std::uint8_t Rop3OfMix(int mix) {
  // A mix outside 1 to 16 gives code 0, whose result is 0 for any input.
  if (mix < 1 || mix > 16) return 0;
  unsigned table = static_cast<unsigned>(mix - 1);
  std::uint8_t code = 0;
  // The mix's table is indexed by P and D only, so each entry is written for S = 0 and S = 1. Mix
  // 7 gives table 6, true where P and D differ, which sets bits 1, 3, 4 and 6: 0x5A.
  for (unsigned i = 0; i < 8; ++i) {
    unsigned p = (i >> 2) & 1, d = i & 1;
    if ((table >> ((p << 1) | d)) & 1) code = static_cast<std::uint8_t>(code | (1u << i));
  }
  return code;
}

}  // namespace qv::raster
