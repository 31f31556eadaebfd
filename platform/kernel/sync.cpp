#include "platform/kernel/sync.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"

namespace {

// Every waitable object's state is guarded by one lock, and every change is announced on one
// condition variable: waits for several objects (all or any) then need no further protocol.
struct SyncState {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::u16string, std::weak_ptr<qv::KernelObject>> names;
};

SyncState& State() {
  static auto* state = new SyncState;  // outlives threads that end after main
  return *state;
}

std::atomic<DWORD> g_nextThreadId{0};
thread_local DWORD t_threadId = 0;
// True on threads CreateThread started: only they have a start of their own to unwind to.
thread_local bool t_platformThread = false;

// Thrown by FreeLibraryAndExitThread and caught at the thread's start, so that every frame above it
// unwinds normally before the module (whose code those frames may be) is freed.
struct ThreadExitRequest {
  HMODULE module;
  DWORD exitCode;
};

DWORD CurrentThreadId() {
  if (t_threadId == 0) t_threadId = (g_nextThreadId += 4);
  return t_threadId;
}

// Kernel objects that a wait can take. All members are called with the state lock held.
class Waitable : public qv::KernelObject {
 public:
  virtual bool Signaled(DWORD thread) const = 0;
  // Takes the object for `thread`; answers true when it was an abandoned mutex.
  virtual bool Acquire(DWORD thread) = 0;
};

class ThreadObject : public Waitable {
 public:
  bool Signaled(DWORD) const override { return done; }
  bool Acquire(DWORD) override { return false; }
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
};

class EventObject : public Waitable {
 public:
  EventObject(bool manual, bool initial) : manual(manual), set(initial) {}
  bool Signaled(DWORD) const override { return set; }
  bool Acquire(DWORD) override {
    if (!manual) set = false;
    return false;
  }
  bool manual;
  bool set;
};

class MutexObject;

// Mutexes a thread owns, abandoned when the thread ends.
struct OwnedMutexes {
  std::vector<std::weak_ptr<MutexObject>> mutexes;
  // With the state lock held: gives up every mutex the thread still owns, marking it abandoned.
  void Abandon(DWORD self);
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

class MutexObject : public Waitable, public std::enable_shared_from_this<MutexObject> {
 public:
  bool Signaled(DWORD thread) const override { return owner == 0 || owner == thread; }
  bool Acquire(DWORD thread) override {
    if (owner != thread) {
      // Drop entries of mutexes the thread no longer owns, so the list stays short.
      auto& list = t_owned.mutexes;
      std::erase_if(list, [&](const std::weak_ptr<MutexObject>& w) {
        auto m = w.lock();
        return !m || m->owner != thread;
      });
      owner = thread;
      list.push_back(weak_from_this());
    }
    ++count;
    bool wasAbandoned = abandoned;
    abandoned = false;
    return wasAbandoned;
  }
  DWORD owner = 0;
  unsigned count = 0;
  bool abandoned = false;
};

void OwnedMutexes::Abandon(DWORD self) {
  for (auto& weak : mutexes) {
    auto m = weak.lock();
    if (m && m->owner == self) {
      m->owner = 0;
      m->count = 0;
      m->abandoned = true;
    }
  }
  mutexes.clear();
  State().changed.notify_all();
}

OwnedMutexes::~OwnedMutexes() {
  if (t_threadId == 0 || mutexes.empty()) return;
  std::lock_guard lock(State().mutex);
  Abandon(t_threadId);
}

DWORD Failed(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

// The result of one pass over the objects, or nullopt when the wait must go on.
std::optional<DWORD> TryTake(const std::vector<std::shared_ptr<Waitable>>& objects, bool all, DWORD thread) {
  if (all) {
    for (const auto& o : objects)
      if (!o->Signaled(thread)) return std::nullopt;
    std::optional<DWORD> abandoned;
    for (DWORD i = 0; i < objects.size(); ++i)
      if (objects[i]->Acquire(thread) && !abandoned) abandoned = i;
    return abandoned ? WAIT_ABANDONED_0 + *abandoned : WAIT_OBJECT_0;
  }
  for (DWORD i = 0; i < objects.size(); ++i) {
    if (objects[i]->Signaled(thread)) return (objects[i]->Acquire(thread) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
  }
  return std::nullopt;
}

DWORD Wait(const HANDLE* handles, DWORD count, bool all, DWORD milliseconds) {
  if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) return Failed(ERROR_INVALID_PARAMETER);
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = qv::LookupHandleAs<Waitable>(handles[i]);
    if (!object) return Failed(ERROR_INVALID_HANDLE);
    if (all && std::find(objects.begin(), objects.end(), object) != objects.end())
      return Failed(ERROR_INVALID_PARAMETER);
    objects.push_back(std::move(object));
  }
  DWORD self = CurrentThreadId();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  SyncState& s = State();
  std::unique_lock lock(s.mutex);
  for (;;) {
    if (auto result = TryTake(objects, all, self)) return *result;
    if (milliseconds == INFINITE) {
      s.changed.wait(lock);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    } else {
      s.changed.wait_until(lock, deadline);
    }
  }
}

template <class T>
std::shared_ptr<T> Lookup(HANDLE h) {
  auto object = qv::LookupHandleAs<T>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Creates or opens a named object of kind T (under the state lock); null when the name belongs to
// another kind or is too long.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make, bool& existed) {
  existed = false;
  SyncState& s = State();
  std::shared_ptr<T> object;
  {
    std::lock_guard lock(s.mutex);
    std::u16string key;
    if (name && *name) {
      key = name;
      if (key.size() >= 260) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
      }
      auto it = s.names.find(key);
      if (it != s.names.end()) {
        if (auto found = it->second.lock()) {
          object = std::dynamic_pointer_cast<T>(found);
          if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
          }
          existed = true;
        } else {
          s.names.erase(it);
        }
      }
    }
    if (!object) {
      object = make();
      if (!key.empty()) s.names[key] = object;
    }
  }
  HANDLE h = qv::RegisterHandle(object);
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return h;
}

