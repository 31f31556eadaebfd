// PackBits (TIFF 6.0, section 9), the run-length method of the outside compression library,
// applied to each row of a bitmap separately. The encoder serves the library; the decoder serves
// whoever reads its output back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::packbits {

// Appends the packed form of one row: runs of two or more equal bytes become a repeat packet
// (one byte inside a literal stretch needs three), the rest literal packets of at most 128 bytes.
void PackRow(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

// Unpacks `rows` rows of `rowBytes` bytes each into `out`. False, with `out` unspecified, when a
// packet runs past its row or past the data, or when data are left over.
bool UnpackRows(std::span<const std::uint8_t> packed, std::size_t rowBytes, std::size_t rows,
                std::vector<std::uint8_t>& out);

}  // namespace qv::packbits
