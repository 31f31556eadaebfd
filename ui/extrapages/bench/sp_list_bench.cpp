// The special-pages list at its largest (two covers, 250 inserts, 250 exceptions), as every tab
// activation loads it and every edit writes it: a load of new bytes (the elements rebuilt), a load
// of the bytes held (compared only) and the serialisation.
#include <benchmark/benchmark.h>

#include <vector>

#include "ui/extrapages/sp_list_info.h"
#include "ui/extrapages/summary/tools/sp_summary_builder.h"
#include "ui/extrapages/tests/sp_test_data.h"

namespace {

using Qvpf::CSP_ListViewDisplayInfo;

// Two covers and 250 pairs make 502 elements. Each pair takes two consecutive pages, an insert at
// firstPage + 2i and a one-page exception right after it: from 1, the inserts name pages 1, 3 up
// to 499 and the exceptions 2, 4 up to 500. Another firstPage changes the bytes but not the count.
std::vector<BYTE> FullValue(std::uint16_t firstPage) {
  const Qvpf::sp::Media a4{9, 1, 1, 0, 1, 0, 0};
  Qvpf::sp::SummaryBuilder builder;
  builder.Cover(Qvpf::kSpecialPageFrontCover, 4, 1, a4);
  for (std::uint16_t i = 0; i < 250; ++i) {
    builder.Insert(2, static_cast<std::uint16_t>(firstPage + 2 * i), 1, a4);
    builder.Exception(static_cast<std::uint16_t>(firstPage + 2 * i + 1), static_cast<std::uint16_t>(firstPage + 2 * i + 1),
                      2, a4);
  }
  builder.Cover(Qvpf::kSpecialPageBackCover, 4, 0, a4);
  return builder.Bytes();
}

void LoadChanged(benchmark::State& state) {
  Qvpf::test::CSPTestData data;
  // The two values differ in their page numbers and are loaded in turn. With a single value, the
  // loads after the first would find their own bytes held and time only the comparison.
  const std::vector<BYTE> values[] = {FullValue(1), FullValue(2)};
  CSP_ListViewDisplayInfo list;
  std::size_t round = 0;
  for (auto _ : state) {
    const auto& value = values[round++ % 2];
    benchmark::DoNotOptimize(list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size())));
  }
  // Tested once after the loop, so the check adds nothing to the measured time.
  if (list.Elements().size() != 502) state.SkipWithError("the full list did not load");
}
BENCHMARK(LoadChanged)->Unit(benchmark::kMicrosecond);

void LoadUnchanged(benchmark::State& state) {
  Qvpf::test::CSPTestData data;
  const std::vector<BYTE> value = FullValue(1);
  CSP_ListViewDisplayInfo list;
  // The rebuilding load happens before the timed loop, which leaves only comparisons to measure.
  list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size()));
  for (auto _ : state)
    benchmark::DoNotOptimize(list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size())));
}
BENCHMARK(LoadUnchanged)->Unit(benchmark::kMicrosecond);

void Serialize(benchmark::State& state) {
  Qvpf::test::CSPTestData data;
  const std::vector<BYTE> value = FullValue(1);
  CSP_ListViewDisplayInfo list;
  list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size()));
  // Starts at 0, so the size check after the loop fails if no call reports a size.
  DWORD size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(list.Serialize(&size));
  if (size != Qvpf::kSpecialPagesSummarySize) state.SkipWithError("the full list did not serialise");
}
BENCHMARK(Serialize)->Unit(benchmark::kMicrosecond);

}  // namespace
