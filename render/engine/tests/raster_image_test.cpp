// Raster images as the printer receives them: the image header and its bytes, stencils, turned
// images, the page's image queue, and the pieces they are made of (extraction, the scaler, colour
// detection and the page's colour set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/image_data.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/kernel/files.h"
#include "platform/outside/tests/standin_fixture.h"
#include "platform/testing/allocation_ceiling.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/blit_core.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/colour_set.h"
#include "render/engine/image_scaler.h"
#include "render/engine/image_spool.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/raster_image.h"
#include "render/engine/render_engine.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

using qv::render::test::DrawingJob;
using qv::render::test::FieldNumbers;
using qv::render::test::PrinterBytes;
using Bytes = std::vector<uint8_t>;

class RasterImageTest : public qv::test::MachineTest {};

// A top-down source surface with its own bits.
struct Source {
  Bytes bits;
  SURFOBJ surface{};
  Source(LONG width, LONG height, ULONG format, int bitsPerPixel, uint8_t fill = 0xFF) {
    const LONG stride = (width * bitsPerPixel + 31) / 32 * 4;
    bits.assign(static_cast<std::size_t>(stride) * height, fill);
    surface.sizlBitmap = {width, height};
    surface.pvBits = surface.pvScan0 = bits.data();
    surface.cjBits = static_cast<ULONG>(bits.size());
    surface.lDelta = stride;
    surface.iBitmapFormat = format;
    surface.iType = STYPE_BITMAP;
    surface.fjBitmap = BMF_TOPDOWN;
  }
  uint8_t* Row(LONG y) { return bits.data() + static_cast<std::size_t>(y) * surface.lDelta; }
};

// A palette translation held by the test (the engine's services are not needed to read a table).
struct Palette {
  std::vector<ULONG> entries;
  XLATEOBJ xlate{};
  explicit Palette(std::vector<ULONG> e) : entries(std::move(e)) {
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = static_cast<ULONG>(entries.size());
    xlate.pulXlate = entries.data();
  }
};

// The blit's image at its own size at (x, y).
ImageBlit Blit(Source& s, LONG x, LONG y, XLATEOBJ* xlate = nullptr) {
  ImageBlit b;
  b.source = &s.surface;
  b.width = s.surface.sizlBitmap.cx;
  b.height = s.surface.sizlBitmap.cy;
  b.destination = {x, y, x + b.width, y + b.height};
  b.xlate = xlate;
  b.matrix[0] = b.matrix[3] = 1;
  return b;
}

std::vector<std::string> Images(const std::vector<std::string>& ops) {
  std::vector<std::string> out;
  for (const std::string& op : ops)
    if (op.rfind("Cq", 0) == 0 || op.rfind("Cp", 0) == 0 || op.rfind("AV", 0) == 0) out.push_back(op);
  return out;
}

TEST_F(RasterImageTest, AWhiteImageGoesOutAsItsKnownBytes) {
  DrawingJob job(std::map<uint16_t, int64_t>{{330, 1}});
  ASSERT_EQ(BeginDrawing(job.record), 1);
  Source white(64, 16, BMF_24BPP, 24);
  EXPECT_EQ(WriteImage(job.record, Blit(white, 100, 200)), 1);
  job.Ops();
  const Bytes expected = {0x43, 0x71, 0x42, 0xC8, 0x00, 0x00, 0x43, 0x48, 0x00, 0x00,  // 'Cq', 100, 200
                          0x3F, 0x80, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                          0x00, 0x40, 0x00, 0x10, 0x01, 0x02, 0x04, 0x01, 0x08, 0x08, 0x00, 0x00, 0x00, 0x04,
                          0x7E, 0x0A, 0xF7, 0xFF};
  const std::string& bytes = PrinterBytes();
  EXPECT_NE(bytes.find(std::string(expected.begin(), expected.end())), std::string::npos);
}

TEST_F(RasterImageTest, TheHeaderTellsFormatPaletteAndCompressionAndTheBytesDecode) {
  struct Case {
    const char* name;
    int preference;  // attribute 330
    ULONG format;
    int bits;
    std::vector<ULONG> palette;
    const char* header;  // the fields after the matrix
  };
  const std::vector<Case> cases = {
      {"24-bit raw without a preference", 0, BMF_24BPP, 24, {},
       "width=40 height=30 mask=1 data=2 format=4 bits=8 method=1 size=3600"},
      {"24-bit through the own coder", 1, BMF_24BPP, 24, {}, "format=4 bits=8 method=8"},
      {"24-bit as JPEG", 2, BMF_24BPP, 24, {}, "format=5 bits=8 method=4"},
      // Palettes go ahead as 'AV' at this level; a table longer than 1 bit can index is cut to two entries.
      {"1-bit with its palette cut", 1, BMF_1BPP, 1, std::vector<ULONG>(256, 0xFF0000),
       "AV format=11 depth=8 entries=2 length=6 data=6|format=15 bits=1 method=1 size=150"},
      {"4-bit widened to bytes for the own coder", 1, BMF_4BPP, 4, {0, 0xFFFFFF, 0xFF0000},
       "AV format=11 depth=8 entries=3 length=9 data=9|format=15 bits=8 method=8"},
      {"4-bit kept as nibbles without compression", 0, BMF_4BPP, 4, {0, 0xFFFFFF, 0xFF0000},
       "AV format=11 depth=8 entries=3 length=9 data=9|format=15 bits=4 method=1 size=600"},
  };
  for (const Case& c : cases) {
    DrawingJob job(std::map<uint16_t, int64_t>{{330, c.preference}});
    ASSERT_EQ(BeginDrawing(job.record), 1);
    Source s(40, 30, c.format, c.bits, 0);
    for (LONG y = 0; y < 30; ++y)
      for (std::size_t i = 0; i < static_cast<std::size_t>(s.surface.lDelta); ++i)
        s.Row(y)[i] = static_cast<uint8_t>(c.bits == 24 ? (i * 3 + y * 5) : (i + y) % 2 ? 0x10 : 0x21);
    Palette palette(c.palette);
    ASSERT_EQ(qv::render::QntSetRop(job.record->output.writer, 2, 0xCC), 0);  // as the blit core sets it
    EXPECT_EQ(WriteImage(job.record, Blit(s, 10, 20, c.palette.empty() ? nullptr : &palette.xlate)), 1) << c.name;
    std::string images;
    for (const std::string& op : Images(job.Ops())) images += (images.empty() ? "" : "|") + op;
    for (std::string_view part : {std::string_view(c.header).substr(0, std::string_view(c.header).find('|')),
                                  std::string_view(c.header).substr(std::string_view(c.header).find('|') + 1)})
      EXPECT_NE(images.find(part), std::string::npos) << c.name << ": " << images;
  }
}

