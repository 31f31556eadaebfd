// A cold description load against the PPD parser people already know, side by side in one run: our
// parse-and-pack of the generated description set (the tree over both files of the set, read from a
// machine root, packed into the image the cache stores) against libcups' ppdOpenFile with
// ppdMarkDefaults on a PPD of the same size, made from the sample printer's PPD by adding options.
// Sizes 32 KB, 256 KB and 2 MB.
//
// BM_SideBySide times the three loads of one size in turn in every iteration (each a batch of about
// 1 MB, run twice, the second timed warm), so that both parsers see the same machine load, then our
// parse and the cache check once more from memory, and reports as counters:
//   ours_MBps, cups_MBps   bytes per second of each (MB = 10^6 bytes), second passes
//   speed_ratio            ours_MBps / cups_MBps
//   cache_ratio            how many times faster the cache file loads than the set parses and packs
//                          (each with its file opens: two for the set, one for the cache file)
//   cache_ratio_memory     the same without any file open: the set parsed and packed from its text
//                          in memory against the cache file's bytes checked in memory, so that the
//                          fixed cost of an open (which weighs most at 32 KB) is out of both sides
//   *_first                the same ratios from the first passes, each run right after the others
//   peak_ratio, peak_MB    peak heap memory of one parse of the set (the tree, before packing), as a
//                          multiple of the set's size and in MB; pack_peak_ratio: parse and pack
// BM_ParseAndPack, BM_PpdOpen and BM_CacheLoad time each load alone (bytes_per_second columns, of
// the set's or the PPD's bytes); BM_ParseAndPackInMemory parses the set from memory instead of files,
// BM_CacheCheck checks the cache file's bytes already in memory.
#include <benchmark/benchmark.h>
#include <cups/ppd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/dxd/bench/counted_heap.h"
#include "framework/description/dxd/bench/generated_description.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

// libcups marks its PPD functions deprecated; they are the parser being compared with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesDir;
};

// A PPD of about `bytes` bytes: the sample printer's PPD with generated PickOne features of eight
// options each added after it, each with its default, order dependency and PostScript code.
std::string GeneratePpd(std::size_t bytes) {
  std::ifstream in(SamplePaths::SamplesDir() / "qvsample.ppd", std::ios::binary);
  std::string ppd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (ppd.empty()) return ppd;
  if (ppd.back() != '\n') ppd += '\n';
  for (int feature = 0; ppd.size() < bytes; ++feature) {
    const std::string name = "Gen" + std::to_string(feature);
    ppd += "\n*% generated feature " + std::to_string(feature) + "\n";
    ppd += "*OpenUI *" + name + "/Generated Feature " + std::to_string(feature) + ": PickOne\n";
    ppd += "*OrderDependency: " + std::to_string(60 + feature % 40) + " AnySetup *" + name + "\n";
    ppd += "*Default" + name + ": Opt1\n";
    for (int option = 0; option < 8; ++option) {
      ppd += "*" + name + " Opt" + std::to_string(option) + "/Option " + std::to_string(option) + " of " + name +
             ": \"<</" + name + " " + std::to_string(option) + "/Level " + std::to_string(9000 + option) +
             ">>setpagedevice\"\n";
    }
    ppd += "*CloseUI: *" + name + "\n";
  }
  return ppd;
}

