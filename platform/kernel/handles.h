// The process's table of kernel-object handles, shared by every kind of kernel object (threads,
// events, mutexes, files, ...). A kind derives from qv::KernelObject; its destructor is its close
// function, run when the last handle is closed and no call in progress still uses the object.
// Handle values are small multiples of 4 (they fit the 32-bit slots the driver keeps them in),
// never null or INVALID_HANDLE_VALUE, and never reused, so a closed handle stays invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/win_types.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

namespace qv {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Adds a handle for the object; null (ERROR_NOT_ENOUGH_MEMORY) only when handles run out.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind an open handle, or null. Keep the result for the length of a call so the
// object outlives a concurrent CloseHandle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// The object when it is of kind T, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Open handles in the process (tests check that callers closed theirs).
std::size_t OpenHandleCount();

// Pointer tokens: the 32-bit pointer fields of records exchanged with outside libraries carry these
// numbers, never host addresses. Each call makes a new token; 0 stands for null; a released token
// never resolves again, and its number is never given out again.
std::uint32_t TokenOf(const void* pointer);
void* PointerOf(std::uint32_t token);
// False when the token was not live (0, unknown or released before).
bool ReleaseToken(std::uint32_t token);

}  // namespace qv

// Closes a handle of any kind; FALSE with ERROR_INVALID_HANDLE when it is not open.
BOOL CloseHandle(HANDLE hObject);
