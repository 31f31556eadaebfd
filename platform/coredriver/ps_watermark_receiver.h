// The PScript5 core's side of the settings plug-in's watermark packets (escape 'oKRS'), which the
// real host keeps outside the driver. The same core answers the plug-in's question 'mKRS' {4} with
// the DC's DEVMODE (render_device.cpp), as the host does, so that the pages see the job's settings. A packet is 65548 bytes: u32 continued (0 first, 1 further),
// u32 0x00010000, u16 kind (102 background, 17 procedure, 105 foreground), u16 page index, 65535
// text bytes (NUL-padded) and a NUL. The core answers 1 to a packet of that size and word, 0 to
// anything else, and keeps the pieces in arrival order, a continued packet joined to the last piece
// of its kind and page.
//
// WritePsJob places the pieces as a PostScript core would: "%!PS-Adobe-3.0" with the paper of the
// DEVMODE; the kind 17 text in the document set-up; per page "%%Page: n n", the core's page space
// (device pixels at dmPrintQuality, origin at the imageable area's top-left, y down), the kind 102
// text, a thin frame of the imageable area as the page's content, the kind 105 text, "showpage".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::coredriver {

inline constexpr int kEscapeWatermarkPacket = 0x53524B6F;  // 'oKRS'
// The settings plug-in's questions; the PScript5 core answers {4}, the job's DEVMODE.
inline constexpr int kEscapeDevmodeQuery = 0x53524B6D;  // 'mKRS'
inline constexpr std::size_t kWatermarkPacketBytes = 65548;
inline constexpr std::size_t kWatermarkPacketTextBytes = 65535;
inline constexpr DWORD kWatermarkPacketWord = 0x00010000;

struct PsWatermarkPiece {
  WORD kind = 0;
  WORD page = 0;
  std::string text;
};

// The header of a well-formed packet; false for another size or word.
struct PsWatermarkPacket {
  DWORD continued = 0;
  WORD kind = 0;
  WORD page = 0;
  std::size_t textBytes = 0;  // up to the first NUL of the text area
};
bool ReadPsWatermarkPacket(std::span<const BYTE> in, PsWatermarkPacket& packet);

class PsWatermarkPieces {
 public:
  // 1 when the packet is taken, 0 otherwise.
  int Take(std::span<const BYTE> in);
  const std::vector<PsWatermarkPiece>& Pieces() const { return pieces_; }
  // The joined text of `kind` on page `page` (empty when none came).
  std::string Text(WORD kind, WORD page) const;
  void Clear() { pieces_.clear(); }

 private:
  std::vector<PsWatermarkPiece> pieces_;
};

// The pieces every PScript5 DC of the process received since the last take.
PsWatermarkPieces& ReceivedPsWatermarkPieces();

// Page geometry of the job, micrometres and dots per inch.
struct PsJobPage {
  LONG paperWidth = 0, paperLength = 0;
  LONG left = 0, top = 0, right = 0, bottom = 0;
  int resolution = 0;
};

// The job of `pages` pages as a PostScript document.
std::string WritePsJob(const PsWatermarkPieces& pieces, const PsJobPage& page, int pages);

}  // namespace qv::coredriver
