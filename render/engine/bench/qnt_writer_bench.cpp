// The QNT writer's costs: a cached attribute that the device holds already (a hit) and one that
// changes every call (a write), 100-point polylines in MB/s, and a blank page (physical and logical
// begin and end) of a job, its bytes going to a printer that takes them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/engine/job_sequence.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"
#include "render/engine/writer/qnt_writer.h"

namespace {

using namespace qv::render;

// Lends the writers a buffer as the job's output sink does and counts what it "sends" when full: the
// writes are what is measured.
class CountingSink : public ByteSink {
 public:
  CountingSink() : buffer_(64 * 1024) { SetWindow(buffer_.data(), Size()); }
  uint64_t Bytes() const { return sent_ + static_cast<uint64_t>(WindowNext() - buffer_.data()); }

 protected:
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    sent_ += static_cast<uint64_t>(WindowNext() - buffer_.data());
    if (length >= Size()) {
      sent_ += length;
      SetWindow(buffer_.data(), Size());
      return 0;
    }
    std::memcpy(buffer_.data(), data, length);
    SetWindow(buffer_.data() + length, Size() - length);
    return 0;
  }

 private:
  uint32_t Size() const { return static_cast<uint32_t>(buffer_.size()); }
  std::vector<uint8_t> buffer_;
  uint64_t sent_ = 0;
};

void BM_CachedAttributeHit(benchmark::State& state) {
  CountingSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0);
  QntSetLineWidth(w, 2.0f);
  for (auto _ : state) benchmark::DoNotOptimize(QntSetLineWidth(w, 2.0f));
  QntDestroyWriter(w);
}
BENCHMARK(BM_CachedAttributeHit);

void BM_CachedAttributeWrite(benchmark::State& state) {
  CountingSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0);
  float width = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QntSetLineWidth(w, width));
    width = width == 1.0f ? 2.0f : 1.0f;
  }
  QntDestroyWriter(w);
}
BENCHMARK(BM_CachedAttributeWrite);

void BM_LineTo100Points(benchmark::State& state) {
  CountingSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0);
  std::vector<QntFix> points(100);
  for (int i = 0; i < 100; ++i) points[i] = {(i * 37 % 500) * 16, (i * 91 % 700) * 16};
  for (auto _ : state) {
    QntMoveTo(w, {0, 0});
    benchmark::DoNotOptimize(QntLineTo(w, points));
  }
  state.SetBytesProcessed(static_cast<int64_t>(sink.Bytes()));
  QntDestroyWriter(w);
}
BENCHMARK(BM_LineTo100Points);

BOOL TakeAll(HANDLE, LPVOID, DWORD size, LPDWORD written) {
  *written = size;
  return TRUE;
}
BOOL Header(RenderPdevOwner*, BYTE** buffer, DWORD* size, BOOL, LONG) {
  static BYTE block[] = "\x1B%-12345X@PJL ENTER LANGUAGE=QNT\n";
  *buffer = block;
  *size = sizeof block - 1;
  return TRUE;
}
BOOL KeepHeader(BYTE*) { return TRUE; }
const RenderOwnerServices kServices = {Header, KeepHeader, nullptr, nullptr};

void BM_BlankPage(benchmark::State& state) {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  test::FakeDevice device{{{8205, 0x01020013}, {20, 600}, {348, 600}, {13, 7}, {16, 1}, {12, 1}, {270, 1}, {295, 1}}};
  devobj.pdevOEM = &owner;
  surface.dhpdev = &devobj;
  owner.device = &device;
  owner.services = &kServices;
  RenderPdev* record = NewRenderPdev(&owner);
  owner.renderPdev = record;
  record->printer = reinterpret_cast<HANDLE>(0x5A);
  record->pagePaper.width = MicronsToInternalUnits(215900);
  record->pagePaper.height = MicronsToInternalUnits(279400);
  record->pagePaper.imageable[2] = record->pagePaper.width;
  record->pagePaper.imageable[3] = record->pagePaper.height;
  DrvStartDocImpl(&surface, const_cast<LPWSTR>(u"bench"), 1);
  record->output.sink->printerWrite = TakeAll;
  for (auto _ : state) {
    if (BeginPageIfNeeded(record) != 0 || EndPageOutput(record) != 0) {
      state.SkipWithError("the page failed");
      break;
    }
  }
  DrvEndDocImpl(&surface, ED_ABORTDOC);
  DrvDisablePDEVImpl(record);
}
BENCHMARK(BM_BlankPage)->Unit(benchmark::kMicrosecond);

}  // namespace
