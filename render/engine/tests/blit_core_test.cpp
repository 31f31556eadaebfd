// Blits on the device surface as the printer receives them: pattern and solid fills, images, the
// transparency entries and what the engine gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/ddi_objects.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/blit_core.h"
#include "render/engine/job_sequence.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

using qv::render::test::CountOps;
using qv::render::test::DrawingJob;
using qv::render::test::FailingSink;
using qv::render::test::RectClip;
using qv::render::test::SeenColourAndImages;
using Ops = std::vector<std::string>;

// Each test draws through a fresh drawing job and then compares the operators the job wrote with
// the engine calls recorded on the side. A blit can therefore be checked as drawn, refused or
// handed back.
class BlitCoreTest : public qv::test::MachineTest {
 protected:
  // The machine gives the jobs their temporary folder (an outside filter's pages are recorded).
  void SetUp() override {
    MachineTest::SetUp();
    // Several tests compare the whole list of recorded engine calls, so entries left by an earlier
    // test have to be dropped before the body runs.
    qv::gdi::ClearEngineCalls();
  }
};

// Red is in the high byte here: 51, 102, 204 are 0x33, 0x66, 0xCC. The expected operators print
// the same colour as CC6633, with blue in the high byte.
constexpr ULONG kBlue = 0x3366CC;
// The distance between these two is 4294967295, which no LONG can hold. A rectangle from one to
// the other therefore shows whether a width is worked out without overflow.
constexpr LONG kLeast = std::numeric_limits<LONG>::min(), kMost = std::numeric_limits<LONG>::max();  // RGB(51, 102, 204) in the device's palette format

// The two bytes of these ROP4 values are equal, so no mask is involved. The binary operation
// follows from the byte: PATCOPY (0xF0) becomes 13, R2_COPYPEN, and the inverted pattern (0x0F)
// becomes 4, R2_NOTCOPYPEN. BLACKNESS and WHITENESS also use 13, but with a fixed colour in place
// of the brush's.
TEST_F(BlitCoreTest, PatternAndSolidOperationsBecomeOneFilledRectangle) {
  struct Case {
    const char* name;
    ROP4 rop;
    bool clipped;
    Ops ops;
    // A case that names no rectangle uses this one, so the sorted result is left=100, top=200,
    // right=400, bottom=300.
    RECTL rect = {400, 300, 100, 200};  // inverted: taken in order
  };
  // The order of the operators is part of the expectation, and it differs: brush fills send AL
  // before the colour, the two constant fills after it. In the largest case the right edge is
  // 2147483647, which a float cannot hold exactly, so it prints as 2147483648.
  const std::vector<Case> cases = {
      {"PATCOPY with a solid brush", 0xF0F0, false,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "CG left=100 top=200 right=400 bottom=300"}},
      {"BLACKNESS", 0x0000, false,
       {"AR", "AM target=2 space=4 colour=000000", "AJ rule=1", "AL kind=1 value=13", "AK paint=2",
        "CG left=100 top=200 right=400 bottom=300"}},
      {"WHITENESS", 0xFFFF, false,
       {"AR", "AM target=2 space=4 colour=FFFFFF", "AJ rule=1", "AL kind=1 value=13", "AK paint=2",
        "CG left=100 top=200 right=400 bottom=300"}},
      {"destination unchanged writes only pending images", 0xAAAA, false, {}},
      {"a clip rectangle that cuts the fill is folded into it", 0xF0F0, true,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "CG left=250 top=200 right=400 bottom=260"}},
      {"coordinates beyond 16 bits take the float form", 0xF0F0, false,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "Cg left=40000 top=200 right=40300 bottom=300"},
       {40000, 200, 40300, 300}},
      {"the largest coordinates", 0xF0F0, false,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "Cg left=-2147483648 top=200 right=2147483648 bottom=300"},
       {kLeast, 200, kMost, 300}},
      {"the pattern inverted", 0x0F0F, false,
       {"AR", "AL kind=1 value=4", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "CG left=100 top=200 right=400 bottom=300"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new job per case means no colour or paint mode is already set, so the full operator
    // sequence has to appear again.
    DrawingJob job;
    qv::gdi::EngBrush brush(RGB(51, 102, 204), PAL_BGR);
    // Checks the brush's palette conversion first, so that a wrong colour in the operators can
    // only come from the fill.
    ASSERT_EQ(brush.Get()->iSolidColor, kBlue);
    RECTL rect = c.rect;
    // Cutting 100..400 by 200..300 with this clip leaves 250..400 by 200..260. The clipped case
    // expects exactly that rectangle and no separate clip operator.
    CLIPOBJ clip = RectClip({250, 150, 900, 260});
    ASSERT_TRUE(DrvBitBltImpl(&job.surface, nullptr, nullptr, c.clipped ? &clip : nullptr, nullptr, &rect, nullptr,
                              nullptr, brush.Get(), nullptr, c.rop));
    EXPECT_EQ(job.Ops(), c.ops);
  }
}