TEST_F(RasterImageTest, HeaderFieldsThatWouldOverflowFailTheImage) {
  DrawingJob job;
  ASSERT_EQ(BeginDrawing(job.record), 1);
  Source wide(65536, 1, BMF_8BPP, 8);
  Palette grey({0, 0xFFFFFF});
  EXPECT_EQ(WriteImage(job.record, Blit(wide, 0, 0, &grey.xlate)), 0);
  Source fits(65535, 1, BMF_8BPP, 8);
  EXPECT_EQ(WriteImage(job.record, Blit(fits, 0, 0, &grey.xlate)), 1);
  const std::vector<std::string> images = Images(job.Ops());
  EXPECT_EQ(std::count_if(images.begin(), images.end(), [](const std::string& op) { return op.rfind("Cq", 0) == 0; }),
            1);
}

TEST_F(RasterImageTest, SourcesThatLieAreCutToTheSurfaceOrRefused) {
  DrawingJob job;
  ASSERT_EQ(BeginDrawing(job.record), 1);
  Source s(20, 10, BMF_24BPP, 24);
  ImageBlit past = Blit(s, 0, 0);
  past.width = 50;  // more than the surface holds: cut to it
  EXPECT_EQ(WriteImage(job.record, past), 1);
  Source pitch(20, 10, BMF_24BPP, 24);
  pitch.surface.lDelta = 30;  // shorter than a row of 20 pixels
  EXPECT_EQ(WriteImage(job.record, Blit(pitch, 0, 0)), 0);
  Source bits(20, 10, BMF_24BPP, 24);
  bits.surface.cjBits = 100;  // fewer bytes than its rows
  EXPECT_EQ(WriteImage(job.record, Blit(bits, 0, 0)), 0);
  Source none(20, 10, BMF_8BPP, 8);
  Palette empty({});
  EXPECT_EQ(WriteImage(job.record, Blit(none, 0, 0, &empty.xlate)), 0) << "a palette of no entries";
  // Surfaces whose rows would be read outside their bits are refused by every reader of sources.
  const struct {
    const char* name;
    void (*lie)(SURFOBJ&);
  } lies[] = {
      {"a bottom-up pitch from the first row", [](SURFOBJ& s) { s.lDelta = -s.lDelta; }},
      {"no byte count, more rows than the bits", [](SURFOBJ& s) { s.cjBits = 0, s.sizlBitmap.cy = 1000; }},
      {"first row past the bits", [](SURFOBJ& s) { s.pvScan0 = static_cast<uint8_t*>(s.pvBits) + 4; }},
      {"no bits", [](SURFOBJ& s) { s.pvBits = nullptr; }},
  };
  Palette blackWhite({0, 0xFFFFFF});
  for (const auto& c : lies) {
    Source deep(20, 10, BMF_24BPP, 24);
    c.lie(deep.surface);
    EXPECT_EQ(WriteImage(job.record, Blit(deep, 0, 0)), 0) << c.name;
    Source indexed(24, 10, BMF_8BPP, 8, 0);
    c.lie(indexed.surface);
    ImageBlit stencil = Blit(indexed, 0, 0, &blackWhite.xlate);
    stencil.height = 10;
    stencil.ropValue = 0xB8;
    EXPECT_EQ(WriteMaskImage(job.record, stencil), 0) << c.name;
    EXPECT_EQ(IsBlackWhiteSource(&indexed.surface, 24, 10, {0, 0}, &blackWhite.xlate, 0, 2, 0xB8), 0) << c.name;
    Source mask(24, 10, BMF_1BPP, 1, 0);
    c.lie(mask.surface);
    std::vector<uint8_t> bits;
    EXPECT_FALSE(ExtractMaskBits(&mask.surface, {0, 0}, 24, 10, &bits)) << c.name;
  }
  Source upward(20, 10, BMF_24BPP, 24);
  upward.surface.pvScan0 = upward.Row(9);
  upward.surface.lDelta = -upward.surface.lDelta;
  EXPECT_EQ(WriteImage(job.record, Blit(upward, 0, 0)), 1) << "a bottom-up surface read from its last row";
  const std::vector<std::string> images = Images(job.Ops());
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NE(images[0].find("width=20 height=10"), std::string::npos) << images[0];
  EXPECT_NE(images[1].find("width=20 height=10"), std::string::npos) << images[1];
}

TEST_F(RasterImageTest, ExtractionShiftsToBytesTranslatesAndWidens) {
  // 1 bit from x = 3: the row starts on a byte.
  Source one(16, 1, BMF_1BPP, 1, 0);
  one.Row(0)[0] = 0b00010110, one.Row(0)[1] = 0b11000000;
  ExtractedImage e;
  ASSERT_TRUE(ExtractImageRect(&one.surface, {3, 0}, 8, 1, nullptr, false, nullptr, &e));
  EXPECT_EQ(e.block.Lock()[0], 0b10110110);
  e.block.Unlock();
  // 4 bits from x = 1, widened: high nibble first.
  Source four(4, 1, BMF_4BPP, 4, 0);
  four.Row(0)[0] = 0x12, four.Row(0)[1] = 0x34;
  ASSERT_TRUE(ExtractImageRect(&four.surface, {1, 0}, 3, 1, nullptr, true, nullptr, &e));
  EXPECT_EQ(Bytes(e.block.Lock(), e.block.Lock() + 3), (Bytes{2, 3, 4}));
  e.block.Unlock();
  e.block.Unlock();
  EXPECT_EQ(e.bitsPerPixel, 8u);
  // 32 bits through the engine's translation: the three low bytes.
  Source deep(2, 1, BMF_32BPP, 32, 0);
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(deep.Row(0), pixels, 8);
  qv::gdi::EngXlate xlate(PAL_BGR);
  ASSERT_TRUE(ExtractImageRect(&deep.surface, {0, 0}, 2, 1, xlate.Get(), false, nullptr, &e));
  EXPECT_EQ(Bytes(e.block.Lock(), e.block.Lock() + 6), (Bytes{1, 2, 3, 5, 6, 7}));
  e.block.Unlock();
  e.block.Unlock();
  // Mask bits shifted the same way, rows exactly (width + 7) / 8 bytes.
  std::vector<uint8_t> mask;
  ASSERT_TRUE(ExtractMaskBits(&one.surface, {3, 0}, 10, 1, &mask));
  EXPECT_EQ(mask, (Bytes{0b10110110, 0b00000000}));
}

