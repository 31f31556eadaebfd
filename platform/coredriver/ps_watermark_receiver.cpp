/*
 * Collects PostScript fragments that arrive in fixed-size packets and builds a printable document
 * from them. Take checks a packet through ReadPsWatermarkPacket and files its text by kind and
 * page; WritePsJob later fetches the texts through Text and sets them around a frame on each page.
 * The device's Escape feeds the one process-wide list that ReceivedPsWatermarkPieces returns.
 * Pieces stay there until Clear, so a job written without clearing first also carries earlier
 * text.
 */
#include "platform/coredriver/ps_watermark_receiver.h"

#include <charconv>
#include <cstring>
#include <mutex>

#include "platform/base/byte_order.h"

namespace qv::coredriver {
namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr WORD kProcedureKind = 17;
constexpr WORD kBackgroundKind = 102;
constexpr WORD kForegroundKind = 105;

// Adding 0.5 before the cast rounds sizes of zero or more to the nearest point: 210000 micrometres
// are 595.28 points and give 595, 297000 give 842.
long Points(LONG microns) { return static_cast<long>(microns * 72.0 / 25400.0 + 0.5); }

}  // namespace

bool ReadPsWatermarkPacket(std::span<const BYTE> in, PsWatermarkPacket& packet) {
  // The size is tested first, so the reads at fixed offsets below stay inside the packet.
  if (in.size() != kWatermarkPacketBytes || LoadLE<DWORD>(in.data() + 4) != kWatermarkPacketWord) return false;
  packet.continued = LoadLE<DWORD>(in.data());
  packet.kind = LoadLE<WORD>(in.data() + 8);
  packet.page = LoadLE<WORD>(in.data() + 10);
  const BYTE* text = in.data() + kHeaderBytes;
  const void* nul = std::memchr(text, 0, kWatermarkPacketTextBytes);
  packet.textBytes = nul ? static_cast<const BYTE*>(nul) - text : kWatermarkPacketTextBytes;
  return true;
}

int PsWatermarkPieces::Take(std::span<const BYTE> in) {
  PsWatermarkPacket packet;
  if (!ReadPsWatermarkPacket(in, packet)) return 0;
  const char* text = reinterpret_cast<const char*>(in.data() + kHeaderBytes);
  // Only the last piece is compared. A continued packet that follows one of another kind or page
  // starts a new piece, and Text still joins it in arrival order.
  if (packet.continued && !pieces_.empty() && pieces_.back().kind == packet.kind &&
      pieces_.back().page == packet.page) {
    pieces_.back().text.append(text, packet.textBytes);
  } else {
    pieces_.push_back({packet.kind, packet.page, std::string(text, packet.textBytes)});
  }
  return 1;
}

std::string PsWatermarkPieces::Text(WORD kind, WORD page) const {
  std::string text;
  for (const PsWatermarkPiece& piece : pieces_)
    if (piece.kind == kind && piece.page == page) text += piece.text;
  return text;
}

PsWatermarkPieces& ReceivedPsWatermarkPieces() {
  static PsWatermarkPieces pieces;
  return pieces;
}

std::string WritePsJob(const PsWatermarkPieces& pieces, const PsJobPage& page, int pages) {
  const long width = Points(page.paperWidth), height = Points(page.paperLength);
  std::string out = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 " + std::to_string(width) + " " + std::to_string(height) +
                    "\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n%%BeginSetup\n<< /PageSize [" +
                    std::to_string(width) + " " + std::to_string(height) + "] >> setpagedevice\n";
  // Procedures are taken from page index 0 alone; kind 17 text under another index does not reach
  // the document.
  out += pieces.Text(kProcedureKind, 0);
  out += "\n%%EndSetup\n";
  // The core's page space: device pixels, origin at the imageable area's top-left, y down.
  const int dpi = page.resolution > 0 ? page.resolution : 72;
  // Points per device pixel: 0.12 at 600 dpi, and 1 when the resolution is not positive and 72 is
  // used.
  const double dot = 72.0 / dpi;
  char scale[64];
  const auto end = std::to_chars(scale, scale + sizeof scale, dot, std::chars_format::fixed, 6).ptr;
  const std::string dotText(scale, end);
  // The negative y scale makes y grow downwards from the translated origin. On A4 with a top
  // margin of 12 points, that origin lies at 842 - 12 = 830.
  const std::string space = std::to_string(Points(page.left)) + " " + std::to_string(height - Points(page.top)) +
                            " translate " + dotText + " -" + dotText + " scale\n";
  const long frameWidth = static_cast<long>((page.right - page.left) * static_cast<double>(dpi) / 25400.0);
  const long frameHeight = static_cast<long>((page.bottom - page.top) * static_cast<double>(dpi) / 25400.0);
  // About one point in whole pixels, 8 at 600 dpi, and at least 1.
  const long line = dpi / 72 > 0 ? dpi / 72 : 1;
  for (int i = 0; i < pages; ++i) {
    const auto index = static_cast<WORD>(i);
    // The save, with its restore before showpage, keeps the scaling and the fragments' state
    // changes from adding up over the pages.
    out += "%%Page: " + std::to_string(i + 1) + " " + std::to_string(i + 1) + "\nsave\n";
    out += space;
    out += pieces.Text(kBackgroundKind, index);
    // The rectangle is inset by half the line width so the stroke stays inside the area: at 600
    // dpi and width 4724 it starts at 4 and is 4716 wide.
    out += "\ngsave 0 setgray " + std::to_string(line) + " setlinewidth " + std::to_string(line / 2) + " " +
           std::to_string(line / 2) + " " + std::to_string(frameWidth - line) + " " +
           std::to_string(frameHeight - line) + " rectstroke grestore\n";
    out += pieces.Text(kForegroundKind, index);
    out += "\nrestore\nshowpage\n";
  }
  out += "%%EOF\n";
  return out;
}

}  // namespace qv::coredriver
