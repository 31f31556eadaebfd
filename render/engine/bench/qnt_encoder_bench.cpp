// MB/s of QNT written into a memory sink for three mixes (graphics-state operators, 'CG'
// rectangles, 100-point 'B0' polylines), against memcpy of the same bytes in the same run, and the
// device reader's MB/s over the same streams.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/qnt_reader.h"
#include "render/engine/encoder/qnt_encoder.h"

namespace {

using qv::render::ByteSink;

// Lends the writers its whole buffer, sized once: the writes are what is measured.
class MemorySink : public ByteSink {
 public:
  // The buffer gets its full size first, then Clear lends it out as the window, so writing starts
  // at its first byte.
  explicit MemorySink(size_t capacity) : bytes_(capacity) { Clear(); }
  void Clear() { SetWindow(bytes_.data(), static_cast<uint32_t>(bytes_.size())); }
  // What is used is the distance from the buffer's start to the writers' next byte, so no separate
  // count is kept.
  size_t Used() const { return static_cast<size_t>(WindowNext() - bytes_.data()); }
  const uint8_t* Data() const { return bytes_.data(); }

 protected:
  // The buffer does not grow: bytes that find no room are refused with -1, and an empty request
  // succeeds.
  int32_t Overflow(const uint8_t*, uint32_t length) override { return length == 0 ? 0 : -1; }

 private:
  std::vector<uint8_t> bytes_;
};

void Attributes(ByteSink& sink) {
  using namespace qv::render;
  for (int i = 0; i < 1000; ++i) {
    // The colour bytes wrap at 256: for i = 255 they are 255, 0 and 1.
    const uint8_t b = static_cast<uint8_t>(i);
    QntWriteAM(sink, 2, {kQntSpaceRgb, {b, static_cast<uint8_t>(b + 1), static_cast<uint8_t>(b + 2)}});
    QntWriteAD(sink, static_cast<int16_t>(i % 40));
    QntWriteAE(sink, 1 + i % 3);
    QntWriteAF(sink, 1 + i % 3);
    QntWriteAJ(sink, 1 + i % 2);
    QntWriteAK(sink, 1 + i % 3);
    QntWriteAL(sink, 2, 0xCC);
    QntWriteAB(sink, static_cast<int16_t>(i), 0, static_cast<int16_t>(i + 4000), 6000);
    QntWriteAR(sink);
  }
}

void Rectangles(ByteSink& sink) {
  for (int i = 0; i < 4000; ++i) {
    // The coordinates stay inside 16 bits: x reaches 3999, so its right edge is at most 4029, and
    // y reaches 571.
    const int16_t x = static_cast<int16_t>(i % 4000), y = static_cast<int16_t>(i / 7);
    qv::render::QntWriteCG(sink, x, y, static_cast<int16_t>(x + 30), static_cast<int16_t>(y + 12));
  }
}

// 200 polylines of 100 points, made once so that only the writing is timed.
const std::vector<std::vector<qv::render::QntDelta>>& PolylineDeltas() {
  static const auto lines = [] {
    std::vector<std::vector<qv::render::QntDelta>> made(200, std::vector<qv::render::QntDelta>(100));
    for (int line = 0; line < 200; ++line)
      for (int i = 0; i < 100; ++i) made[line][i] = {(i * 37 + line) % 129 - 64, (i * 91 + line) % 401 - 200};
    return made;
  }();
  return lines;
}

void Polylines(ByteSink& sink) {
  // Starts again at 0 on each call, so that repeated runs write identical bytes.
  int16_t line = 0;
  for (const auto& deltas : PolylineDeltas()) {
    qv::render::QntWriteBB(sink, line++, 100);
    qv::render::QntWriteB0(sink, deltas);
  }
}

struct Mix {
  const char* name;
  void (*write)(ByteSink&);
};
// The benchmarks' argument is an index into this table, so a mix added here also needs the
// DenseRange limits below raised.
const Mix kMixes[] = {{"attributes", Attributes}, {"rectangles", Rectangles}, {"polylines", Polylines}};
constexpr size_t kCapacity = 4 << 20;

// Makes a stream the device reader can take: the version line, the mix, then the closing operator.
// The bytes are copied out because the sink dies on return.
std::vector<uint8_t> Stream(const Mix& mix) {
  MemorySink sink(kCapacity);
  const std::string version = "%QVQNT-1.2.19%\n";
  sink.WriteBytes(reinterpret_cast<const uint8_t*>(version.data()), static_cast<uint32_t>(version.size()));
  mix.write(sink);
  qv::render::QntWriteEB(sink);
  return std::vector<uint8_t>(sink.Data(), sink.Data() + sink.Used());
}

void Encode(benchmark::State& state) {
  const Mix& mix = kMixes[state.range(0)];
  MemorySink sink(kCapacity);
  // Makes the shared deltas before the clock starts; otherwise the first timed pass would pay for
  // them.
  if (mix.write == Polylines) PolylineDeltas();
  for (auto _ : state) {
    // Without the rewind the passes would add up and fill the 4 MiB buffer.
    sink.Clear();
    mix.write(sink);
    benchmark::DoNotOptimize(sink.Data());
  }
  // Used() holds the last pass alone, and as the passes write the same bytes, multiplying by the
  // iterations gives the total.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sink.Used()));
  state.SetLabel(mix.name);
}

void Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> stream = Stream(kMixes[state.range(0)]);
  std::vector<uint8_t> copy(stream.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), stream.data(), stream.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as seen, so that it cannot drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.SetLabel(kMixes[state.range(0)].name);
}

void Read(benchmark::State& state) {
  const std::vector<uint8_t> stream = Stream(kMixes[state.range(0)]);
  for (auto _ : state) {
    qv::device::QntReading reading = qv::device::ReadQntJob(stream);
    if (!reading.ok) state.SkipWithError("the reader refused the stream");
    benchmark::DoNotOptimize(reading);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.SetLabel(kMixes[state.range(0)].name);
}

BENCHMARK(Encode)->DenseRange(0, 2);
BENCHMARK(Memcpy)->DenseRange(0, 2);
BENCHMARK(Read)->DenseRange(0, 2);

}  // namespace
