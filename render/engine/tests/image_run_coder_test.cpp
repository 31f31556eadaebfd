// The own image code as the device reads it: fixed bytes for known images, and images of every kind
// brought back byte for byte by the device's decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/device/image_data.h"
#include "render/engine/image_run_coder.h"
#include "render/engine/tests/test_images.h"

namespace {

using qv::render::ImageRunCoder;
using qv::render::test::TestImage;
using Bytes = std::vector<uint8_t>;

// The whole image coded line by line into one stream, as the compressor does; empty on failure.
Bytes Code(const Bytes& pixels, uint32_t width, uint32_t height, int bits) {
  auto coder = ImageRunCoder::Create(width, height, bits);
  if (!coder) return {};
  const std::size_t row = static_cast<std::size_t>(width) * bits / 8;
  Bytes out(pixels.size() * 2 + 16);
  std::size_t used = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const long n = coder->CodeLine(pixels.data() + row * y, out.data() + used, out.size() - used);
    if (n < 0) return {};
    used += static_cast<std::size_t>(n);
  }
  const long n = coder->Finish(out.data() + used, out.size() - used);
  if (n < 0) return {};
  out.resize(used + static_cast<std::size_t>(n));
  return out;
}

TEST(ImageRunCoderTest, KnownImagesCodeToTheirBytes) {
  struct Case {
    const char* name;
    Bytes pixels;
    uint32_t width, height;
    int bits;
    Bytes coded;
  };
  const std::vector<Case> cases = {
      // One open run of the left neighbour (white fill), 1,024 = 674 + 350, then the end marker.
      {"white 64 x 16 at 24 bits", Bytes(64 * 16 * 3, 0xFF), 64, 16, 24, {0x7E, 0x0A, 0xF7, 0xFF}},
      {"white 64 x 32 at 24 bits", Bytes(64 * 32 * 3, 0xFF), 64, 32, 24, {0x7E, 0x2A, 0xF7, 0xFF}},
      // 0 matches the left neighbour against the fill ("0" "00"); +200 is the literal -56: "10",
      // class "1110", sign 1, 8 in five bits; then "11111111" and padding.
      {"a first pixel 0 and a step of +200", {0, 200}, 2, 1, 8, {0x17, 0x51, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(Code(c.pixels, c.width, c.height, c.bits), c.coded) << c.name;
}

TEST(ImageRunCoderTest, ImagesComeBackThroughTheDevicesDecoder) {
  struct Case {
    const char* kind;
    uint32_t width, height;
  };
  // Sizes that cross runs past 17,057 pixels, lines of one pixel and widths under eight.
  const std::vector<Case> cases = {{"random", 37, 23},    {"gradient", 200, 120}, {"photo", 160, 90},
                                   {"flat", 300, 200},    {"stripes", 1, 400},    {"random", 7, 3},
                                   {"photo", 513, 64},    {"noise then flat", 96, 96}};
  for (int bits : {8, 24}) {
    for (const Case& c : cases) {
      const Bytes pixels = TestImage(c.kind, c.width, c.height, bits);
      const Bytes coded = Code(pixels, c.width, c.height, bits);
      ASSERT_FALSE(coded.empty()) << c.kind;
      const qv::device::DecodedImage back = qv::device::DecodeRunCode(coded, c.width, c.height, bits);
      ASSERT_TRUE(back.ok) << c.kind << " " << c.width << " x " << c.height << " at " << bits << ": " << back.reason;
      EXPECT_EQ(back.pixels, pixels) << c.kind << " " << c.width << " x " << c.height << " at " << bits;
    }
  }
}

TEST(ImageRunCoderTest, RefusesWhatItCannotCode) {
  EXPECT_EQ(ImageRunCoder::Create(0, 1, 8), nullptr);
  EXPECT_EQ(ImageRunCoder::Create(1, 0, 8), nullptr);
  EXPECT_EQ(ImageRunCoder::Create(4, 4, 16), nullptr);
  // Working lines of at most 65,515 bytes: four bytes a 24-bit pixel.
  EXPECT_NE(ImageRunCoder::Create(65515, 1, 8), nullptr);
  EXPECT_EQ(ImageRunCoder::Create(65516, 1, 8), nullptr);
  EXPECT_NE(ImageRunCoder::Create(16378, 1, 24), nullptr);
  EXPECT_EQ(ImageRunCoder::Create(16379, 1, 24), nullptr);

  const Bytes line = TestImage("random", 64, 1, 8);
  Bytes window(256);
  auto coder = ImageRunCoder::Create(64, 1, 8);
  ASSERT_GE(coder->CodeLine(line.data(), window.data(), window.size()), 0);
  EXPECT_EQ(coder->CodeLine(line.data(), window.data(), window.size()), -1) << "a line past the declared count";

  auto small = ImageRunCoder::Create(64, 2, 8);
  EXPECT_EQ(small->CodeLine(line.data(), window.data(), 4), -4) << "random pixels do not fit four bytes";
  EXPECT_EQ(small->CodeLine(line.data(), window.data(), window.size()), -4) << "a full coder stays failed";
  EXPECT_EQ(small->Finish(window.data(), window.size()), -1);
}

TEST(ImageRunCoderTest, TheDecoderRefusesBrokenStreams) {
  const Bytes pixels = TestImage("photo", 40, 10, 24);
  const Bytes coded = Code(pixels, 40, 10, 24);
  struct Case {
    const char* name;
    Bytes data;
    uint32_t height;
  };
  Bytes extra = coded;
  extra.push_back(0xFF);
  const std::vector<Case> cases = {
      {"cut in half", Bytes(coded.begin(), coded.begin() + coded.size() / 2), 10},
      {"fewer lines than the header", coded, 11},
      {"more pixels than the header", coded, 9},
      {"a byte after the end marker", extra, 10},
      {"empty", {}, 10},
  };
  for (const Case& c : cases) {
    const qv::device::DecodedImage back = qv::device::DecodeRunCode(c.data, 40, c.height, 24);
    EXPECT_FALSE(back.ok) << c.name;
    EXPECT_FALSE(back.reason.empty()) << c.name;
  }
}

}  // namespace
