// The replay of a recorded job: 40 pages of 1 MB each, printed in 3 copies made by the driver, against
// a plain copy of the same work file to the printer in 64 KB chunks, as often. Rates are the bytes
// that reach the printer per second; the replay should keep at least half the plain copy's rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/bench/bench_page.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/sink/output_sink.h"

namespace {

constexpr int kPages = 40;
constexpr uint32_t kPageBytes = 1024 * 1024;
constexpr int kCopies = 3;
constexpr uint32_t kChunk = 64 * 1024;

// A job made in 3 copies by the driver, its 40 pages recorded and waiting for the job's end. The
// machine comes first and goes last: the job's work file lives on it.
struct Machine {
  qv::test::TempDir dir;
  Machine() { qv::Machine::Open(dir.Path() / "machine"); }
  ~Machine() { qv::Machine::Close(); }
};
struct RecordedJob : Machine, qv::render::bench::JobRecord {
  bool ready = false;

  RecordedJob() : JobRecord({{12, kCopies}, {18, 1}}) {
    if (!DrvStartDocImpl(&surface, const_cast<LPWSTR>(u"bench"), 1)) return;
    record->output.sink->printerWrite = qv::render::bench::TakeAll;
    std::vector<uint8_t> page(kPageBytes);
    for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 7);
    RECTL nothing{0, 0, 1, 1};
    for (int k = 0; k < kPages; ++k)
      if (!DrvStartPageImpl(&surface) || !DrvBitBltImpl(&surface, 0, 0, 0, 0, &nothing, 0, 0, 0, 0, 0xAAAA) ||
          SendRaw(record, page.data(), kPageBytes) != 0 || !DrvSendPageImpl(&surface))
        return;
    ready = record->jobSettings.driverCopies && (record->state.recordMode & kRecordRangeOpen) &&
            record->state.rangeCount == kPages;
  }
};

void BM_ReplayDeferredPages(benchmark::State& state) {
  RecordedJob job;
  if (!job.ready) {
    state.SkipWithError("the job could not be recorded");
    return;
  }
  for (auto _ : state)
    if (ReplayDeferredPages(job.record) != 0 || SinkFlush(job.record->output.sink) != 0) {
      state.SkipWithError("the replay failed");
      return;
    }
  state.SetBytesProcessed(state.iterations() * int64_t{kCopies} * GetWorkFileSize(&job.record->output.sink->pageWorkFile));
}
BENCHMARK(BM_ReplayDeferredPages)->Unit(benchmark::kMillisecond);

// The same work file read in 64 KB chunks and written to the printer through the sink, once per copy.
void BM_PlainWorkFileCopy(benchmark::State& state) {
  RecordedJob job;
  if (!job.ready) {
    state.SkipWithError("the job could not be recorded");
    return;
  }
  OutputSink* sink = job.record->output.sink;
  WorkFile* file = &sink->pageWorkFile;
  const int32_t size = GetWorkFileSize(file);
  std::vector<uint8_t> chunk(kChunk);
  for (auto _ : state)
    for (int copy = 0; copy < kCopies; ++copy) {
      if (SeekWorkFilePos(file, 0) != 0) {
        state.SkipWithError("the work file cannot be read");
        return;
      }
      for (int32_t at = 0; at < size; at += static_cast<int32_t>(kChunk)) {
        const auto length = static_cast<uint32_t>(std::min<int32_t>(size - at, kChunk));
        if (ReadWorkFileData(file, chunk.data(), length) != static_cast<int32_t>(length) ||
            SinkWrite(sink, length, chunk.data()) < 0) {
          state.SkipWithError("the copy failed");
          return;
        }
      }
    }
  state.SetBytesProcessed(state.iterations() * int64_t{kCopies} * size);
}
BENCHMARK(BM_PlainWorkFileCopy)->Unit(benchmark::kMillisecond);

}  // namespace
