// ApplyColourLut on a 10-megapixel picture against LittleCMS's transform of the same profile to sRGB.
// Items are pixels. The matrix mode does the same work a pixel as LittleCMS's matrix-shaper path
// (three curve look-ups, a 3 x 3 product, an encoding table); the grid mode is shown beside it.
// The driver's types first: LittleCMS defines TRUE and FALSE as macros.
#include "render/engine/colour/icc_profile.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kProfile = "/usr/share/color/icc/sRGB.icc";
constexpr std::size_t kPixels = 10'000'000;

std::vector<BYTE> Picture() {
  std::vector<BYTE> p(kPixels * 3);
  uint32_t x = 12345;
  for (BYTE& b : p) {
    x = x * 1103515245 + 12345;
    b = static_cast<BYTE>(x >> 16);
  }
  return p;
}

// Runs `convert` over the picture once an iteration, counting its pixels.
template <typename Convert>
void OverPicture(benchmark::State& state, Convert convert) {
  const std::vector<BYTE> source = Picture();
  std::vector<BYTE> out(source.size());
  for (auto _ : state) {
    convert(source.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

void ColourLutMatrix(benchmark::State& state) {
  std::ifstream in(kProfile, std::ios::binary);
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ColourLut lut;
  if (LoadIccProfileLutFromBytes(bytes.data(), bytes.size(), &lut) != 0) {
    state.SkipWithError("the profile cannot be read");
    return;
  }
  OverPicture(state, [&](const BYTE* in, BYTE* out) { ApplyColourLut(&lut, in, out, kPixels); });
}

void ColourLutGrid(benchmark::State& state) {
  // A grid that maps every point to itself: the interpolation's cost, whatever the values.
  ColourLut lut;
  lut.mode = kLutGrid;
  lut.grid.resize(kLutGridValues);
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j)
      for (int k = 0; k < 17; ++k) {
        WORD* p = &lut.grid[((i * 17 + j) * 17 + k) * 3];
        p[0] = static_cast<WORD>(std::min(i * 4096, 65535));
        p[1] = static_cast<WORD>(std::min(j * 4096, 65535));
        p[2] = static_cast<WORD>(std::min(k * 4096, 65535));
      }
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) lut.curves[c][v] = static_cast<WORD>(v * 257);
  OverPicture(state, [&](const BYTE* in, BYTE* out) { ApplyColourLut(&lut, in, out, kPixels); });
}

void ColourLutLittleCms(benchmark::State& state) {
  cmsHPROFILE in = cmsOpenProfileFromFile(kProfile, "r");
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      in && srgb ? cmsCreateTransform(in, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
  if (in) cmsCloseProfile(in);
  if (srgb) cmsCloseProfile(srgb);
  if (!transform) {
    state.SkipWithError("no transform");
    return;
  }
  OverPicture(state, [&](const BYTE* in, BYTE* out) { cmsDoTransform(transform, in, out, kPixels); });
  cmsDeleteTransform(transform);
}

BENCHMARK(ColourLutMatrix)->Name("ColourLut/Matrix")->Unit(benchmark::kMillisecond);
BENCHMARK(ColourLutGrid)->Name("ColourLut/Grid")->Unit(benchmark::kMillisecond);
BENCHMARK(ColourLutLittleCms)->Name("ColourLut/LittleCms")->Unit(benchmark::kMillisecond);

}  // namespace
