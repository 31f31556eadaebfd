// Parsing speed of the description parser over a generated description set: a main file of
// features with options, comments, quoted and parenthesised values and constraints, and a second
// file of the set that merges into every feature. Sizes from 256 KB to 2 MB show that the build is
// linear in the input. Sets shaped as real ones (the sample's text, from 32 KB to 512 KB, parsed and
// packed from files) show the same on comments, #DEFINE references, includes and long option lists.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/description/dxd/bench/generated_description.h"
#include "framework/description/dxd/bench/real_shaped_description.h"
#include "framework/description/dxd/bench/set_on_disk.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::bench::GeneratedSet;

void BM_ParseTextSet(benchmark::State& state) {
  const GeneratedSet set = qv::bench::GenerateDescriptionSet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    CDxdTree tree;
    tree.LoadText(set.main, u"C:\\drv\\gen.dxd");
    tree.LoadText(set.merge, u"C:\\drv\\gen.dxdt");
    benchmark::DoNotOptimize(tree.GetRoot());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Size()));
  state.SetComplexityN(static_cast<std::int64_t>(set.Size()));
}
BENCHMARK(BM_ParseTextSet)->RangeMultiplier(2)->Range(256 << 10, 2 << 20)->Unit(benchmark::kMillisecond)->Complexity();

// The same 2 MB set read from files of a machine root, through the platform's file functions.
void BM_ParseFileSet(benchmark::State& state) {
  const GeneratedSet set = qv::bench::GenerateDescriptionSet(2 << 20);
  qv::test::TempDir root;
  qv::Machine::Open(root.Path());
  const auto folder = qv::Machine::Current().DriveC() / "drv";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "gen.dxd", std::ios::binary) << set.main;
  std::ofstream(folder / "gen.dxdt", std::ios::binary) << set.merge;
  for (auto _ : state) {
    CDxdTree tree(u"C:\\drv\\gen.dxd");
    tree.LoadFile(u"C:\\drv\\gen.dxdt");
    benchmark::DoNotOptimize(tree.GetRoot());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Size()));
  qv::Machine::Close();
}
BENCHMARK(BM_ParseFileSet)->Unit(benchmark::kMillisecond);

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesDir;
};

// Parse and pack of a real-shaped set of about range(0) bytes (0: the sample's own set); MB/s stays
// level as the size grows.
void BM_ParseRealShapedSet(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const qv::bench::DescriptionFiles files =
      bytes == 0 ? qv::bench::SampleDescriptionSet(SamplePaths::SamplesDir())
                 : qv::bench::RealShapedDescriptionSet(SamplePaths::SamplesDir(), bytes);
  if (files.loaded.empty()) {
    state.SkipWithError("the sample's description files are missing");
    return;
  }
  const qv::bench::SetOnDisk set(files);
  if (const std::string error = set.LoadError(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::uint32_t nodes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nodes = set.ParseAndPack());
  state.counters["nodes"] = nodes;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Bytes()));
  state.counters["set_KB"] = static_cast<double>(set.Bytes()) / 1e3;
}
BENCHMARK(BM_ParseRealShapedSet)->Arg(0)->RangeMultiplier(2)->Range(32 << 10, 512 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
