// One choice in the sample printer's Advanced tree as the common sheet reports it: SEL_CHANGED for
// "Paper Tray Selection" through the tab's callback (the model change through the rules, the
// tray rule, and the refresh of every item of the tree through the tab's constraint hook). The
// choice alternates, so that every round changes the model.
//
// Two cases: with the paper source "FormSource" the tray rule fires on every other round (an
// application's sheet picking "Application" sets the tray back to automatic); with "TraySource" it
// never does. The callback has no page (hDlg null): the host kind then comes from the sheet's own
// flags, an application's sheet here, and constraint messages would have no owner.
//
// Times swing with the load on the machine database the printer data lives in, so each case also
// counts what a change costs: printer-data reads and items refreshed per change. Those counts are
// what to compare between builds. The build is the sanitizer build: times are ASan figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/spooler/printer_data_stats.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/bench/sample_bench_data.h"
#include "ui/dialogs/dsp_advanced.h"

namespace {

using Qvpf::bench::SampleData;

// The Advanced tab, counting its whole-tree refreshes.
class CCountingAdvanced : public Qvpf::CDspAdvanced {
 public:
  using CDspAdvanced::CDspAdvanced;
  bool RefreshItems() override {
    ++refreshes;
    return CDspAdvanced::RefreshItems();
  }
  std::int64_t refreshes = 0;
};

// state.range(0): 1 when the tray rule fires on the "Application" rounds, 0 when it never does.
void BM_AdvancedTreeSelection(benchmark::State& state) {
  const bool ruleFires = state.range(0) != 0;
  SampleData sample;
  sample.Open();
  sample.Data().SetValue("PDLKind", "QNT");
  sample.Data().SetValue("DefaultSource", ruleFires ? "FormSource" : "TraySource");
  OEMUIPSPARAM params{};
  params.hPrinter = sample.Printer();
  params.pPrinterName = const_cast<LPWSTR>(u"QV Sample");
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    CCountingAdvanced tab(&context, &sample.Data(), "TAB_T007_Advanced", true);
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
      // Two untimed changes first (there and back): the first change of a process pays for caches and page
      // faults that would otherwise land on whichever case runs first.
      for (int warm = 0; warm < 2; ++warm) {
        param.OldSel = chosen.Sel;
        chosen.Sel = chosen.Sel == 0 ? 1 : 0;
        Qvpf::TreeTabCallback(&param);
      }
      tab.refreshes = 0;
      const std::uint64_t readsBefore = qv::spooler::PrinterDataReadCount();
      for (auto _ : state) {
        param.OldSel = chosen.Sel;
        chosen.Sel = chosen.Sel == 0 ? 1 : 0;
        benchmark::DoNotOptimize(Qvpf::TreeTabCallback(&param));
      }
      const auto reads = static_cast<double>(qv::spooler::PrinterDataReadCount() - readsBefore);
      state.counters["reads"] = benchmark::Counter(reads, benchmark::Counter::kAvgIterations);
      state.counters["refreshed_items"] = benchmark::Counter(
          static_cast<double>(tab.refreshes) * static_cast<double>(items.size()), benchmark::Counter::kAvgIterations);
      state.SetLabel(std::string(ruleFires ? "tray rule fires" : "tray rule idle") + " items=" +
                     std::to_string(items.size()));
    }
  }
  sample.Close();
}
// Four rounds: two to each option, so that the rule fires twice where it can.
BENCHMARK(BM_AdvancedTreeSelection)->Arg(1)->Arg(0)->Iterations(4)->Unit(benchmark::kMicrosecond);

}  // namespace
