// The description load on real input against libcups on real PPDs, side by side in one run: our
// parse-and-pack of the sample printer's own set and of sets made of its text (real_shaped_description.h)
// against libcups' ppdOpenFile with ppdMarkDefaults on real PPDs of the same size class, taken from
// Debian's openprinting-ppds (scripts/real-ppds extracts a selection of them into the folder that
// QV_REAL_PPDS names, by default real-ppds in the build folder). Without PPDs of a class its
// benchmark is not registered.
//
// Each iteration is one round that times, in turn, a batch of our loads of about 4 MB and one pass
// over the class's PPDs, each twice (the second timed), so that both see the same machine load; the
// side that goes first alternates from round to round. A run is a fixed number of rounds, and its
// figures are the medians of the rounds', so that one round disturbed by the shared machine does
// not move them; --benchmark_repetitions adds a run's spread (the "min" row is the worst run). The
// times are of the thread's CPU (user and system, page faults included), so that a busy machine's
// waits for a CPU do not land on one side more than the other. Counters:
//   ours_MBps, cups_MBps   bytes per second of each (MB = 10^6 bytes), medians of the rounds
//   speed_ratio            the median of the rounds' ours_MBps / cups_MBps
//   low_ratio              the lowest round's ratio
//   set_KB, ppds, ppd_KB   the set's size, the PPDs of the class and their mean size
//   peak_ratio             peak heap memory of one parse (the tree) as a multiple of the set's size
//   pack_peak_ratio        the same for parse and pack
#include <benchmark/benchmark.h>
#include <cups/ppd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/description/dxd/bench/counted_heap.h"
#include "framework/description/dxd/bench/real_shaped_description.h"
#include "framework/description/dxd/bench/set_on_disk.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/testing/machine_fixture.h"

// libcups marks its PPD functions deprecated; they are the parser being compared with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

namespace fs = std::filesystem;
// The calling thread's CPU time.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static time_point now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return time_point(duration(std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec));
  }
};
using Clock = ThreadCpuClock;

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesDir;
};

fs::path PpdFolder() {
  if (const char* folder = std::getenv("QV_REAL_PPDS")) return folder;
  return QV_REAL_PPD_DIR;
}

// Nodes of libcups' reading with its defaults marked; 0 when it refused the file.
int OpenPpd(const std::string& path) {
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (!ppd) return 0;
  ppdMarkDefaults(ppd);
  const int groups = ppd->num_groups;
  ppdClose(ppd);
  return groups;
}

struct PpdClass {
  std::vector<std::string> paths;
  std::size_t bytes = 0;
};

// The PPDs of the folder from `low` up to `high` bytes that libcups takes, in name order, at most
// `most` of them spread evenly over the class.
PpdClass PpdsOfSize(std::size_t low, std::size_t high, std::size_t most = 96) {
  std::vector<fs::path> all;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(PpdFolder(), error)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ppd") continue;
    const std::size_t size = entry.file_size();
    if (size >= low && size < high) all.push_back(entry.path());
  }
  std::sort(all.begin(), all.end());
  PpdClass ppds;
  const std::size_t step = std::max<std::size_t>(1, all.size() / most);
  for (std::size_t i = 0; i < all.size() && ppds.paths.size() < most; i += step) {
    if (OpenPpd(all[i].string()) == 0) continue;
    ppds.paths.push_back(all[i].string());
    ppds.bytes += fs::file_size(all[i]);
  }
  return ppds;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The middle value (the mean of the two middle ones for an even count); `values` is not empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Rounds per run: enough for a median that one disturbed round does not move.
constexpr int kRounds = 9;

