#include "platform/coredriver/ps_watermark_receiver.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/base/byte_order.h"

namespace qv::coredriver {
namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr WORD kProcedureKind = 17;
constexpr WORD kBackgroundKind = 102;
constexpr WORD kForegroundKind = 105;

long Points(LONG microns) { return static_cast<long>(microns * 72.0 / 25400.0 + 0.5); }

}  // namespace

bool ReadPsWatermarkPacket(std::span<const BYTE> in, PsWatermarkPacket& packet) {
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

namespace {

std::string Number(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
  return std::string(text, end);
}

// Cells of an N-up sheet: columns, rows, and whether the pages are turned a quarter.
struct Grid {
  int columns = 1, rows = 1;
  bool turned = false;
};

Grid GridOf(int upCount) {
  switch (upCount) {
    case 2: return {1, 2, true};
    case 4: return {2, 2, false};
    case 6: return {2, 3, true};
    case 9: return {3, 3, false};
    case 16: return {4, 4, false};
    default: return {};
  }
}

// From the sheet's default space to the default space of the logical page in `cell`: scaled to
// fit, centred, turned pages counted from the bottom so they read left to right once the sheet is
// turned to read them.
std::string CellSpace(const Grid& grid, int cell, double width, double height) {
  const double cellWidth = width / grid.columns, cellHeight = height / grid.rows;
  const double frameWidth = grid.turned ? height : width, frameHeight = grid.turned ? width : height;
  const double k = std::min(cellWidth / frameWidth, cellHeight / frameHeight);
  // Turned, the sheet's bottom edge becomes the left: a reading row is a column of the sheet.
  const int column = grid.turned ? cell / grid.rows : cell % grid.columns;
  const int row = grid.turned ? cell % grid.rows : cell / grid.columns;
  const double x = column * cellWidth + (cellWidth - frameWidth * k) / 2;
  const double y = (grid.turned ? row : grid.rows - 1 - row) * cellHeight + (cellHeight - frameHeight * k) / 2;
  std::string text = Number(x) + " " + Number(y) + " translate " + Number(k) + " " + Number(k) + " scale";
  if (grid.turned) text += " " + Number(height) + " 0 translate 90 rotate";
  return text + "\n";
}

}  // namespace

std::string WritePsJob(const PsWatermarkPieces& pieces, const PsJobPage& page, int pages) {
  const long width = Points(page.paperWidth), height = Points(page.paperLength);
  const Grid grid = GridOf(page.upCount);
  const int up = grid.columns * grid.rows;
  const int sheets = pages > 0 ? (pages + up - 1) / up : 0;
  std::string out = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 " + std::to_string(width) + " " + std::to_string(height) +
                    "\n%%Pages: " + std::to_string(sheets) + "\n%%EndComments\n%%BeginSetup\n<< /PageSize [" +
                    std::to_string(width) + " " + std::to_string(height) + "] >> setpagedevice\n";
  out += pieces.Text(kProcedureKind, 0);
  out += "\n%%EndSetup\n";
  // The core's page space: device pixels, origin at the imageable area's top-left, y down.
  const int dpi = page.resolution > 0 ? page.resolution : 72;
  const std::string dot = Number(72.0 / dpi);
  auto pixels = [dpi](LONG microns) { return static_cast<long>(microns * static_cast<double>(dpi) / 25400.0); };
  LONG left = page.left, top = page.top, right = page.right, bottom = page.bottom;
  std::string space;
  if (page.landscape) {
    std::swap(left, top);
    std::swap(right, bottom);
    space = "90 rotate " + dot + " -" + dot + " scale " + std::to_string(pixels(left)) + " " +
            std::to_string(pixels(top)) + " translate\n";
  } else {
    space = std::to_string(Points(page.left)) + " " + std::to_string(height - Points(page.top)) + " translate " + dot +
            " -" + dot + " scale\n";
  }
  const long frameWidth = pixels(right - left), frameHeight = pixels(bottom - top);
  const long line = dpi / 72 > 0 ? dpi / 72 : 1;
  const std::string frame = "gsave 0 setgray " + std::to_string(line) + " setlinewidth " + std::to_string(line / 2) +
                            " " + std::to_string(line / 2) + " " + std::to_string(frameWidth - line) + " " +
                            std::to_string(frameHeight - line) + " rectstroke grestore\n";
  for (int sheet = 0; sheet < sheets; ++sheet) {
    out += "%%Page: " + std::to_string(sheet + 1) + " " + std::to_string(sheet + 1) + "\n";
    for (int cell = 0; cell < up && sheet * up + cell < pages; ++cell) {
      const auto index = static_cast<WORD>(sheet * up + cell);
      out += "save\n";
      if (up > 1) out += CellSpace(grid, cell, width, height);
      // On an N-up sheet the foreground finds the page's default space; alone, the page space.
      out += up > 1 ? "gsave\n" + space : space;
      out += pieces.Text(kBackgroundKind, index);
      out += "\n" + frame;
      if (up > 1) out += "grestore\n";
      out += pieces.Text(kForegroundKind, index);
      out += "\nrestore\n";
    }
    out += "showpage\n";
  }
  out += "%%EOF\n";
  return out;
}

}  // namespace qv::coredriver
