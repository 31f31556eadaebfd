// What the mini-GDI's output costs: a 1000 x 1000 24-bit bitmap as PostScript ASCII85 text against
// memcpy of its pixels, PostScript path text per point, a 0.5 resampling of a 4000 x 3000 bitmap,
// and 64 KiB spooler appends up to 16 MiB against memcpy. Bytes processed are the input's, so the
// MB/s figures compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/minigdi/bitmap.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/xdriver_ps.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

// Opens a machine in a fresh temporary folder for one benchmark. The destructor body runs before
// `dir` is destroyed, so the machine is closed while its folder still exists.
struct Machine {
  qv::test::TempDir dir;
  Machine() { qv::Machine::Open(dir.Path() / "machine"); }
  ~Machine() { qv::Machine::Close(); }
};

// Bytes of one row of 24-bit pixels, rounded up to a multiple of 4: 1000 pixels take 3000 bytes as
// they are, 2 pixels take 6 and are padded to 8.
std::size_t Stride(int width) { return (3 * static_cast<std::size_t>(width) + 3) / 4 * 4; }

void BM_MemcpyOfTheBitmap(benchmark::State& state) {
  std::vector<BYTE> from(Stride(1000) * 1000, 0x5A), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    // Without this the compiler could drop the copy, as nothing else reads `to`.
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyOfTheBitmap);

void BM_PostScriptBitmap(benchmark::State& state) {
  // A positive height makes the rows bottom-up, the layout CBitmap hands to the drivers too.
  BITMAPINFOHEADER header{40, 1000, 1000, 1, 24, 0, 0, 0, 0, 0, 0};
  std::vector<BYTE> pixels(Stride(1000) * 1000);
  // 7 is odd, so the bytes run through all 256 values before they repeat and the encoder is not
  // fed one constant.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7);
  const RECT target{0, 0, 1000, 1000};
  Qvpf::XOutputContext context;
  const int reserved = 0;
  Qvpf::CXSpooler spooler;
  Qvpf::CXDriverPS driver;
  for (auto _ : state) {
    driver.SetSpooler(&spooler);
    driver.DrawBitmap(&context, &reserved, &target, &header, pixels.data(), 0, 0);
    benchmark::DoNotOptimize(spooler.Data());
  }
  state.SetBytesProcessed(state.iterations() * 3000 * 1000);
}
BENCHMARK(BM_PostScriptBitmap)->Unit(benchmark::kMillisecond);

void BM_PostScriptPathText(benchmark::State& state) {
  std::vector<Qvpf::XPathPoint> points{{0, 0, 6}};
  // The remainders keep the coordinates below 5000 and 7000 and vary their digits: i = 1000 gives
  // 2000 and 6000.
  for (int i = 1; i < 10000; ++i) points.push_back({i * 7 % 5000, i * 13 % 7000, Qvpf::kPathLineTo});
  for (auto _ : state) benchmark::DoNotOptimize(Qvpf::CXDriverPS::PathText(points));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_PostScriptPathText)->Unit(benchmark::kMicrosecond);

void BM_ResampleHalf(benchmark::State& state) {
  // Declared first, so it is closed last, after the bitmaps, the contexts and the model.
  Machine machine;
  const std::u16string name = u"C:\\big.bmp";
  {
    const std::size_t image = Stride(4000) * 3000;
    // 54 is the 14-byte file header plus the 40-byte information header. The pixels stay zero, as
    // copying them costs the same whatever they hold.
    std::vector<char> file(54 + image);
    const std::uint32_t fields[] = {static_cast<std::uint32_t>(file.size()), 0, 54, 40, 4000, 3000};
    file[0] = 'B';
    file[1] = 'M';
    // Six 32-bit fields in a row from offset 2: file size, reserved, pixel offset, header size,
    // width, height. The last ends at 26, where planes and bit count follow.
    for (int i = 0; i < 6; ++i) std::memcpy(file.data() + 2 + 4 * i, &fields[i], 4);
    const std::uint16_t planes = 1, bits = 24;
    std::memcpy(file.data() + 26, &planes, 2);
    std::memcpy(file.data() + 28, &bits, 2);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loop loads it.
    std::ofstream(*qv::HostPathFromWindows(name), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  Qvpf::CDeviceModelMgr model;
  HDC memory = CreateCompatibleDC(nullptr);
  {
    // `graphics` must live while a CBitmap is made, or its constructor throws. The block ends
    // before DeleteDC because the CPaintDC destructor still uses the context.
    Qvpf::CPaintDC dc(memory, &model);
    Qvpf::CGraphics graphics(dc);
    for (auto _ : state) {
      // Loading is kept out of the time. Each iteration needs a new bitmap, since Resample
      // replaces the copy and a second pass would start from 2000 x 1500.
      state.PauseTiming();
      Qvpf::CBitmap bitmap(name);
      if (!bitmap.Load()) state.SkipWithError("the bitmap did not load");
      state.ResumeTiming();
      bitmap.Resample(0.5);
    }
  }
  DeleteDC(memory);
  state.SetItemsProcessed(state.iterations() * 2000 * 1500);
}
BENCHMARK(BM_ResampleHalf)->Unit(benchmark::kMillisecond);

// The total is exactly 256 chunks, so both loops stop at its end and the memcpy one stays within
// `to`.
constexpr std::size_t kChunk = 64 * 1024, kTotal = 16 * 1024 * 1024;

void BM_SpoolerAppends(benchmark::State& state) {
  std::vector<char> chunk(kChunk, 'x');
  for (auto _ : state) {
    // A new spooler each time, so every iteration pays for growing from empty.
    Qvpf::CXSpooler spooler;
    for (std::size_t done = 0; done < kTotal; done += kChunk) spooler.Append(chunk.data(), chunk.size());
    benchmark::DoNotOptimize(spooler.Data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTotal));
}
BENCHMARK(BM_SpoolerAppends)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheAppends(benchmark::State& state) {
  // Allocated once outside the loop: the baseline has the copying alone, without any growth.
  std::vector<char> chunk(kChunk, 'x'), to(kTotal);
  for (auto _ : state) {
    for (std::size_t done = 0; done < kTotal; done += kChunk) std::memcpy(to.data() + done, chunk.data(), kChunk);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTotal));
}
BENCHMARK(BM_MemcpyOfTheAppends)->Unit(benchmark::kMillisecond);

}  // namespace
