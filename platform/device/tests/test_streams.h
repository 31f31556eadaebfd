// Image samples made for the printer's side to unpack.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace qv::device::test_streams {

// Run code that costs least for the pixels it makes: `runs` longest runs of the left predictor ("0", then "111" "111"
// and 14 one bits: 17,057 pixels in 21 bits), the end escape, then 1 bits to the byte.
inline std::string LongestRuns(int runs) {
  std::string bits;
  for (int i = 0; i < runs; ++i) bits += "0" + std::string(20, '1');
  bits += "11111111";
  while (bits.size() % 8) bits += '1';
  std::string bytes;
  for (size_t i = 0; i < bits.size(); i += 8) bytes += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  return bytes;
}

// A grey JPEG of 8 x 8 pixels whose every row is `row`, progressive or not.
inline std::string EightByEightGreyJpeg(const uint8_t (&row)[8], bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = info.image_height = 8;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  uint8_t samples[8];
  for (int x = 0; x < 8; ++x) samples[x] = row[x];
  JSAMPROW line = samples;
  for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&info, &line, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

}  // namespace qv::device::test_streams
