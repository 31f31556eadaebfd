// A bounded run of the DeviceCapabilities cache fuzz target in the test suite: its seeds, then
// mutations of them with a fixed random seed (the count, the data's size and bytes, the entry's
// kind), on a fresh machine with the sample printer. The target itself traps on an answer the model
// cannot have; a copy past the buffer is a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/testing/machine_fixture.h"
#include "ui/core/fuzz/dev_caps_cache_fuzz.cpp"

namespace {

std::vector<std::vector<BYTE>> Seeds() {
  std::vector<std::vector<BYTE>> seeds;
  for (const auto& entry : fs::directory_iterator(fs::path(QV_DEV_CAPS_CACHE_CORPUS))) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

class DevCapsCacheFuzzTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    ReleaseDevCapsCachePrinter();
    MachineTest::TearDown();
  }
};

TEST_F(DevCapsCacheFuzzTest, SeedsAndBoundedMutationsAnswerOnlyCountsTheModelCanHave) {
  InstallDevCapsCachePrinter(SamplesBuildDir() / "driver");
  const auto seeds = Seeds();
  ASSERT_GE(seeds.size(), 4u);
  std::mt19937 random(71);
  for (const auto& seed : seeds) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < 50; ++round) {
      std::vector<BYTE> input = seed;
      input[0] = static_cast<BYTE>(random());
      switch (random() % 3) {
        case 0: qv::StoreLE<DWORD>(input.data() + 1, static_cast<DWORD>(random()) << (random() % 32)); break;
        case 1: input.resize(5 + random() % 1600, static_cast<BYTE>(random())); break;
        default: qv::StoreLE<DWORD>(input.data() + 1, static_cast<DWORD>(random() % 16)); break;
      }
      LLVMFuzzerTestOneInput(input.data(), input.size());
    }
  }
}

}  // namespace
