// A 64 MB marked output copied into a raw spool job of its own in 32,768-byte chunks, as security
// marking does, against a plain file copy of the same file in 1 MB chunks. Rates are in bytes per
// second; the marking copy should reach at least half the plain copy's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/machine/machine.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/security_marking.h"
#include "render/engine/sink/output_sink.h"

namespace {

constexpr DWORD kFileSize = 64u << 20;
constexpr DWORD kPlainChunk = 1u << 20;
constexpr char16_t kMarked[] = u"C:\\marked.prn";
constexpr char16_t kCopy[] = u"C:\\copy.prn";

// Where the sample driver was built.
struct BuildDirs : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
  void TestBody() override {}
};

// A machine with the sample printer and the marked output written once.
struct MarkedOutputBench {
  qv::test::TempDir dir;
  HANDLE printer = nullptr;
  bool ready = false;

  MarkedOutputBench() {
    qv::Machine::Open(dir.Path() / "machine");
    if (qv::spooler::InstallPrinter({u"QV Bench", u"", BuildDirs::SamplesBuildDir() / "driver",
                                     qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS ||
        !OpenPrinterW(u"QV Bench", &printer, nullptr))
      return;
    HANDLE file = CreateFileW(kMarked, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::vector<BYTE> chunk(kPlainChunk);
    for (DWORD i = 0; i < kPlainChunk; ++i) chunk[i] = static_cast<BYTE>(i * 7);
    DWORD written = 0;
    ready = true;
    for (DWORD at = 0; at < kFileSize && ready; at += kPlainChunk)
      ready = WriteFile(file, chunk.data(), kPlainChunk, &written, nullptr) && written == kPlainChunk;
    CloseHandle(file);
  }
  ~MarkedOutputBench() {
    if (printer) ClosePrinter(printer);
    qv::Machine::Close();
  }
  // The spooled jobs go between iterations, so that the disk does not fill.
  void DeleteJobs() {
    for (const auto& job : qv::spooler::ListJobs()) SetJobW(printer, job.id, 0, nullptr, JOB_CONTROL_DELETE);
  }
};

void BM_MarkedOutputIntoItsSpoolJob(benchmark::State& state) {
  MarkedOutputBench bench;
  if (!bench.ready) return state.SkipWithError("the machine or the marked output cannot be made");
  OutputSink* sink = CreateOutputSink(nullptr);
  std::vector<BYTE> buffer(qv::render::kMarkingCopyChunk);
  for (auto _ : state) {
    if (OpenSecondPrinterJob(sink, bench.printer, u"marked") != 0 ||
        qv::render::CopyMarkedOutput(kMarked, sink, buffer) != 0 || CloseSecondPrinterJob(sink) != 0) {
      state.SkipWithError("the marked output did not reach its job");
      break;
    }
    state.PauseTiming();
    bench.DeleteJobs();
    state.ResumeTiming();
  }
  DestroyOutputSink(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_MarkedOutputIntoItsSpoolJob)->Unit(benchmark::kMillisecond);

void BM_PlainFileCopy(benchmark::State& state) {
  MarkedOutputBench bench;
  if (!bench.ready) return state.SkipWithError("the machine or the marked output cannot be made");
  std::vector<BYTE> buffer(kPlainChunk);
  for (auto _ : state) {
    HANDLE from = CreateFileW(kMarked, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE to = CreateFileW(kCopy, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD read = 0, written = 0;
    bool copied = from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE;
    while (copied && ReadFile(from, buffer.data(), kPlainChunk, &read, nullptr) && read > 0)
      copied = WriteFile(to, buffer.data(), read, &written, nullptr) && written == read;
    if (from != INVALID_HANDLE_VALUE) CloseHandle(from);
    if (to != INVALID_HANDLE_VALUE) CloseHandle(to);
    if (!copied) {
      state.SkipWithError("the plain copy failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond);

}  // namespace
