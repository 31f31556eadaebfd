// CXSpooler: the growing byte buffer the print drivers append to. The buffer is laid out as its
// callers send it (the fax cover sheet puts it whole in a job block):
//   u32 used length | u32 capacity | capacity + 4 bytes: the content, a NUL, zeros
// A new spooler has capacity 1024. Before an append of n bytes that would not leave room for the NUL
// (n >= capacity - used), the capacity grows by n rounded down to 1024 plus 1024. The whole buffer is
// zero-filled, so no byte of it is left over from memory. An append that cannot grow (out of memory,
// or past 32-bit sizes) is refused and the content kept.
// The memory behind the buffer grows at least twofold and is reused while the capacity grows into
// it: a piece built of many small appends is not copied again at every 1 KiB. When twofold cannot be
// had, the grown capacity alone is asked for: the append is refused only when that fails too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace Qvpf {

class CXSpooler {
 public:
  static constexpr std::uint32_t kInitialCapacity = 1024;
  static constexpr std::size_t kHeaderSize = 8;

  CXSpooler();
  explicit CXSpooler(const CXSpooler& other);
  explicit CXSpooler(std::string_view text);
  CXSpooler& operator=(const CXSpooler&) = delete;
  virtual ~CXSpooler();

  // Every append comes through here (a spooler over other storage refuses in its own way).
  virtual bool Append(const void* bytes, std::size_t length);
  bool Append(const CXSpooler& other);
  bool Append(std::string_view text);
  // Used length 0, the first byte NUL; the capacity stays.
  void Empty();

  std::uint32_t Size() const { return used_; }
  std::uint32_t Capacity() const { return capacity_; }
  // The content, followed by a NUL.
  const char* Data() const { return reinterpret_cast<const char*>(buffer_.get() + kHeaderSize); }
  std::string_view View() const { return {Data(), used_}; }
  // The whole buffer as laid out above: capacity + 12 bytes.
  std::span<const std::uint8_t> Buffer() const { return {buffer_.get(), kHeaderSize + capacity_ + 4}; }

 protected:
  // Memory for `capacity` content bytes whose bytes from `from` on are zero; null when it cannot be had.
  virtual std::unique_ptr<std::uint8_t[]> AllocateZeroed(std::size_t capacity, std::size_t from);

 private:
  bool Reserve(std::size_t length);
  void StoreHeader();

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t used_ = 0;
  std::uint32_t capacity_ = 0;
  // The content bytes the memory holds (capacity_ or more).
  std::size_t reserved_ = 0;
};

}  // namespace Qvpf
