// render compress IMAGE [--prefer 8|4|1] [--rop HEX] [--format 3|4|10|11]: the image compression of
// a print job run on a picture (PNG or JPEG), then read back as the printer reads it. One line:
// method=M format=F raw=N stored=N maxdiff=D, D the largest difference of a byte after decoding
// (JPEG keeps grey as lightness, so a grey image is compared with its lightness). The picture's own
// format is 4, as a job's image writer gives every deep source, grey pixels or not (only the colour
// conversion makes an image grey); 3 holds its darkness, 10 indexes 256 grey levels, 11 a palette of
// the picture's colours (at most 256). The operation is a plain source copy unless --rop names another.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "platform/device/image_data.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/picture_files.h"
#include "render/engine/image_compress.h"

namespace {

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
};

Picture ReadPicture(const std::string& path) {
  std::string error;
  HBITMAP bitmap = qv::gdi::ReadPictureBitmap(path, &error);
  if (!bitmap) throw qvhost::CommandError{"cannot read the picture \"" + path + "\": " + error};
  DIBSECTION dib{};
  const bool read = GetObjectW(bitmap, sizeof dib, &dib) == static_cast<int>(sizeof dib) && dib.dsBm.bmBits &&
                    dib.dsBm.bmBitsPixel >= 24;
  Picture p;
  if (read) {
    p.width = static_cast<uint32_t>(dib.dsBm.bmWidth);
    p.height = static_cast<uint32_t>(std::abs(dib.dsBm.bmHeight));
    const std::size_t step = dib.dsBm.bmBitsPixel / 8;
    p.bgr.reserve(static_cast<std::size_t>(p.width) * p.height * 3);
    for (uint32_t y = 0; y < p.height; ++y) {
      const auto* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) + static_cast<std::size_t>(y) * dib.dsBm.bmWidthBytes;
      for (uint32_t x = 0; x < p.width; ++x) p.bgr.insert(p.bgr.end(), row + x * step, row + x * step + 3);
    }
  }
  DeleteObject(bitmap);
  if (!read) throw qvhost::CommandError{"the picture \"" + path + "\" gave no pixels"};
  return p;
}

// The image's bytes in `format`, with the grey map of format 10.
struct Image {
  std::vector<uint8_t> data;
  uint8_t bitsPerPixel = 8;
  uint8_t greyMap[256] = {};
};

uint8_t Lightness(const uint8_t* bgr) { return static_cast<uint8_t>((bgr[2] * 30 + bgr[1] * 59 + bgr[0] * 11) / 100); }

Image ImageOf(const Picture& p, int format) {
  Image image;
  const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
  if (format == kImageFormatRgb) {
    image.data = p.bgr;
    image.bitsPerPixel = 24;
    return image;
  }
  image.data.resize(pixels);
  if (format == kImageFormatGrey) {
    // Grey bytes are darkness.
    for (std::size_t i = 0; i < pixels; ++i) image.data[i] = static_cast<uint8_t>(255 - Lightness(&p.bgr[i * 3]));
  } else if (format == kImageFormatGreyIndexed) {
    for (int v = 0; v < 256; ++v) image.greyMap[v] = static_cast<uint8_t>(255 - v);
    for (std::size_t i = 0; i < pixels; ++i) image.data[i] = Lightness(&p.bgr[i * 3]);
  } else {
    std::map<uint32_t, uint8_t> palette;
    for (std::size_t i = 0; i < pixels; ++i) {
      const uint32_t colour = p.bgr[i * 3] | p.bgr[i * 3 + 1] << 8 | static_cast<uint32_t>(p.bgr[i * 3 + 2]) << 16;
      auto [at, added] = palette.emplace(colour, static_cast<uint8_t>(palette.size()));
      if (added && palette.size() > 256)
        throw qvhost::CommandError{"the picture has more than 256 colours: format 11 indexes at most 256"};
      image.data[i] = at->second;
    }
  }
  return image;
}

