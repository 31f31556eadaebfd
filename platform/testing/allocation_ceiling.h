// Test support: operator new replaced for one test program, failing every request above a ceiling
// as it does when memory runs out (no ceiling until a test sets one). The replacements are defined
// here, so exactly one file of a test program includes this header.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace qv::test {

inline std::atomic<std::size_t>& AllocationCeiling() {
  static std::atomic<std::size_t> ceiling{std::numeric_limits<std::size_t>::max()};
  return ceiling;
}

// While it lives, a single allocation above `bytes` fails.
struct AllocationLimit {
  explicit AllocationLimit(std::size_t bytes) { AllocationCeiling() = bytes; }
  ~AllocationLimit() { AllocationCeiling() = std::numeric_limits<std::size_t>::max(); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

inline void* AllocateBelowCeiling(std::size_t size) noexcept {
  return size > AllocationCeiling().load() ? nullptr : std::malloc(size ? size : 1);
}
[[gnu::noinline]] inline void ReleaseAllocation(void* p) noexcept { std::free(p); }

}  // namespace qv::test

void* operator new(std::size_t size) {
  if (void* p = qv::test::AllocateBelowCeiling(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return qv::test::AllocateBelowCeiling(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return qv::test::AllocateBelowCeiling(size); }
void operator delete(void* p) noexcept { qv::test::ReleaseAllocation(p); }
void operator delete[](void* p) noexcept { qv::test::ReleaseAllocation(p); }
void operator delete(void* p, std::size_t) noexcept { qv::test::ReleaseAllocation(p); }
void operator delete[](void* p, std::size_t) noexcept { qv::test::ReleaseAllocation(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qv::test::ReleaseAllocation(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qv::test::ReleaseAllocation(p); }
