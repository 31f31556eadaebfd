#include "platform/gdi/picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/gdi/png_files.h"
#include "platform/gdi/raster/surface.h"

namespace qv::gdi {
namespace {

HBITMAP Add(std::shared_ptr<raster::Surface> surface, std::string* error) {
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface = std::move(surface);
  bitmap->dibSection = true;
  HBITMAP handle = static_cast<HBITMAP>(AddDrawObject(bitmap));
  if (!handle && error) *error = "no handle left";
  return handle;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, e->message);
  std::longjmp(e->jump, 1);
}

// Decodes into `rows` (RGB, top row first); false with `message` set. No object with a destructor
// lives between setjmp and the decoder's calls.
bool DecodeJpeg(std::FILE* file, JpegError& err, jpeg_decompress_struct& info, std::vector<std::uint8_t>& rgb,
                int& width, int& height) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  if (static_cast<std::uint64_t>(info.image_width) * info.image_height > raster::kMaxPixels) {
    std::snprintf(err.message, sizeof err.message, "a %u x %u picture is too large",
                  static_cast<unsigned>(info.image_width), static_cast<unsigned>(info.image_height));
    return false;
  }
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

HBITMAP ReadJpegBitmap(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = "cannot open the file";
    return nullptr;
  }
  JpegError err{};
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = OnJpegError;
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  const bool decoded = DecodeJpeg(file, err, info, rgb, width, height);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  if (!decoded) {
    if (error) *error = err.message;
    return nullptr;
  }
  std::shared_ptr<raster::Surface> surface = raster::Surface::Make(width, height, 24, true);
  if (!surface) {
    if (error) *error = "the picture is too large";
    return nullptr;
  }
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) row[x] = (in[3 * x] << 16) | (in[3 * x + 1] << 8) | in[3 * x + 2];
    surface->SetRow(0, y, width, row.data());
  }
  return Add(std::move(surface), error);
}

HBITMAP ReadPictureBitmap(const std::string& path, std::string* error) {
  unsigned char magic[3] = {};
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot open the file";
      return nullptr;
    }
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
  }
  if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return ReadJpegBitmap(path, error);
  HBITMAP png = ReadPngBitmap(path, error);
  if (!png) return nullptr;
  auto bitmap = DrawObjectAs<Bitmap>(png);
  const raster::Surface& s = *bitmap->surface;
  bool opaque = true;
  for (int y = 0; opaque && y < s.height; ++y)
    for (int x = 0; opaque && x < s.width; ++x) opaque = s.Row(y)[4 * x + 3] == 0xFF;
  if (!opaque) return png;
  std::shared_ptr<raster::Surface> rgb = raster::Surface::Make(s.width, s.height, 24, true);
  if (!rgb) {
    DeleteObject(png);
    if (error) *error = "the picture is too large";
    return nullptr;
  }
  std::vector<std::uint32_t> row(static_cast<std::size_t>(s.width));
  for (int y = 0; y < s.height; ++y) {
    s.GetRow(0, y, s.width, row.data());
    rgb->SetRow(0, y, s.width, row.data());
  }
  DeleteObject(png);
  return Add(std::move(rgb), error);
}

}  // namespace qv::gdi