// Sources that need the engine's translation for every pixel: more colours than the translations
// kept, rows that repeat the one before or an earlier one, and a row that differs from the one
// before in its last pixel only, come out as the engine translates each pixel.
TEST_F(RasterImageTest, PixelsTranslatedOneByOneComeOutAsTheEngineTranslatesThem) {
  struct Case {
    ULONG format;
    int bits;
    std::uint32_t masks[3];
  };
  for (const Case& c : {Case{BMF_16BPP, 16, {0xF800, 0x07E0, 0x001F}},
                        Case{BMF_32BPP, 32, {0x3FF00000, 0x000FFC00, 0x000003FF}}}) {
    constexpr LONG kWidth = 3000, kHeight = 5;
    const std::size_t bytes = static_cast<std::size_t>(c.bits / 8);
    Source source(kWidth, kHeight, c.format, c.bits, 0);
    for (LONG y : {0, 3})
      for (LONG x = 0; x < kWidth; ++x) {
        const std::uint32_t pixel = (static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y)) * 2654435761u;
        std::memcpy(source.Row(y) + x * bytes, &pixel, bytes);
      }
    std::memcpy(source.Row(1), source.Row(0), kWidth * bytes);
    std::memcpy(source.Row(2), source.Row(0), kWidth * bytes);
    source.Row(2)[kWidth * bytes - 1] ^= 0x0F;  // like the row before but for its last pixel
    std::memcpy(source.Row(4), source.Row(0), kWidth * bytes);
    qv::gdi::EngXlate xlate(c.masks, PAL_BGR);
    ExtractedImage e;
    ASSERT_TRUE(ExtractImageRect(&source.surface, {7, 0}, kWidth - 7, kHeight, xlate.Get(), false, nullptr, &e));
    const uint8_t* out = e.block.Lock();
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 7; x < kWidth; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, source.Row(y) + x * bytes, bytes);
        const ULONG colour = XLATEOBJ_iXlate(xlate.Get(), pixel);
        const uint8_t* got = out + (static_cast<std::size_t>(y) * (kWidth - 7) + (x - 7)) * 3;
        ASSERT_EQ(got[0] | got[1] << 8 | got[2] << 16, colour & 0xFFFFFF) << c.bits << " bits, x " << x << " y " << y;
      }
    e.block.Unlock();
  }
}

// A deep source translated pixel by pixel keeps a copy of its last row: when memory for it runs
// short the extraction and the black-and-white test fail cleanly, before any row is read.
TEST_F(RasterImageTest, MemoryShortForTheTranslatorsRowsFailsTheImage) {
  constexpr LONG kWidth = 3000;
  Source source(kWidth, 2, BMF_32BPP, 32, 0);
  const std::uint32_t masks[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};
  qv::gdi::EngXlate xlate(masks, PAL_BGR);
  ExtractedImage e;
  bool extracted = true;
  int blackWhite = 1;
  {
    // Room for a translated row (three bytes a pixel) but not for the copy of a source row (four).
    const qv::test::AllocationLimit limit(kWidth * 3 + 1);
    EXPECT_NO_THROW(extracted = ExtractImageRect(&source.surface, {0, 0}, kWidth, 2, xlate.Get(), false, nullptr, &e));
    EXPECT_NO_THROW(blackWhite = IsBlackWhiteSource(&source.surface, kWidth, 2, {0, 0}, xlate.Get(), 0, 2, 0xB8));
  }
  EXPECT_FALSE(extracted);
  EXPECT_EQ(blackWhite, 0);
  // With the memory there, the same source extracts.
  EXPECT_TRUE(ExtractImageRect(&source.surface, {0, 0}, kWidth, 2, xlate.Get(), false, nullptr, &e));
}

// A 24-bit source whose every pixel tells where it came from: blue x, green y, red 0x5A.
struct Marked : Source {
  Marked(LONG width, LONG height) : Source(width, height, BMF_24BPP, 24) {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        uint8_t* p = Row(y) + x * 3;
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0x5A;
      }
  }
};

// A one-bit mask with an uneven pattern; whether pixel (x, y) is set.
bool MaskBit(LONG x, LONG y) { return (x + 2 * y) % 3 == 0 || x == 0; }
struct Mask : Source {
  Mask(LONG width, LONG height) : Source(width, height, BMF_1BPP, 1, 0) {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        if (MaskBit(x, y)) Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
};

uint32_t Field(const std::string& fields, const std::string& key) {
  const std::size_t at = (" " + fields).find(" " + key + "=");
  return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(fields.substr(at + key.size() + 1)));
}

// The n-th image of the job as the printer reads it: its header, mask bytes and decoded pixels.
struct Written {
  std::string fields;
  uint32_t width = 0, height = 0;
  Bytes mask, pixels;
};
Written WrittenImage(const DrawingJob& job, std::size_t n) {
  Written w;
  for (std::size_t i = 0; i + 1 < job.records.size(); ++i) {
    if (job.records[i].kind != "Cq" || n-- != 0) continue;
    w.fields = job.records[i].fields;
    w.width = Field(w.fields, "width"), w.height = Field(w.fields, "height");
    const uint32_t mask = Field(w.fields, "maskSize"), size = Field(w.fields, "size");
    const std::string bytes = PrinterBytes().substr(job.records[i + 1].offset - mask - size, mask + size);
    w.mask.assign(bytes.begin(), bytes.begin() + mask);
    const qv::device::ImageDataFacts facts{w.width, w.height, Field(w.fields, "format"), Field(w.fields, "bits"),
                                           Field(w.fields, "method")};
    w.pixels = qv::device::DecodeImageData(facts, std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + mask, size))
                   .pixels;
    break;
  }
  return w;
}

// Every pixel of a turned Marked image of w x h (now h x w) sits at (h - 1 - y, x); the mask, when
// there is one, stays over the same pixels.
void ExpectTurned(const Written& w, LONG width, LONG height) {
  ASSERT_EQ(w.width, static_cast<uint32_t>(height));
  ASSERT_EQ(w.height, static_cast<uint32_t>(width));
  ASSERT_EQ(w.pixels.size(), static_cast<std::size_t>(width) * height * 3) << w.fields;
  const std::size_t row = (static_cast<std::size_t>(height) + 7) / 8;
  int wrong = 0;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const LONG tx = height - 1 - y, ty = x;
      const uint8_t* p = &w.pixels[(static_cast<std::size_t>(ty) * height + tx) * 3];
      if (p[0] != x || p[1] != y || p[2] != 0x5A) ++wrong;
      if (!w.mask.empty() && static_cast<bool>(w.mask[row * ty + tx / 8] & (0x80 >> (tx % 8))) != MaskBit(x, y))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0) << w.fields;
}

