// What a watermark costs on one A4 page through the PostScript driver at 600 dpi: the sample's "Copy"
// (36-point bold text at 30 degrees repeated over the page) against the same text placed once, and a
// 200 x 200 24-bit bitmap repeated over the page against one copy. "bytes" is the PostScript of one
// page, "copies" how many placements it holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/watermarks/watermark_painter.h"

namespace {

// 210 mm is 210 / 25.4 * 96 = 793.7 pixels and 297 mm is 1122.5, each rounded to a whole pixel.
constexpr int kPageWidth = 794, kPageHeight = 1123;  // A4 at the screen's 96 dpi
constexpr char16_t kBitmap[] = u"C:\\tile200.bmp";

// Keeps one machine open for as long as the object lives. The destructor body closes it before
// `dir` is destroyed, so the directory still exists during Close.
struct Machine {
  qv::test::TempDir dir;
  Machine() { qv::Machine::Open(dir.Path() / "machine"); }
  ~Machine() { qv::Machine::Close(); }
};

// Answers "PDLKind" with "PS", so that the PostScript path is the one measured, and fails for any
// other feature asked through this call.
class PostScriptModel : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") return E_FAIL;
    option = "PS";
    return S_OK;
  }
};

// The record starts zeroed, so `type` stays 0 here, a text, against the 1 that BitmapRecord sets.
Qvpf::WatermarkRecord CopyRecord(bool repeat) {
  Qvpf::WatermarkRecord record{};
  Qvpf::CWatermarkInfo::CopyText(record.text, Qvpf::kWatermarkTextUnits, u"COPY");
  record.font.lfHeight = 36;
  record.font.lfWeight = 700;
  // Twelve bytes are the five UTF-16 units of the name and its terminator.
  std::memcpy(record.font.lfFaceName, u"Arial", 12);
  record.color = 0x808080;
  record.angle = 30;
  record.density = 40;
  record.scale = 100;
  record.position = 4;
  record.repeatOnWholePage = repeat ? 1 : 0;
  return record;
}

Qvpf::WatermarkRecord BitmapRecord(bool repeat) {
  Qvpf::WatermarkRecord record{};
  record.type = 1;
  Qvpf::CWatermarkInfo::CopyText(record.bitmapPath, Qvpf::kWatermarkPathUnits, kBitmap);
  record.density = 60;
  record.scale = 100;
  record.position = 4;
  record.repeatOnWholePage = repeat ? 1 : 0;
  return record;
}

void WriteTile() {
  const int side = 200;
  // BMP rows are padded to a multiple of four bytes: (600 + 3) / 4 * 4 = 600, so this side needs
  // no padding and the pixels take 120000 bytes.
  const std::size_t stride = (3 * side + 3) / 4 * 4, image = stride * side;
  std::vector<char> file(54 + image);
  // File size, reserved, offset of the pixels (14-byte file header plus 40-byte info header), info
  // header size, width and height. Copied from byte 2 on, they end at byte 25, just before the
  // planes at 26. The header bytes left zero mean an uncompressed image.
  const std::uint32_t fields[] = {static_cast<std::uint32_t>(file.size()), 0, 54, 40, side, side};
  file[0] = 'B';
  file[1] = 'M';
  for (int i = 0; i < 6; ++i) std::memcpy(file.data() + 2 + 4 * i, &fields[i], 4);
  const std::uint16_t planes = 1, bits = 24;
  std::memcpy(file.data() + 26, &planes, 2);
  std::memcpy(file.data() + 28, &bits, 2);
  // The pattern repeats every 251 bytes, which does not divide the 600-byte row, so neighbouring
  // rows differ.
  for (std::size_t i = 0; i < image; ++i) file[54 + i] = static_cast<char>(i * 7 % 251);
  std::ofstream(*qv::HostPathFromWindows(kBitmap), std::ios::binary)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
}

void Paint(benchmark::State& state, const Qvpf::WatermarkRecord& record) {
  Machine machine;
  WriteTile();
  PostScriptModel model;
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 600;
  HDC memory = CreateCompatibleDC(nullptr);
  std::size_t bytes = 0;
  {
    // The inner block ends the objects that draw on `memory` before DeleteDC releases it.
    Qvpf::CPrintDC dc(memory, &model, &devmode);
    Qvpf::CXSpooler spooler;
    dc.SetSpooler(&spooler);
    Qvpf::CGraphics graphics(dc);
    for (auto _ : state) {
      // A new painter in each round puts its construction and SetRecord inside the measured time.
      Qvpf::CWatermarkPainter painter(&graphics, memory, kPageWidth, kPageHeight, 0, 0, kPageWidth, kPageHeight, 0,
                                      0, 0, 0);
      painter.SetRecord(record);
      if (!painter.PaintRecord()) state.SkipWithError("the watermark was not drawn");
      // The size is read before the spooler is emptied. Without the emptying each round would add
      // its page to the last one, and "bytes" would grow with the number of rounds.
      bytes = spooler.Size();
      spooler.Empty();
    }
    // This painter only measures, and after the timed loop, so counting the placements adds
    // nothing to the result.
    Qvpf::CWatermarkPainter painter(&graphics, memory, kPageWidth, kPageHeight, 0, 0, kPageWidth, kPageHeight, 0, 0,
                                    0, 0);
    painter.SetRecord(record);
    const SIZE box = painter.GetBoxSize(painter.MeasureText(), painter.GetBorderWidth());
    // The grid is laid out in cells: a bitmap's own placed size, or the extent of a text's box
    // once it is turned by the record's angle.
    const SIZE cell = record.type == 1 ? painter.GetBitmapSize(200, 200, 0, 0) : painter.GetRotatedExtent(box);
    state.counters["copies"] =
        record.repeatOnWholePage ? static_cast<double>(painter.GetRepeatGrid(cell.cx, cell.cy).size()) : 1.0;
  }
  DeleteDC(memory);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_CopyRepeatedText(benchmark::State& state) { Paint(state, CopyRecord(true)); }
BENCHMARK(BM_CopyRepeatedText)->Unit(benchmark::kMicrosecond);

void BM_CopySingleText(benchmark::State& state) { Paint(state, CopyRecord(false)); }
BENCHMARK(BM_CopySingleText)->Unit(benchmark::kMicrosecond);

void BM_RepeatedBitmap200(benchmark::State& state) { Paint(state, BitmapRecord(true)); }
BENCHMARK(BM_RepeatedBitmap200)->Unit(benchmark::kMicrosecond);

void BM_SingleBitmap200(benchmark::State& state) { Paint(state, BitmapRecord(false)); }
BENCHMARK(BM_SingleBitmap200)->Unit(benchmark::kMicrosecond);

}  // namespace
