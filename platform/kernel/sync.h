// Threads and synchronisation: critical sections, interlocked operations, threads, events and
// mutexes with handles, and waits with real time-outs.
//
// Events and mutexes may be named; a name is shared by every kernel object of the process (a
// second create with the name of an object of another kind fails with ERROR_INVALID_HANDLE).
// A mutex whose owning thread ends without releasing it is abandoned: the next wait that gets it
// answers WAIT_ABANDONED(_0 + i) and owns it.
#pragma once

#include "platform/base/win_types.h"
#include "platform/kernel/handles.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

// A recursive lock owned by one thread at a time. Not copyable once initialised.
struct CRITICAL_SECTION {
  void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Full-barrier atomic operations; each answers as its Windows namesake (Increment/Decrement the new
// value, the others the previous one).
inline LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) {
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

// Starts a thread at once (creation flags other than 0 and STACK_SIZE_PARAM_IS_A_RESERVATION are
// refused with ERROR_INVALID_PARAMETER; the stack size is the host's default). The handle is
// signalled when the routine returns; closing it does not stop the thread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
// Ends the calling thread with `exitCode` and then frees one reference of `module`, so that a
// thread running the module's own code can drop the module as it ends. The thread unwinds (every
// destructor runs) back to its start inside the platform, and only there is the module freed. Only
// a thread CreateThread started can end so; on any other thread it changes nothing and returns with
// ERROR_INVALID_FUNCTION. The routine must let the unwinding pass (no catch (...) that swallows it).
void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);
// STILL_ACTIVE while the thread runs, then its routine's result.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// An existing name answers a new handle to that mutex with last error ERROR_ALREADY_EXISTS (the
// initial-owner request is then ignored); otherwise the last error is NO_ERROR.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE hMutex);

// WAIT_OBJECT_0 (+ index), WAIT_ABANDONED_0 (+ index), WAIT_TIMEOUT after at least the time-out,
// or WAIT_FAILED with ERROR_INVALID_HANDLE (a handle that is not open or cannot be waited on) or
// ERROR_INVALID_PARAMETER (count 0 or above MAXIMUM_WAIT_OBJECTS, null array, one object twice in
// a wait for all). A wait for all takes every object at once or none of them.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

void Sleep(DWORD dwMilliseconds);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
