// The PScript5 host's pages: the watermark's PostScript pieces in 'oKRS' packets on the
// application's DC.
#include <algorithm>
#include <cstring>
#include <string>

#include "framework/description/model/device_job_helpers.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/printer_dc.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/wm_job_generator.h"

namespace Qvpf {

CDocEventPS::~CDocEventPS() = default;

// A pending reset is served first, so the model is rebuilt from the renderer's current DEVMODE
// before the settings are applied and the watermark is made from them. A return of -1 leaves
// pageCounter_ as it was.
INT CDocEventPS::StartPage() {
  if (resetPending_) {
    FetchRendererDevmode(false);
    SetUpModel();
    resetPending_ = 0;
  }
  ApplyRendererSettings();
  // A page whose watermark could not be drawn (a preview kept the graphics) fails rather than
  // printing without it.
  if (!SendWatermarkPages()) {
    SetLastError(ERROR_BUSY);
    return -1;
  }
  // Counted only after the pieces went out: the first page must still see 0, the value on which
  // SendWatermarkPages makes and sends the procedure.
  ++pageCounter_;
  return 1;
}

bool CDocEventPS::ReadPaperImageableArea(LONG& left, LONG& top, LONG& right, LONG& bottom) {
  std::string paper;
  WMArea area;
  if (!CopyPaper(paper) || !ReadImageableAreaValues(&model_, "PaperSize", paper, area)) return false;
  left = area.left;
  top = area.top;
  right = area.right;
  bottom = area.bottom;
  return true;
}

// Asks for the paper of the current DEVMODE copy; a missing, null or empty option counts as
// failure and leaves `paper` untouched.
bool CDocEventPS::CopyPaper(std::string& paper) {
  const DEVMODEW* copy = Devmode();
  LPCSTR option = nullptr;
  if (!copy || model_.GetOptionFromDevmode(copy, devmodeSize_, "PaperSize", &option) != S_OK || !option || !*option)
    return false;
  paper = option;
  return true;
}

bool CDocEventPS::SendWatermarkPages() {
  if (!HasWatermarkName(&model_)) return true;
  WMArea area;
  // An unreadable area means no watermark, not a failed page. Success also implies a DEVMODE,
  // because CopyPaper checks it, and the lines below rely on that when they dereference the copy.
  if (!ReadPaperImageableArea(area.left, area.top, area.right, area.bottom)) return true;
  const DEVMODEW* copy = Devmode();
  std::string paper;
  short length = copy->dmPaperLength, width = copy->dmPaperWidth;
  if (CopyPaper(paper)) ReadJobPaperTenths(&model_, copy, paper, length, width);
  const WORD page = WatermarkPageIndex(pageCounter_);
  CWMJobContext context;
  context.SetJobParameters(&model_, copy, printer_, copy->dmOrientation, length, width, area, copy->dmPrintQuality,
                           page);
  // Later pages do not carry the procedure, so the context has to know whether the first page
  // really sent a non-empty one.
  if (pageCounter_ != 0) context.SetProcedureDefined(procedureSent_);
  // Every piece is made before any is sent: a refused drawing sends none.
  std::string background, procedure, foreground;
  context.MakeBackgroundPage(background);
  if (pageCounter_ == 0) context.MakeWatermarkProcedure(procedure);
  context.MakeForegroundPage(foreground);
  if (context.DrawingRefused()) return false;
  SendWatermarkPacket(kWatermarkPieceBackground, background, page);
  if (pageCounter_ == 0) {
    procedureSent_ = !procedure.empty();
    SendWatermarkPacket(kWatermarkPieceProcedure, procedure, page);
  }
  SendWatermarkPacket(kWatermarkPieceForeground, foreground, page);
  return true;
}

// Cuts the text into packets of kWatermarkPacketText bytes, with the first DWORD 0 on the first
// packet and 1 on those that continue it. Two full parts and 5 bytes over give three packets
// flagged 0, 1, 1.
void CDocEventPS::SendWatermarkPacket(WORD kind, std::string_view text, WORD pageIndex) {
  if (!packet_) packet_ = std::make_unique<BYTE[]>(kWatermarkPacketSize);
  auto send = [&](bool continued, std::string_view part) {
    BYTE* packet = packet_.get();
    // The buffer is reused, so without clearing it a short part would be followed by the tail of
    // the previous packet's text.
    std::memset(packet, 0, kWatermarkPacketSize);
    qv::StoreLE<DWORD>(packet, continued ? 1 : 0);
    qv::StoreLE<DWORD>(packet + 4, kWatermarkPacketVersion);
    qv::StoreLE<WORD>(packet + 8, kind);
    qv::StoreLE<WORD>(packet + 10, pageIndex);
    std::memcpy(packet + kWatermarkPacketHeader, part.data(), part.size());
    // The host's answer says nothing the job could act on.
    ExtEscape(dc_, kEscapeWatermarkPacket, static_cast<int>(kWatermarkPacketSize), reinterpret_cast<LPCSTR>(packet),
              0, nullptr);
  };
  const std::size_t full = text.size() / kWatermarkPacketText;
  const std::size_t rest = text.size() % kWatermarkPacketText;
  for (std::size_t i = 0; i < full; ++i) send(i != 0, text.substr(i * kWatermarkPacketText, kWatermarkPacketText));
  // An empty text still sends one packet, flagged 0; a text that fills its packets exactly gets no
  // extra one.
  if (text.empty() || rest != 0) send(full > 0, text.substr(full * kWatermarkPacketText));
}

}  // namespace Qvpf
