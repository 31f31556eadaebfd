// Little-endian reads and writes of fixed-width integers in stored or exchanged byte formats.
// Callers check the bounds first (one helper per format); these only move bytes.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qv {

template <std::integral T>
constexpr T LoadLE(const std::uint8_t* p) {
  using U = std::make_unsigned_t<T>;
  U value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<U>(value | static_cast<U>(p[i]) << (8 * i));
  return static_cast<T>(value);
}

template <std::integral T>
constexpr void StoreLE(std::uint8_t* p, T value) {
  using U = std::make_unsigned_t<T>;
  U v = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace qv
