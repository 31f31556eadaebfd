// TAV_ColorConvert32 of the colour engine's stand-in on a 4000 x 2500 image, against LittleCMS's
// cmsDoTransform called directly with the same transform (sRGB to the engine's profile, BGR 8-bit,
// perceptual). Both report bytes per second over the image's pixel bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/outside/bench/bench_machine.h"
#include "platform/outside/qvtavif/qvtavif.h"

// After the platform headers: it defines TRUE and FALSE as macros when they are not.
#include <lcms2.h>

namespace {

using namespace qv::outside;

// At three bytes a pixel the image is 4000 * 2500 * 3 = 30,000,000 bytes.
constexpr DWORD kWidth = 4000, kHeight = 2500;

// The generator starts from a fixed seed, so both benchmarks convert the same bytes in every run.
// The cast keeps the low 8 bits of each number.
std::vector<BYTE> Image() {
  std::vector<BYTE> image(std::size_t{kWidth} * kHeight * 3);
  std::mt19937 random(1);
  for (auto& b : image) b = static_cast<BYTE>(random());
  return image;
}

std::filesystem::path DriverFolder() { return qv::bench::BenchMachine::DriverFolder(); }

void BM_TavColorConvert32(benchmark::State& state) {
  qv::bench::BenchMachine machine({"qvtavif.dll", "qvtav.dll"});
  HMODULE module = LoadLibraryW(u"C:\\qv\\qvtavif.dll");
  auto load = reinterpret_cast<TavLoadTAV32Proc>(GetProcAddress(module, "TAV_LoadTAV32"));
  auto begin = reinterpret_cast<TavCreateParamBegin32Proc>(GetProcAddress(module, "TAV_CreateParam_Begin32"));
  auto param = reinterpret_cast<TavCreateParam32Proc>(GetProcAddress(module, "TAV_CreateParam32"));
  auto end = reinterpret_cast<TavCreateParamEnd32Proc>(GetProcAddress(module, "TAV_CreateParam_End32"));
  auto convert = reinterpret_cast<TavColorConvert32Proc>(GetProcAddress(module, "TAV_ColorConvert32"));
  auto image = Image();
  std::vector<BYTE> out(image.size());
  // The handle stays 0 when the loading entry was not found, which ends in the error below.
  DWORD h = load ? load(u"C:\\qv\\qvtav.dll") : 0;
  // The short circuit keeps the order load, begin, param, end, and a nonzero result stops it. All
  // of this stands before the loop, so the conversion alone is timed.
  if (!h || begin(h, kTavPerceptual) || param(h, image.data(), kWidth, kHeight) || end(h)) {
    state.SkipWithError("the colour engine did not start");
    return;
  }
  for (auto _ : state) {
    if (convert(h, image.data(), out.data(), kWidth, kHeight)) state.SkipWithError("TAV_ColorConvert32 failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Each iteration counts the 30,000,000 bytes of one image, not input and output together.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
  FreeLibrary(module);
}
// Real time makes the rate follow the wall clock, so work done on other threads would count too.
BENCHMARK(BM_TavColorConvert32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CmsDoTransform(benchmark::State& state) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // The engine's file is opened directly as an ICC profile, whatever its extension says. A null
  // here leaves the transform null as well.
  cmsHPROFILE engine = cmsOpenProfileFromFile((DriverFolder() / "qvtav.dll").c_str(), "r");
  cmsHTRANSFORM transform =
      engine ? cmsCreateTransform(srgb, TYPE_BGR_8, engine, TYPE_BGR_8, INTENT_PERCEPTUAL, 0) : nullptr;
  auto image = Image();
  std::vector<BYTE> out(image.size());
  if (!transform) state.SkipWithError("no transform");
  for (auto _ : state) {
    // A null transform must not reach cmsDoTransform.
    if (!transform) break;
    // LittleCMS takes the size in pixels, here 10,000,000, not in bytes.
    cmsDoTransform(transform, image.data(), out.data(), kWidth * kHeight);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
  if (transform) cmsDeleteTransform(transform);
  if (engine) cmsCloseProfile(engine);
  cmsCloseProfile(srgb);
}
BENCHMARK(BM_CmsDoTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