std::recursive_mutex* Impl(LPCRITICAL_SECTION cs) { return static_cast<std::recursive_mutex*>(cs->impl); }

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { Impl(cs)->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return Impl(cs)->try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { Impl(cs)->unlock(); }
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete Impl(cs);
  cs->impl = nullptr;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start || (flags & ~STACK_SIZE_PARAM_IS_A_RESERVATION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  HANDLE h = qv::RegisterHandle(object);
  if (!h) return nullptr;
  DWORD id = (g_nextThreadId += 4);
  try {
    std::thread([object, start, parameter, id] {
      t_threadId = id;
      t_platformThread = true;
      DWORD code = 0;
      HMODULE toFree = nullptr;
      try {
        code = start(parameter);
      } catch (const ThreadExitRequest& request) {
        code = request.exitCode;
        toFree = request.module;
      }
      if (toFree) FreeLibrary(toFree);
      SyncState& s = State();
      std::lock_guard lock(s.mutex);
      // Mutexes still owned are abandoned before the thread counts as ended, as on Windows.
      t_owned.Abandon(id);
      object->exitCode = code;
      object->done = true;
      s.changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    CloseHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return h;
}

void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode) {
  if (!t_platformThread) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return;
  }
  throw ThreadExitRequest{module, exitCode};
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
  auto thread = Lookup<ThreadObject>(h);
  if (!thread) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(State().mutex);
  *exitCode = thread->exitCode;
  return TRUE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  bool existed;
  return CreateNamed<EventObject>(
      name, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); }, existed);
}

BOOL SetEvent(HANDLE h) {
  auto event = Lookup<EventObject>(h);
  if (!event) return FALSE;
  SyncState& s = State();
  std::lock_guard lock(s.mutex);
  event->set = true;
  s.changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  auto event = Lookup<EventObject>(h);
  if (!event) return FALSE;
  std::lock_guard lock(State().mutex);
  event->set = false;
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  bool existed;
  return CreateNamed<MutexObject>(
      name,
      [&] {
        auto m = std::make_shared<MutexObject>();
        if (initialOwner) m->Acquire(CurrentThreadId());
        return m;
      },
      existed);
}

BOOL ReleaseMutex(HANDLE h) {
  auto m = Lookup<MutexObject>(h);
  if (!m) return FALSE;
  SyncState& s = State();
  std::lock_guard lock(s.mutex);
  if (m->owner != CurrentThreadId() || m->count == 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--m->count == 0) {
    m->owner = 0;
    s.changed.notify_all();
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return Wait(&h, 1, false, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return Wait(handles, count, waitAll != FALSE, milliseconds);
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetCurrentThreadId() { return CurrentThreadId(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
