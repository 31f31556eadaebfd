#include "ui/docevents/minigdi/xspooler.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace Qvpf {

namespace {

// A buffer whose bytes from `from` on are zero (the caller fills those before it), so that the
// bytes past the content never carry stale memory into a job.
std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t capacity, std::size_t from = 0) {
  const std::size_t size = CXSpooler::kHeaderSize + capacity + 4;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
  if (buffer) std::memset(buffer.get() + from, 0, size - from);
  return buffer;
}

}  // namespace

CXSpooler::CXSpooler()
    : buffer_(ZeroedBuffer(kInitialCapacity)), capacity_(kInitialCapacity), reserved_(kInitialCapacity) {
  if (!buffer_) throw std::bad_alloc();
  StoreHeader();
}

CXSpooler::CXSpooler(const CXSpooler& other) : CXSpooler() {
  if (!Append(other)) throw std::bad_alloc();
}

CXSpooler::CXSpooler(std::string_view text) : CXSpooler() {
  if (!Append(text)) throw std::bad_alloc();
}

CXSpooler::~CXSpooler() = default;

std::unique_ptr<std::uint8_t[]> CXSpooler::AllocateZeroed(std::size_t capacity, std::size_t from) {
  return ZeroedBuffer(capacity, from);
}

void CXSpooler::StoreHeader() {
  for (int i = 0; i < 4; ++i) {
    buffer_[i] = static_cast<std::uint8_t>(used_ >> (8 * i));
    buffer_[4 + i] = static_cast<std::uint8_t>(capacity_ >> (8 * i));
  }
}

bool CXSpooler::Reserve(std::size_t length) {
  if (length < static_cast<std::size_t>(capacity_ - used_)) return true;
  const std::uint64_t grown = std::uint64_t{capacity_} + (length / 1024) * 1024 + 1024;
  // The header keeps 32-bit sizes, and the buffer carries 12 bytes more than its capacity.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max() - kHeaderSize - 4;
  if (grown > kLimit) return false;
  // Bytes past the content are zero in the memory already held, so the capacity may grow into it.
  if (grown > reserved_) {
    std::uint64_t reserve = std::max<std::uint64_t>(grown, std::uint64_t{reserved_} * 2);
    if (reserve > kLimit) reserve = grown;
    auto bigger = AllocateZeroed(static_cast<std::size_t>(reserve), kHeaderSize + used_);
    if (!bigger && reserve != grown) {
      reserve = grown;
      bigger = AllocateZeroed(static_cast<std::size_t>(reserve), kHeaderSize + used_);
    }
    if (!bigger) return false;
    std::memcpy(bigger.get(), buffer_.get(), kHeaderSize + used_);
    buffer_ = std::move(bigger);
    reserved_ = static_cast<std::size_t>(reserve);
  }
  capacity_ = static_cast<std::uint32_t>(grown);
  return true;
}

bool CXSpooler::Append(const void* bytes, std::size_t length) {
  if (length == 0) return true;
  if (!bytes || !Reserve(length)) return false;
  std::memcpy(buffer_.get() + kHeaderSize + used_, bytes, length);
  used_ += static_cast<std::uint32_t>(length);
  buffer_[kHeaderSize + used_] = 0;
  StoreHeader();
  return true;
}

bool CXSpooler::Append(const CXSpooler& other) {
  // A copy first: appending a spooler to itself may move its buffer.
  if (&other == this) {
    const std::string copy(other.View());
    return Append(copy.data(), copy.size());
  }
  return Append(other.Data(), other.Size());
}

bool CXSpooler::Append(std::string_view text) { return Append(text.data(), text.size()); }

void CXSpooler::Empty() {
  std::memset(buffer_.get() + kHeaderSize, 0, used_ + 1);
  used_ = 0;
  StoreHeader();
}

}  // namespace Qvpf
