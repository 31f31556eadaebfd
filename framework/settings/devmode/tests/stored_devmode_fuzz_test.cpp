// A bounded run of the stored-DEVMODE fuzz target in the test suite: its seeds, then mutations of
// them with a fixed random seed (bytes flipped, size words and offset words changed, the buffer cut
// or grown), on a fresh machine with the sample printer on both cores. A read outside a buffer is a
// sanitizer report and fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "framework/settings/devmode/fuzz/stored_devmode_fuzz.cpp"
#include "platform/testing/machine_fixture.h"

namespace {

std::vector<std::vector<BYTE>> Seeds() {
  std::vector<std::vector<BYTE>> seeds;
  const fs::path corpus = fs::path(QV_STORED_DEVMODE_CORPUS);
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

class StoredDevmodeFuzzTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    ReleaseStoredDevmodePrinters();
    MachineTest::TearDown();
  }
};

TEST_F(StoredDevmodeFuzzTest, SeedsAndBoundedMutationsStayInsideTheirBuffers) {
  InstallStoredDevmodePrinters(SamplesBuildDir() / "driver");
  ASSERT_TRUE(StoredDevmodePrintersReady());
  const auto seeds = Seeds();
  ASSERT_GE(seeds.size(), 2u);
  std::mt19937 random(71);
  for (const auto& seed : seeds) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < 40; ++round) {
      std::vector<BYTE> input = seed;
      switch (random() % 4) {
        case 0:  // bytes flipped anywhere
          for (int i = 0; i < 4 && input.size() > 1; ++i) input[1 + random() % (input.size() - 1)] ^= random() & 0xFF;
          break;
        case 1:  // a word of the public sizes or of the driver extra's offset fields
          if (input.size() > 1 + 72) {
            const std::size_t at = 1 + std::vector<std::size_t>{68, 70, 220 + 8, 220 + 114}[random() % 4];
            if (at + 2 <= input.size()) qv::StoreLE<WORD>(input.data() + at, static_cast<WORD>(random()));
          }
          break;
        case 2: input.resize(1 + random() % input.size()); break;
        default: input.resize(input.size() + random() % 64, static_cast<BYTE>(random())); break;
      }
      LLVMFuzzerTestOneInput(input.data(), input.size());
    }
  }
}

}  // namespace
