// What the PostScript watermark costs a page on the PScript5 host: the pieces of a page after the
// first for the sample's "Confidential" (72-point text placed once, its drawing a procedure called
// by name) and "Copy" (36-point text repeated over the page, drawn inline on every page), with the
// bytes of the pieces; and cutting a 1 MiB piece into 'oKRS' packets on a recording printer
// against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_entry.h"
#include "platform/machine/machine.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/tests/recording_printer.h"
#include "ui/docevents/watermarks/tests/watermark_settings_model.h"
#include "ui/docevents/wm_job_generator.h"

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

struct Paths : qv::test::MachineTest {
  static std::filesystem::path Samples() { return SamplesBuildDir(); }
};

// A machine with the sample installed on the PostScript core, opened; the drawing's DC records.
struct Machine {
  qv::test::TempDir dir;
  HANDLE printer = nullptr;
  qv::gdi::PrinterDeviceMaker previous = nullptr;
  Machine() {
    qv::Machine::Open(dir.Path() / "machine");
    qv::spooler::InstallPrinter({u"QV PS", u"", Paths::Samples() / "driver", qv::spooler::CoreKind::PostScript});
    OpenPrinterW(const_cast<LPWSTR>(u"QV PS"), &printer, nullptr);
    previous = qv::gdi::SetPrinterDeviceMaker(&Qvpf::test::MakeRecording);
  }
  ~Machine() {
    qv::gdi::SetPrinterDeviceMaker(previous);
    if (printer) ClosePrinter(printer);
    qv::Machine::Close();
  }
};

// The watermark settings of one sample watermark, as texts.
class WatermarkModel : public Qvpf::test::WatermarkSettingsModel {
 public:
  WatermarkModel(const char* text, int height, int angle, const char* repeat) : WatermarkSettingsModel(height) {
    values_ = {{"wmName", text},   {"wmType", "Text"},         {"wmText", text},         {"wmBitmap", ""},
               {"wmColor", "255"}, {"wmAngle", std::to_string(angle)}, {"wmScale", "100"}, {"wmDensity", "50"},
               {"wmPosition", "Center"}, {"wmHorizontal", "0"},  {"wmVertical", "0"},      {"wmBorder", "Off"},
               {"wmRepeatOnWholePage", repeat}, {"PDLKind", "PS"}, {"MultipleUp", "None"},
               {"WatermarkOptions", "Foreground"}, {"WatermarkFirstPageOnly", "Off"}, {"EnableMixSizePrint", "False"},
               {"ImageRotation", "Off"}, {"MirroringImage", "False"}, {"BookletLayout", "Off"}};
  }
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR, LPCSTR*) override { return E_FAIL; }
};

void PageAfterTheFirst(benchmark::State& state, WatermarkModel& model) {
  Machine machine;
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = 600;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Qvpf::CWMJobContext context;
    context.SetJobParameters(&model, &devmode, machine.printer, DMORIENT_PORTRAIT, 2970, 2100,
                             {4233, 4233, 205767, 292767}, 600, 1);
    std::string background, foreground;
    context.MakeBackgroundPage(background);
    context.MakeForegroundPage(foreground);
    bytes = background.size() + foreground.size();
    benchmark::DoNotOptimize(foreground.data());
  }
  if (bytes == 0) state.SkipWithError("the page got no piece");
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PageAfterTheFirstConfidential(benchmark::State& state) {
  WatermarkModel model("CONFIDENTIAL", 72, 45, "Off");
  PageAfterTheFirst(state, model);
}
BENCHMARK(BM_PageAfterTheFirstConfidential)->Unit(benchmark::kMicrosecond);

void BM_PageAfterTheFirstCopy(benchmark::State& state) {
  WatermarkModel model("COPY", 36, 30, "On");
  PageAfterTheFirst(state, model);
}
BENCHMARK(BM_PageAfterTheFirstCopy)->Unit(benchmark::kMicrosecond);

class PacketSender : public Qvpf::CDocEventPS {
 public:
  explicit PacketSender(HDC dc) : CDocEventPS(nullptr) { dc_ = dc; }
};

void BM_SendWatermarkPacket1MiB(benchmark::State& state) {
  Machine machine;
  HDC dc = CreateDCW(u"WINSPOOL", u"QV PS", nullptr, nullptr);
  const std::string piece(kPieceBytes, 'x');
  {
    PacketSender sender(dc);
    for (auto _ : state) {
      Qvpf::test::g_seen.escapes.clear();
      sender.SendWatermarkPacket(Qvpf::kWatermarkPieceForeground, piece, 1);
    }
    state.counters["packets"] = static_cast<double>(Qvpf::test::g_seen.escapes.size());
  }
  DeleteDC(dc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPieceBytes));
}
BENCHMARK(BM_SendWatermarkPacket1MiB)->Unit(benchmark::kMicrosecond);

void BM_Memcpy1MiB(benchmark::State& state) {
  const std::vector<char> from(kPieceBytes, 'x');
  std::vector<char> to(kPieceBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kPieceBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPieceBytes));
}
BENCHMARK(BM_Memcpy1MiB)->Unit(benchmark::kMicrosecond);

}  // namespace
