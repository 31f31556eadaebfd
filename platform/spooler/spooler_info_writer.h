// Fills a caller's buffer with spooler information records the way the spooler returns them: the
// fixed structures first, then the strings and DEVMODEs they point to. The one packer of every
// spooler call that answers records (printers, drivers, printer data, forms, jobs). Every filler runs twice:
// once to measure (no buffer) and, when the caller's buffer is large enough, once to write. The
// structures hold host pointers into the caller's buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

namespace qv::spooler {

class InfoWriter {
 public:
  // Measuring writer for `count` records of `structSize` bytes.
  InfoWriter(std::size_t structSize, std::size_t count) : structSize_(structSize), used_(structSize * count) {}
  // Writing writer over a buffer already known to be large enough.
  InfoWriter(LPBYTE buffer, std::size_t structSize, std::size_t count)
      : buffer_(buffer), structSize_(structSize), used_(structSize * count) {}

  // A terminated copy of `text`; null in the measuring pass.
  LPWSTR String(std::u16string_view text) {
    Align(alignof(char16_t));
    std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    LPBYTE at = Reserve(bytes);
    if (!at) return nullptr;
    if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
    std::memset(at + text.size() * sizeof(char16_t), 0, sizeof(char16_t));
    return reinterpret_cast<LPWSTR>(at);
  }

  // A terminated copy of 8-bit text; null in the measuring pass.
  LPSTR Narrow(std::string_view text) {
    LPBYTE at = Reserve(text.size() + 1);
    if (!at) return nullptr;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    return reinterpret_cast<LPSTR>(at);
  }

  // A double-NUL-terminated list (an empty list is two NULs).
  LPWSTR StringList(const std::vector<std::u16string>& items) {
    std::u16string joined;
    for (const auto& item : items) {
      joined += item;
      joined += u'\0';
    }
    if (items.empty()) joined += u'\0';
    return String(joined);
  }

  // A copy of stored bytes on an 8-byte boundary (DEVMODEs); null when absent or measuring.
  LPBYTE Bytes(const std::optional<std::vector<std::uint8_t>>& bytes) { return bytes ? Bytes(*bytes) : nullptr; }
  LPBYTE Bytes(const std::vector<std::uint8_t>& bytes) {
    Align(8);
    LPBYTE at = Reserve(bytes.size());
    if (at && !bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }

  template <typename T>
  void Store(std::size_t index, const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (buffer_) std::memcpy(buffer_ + structSize_ * index, &record, sizeof(T));
  }

  std::size_t Used() const { return used_; }

 private:
  void Align(std::size_t alignment) { used_ = (used_ + alignment - 1) / alignment * alignment; }
  LPBYTE Reserve(std::size_t bytes) {
    LPBYTE at = buffer_ ? buffer_ + used_ : nullptr;
    used_ += bytes;
    return at;
  }

  LPBYTE buffer_ = nullptr;
  std::size_t structSize_;
  std::size_t used_;
};

// Runs `fill(writer)` to measure, then into the caller's buffer when it fits. Answers ERROR_SUCCESS
// or ERROR_INSUFFICIENT_BUFFER; *pcbNeeded gets the size in both cases.
template <typename Fill>
DWORD WriteInfo(std::size_t structSize, std::size_t count, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, Fill&& fill) {
  InfoWriter measure(structSize, count);
  fill(measure);
  std::size_t needed = measure.Used();
  if (needed > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(needed);
  if (needed == 0) return ERROR_SUCCESS;
  if (!buffer || cbBuf < needed) return ERROR_INSUFFICIENT_BUFFER;
  InfoWriter writer(buffer, structSize, count);
  fill(writer);
  return ERROR_SUCCESS;
}

// WriteInfo as the forms and job calls answer it: *pcbNeeded is required (ERROR_INVALID_PARAMETER
// without it, 0 when the size does not fit a DWORD) and a null buffer with a non-zero size is
// ERROR_INVALID_USER_BUFFER once the size is known.
template <typename Fill>
DWORD WriteInfoChecked(std::size_t structSize, std::size_t count, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                       Fill&& fill) {
  constexpr DWORD kErrorInvalidUserBuffer = 1784;  // ERROR_INVALID_USER_BUFFER
  if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
  *pcbNeeded = 0;
  const DWORD error = WriteInfo(structSize, count, buffer, cbBuf, pcbNeeded, std::forward<Fill>(fill));
  if (error != ERROR_NOT_ENOUGH_MEMORY && !buffer && cbBuf > 0) return kErrorInvalidUserBuffer;
  return error;
}

}  // namespace qv::spooler