TEST_F(RasterImageTest, TurnedImagesAreTurnedAQuarterClockwiseAboveSixtyFourPixels) {
  Bytes pixels = {1, 2, 3, 4, 5, 6};  // 3 x 2 at 8 bits
  Bytes scratch;
  ASSERT_TRUE(RotateImageQuarter(&pixels, 3, 2, 8, &scratch));
  EXPECT_EQ(pixels, (Bytes{4, 1, 5, 2, 6, 3}));  // 2 x 3: (x, y) went to (1 - y, x)
  Bytes bits = {0xFF};
  EXPECT_FALSE(RotateImageQuarter(&bits, 8, 1, 1, &scratch)) << "1-bit images stay unturned";

  struct Case {
    LONG width, height;
    bool masked;
    const char* header;
  };
  const Case cases[] = {{65, 70, false, "x=10 y=90 matrix=-0,1,-1,0,0,0 width=70 height=65 mask=1"},
                        {65, 70, true, "x=10 y=90 matrix=-0,1,-1,0,0,0 width=70 height=65 mask=2 maskSize=585"},
                        {64, 1000, false, "x=10 y=20 matrix=1,0,0,1,0,0 width=64 height=1000"}};
  for (const Case& c : cases) {
    DrawingJob job;
    ASSERT_EQ(BeginDrawing(job.record), 1);
    job.record->state.rotateImages = 1;
    Marked s(c.width, c.height);
    Mask mask(c.width, c.height);
    ImageBlit b = Blit(s, 10, 20);
    if (c.masked) b.mask = &mask.surface;
    EXPECT_EQ(WriteImage(job.record, b), 1);
    const std::vector<std::string> images = Images(job.Ops());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NE(images[0].find(c.header), std::string::npos) << images[0];
    if (c.width > 64) ExpectTurned(WrittenImage(job, 0), c.width, c.height);
  }
}

// The job's images are turned in one scratch block that grows to the largest of them; a job whose
// images are never turned (an outside filter's) has none, and its images go out as they come.
TEST_F(RasterImageTest, ImagesAreTurnedInTheJobsRotationBuffer) {
  {
    DrawingJob job;
    ASSERT_EQ(BeginDrawing(job.record), 1);
    ASSERT_NE(job.record->output.rotationBuffer, nullptr);
    EXPECT_TRUE(job.record->output.rotationBuffer->bytes.empty());
    job.record->state.rotateImages = 1;
    Marked large(100, 90), small(70, 70);
    EXPECT_EQ(WriteImage(job.record, Blit(large, 0, 0)), 1);
    EXPECT_EQ(WriteImage(job.record, Blit(small, 0, 0)), 1);
    EXPECT_EQ(job.record->output.rotationBuffer->bytes.size(), 100u * 90 * 3);
    job.Ops();
    EXPECT_EQ(job.record->output.rotationBuffer, nullptr) << "freed with the job";
    ExpectTurned(WrittenImage(job, 1), 70, 70);
  }
  DrawingJob filtered(std::map<uint16_t, int64_t>{{1343, 1}});
  ASSERT_EQ(BeginDrawing(filtered.record), 1);
  EXPECT_EQ(filtered.record->output.rotationBuffer, nullptr);
  filtered.record->state.rotateImages = 1;
  Marked s(70, 70);
  EXPECT_EQ(WriteImage(filtered.record, Blit(s, 0, 0)), 1);
  const std::vector<std::string> images = Images(filtered.Ops());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NE(images[0].find("matrix=1,0,0,1,0,0 width=70 height=70"), std::string::npos) << images[0];
}

TEST_F(RasterImageTest, BlackAndWhiteSourcesBecomeStencils) {
  struct Case {
    const char* name;
    std::vector<ULONG> palette;
    ULONG rop;
    int blackWhite;
  };
  // An index past the palette counts as black.
  const std::vector<Case> cases = {{"black and white", {0, 0xFFFFFF}, 0xB8, 1},
                                   {"a pixel past the palette", {0xFFFFFF}, 0xE2, 1},
                                   {"a red entry in use", {0, 0xFF0000}, 0xB8, 0},
                                   {"another operation", {0, 0xFFFFFF}, 0xCC, 0}};
  Source s(8, 2, BMF_8BPP, 8, 0);
  s.Row(0)[3] = 1, s.Row(1)[7] = 200;
  for (const Case& c : cases) {
    Palette p(c.palette);
    EXPECT_EQ(IsBlackWhiteSource(&s.surface, 8, 2, {0, 0}, &p.xlate, 0, 2, c.rop), c.blackWhite) << c.name;
  }
  Palette p({0, 0xFFFFFF});
  EXPECT_EQ(IsBlackWhiteSource(&s.surface, 8, 2, {0, 0}, &p.xlate, 0xFFFFFFFF, 2, 0xB8), 0) << "not a solid brush";

  DrawingJob job;

  ASSERT_EQ(BeginDrawing(job.record), 1);
  ImageBlit b = Blit(s, 5, 6, &p.xlate);
  b.ropValue = 0xB8;
  EXPECT_EQ(WriteMaskImage(job.record, b), 1);
  // A 1-bit source whose entry 0 is white: copied, the polarity flipped.
  Source one(8, 1, BMF_1BPP, 1, 0xA5);
  Palette inverted({0xFFFFFF, 0});
  ImageBlit ob = Blit(one, 0, 0, &inverted.xlate);
  ob.ropValue = 0xE2;
  EXPECT_EQ(WriteMaskImage(job.record, ob), 1);
  EXPECT_EQ(Images(job.Ops()),
            (std::vector<std::string>{"Cp x=5 y=6 width=8 height=2 polarity=1 matrix=1,0,0,1,0,0 length=2 data=2 decoded=ok",
                                      "Cp x=0 y=0 width=8 height=1 polarity=1 matrix=1,0,0,1,0,0 length=1 data=1 decoded=ok"}));
  // White pixels are the set bits: row 0 has index 1 at x = 3.
  EXPECT_EQ(job.TailOf("Cp", 2), std::string("\x10\x00", 2));
}

TEST_F(RasterImageTest, QueuedImagesGoOutInOrderWhenTheQueueIsFlushed) {
  DrawingJob job(std::map<uint16_t, int64_t>{{330, 1}});
  ASSERT_EQ(BeginDrawing(job.record), 1);
  Marked a(10, 12), b(70, 66);
  Mask mask(70, 66);
  EXPECT_EQ(WriteImageQueued(job.record, Blit(a, 1, 2)), 1);
  job.record->state.rotateImages = 1;
  ImageBlit turned = Blit(b, 3, 4);
  turned.matrix[0] = turned.matrix[3] = 2;
  turned.mask = &mask.surface;
  EXPECT_EQ(WriteImageQueued(job.record, turned), 1);
  EXPECT_EQ(job.record->output.imageSpool->queue.count, 2u);
  EXPECT_EQ(FlushPendingImages(job.record, 1), 0);
  EXPECT_EQ(job.record->output.imageSpool->queue.count, 0u);
  const std::vector<std::string> images = Images(job.Ops());
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NE(images[0].find("x=1 y=2 matrix=1,0,0,1,0,0 width=10 height=12"), std::string::npos) << images[0];
  const Written first = WrittenImage(job, 0);
  ASSERT_EQ(first.pixels.size(), 10u * 12 * 3) << first.fields;
  EXPECT_EQ(Bytes(first.pixels.begin() + (5 * 10 + 7) * 3, first.pixels.begin() + (5 * 10 + 8) * 3),
            (Bytes{7, 5, 0x5A}))
      << "pixel (7, 5) unturned";
  // The flush's own turn: the old height over d onto y, the matrix (0, a, -d, 0, 0, 0); the mask
  // turns with the pixels.
  EXPECT_NE(images[1].find("x=3 y=37 matrix=0,2,-2,0,0,0 width=66 height=70 mask=2 maskSize=630"), std::string::npos)
      << images[1];
  EXPECT_NE(images[1].find("method=8"), std::string::npos) << images[1];
  ExpectTurned(WrittenImage(job, 1), 70, 66);
}

