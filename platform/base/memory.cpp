#include "platform/base/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/win_errors.h"

namespace {

constexpr SIZE_T kMaxBlock = 0x7FFFFFFF;

struct Block {
  void* data;
  SIZE_T size;
  bool moveable;
  unsigned locks;
};

struct Heap {
  SIZE_T maximum;  // 0: growable
  SIZE_T used = 0;
  std::unordered_map<void*, SIZE_T> blocks;
};

// One lock for every table: allocation is not hot enough in the driver for finer locking to pay.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
// Key: the handle (a fixed block's address, or a moveable block's token).
std::unordered_map<void*, Block>& Blocks() {
  static auto* table = new std::unordered_map<void*, Block>;
  return *table;
}
std::unordered_map<HANDLE, std::unique_ptr<Heap>>& Heaps() {
  static auto* table = new std::unordered_map<HANDLE, std::unique_ptr<Heap>>;
  return *table;
}

void* RawAlloc(SIZE_T bytes, bool zero) {
  // Zero-byte blocks still get a distinct address.
  return zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

HANDLE MemAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool moveable = flags & GMEM_MOVEABLE;
  void* data = RawAlloc(bytes, flags & GMEM_ZEROINIT);
  void* token = moveable ? std::malloc(1) : data;
  if (!data || !token) {
    std::free(data);
    if (moveable) std::free(token);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(Mutex());
  Blocks().emplace(token, Block{data, bytes, moveable, 0});
  return token;
}

HANDLE MemFree(HANDLE h) {
  std::unique_lock lock(Mutex());
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  Block block = it->second;
  Blocks().erase(it);
  lock.unlock();
  std::free(block.data);
  if (block.moveable) std::free(h);
  return nullptr;
}

SIZE_T MemSize(HANDLE h) {
  std::lock_guard lock(Mutex());
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

LPVOID MemLock(HANDLE h) {
  std::lock_guard lock(Mutex());
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second.moveable) ++it->second.locks;
  return it->second.data;
}

BOOL MemUnlock(HANDLE h) {
  std::lock_guard lock(Mutex());
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& block = it->second;
  if (!block.moveable) return TRUE;  // fixed blocks are always "locked"
  if (block.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block.locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

// The process heap: made on first use and never destroyed.
std::atomic<HANDLE> g_processHeap{nullptr};

// Finds a heap under the lock; sets ERROR_INVALID_HANDLE when unknown.
Heap* FindHeap(HANDLE h) {
  auto it = Heaps().find(h);
  if (it == Heaps().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

bool Fits(const Heap& heap, SIZE_T oldSize, SIZE_T newSize) {
  if (newSize > kMaxBlock) return false;
  return heap.maximum == 0 || heap.used - oldSize + newSize <= heap.maximum;
}

}  // namespace

HLOCAL LocalAlloc(UINT f, SIZE_T n) { return MemAlloc(f, n); }
HLOCAL LocalFree(HLOCAL h) { return MemFree(h); }
SIZE_T LocalSize(HLOCAL h) { return MemSize(h); }
LPVOID LocalLock(HLOCAL h) { return MemLock(h); }
BOOL LocalUnlock(HLOCAL h) { return MemUnlock(h); }
HGLOBAL GlobalAlloc(UINT f, SIZE_T n) { return MemAlloc(f, n); }
HGLOBAL GlobalFree(HGLOBAL h) { return MemFree(h); }
SIZE_T GlobalSize(HGLOBAL h) { return MemSize(h); }
LPVOID GlobalLock(HGLOBAL h) { return MemLock(h); }
BOOL GlobalUnlock(HGLOBAL h) { return MemUnlock(h); }

HANDLE HeapCreate(DWORD, SIZE_T initialSize, SIZE_T maximumSize) {
  if (maximumSize != 0 && initialSize > maximumSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto heap = std::make_unique<Heap>();
  heap->maximum = maximumSize;
  std::lock_guard lock(Mutex());
  // Heap handles are never reused, so a destroyed heap's handle stays invalid.
  static std::uintptr_t next = 0x10000;
  next += 0x10;
  HANDLE h = reinterpret_cast<HANDLE>(next);
  Heaps().emplace(h, std::move(heap));
  return h;
}

BOOL HeapDestroy(HANDLE h) {
  std::unique_ptr<Heap> heap;
  {
    std::lock_guard lock(Mutex());
    if (!FindHeap(h)) return FALSE;
    if (h == g_processHeap.load()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    auto it = Heaps().find(h);
    heap = std::move(it->second);
    Heaps().erase(it);
  }
  for (auto& [block, size] : heap->blocks) std::free(block);
  return TRUE;
}

LPVOID HeapAlloc(HANDLE h, DWORD flags, SIZE_T bytes) {
  std::lock_guard lock(Mutex());
  Heap* heap = FindHeap(h);
  if (!heap) return nullptr;
  if (!Fits(*heap, 0, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = RawAlloc(bytes, flags & HEAP_ZERO_MEMORY);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  heap->blocks.emplace(data, bytes);
  heap->used += bytes;
  return data;
}

LPVOID HeapReAlloc(HANDLE h, DWORD flags, LPVOID mem, SIZE_T bytes) {
  std::lock_guard lock(Mutex());
  Heap* heap = FindHeap(h);
  if (!heap) return nullptr;
  auto it = heap->blocks.find(mem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T oldSize = it->second;
  if (!Fits(*heap, oldSize, bytes) || ((flags & HEAP_REALLOC_IN_PLACE_ONLY) && bytes > oldSize)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    it->second = bytes;
    heap->used = heap->used - oldSize + bytes;
    return mem;
  }
  void* data = std::realloc(mem, bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize)
    std::memset(static_cast<BYTE*>(data) + oldSize, 0, bytes - oldSize);
  heap->blocks.erase(it);
  heap->blocks.emplace(data, bytes);
  heap->used = heap->used - oldSize + bytes;
  return data;
}

BOOL HeapFree(HANDLE h, DWORD, LPVOID mem) {
  if (!mem) return TRUE;  // freeing null is allowed
  std::lock_guard lock(Mutex());
  Heap* heap = FindHeap(h);
  if (!heap) return FALSE;
  auto it = heap->blocks.find(mem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  heap->used -= it->second;
  heap->blocks.erase(it);
  std::free(mem);
  return TRUE;
}

SIZE_T HeapSize(HANDLE h, DWORD, LPCVOID mem) {
  std::lock_guard lock(Mutex());
  Heap* heap = FindHeap(h);
  if (!heap) return static_cast<SIZE_T>(-1);
  auto it = heap->blocks.find(const_cast<LPVOID>(mem));
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second;
}

HANDLE GetProcessHeap() {
  static std::once_flag once;
  std::call_once(once, [] { g_processHeap = HeapCreate(0, 0, 0); });
  return g_processHeap.load();
}

namespace qv {

std::size_t LiveLocalGlobalBlocks() {
  std::lock_guard lock(Mutex());
  return Blocks().size();
}

std::size_t HeapBlockCount(HANDLE h) {
  std::lock_guard lock(Mutex());
  auto it = Heaps().find(h);
  return it == Heaps().end() ? 0 : it->second->blocks.size();
}

}  // namespace qv
