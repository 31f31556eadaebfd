// libFuzzer target: the header and footer record (768 bytes) as the renderer answers it to escape
// 0x5006, and the renderer's page record (escape 0x5001: three words and eight floats, NaN, infinite
// or huge among them), drawn by the stamp on a recording printer as a page of the job draws them.
//
// The record reads bounded whatever its texts; only the six header and footer places are drawn, each
// once (items at one place are one text), so a page draws at most six texts and sends at most six
// placements; the drawing bracket (0x5008) is always closed last.
//
// Input: bytes 0-767 the record (zeros past the input's end); 768-811 the page record; byte 812 the
// layout (bit 0 booklet, bit 1 N-up, bit 2 the renderer refuses the page record); byte 813 the font
// size in points (0 leaves the setting out).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/header_footer_stamp.h"
#include "ui/docevents/tests/recording_printer.h"

namespace {

constexpr std::size_t kPageAt = Qvpf::HeaderFooterRecord::kSize;
constexpr std::size_t kLayoutAt = kPageAt + Qvpf::PageStampInfo::kSize;
constexpr std::size_t kInputSize = kLayoutAt + 2;

}  // namespace

// The texts drawn so far, so that a run can show it reached the drawing.
std::size_t g_headerFooterTextsDrawn = 0;

int FuzzHeaderFooterRecord(const std::uint8_t* bytes, std::size_t size) {
  if (size > kInputSize) return 0;
  std::vector<std::uint8_t> input(bytes, bytes + size);
  input.resize(kInputSize, 0);

  std::array<BYTE, Qvpf::HeaderFooterRecord::kSize> recordBytes{};
  std::copy_n(input.begin(), recordBytes.size(), recordBytes.begin());
  // The record reads bounded and writes back what it read within each field.
  const Qvpf::HeaderFooterRecord read = Qvpf::HeaderFooterRecord::FromBytes(recordBytes);
  if (read.userName.size() >= Qvpf::HeaderFooterRecord::kUserNameUnits ||
      read.documentName.size() >= Qvpf::HeaderFooterRecord::kDocumentNameUnits ||
      read.time.size() >= Qvpf::HeaderFooterRecord::kTimeUnits)
    __builtin_trap();
  if (Qvpf::HeaderFooterRecord::FromBytes(read.ToBytes()).documentName != read.documentName) __builtin_trap();

  const std::uint8_t layout = input[kLayoutAt];
  Qvpf::test::CScriptedModelMgr model;
  model.current["HFFont"] = "DejaVu Sans";
  if (input[kLayoutAt + 1] != 0) model.current["HFFontSize"] = std::to_string(input[kLayoutAt + 1] % 97);
  if (layout & 1) model.current["PageLayout"] = "Booklet";
  model.current["MultipleUp"] = (layout & 2) ? "2" : "None";

  Qvpf::test::g_seen = Qvpf::test::Seen{};
  Qvpf::test::g_seen.headerFooterRecord = std::vector<BYTE>(recordBytes.begin(), recordBytes.end());
  if (!(layout & 4))
    Qvpf::test::g_seen.pageRecord = std::vector<BYTE>(input.begin() + kPageAt, input.begin() + kLayoutAt);
  const auto previous = qv::gdi::SetPrinterDeviceMaker(&Qvpf::test::MakeRecording);
  HDC dc = CreateDCW(u"WINSPOOL", u"Recorder", nullptr, nullptr);
  if (dc) {
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    devmode.dmPrintQuality = 600;
    std::array<BYTE, Qvpf::PageStampInfo::kSize> pageBytes{};
    std::copy_n(input.begin() + kPageAt, pageBytes.size(), pageBytes.begin());
    Qvpf::CHeaderFooterStamp stamp(&model, &devmode, nullptr);
    stamp.DrawHeaderFooter(dc, Qvpf::PageStampInfo::FromBytes(pageBytes), 0);
    for (const Qvpf::PlacedHeaderFooter& placed : stamp.Placed())
      if (!Qvpf::IsHeaderFooterPosition(placed.position)) __builtin_trap();
    if (stamp.Placed().size() > Qvpf::HeaderFooterRecord::kItemCount) __builtin_trap();
    const std::size_t drawn = Qvpf::test::CountCalls("DrvTextOut");
    if (drawn > Qvpf::HeaderFooterRecord::kItemCount) __builtin_trap();
    g_headerFooterTextsDrawn += drawn;
    if (Qvpf::test::Placements().size() > Qvpf::HeaderFooterRecord::kItemCount) __builtin_trap();
    // The bracket: opened at most once, and the last word sent closes it.
    std::vector<std::uint32_t> brackets;
    for (const Qvpf::test::Escape& e : Qvpf::test::g_seen.escapes)
      if (e.code == Qvpf::kEscapeHeaderFooterDraw && e.in.size() == 4)
        brackets.push_back(qv::LoadLE<std::uint32_t>(e.in.data()));
    if (brackets.empty() || brackets.back() != 0 || brackets.size() > 2) __builtin_trap();
    DeleteDC(dc);
  }
  qv::gdi::SetPrinterDeviceMaker(previous);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_header_footer_record_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzHeaderFooterRecord(data, size);
}
#endif
