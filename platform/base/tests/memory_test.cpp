#include "platform/base/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

class MemoryTest : public qv::test::MachineTest {};

bool AllZero(const void* p, SIZE_T n) {
  auto* b = static_cast<const BYTE*>(p);
  for (SIZE_T i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST_F(MemoryTest, ZeroInitFlagsGiveZeroedBlocksOfTheRequestedSize) {
  std::size_t before = qv::LiveLocalGlobalBlocks();
  struct Case {
    UINT flags;
    bool global;
  } cases[] = {{GPTR, true}, {GHND, true}, {LPTR, false}, {LHND, false}};
  for (const Case& c : cases) {
    HANDLE h = c.global ? GlobalAlloc(c.flags, 6148) : LocalAlloc(c.flags, 6148);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(c.global ? GlobalSize(h) : LocalSize(h), 6148u);
    void* p = c.global ? GlobalLock(h) : LocalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p == h, (c.flags & GMEM_MOVEABLE) == 0) << "only moveable blocks have handles distinct from their memory";
    EXPECT_TRUE(AllZero(p, 6148));
    std::memset(p, 0xAB, 6148);
    c.global ? GlobalUnlock(h) : LocalUnlock(h);
    EXPECT_EQ(c.global ? GlobalFree(h) : LocalFree(h), nullptr);
  }
  EXPECT_EQ(qv::LiveLocalGlobalBlocks(), before);
}

TEST_F(MemoryTest, MoveableBlocksCountLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  void* first = GlobalLock(h);
  EXPECT_EQ(GlobalLock(h), first);
  EXPECT_EQ(GlobalUnlock(h), TRUE);  // still locked once
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_EQ(GlobalUnlock(h), FALSE);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(GlobalUnlock(h), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(MemoryTest, UnknownOrFreedHandlesFailWithoutTouchingMemory) {
  HGLOBAL h = GlobalAlloc(GPTR, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  int onStack = 0;
  for (HANDLE bad : {h, static_cast<HANDLE>(&onStack)}) {
    SetLastError(0);
    EXPECT_EQ(GlobalFree(bad), bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(LocalLock(bad), nullptr);
  }
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GPTR, SIZE_T{0x80000000}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HLOCAL empty = LocalAlloc(LPTR, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(LocalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr) << "local and global blocks share one table";
}

TEST_F(MemoryTest, PrivateHeapKeepsSizesAndFreesEverythingOnDestroy) {
  HANDLE heap = HeapCreate(0, 8192, 0);
  ASSERT_NE(heap, nullptr);
  auto* record = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100000));
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(AllZero(record, 100000)) << "growable heap takes blocks beyond its initial size";
  EXPECT_EQ(HeapSize(heap, 0, record), 100000u);
  record[0] = 7;
  record = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, record, 200000));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[0], 7);
  EXPECT_TRUE(AllZero(record + 100000, 100000));
  void* other = HeapAlloc(heap, 0, 10);
  EXPECT_EQ(qv::HeapBlockCount(heap), 2u);

  HANDLE second = HeapCreate(0, 0, 0);
  EXPECT_EQ(HeapFree(second, 0, other), FALSE) << "a block belongs to its own heap";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HeapSize(second, 0, other), static_cast<SIZE_T>(-1));
  EXPECT_EQ(HeapFree(heap, 0, other), TRUE);
  EXPECT_EQ(HeapFree(heap, 0, other), FALSE) << "double free is refused";

  EXPECT_EQ(HeapDestroy(heap), TRUE);  // also frees `record`
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(HeapDestroy(heap), FALSE);
  EXPECT_EQ(HeapDestroy(second), TRUE);
}

TEST_F(MemoryTest, BoundedHeapRefusesGrowthPastItsMaximum) {
  HANDLE heap = HeapCreate(0, 0, 1000);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 500), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, 0, a, 1001), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, a, 700), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, a, 300), a);
  EXPECT_NE(HeapAlloc(heap, 0, 500), nullptr);
  EXPECT_EQ(HeapCreate(0, 2000, 1000), nullptr);
  EXPECT_EQ(HeapDestroy(heap), TRUE);
}

TEST_F(MemoryTest, ProcessHeapIsOneHeapThatCannotBeDestroyed) {
  HANDLE heap = GetProcessHeap();
  EXPECT_EQ(heap, GetProcessHeap());
  void* p = HeapAlloc(heap, 0, 32);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeapDestroy(heap), FALSE);
  EXPECT_EQ(HeapFree(heap, 0, p), TRUE);
  EXPECT_EQ(HeapFree(heap, 0, nullptr), TRUE);
}

}  // namespace
