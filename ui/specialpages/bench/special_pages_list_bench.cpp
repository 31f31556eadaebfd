// The special-pages list at its largest (two covers, 250 inserts, 250 exceptions), as every tab
// activation loads it and every edit writes it: a load of new bytes (the elements rebuilt), a load
// of the bytes held (compared only) and the serialisation. Then the largest edits a dialog's OK
// runs: 250 exception ranges of other settings over 250 exceptions, and 250 inserts placed among
// 250 exceptions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/specialpages/special_pages_list_info.h"
#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"
#include "ui/specialpages/tests/special_pages_test_data.h"

namespace {

using Qvpf::CSP_ListViewDisplayInfo;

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
  const std::vector<BYTE> values[] = {FullValue(1), FullValue(2)};
  CSP_ListViewDisplayInfo list;
  std::size_t round = 0;
  for (auto _ : state) {
    const auto& value = values[round++ % 2];
    benchmark::DoNotOptimize(list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size())));
  }
  if (list.Elements().size() != 502) state.SkipWithError("the full list did not load");
}
BENCHMARK(LoadChanged)->Unit(benchmark::kMicrosecond);

void LoadUnchanged(benchmark::State& state) {
  Qvpf::test::CSPTestData data;
  const std::vector<BYTE> value = FullValue(1);
  CSP_ListViewDisplayInfo list;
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
  DWORD size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(list.Serialize(&size));
  if (size != Qvpf::kSpecialPagesSummarySize) state.SkipWithError("the full list did not serialise");
}
BENCHMARK(Serialize)->Unit(benchmark::kMicrosecond);

// The settings an add dialog leaves, with 250 one-page exceptions at pages 4i + 1 in the list.
void PrepareEdit(Qvpf::test::CSPTestData& data, CSP_ListViewDisplayInfo& list) {
  data.values = {{"SPPaperSize", "A4"},      {"SPPaperColor", "White"}, {"SPPaperType", "Plain"},
                 {"SPTray8Inserter", "Off"}, {"Units", "Millimeter"},   {"ExceptionDuplex", "None"},
                 {"InsertOptions", "After"}};
  data.numbers["InsertQuantity"] = 1;
  data.keywords["InsertPages *MaxValue:"] = {"999"};
  data.keywords["ExceptionPages *MaxValue:"] = {"999"};
  list.Clear();
  list.BuildValueMaps(&data);
  for (int i = 0; i < 250; ++i)
    list.Append(std::make_unique<Qvpf::CSP_ExceptionElement>("A4", "White", "Plain", "None", "Millimeter", 4 * i + 1,
                                                             4 * i + 1, 0, 0));
}

// Each new range 4i+1 to 4i+2 (not adjacent, so none merge) covers an older exception.
void AddExceptionsOverOthers(benchmark::State& state) {
  Qvpf::test::CSPTestData data;
  CSP_ListViewDisplayInfo list;
  std::string pages;
  for (int i = 0; i < 250; ++i) pages += std::to_string(4 * i + 1) + "-" + std::to_string(4 * i + 2) + ", ";
  int code = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepareEdit(data, list);
    data.values["SPPaperColor"] = "Blue";
    data.values["ExceptionPages"] = pages;
    state.ResumeTiming();
    code = list.AddExceptions(&data);
  }
  if (code != Qvpf::kSPEditDone || list.Elements().size() != 250) state.SkipWithError("the exceptions were not added");
}
BENCHMARK(AddExceptionsOverOthers)->Unit(benchmark::kMicrosecond);

void AddInsertsAmongExceptions(benchmark::State& state) {
  Qvpf::test::CSPTestData data;
  CSP_ListViewDisplayInfo list;
  int code = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepareEdit(data, list);
    data.values["InsertPages"] = "1-250";
    state.ResumeTiming();
    code = list.AddInserts(&data);
  }
  if (code != Qvpf::kSPEditDone || list.Elements().size() != 500) state.SkipWithError("the inserts were not added");
}
BENCHMARK(AddInsertsAmongExceptions)->Unit(benchmark::kMicrosecond);

}  // namespace
