// Image compression's cost and gain: the own run coder on a gradient and on a synthetic photo
// against zlib's compress2 at levels 1 and 6 on the same bytes (MB/s of raw bytes, and the stored
// share as the "ratio" counter); the JPEG road against libjpeg alone on the same image (target: at
// most 1.3 times its time); the extraction of 24- and 32-bit rows against memcpy into a new block
// (target: half its speed); and colour detection.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/ddi.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/colour_set.h"
#include "render/engine/image_compress.h"
#include "render/engine/image_run_coder.h"
#include "render/engine/raster_image.h"
#include "render/engine/tests/test_images.h"

// After the platform headers: libjpeg defines TRUE and FALSE when they are not.
#include <jpeglib.h>
#include <zlib.h>

namespace {

using qv::render::test::TestImage;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 1024, kHeight = 768;

// A machine of its own: the work file and the movable blocks live in it.
struct ScopedMachine {
  qv::test::TempDir dir;
  ScopedMachine() { qv::Machine::Open(dir.Path() / "machine"); }
  ~ScopedMachine() { qv::Machine::Close(); }
};

const Bytes& Picture(int kind) {
  static const Bytes gradient = TestImage("gradient", kWidth, kHeight, 24);
  static const Bytes photo = TestImage("photo", kWidth, kHeight, 24);
  return kind == 0 ? gradient : photo;
}

void Report(benchmark::State& state, std::size_t raw, std::size_t stored) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw));
  state.counters["ratio"] = static_cast<double>(stored) / static_cast<double>(raw);
}

void BM_RunCoder(benchmark::State& state) {
  const Bytes& picture = Picture(static_cast<int>(state.range(0)));
  Bytes out(picture.size());
  std::size_t used = 0;
  for (auto _ : state) {
    auto coder = qv::render::ImageRunCoder::Create(kWidth, kHeight, 24);
    used = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      const long n = coder->CodeLine(picture.data() + y * kWidth * 3, out.data() + used, out.size() - used);
      if (n < 0) state.SkipWithError("not smaller");
      used += static_cast<std::size_t>(n);
    }
    used += static_cast<std::size_t>(coder->Finish(out.data() + used, out.size() - used));
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, picture.size(), used);
}
BENCHMARK(BM_RunCoder)->ArgName("photo")->Arg(0)->Arg(1);

void BM_ZlibCompress2(benchmark::State& state) {
  const Bytes& picture = Picture(static_cast<int>(state.range(0)));
  Bytes out(compressBound(static_cast<uLong>(picture.size())));
  uLongf stored = 0;
  for (auto _ : state) {
    stored = static_cast<uLongf>(out.size());
    compress2(out.data(), &stored, picture.data(), static_cast<uLong>(picture.size()), static_cast<int>(state.range(1)));
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, picture.size(), stored);
}
BENCHMARK(BM_ZlibCompress2)->ArgNames({"photo", "level"})->ArgsProduct({{0, 1}, {1, 6}});

// The JPEG road: CompressImage with its work file and read-back.
void BM_JpegRoad(benchmark::State& state) {
  ScopedMachine machine;
  const Bytes& picture = Picture(1);
  Bytes data;
  WorkFile file;
  InitWorkFile(&file, false, nullptr);
  uint32_t size = 0;
  for (auto _ : state) {
    data = picture;
    uint8_t method = kImageMethodNone, format = kImageFormatRgb;
    size = static_cast<uint32_t>(data.size());
    ImageCompressRequest r;
    r.hasPixels = 1;
    r.bitsPerPixel = 24;
    r.width = kWidth;
    r.height = kHeight;
    r.method = &method;
    r.format = &format;
    r.size = &size;
    r.preferredMethod = kImageMethodJpeg;
    r.workFile = &file;
    if (CompressImage(r, data.data()) != kCompressCarriedOut || method != kImageMethodJpeg)
      state.SkipWithError("no JPEG");
  }
  CloseAndDeleteWorkFile(&file);
  Report(state, picture.size(), size);
}
BENCHMARK(BM_JpegRoad)->Unit(benchmark::kMillisecond);

// libjpeg alone, into memory, with the same settings.
void BM_LibjpegAlone(benchmark::State& state) {
  const Bytes& picture = Picture(1);
  unsigned long stored = 0;
  for (auto _ : state) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    stored = 0;
    jpeg_mem_dest(&info, &out, &stored);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.optimize_coding = TRUE;
    jpeg_set_quality(&info, 83, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW line = const_cast<JSAMPROW>(picture.data() + info.next_scanline * kWidth * 3);
      jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(out);
  }
  Report(state, picture.size(), stored);
}
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);

// A top-down surface of `bits` bits over the photo's pixels.
struct Surface {
  Bytes bits;
  SURFOBJ surface{};
  explicit Surface(int depth) {
    const Bytes& picture = Picture(1);
    const std::size_t step = depth / 8;
    bits.resize(static_cast<std::size_t>(kWidth) * kHeight * step, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kWidth) * kHeight; ++i)
      std::memcpy(&bits[i * step], &picture[i * 3], 3);
    surface.sizlBitmap = {static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    surface.pvBits = surface.pvScan0 = bits.data();
    surface.cjBits = static_cast<ULONG>(bits.size());
    surface.lDelta = static_cast<LONG>(kWidth * step);
    surface.iBitmapFormat = depth == 24 ? BMF_24BPP : BMF_32BPP;
    surface.iType = STYPE_BITMAP;
  }
};

void BM_ExtractRows(benchmark::State& state) {
  ScopedMachine machine;
  Surface s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ExtractedImage image;
    if (!ExtractImageRect(&s.surface, {0, 0}, kWidth, kHeight, nullptr, false, nullptr, &image))
      state.SkipWithError("no extraction");
    benchmark::DoNotOptimize(image.block.Size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bits.size()));
}
BENCHMARK(BM_ExtractRows)->ArgName("bits")->Arg(24)->Arg(32);

// The peer: the same bytes copied into a new zero-filled block, as the extraction fills one of its own.
void BM_Memcpy(benchmark::State& state) {
  Surface s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Bytes copy(s.bits.size());
    std::memcpy(copy.data(), s.bits.data(), s.bits.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bits.size()));
}
BENCHMARK(BM_Memcpy)->ArgName("bits")->Arg(24)->Arg(32);

void BM_ColourDetection(benchmark::State& state) {
  ScopedMachine machine;
  // Grey pixels, so that every pixel is tested.
  Bytes grey(static_cast<std::size_t>(kWidth) * kHeight * 3);
  const Bytes& picture = Picture(1);
  for (std::size_t i = 0; i < grey.size(); i += 3) grey[i] = grey[i + 1] = grey[i + 2] = picture[i + 1];
  RenderPdev record{};
  record.state.flags = kJobOpen | kOutputStarted | kSheetOpen;
  record.jobSettings.driverColourDetect = static_cast<uint32_t>(state.range(0));
  DWORD cell = 0;
  for (auto _ : state) {
    record.state.pageColourMode = 0;
    DetectImageColour(&cell, nullptr, &record, grey.data(), kWidth, kHeight, nullptr, 0, 4, 24);
    benchmark::DoNotOptimize(cell);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * grey.size()));
}
BENCHMARK(BM_ColourDetection)->ArgName("near")->Arg(0)->Arg(1);

}  // namespace