void RealSideBySide(benchmark::State& state, std::size_t setBytes, std::size_t low, std::size_t high) {
  const fs::path samples = SamplePaths::SamplesDir();
  const qv::bench::DescriptionFiles files = setBytes == 0 ? qv::bench::SampleDescriptionSet(samples)
                                                          : qv::bench::RealShapedDescriptionSet(samples, setBytes);
  const PpdClass ppds = PpdsOfSize(low, high);
  if (files.loaded.empty() || ppds.paths.empty()) {
    state.SkipWithError("no description set or no PPD of the class");
    return;
  }
  const qv::bench::SetOnDisk set(files);
  if (const std::string error = set.LoadError(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::size_t treePeak = qv::bench::HeapPeakOf([&set] {
    CDxdTree tree;
    set.Parse(tree);
    benchmark::DoNotOptimize(tree.GetRoot());
  });
  const std::size_t packPeak = qv::bench::HeapPeakOf([&set] { benchmark::DoNotOptimize(set.ParseAndPack()); });
  const int batch = std::max(1, static_cast<int>((std::size_t{4} << 20) / set.Bytes()));
  const auto time = [](auto step) {
    const auto start = Clock::now();
    step();
    return Seconds(Clock::now() - start);
  };
  const auto oursBatch = [&] {
    for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(set.ParseAndPack());
  };
  const auto cupsPass = [&] {
    for (const auto& path : ppds.paths) benchmark::DoNotOptimize(OpenPpd(path));
  };
  const double oursBytes = static_cast<double>(batch) * static_cast<double>(set.Bytes());
  const double cupsBytes = static_cast<double>(ppds.bytes);
  std::vector<double> oursRounds, cupsRounds, ratioRounds;
  bool oursFirst = true;
  for (auto _ : state) {
    double ours = 0, cups = 0;
    const auto runOurs = [&] {
      time(oursBatch);
      ours = time(oursBatch);
    };
    const auto runCups = [&] {
      time(cupsPass);
      cups = time(cupsPass);
    };
    if (oursFirst) {
      runOurs();
      runCups();
    } else {
      runCups();
      runOurs();
    }
    oursFirst = !oursFirst;
    oursRounds.push_back(oursBytes / ours / 1e6);
    cupsRounds.push_back(cupsBytes / cups / 1e6);
    ratioRounds.push_back(oursRounds.back() / cupsRounds.back());
  }
  state.counters["ours_MBps"] = Median(oursRounds);
  state.counters["cups_MBps"] = Median(cupsRounds);
  state.counters["speed_ratio"] = Median(ratioRounds);
  state.counters["low_ratio"] = *std::min_element(ratioRounds.begin(), ratioRounds.end());
  state.counters["set_KB"] = static_cast<double>(set.Bytes()) / 1e3;
  state.counters["ppds"] = static_cast<double>(ppds.paths.size());
  state.counters["ppd_KB"] = static_cast<double>(ppds.bytes) / static_cast<double>(ppds.paths.size()) / 1e3;
  state.counters["peak_ratio"] = static_cast<double>(treePeak) / static_cast<double>(set.Bytes());
  state.counters["pack_peak_ratio"] = static_cast<double>(packPeak) / static_cast<double>(set.Bytes());
}

// The classes: the sample's own set against PPDs of 24-128 KB and against PPDs of its own size
// (from 4/5 to 5/4 of it), and sets of its text against PPDs of their size. Registered only where the
// folder holds PPDs of the class.
const bool registered = [] {
  struct Class {
    std::string name;
    std::size_t setBytes;  // 0: the sample's own set
    std::size_t low, high;
  };
  constexpr std::size_t KB = 1024;
  const std::size_t sampleBytes = qv::bench::SampleDescriptionSet(SamplePaths::SamplesDir()).Size();
  const std::size_t nearLow = sampleBytes * 4 / 5, nearHigh = sampleBytes * 5 / 4;
  const std::string nearName =
      "sample_set/ppd_" + std::to_string(nearLow / KB) + "-" + std::to_string(nearHigh / KB) + "KB";
  for (const Class& c : {Class{"sample_set/ppd_24-128KB", 0, 24 * KB, 128 * KB},
                         Class{nearName, 0, nearLow, nearHigh},
                         Class{"real_shaped_32KB/ppd_24-48KB", 32 * KB, 24 * KB, 48 * KB},
                         Class{"real_shaped_64KB/ppd_48-96KB", 64 * KB, 48 * KB, 96 * KB},
                         Class{"real_shaped_128KB/ppd_96-192KB", 128 * KB, 96 * KB, 192 * KB},
                         Class{"real_shaped_256KB/ppd_192-384KB", 256 * KB, 192 * KB, 384 * KB},
                         Class{"real_shaped_512KB/ppd_384KB-1MB", 512 * KB, 384 * KB, 1024 * KB}}) {
    std::error_code error;
    bool any = false;
    for (const auto& entry : fs::directory_iterator(PpdFolder(), error)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".ppd") continue;
      const std::size_t size = entry.file_size();
      if (size >= c.low && size < c.high) {
        any = true;
        break;
      }
    }
    if (!any) continue;
    benchmark::RegisterBenchmark(c.name.c_str(), RealSideBySide, c.setBytes, c.low, c.high)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kRounds)
        ->ComputeStatistics("min", [](const std::vector<double>& runs) {
          return *std::min_element(runs.begin(), runs.end());
        });
  }
  return true;
}();

}  // namespace
