// Test support: the pictures the drawing commands write, read back as red, green and blue pixels
// (Ghostscript's PPM pages and qvhost's PNG windows).
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/png_files.h"

namespace qvhost::test {

// A picture's pixels as red, green, blue.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::vector<int> At(double x, double y) const {
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (px < 0 || py < 0 || px >= width || py >= height) return {};
    const std::size_t at = 3 * (static_cast<std::size_t>(py) * width + px);
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

inline Picture ReadPpm(const std::filesystem::path& file) {
  const std::string bytes = ReadAll(file);
  Picture p;
  // "P6", width, height and the largest value, each after white space or a "#" comment line.
  std::size_t at = 2;
  int fields[3] = {};
  for (int& field : fields) {
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') at = bytes.find('\n', at);
      if (at == std::string::npos) return p;
      ++at;
    }
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) field = field * 10 + (bytes[at++] - '0');
  }
  ++at;
  if (bytes.rfind("P6", 0) != 0 || fields[2] != 255 || bytes.size() < at + 3u * fields[0] * fields[1]) return p;
  p.width = fields[0];
  p.height = fields[1];
  p.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return p;
}

inline Picture ReadPng(const std::filesystem::path& file) {
  Picture p;
  std::string error;
  HBITMAP bitmap = qv::gdi::ReadPngBitmap(file.string(), &error);
  if (!bitmap) return p;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  p.width = info.bmWidth;
  p.height = info.bmHeight;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      p.rgb.insert(p.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return p;
}

}  // namespace qvhost::test
