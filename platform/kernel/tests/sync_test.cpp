#include "platform/kernel/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

class SyncTest : public qv::test::MachineTest {};

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(SyncTest, WaitsThatTimeOutReturnAfterTheirTimeOut) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE set = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(never, nullptr);
  for (DWORD timeout : {DWORD{0}, DWORD{30}, DWORD{120}}) {
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(never, timeout), WAIT_TIMEOUT);
    EXPECT_GE(MillisecondsSince(start), timeout);
  }
  HANDLE both[] = {set, never};
  auto start = Clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), WAIT_TIMEOUT);
  EXPECT_GE(MillisecondsSince(start), 50);
  EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_OBJECT_0) << "a wait for all that timed out took nothing";
  CloseHandle(never);
  CloseHandle(set);
}

TEST_F(SyncTest, AutoResetEventReleasesOneWaitManualResetStaysSet) {
  HANDLE autoReset = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(SetEvent(autoReset));
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  HANDLE handles[] = {manual, autoReset};
  SetEvent(autoReset);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(manual);
  SetEvent(autoReset);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0) << "the lowest signalled index wins";
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT) << "the wait for all consumed the auto-reset event";
  CloseHandle(autoReset);
  CloseHandle(manual);
}

struct Gate {
  HANDLE go;
  LONG* counter;
};

DWORD WaitThenCount(LPVOID p) {
  auto* gate = static_cast<Gate*>(p);
  if (WaitForSingleObject(gate->go, INFINITE) != WAIT_OBJECT_0) return 1;
  InterlockedIncrement(gate->counter);
  return 7;
}

TEST_F(SyncTest, ThreadHandleSignalsWhenTheRoutineReturns) {
  LONG counter = 0;
  Gate gate{CreateEventW(nullptr, TRUE, FALSE, nullptr), &counter};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitThenCount, &gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SetEvent(gate.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(CloseHandle(thread));
  CloseHandle(gate.go);
}

DWORD Contend(LPVOID p) {
  auto* cs = static_cast<CRITICAL_SECTION*>(p);
  return TryEnterCriticalSection(cs) ? 1 : 0;
}

struct Shared {
  CRITICAL_SECTION cs;
  LONG interlocked = 0;
  long plain = 0;
};

DWORD AddMany(LPVOID p) {
  auto* shared = static_cast<Shared*>(p);
  for (int i = 0; i < 1000; ++i) {
    InterlockedExchangeAdd(&shared->interlocked, 2);
    EnterCriticalSection(&shared->cs);
    EnterCriticalSection(&shared->cs);  // recursive
    ++shared->plain;
    LeaveCriticalSection(&shared->cs);
    LeaveCriticalSection(&shared->cs);
  }
  return 0;
}

TEST_F(SyncTest, CriticalSectionsAndInterlockedOperationsSerialiseThreads) {
  Shared shared;
  InitializeCriticalSection(&shared.cs);
  EnterCriticalSection(&shared.cs);
  HANDLE other = CreateThread(nullptr, 0, Contend, &shared.cs, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
  DWORD entered = 9;
  GetExitCodeThread(other, &entered);
  EXPECT_EQ(entered, 0u) << "another thread cannot enter a held section";
  EXPECT_TRUE(TryEnterCriticalSection(&shared.cs)) << "the owner can enter again";
  LeaveCriticalSection(&shared.cs);
  LeaveCriticalSection(&shared.cs);
  CloseHandle(other);

  std::vector<HANDLE> threads;
  for (int i = 0; i < 4; ++i) threads.push_back(CreateThread(nullptr, 0, AddMany, &shared, 0, nullptr));
  ASSERT_EQ(WaitForMultipleObjects(4, threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(shared.interlocked, 8000);
  EXPECT_EQ(shared.plain, 4000);
  for (HANDLE t : threads) CloseHandle(t);
  DeleteCriticalSection(&shared.cs);

  LONG value = 5;
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 5);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 5), 5);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(InterlockedExchange(&value, 1), 9);
  EXPECT_EQ(InterlockedDecrement(&value), 0);
  PVOID slot = nullptr;
  EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &value, nullptr), nullptr);
  EXPECT_EQ(slot, &value);
}

DWORD TryMutex(LPVOID p) { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }

DWORD TakeAndQuit(LPVOID p) { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE); }

TEST_F(SyncTest, NamedMutexIsSharedByNameAndOwnedRecursively) {
  HANDLE first = CreateMutexW(nullptr, TRUE, u"QvDescriptionLoad");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  HANDLE second = CreateMutexW(nullptr, FALSE, u"QvDescriptionLoad");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(second, first);

  HANDLE other = CreateThread(nullptr, 0, TryMutex, second, 0, nullptr);
  WaitForSingleObject(other, INFINITE);
  DWORD result = 0;
  GetExitCodeThread(other, &result);
  EXPECT_EQ(result, WAIT_TIMEOUT) << "owned by the creating thread through either handle";
  CloseHandle(other);

  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "the owner takes it again";
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(ReleaseMutex(second));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(first));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"QvDescriptionLoad"), nullptr) << "the name is a mutex's";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(first);
  CloseHandle(second);
  HANDLE fresh = CreateMutexW(nullptr, FALSE, u"QvDescriptionLoad");
  EXPECT_EQ(GetLastError(), NO_ERROR) << "the name went with its last handle";
  CloseHandle(fresh);
}

TEST_F(SyncTest, MutexOfAnEndedThreadIsAbandonedToTheNextWaiter) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, TakeAndQuit, mutex, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD took = 1;
  GetExitCodeThread(thread, &took);
  ASSERT_EQ(took, WAIT_OBJECT_0);
  HANDLE handles[] = {thread, mutex};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(ReleaseMutex(mutex)) << "the abandoned wait made this thread the owner";
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "abandonment is reported once";
  ReleaseMutex(mutex);
  CloseHandle(thread);
  CloseHandle(mutex);
}

TEST_F(SyncTest, BadHandlesAndArgumentsFailWithErrorCodes) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  HANDLE twice[] = {event, event};
  HANDLE withBad[] = {event, closed};
  struct Case {
    const char* what;
    DWORD result;
    DWORD error;
  };
  auto check = [](const Case& c) {
    EXPECT_EQ(c.result, WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  };
  check({"null handle", WaitForSingleObject(nullptr, 0), ERROR_INVALID_HANDLE});
  check({"closed handle", WaitForSingleObject(closed, 0), ERROR_INVALID_HANDLE});
  check({"pseudo handle", WaitForSingleObject(INVALID_HANDLE_VALUE, 0), ERROR_INVALID_HANDLE});
  check({"one bad among many", WaitForMultipleObjects(2, withBad, FALSE, 0), ERROR_INVALID_HANDLE});
  check({"no handles", WaitForMultipleObjects(0, twice, FALSE, 0), ERROR_INVALID_PARAMETER});
  check({"null array", WaitForMultipleObjects(1, nullptr, FALSE, 0), ERROR_INVALID_PARAMETER});
  check({"too many", WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, twice, FALSE, 0), ERROR_INVALID_PARAMETER});
  check({"duplicate in wait-all", WaitForMultipleObjects(2, twice, TRUE, 0), ERROR_INVALID_PARAMETER});
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "duplicates are fine for wait-any";

  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  SetLastError(0);
  EXPECT_FALSE(SetEvent(mutex));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(event));
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateThread(nullptr, 0, TryMutex, mutex, 0x4 /* suspended */, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  std::u16string longName(300, u'x');
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, longName.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  CloseHandle(mutex);
  CloseHandle(event);
  EXPECT_NE(GetCurrentProcessId(), 0u);
}

}  // namespace
