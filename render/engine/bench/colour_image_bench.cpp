// An image through the colour pipeline's adjustment matrix against copying its bytes. Items are pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/engine/colour_pipeline.h"
#include "ui/controls/coloradjust/color_adjust_matrix.h"

namespace {

constexpr DWORD kPixels = 1'000'000;

std::vector<BYTE> Picture() {
  std::vector<BYTE> p(std::size_t{kPixels} * 3);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<BYTE>(i * 7 + i / 3);
  return p;
}

void ConvertImageMatrix(benchmark::State& state) {
  ColourPipeline pipeline;
  BuildColorAdjustMatrix(pipeline.matrices[2].m, 10, 20, 30);
  pipeline.imageMatrix = &pipeline.matrices[2];
  pipeline.imageSteps = kImageStepMatrix;
  const std::vector<BYTE> source = Picture();
  std::vector<BYTE> data(source.size());
  for (auto _ : state) {
    std::memcpy(data.data(), source.data(), source.size());
    ConvertPipelineImage(&pipeline, data.data(), kPixels, false);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

void ConvertImageMemcpy(benchmark::State& state) {
  const std::vector<BYTE> source = Picture();
  std::vector<BYTE> data(source.size());
  for (auto _ : state) {
    std::memcpy(data.data(), source.data(), source.size());
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

BENCHMARK(ConvertImageMatrix)->Name("ConvertImage/Matrix")->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertImageMemcpy)->Name("ConvertImage/Memcpy")->Unit(benchmark::kMillisecond);

}  // namespace
