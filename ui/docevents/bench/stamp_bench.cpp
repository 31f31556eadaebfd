// What the Unidrv page stamping costs: loading a 2000 x 2000 24-bit watermark bitmap, greyed and at
// density 50, against a plain copy of the file's bytes (both report the file's bytes per second);
// and one page of repeated text, 75 items each announced by escape 0x5004, on a recording printer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/text_model.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/gdi_stamp_drawer.h"
#include "ui/docevents/tests/recording_printer.h"

namespace {

constexpr int kSide = 2000;
constexpr char16_t kBitmap[] = u"C:\\wm2000.bmp";

// The destructor body closes the machine before the member dir is destroyed, so the directory
// outlives its use.
struct Machine {
  qv::test::TempDir dir;
  Machine() { qv::Machine::Open(dir.Path() / "machine"); }
  ~Machine() { qv::Machine::Close(); }
};

std::vector<BYTE> BitmapFile() {
  // Rows are padded to a multiple of four bytes: (6000 + 3) / 4 * 4 gives 6000, so this width
  // needs no padding and the file has 54 + 6000 * 2000 = 12,000,054 bytes.
  const std::size_t stride = (3 * kSide + 3) / 4 * 4;
  std::vector<BYTE> file(54 + stride * kSide);
  for (std::size_t i = 54; i < file.size(); ++i) file[i] = static_cast<BYTE>(i * 31);
  // Stored little-endian, 0x4D42 gives the bytes "BM". The pixels start at 54, after a 14-byte
  // file header and a 40-byte info header. Fields not written stay 0, which for the compression
  // means uncompressed.
  qv::StoreLE<std::uint16_t>(file.data(), 0x4D42);
  qv::StoreLE<std::uint32_t>(file.data() + 10, 54);
  BYTE* h = file.data() + 14;
  qv::StoreLE<std::uint32_t>(h, 40);
  qv::StoreLE<std::int32_t>(h + 4, kSide);
  qv::StoreLE<std::int32_t>(h + 8, kSide);
  qv::StoreLE<std::uint16_t>(h + 12, 1);
  qv::StoreLE<std::uint16_t>(h + 14, 24);
  return file;
}

void BM_LoadBitmapFileGreyDensity50(benchmark::State& state) {
  Machine machine;
  const std::vector<BYTE> file = BitmapFile();
  // The machine must be open by now, since its drive C receives the file kBitmap names. The
  // temporary stream closes at the end of the statement, so the file is complete before the loop.
  std::ofstream(qv::Machine::Current().DriveC() / "wm2000.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  for (auto _ : state) {
    HGLOBAL block = Qvpf::CGdiStampDrawer::LoadBitmapFile(kBitmap, true, 50);
    if (!block) {
      state.SkipWithError("the bitmap was refused");
      break;
    }
    // Freed in each pass so that blocks do not pile up; the release is therefore part of the
    // measured time.
    GlobalFree(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_LoadBitmapFileGreyDensity50)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheFile(benchmark::State& state) {
  const std::vector<BYTE> file = BitmapFile();
  std::vector<BYTE> copy(file.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), file.data(), file.size());
    // These two calls keep the compiler from dropping a copy whose result is never read.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_MemcpyOfTheFile)->Unit(benchmark::kMillisecond);

void BM_RepeatedTextPageOf75Items(benchmark::State& state) {
  Machine machine;
  // Set before CreateDCW so that the DC is made on the recording device.
  const auto previous = qv::gdi::SetPrinterDeviceMaker(&Qvpf::test::MakeRecording);
  HDC dc = CreateDCW(u"WINSPOOL", u"Recorder", nullptr, nullptr);
  LOGFONTW font{};
  // A negative height asks for the character height, not the cell height.
  font.lfHeight = -200;
  font.lfWeight = 700;
  std::u16string(u"DejaVu Sans").copy(font.lfFaceName, 11);
  HFONT measureFont = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, measureFont);
  RECT box{0, 0, 0, 0};
  // DT_CALCRECT only measures: starting from 0, right and bottom become the text's width and
  // height.
  DrawTextW(dc, u"DRAFT", 5, &box, DT_CALCRECT | DT_NOCLIP);
  // The font must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(measureFont);
  // 5 columns and 15 rows of the text's box.
  const Qvpf::PageStampInfo page =
      Qvpf::test::Page(static_cast<float>(5 * box.right), static_cast<float>(15 * box.bottom));
  Qvpf::CGdiStampDrawer drawer(nullptr, nullptr, false);
  for (auto _ : state) {
    // Cleared in each pass, so the count after the loop covers only the last page: 5 * 15 = 75
    // items.
    Qvpf::test::g_seen = Qvpf::test::Seen{};
    drawer.DrawTextWatermark(dc, page, Qvpf::kRepeatOverPage, font, u"DRAFT", 0x3333FF, Qvpf::BorderType::kNone, false);
  }
  state.counters["items"] = static_cast<double>(Qvpf::test::Placements().size());
  DeleteDC(dc);
  qv::gdi::SetPrinterDeviceMaker(previous);
}
BENCHMARK(BM_RepeatedTextPageOf75Items)->Unit(benchmark::kMicrosecond);

}  // namespace
