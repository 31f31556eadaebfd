// A description load that the cache file answers, as every process after the first makes it: the
// printer's driver information, the cache key over the set's files, the included files found by
// checking the files its stamp names, and the packed image read from the cache. Beside it: the parse
// and pack of the same set, as a process without a usable cache file makes it, and the include scan
// that such a process makes to key its cache file.
#include <benchmark/benchmark.h>

#include <filesystem>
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
#include "platform/testing/machine_fixture.h"

namespace {

// Where the sample printer's built driver files are.
struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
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

 private:
  qv::test::TempDir root_;
  HANDLE printer_ = nullptr;
  unsigned parses_ = 0;
};

void BM_CacheHitLoad(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Printer()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  for (auto _ : state) {
    Qvpf::ResetDescriptionCacheForTest();
    benchmark::DoNotOptimize(CDXDSingleton::GetInstance()->GetDescription(sample.Printer()));
  }
  if (!sample.OnlyCacheHits()) state.SkipWithError("a load parsed the description instead of reading the cache");
}
BENCHMARK(BM_CacheHitLoad)->Unit(benchmark::kMicrosecond);

void BM_ParseAndPack(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Printer()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  const CDxdFileInfo files(sample.Printer());
  for (auto _ : state) {
    CDxdTree tree;
    for (int i = 0; i < files.GetFileCount(); ++i) tree.LoadFile(files.GetFilePath(i));
    benchmark::DoNotOptimize(Qvpf::PackDxdTree(tree.GetRoot()).NodeCount());
  }
}
BENCHMARK(BM_ParseAndPack)->Unit(benchmark::kMicrosecond);

void BM_IncludeScan(benchmark::State& state) {
  SamplePrinter sample;
  if (!sample.Printer()) {
    state.SkipWithError("the sample printer could not be installed");
    return;
  }
  const CDxdFileInfo files(sample.Printer());
  std::vector<std::u16string> paths;
  for (int i = 0; i < files.GetFileCount(); ++i) paths.push_back(files.GetFilePath(i));
  for (auto _ : state) benchmark::DoNotOptimize(CDxdTree::ListIncludedFiles(paths));
}
BENCHMARK(BM_IncludeScan)->Unit(benchmark::kMicrosecond);

}  // namespace
