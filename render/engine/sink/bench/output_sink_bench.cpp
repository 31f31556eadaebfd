// The output sink as the QNT encoder uses it: SinkWrite of 2-, 4- and 8-byte pieces with the sink
// in file mode 3 (the buffer flushes to a file), against memcpy of the same pieces into a buffer of
// the same size; and large writes that bypass the buffer. Rates are in bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/sink/output_sink.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;             // bytes written per iteration
constexpr std::size_t kRestartAfter = 16 * 1024 * 1024;  // the file starts again after this much

// A machine and a sink writing to a file of it; the file is made anew now and then so that the disk
// does not fill over a long run.
struct FileSinkBench {
  qv::test::TempDir dir;
  OutputSink* sink = nullptr;
  std::size_t written = 0;

  FileSinkBench() {
    qv::Machine::Open(dir.Path() / "machine");
    sink = CreateOutputSink(nullptr);
    Reopen();
  }
  ~FileSinkBench() {
    DestroyOutputSink(sink);
    qv::Machine::Close();
  }
  bool Reopen() {
    if (sink->fileHandle != INVALID_HANDLE_VALUE) CloseSinkFile(sink, nullptr);
    uint32_t size = 0;
    written = 0;
    return OpenSinkFile(sink, u"C:\\bench.qnt", &size, true) == 0;
  }
  void Account(benchmark::State& state, std::size_t bytes) {
    written += bytes;
    if (written < kRestartAfter) return;
    state.PauseTiming();
    if (!Reopen()) state.SkipWithError("the bench file cannot be opened again");
    state.ResumeTiming();
  }
};

std::vector<uint8_t> Pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  return bytes;
}

void BM_SinkWritePieces(benchmark::State& state) {
  const auto piece = static_cast<uint32_t>(state.range(0));
  FileSinkBench bench;
  const std::vector<uint8_t> data = Pattern(kBlock);
  for (auto _ : state) {
    for (std::size_t at = 0; at < kBlock; at += piece)
      if (SinkWrite(bench.sink, piece, data.data() + at) < 0) {
        state.SkipWithError("SinkWrite failed");
        return;
      }
    bench.Account(state, kBlock);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_SinkWritePieces)->Arg(2)->Arg(4)->Arg(8);

// What the pieces cost with nothing but the copy: into a 2,048-byte buffer, started again when full.
void BM_MemcpyPieces(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  const std::vector<uint8_t> data = Pattern(kBlock);
  uint8_t buffer[kSinkBufferSize];
  std::size_t fill = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < kBlock; at += piece) {
      if (fill + piece > sizeof(buffer)) {
        benchmark::DoNotOptimize(buffer);
        fill = 0;
      }
      std::memcpy(buffer + fill, data.data() + at, piece);
      fill += piece;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_MemcpyPieces)->Arg(2)->Arg(4)->Arg(8);

// Image blocks: each write passes the buffer and goes to the file directly.
void BM_SinkWriteLarge(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  FileSinkBench bench;
  const std::vector<uint8_t> data = Pattern(size);
  for (auto _ : state) {
    if (SinkWrite(bench.sink, size, data.data()) < 0) {
      state.SkipWithError("SinkWrite failed");
      return;
    }
    bench.Account(state, size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SinkWriteLarge)->Arg(64 * 1024)->Arg(1024 * 1024);

}  // namespace
