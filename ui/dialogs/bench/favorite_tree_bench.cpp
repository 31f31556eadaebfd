// One build of the saved-settings edit dialog's value tree for a sample entry that holds a value for
// every saved feature: the settings backed up and set to the entry, the whole document sheet's
// layout walked into nodes, the tree control filled, the settings put back. It runs each time the
// user picks another entry, so two such entries take turns.
//
// The build is the sanitizer build: times are ASan figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/base/utf.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/bench/sample_bench_data.h"
#include "ui/dialogs/favorite_data_cache.h"
#include "ui/dialogs/favorite_tree.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace {

using Qvpf::bench::SampleData;

// An entry holding every saved feature's current value, the defaults included.
std::int64_t StoreEveryValue(SampleData& sample, Qvpf::CUICmd_Favorite& store, const std::u16string& name) {
  if (!store.AddEntry(name)) return -1;
  CCurrentUserRegAccess entry(store.KeyPath() + u"\\" + Qvpf::EncodeHexW(name));
  std::int64_t held = 0;
  for (const std::string& feature : store.GetSavedFeatures()) {
    std::u16string value;
    sample.Data().GetCurrentOptionW(feature, value);
    if (entry.SetUnterminatedStringValue(qv::Utf8ToUtf16(feature), value)) ++held;
  }
  return held;
}

void BM_FavoriteTreeBuild(benchmark::State& state) {
  Qvpf::ResetFavoriteSavedFeaturesForTest();
  SampleData sample;
  sample.Open();
  OEMUIPSPARAM params{};
  params.hPrinter = sample.Printer();
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  HWND page = CreateWindowExW(0, u"Static", u"Edit", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, page,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2212)), nullptr, nullptr);
  {
    Qvpf::CUICmd_Favorite store(&sample.Data());
    const std::int64_t held = StoreEveryValue(sample, store, u"Every");
    if (held <= 0 || StoreEveryValue(sample, store, u"Every Again") <= 0) {
      state.SkipWithError("no store for the sample printer");
    } else {
      Qvpf::CFavoriteDataCache cache(&sample.Data());
      cache.Load();
      Qvpf::CFavoriteDlgContext dialog;
      dialog.firstObject = &cache;
      const std::size_t first = cache.IndexOf(u"Every"), second = cache.IndexOf(u"Every Again");
      cache.SetCurrentIndex(first);
      Qvpf::CTreeView_Favorite tree(&context, &sample.Data(), page, "TV_D048_FavoriteTreeView", &dialog);
      tree.Initialize(nullptr);
      bool atFirst = true;
      for (auto _ : state) {
        atFirst = !atFirst;
        cache.SetCurrentIndex(atFirst ? first : second);
        benchmark::DoNotOptimize(tree.Refresh());
      }
      state.SetLabel("stored=" + std::to_string(held) + " nodes=" + std::to_string(tree.Records().size()) +
                     " builds=" + std::to_string(tree.BuildCount()));
    }
  }
  DestroyWindow(page);
  sample.Close();
  Qvpf::ResetFavoriteSavedFeaturesForTest();
}
BENCHMARK(BM_FavoriteTreeBuild)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
