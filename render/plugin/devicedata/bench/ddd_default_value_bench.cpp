// DddGetDefaultValue on the sample printer's pair: every lookup walks the global block (the flag
// word of the overrides), the type directory, the choice list's index and the value's index.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/base/memory.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/support/plugin_state.h"

namespace {

namespace fs = std::filesystem;

struct SamplePaths : qv::test::MachineTest {
  using MachineTest::SamplesBuildDir;
};

void BM_DddGetDefaultValue(benchmark::State& state, WORD key) {
  qv::test::TempDir dir;
  qv::Machine::Open(dir.Path() / "machine");
  ResetRenderPluginForTest();
  const fs::path folder = qv::Machine::Current().DriveC() / "drv";
  fs::create_directories(folder);
  for (const char* name : {"qvsample.ddd", "qvsample.cdd"})
    fs::copy_file(SamplePaths::SamplesBuildDir() / "driver" / name, folder / name);
  DddFile main{}, companion{};
  if (DddOpenFilePair(u"C:\\drv\\qvsample.ddd", &main, &companion) != ddd::kOk) {
    state.SkipWithError("the sample pair does not open: build qv_sample_driver first");
    return;
  }
  for (auto _ : state) {
    void* value = nullptr;
    BYTE type = 0;
    if (DddGetDefaultValue(&main, &companion, key, &value, &type) != ddd::kOk) {
      state.SkipWithError("lookup failed");
      break;
    }
    benchmark::DoNotOptimize(value);
    GlobalFree(value);
  }
  DddClosePair(&main, &companion);
  ResetRenderPluginForTest();
  qv::Machine::Close();
}

BENCHMARK_CAPTURE(BM_DddGetDefaultValue, key8_default_paper, WORD{8});
BENCHMARK_CAPTURE(BM_DddGetDefaultValue, key4103_duplex_unit, WORD{4103});

}  // namespace