// One size: the description set and its cache file in a machine root, the PPD as a host file.
class Fixture {
 public:
  explicit Fixture(std::size_t bytes) {
    qv::Machine::Open(root_.Path() / "machine");
    const qv::bench::GeneratedSet set = qv::bench::GenerateDescriptionSet(bytes);
    const fs::path folder = qv::Machine::Current().DriveC() / "drv";
    fs::create_directories(folder);
    std::ofstream(folder / "gen.dxd", std::ios::binary) << set.main;
    std::ofstream(folder / "gen.dxdt", std::ios::binary) << set.merge;
    setBytes_ = set.Size();
    const std::string ppd = GeneratePpd(bytes);
    ppdBytes_ = ppd.size();
    set_ = set;
    ppdPath_ = (root_.Path() / "gen.ppd").string();
    std::ofstream(ppdPath_, std::ios::binary) << ppd;
    // libcups must take the whole PPD, or its figures would time a refusal.
    ok_ = ppdBytes_ != 0 && OpenPpd() > 0 && ParseAndPack().Save(kCache, 1);
  }
  ~Fixture() { qv::Machine::Close(); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  static constexpr const char16_t* kCache = u"C:\\drv\\gen.dxdc";

  bool Ok() const { return ok_; }
  std::size_t SetBytes() const { return setBytes_; }
  std::size_t PpdBytes() const { return ppdBytes_; }
  const qv::bench::GeneratedSet& Set() const { return set_; }

  static void Parse(CDxdTree& tree) {
    tree.LoadFile(u"C:\\drv\\gen.dxd");
    tree.LoadFile(u"C:\\drv\\gen.dxdt");
  }
  static CDxdImage ParseAndPack() {
    CDxdTree tree;
    Parse(tree);
    return Qvpf::PackDxdTree(tree.GetRoot());
  }
  // Nodes of libcups' reading with its defaults marked; 0 when it refused the file.
  int OpenPpd() const {
    ppd_file_t* ppd = ppdOpenFile(ppdPath_.c_str());
    if (!ppd) return 0;
    ppdMarkDefaults(ppd);
    const int options = ppd->num_groups;
    ppdClose(ppd);
    return options;
  }
  // The heap's peak during `step` above what was live before it, in bytes.
  template <typename Step>
  static std::size_t PeakOf(Step step) {
    return qv::bench::HeapPeakOf(step);
  }

 private:
  qv::test::TempDir root_;
  qv::bench::GeneratedSet set_;
  std::size_t setBytes_ = 0;
  std::size_t ppdBytes_ = 0;
  std::string ppdPath_;
  bool ok_ = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_SideBySide(benchmark::State& state) {
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.Ok()) {
    state.SkipWithError("the description set or the PPD could not be made");
    return;
  }
  const std::size_t treePeak = Fixture::PeakOf([] {
    CDxdTree tree;
    Fixture::Parse(tree);
    benchmark::DoNotOptimize(tree.GetRoot());
  });
  const std::size_t packPeak = Fixture::PeakOf([] { benchmark::DoNotOptimize(Fixture::ParseAndPack().NodeCount()); });
  // Each load runs a batch of about 1 MB in turn, twice: the first pass brings its code and data
  // into the CPU caches after the other loads ran, the second is timed as the load runs alone. Both
  // are reported (the *_first counters), so that neither side is timed colder than the other.
  const int batch = std::max(1, static_cast<int>((std::size_t{1} << 20) / fixture.SetBytes()));
  Clock::duration ours{}, cups{}, cache{}, oursFirst{}, cupsFirst{}, cacheFirst{};
  const auto timeBatch = [batch](auto load) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) load();
    return Clock::now() - start;
  };
  const auto parse = [] { benchmark::DoNotOptimize(Fixture::ParseAndPack().NodeCount()); };
  const auto ppd = [&fixture] { benchmark::DoNotOptimize(fixture.OpenPpd()); };
  const auto load = [&state] {
    const CDxdImage image(Fixture::kCache);
    if (image.IsEmpty()) state.SkipWithError("the cache file was rejected");
    benchmark::DoNotOptimize(image.NodeCount());
  };
  const CDxdImage cached(Fixture::kCache);
  const std::vector<std::uint8_t> cachedBytes(cached.Bytes().begin(), cached.Bytes().end());
  const auto parseInMemory = [&fixture] {
    CDxdTree tree;
    tree.LoadText(fixture.Set().main, u"C:\\drv\\gen.dxd");
    tree.LoadText(fixture.Set().merge, u"C:\\drv\\gen.dxdt");
    benchmark::DoNotOptimize(Qvpf::PackDxdTree(tree.GetRoot()).NodeCount());
  };
  const auto checkInMemory = [&state, &cachedBytes] {
    if (!CDxdImage::Validate(cachedBytes)) state.SkipWithError("the cache file was rejected");
  };
  Clock::duration oursMemory{}, cacheMemory{};
  for (auto _ : state) {
    oursFirst += timeBatch(parse);
    ours += timeBatch(parse);
    cupsFirst += timeBatch(ppd);
    cups += timeBatch(ppd);
    cacheFirst += timeBatch(load);
    cache += timeBatch(load);
    timeBatch(parseInMemory);
    oursMemory += timeBatch(parseInMemory);
    timeBatch(checkInMemory);
    cacheMemory += timeBatch(checkInMemory);
  }
  const double n = static_cast<double>(state.iterations()) * batch;
  const auto mbps = [n](std::size_t bytes, Clock::duration d) {
    return n * static_cast<double>(bytes) / Seconds(d) / 1e6;
  };
  const double oursMBps = mbps(fixture.SetBytes(), ours);
  const double cupsMBps = mbps(fixture.PpdBytes(), cups);
  state.counters["ours_MBps"] = oursMBps;
  state.counters["cups_MBps"] = cupsMBps;
  state.counters["speed_ratio"] = oursMBps / cupsMBps;
  state.counters["cache_ratio"] = Seconds(ours) / Seconds(cache);
  state.counters["cache_ratio_memory"] = Seconds(oursMemory) / Seconds(cacheMemory);
  state.counters["speed_ratio_first"] = mbps(fixture.SetBytes(), oursFirst) / mbps(fixture.PpdBytes(), cupsFirst);
  state.counters["cache_ratio_first"] = Seconds(oursFirst) / Seconds(cacheFirst);
  state.counters["peak_MB"] = static_cast<double>(treePeak) / 1e6;
  state.counters["peak_ratio"] = static_cast<double>(treePeak) / static_cast<double>(fixture.SetBytes());
  state.counters["pack_peak_ratio"] = static_cast<double>(packPeak) / static_cast<double>(fixture.SetBytes());
}