// Images are queued in the page's matrix. A stamp that ends before they go out leaves its last item's
// matrix in the writer and only owes the page its own: the flush pays it first, so the images are not
// written in the stamp's space.
TEST_F(RasterImageTest, QueuedImagesGoOutInThePagesMatrixAStampStillOwes) {
  DrawingJob job(std::map<uint16_t, int64_t>{{330, 1}});
  ASSERT_EQ(BeginDrawing(job.record), 1);
  const float page[6] = {0.12f, 0, 0, -0.12f, 12, 830}, stamp[6] = {0.5f, 0, 0, -0.5f, 300, 400};
  ASSERT_EQ(SetPageTransform(job.record, page), 0);
  Marked a(10, 12);
  EXPECT_EQ(WriteImageQueued(job.record, Blit(a, 1, 2)), 1);
  KeepMatrixBeforePlacement(job.record);
  ASSERT_EQ(SetPageTransform(job.record, stamp), 0);
  ASSERT_EQ(PutBackMatrixAfterPlacement(job.record), 0);
  EXPECT_EQ(FlushPendingImages(job.record, 1), 0);
  float now[6];
  qv::render::QntGetMatrix(job.record->output.writer, now);
  EXPECT_TRUE(std::equal(now, now + 6, page));
  const std::vector<std::string> ops = job.Ops();
  const auto image = std::find_if(ops.begin(), ops.end(), [](const std::string& op) { return op.starts_with("Cq"); });
  ASSERT_NE(image, ops.end());
  const auto matrix = std::find_if(std::make_reverse_iterator(image), ops.rend(),
                                   [](const std::string& op) { return op.starts_with("Aa"); });
  ASSERT_NE(matrix, ops.rend());
  EXPECT_NE(matrix->find("matrix=0.12,0,0,-0.12,12,830"), std::string::npos) << *matrix;
}

// A compression that fails hard (the JPEG read back from the work file comes short) stops the image:
// no header goes out for it, written at once or from the queue, and the next image is written whole.
TEST_F(RasterImageTest, AnImageWhoseCompressionFailsHardIsNotWritten) {
  for (const bool queued : {false, true}) {
    DrawingJob job(std::map<uint16_t, int64_t>{{330, 2}});
    ASSERT_EQ(BeginDrawing(job.record), 1);
    ASSERT_EQ(qv::render::QntSetRop(job.record->output.writer, 2, 0xCC), 0);  // JPEG only for a source copy
    Marked first(100, 80), second(90, 70);
    machine().SetKnob(qv::kFaultReadFileKnob, "QVP*.tmp:1:50");  // the first read-back of the job's work file
    if (queued) {
      ASSERT_EQ(WriteImageQueued(job.record, Blit(first, 0, 0)), 1);
      EXPECT_EQ(FlushPendingImages(job.record, 1), -1);
      EXPECT_EQ(job.record->output.imageSpool->queue.count, 0u);
    } else {
      EXPECT_EQ(WriteImage(job.record, Blit(first, 0, 0)), 0);
    }
    machine().ClearKnob(qv::kFaultReadFileKnob);
    EXPECT_EQ(WriteImage(job.record, Blit(second, 0, 0)), 1);
    const std::vector<std::string> images = Images(job.Ops());
    ASSERT_EQ(images.size(), 1u) << queued;
    EXPECT_NE(images[0].find("width=90 height=70 mask=1 data=2 format=5 bits=8 method=4"), std::string::npos)
        << images[0];
    EXPECT_NE(images[0].find("decoded=ok"), std::string::npos) << images[0];
  }
}

// Short of memory for an image's pixels while queueing: the queued images go out first (freeing
// theirs), and the image follows them at once instead of joining the queue again.
TEST_F(RasterImageTest, AnImageWhosePixelsCannotBeHadWhileQueueingFollowsTheQueueAtOnce) {
  static int failures;
  const ImageExtraction failing = [](const SURFOBJ* s, POINTL o, LONG w, LONG h, XLATEOBJ* x, bool widen,
                                     ImageScaler* scaler, ExtractedImage* out) {
    return failures-- > 0 ? false : ExtractImageRect(s, o, w, h, x, widen, scaler, out);
  };
  const ImageExtraction earlier = SetImageExtraction(failing);
  struct Case {
    int failures;
    int written;
    std::size_t images;
  };
  for (const Case c : {Case{1, 1, 2}, Case{2, 0, 1}}) {
    DrawingJob job;
    ASSERT_EQ(BeginDrawing(job.record), 1);
    Marked first(10, 10), second(20, 8);
    failures = 0;
    ASSERT_EQ(WriteImageQueued(job.record, Blit(first, 1, 1)), 1);
    failures = c.failures;
    EXPECT_EQ(WriteImageQueued(job.record, Blit(second, 2, 2)), c.written) << c.failures;
    EXPECT_EQ(job.record->output.imageSpool->queue.count, 0u) << "nothing left queued";
    const std::vector<std::string> images = Images(job.Ops());
    ASSERT_EQ(images.size(), c.images) << c.failures;
    EXPECT_NE(images[0].find("width=10 height=10"), std::string::npos) << images[0];
    if (c.images == 2) { EXPECT_NE(images[1].find("width=20 height=8"), std::string::npos) << images[1]; }
  }
  SetImageExtraction(earlier);
}

class OutsideLibraryTest : public qv::test::StandInTest {};

// A 1-bit image of 256 x 64 with a few black bars.
struct Bars : Source {
  Bars() : Source(256, 64, BMF_1BPP, 1) {
    for (LONG y = 10; y < 64; y += 20) std::fill(Row(y), Row(y) + 32, 0);
  }
};

