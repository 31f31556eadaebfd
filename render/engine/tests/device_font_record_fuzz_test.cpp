// The bounded run of the device-font record fuzz target: its seeds (records of the pair writer's
// builder with every table), then a fixed set of mutations of each drawn from a fixed random seed.
// The target traps on an answer a record cannot give; a read past the bytes is a sanitizer report.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/testing/fuzz_rounds.h"
#include "platform/testing/machine_fixture.h"

#define QV_FUZZ_IN_TESTS
#include "render/engine/fuzz/device_font_record_fuzz.cpp"

namespace {

using Input = std::vector<std::uint8_t>;

// One mutation: a few bytes or words set to random or boundary values (offsets and counts of the
// tables), or the record cut short.
Input Mutate(Input input, std::mt19937& random) {
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes && input.size() >= 2; ++i) {
    const std::size_t at = random() % (input.size() - 1);
    switch (random() % 4) {
      case 0: input[at] = static_cast<std::uint8_t>(random()); break;
      case 1: input[at] = input[at + 1] = (random() % 2) ? 0xFF : 0x00; break;
      case 2: input[at] = static_cast<std::uint8_t>(input.size() - random() % 8), input[at + 1] = 0; break;
      default: input.resize(at); break;
    }
  }
  return input;
}

class DeviceFontRecordFuzzTest : public qv::test::MachineTest {};

TEST_F(DeviceFontRecordFuzzTest, SeedsAndBoundedMutationsReadOnlyInsideTheRecord) {
  const auto seeds = Qvpf::test::ReadFuzzSeeds(QV_FUZZ_CORPUS);
  ASSERT_GE(seeds.size(), 4u);
  std::mt19937 random(104);
  for (const Input& seed : seeds) {
    FuzzDeviceFontRecord(seed.data(), seed.size());
    for (int round = 0; round < 3000; ++round) {
      const Input input = Mutate(seed, random);
      FuzzDeviceFontRecord(input.data(), input.size());
    }
  }
}

}  // namespace
