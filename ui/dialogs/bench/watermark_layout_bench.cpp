// What the Layout/Watermark page costs per refresh: the preview's key built from the layout settings
// and looked up, with the watermark summary's text; and the watermark menu's entries rebuilt over
// 5 predefined and 10 user watermarks, once over a list with no registry (the rebuild's own cost)
// and once over the sample printer's stores (each reading of the names reads the user store), with
// the whole menu built as a click on the summary builds it.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "ui/controls/preview_bitmaps.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/bench/sample_bench_data.h"
#include "ui/dialogs/watermark_controls.h"
#include "ui/dialogs/watermark_list.h"

namespace {

struct Machine {
  qv::test::TempDir dir;
  Machine() { qv::Machine::Open(dir.Path() / "machine"); }
  ~Machine() { qv::Machine::Close(); }
};

// Settings answered from a table, as a page's data manager answers them from the model.
class CSettings : public Qvpf::CDataMgr {
 public:
  std::map<std::string, std::string> values{{"PageLayout", "None"},     {"OutputColor", "Auto"},
                                            {"MultipleUp", "4Up"},      {"Orientation", "Landscape"},
                                            {"ImageOrder", "Regular_Vert"}, {"DrawOutlines", "On"},
                                            {"ImageRotation", "All"}};
  HRESULT GetValue(const std::string& feature, std::string& value) override {
    const auto it = values.find(feature);
    if (it == values.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
    if (feature != "wmName") return E_FAIL;
    value = u"User 7";
    return S_OK;
  }
};

// Fifteen names without the registry: the rebuild's own cost.
class CFifteenNames : public Qvpf::CWaterMarkList {
 public:
  CFifteenNames() : CWaterMarkList(nullptr, nullptr) {
    for (const char16_t* name : {u"Confidential", u"Draft", u"Copy", u"Urgent", u"Logo"}) names_.push_back(name);
    for (int i = 1; i <= 10; ++i) names_.push_back(u"User " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
  }
  HRESULT GetNames(std::vector<std::u16string>& names) override {
    names = names_;
    return S_OK;
  }
  HRESULT Load(Qvpf::IDataMgr_UI*, const std::u16string&) override { return S_OK; }

 private:
  std::vector<std::u16string> names_;
};

void BM_LayoutPageRefresh(benchmark::State& state) {
  Machine machine;
  CSettings settings;
  Qvpf::CBitmapCtrl_NupBooklet preview(nullptr, &settings, nullptr, "BMP_T006_BookletFinishingBitmap");
  Qvpf::CEditBox_WatermarkSummary summary(nullptr, &settings, nullptr, "EDT_T006_Watermark");
  for (auto _ : state) {
    benchmark::DoNotOptimize(preview.GetBitmapId());
    benchmark::DoNotOptimize(summary.UpdateFromDspInfo(nullptr));
  }
}
BENCHMARK(BM_LayoutPageRefresh)->Unit(benchmark::kMicrosecond);

void BM_RebuildWatermarkEntries(benchmark::State& state) {
  Machine machine;
  CSettings settings;
  CFifteenNames list;
  Qvpf::CDspInfo_WaterMarkList info(&settings, nullptr, &list);
  for (auto _ : state) {
    info.ClearOptions();
    info.RebuildEntries();
    benchmark::DoNotOptimize(info.GetCount());
  }
}
BENCHMARK(BM_RebuildWatermarkEntries)->Unit(benchmark::kMicrosecond);

// The watermark list outlives the data manager: dropped with the printer, as unloading the plug-in does.
struct SampleData : Qvpf::bench::SampleData {
  void Close() {
    Qvpf::ResetWaterMarkListForTest();
    Qvpf::bench::SampleData::Close();
  }
};

// The sample's stores with 10 user watermarks; false (with the error given) when they cannot be had.
bool FillUserStore(benchmark::State& state, Qvpf::CDataMgr& data) {
  Qvpf::CWaterMarkList* list = Qvpf::GetWaterMarkList(&data);
  if (!list) {
    state.SkipWithError("no watermark stores for the sample printer");
    return false;
  }
  for (int i = 0; i < 10; ++i)
    if (list->Save(&data, u"User " + std::u16string(1, static_cast<char16_t>(u'0' + i))) != S_OK) {
      state.SkipWithError("the sample's user store took fewer than 10 watermarks");
      return false;
    }
  return true;
}

void BM_RebuildWatermarkEntriesFromStores(benchmark::State& state) {
  SampleData sample;
  sample.Open();
  if (FillUserStore(state, sample.Data())) {
    Qvpf::CDspInfo_WaterMarkList info(&sample.Data(), nullptr, Qvpf::GetWaterMarkList(&sample.Data()));
    info.BindFeature("Watermark");
    for (auto _ : state) {
      info.ClearOptions();
      info.RebuildEntries();
      benchmark::DoNotOptimize(info.GetCount());
    }
    state.SetLabel("entries=" + std::to_string(info.GetCount()));
  }
  sample.Close();
}
BENCHMARK(BM_RebuildWatermarkEntriesFromStores)->Unit(benchmark::kMicrosecond);

void BM_WatermarkMenuFromStores(benchmark::State& state) {
  SampleData sample;
  sample.Open();
  if (FillUserStore(state, sample.Data())) {
    OEMUIPSPARAM params{};
    Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
    for (auto _ : state) {
      Qvpf::CMenuItems_Watermark menu(&context, &sample.Data(), nullptr, "MI_Watermark", 100);
      benchmark::DoNotOptimize(menu.BuildMenu());
    }
  }
  sample.Close();
}
BENCHMARK(BM_WatermarkMenuFromStores)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
