// Packs spooler information records into a caller's buffer the way the spooler returns them: an
// array of fixed structures at the start, the strings they point to behind it. Used by the forms
// and jobs calls for their size-query protocol.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/base/win_types.h"

namespace qv::spooler::forms_info_buffer {

// Bytes one string takes in the buffer, terminator included; 0 for an absent string.
inline std::uint64_t StringBytes(std::u16string_view text, bool present = true) {
  return present ? (text.size() + 1) * sizeof(char16_t) : 0;
}

// Checks the caller's buffer against `needed` bytes. Answers ERROR_SUCCESS when the records fit,
// else the error to report (*pcbNeeded is set in every case where it can be).
DWORD CheckBuffer(std::uint64_t needed, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded);

class Packer {
 public:
  // `buffer` holds `count` structures of `structSize` bytes followed by the strings.
  Packer(LPBYTE buffer, std::size_t structSize, std::size_t count)
      : buffer_(buffer), structSize_(structSize), cursor_(buffer + structSize * count) {}

  // Copies the string behind the structures and answers where it landed.
  LPWSTR Place(std::u16string_view text) {
    auto* out = reinterpret_cast<LPWSTR>(cursor_);
    std::memcpy(cursor_, text.data(), text.size() * sizeof(char16_t));
    cursor_ += text.size() * sizeof(char16_t);
    std::memset(cursor_, 0, sizeof(char16_t));
    cursor_ += sizeof(char16_t);
    return out;
  }

  template <typename T>
  void Store(std::size_t index, const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(buffer_ + structSize_ * index, &record, sizeof(T));
  }

 private:
  LPBYTE buffer_;
  std::size_t structSize_;
  LPBYTE cursor_;
};

}  // namespace qv::spooler::forms_info_buffer