void Compress(const std::string& path, int prefer, const std::string& ropText, int format) {
  if (prefer != 8 && prefer != 4 && prefer != 1) throw qvhost::CommandError{"--prefer takes 8, 4 or 1", 2};
  if (format != 0 && format != 3 && format != 4 && format != 10 && format != 11)
    throw qvhost::CommandError{"--format takes 3, 4, 10 or 11", 2};
  char* end = nullptr;
  const unsigned long rop = std::strtoul(ropText.c_str(), &end, 16);
  if (ropText.empty() || *end || rop > 0xFF) throw qvhost::CommandError{"--rop takes a hexadecimal byte such as CC", 2};
  const Picture picture = ReadPicture(path);
  if (picture.width > 0xFFFF || picture.height > 0xFFFF)
    throw qvhost::CommandError{"the picture is larger than an image's 65,535 pixels a side"};
  if (format == 0) format = kImageFormatRgb;
  Image image = ImageOf(picture, format);
  const uint32_t raw = static_cast<uint32_t>(image.data.size());
  uint8_t method = kImageMethodNone;
  uint8_t formatByte = static_cast<uint8_t>(format);
  uint32_t size = raw;
  WorkFile workFile;
  InitWorkFile(&workFile, false, nullptr);
  ImageCompressRequest r;
  r.hasPixels = 1;
  r.bitsPerPixel = image.bitsPerPixel;
  r.width = static_cast<uint16_t>(picture.width);
  r.height = static_cast<uint16_t>(picture.height);
  r.method = &method;
  r.preferredMethod = static_cast<uint8_t>(prefer);
  r.format = &formatByte;
  r.size = &size;
  r.workFile = &workFile;
  r.ropKind = 2;
  r.ropValue = static_cast<uint32_t>(rop);
  r.greyMap = image.greyMap;
  const std::vector<uint8_t> original = image.data;
  const int result = CompressImage(r, image.data.data());
  if (IsWorkFileOpen(&workFile)) CloseAndDeleteWorkFile(&workFile);
  if (result == kCompressHardFailure) throw qvhost::CommandError{"the compression failed: the image cannot be written"};
  int largest = 0;
  if (method != kImageMethodNone) {
    const qv::device::ImageDataFacts facts{picture.width, picture.height, formatByte, 8, method};
    const qv::device::DecodedImage back =
        qv::device::DecodeImageData(facts, std::span<const uint8_t>(image.data.data(), size));
    if (!back.ok) throw qvhost::CommandError{"the printer cannot read the compressed image back: " + back.reason};
    if (back.pixels.size() != original.size())
      throw qvhost::CommandError{"the image read back has " + std::to_string(back.pixels.size()) + " bytes, not " +
                                 std::to_string(original.size())};
    // JPEG holds grey as lightness: a grey byte (darkness, through the grey map for format 10) turned over.
    auto expected = [&](std::size_t i) -> int {
      if (method != kImageMethodJpeg || format == kImageFormatRgb) return original[i];
      return 255 - (format == kImageFormatGreyIndexed ? image.greyMap[original[i]] : original[i]);
    };
    for (std::size_t i = 0; i < original.size(); ++i) largest = std::max(largest, std::abs(back.pixels[i] - expected(i)));
  }
  std::cout << "method=" << int{method} << " format=" << int{formatByte} << " raw=" << raw << " stored=" << size
            << " maxdiff=" << largest << "\n";
}


const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* compress = render->add_subcommand("compress", "a picture compressed as a job's image and read back");
  auto path = std::make_shared<std::string>();
  auto prefer = std::make_shared<int>(8);
  auto rop = std::make_shared<std::string>("CC");
  auto format = std::make_shared<int>(0);
  compress->add_option("image", *path, "a PNG or JPEG picture")->required();
  compress->add_option("--prefer", *prefer, "preferred method: 8 own coder (default), 4 JPEG, 1 none");
  compress->add_option("--rop", *rop, "raster operation, hexadecimal (default CC, source copy)");
  compress->add_option("--format", *format, "3 grey, 4 RGB (default, as the picture comes), 10 or 11 indexed");
  compress->callback([path, prefer, rop, format] { Compress(*path, *prefer, *rop, *format); });
});

}  // namespace