void BM_ParseAndPack(benchmark::State& state) {
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.Ok()) {
    state.SkipWithError("the description set could not be made");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Fixture::ParseAndPack().NodeCount());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.SetBytes()));
}

// The same parse and pack from text already in memory: what the files' opening and reading add.
void BM_ParseAndPackInMemory(benchmark::State& state) {
  const qv::bench::GeneratedSet set = qv::bench::GenerateDescriptionSet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    CDxdTree tree;
    tree.LoadText(set.main, u"C:\\drv\\gen.dxd");
    tree.LoadText(set.merge, u"C:\\drv\\gen.dxdt");
    benchmark::DoNotOptimize(Qvpf::PackDxdTree(tree.GetRoot()).NodeCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Size()));
}

void BM_PpdOpen(benchmark::State& state) {
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.Ok()) {
    state.SkipWithError("the PPD could not be made");
    return;
  }
  for (auto _ : state) {
    if (fixture.OpenPpd() == 0) state.SkipWithError("libcups refused the generated PPD");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.PpdBytes()));
}

// The cache file of the same set read and checked, as every later process loads the description.
void BM_CacheLoad(benchmark::State& state) {
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.Ok()) {
    state.SkipWithError("the description set could not be made");
    return;
  }
  for (auto _ : state) {
    const CDxdImage image(Fixture::kCache);
    if (image.IsEmpty()) state.SkipWithError("the cache file was rejected");
    benchmark::DoNotOptimize(image.NodeCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.SetBytes()));
  const CDxdImage image(Fixture::kCache);
  state.counters["image_KB"] = static_cast<double>(image.Bytes().size()) / 1e3;
  state.counters["nodes"] = image.NodeCount();
  state.counters["strings"] = image.StringCount();
  state.counters["pool_KB"] = image.Header().poolSize / 1e3;
}

// The check of the cache file's bytes alone, already in memory: what the load costs beyond the
// file's opening and reading.
void BM_CacheCheck(benchmark::State& state) {
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.Ok()) {
    state.SkipWithError("the description set could not be made");
    return;
  }
  const CDxdImage image(Fixture::kCache);
  const std::vector<std::uint8_t> bytes(image.Bytes().begin(), image.Bytes().end());
  for (auto _ : state) {
    if (!CDxdImage::Validate(bytes)) state.SkipWithError("the cache file was rejected");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.SetBytes()));
}

#define QV_SIZES ->Arg(32 << 10)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SideBySide) QV_SIZES;
BENCHMARK(BM_ParseAndPack) QV_SIZES;
BENCHMARK(BM_ParseAndPackInMemory) QV_SIZES;
BENCHMARK(BM_PpdOpen) QV_SIZES;
BENCHMARK(BM_CacheLoad) QV_SIZES;
BENCHMARK(BM_CacheCheck) QV_SIZES;

}  // namespace