TEST_F(OutsideLibraryTest, OneBitImagesGoThroughTheJobsOutsideLibrary) {
  Load("qvmmr.dll");
  struct Case {
    int64_t level;
    const char* header;
  };
  // Images use the library from level 0x01010901 on; a black-and-white palette goes out grey.
  const Case cases[] = {{0x01010901, "format=10 depth=8 entries=2 palette=2 bits=1 method=7 size="},
                        {0x01010801, "format=10 depth=8 entries=2 palette=2 bits=1 method=1 size=2048"}};
  for (const Case& c : cases) {
    RenderOwnerServices services = qv::render::test::kHeaderServices;
    services.buildDriverLibraryPath = qv::render::test::CompressionLibraryPath;
    DrawingJob job(std::map<uint16_t, int64_t>{{330, 1}, {8205, c.level}});
    ASSERT_EQ(BeginDrawing(job.record), 1);
    job.owner.services = &services;
    ASSERT_EQ(LoadCompressionLibrary(job.record), 0);
    ASSERT_NE(job.record->output.compressionLibrary, nullptr);
    Bars bars;
    Palette palette({0, 0xFFFFFF});
    EXPECT_EQ(WriteImage(job.record, Blit(bars, 0, 0, &palette.xlate)), 1);
    const std::vector<std::string> images = Images(job.Ops());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NE(images[0].find(c.header), std::string::npos) << images[0];
    EXPECT_NE(images[0].find("decoded=ok raw=2048"), std::string::npos) << images[0];
  }
  // A library whose compressor cannot start is not kept.
  machine().SetKnob("standin.qvmmr.fail", "qvcmp_LoadCompress=0");
  RenderOwnerServices services = qv::render::test::kHeaderServices;
  services.buildDriverLibraryPath = qv::render::test::CompressionLibraryPath;
  DrawingJob job;
  job.owner.services = &services;
  EXPECT_EQ(LoadCompressionLibrary(job.record), 0);
  EXPECT_EQ(job.record->output.compressionLibrary, nullptr);
}

// The colour engine's interface library (4) and engine file (1) in the machine.
LPWSTR EnginePath(RenderPdevOwner*, DWORD kind) {
  const std::u16string path = kind == 4 ? u"C:\\qv\\qvtavif.dll" : kind == 1 ? u"C:\\qv\\qvtav.dll" : u"";
  if (path.empty()) return nullptr;
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (path.size() + 1) * sizeof(char16_t)));
  std::copy(path.begin(), path.end(), copy);
  return copy;
}

// A colour job with the outside colour engine: two bands of one picture queue as one series, and go
// out through the engine when another picture starts a series of its own. An engine that fails its
// conversion drops that series, and the blit that flushed it fails, so the job is not reported good.
TEST_F(OutsideLibraryTest, TheColourEnginesSeriesGoOutConvertedOrNotAtAll) {
  FreeLibrary(Load("qvtavif.dll"));
  std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvtav.dll", machine().DriveC() / "qv" / "qvtav.dll");
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing engine" : "engine");
    machine().SetKnob("standin.qvtavif.fail", failing ? "TAV_ColorConvert32=1627" : "");
    RenderOwnerServices services = qv::render::test::kHeaderServices;
    services.buildDriverLibraryPath = EnginePath;
    DrawingJob job(std::map<uint16_t, int64_t>{{270, 2}, {291, 2}, {330, 1}});
    job.owner.services = &services;
    ASSERT_EQ(CreateJobColourPipeline(job.record), 0);
    ASSERT_NE(job.record->output.colourPipeline->engineHandle, 0u);
    ASSERT_EQ(BeginDrawing(job.record), 1);
    Source band(40, 10, BMF_24BPP, 24);
    for (LONG y = 0; y < 10; ++y)
      for (LONG x = 0; x < 40; ++x) {
        uint8_t* p = band.Row(y) + 3 * x;
        p[0] = 40, p[1] = 60, p[2] = 200;
      }
    POINTL origin{0, 0};
    for (LONG top : {0, 10}) {
      RECTL rect{0, top, 40, top + 10};
      ASSERT_TRUE(DrvBitBltImpl(&job.surface, &band.surface, nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr,
                                nullptr, 0xCCCC));
      EXPECT_EQ(IsImageQueueing(job.record), 4);
    }
    EXPECT_EQ(job.record->output.imageSpool->queue.count, 2u);
    // Another picture starts a series of its own: the two bands go out first.
    Source other(25, 25, BMF_24BPP, 24, 0x33);
    RECTL rect{50, 50, 75, 75};
    EXPECT_EQ(DrvBitBltImpl(&job.surface, &other.surface, nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr,
                            nullptr, 0xCCCC),
              failing ? FALSE : TRUE);
    EXPECT_EQ(job.record->output.imageSpool->queue.count, failing ? 0u : 1u);
    const std::vector<std::string> ops = job.Ops();
    EXPECT_FALSE(job.records.empty());
    EXPECT_EQ(job.records.back().kind, "pjl") << "the job ends with its trailer";
    const std::vector<std::string> images = Images(ops);
    if (failing) {
      EXPECT_TRUE(images.empty()) << images[0];
      continue;
    }
    ASSERT_EQ(images.size(), 3u);
    const Written first = WrittenImage(job, 0);
    ASSERT_EQ(first.pixels.size(), 40u * 10 * 3) << first.fields;
    EXPECT_NE(Bytes(first.pixels.begin(), first.pixels.begin() + 3), (Bytes{40, 60, 200})) << "the engine's colours";
  }
}

// Before each blit with a source: a 16-, 24- or 32-bit plain source copy queues for the colour
// engine (4), anything else is written at once (3), and images never queue without the engine.
TEST_F(OutsideLibraryTest, EachBlitDecidesWhetherItsImageQueuesForTheColourEngine) {
  FreeLibrary(Load("qvtavif.dll"));
  std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvtav.dll", machine().DriveC() / "qv" / "qvtav.dll");
  RenderOwnerServices services = qv::render::test::kHeaderServices;
  services.buildDriverLibraryPath = EnginePath;
  DrawingJob job(std::map<uint16_t, int64_t>{{270, 2}, {291, 2}});
  job.owner.services = &services;
  ASSERT_EQ(CreateJobColourPipeline(job.record), 0);
  EXPECT_EQ(IsImageQueueing(job.record), 3) << "before any blit";
  struct Case {
    LONG width, height;
    ULONG bits;
    int ropKind, ropValue;
    int queueing;
  };
  const Case cases[] = {{100, 20, 24, 2, 204, 4}, {100, 30, 24, 2, 204, 4}, {100, 30, 8, 2, 204, 3},
                        {100, 30, 24, 2, 0x88, 3}, {100, 30, 24, 3, 204, 3},  {64, 64, 32, 2, 204, 4},
                        {64, 64, 16, 2, 204, 4},   {64, 64, 1, 2, 204, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareImageColour(job.record, c.width, c.height, c.bits, c.ropKind, c.ropValue), 0);
    EXPECT_EQ(IsImageQueueing(job.record), c.queueing) << c.width << "x" << c.height << " " << c.bits << " bits, rop "
                                                       << c.ropKind << "/" << c.ropValue;
  }
  job.device.unreadable.insert(270);
  EXPECT_EQ(PrepareImageColour(job.record, 100, 20, 24, 2, 204), -1);
  EXPECT_EQ(IsImageQueueing(nullptr), -1);

  DrawingJob plain(std::map<uint16_t, int64_t>{{270, 2}});
  plain.owner.services = &services;
  ASSERT_EQ(CreateJobColourPipeline(plain.record), 0);
  EXPECT_EQ(PrepareImageColour(plain.record, 100, 20, 24, 2, 204), 0);
  EXPECT_EQ(IsImageQueueing(plain.record), 3);
}