// A source surface of 24-bit pixels that the test owns.
struct Bitmap {
  // The surface's pointers lead into this vector, so it must not be resized after construction,
  // and a copied Bitmap would still point at the original's pixels.
  std::vector<BYTE> bits;
  SURFOBJ surface{};
  // The format and the bytes per pixel are given separately and must agree. Formats of 1 and 4
  // bits pass 1 byte per pixel, which makes the rows longer than needed but never too short.
  Bitmap(LONG width, LONG height, ULONG format = BMF_24BPP, int bytesPerPixel = 3) {
    // Rows are padded to a multiple of 4 bytes: 50 pixels of 3 bytes are 150, rounded up to 152.
    const LONG stride = (width * bytesPerPixel + 3) / 4 * 4;
    // With every byte 0x80, a 24-bit pixel reads as 0x808080 and a 32-bit pixel has an alpha of
    // 0x80. Later tests rely on both values.
    bits.assign(static_cast<std::size_t>(stride) * height, 0x80);
    surface.sizlBitmap = {width, height};
    surface.pvBits = surface.pvScan0 = bits.data();
    surface.cjBits = static_cast<ULONG>(bits.size());
    surface.lDelta = stride;
    surface.iBitmapFormat = format;
    surface.iType = STYPE_BITMAP;
    surface.fjBitmap = BMF_TOPDOWN;
  }
};

// A BitBlt source copy of a deep image, when the device asks for reduction (attribute 1302 with the
// target resolution 350), goes out at the target resolution, by at most 14 times, with its matrix
// scaled to match; another raster operation, or a device that does not ask, keeps every pixel.
TEST_F(BlitCoreTest, ASourceCopyIsReducedToTheTargetResolution) {
  struct Case {
    const char* name;
    std::map<uint16_t, int64_t> attributes;
    RECTL destination;
    ROP4 rop;
    std::string header;  // 'Cq' up to its mask flag
  };
  // The factor is the target over the device resolution: 150 / 600 = 0.25 turns 200 x 100 into 50
  // x 25, and 150 / 300 = 0.5 on the second axis keeps 50 rows. A target of 10 would mean 60
  // times, so the limit applies: 0.075 is about 13.3 times, and 280 x 40 becomes 21 x 3.
  const std::vector<Case> cases = {
      {"600 dpi to 150", {{1302, 1}, {350, 150}}, {0, 0, 200, 100}, 0xCCCC,
       "Cq x=0 y=0 matrix=0.25,0,0,0.25,0,0 width=50 height=25 "},
      {"each axis by its own resolution", {{1302, 1}, {350, 150}, {21, 300}}, {0, 0, 200, 100}, 0xCCCC,
       "Cq x=0 y=0 matrix=0.25,0,0,0.5,0,0 width=50 height=50 "},
      {"at most 14 times", {{1302, 1}, {350, 10}}, {0, 0, 280, 40}, 0xCCCC,
       "Cq x=0 y=0 matrix=0.075,0,0,0.075,0,0 width=21 height=3 "},
      {"not asked for", {{350, 150}}, {0, 0, 200, 100}, 0xCCCC, "Cq x=0 y=0 matrix=1,0,0,1,0,0 width=200 height=100 "},
      {"another raster operation", {{1302, 1}, {350, 150}}, {0, 0, 200, 100}, 0xEEEE,
       "Cq x=0 y=0 matrix=1,0,0,1,0,0 width=200 height=100 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job(c.attributes);
    RECTL destination = c.destination;
    // The source has the size of the destination, so an unreduced image has a matrix of 1 and any
    // other scale comes from the reduction alone.
    Bitmap source(destination.right, destination.bottom);
    // The bytes run 0, 7, 14 and wrap at 256, so neighbouring pixels differ and the reduction has
    // real content to work on.
    for (std::size_t i = 0; i < source.bits.size(); ++i) source.bits[i] = static_cast<BYTE>(i * 7);
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvBitBltImpl(&job.surface, &source.surface, nullptr, nullptr, nullptr, &destination, &origin,
                              nullptr, nullptr, nullptr, c.rop));
    const Ops ops = job.Ops();
    const auto image =
        std::find_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("Cq", 0) == 0; });
    ASSERT_NE(image, ops.end()) << ::testing::PrintToString(ops);
    // This is a prefix test, since rfind from position 0 can match only there. The space that ends
    // each header keeps height=25 from also matching height=250.
    EXPECT_EQ(image->rfind(c.header, 0), 0u) << *image;
    EXPECT_NE(image->find("decoded=ok"), std::string::npos) << *image;
  }
}

