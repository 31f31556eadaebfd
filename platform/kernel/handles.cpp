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
