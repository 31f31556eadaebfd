/*
 * Saves a surface as a PNG file and loads a PNG into a new surface, both through libpng's
 * png_image interface. Each function reports failure by its return value and, when error is not
 * null, a message.
 */
#include "platform/gdi/raster/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace qv::raster {

bool WritePng(const Surface& surface, const std::string& path, std::string* error) {
  // The picture is packed into one RGB buffer because libpng takes it whole; the top byte of each
  // value is dropped.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(surface.width) * surface.height * 3);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(surface.width));
  for (int y = 0; y < surface.height; ++y) {
    surface.GetRow(0, y, surface.width, row.data());
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * surface.width * 3;
    for (int x = 0; x < surface.width; ++x) {
      out[3 * x] = (row[static_cast<std::size_t>(x)] >> 16) & 0xFF;
      out[3 * x + 1] = (row[static_cast<std::size_t>(x)] >> 8) & 0xFF;
      out[3 * x + 2] = row[static_cast<std::size_t>(x)] & 0xFF;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width);
  image.height = static_cast<png_uint_32>(surface.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are tightly packed.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    if (error) *error = image.message;
    return false;
  }
  return true;
}

std::unique_ptr<Surface> ReadPng(const std::string& path, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = image.message;
    return nullptr;
  }
  // Checked after the header is read and before anything is allocated, with a 64-bit product.
  // Leaving here skips the finishing read, so the image must be freed by hand.
  if (static_cast<std::uint64_t>(image.width) * image.height > kMaxPixels || image.width > 0x7FFFFFFF ||
      image.height > 0x7FFFFFFF) {
    png_image_free(&image);
    if (error) *error = "the picture is too large";
    return nullptr;
  }
  auto surface = Surface::Make(static_cast<int>(image.width), static_cast<int>(image.height), 32);
  if (!surface) {
    png_image_free(&image);
    if (error) *error = "the picture is empty";
    return nullptr;
  }
  // BGRA in memory is the surface's 32-bit word with alpha on top.
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&image, nullptr, surface->bits.data(), static_cast<png_int_32>(surface->stride), nullptr)) {
    // The message lies inside image, so it is copied out before the image is let go.
    if (error) *error = image.message;
    png_image_free(&image);
    return nullptr;
  }
  return surface;
}

}  // namespace qv::raster