TEST_F(BlitCoreTest, ANegativeSourceOriginShortensTheImageToWhatTheMaskCovers) {
  // The mask is as wide as what is left of the source: 100 columns less the 10 before its edge.
  struct Case {
    POINTL origin;
    LONG maskWidth;
    BOOL result;
    DWORD error;
    POINTL maskOrigin = {0, 0};
  };
  // At x = -10 the first 10 of the 100 columns lie before the source, so 90 remain: a mask of 90
  // passes and one of 89 fails. In the last case only 15 more columns fit below the largest LONG,
  // so adding the width of 100 to the mask origin would overflow.
  const Case cases[] = {
      {{-10, 0}, 90, TRUE, 0},
      {{0, 0}, 100, TRUE, 0},
      {{0, 0}, 90, FALSE, ERROR_INVALID_PARAMETER},  // a mask that does not cover the source is refused
      {{-10, 0}, 89, FALSE, ERROR_INVALID_PARAMETER},
      // A mask origin near the largest coordinate: refused, not an overflow.
      {{0, 0}, 100, FALSE, ERROR_INVALID_PARAMETER, {0x7FFFFFF0, 0x7FFFFFF0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maskWidth);
    DrawingJob job;
    Bitmap source(100, 40);
    OwnedSurface mask;
    // MakeMask leaves the mask fully opaque, so only its size and origin decide the outcome here.
    ASSERT_TRUE(mask.MakeMask(c.maskWidth, 40));
    RECTL rect{0, 0, 100, 40};
    POINTL origin = c.origin, maskOrigin = c.maskOrigin;
    SetLastError(0);
    // In 0xAACC the low byte (0xCC, copy the source) applies where the mask is 1 and the high byte
    // (0xAA, keep the destination) where it is 0. As a decimal number it is the 43724 expected
    // below.
    EXPECT_EQ(DrvBitBltImpl(&job.surface, &source.surface, &mask.surface, nullptr, nullptr, &rect, &origin,
                            &maskOrigin, nullptr, nullptr, 0xAACC),
              c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.result) {
      EXPECT_EQ(CountOps(job.Ops(), "AL kind=3 value=43724"), 1u) << "the masked copy, all 16 bits";
    }
  }
}

// The recorder keeps what the image writer was given, so these cases check geometry and flags
// rather than encoded pixels. No Cq operator is expected in the operator lists.
TEST_F(BlitCoreTest, TheImageRoadHandsTheImageWriterItsPartOfTheSource) {
  // Every call draws a 100 x 40 source whose pixels the job's translation reads.
  struct Expected {
    POINTL origin;
    LONG width, height;
    RECTL destination;
    // The scale is source over destination, so enlarging gives a value below 1: 50 columns drawn
    // over 200 give 0.25.
    float scaleX, scaleY;  // the image matrix's a and d
    bool masked, stencil;
    DWORD rotateImages;  // as the writer sees the page's flag (1 outside the call)
    POINTL maskOrigin = {0, 0};
  };
  struct Case {
    const char* name;
    std::function<BOOL(DrawingJob&, SURFOBJ*, BRUSHOBJ*)> call;
    Ops ops;  // the operators before the image
    std::vector<Expected> images;
    bool trimToClip = false;  // the job trims images to a clip rectangle
    int blackWhite = 0;       // what the black-and-white test answers
  };
  // Static storage lets the lambdas below that capture nothing use the translation as well.
  static qv::gdi::EngXlate xlate(PAL_BGR);
  static RECTL whole{0, 0, 100, 40};
  // The returned lambda owns copies of the rectangle, origin and clip and is mutable because the
  // blit takes non-const pointers to them. A clip with a complexity of 0 is passed as a null
  // pointer, which is how the cases ask for no clip.
  auto bitBlt = [](POINTL origin, RECTL rect, CLIPOBJ clip, ROP4 rop = 0xCCCC) {
    return [=](DrawingJob& j, SURFOBJ* s, BRUSHOBJ* b) mutable {
      // A brush only where the operation has a pattern.
      return DrvBitBltImpl(&j.surface, s, nullptr, clip.iDComplexity ? &clip : nullptr, xlate.Get(), &rect, &origin,
                           nullptr, rop == 0xCCCC ? nullptr : b, nullptr, rop);
    };
  };
  // The source rectangle comes first here, while DrvStretchBltImpl takes the destination first.
  // Swapping them would invert the expected scales.
  auto stretch = [](RECTL source, RECTL destination) {
    return [=](DrawingJob& j, SURFOBJ* s, BRUSHOBJ*) mutable {
      return DrvStretchBltImpl(&j.surface, s, nullptr, nullptr, xlate.Get(), nullptr, nullptr, &destination, &source,
                               nullptr, 3);
    };
  };
  const CLIPOBJ none{};
  // When a clip trims an image, the source origin moves by the same amount as the destination
  // edge: clipping to 20,10..70,35 at scale 1 leaves 50 x 25 pixels starting at 20,10. The scale
  // stays the same.
  const std::vector<Case> cases = {
      {"a source origin of (-10, 0) starts at column 0, 10 columns shorter", bitBlt({-10, 0}, whole, none),
       {"AL kind=2 value=204", "AR"}, {{{0, 0}, 90, 40, {0, 0, 100, 40}, 0.9f, 1, false, false, 1}}},
      {"a part inside the source", bitBlt({30, 5}, RECTL{0, 0, 50, 20}, none), {"AL kind=2 value=204", "AR"},
       {{{30, 5}, 50, 20, {0, 0, 50, 20}, 1, 1, false, false, 1}}},
      {"a stretch scales by the source over the destination", stretch({0, 0, 50, 20}, {0, 0, 200, 80}),
       {"AL kind=2 value=204", "AR"}, {{{0, 0}, 50, 20, {0, 0, 200, 80}, 0.25f, 0.25f, false, false, 1}}},
      {"an empty destination draws nothing", stretch({0, 0, 50, 20}, {10, 10, 10, 50}), {}, {}},
      {"a clip rectangle trims the image when the job asks", bitBlt({0, 0}, whole, RectClip({20, 10, 70, 35})),
       {"AL kind=2 value=204", "AR", "AB left=20 top=10 right=70 bottom=35"},
       {{{20, 10}, 50, 25, {20, 10, 70, 35}, 1, 1, false, false, 1}}, true},
      {"StretchBltROP sends its brush and its operation's foreground",
       [](DrawingJob& j, SURFOBJ* s, BRUSHOBJ* b) {
         // The source is twice the destination on both axes, so both scales are 2. 0xB8 depends on
         // the pattern, which is why the brush's colour is sent before the image.
         RECTL source{0, 0, 100, 40}, destination{0, 0, 50, 20};
         POINTL halftone{3, 4};
         return DrvStretchBltROPImpl(&j.surface, s, nullptr, nullptr, xlate.Get(), nullptr, &halftone, &destination,
                                     &source, nullptr, 4, b, 0xB8B8);
       },
       {"AL kind=2 value=184", "AM target=2 space=4 colour=CC6633", "AR"},
       {{{0, 0}, 100, 40, {0, 0, 50, 20}, 2, 2, false, false, 1}}},
      {"a black-and-white source goes out as a stencil in the brush's colour", bitBlt({0, 0}, whole, none, 0xB8B8),
       {"AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AR"}, {{{0, 0}, 100, 40, {0, 0, 100, 40}, 1, 1, false, true, 1}},
       false, 1},
      {"CopyBits to the device is a source copy",
       [](DrawingJob& j, SURFOBJ* s, BRUSHOBJ*) {
         // The rectangle is 50 x 20 and lies on the device; the point gives only where those
         // pixels start in the source.
         RECTL rect{10, 10, 60, 30};
         POINTL from{5, 6};
         return DrvCopyBitsImpl(&j.surface, s, nullptr, xlate.Get(), &rect, &from);
       },
       {"AL kind=2 value=204", "AR"}, {{{5, 6}, 50, 20, {10, 10, 60, 30}, 1, 1, false, false, 1}}},
      {"a masked copy draws unturned",
       [](DrawingJob& j, SURFOBJ* s, BRUSHOBJ*) {
         RECTL destination{0, 0, 100, 40}, source{0, 0, 100, 40};
         return DrvTransparentBltImpl(&j.surface, s, nullptr, xlate.Get(), &destination, &source, 0x123456, 0);
       },
       {"AL kind=3 value=43724", "AR"}, {{{0, 0}, 100, 40, {0, 0, 100, 40}, 1, 1, true, false, 0}}},
      {"a masked copy trimmed to its clip rectangle moves its mask with its source",
       [](DrawingJob& j, SURFOBJ* s, BRUSHOBJ*) {
         // The key-colour mask has the layout of the source. If trimming moved the source to 20,10
         // but left the mask at 0,0, the wrong pixels would be hidden.
         RECTL destination{0, 0, 100, 40}, source{0, 0, 100, 40};
         CLIPOBJ clip = RectClip({20, 10, 70, 35});
         return DrvTransparentBltImpl(&j.surface, s, &clip, xlate.Get(), &destination, &source, 0x123456, 0);
       },
       {"AL kind=3 value=43724", "AR", "AB left=20 top=10 right=70 bottom=35"},
       {{{20, 10}, 50, 25, {20, 10, 70, 35}, 1, 1, true, false, 0, {20, 10}}},
       true},
      {"a constant alpha keeps the page's turn",
       [](DrawingJob& j, SURFOBJ* s, BRUSHOBJ*) {
         // An alpha of 255 without per-pixel alpha needs no mask, so it goes out as operation 204
         // and the writer still sees the page's flag as 1.
         RECTL destination{0, 0, 100, 40}, source{0, 0, 100, 40};
         BLENDOBJ blend{BLENDFUNCTION{0, 0, 255, 0}};
         return DrvAlphaBlendImpl(&j.surface, s, nullptr, xlate.Get(), &destination, &source, &blend);
       },
       {"AL kind=2 value=204", "AR"}, {{{0, 0}, 100, 40, {0, 0, 100, 40}, 1, 1, false, false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeenColourAndImages seen;
    // The answer belongs to the class and not to this object, so it is set for each case,
    // including 0; otherwise the 1 of the stencil case could carry over.
    SeenColourAndImages::blackWhite() = c.blackWhite;
    DrawingJob job;
    // The page is under way before the flag is set, so the flag is 1 when the blit begins. The
    // masked cases must then lower it to 0 for the writer and restore it afterwards.
    ASSERT_EQ(EnsurePageStarted(job.record), 0);
    job.record->state.rotateImages = 1;
    job.record->jobSettings.attribute29253Flag = c.trimToClip;
    Bitmap source(100, 40);
    qv::gdi::EngBrush brush(RGB(51, 102, 204), PAL_BGR);
    ASSERT_TRUE(c.call(job, &source.surface, brush.Get()));
    EXPECT_EQ(job.record->state.rotateImages, 1u) << "the page's flag comes back";
    EXPECT_EQ(seen.images().size(), c.images.size());
    // The sizes are compared without stopping the test, so the loop runs over the shorter list and
    // cannot read past either one.
    for (std::size_t i = 0; i < std::min(c.images.size(), seen.images().size()); ++i) {
      const Expected& e = c.images[i];
      const auto& [image, rotate, stencil] = seen.images()[i];
      EXPECT_EQ(image.source, &source.surface);
      EXPECT_EQ(image.sourceOrigin.x, e.origin.x);
      EXPECT_EQ(image.sourceOrigin.y, e.origin.y);
      EXPECT_EQ(image.width, e.width);
      EXPECT_EQ(image.height, e.height);
      EXPECT_EQ((std::vector<LONG>{image.destination.left, image.destination.top, image.destination.right,
                                   image.destination.bottom}),
                (std::vector<LONG>{e.destination.left, e.destination.top, e.destination.right, e.destination.bottom}));
      // The floats are compared exactly. That holds because 90 divided by 100 in float rounds to
      // the same value as 0.9f.
      EXPECT_EQ(std::vector<float>(image.matrix, image.matrix + 6), (std::vector<float>{e.scaleX, 0, 0, e.scaleY, 0, 0}));
      EXPECT_EQ(image.mask != nullptr, e.masked);
      EXPECT_EQ(stencil, e.stencil);
      EXPECT_EQ(rotate, e.rotateImages);
      EXPECT_EQ(image.maskOrigin.x, e.maskOrigin.x);
      EXPECT_EQ(image.maskOrigin.y, e.maskOrigin.y);
    }
    EXPECT_EQ(job.Ops(), c.ops);
  }
}

// Eleven pixels need 2 bytes a row, so three rows take 6. Pixel 9 of row 1 is in byte 1 x 2 + 9 /
// 8 = 3, and counting from the high bit it is 0x40, so 0xFF becomes 0xBF. A width of 0 is refused.
TEST_F(BlitCoreTest, TheMaskSurfaceStartsOpaqueWithABlackAndWhitePalette) {
  OwnedSurface mask;
  ASSERT_TRUE(mask.MakeMask(11, 3));
  EXPECT_EQ(mask.surface.lDelta, 2);
  EXPECT_EQ(mask.surface.iBitmapFormat, BMF_1BPP);
  EXPECT_EQ(mask.bits, std::vector<BYTE>(6, 0xFF));
  EXPECT_EQ(mask.palette[0], 0x000000u);
  EXPECT_EQ(mask.palette[1], 0xFFFFFFu);
  mask.ClearBit(9, 1);
  EXPECT_EQ(mask.bits[3], 0xBF);
  EXPECT_FALSE(mask.MakeMask(0, 3));
}

// There are no printed pixels to read back, so the copy succeeds by having the engine erase the
// destination bitmap, and the job stream stays untouched.
TEST_F(BlitCoreTest, CopyBitsFromThePrinterLeavesTheBitmapWhiteAndWritesNothing) {
  DrawingJob job;
  Bitmap bitmap(50, 50);
  RECTL rect{0, 0, 50, 50};
  POINTL from{10, 10};
  ASSERT_TRUE(DrvCopyBitsImpl(&bitmap.surface, &job.surface, nullptr, nullptr, &rect, &from));
  EXPECT_EQ(qv::gdi::EngineCalls(), std::vector<std::string>{"EngEraseSurface"});
  EXPECT_EQ(job.Ops(), Ops{});
}

// The last 0 says that the pixels carry no alpha of their own, so the constant alone decides how
// the image is blended.
BLENDOBJ Constant(BYTE alpha) { return BLENDOBJ{BLENDFUNCTION{0, 0, alpha, 0}}; }

// The outcomes differ in who draws. A supported blit writes operators, an unsupported blend makes
// one engine call and returns its result, and an entry that is not hooked returns FALSE with
// neither.
TEST_F(BlitCoreTest, TransparencyEntriesDrawThemselvesOrHandTheBlitBack) {
  struct Case {
    const char* name;
    std::string method;  // TransparentProcessMethod
    std::function<BOOL(DrawingJob&, Bitmap&, RECTL*, RECTL*)> call;
    BOOL result;
    std::vector<std::string> engineCalls;
    Ops ops;
  };
  // Alpha 0 becomes 170 (0xAA, keep the destination) and 255 becomes 204 (0xCC, copy). Values
  // between use 202 (0xCA), which takes the source where the pattern bit is 1 and keeps the
  // destination where it is 0, so the stipple does the blending.
  auto alpha = [](BLENDOBJ blend) {
    return [blend](DrawingJob& j, Bitmap& s, RECTL* d, RECTL* r) mutable {
      return DrvAlphaBlendImpl(&j.surface, &s.surface, nullptr, nullptr, d, r, &blend);
    };
  };
  // The key equals the colour of every source pixel, and the image and its mask are still sent.
  // The mask takes 2 bytes for each of 16 rows, the maskSize of 32.
  auto transparent = [](DrawingJob& j, Bitmap& s, RECTL* d, RECTL* r) {
    return DrvTransparentBltImpl(&j.surface, &s.surface, nullptr, nullptr, d, r, 0x808080, 0);
  };
  // The drawing job prints in monochrome: its colour pipeline turns the images grey.
  const std::vector<Case> cases = {
      {"constant alpha 0 draws nothing", "Type2", alpha(Constant(0)), TRUE, {}, {"AL kind=2 value=170"}},
      {"constant alpha 255 is a plain copy", "Type2", alpha(Constant(255)), TRUE, {},
       {"AL kind=2 value=204", "AR", "Cq x=0 y=0 matrix=0.5,0,0,0.5,0,0 width=16 height=16 mask=1 data=2 format=3 bits=8 method=1 size=256 decoded=ok raw=256"}},
      {"constant alpha 100 draws through the 0x55 stipple", "Type2", alpha(Constant(100)), TRUE, {},
       {"AL kind=2 value=202", "FA kind=1 value=300", "AO x=0 y=0 target=3 space=4 colour=000000 constant=1 width=8 height=8 data=8",
        "FA kind=1 value=600", "AR", "Cq x=0 y=0 matrix=0.5,0,0,0.5,0,0 width=16 height=16 mask=1 data=2 format=3 bits=8 method=1 size=256 decoded=ok raw=256"}},
      {"per-pixel alpha of a 24-bit source goes back to the engine", "Type2",
       alpha(BLENDOBJ{BLENDFUNCTION{0, 0, 255, 1}}), TRUE, {"EngAlphaBlend"}, {}},
      {"an unknown blend operation goes back to the engine", "Type2",
       alpha(BLENDOBJ{BLENDFUNCTION{1, 0, 100, 0}}), TRUE, {"EngAlphaBlend"}, {}},
      {"alpha blending not hooked", "Type3", alpha(Constant(100)), FALSE, {}, {}},
      {"TransparentBlt copies through its mask", "Type2", transparent, TRUE, {},
       {"AL kind=3 value=43724", "AR", "Cq x=0 y=0 matrix=0.5,0,0,0.5,0,0 width=16 height=16 mask=2 maskSize=32 data=2 format=3 bits=8 method=1 size=256 decoded=ok raw=256"}},
      {"TransparentBlt not hooked", "Type1", transparent, FALSE, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases add an engine call, so the list is emptied for each case and not just once
    // for the test.
    qv::gdi::ClearEngineCalls();
    DrawingJob job({}, {{"TransparentProcessMethod", c.method}});
    Bitmap source(16, 16);
    // Drawing 16 pixels over 32 gives the matrix value 0.5, and 16 x 16 grey pixels of one byte
    // give the size of 256.
    RECTL destination{0, 0, 32, 32}, sourceRect{0, 0, 16, 16};
    EXPECT_EQ(c.call(job, source, &destination, &sourceRect), c.result);
    EXPECT_EQ(qv::gdi::EngineCalls(), c.engineCalls);
    EXPECT_EQ(job.Ops(), c.ops);
  }
}

TEST_F(BlitCoreTest, TransparencyMasksClearTheKeyColourOrTheLowAlpha) {
  struct Case {
    const char* name;
    ULONG format;
    int bytesPerPixel;
    std::vector<BYTE> row;  // four pixels
    bool alpha;
    ULONG key;
    BYTE mask;  // the row's mask byte: 1 where the pixel shows
  };
  // Pixels fill the mask from the high bit down. For 1-bit, 0x50 holds 0,1,0,1, and key 1 clears
  // the second and fourth, giving 1010. The 32-bit case has a pixel differing from the key only in
  // its top byte, so all four bytes count. For alpha, 0x7F is hidden and 0x80 shows.
  const std::vector<Case> cases = {
      {"1-bit", BMF_1BPP, 1, {0x50}, false, 1, 0xAF},
      {"4-bit", BMF_4BPP, 1, {0x31, 0x13}, false, 3, 0x6F},
      {"8-bit", BMF_8BPP, 1, {7, 9, 7, 9}, false, 9, 0xAF},
      {"16-bit", BMF_16BPP, 2, {0x1F, 0x7C, 0, 0, 0x1F, 0x7C, 1, 0}, false, 0x7C1F, 0x5F},
      {"24-bit from blue, green, red", BMF_24BPP, 3, {0xFF, 0, 0xFF, 0xFF, 0, 0xFE, 0, 0, 0, 0xFF, 0, 0xFF}, false,
       0xFF00FF, 0x6F},
      {"32-bit", BMF_32BPP, 4, {1, 2, 3, 4, 1, 2, 3, 5, 1, 2, 3, 4, 0, 0, 0, 0}, false, 0x04030201, 0x5F},
      {"alpha below half", BMF_32BPP, 4, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 0x80, 0, 0, 0, 0}, true, 0,
       0xAF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap source(4, 2, c.format, c.bytesPerPixel);
    std::copy(c.row.begin(), c.row.end(), source.bits.begin());  // the first row only
    source.surface.pvScan0 = source.bits.data() + source.surface.lDelta;  // bottom-up: row 0 is the last
    source.surface.lDelta = -source.surface.lDelta;
    OwnedSurface mask;
    ASSERT_TRUE(c.alpha ? mask.MaskOutAlpha(&source.surface) : mask.MaskOutColour(&source.surface, c.key));
    ASSERT_EQ(mask.bits.size(), 2u);
    // Four pixels use only the upper half of the byte; the lower half is padding and is left out
    // of the comparison.
    EXPECT_EQ(mask.bits[1] & 0xF0, c.mask & 0xF0);
  }
  Bitmap deep(4, 1, BMF_24BPP);
  OwnedSurface mask;
  EXPECT_FALSE(mask.MaskOutAlpha(&deep.surface)) << "only 32-bit sources carry alpha";
  // Without a scan pointer there is nothing to read, so the mask must be refused before any pixel
  // is touched.
  deep.surface.pvScan0 = nullptr;
  EXPECT_FALSE(mask.MaskOutColour(&deep.surface, 0));
}

// The source's alpha bytes are 0x80, just high enough to show in the mask. Unlike the 24-bit
// source above, this one is drawn by the driver as a masked copy with no engine call.
TEST_F(BlitCoreTest, PerPixelAlphaOfA32BitSourceIsDrawnThroughItsMask) {
  DrawingJob job;
  Bitmap source(4, 1, BMF_32BPP, 4);
  RECTL destination{0, 0, 4, 1}, sourceRect{0, 0, 4, 1};
  BLENDOBJ blend{BLENDFUNCTION{0, 0, 255, 1}};
  qv::gdi::EngXlate xlate(PAL_BGR);
  ASSERT_TRUE(DrvAlphaBlendImpl(&job.surface, &source.surface, nullptr, xlate.Get(), &destination, &sourceRect, &blend));
  EXPECT_TRUE(qv::gdi::EngineCalls().empty());
  EXPECT_EQ(CountOps(job.Ops(), "AL kind=3 value=43724"), 1u);
}

TEST_F(BlitCoreTest, MaskedOperationsOfAnExternalFilterJobGoToTheEngine) {
  DrawingJob job(std::map<uint16_t, int64_t>{{1343, 1}});
  // The rest of the test depends on attribute 1343 having switched the job to an external filter,
  // so it stops here if that did not happen.
  ASSERT_TRUE(job.record->jobSettings.externalFilter);
  Bitmap source(8, 8);
  OwnedSurface mask;
  ASSERT_TRUE(mask.MakeMask(8, 8));
  RECTL rect{0, 0, 8, 8};
  POINTL origin{0, 0};
  EXPECT_TRUE(DrvBitBltImpl(&job.surface, &source.surface, &mask.surface, nullptr, nullptr, &rect, &origin, &origin,
                            nullptr, nullptr, 0xAACC));
  EXPECT_EQ(qv::gdi::EngineCalls(), std::vector<std::string>{"EngBitBlt"});
}

TEST_F(BlitCoreTest, BadArgumentsAreRefusedWithInvalidParameter) {
  DrawingJob job;
  RECTL rect{0, 0, 10, 10};
  POINTL origin{0, 0};
  Bitmap source(10, 10);
  CLIPOBJ odd{};
  // The values in use are 0 (trivial), 1 (one rectangle) and 3 (complex), so 2 is a number that no
  // valid clip carries.
  odd.iDComplexity = 2;  // none of the three complexities
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  // 87 is ERROR_INVALID_PARAMETER. A case with error 0 requires only that the call fails, and its
  // last error is not compared.
  const std::vector<Case> cases = {
      {"BitBlt without a rectangle",
       [&] { return DrvBitBltImpl(&job.surface, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0xF0F0); }, 87},
      {"BitBlt without a surface", [&] { return DrvBitBltImpl(nullptr, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xF0F0); }, 87},
      {"a pattern fill without a brush", [&] { return DrvBitBltImpl(&job.surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xF0F0); },
       0},
      {"a source copy without a source",
       [&] { return DrvBitBltImpl(&job.surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xCCCC); }, 87},
      {"a clip of another complexity",
       [&] { return DrvBitBltImpl(&job.surface, &source.surface, 0, &odd, 0, &rect, &origin, 0, 0, 0, 0xCCCC); }, 0},
      {"StretchBlt without a source rectangle",
       [&] { return DrvStretchBltImpl(&job.surface, &source.surface, 0, 0, 0, 0, 0, &rect, nullptr, 0, 3); }, 87},
      {"StretchBltROP without a source rectangle",
       [&] { return DrvStretchBltROPImpl(&job.surface, &source.surface, 0, 0, 0, 0, 0, &rect, nullptr, 0, 3, 0, 0xCCCC); },
       87},
      {"a source wider than a coordinate can say",
       [&] {
         // The source width would be 4294967295, so it has to be refused before it is stored in a
         // LONG.
         RECTL wide{kLeast, 0, kMost, 10};
         return DrvStretchBltImpl(&job.surface, &source.surface, 0, 0, 0, 0, 0, &rect, &wide, 0, 3);
       },
       87},
      {"CopyBits without a source", [&] { return DrvCopyBitsImpl(&job.surface, nullptr, 0, 0, &rect, &origin); }, 87},
      {"CopyBits between two bitmaps",
       [&] { return DrvCopyBitsImpl(&source.surface, &source.surface, 0, 0, &rect, &origin); }, 87},
      {"AlphaBlend without a source rectangle",
       [&] {
         // The blend itself is valid, which leaves the missing source rectangle as the only reason
         // for the refusal.
         BLENDOBJ blend = Constant(100);
         return DrvAlphaBlendImpl(&job.surface, &source.surface, 0, 0, &rect, nullptr, &blend);
       },
       87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the last error first means that a matching code was set by this call and not left
    // by the case before.
    SetLastError(0);
    EXPECT_FALSE(c.call());
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

TEST_F(BlitCoreTest, AFailedClipResetFailsTheDrawing) {
  // An image keeps its clip rectangle; the second, beside the first, needs the device's clip reset
  // first. Were the reset lost, the new clip would apply within the old one.
  DrawingJob job;
  Bitmap source(100, 100);
  qv::gdi::EngXlate xlate(PAL_BGR);
  RECTL rect{0, 0, 100, 100};
  POINTL origin{0, 0};
  // The two clips do not overlap: the first ends at 50 and the second starts at 60, so applied one
  // within the other they would leave nothing to draw.
  CLIPOBJ first = RectClip({10, 10, 50, 50}), second = RectClip({60, 60, 90, 90});
  // This must succeed, because it puts the first clip in force; without it the second image would
  // need no reset.
  ASSERT_TRUE(DrvBitBltImpl(&job.surface, &source.surface, 0, &first, xlate.Get(), &rect, &origin, 0, 0, 0, 0xCCCC));
  FailingSink sink(1);  // the reset is the second image's first write
  qv::render::ByteSink* kept = job.record->output.writer->sink;
  job.record->output.writer->sink = &sink;
  EXPECT_FALSE(DrvBitBltImpl(&job.surface, &source.surface, 0, &second, xlate.Get(), &rect, &origin, 0, 0, 0, 0xCCCC));
  // The failing sink is destroyed before the job, as it was declared later, so the writer must get
  // its own sink back before the scope ends.
  job.record->output.writer->sink = kept;
}

}  // namespace
