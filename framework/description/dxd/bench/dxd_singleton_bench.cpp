// A description load that the cache file answers, as every process after the first makes it: the
// printer's driver information, the cache key over the set's files, the included files found by
// checking the files its stamp names, and the packed image read from the cache. Beside it: the parse
// and pack of the same set, as a process without a usable cache file makes it, and the include scan
// that such a process makes to key its cache file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_file_info.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/dxd_tree.h"
#include "platform/machine/machine.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/bench_spread.h"
#include "platform/testing/machine_fixture.h"

namespace {

// Where the sample printer's built driver files are.
struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

// The machine's root folder, memory-backed where the host has /dev/shm, so that the disk under a
// shared machine does not decide the figures; removed with everything in it afterwards.
class MemoryBackedFolder {
 public:
  MemoryBackedFolder() {
    std::error_code ec;
    const std::filesystem::path parent =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "qvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~MemoryBackedFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  MemoryBackedFolder(const MemoryBackedFolder&) = delete;
  MemoryBackedFolder& operator=(const MemoryBackedFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The sample printer installed on a fresh machine, opened, with its cache file written by a first load.
class SamplePrinter {
 public:
  SamplePrinter() {
    qv::Machine::Open(root_.Path() / "machine");
    qv::spooler::PrinterInstall install;
    install.printerName = u"Bench";
    install.driverFolder = SamplePaths::SamplesBuildDir() / "driver";
    if (qv::spooler::InstallPrinter(install) != ERROR_SUCCESS || !OpenPrinterW(u"Bench", &printer_, nullptr)) {
      printer_ = nullptr;
      return;
    }
    Qvpf::ResetDescriptionCacheForTest();
    CDXDSingleton::GetInstance()->GetDescription(printer_);
    parses_ = Qvpf::DescriptionParseCount();
  }
  ~SamplePrinter() {
    Qvpf::ResetDescriptionCacheForTest();
    if (printer_) ClosePrinter(printer_);
    qv::Machine::Close();
  }
  SamplePrinter(const SamplePrinter&) = delete;
  SamplePrinter& operator=(const SamplePrinter&) = delete;

  HANDLE Printer() const { return printer_; }
  // True while every load since the first was answered by the cache file.
  bool OnlyCacheHits() const { return Qvpf::DescriptionParseCount() == parses_; }

  // Leaves this process as a new one that has just opened the printer: no description, and the
  // machine opened again, so that no statement, registry read or setting the last load made is kept.
  // False when the printer cannot be opened again.
  bool StartAfresh() {
    Qvpf::ResetDescriptionCacheForTest();
    ClosePrinter(printer_);
    printer_ = nullptr;
    qv::Machine::Open(root_.Path() / "machine");
    return OpenPrinterW(u"Bench", &printer_, nullptr);
  }

 private:
  MemoryBackedFolder root_;
  HANDLE printer_ = nullptr;
  unsigned parses_ = 0;
};

// The description files of the set, in load order.
std::vector<std::u16string> DescriptionFiles(HANDLE printer) {
  const CDxdFileInfo files(printer);
  std::vector<std::u16string> paths;
  for (int i = 0; i < files.GetFileCount(); ++i) paths.push_back(files.GetFilePath(i));
  return paths;
}

// The set parsed and packed, as a load without a usable cache file makes it.
std::uint32_t ParseAndPack(const std::vector<std::u16string>& paths) {
  CDxdTree tree;
  for (const auto& path : paths) tree.LoadFile(path);
  return Qvpf::PackDxdTree(tree.GetRoot()).NodeCount();
}

// Wall and processor seconds of one call of `work`: on a machine shared with other jobs the wall
// time of the longer work takes more of their time slices, and the processor time does not.
struct Took {
  double wall = 0;
  double cpu = 0;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
Took TimeOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  work();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu};
}

// Each round a load that the cache file answers in a process as new as this one can be made, then
// a parse and pack of the same set: the two share the machine's state of the moment, and the ratio
// of their medians is the figure (`ratio_to_parse`). The time shown is the hit's.
void BM_CacheHitLoad(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Printer()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  const std::vector<std::u16string> paths = DescriptionFiles(sample.Printer());
  qv::test::Spread hits, parses, hitsCpu, parsesCpu;
  for (auto _ : state) {
    if (!sample.StartAfresh()) {
      state.SkipWithError("the sample printer could not be opened again");
      return;
    }
    const Took hit =
        TimeOf([&] { benchmark::DoNotOptimize(CDXDSingleton::GetInstance()->GetDescription(sample.Printer())); });
    const Took parse = TimeOf([&] { benchmark::DoNotOptimize(ParseAndPack(paths)); });
    state.SetIterationTime(hit.wall);
    hits.Add(hit.wall);
    parses.Add(parse.wall);
    hitsCpu.Add(hit.cpu);
    parsesCpu.Add(parse.cpu);
  }
  if (!sample.OnlyCacheHits()) {
    state.SkipWithError("a load parsed the description instead of reading the cache");
    return;
  }
  hits.Report(state, "hit_us", 1e6);
  parses.Report(state, "parse_and_pack_us", 1e6);
  state.counters["ratio_to_parse"] = parses.Median() / hits.Median();
  state.counters["hit_cpu_us"] = hitsCpu.Median() * 1e6;
  state.counters["parse_and_pack_cpu_us"] = parsesCpu.Median() * 1e6;
  state.counters["cpu_ratio_to_parse"] = parsesCpu.Median() / hitsCpu.Median();
}
BENCHMARK(BM_CacheHitLoad)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_ParseAndPack(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Printer()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  const std::vector<std::u16string> paths = DescriptionFiles(sample.Printer());
  for (auto _ : state) benchmark::DoNotOptimize(ParseAndPack(paths));
}
BENCHMARK(BM_ParseAndPack)->Unit(benchmark::kMicrosecond);

void BM_IncludeScan(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Printer()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  const std::vector<std::u16string> paths = DescriptionFiles(sample.Printer());
  for (auto _ : state) benchmark::DoNotOptimize(CDxdTree::ListIncludedFiles(paths));
}
BENCHMARK(BM_IncludeScan)->Unit(benchmark::kMicrosecond);

}  // namespace
