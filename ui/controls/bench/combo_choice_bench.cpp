// One choice in the sample printer's duplex box as a user makes it: the pick (CBN_SELENDOK through
// ApplySelection: the model change through the rules) and the page refresh it posts (the feature
// states read again, every control of the Basic tab refreshed from the model). The choice
// alternates between long and short edge, so that every round changes the model.
#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_classes.h"
#include "ui/core/ctrlbase/ctr_creator.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace {

constexpr UINT kBasicTemplate = 110;
constexpr int kDuplexBox = 1018;

INT_PTR PlainPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The sample printer's data manager over its model, as the pages reach it.
struct SampleData : Qvpf::test::SampleDataMgrTest {
  void TestBody() override {}
  void Open() { SetUp(); }
  void Close() { TearDown(); }
  Qvpf::CDataMgr& Data() { return data_; }
};

void BM_DuplexChoiceWithPageRefresh(benchmark::State& state) {
  Qvpf::RegisterControlClasses();
  SampleData sample;
  sample.Open();
  HMODULE library =
      LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  // The tab's template makes a child window: it needs a frame.
  HWND frame = CreateWindowExW(0, u"Static", u"Frame", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr,
                               nullptr, nullptr);
  HWND page = library ? CreateDialogParamW(library, MAKEINTRESOURCEW(kBasicTemplate), frame, PlainPage, 0) : nullptr;
  if (!page) {
    state.SkipWithError(library ? "the sample's Basic tab could not be made" : "no sample resource library");
    DestroyWindow(frame);
    sample.Close();
    return;
  }
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  Qvpf::CDataMgr& data = sample.Data();
  std::list<std::string> items;
  data.EnumLayout("TAB_T013_Basic", items, false);
  Qvpf::CCtrCreator creator(&context, &data);
  std::vector<std::unique_ptr<Qvpf::CCtrlBase>> controls;
  Qvpf::CComboBox* duplex = nullptr;
  for (const auto& item : items) {
    auto control = creator.CreateControl(item, page, "TAB_T013_Basic", nullptr);
    if (!control || !control->Initialize(nullptr)) continue;
    control->UpdateFromDspInfo(nullptr);
    if (item == "CMB_T013_Duplex") duplex = dynamic_cast<Qvpf::CComboBox*>(control.get());
    controls.push_back(std::move(control));
  }
  HWND box = GetDlgItem(page, kDuplexBox);
  if (!duplex || !box) {
    state.SkipWithError("no duplex box");
  } else {
    int position = 1;
    for (auto _ : state) {
      position = position == 1 ? 2 : 1;
      SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
      Qvpf::CMsgInfo pick(WM_COMMAND, MAKEWPARAM(kDuplexBox, CBN_SELENDOK), reinterpret_cast<LPARAM>(box), page);
      duplex->OnCommand(&pick);
      MSG posted{};
      while (PeekMessageW(&posted, page, Qvpf::kMsgRefreshControls, Qvpf::kMsgRefreshControls, PM_REMOVE)) {
        data.RefreshFeaturesInfo();
        Qvpf::CMsgInfo refresh(posted.message, posted.wParam, posted.lParam, page);
        for (auto& control : controls) control->UpdateFromDspInfo(&refresh);
      }
    }
    std::string current;
    data.GetValue("Duplex", current);
    state.SetLabel("Duplex=" + current);
  }
  controls.clear();
  DestroyWindow(frame);
  FreeLibrary(library);
  sample.Close();
}
BENCHMARK(BM_DuplexChoiceWithPageRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
