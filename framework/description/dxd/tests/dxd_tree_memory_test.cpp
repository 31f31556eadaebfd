// The heap a description parse takes, counted through operator new (replaced for this test program
// only): the parse tree of a description set, with everything the load holds while it reads the set's
// files, stays within four times the bytes of the set. Counted bytes, not time: the result is the
// same on every run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "framework/description/dxd/bench/generated_description.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/testing/machine_fixture.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t live = g_live.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void CountedFree(void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_live.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace {

class DxdTreeMemoryTest : public qv::test::MachineTest {};

TEST_F(DxdTreeMemoryTest, AParseTakesAtMostFourTimesTheSetItReads) {
  for (const std::size_t bytes : {std::size_t{32} << 10, std::size_t{256} << 10, std::size_t{2} << 20}) {
    const qv::bench::GeneratedSet set = qv::bench::GenerateDescriptionSet(bytes);
    const auto folder = machine().DriveC() / "drv";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "gen.dxd", std::ios::binary | std::ios::trunc) << set.main;
    std::ofstream(folder / "gen.dxdt", std::ios::binary | std::ios::trunc) << set.merge;

    // A first load sets up what the platform keeps for the process (its tables of open files).
    if (bytes == (std::size_t{32} << 10)) CDxdTree warmUp(u"C:\\drv\\gen.dxdt");
    const std::size_t before = g_live.load();
    g_peak.store(before);
    std::size_t nodes = 0;
    {
      CDxdTree tree(u"C:\\drv\\gen.dxd");
      tree.LoadFile(u"C:\\drv\\gen.dxdt");
      for (const CParseNode* node = tree.GetRoot()->GetNextSibling(); node; node = node->GetNextSibling()) ++nodes;
    }
    const std::size_t peak = g_peak.load() - before;
    EXPECT_GT(nodes, 10u) << bytes;
    EXPECT_LE(peak, 4 * set.Size()) << "a parse of " << set.Size() << " bytes took " << peak << " bytes of heap";
    // Nothing of the tree outlives it.
    EXPECT_EQ(g_live.load(), before) << bytes;
  }
}

}  // namespace
