// Image compression as the image writer calls it: which method an image gets, what the device reads
// back of each, and that a failing compressor leaves the raw image whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device/image_data.h"
#include "platform/kernel/files.h"
#include "platform/user/recorder.h"
#include "platform/outside/tests/standin_fixture.h"
#include "render/engine/image_compress.h"
#include "render/engine/tests/test_images.h"

namespace {

using qv::render::test::TestImage;
using Bytes = std::vector<uint8_t>;

struct Image {
  Bytes data;
  uint8_t method = kImageMethodNone;
  uint8_t format;
  uint32_t size;
  uint8_t bits;
  uint16_t width, height;
};

Image MakeImage(std::string_view kind, uint16_t width, uint16_t height, uint8_t format) {
  const uint8_t bits = format == kImageFormatRgb ? 24 : 8;
  Image i{TestImage(kind, width, height, bits), kImageMethodNone, format, 0, bits, width, height};
  i.size = static_cast<uint32_t>(i.data.size());
  return i;
}

class ImageCompressTest : public qv::test::StandInTest {
 protected:
  void TearDown() override {
    CloseAndDeleteWorkFile(&workFile_);
    StandInTest::TearDown();
  }
  ImageCompressRequest Request(Image& i, uint8_t preferred, uint32_t rop = 0xCC) {
    ImageCompressRequest r;
    r.hasPixels = 1;
    r.bitsPerPixel = i.bits;
    r.width = i.width;
    r.height = i.height;
    r.method = &i.method;
    r.preferredMethod = preferred;
    r.format = &i.format;
    r.size = &i.size;
    r.workFile = &workFile_;
    r.ropValue = rop;
    r.greyMap = greyMap_;
    return r;
  }
  qv::device::DecodedImage Decode(const Image& i) {
    qv::device::ImageDataFacts facts{i.width, i.height, i.format, i.bits == 24 ? 8u : i.bits, i.method};
    return qv::device::DecodeImageData(facts, std::span(i.data.data(), i.size));
  }
  WorkFile workFile_;
  uint8_t greyMap_[256];
  void SetUp() override {
    StandInTest::SetUp();
    InitWorkFile(&workFile_, false, nullptr);
    for (int v = 0; v < 256; ++v) greyMap_[v] = static_cast<uint8_t>(v ^ 0x5A);
  }
};

TEST_F(ImageCompressTest, ChoosesTheMethodBySizePreferenceFormatAndOperation) {
  struct Case {
    const char* name;
    const char* kind;
    uint16_t width, height;
    uint8_t format, preferred;
    uint32_t rop;
    int result;
    uint8_t method, formatAfter;
  };
  const std::vector<Case> cases = {
      {"1,023 bytes stay raw", "flat", 1023, 1, kImageFormatGrey, 8, 0xCC, kCompressNotChosen, 1, 3},
      {"1,024 bytes are coded", "flat", 1024, 1, kImageFormatGrey, 8, 0xCC, kCompressCarriedOut, 8, 3},
      {"no preference keeps the image raw", "flat", 64, 64, kImageFormatRgb, 1, 0xCC, kCompressNotChosen, 1, 4},
      {"the own coder for RGB", "photo", 64, 64, kImageFormatRgb, 8, 0xCC, kCompressCarriedOut, 8, 4},
      {"the own coder for indexed bytes", "gradient", 64, 64, kImageFormatRgbIndexed, 8, 0xCC, kCompressCarriedOut, 8,
       11},
      {"JPEG for a source copy", "photo", 64, 64, kImageFormatRgb, 4, 0xCC, kCompressCarriedOut, 4, 5},
      {"JPEG under another operation falls back to the own coder", "photo", 64, 64, kImageFormatRgb, 4, 0x88,
       kCompressCarriedOut, 8, 4},
      {"JPEG does not take RGB-indexed bytes", "gradient", 64, 64, kImageFormatRgbIndexed, 4, 0xCC,
       kCompressCarriedOut, 8, 11},
      {"noise is not smaller: chosen, left raw", "random", 64, 64, kImageFormatRgb, 8, 0xCC, kCompressCarriedOut, 1,
       4},
      // Four bytes a pixel in the coder's line: 16,379 pixels pass its 65,515 bytes.
      {"a line the own coder cannot hold stays raw", "flat", 16379, 1, kImageFormatRgb, 8, 0xCC, kCompressNotChosen, 1,
       4},
      {"the longest line it holds", "flat", 16378, 1, kImageFormatRgb, 8, 0xCC, kCompressCarriedOut, 8, 4},
  };
  for (const Case& c : cases) {
    Image i = MakeImage(c.kind, c.width, c.height, c.format);
    const Bytes raw = i.data;
    EXPECT_EQ(CompressImage(Request(i, c.preferred, c.rop), i.data.data()), c.result) << c.name;
    EXPECT_EQ(i.method, c.method) << c.name;
    EXPECT_EQ(i.format, c.formatAfter) << c.name;
    if (i.method == kImageMethodNone) {
      EXPECT_EQ(i.data, raw) << c.name;
      EXPECT_EQ(i.size, raw.size()) << c.name;
    } else {
      EXPECT_LT(i.size, raw.size()) << c.name;
    }
  }
  Image none = MakeImage("flat", 64, 64, kImageFormatRgb);
  ImageCompressRequest r = Request(none, 8);
  r.hasPixels = 0;
  EXPECT_EQ(CompressImage(r, none.data.data()), kCompressNotChosen);
  r = Request(none, 8);
  none.size = 100;  // not what 64 x 64 pixels need
  EXPECT_EQ(CompressImage(r, none.data.data()), kCompressNotChosen);
  EXPECT_EQ(none.method, kImageMethodNone);
}

TEST_F(ImageCompressTest, EveryMethodReadsBackAsTheImage) {
  for (const char* kind : {"gradient", "photo", "flat"}) {
    for (uint8_t format : {kImageFormatRgb, kImageFormatGrey}) {
      Image i = MakeImage(kind, 96, 80, format);
      const Bytes raw = i.data;
      ASSERT_EQ(CompressImage(Request(i, 8), i.data.data()), kCompressCarriedOut);
      ASSERT_EQ(i.method, kImageMethodRunCode) << kind;
      const auto back = Decode(i);
      ASSERT_TRUE(back.ok) << back.reason;
      EXPECT_EQ(back.pixels, raw) << kind;
    }
  }
  // JPEG: lossy within what quality 83 loses on a smooth picture; grey is sent as lightness.
  for (uint8_t format : {kImageFormatRgb, kImageFormatGrey}) {
    Image i = MakeImage("photo", 120, 90, format);
    const Bytes raw = i.data;
    ASSERT_EQ(CompressImage(Request(i, 4), i.data.data()), kCompressCarriedOut);
    ASSERT_EQ(i.method, kImageMethodJpeg);
    ASSERT_EQ(i.format, kImageFormatJpeg);
    const auto back = Decode(i);
    ASSERT_TRUE(back.ok) << back.reason;
    ASSERT_EQ(back.pixels.size(), raw.size());
    long total = 0;
    int largest = 0;
    for (std::size_t p = 0; p < raw.size(); ++p) {
      const int expected = format == kImageFormatGrey ? 255 - raw[p] : raw[p];
      const int d = std::abs(expected - back.pixels[p]);
      total += d;
      largest = std::max(largest, d);
    }
    EXPECT_LT(total / static_cast<double>(raw.size()), 3.0) << int{format};
    EXPECT_LT(largest, 40) << int{format};
  }
}

TEST_F(ImageCompressTest, AGreyIndexedImageGoesThroughTheGreyMapForJpeg) {
  // Compressed: format 5 of the mapped grey, as lightness.
  Image i = MakeImage("photo", 64, 64, kImageFormatGreyIndexed);
  const Bytes raw = i.data;
  ASSERT_EQ(CompressImage(Request(i, 4), i.data.data()), kCompressCarriedOut);
  EXPECT_EQ(i.format, kImageFormatJpeg);
  // Not smaller: the grey map's bytes stay, as format 3, not inverted.
  Image noise = MakeImage("random", 1024, 1, kImageFormatGreyIndexed);
  const Bytes indices = noise.data;
  ASSERT_EQ(CompressImage(Request(noise, 4), noise.data.data()), kCompressCarriedOut);
  EXPECT_EQ(noise.method, kImageMethodNone);
  EXPECT_EQ(noise.format, kImageFormatGrey);
  for (std::size_t p = 0; p < indices.size(); ++p) ASSERT_EQ(noise.data[p], greyMap_[indices[p]]) << p;
}

TEST_F(ImageCompressTest, WithoutAWorkFileJpegLeavesTheImageRaw) {
  Image i = MakeImage("photo", 64, 64, kImageFormatGrey);
  const Bytes raw = i.data;
  ImageCompressRequest r = Request(i, 4);
  r.workFile = nullptr;
  EXPECT_EQ(CompressImage(r, i.data.data()), kCompressNotChosen);
  EXPECT_EQ(i.method, kImageMethodNone);
  EXPECT_EQ(i.format, kImageFormatGrey);
  EXPECT_EQ(i.data, raw) << "the inversion for JPEG is undone";
}

TEST_F(ImageCompressTest, TheOwnCoderCanCodeThroughTheWorkFile) {
  Image i = MakeImage("gradient", 200, 50, kImageFormatRgb);
  const Bytes raw = i.data;
  ASSERT_EQ(RunCodeThroughWorkFile(Request(i, 8), i.data.data()), kCompressOk);
  EXPECT_EQ(i.method, kImageMethodRunCode);
  const auto back = Decode(i);
  ASSERT_TRUE(back.ok) << back.reason;
  EXPECT_EQ(back.pixels, raw);
  Image noise = MakeImage("random", 200, 50, kImageFormatRgb);
  const Bytes before = noise.data;
  EXPECT_EQ(RunCodeThroughWorkFile(Request(noise, 8), noise.data.data()), kCompressNotSmaller);
  EXPECT_EQ(noise.data, before);
}

// A job codes a repeated picture once: each image, after a first one, gets exactly the bytes it
// would get coded on its own, whether it repeats the first or differs from it only in its last
// byte or its shape; a picture that coding does not make smaller stays raw again.
TEST_F(ImageCompressTest, TheJobsLastCodedImageGivesARepeatOnlyItsOwnCode) {
  // The first picture is 64 x 48 RGB; the next one holds the same bytes at its own size.
  struct Case {
    const char* name;
    const char* kind;
    uint16_t width, height;
    bool lastByteChanged;
  };
  const std::vector<Case> cases = {
      {"the same picture", "photo", 64, 48, false},
      {"its last byte changed", "photo", 64, 48, true},
      {"the same bytes turned", "photo", 48, 64, false},
      {"noise twice", "random", 64, 48, false},
  };
  for (const Case& c : cases) {
    ImageCodeMemo memo;
    Image first = MakeImage(c.kind, 64, 48, kImageFormatRgb);
    ImageCompressRequest firstRequest = Request(first, kImageMethodRunCode);
    firstRequest.memo = &memo;
    ASSERT_EQ(CompressImage(firstRequest, first.data.data()), kCompressCarriedOut) << c.name;

    Image next = MakeImage(c.kind, c.width, c.height, kImageFormatRgb);
    next.data = MakeImage(c.kind, 64, 48, kImageFormatRgb).data;
    if (c.lastByteChanged) next.data.back() ^= 0x55;
    Image alone = next;
    ImageCompressRequest nextRequest = Request(next, kImageMethodRunCode);
    nextRequest.memo = &memo;
    ASSERT_EQ(CompressImage(nextRequest, next.data.data()), kCompressCarriedOut) << c.name;
    ASSERT_EQ(CompressImage(Request(alone, kImageMethodRunCode), alone.data.data()), kCompressCarriedOut) << c.name;
    EXPECT_EQ(next.method, alone.method) << c.name;
    ASSERT_EQ(next.size, alone.size) << c.name;
    EXPECT_TRUE(std::equal(next.data.begin(), next.data.begin() + next.size, alone.data.begin())) << c.name;
  }
}

// The kept code is what a repeat gets, without coding it again (a code kept by hand shows it), and a
// picture too large to keep is coded each time.
TEST_F(ImageCompressTest, ARepeatTakesTheKeptCodeAndALargePictureIsNotKept) {
  Image i = MakeImage("photo", 64, 48, kImageFormatRgb);
  ImageCodeMemo memo;
  const Bytes kept = {1, 2, 3, 4, 5};
  memo.Keep(i.width, i.height, i.data.data(), i.data.size(), kept.data(), kept.size());
  ImageCompressRequest r = Request(i, kImageMethodRunCode);
  r.memo = &memo;
  ASSERT_EQ(CompressImage(r, i.data.data()), kCompressCarriedOut);
  EXPECT_EQ(i.method, kImageMethodRunCode);
  EXPECT_EQ(Bytes(i.data.begin(), i.data.begin() + i.size), kept);

  const Bytes large(ImageCodeMemo::kMostKeptBytes + 1, 0x40);
  memo.Keep(4096, 683, large.data(), large.size(), kept.data(), kept.size());
  EXPECT_FALSE(memo.Find(4096, 683, large.data(), large.size()));
  // Nor is the picture before it still taken for a repeat.
  Image again = MakeImage("photo", 64, 48, kImageFormatRgb);
  EXPECT_FALSE(memo.Find(again.width, again.height, again.data.data(), again.data.size()));
}

// The work file failing under the compressors. A JPEG piece that cannot be written, in mid-stream or
// the last one, leaves the image raw and whole (a grey image's inversion undone); a read-back that
// comes short, or fails, is the hard failure that stops the image, on both roads through the file.
TEST_F(ImageCompressTest, AWorkFileThatFailsLeavesTheImageRawOrStopsIt) {
  struct Case {
    const char* name;
    const char* knob;
    const char* fault;
    uint16_t width, height;
    uint8_t format, preferred;
    int result;
  };
  const Case cases[] = {
      {"a JPEG piece in mid-stream", qv::kFaultWriteFileKnob, "QVP*.tmp:2", 256, 256, kImageFormatRgb, 4,
       kCompressNotChosen},
      {"the last JPEG piece", qv::kFaultWriteFileKnob, "QVP*.tmp:1", 64, 64, kImageFormatGrey, 4, kCompressNotChosen},
      {"a JPEG read back short", qv::kFaultReadFileKnob, "QVP*.tmp:1:100", 256, 256, kImageFormatRgb, 4,
       kCompressHardFailure},
      {"a JPEG read back failing", qv::kFaultReadFileKnob, "QVP*.tmp:1", 64, 64, kImageFormatGrey, 4,
       kCompressHardFailure},
  };
  for (const Case& c : cases) {
    Image i = MakeImage("photo", c.width, c.height, c.format);
    const Bytes raw = i.data;
    qv::user::Recorder::SetMessageBoxScript("IDCANCEL");  // the retry box: give the file up
    machine().SetKnob(c.knob, c.fault);
    EXPECT_EQ(CompressImage(Request(i, c.preferred), i.data.data()), c.result) << c.name;
    machine().ClearKnob(c.knob);
    CloseAndDeleteWorkFile(&workFile_);
    if (c.result == kCompressHardFailure) continue;
    EXPECT_EQ(i.method, kImageMethodNone) << c.name;
    EXPECT_EQ(i.format, c.format) << c.name;
    EXPECT_EQ(i.size, raw.size()) << c.name;
    EXPECT_EQ(i.data, raw) << c.name;
  }
  // The own coder's road through the work file reads back the same way.
  Image i = MakeImage("gradient", 200, 50, kImageFormatRgb);
  machine().SetKnob(qv::kFaultReadFileKnob, "QVP*.tmp:1:10");
  EXPECT_EQ(RunCodeThroughWorkFile(Request(i, 8), i.data.data()), kCompressShortReadBack);
  EXPECT_EQ(i.method, kImageMethodNone);
  machine().ClearKnob(qv::kFaultReadFileKnob);
}

// A 1-bit indexed image of `width` x `height` with a few black bars.
Image BitImage(uint16_t width, uint16_t height) {
  const uint32_t row = (width + 7u) / 8;
  Image i{Bytes(row * height, 0xFF), kImageMethodNone, kImageFormatRgbIndexed, row * height, 1, width, height};
  for (uint32_t y = 10; y < height; y += 20)
    for (uint32_t x = 0; x < row; ++x) i.data[y * row + x] = 0x00;
  return i;
}

TEST_F(ImageCompressTest, OneBitImagesGoToTheOutsideLibraryWhenItIsLoaded) {
  Image i = BitImage(256, 64);
  const Bytes raw = i.data;
  ImageCompressRequest r = Request(i, 8);
  EXPECT_EQ(CompressImage(r, i.data.data()), kCompressNotChosen) << "no library loaded";
  EXPECT_EQ(i.method, kImageMethodNone);

  Load("qvmmr.dll");
  OutsideCompressor library;
  ASSERT_TRUE(LoadOutsideCompressor(u"C:\\qv\\qvmmr.dll", &library));
  r.outside = library;
  EXPECT_EQ(CompressImage(r, i.data.data()), kCompressCarriedOut);
  EXPECT_EQ(i.method, kImageMethodOutside);
  const auto back = Decode(i);
  ASSERT_TRUE(back.ok) << back.reason;
  EXPECT_EQ(back.pixels, raw);

  // Each entry failing in turn: the image goes out raw, never half packed.
  for (const char* entry : {"qvcmp_InitBitmap", "qvcmp_CompressBitmap", "qvcmp_GetBitmap"}) {
    machine().SetKnob("standin.qvmmr.fail", std::string(entry) + "=87");
    Image j = BitImage(256, 64);
    ImageCompressRequest rj = Request(j, 8);
    rj.outside = library;
    EXPECT_EQ(CompressImage(rj, j.data.data()), kCompressNotChosen) << entry;
    EXPECT_EQ(j.method, kImageMethodNone) << entry;
    EXPECT_EQ(j.data, raw) << entry;
    EXPECT_EQ(j.size, raw.size()) << entry;
  }
  // Finishing fails once the data are packed: the image stays packed, and the next one packs again.
  for (const char* knob : {"qvcmp_FinishBitmap=87", ""}) {
    if (*knob)
      machine().SetKnob("standin.qvmmr.fail", knob);
    else
      machine().ClearKnob("standin.qvmmr.fail");
    Image j = BitImage(256, 64);
    ImageCompressRequest rj = Request(j, 8);
    rj.outside = library;
    EXPECT_EQ(CompressImage(rj, j.data.data()), kCompressCarriedOut) << knob;
    EXPECT_EQ(j.method, kImageMethodOutside) << knob;
    const auto packed = Decode(j);
    ASSERT_TRUE(packed.ok) << knob << ": " << packed.reason;
    EXPECT_EQ(packed.pixels, raw) << knob;
  }
  // Ending the compressor fails: the library is released all the same.
  machine().SetKnob("standin.qvmmr.fail", "qvcmp_FreeCompress=87");
  FreeOutsideCompressor(&library);
  EXPECT_EQ(library.module, nullptr);
  EXPECT_EQ(library.handle, 0u);
  machine().ClearKnob("standin.qvmmr.fail");

  machine().SetKnob("standin.qvmmr.fail", "qvcmp_LoadCompress=0");
  EXPECT_FALSE(LoadOutsideCompressor(u"C:\\qv\\qvmmr.dll", &library));
  EXPECT_EQ(library.module, nullptr);
}

}  // namespace
