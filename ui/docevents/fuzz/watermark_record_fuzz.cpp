// libFuzzer target: the 784-byte watermark record with any contents (a text without a terminator,
// any font, angle, scale, density, position, offsets, border and repeat, a bitmap path that names
// nothing), painted through the mini-GDI's PostScript driver as a job's page paints it, and its
// bounds taken as the previews take them.
//
// The painter reads the texts bounded and draws, or refuses, without a fault; what it writes is
// PostScript text: printable ASCII in lines ended by CR LF.
//
// Input: the record's bytes (zeros past the input's end; a longer input is not taken); the record's
// font height is taken modulo 1000 points and the copies of a repeat are the painter's own bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/watermarks/watermark_info.h"
#include "ui/docevents/watermarks/watermark_painter.h"

namespace {

constexpr int kPageWidth = 794;  // A4 at 96 dots per inch
constexpr int kPageHeight = 1123;

class PostScriptModel : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") return E_FAIL;
    option = "PS";
    return S_OK;
  }
};

bool IsPostScriptText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
      ++i;
    } else if (c < 0x20 || c > 0x7E) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The records that wrote PostScript so far, so that a run can show the painter drew.
int g_recordsPainted = 0;

int FuzzWatermarkRecord(const std::uint8_t* bytes, std::size_t size) {
  if (size > sizeof(Qvpf::WatermarkRecord)) return 0;
  Qvpf::WatermarkRecord record;
  // The record is plain bytes on disk: any bytes make one, so they are copied in as they come.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  std::memcpy(static_cast<void*>(&record), bytes, size);
  // Glyph outlines of a thousand-point font are as many points as of a small one, only slower.
  record.font.lfHeight %= 1000;

  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return 0;
  PostScriptModel model;
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = 96;
  Qvpf::CXSpooler spooler;
  {
    Qvpf::CPrintDC dc(memory, &model, &devmode);
    dc.SetSpooler(&spooler);
    Qvpf::CGraphics graphics(dc);
    Qvpf::CWatermarkPainter painter(&graphics, memory, kPageWidth, kPageHeight, 0, 0, kPageWidth, kPageHeight, 0, 0,
                                    0, 0);
    painter.SetRecord(record);
    painter.PaintRecord();
    RECT bounds{};
    painter.GetBounds(bounds);
  }
  if (!IsPostScriptText(spooler.View())) __builtin_trap();
  if (spooler.Size() != 0) ++g_recordsPainted;
  DeleteDC(memory);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_watermark_record_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzWatermarkRecord(data, size);
}
#endif
