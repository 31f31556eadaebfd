// One page refresh of the saved-setting selector: its change detection over the sample's whole
// saved-feature list against a user entry that holds a value for every saved feature, then the
// list's rebuild check against the store. Every refresh reads the registry again, as a page does.
//
// The entry holds each feature's current value, so the scan never stops early: the worst case of a
// refresh. The build is the sanitizer build: times are ASan figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/base/utf.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/bench/sample_bench_data.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace {

using Qvpf::bench::SampleData;

void BM_FavoriteSelectorRefresh(benchmark::State& state) {
  Qvpf::ResetFavoriteSavedFeaturesForTest();
  SampleData sample;
  sample.Open();
  OEMUIPSPARAM params{};
  params.hPrinter = sample.Printer();
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    Qvpf::CComboBox_SelectFavoriteName selector(&context, &sample.Data(), nullptr, "CMB_T013_SelectFavoriteName");
    Qvpf::CUICmd_Favorite* store = selector.Initialize(nullptr) ? selector.Store() : nullptr;
    if (!store || !store->AddEntry(u"Every") || !store->SetComment(u"Every", u"")) {
      state.SkipWithError("no store for the sample printer");
    } else {
      // Every saved feature with a value of its own: the current one, written even where it is the
      // default (which the store itself would not keep), so that each comparison reads the entry.
      CCurrentUserRegAccess entry(store->KeyPath() + u"\\" + Qvpf::EncodeHexW(u"Every"));
      std::int64_t held = 0;
      for (const std::string& feature : store->GetSavedFeatures()) {
        std::u16string value;
        sample.Data().GetCurrentOptionW(feature, value);
        if (entry.SetUnterminatedStringValue(qv::Utf8ToUtf16(feature), value)) ++held;
      }
      sample.Data().SetCurrentOptionW("FavoriteCurrentSelName", u"Every");
      Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
      selector.UpdateFromDspInfo(&refresh);
      for (auto _ : state) benchmark::DoNotOptimize(selector.UpdateFromDspInfo(&refresh));
      state.SetLabel("saved features=" + std::to_string(store->GetSavedFeatures().size()) +
                     " stored=" + std::to_string(held));
    }
  }
  sample.Close();
  Qvpf::ResetFavoriteSavedFeaturesForTest();
}
BENCHMARK(BM_FavoriteSelectorRefresh)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
