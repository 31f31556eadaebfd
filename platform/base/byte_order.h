// Little-endian reads and writes of fixed-width integers in stored or exchanged byte formats.
// Callers check the bounds first (one helper per format); these only move bytes.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// UTF-16LE text in stored bytes: the units of the `size` bytes at `p` up to the first NUL unit or the
// end (an odd last byte is left out). `terminated`, when given, tells whether a NUL unit ended it.
inline std::u16string LoadUtf16LE(const std::uint8_t* p, std::size_t size, bool* terminated = nullptr) {
  std::u16string text;
  if (terminated) *terminated = false;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = LoadLE<char16_t>(p + i);
    if (unit == u'\0') {
      if (terminated) *terminated = true;
      break;
    }
    text.push_back(unit);
  }
  return text;
}

// Narrow text that another party left in a fixed buffer of `size` bytes: up to its first NUL, else
// the whole buffer (never past its end).
inline std::string_view NarrowTextIn(const char* buffer, std::size_t size) {
  std::size_t length = 0;
  while (length < size && buffer[length] != '\0') ++length;
  return std::string_view(buffer, length);
}

// Every UTF-16LE unit of the `size` bytes at `p`, NUL units included (an odd last byte is left out).
inline std::u16string LoadUtf16LEUnits(const void* p, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(p);
  std::u16string text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(LoadLE<char16_t>(bytes + i));
  return text;
}

// Appends the UTF-16LE bytes of `text`, without a terminator, to a container of bytes.
template <class Bytes>
void AppendUtf16LE(Bytes& out, std::u16string_view text) {
  using Byte = typename Bytes::value_type;
  for (char16_t unit : text) {
    out.push_back(static_cast<Byte>(unit & 0xFF));
    out.push_back(static_cast<Byte>(unit >> 8));
  }
}

}  // namespace qv
