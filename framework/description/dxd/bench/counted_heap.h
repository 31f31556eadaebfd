// Heap use of a benchmark process through operator new: the bytes live now and the most seen since
// the last reset. Each block carries its size in front of it. Included by one file of a benchmark
// executable, which it gives its operator new and delete.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qv::bench {

inline std::atomic<std::size_t> g_heapLive{0};
inline std::atomic<std::size_t> g_heapPeak{0};
inline constexpr std::size_t kHeapHeader = alignof(std::max_align_t);

inline void* CountedAlloc(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeapHeader));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t live = g_heapLive.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_heapPeak.load(std::memory_order_relaxed);
  while (live > peak && !g_heapPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return block + kHeapHeader;
}

inline void CountedFree(void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeapHeader;
  g_heapLive.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

// The heap's peak during `step` above what was live before it, in bytes.
template <typename Step>
std::size_t HeapPeakOf(Step step) {
  const std::size_t before = g_heapLive.load();
  g_heapPeak.store(before);
  step();
  return g_heapPeak.load() - before;
}

}  // namespace qv::bench

void* operator new(std::size_t size) {
  if (void* p = qv::bench::CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return qv::bench::CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return qv::bench::CountedAlloc(size); }
void operator delete(void* p) noexcept { qv::bench::CountedFree(p); }
void operator delete[](void* p) noexcept { qv::bench::CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { qv::bench::CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { qv::bench::CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qv::bench::CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qv::bench::CountedFree(p); }
