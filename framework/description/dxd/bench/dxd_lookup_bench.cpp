// Finding every option of one feature by its name, as `model show` and the sheets do for a feature's
// display names and attributes: with the options indexed once per feature the cost per option stays
// flat as a feature grows (a scan of the children per lookup made a 20,000-option feature quadratic).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/tests/dxd_image_support.h"

namespace {

void FindEveryOptionByName(benchmark::State& state) {
  const int options = static_cast<int>(state.range(0));
  std::string text = "*Feature: Big\n{\n";
  std::vector<std::string> names;
  for (int i = 0; i < options; ++i) {
    names.push_back("O" + std::to_string(i));
    text += "*Option: " + names.back() + " { *Name: \"o\" }\n";
  }
  text += "}\n";
  for (auto _ : state) {
    // A description of its own each round, so that every round builds its index as a first load does.
    state.PauseTiming();
    CDeviceDescription_PlugIn_bin description{qv::test::PackText(text)};
    state.ResumeTiming();
    DxdNodeHandle feature, option;
    description.FindNodeByValue(nullptr, &feature, "*Feature:", "Big");
    for (const std::string& name : names) {
      description.FindNodeByValue(&feature, &option, "*Option:", name.c_str());
      benchmark::DoNotOptimize(option);
    }
  }
  state.SetItemsProcessed(state.iterations() * options);
}

}  // namespace

BENCHMARK(FindEveryOptionByName)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
