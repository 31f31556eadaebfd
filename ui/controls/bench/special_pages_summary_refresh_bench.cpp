// One refresh of the special-pages summary list holding 250 inserts: a full refill (the list asked
// for a rebuild, as after every change) and a plain refresh that copies each element's selection
// into its row. The list view is refreshed after every action of the tab.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "platform/testing/machine_fixture.h"
#include "platform/user/list_view.h"
#include "platform/user/window.h"
#include "ui/controls/special_pages_summary_controls.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace {

constexpr UINT kItem = 1590;
constexpr char kLayout[] = "LST_T010_SpecialPagesSummary";

class CBenchData : public Qvpf::test::CControlData {
 public:
  std::map<UINT, std::u16string> strings = {
      {54432, u"Page"}, {54433, u"Kind"}, {54434, u"Summary"}, {54439, u"Insert"}};
  // An unknown id empties the text as well as answering false, so no earlier string is left in the
  // caller's variable.
  bool GetResourceString(UINT id, std::u16string& text) override {
    auto found = strings.find(id);
    text = found == strings.end() ? std::u16string() : found->second;
    return found != strings.end();
  }
  // Whatever feature is asked for has the value 1.
  HRESULT GetCurrentOptionValue(const std::string&, LONG* value) override {
    *value = 1;
    return S_OK;
  }
};

struct Machine : qv::test::MachineTest {
  void TestBody() override {}
  void Open() { SetUp(); }
  void Close() { TearDown(); }
};

// Both benchmarks share this set-up and differ only in whether the list is marked as modified
// before each refresh.
void RefreshRounds(benchmark::State& state, bool refill) {
  Machine machine;
  machine.Open();
  CBenchData data;
  data.layouts[kLayout] = {20, {{"Resource", kItem}}, {}, ""};
  data.itemFeatures[kLayout] = "SpecialPagesSummary";
  data.features["SpecialPagesSummary"].display = u"Special Pages";
  HWND page = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  HWND view = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 200, page,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
  // The list is reached through a global function and is not owned here, so it is emptied first in
  // case an earlier run left elements.
  Qvpf::CSP_ListViewDisplayInfo* list = Qvpf::SheetSPList();
  list->Clear();
  // The elements differ in one argument only, which counts up from 1 to kSPMaxInserts.
  for (int i = 0; i < Qvpf::kSPMaxInserts; ++i)
    list->Append(std::make_unique<Qvpf::CSP_InsertElement>("After", "A4", "White", "Plain", "Off", "Millimeter", 1,
                                                           i + 1, 0, 0));
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    Qvpf::CListView_SP_Summary control(&context, &data, page, kLayout);
    control.Initialize(nullptr);
    // The first fill happens outside the timing; the plain refresh then always meets a filled
    // list.
    control.UpdateFromDspInfo(nullptr);
    for (auto _ : state) {
      // Set anew in each round, so that the refill does not depend on the mark outliving the
      // refresh before.
      if (refill) list->SetModified(true);
      benchmark::DoNotOptimize(control.UpdateFromDspInfo(nullptr));
    }
    // A refresh that left the view short of rows would look fast, so the row count is checked
    // against the number of inserts.
    if (SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) != Qvpf::kSPMaxInserts) state.SkipWithError("not filled");
  }
  DestroyWindow(page);
  // Done once the control is gone, since it reads its rows from this data.
  Qvpf::GetSPListInfoMap()->Clear();
  machine.Close();
}

void BM_RefillWith250Inserts(benchmark::State& state) { RefreshRounds(state, true); }
void BM_SelectionCopyWith250Inserts(benchmark::State& state) { RefreshRounds(state, false); }

}  // namespace

BENCHMARK(BM_RefillWith250Inserts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionCopyWith250Inserts)->Unit(benchmark::kMicrosecond);
