// What the editor's preview costs on the sample's A4 with "Confidential": one drag step (the layout
// and the composition from the drag canvas, as each mouse move runs them; it must stay well inside
// a frame of 16 ms) and one whole paint (layout, drag image, the watermark painted and decorated,
// composition, the copy to the window).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/user/cursor.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/bench/sample_bench_data.h"
#include "ui/dialogs/watermark_preview.h"

namespace {

struct EditorPreview {
  Qvpf::bench::SampleData sample;
  OEMUIPSPARAM params{};
  std::unique_ptr<Qvpf::CSystemUIInfo> context;
  std::unique_ptr<Qvpf::test::CTestPage> page;
  std::unique_ptr<Qvpf::CBitmapCtrl_WatermarkPreview> preview;
  HWND item = nullptr;

  bool Open() {
    sample.Open();
    auto& data = sample.Data();
    for (auto [feature, value] : {std::pair{"PaperSize", "A4"},
                                  {"wmPreviewPaperSize", "A4"},
                                  {"wmPreviewOrientation", "Portrait"},
                                  {"wmPreviewInColor", "On"},
                                  {"wmPosition", "Center"}})
      data.SetValue(feature, value);
    Qvpf::SetTextValue(&data, "wmName", u"Confidential");
    Qvpf::SetTextValue(&data, "wmText", u"Confidential");
    context = std::make_unique<Qvpf::CSystemUIInfo>(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
    page = std::make_unique<Qvpf::test::CTestPage>();
    item = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | 0x0E, 10, 10, 200, 260, page->Window(),
                           reinterpret_cast<HMENU>(UINT_PTR{1289}), nullptr, nullptr);
    page->Add(u"Edit", 41038, u"");
    page->Add(u"Edit", 41040, u"");
    preview = std::make_unique<Qvpf::CBitmapCtrl_WatermarkPreview>(context.get(), &data, page->Window(),
                                                                   "BMP_D026_wmPreviewBitmap");
    if (!preview->Initialize(nullptr)) return false;
    Qvpf::CMsgInfo activate(WM_NOTIFY, 0, 0, page->Window());
    preview->OnPageActivate(&activate);
    return preview->Paint();
  }
  void Close() {
    preview.reset();
    page.reset();
    sample.Close();
  }
};

void BM_DragStep(benchmark::State& state) {
  EditorPreview editor;
  if (!editor.Open()) {
    state.SkipWithError("the preview did not paint");
    editor.Close();
    return;
  }
  POINT at{100, 130};
  ClientToScreen(editor.item, &at);
  // The button goes down on the page first, as a drag begins.
  SetCursorPos(at.x, at.y);
  SendMessageW(editor.item, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 130));
  if (!editor.preview->Dragging()) state.SkipWithError("the press started no drag");
  int step = 0;
  for (auto _ : state) {
    SetCursorPos(at.x + (step++ % 20), at.y);
    editor.preview->DragWatermark(WM_MOUSEMOVE, false);
  }
  SendMessageW(editor.item, WM_LBUTTONUP, 0, MAKELPARAM(100, 130));
  editor.Close();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

void BM_Paint(benchmark::State& state) {
  EditorPreview editor;
  if (!editor.Open()) {
    state.SkipWithError("the preview did not paint");
    editor.Close();
    return;
  }
  for (auto _ : state)
    if (!editor.preview->Paint()) state.SkipWithError("the preview did not paint");
  editor.Close();
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);

}  // namespace
