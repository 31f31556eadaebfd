// The bounded run of the QPIF ticket's fuzz target over the settings plug-in's summary seeds, then
// fixed mutations of each (bytes changed, records' length bytes and kinds changed, the value cut or
// grown), drawn from a fixed random seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "render/plugin/support/fuzz/qpif_summary_fuzz.cpp"

namespace Qvpf {
namespace {

std::vector<std::vector<std::uint8_t>> Seeds() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(QV_FUZZ_CORPUS)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

class QpifSummaryFuzzTest : public qv::test::MachineTest {};

TEST_F(QpifSummaryFuzzTest, SeedsAndBoundedMutationsGiveAWholeTicketOrNone) {
  const auto seeds = Seeds();
  ASSERT_GE(seeds.size(), 12u);
  std::mt19937 random(8283);
  for (const auto& seed : seeds) {
    FuzzQpifSummary(seed.data(), seed.size());
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> input = seed;
      if (!input.empty()) {
        // The first records' kind and length bytes lie in the first hundred bytes.
        const std::size_t at = random() % std::min<std::size_t>(input.size(), round % 2 ? 100 : input.size());
        switch (random() % 4) {
          case 0: input[at] = static_cast<std::uint8_t>(random()); break;
          case 1: input[at] = static_cast<std::uint8_t>(random() % 6); break;
          case 2: input.resize(at); break;
          default: input.resize(input.size() + random() % 64, static_cast<std::uint8_t>(random())); break;
        }
      }
      FuzzQpifSummary(input.data(), input.size());
    }
  }
}

}  // namespace
}  // namespace Qvpf
