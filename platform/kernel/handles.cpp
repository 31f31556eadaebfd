#include "platform/kernel/handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/base/win_errors.h"

namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<qv::KernelObject>> objects;
  std::uintptr_t next = 0;
};

Table& Handles() {
  static auto* table = new Table;  // outlives threads still closing handles at exit
  return *table;
}

constexpr std::uintptr_t kLastHandle = 0x7FFFFFF0;

struct Tokens {
  std::mutex mutex;
  std::unordered_map<std::uint32_t, void*> pointers;
  std::uint32_t next = 0;
};

Tokens& TheTokens() {
  static auto* tokens = new Tokens;  // outlives libraries releasing their tokens at exit
  return *tokens;
}

}  // namespace

namespace qv {

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  Table& t = Handles();
  std::lock_guard lock(t.mutex);
  if (!object || t.next >= kLastHandle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  t.next += 4;
  t.objects.emplace(t.next, std::move(object));
  return reinterpret_cast<HANDLE>(t.next);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& t = Handles();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

std::size_t OpenHandleCount() {
  Table& t = Handles();
  std::lock_guard lock(t.mutex);
  return t.objects.size();
}

std::uint32_t TokenOf(const void* pointer) {
  if (!pointer) return 0;
  Tokens& t = TheTokens();
  std::lock_guard lock(t.mutex);
  if (t.next == UINT32_MAX) return 0;  // spent: the pointer cannot travel
  t.pointers.emplace(++t.next, const_cast<void*>(pointer));
  return t.next;
}

void* PointerOf(std::uint32_t token) {
  Tokens& t = TheTokens();
  std::lock_guard lock(t.mutex);
  auto it = t.pointers.find(token);
  return it == t.pointers.end() ? nullptr : it->second;
}

bool ReleaseToken(std::uint32_t token) {
  Tokens& t = TheTokens();
  std::lock_guard lock(t.mutex);
  return t.pointers.erase(token) == 1;
}

}  // namespace qv

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<qv::KernelObject> object;
  {
    Table& t = Handles();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // The object's close function runs here, outside the table lock, when this was its last user.
  object.reset();
  return TRUE;
}
