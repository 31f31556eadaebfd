// A bounded run of a libFuzzer target inside the test suite, for the builds without libFuzzer: the
// target's committed seeds, then a fixed number of mutations of each drawn from a fixed random seed
// (bytes changed to random or boundary values, bytes inserted, the input cut or grown), so every run
// feeds the same inputs. The target answers each input; a fault is its trap or a sanitizer report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

namespace Qvpf::test {

using FuzzInput = std::vector<std::uint8_t>;

// The files of `folder`, in name order.
inline std::vector<FuzzInput> ReadFuzzSeeds(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<FuzzInput> seeds;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// One mutation of `input`, at most `limit` bytes long.
inline FuzzInput MutateFuzzInput(FuzzInput input, std::mt19937& random, std::size_t limit) {
  static constexpr std::uint8_t kBoundaries[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, '0', '9', '-', '.', ','};
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes; ++i) {
    const std::size_t at = input.empty() ? 0 : random() % input.size();
    switch (random() % 6) {
      case 0:
        if (!input.empty()) input[at] = static_cast<std::uint8_t>(random());
        break;
      case 1:
        if (!input.empty()) input[at] = kBoundaries[random() % std::size(kBoundaries)];
        break;
      case 2:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), 1 + random() % 8,
                     static_cast<std::uint8_t>(random()));
        break;
      case 3: input.resize(at); break;
      case 4: input.resize(input.size() + random() % 256, static_cast<std::uint8_t>(random())); break;
      default:
        if (input.size() >= 4) {
          const std::size_t word = random() % (input.size() - 3);
          for (std::size_t b = 0; b < 4; ++b) input[word + b] = (random() % 2) ? 0xFF : 0x00;
        }
        break;
    }
  }
  if (input.size() > limit) input.resize(limit);
  return input;
}

// Each seed of `folder`, then `rounds` mutations of it; at least `minimumSeeds` seeds must be there.
inline void RunFuzzSeedsAndMutations(const std::filesystem::path& folder,
                                     const std::function<int(const std::uint8_t*, std::size_t)>& target,
                                     std::size_t minimumSeeds, int rounds, unsigned randomSeed,
                                     std::size_t limit = 4096) {
  const auto seeds = ReadFuzzSeeds(folder);
  ASSERT_GE(seeds.size(), minimumSeeds) << folder;
  std::mt19937 random(randomSeed);
  for (const auto& seed : seeds) {
    target(seed.data(), seed.size());
    for (int round = 0; round < rounds; ++round) {
      const FuzzInput input = MutateFuzzInput(seed, random, limit);
      target(input.data(), input.size());
    }
  }
}

}  // namespace Qvpf::test