// An image the blit reduced goes out at its reduced size; sizes the scaler refuses (growing, or
// shrinking past 14 times) fail the image, for the blit's matrix was made for the reduced size and
// the image at its own size would be drawn too large.
TEST_F(RasterImageTest, AReducedImageGoesOutReducedOrNotAtAll) {
  struct Case {
    const char* name;
    LONG outputWidth, outputHeight;
    int written;
  } cases[] = {
      {"halved", 100, 25, 1},
      {"grown", 400, 50, 0},
      {"past 14 times", 10, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job(std::map<uint16_t, int64_t>{{330, 3}});
    ASSERT_EQ(BeginDrawing(job.record), 1);
    Source photo(200, 50, BMF_24BPP, 24, 0x40);
    ImageBlit blit = Blit(photo, 0, 0);
    blit.scaled = true;
    blit.outputWidth = c.outputWidth;
    blit.outputHeight = c.outputHeight;
    EXPECT_EQ(WriteImage(job.record, blit), c.written);
    const std::vector<std::string> images = Images(job.Ops());
    ASSERT_EQ(images.size(), static_cast<std::size_t>(c.written));
    if (c.written) { EXPECT_NE(images[0].find("width=100 height=25"), std::string::npos) << images[0]; }
  }
}

TEST(ImageScalerTest, ShrinksByWeightedMeansAndStopsAtFourteenTimes) {
  EXPECT_EQ(ReducedImageSize(3000, 100, 600, 600), 215u);
  EXPECT_EQ(ReducedImageSize(300, 600, 600, 300), 300u) << "never larger than the source";
  EXPECT_EQ(ReducedImageSize(400, 600, 600, 300), 300u);
  const std::vector<ScalerSpan> spans = MakeScalerSpans(3, 2);
  ASSERT_EQ(spans.size(), 2u);
  const uint32_t expected[2][4] = {{0, 256, 1, 128}, {1, 128, 2, 256}};
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ((std::vector<uint32_t>{spans[i].first, spans[i].firstWeight, spans[i].last, spans[i].lastWeight}),
              std::vector<uint32_t>(expected[i], expected[i] + 4));

  ImageScaler scaler;
  EXPECT_FALSE(scaler.Setup(150, 10, 10, 10, 1)) << "15 times";
  EXPECT_FALSE(scaler.Setup(10, 10, 11, 10, 1)) << "growing";
  ASSERT_TRUE(scaler.Setup(3, 3, 2, 2, 1));
  const Bytes rows[3] = {{0, 30, 60}, {90, 120, 150}, {180, 210, 240}};
  std::vector<uint8_t> out;
  std::vector<Bytes> produced;
  for (const Bytes& r : rows)
    if (scaler.FeedLine(r.data(), &out)) produced.push_back(out);
  // Across: (p0 x 256 + p1 x 128) / 384; down the same.
  ASSERT_EQ(produced.size(), 2u);
  EXPECT_EQ(produced[0], (Bytes{40, 80}));
  EXPECT_EQ(produced[1], (Bytes{160, 200}));
}

TEST_F(RasterImageTest, ColourDetectionTellsColourExactAndNearGrey) {
  EXPECT_TRUE(IsNearGrey(104, 96, 100));   // mean 100, band 1, tolerance 5
  EXPECT_FALSE(IsNearGrey(204, 196, 200));  // mean 200, band 3, tolerance 2
  EXPECT_TRUE(IsExactGrey(7, 7, 7));

  DrawingJob job;

  ASSERT_EQ(BeginDrawing(job.record), 1);
  RenderPdev* r = job.record;
  struct Case {
    const char* name;
    uint32_t driverDetect;
    int format, bits;
    Bytes data;
    Bytes palette;  // blue, green, red
    DWORD result;
    int answer = 0;
  };
  const std::vector<Case> cases = {
      {"exact grey", 0, 4, 24, {7, 7, 7, 200, 200, 200}, {}, kImageExactGrey},
      {"near grey counts as colour when exact", 0, 4, 24, {104, 96, 100, 0, 0, 0}, {}, kImageColour},
      {"near grey", 1, 4, 24, {104, 96, 100, 0, 0, 0}, {}, kImageNearGrey},
      {"colour", 1, 4, 24, {204, 196, 200, 0, 0, 0}, {}, kImageColour},
      {"a black and white 1-bit palette", 0, 11, 1, {0xAA, 0x55}, {0, 0, 0, 255, 255, 255}, kImageExactGrey},
      // The palette decides without the pixels: they use only the exact grey entry.
      {"a near-grey 1-bit palette", 1, 11, 1, {0x00, 0x00}, {0, 0, 0, 104, 96, 100}, kImageNearGrey},
      {"a red entry the pixels do not use", 0, 11, 8, {0, 0}, {0, 0, 0, 0, 0, 255}, kImageExactGrey},
      {"a pixel past the palette is black", 0, 11, 8, {0, 9}, {0, 0, 0, 0, 0, 255}, kImageExactGrey},
      {"a red pixel", 0, 11, 8, {0, 1}, {0, 0, 0, 0, 0, 255}, kImageColour},
      {"a format detection cannot test", 0, 3, 8, {0, 1}, {}, kImageNotTested, -1},
      {"RGB bytes that say 8 bits", 0, 4, 8, {0, 1}, {}, kImageNotTested, -1},
  };
  for (const Case& c : cases) {
    r->state.pageColourMode = 0;
    r->jobSettings.driverColourDetect = c.driverDetect;
    DWORD cell = 0;
    const uint32_t width = c.bits == 24 ? 2 : c.bits == 1 ? 8 : 2;
    const uint32_t height = c.bits == 1 ? 2 : 1;
    EXPECT_EQ(DetectImageColour(&cell, nullptr, r, c.data.data(), width, height, c.palette.data(),
                                static_cast<uint32_t>(c.palette.size() / 3), c.format, c.bits),
              c.answer)
        << c.name;
    EXPECT_EQ(cell, c.result) << c.name;
    EXPECT_EQ(r->state.pageColourMode, c.result == kImageColour ? 2 : 0) << c.name;
  }
  r->state.pageColourMode = 1;
  DWORD cell = 0;
  const Bytes red = {0, 0, 255};
  DetectImageColour(&cell, nullptr, r, red.data(), 1, 1, nullptr, 0, 4, 24);
  EXPECT_EQ(cell, kImageNotTested) << "the page's colour mode is decided";
  EXPECT_EQ(DetectImageColour(&cell, nullptr, r, red.data(), 1, 1, nullptr, 0, 3, 8), 0)
      << "no detection is due: any format passes";
}

// The device reads palette entries blue, green, red, as it reads the pixels of RGB images.
TEST_F(RasterImageTest, PaletteEntriesGoOutBlueGreenRed) {
  DrawingJob job;
  ASSERT_EQ(BeginDrawing(job.record), 1);
  Source s(8, 2, BMF_8BPP, 8, 1);
  Palette palette({0x112233, 0x445566});
  EXPECT_EQ(WriteImage(job.record, Blit(s, 0, 0, &palette.xlate)), 1);
  job.Ops();
  EXPECT_EQ(job.TailOf("AV", 6), std::string("\x33\x22\x11\x66\x55\x44", 6));
}

// In a colour job an indexed image of only black and white goes out grey, the first such image
// included, and so does every image after it; a job whose first palette is coloured keeps it.
TEST_F(RasterImageTest, BlackAndWhiteIndexedImagesGoOutGreyFromTheFirst) {
  struct Case {
    const char* name;
    std::vector<ULONG> first;
    std::string firstPalette, secondPalette;
  } cases[] = {
      {"black and white first", {0, 0xFFFFFF}, "AV format=10 depth=8 entries=2 length=2 data=2",
       "AV format=10 depth=8 entries=2 length=2 data=2"},
      {"coloured first", {0, 0xFF0000}, "AV format=11 depth=8 entries=2 length=6 data=6",
       "AV format=10 depth=8 entries=2 length=2 data=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job(std::map<uint16_t, int64_t>{{270, 0}});
    ASSERT_EQ(BeginDrawing(job.record), 1);
    Source s(8, 2, BMF_8BPP, 8, 1);
    // The second palette differs from the first, so that its own palette record goes out.
    Palette first(c.first), blackWhite({0xFFFFFF, 0});
    EXPECT_EQ(WriteImage(job.record, Blit(s, 0, 0, &first.xlate)), 1);
    EXPECT_EQ(WriteImage(job.record, Blit(s, 0, 0, &blackWhite.xlate)), 1);
    std::vector<std::string> palettes;
    for (const std::string& op : Images(job.Ops()))
      if (op.rfind("AV", 0) == 0) palettes.push_back(op);
    EXPECT_EQ(palettes, (std::vector<std::string>{c.firstPalette, c.secondPalette}));
  }
}

TEST(ColourSetTest, CollectsDistinctColoursByModeUpToItsCapacity) {
  PageColourSet set;
  StartColourSet(&set, 3, 2);
  for (DWORD c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) AddPageColour(&set, c);
  EXPECT_EQ(set.collecting, 0u) << "stopped at the fourth colour, blue";
  EXPECT_EQ(set.count, 4u);
  EXPECT_EQ(set.colours[2], 0x00FF00u);
  EXPECT_EQ(set.colours[3], 0xFFFFFFu);

  struct Case {
    DWORD mode;
    std::vector<DWORD> added;
    WORD count;
    DWORD code;  // with 7 proposed
  };
  const std::vector<Case> cases = {
      {0, {0xFFFFFF, 0x000000, 0x000000, 0x808080}, 2, 7},
      {1, {0xFFFFFF, 0x000000, 0x123456}, 1, 7},
      {2, {0x808080, 0x000000, 0x112233, 0xFFFFFF}, 2, 2 * 16 + 2},  // greys are black
  };
  for (const Case& c : cases) {
    StartColourSet(&set, 15, c.mode);
    for (DWORD colour : c.added) AddPageColour(&set, colour);
    EXPECT_EQ(set.count, c.count) << c.mode;
    EXPECT_EQ(PageColourCode(set, 7), c.code) << c.mode;
  }
  PageColourSet other;
  StartColourSet(&other, 15, 0);
  AddPageColour(&other, 0x445566);
  MergePageColourSet(&set, other);
  EXPECT_EQ(set.count, 3u);
  StopColourSet(&set);
  AddPageColour(&set, 0x010203);
  EXPECT_EQ(set.count, 3u);
  // A run of 4-bit pixels through a grey palette: g becomes g x 0x010101; past the palette, black.
  StartColourSet(&set, 15, 0);
  const Bytes pixels = {0x01, 0x2F};
  const Bytes grey = {0x10, 0x20, 0x30};
  CollectPixelColours(&set, pixels.data(), 4, 4, grey.data(), 3, true);
  EXPECT_EQ(set.count, 4u);
  EXPECT_EQ(set.colours[0], 0x101010u);
  EXPECT_EQ(set.colours[3], 0x000000u);
}

TEST(ImageGeometryTest, RectanglesAndMatrices) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = {0, 0, 100, 100};
  EXPECT_FALSE(ClipCutsRect(&clip, {10, 10, 50, 50}));
  EXPECT_TRUE(ClipCutsRect(&clip, {10, 10, 150, 50}));
  RECTL rect{-10, 20, 50, 200};
  POINTL source{0, 0};
  ASSERT_TRUE(IntersectWithClipBounds(&rect, &source, clip.rclBounds));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.bottom, 100);
  EXPECT_EQ(source.x, 10);
  EXPECT_EQ(source.y, 0);
  RECTL outside{200, 200, 300, 300};
  EXPECT_FALSE(IntersectWithClipBounds(&outside, nullptr, clip.rclBounds));

  float m[6] = {2, 0, 0, 3, 1, 1};
  TranslateMatrix(m, 10, 20);
  EXPECT_EQ(m[4], 21.0f);
  EXPECT_EQ(m[5], 61.0f);
  float placement[6] = {1, 0, 0, 1, 0, 0};
  ASSERT_TRUE(ComposePlacementMatrix(placement, 600, 600, 792, 36, 0));
  EXPECT_FLOAT_EQ(placement[0], 0.12f);
  EXPECT_FLOAT_EQ(placement[3], -0.12f);
  EXPECT_FLOAT_EQ(placement[4], 36.0f);
  EXPECT_FLOAT_EQ(placement[5], 792.0f);
  float kept[6] = {1, 0, 0, 1, 0, 0};
  EXPECT_FALSE(ComposePlacementMatrix(kept, 0, 600, 792, 0, 0));
  EXPECT_EQ(kept[0], 1.0f);

  std::vector<uint8_t> buffer = {1, 2, 3};
  ASSERT_TRUE(GrowBuffer(&buffer, 5));
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 0, 0}));
}

}  // namespace
