// Loading a description from its packed cache file versus parsing and packing its text, for the
// sample printer's set and for the generated 2 MB set of the parse benchmark.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/bench/generated_description.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

using qv::bench::GeneratedSet;

// Where the sample printer's files are.
struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
  using MachineTest::SamplesDir;
};

// One description set copied into a machine root, and its cache file.
struct Set {
  qv::test::TempDir dir;
  std::vector<std::u16string> files;
  std::u16string cache = u"C:\\drv\\set.dxdc";
  std::size_t bytes = 0;
};

std::u16string PutFile(const fs::path& hostFile, const std::string& name) {
  const fs::path target = qv::Machine::Current().DriveC() / "drv" / name;
  fs::create_directories(target.parent_path());
  if (!hostFile.empty()) fs::copy_file(hostFile, target, fs::copy_options::overwrite_existing);
  return u"C:\\drv\\" + qv::Utf8ToUtf16(name);
}

CDxdImage Parse(const Set& set) {
  CDxdTree tree(set.files.front());
  for (std::size_t i = 1; i < set.files.size(); ++i) tree.LoadFile(set.files[i]);
  return Qvpf::PackDxdTree(tree.GetRoot());
}

std::unique_ptr<Set> MakeSet(bool generated) {
  auto set = std::make_unique<Set>();
  qv::Machine::Open(set->dir.Path() / "machine");
  if (generated) {
    const GeneratedSet text = qv::bench::GenerateDescriptionSet(2u << 20);
    const fs::path folder = qv::Machine::Current().DriveC() / "drv";
    fs::create_directories(folder);
    std::ofstream(folder / "gen.dxd", std::ios::binary) << text.main;
    std::ofstream(folder / "gen.dxdt", std::ios::binary) << text.merge;
    set->files = {u"C:\\drv\\gen.dxd", u"C:\\drv\\gen.dxdt"};
    set->bytes = text.Size();
  } else {
    // The sample printer's set in load order; its media file is included by the main file.
    fs::path folder = SamplePaths::SamplesBuildDir() / "driver";
    if (!fs::exists(folder / "qvsample.dxd")) folder = SamplePaths::SamplesDir();
    for (const char* name : {"qvsample.dxd", "qvsample.dxdt", "qvsample.dxds"}) {
      if (!fs::exists(folder / name)) continue;
      set->files.push_back(PutFile(folder / name, name));
      set->bytes += fs::file_size(folder / name);
    }
    // Included files travel with the set.
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) PutFile(entry.path(), entry.path().filename().string());
  }
  if (!set->files.empty() && !Parse(*set).Save(set->cache, 1)) set->files.clear();
  return set;
}

void ParseSet(benchmark::State& state, bool generated) {
  auto set = MakeSet(generated);
  if (set->files.empty()) {
    qv::Machine::Close();
    state.SkipWithError("no description set");
    return;
  }
  for (auto _ : state) {
    CDeviceDescription_PlugIn_bin description(Parse(*set));
    benchmark::DoNotOptimize(description.Image().NodeCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->bytes));
  qv::Machine::Close();
}

void LoadCacheFile(benchmark::State& state, bool generated) {
  auto set = MakeSet(generated);
  if (set->files.empty()) {
    qv::Machine::Close();
    state.SkipWithError("no description set");
    return;
  }
  for (auto _ : state) {
    CDeviceDescription_PlugIn_bin description{CDxdImage(set->cache)};
    if (description.Image().IsEmpty()) state.SkipWithError("cache file rejected");
    benchmark::DoNotOptimize(description.Image().NodeCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->bytes));
  qv::Machine::Close();
}

BENCHMARK_CAPTURE(ParseSet, sample, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadCacheFile, sample, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ParseSet, generated_2mb, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadCacheFile, generated_2mb, true)->Unit(benchmark::kMillisecond);

}  // namespace
