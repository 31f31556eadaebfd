// Test support: packing description text in memory and reading little-endian fields of an image.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"

namespace qv::test {

inline CDxdImage PackText(std::string_view text) {
  CDxdTree tree;
  tree.LoadText(text, u"C:\\drv\\test.dxd");
  return Qvpf::PackDxdTree(tree.GetRoot());
}

inline std::vector<std::uint8_t> PackTextBytes(std::string_view text) {
  const CDxdImage image = PackText(text);
  return {image.Bytes().begin(), image.Bytes().end()};
}

inline std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace qv::test
