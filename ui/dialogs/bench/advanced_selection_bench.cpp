// One choice in the sample printer's Advanced tree as the common sheet reports it: SEL_CHANGED for
// "Paper Tray Selection" through the tab's callback (the model change through the rules, the
// tray rule, and the refresh of every item of the tree through the tab's constraint hook). The
// choice alternates, so that every round changes the model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/description/dxd/resource_handler.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dsp_advanced.h"

namespace {

struct SampleData : Qvpf::test::SampleDataMgrTest {
  void TestBody() override {}
  void Open() {
    SetUp();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
  }
  void Close() {
    data_.SetResourceHandler(nullptr);
    TearDown();
  }
  Qvpf::CDataMgr& Data() { return data_; }
  HANDLE Printer() const { return printer_; }
  std::unique_ptr<CResourceHandler> resources_;
};

void BM_AdvancedTreeSelection(benchmark::State& state) {
  SampleData sample;
  sample.Open();
  OEMUIPSPARAM params{};
  params.hPrinter = sample.Printer();
  params.pPrinterName = const_cast<LPWSTR>(u"QV Sample");
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    Qvpf::CDspAdvanced tab(&context, &sample.Data(), "TAB_T007_Advanced", true);
    const auto& items = tab.GetItems();
    auto item = std::find_if(items.begin(), items.end(), [](const OPTITEM& i) {
      const auto* record = Qvpf::CDspTreeTab::RecordOf(i);
      return record && record->feature == "PaperTraySelectionMethod";
    });
    if (item == items.end() || item->pOptType == nullptr || item->pOptType->Count < 2) {
      state.SkipWithError("no tray selection item in the sample's Advanced tree");
    } else {
      OPTITEM& chosen = const_cast<OPTITEM&>(*item);
      CPSUICBPARAM param{};
      param.cbSize = sizeof param;
      param.Reason = CPSUICB_REASON_SEL_CHANGED;
      param.pCurItem = &chosen;
      param.UserData = reinterpret_cast<ULONG_PTR>(static_cast<Qvpf::CDspTreeTab*>(&tab));
      for (auto _ : state) {
        param.OldSel = chosen.Sel;
        chosen.Sel = chosen.Sel == 0 ? 1 : 0;
        benchmark::DoNotOptimize(Qvpf::TreeTabCallback(&param));
      }
      std::string current;
      sample.Data().GetValue("PaperTraySelectionMethod", current);
      state.SetLabel("items=" + std::to_string(items.size()) + " PaperTraySelectionMethod=" + current);
    }
  }
  sample.Close();
}
BENCHMARK(BM_AdvancedTreeSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
