/*
 * Packs bitmap rows into PackBits packets and unpacks them again. The packer appends to its
 * output, so calling it row by row builds one stream with no marks between rows. The unpacker must
 * therefore be told the row size and count, and it checks each packet against both the row's end
 * and the data's end.
 */
#include "platform/outside/packbits/packbits.h"

namespace qv::packbits {

namespace {
constexpr std::size_t kMaxPacket = 128;
}

// Bytes from literalStart up to i are scanned but not yet written; they go out before a repeat
// packet or at the row's end.
void PackRow(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  std::size_t literalStart = 0;
  auto flushLiteral = [&](std::size_t end) {
    while (literalStart < end) {
      std::size_t count = std::min(kMaxPacket, end - literalStart);
      out.push_back(static_cast<std::uint8_t>(count - 1));
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(literalStart),
                 row.begin() + static_cast<std::ptrdiff_t>(literalStart + count));
      literalStart += count;
    }
  };
  while (i < row.size()) {
    std::size_t run = 1;
    while (i + run < row.size() && run < kMaxPacket && row[i + run] == row[i]) ++run;
    // A pair ends a literal stretch only when it would not be cheaper to carry it inside.
    bool repeat = run >= 3 || (run == 2 && literalStart == i);
    if (!repeat) {
      i += run;
      continue;
    }
    flushLiteral(i);
    // A run of 3 gives 254, which is -2 as a signed byte.
    out.push_back(static_cast<std::uint8_t>(257 - run));  // -(run - 1) as a byte
    out.push_back(row[i]);
    i += run;
    literalStart = i;
  }
  flushLiteral(row.size());
}

bool UnpackRows(std::span<const std::uint8_t> packed, std::size_t rowBytes, std::size_t rows,
                std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t in = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t filled = 0;
    while (filled < rowBytes) {
      if (in >= packed.size()) return false;
      auto header = static_cast<std::int8_t>(packed[in++]);
      if (header == -128) continue;  // no operation
      if (header >= 0) {
        auto count = static_cast<std::size_t>(header) + 1;
        // Both limits are compared as remainders, which cannot wrap around.
        if (count > rowBytes - filled || count > packed.size() - in) return false;
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(in),
                   packed.begin() + static_cast<std::ptrdiff_t>(in + count));
        in += count;
        filled += count;
      } else {
        // Header -2 stands for 3 copies.
        auto count = static_cast<std::size_t>(1 - header);
        if (count > rowBytes - filled || in >= packed.size()) return false;
        out.insert(out.end(), count, packed[in++]);
        filled += count;
      }
    }
  }
  return in == packed.size();
}

}  // namespace qv::packbits
