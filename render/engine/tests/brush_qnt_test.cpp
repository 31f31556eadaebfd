// Brushes from their realisation to the printer: hatches, one-bit and colour patterns, the realised
// layout and its refusals, the raster-code tables, the colour-adjustment request and the small
// conversions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/raster/surface.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/brush_qnt.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/job_sequence.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

using qv::render::test::CountOps;
using qv::render::test::DrawingJob;
using qv::render::test::SeenColourAndImages;
using Ops = std::vector<std::string>;

class BrushQntTest : public qv::test::MachineTest {};

// A GDI brush realised by the engine for the job's surface, with text black and background yellow.
struct GdiBrush {
  // Declared ahead of eng, so the EngBrush built on this brush is destroyed before it.
  std::shared_ptr<qv::gdi::Brush> brush = std::make_shared<qv::gdi::Brush>();
  std::unique_ptr<qv::gdi::EngBrush> eng;
  // The style, hatch and pattern are filled in before the EngBrush is built on them.
  // DrvRealizeBrushImpl goes in as the realisation callback, so a fill through eng runs the
  // driver's own realisation. A hatched brush leaves the pattern null, and a pattern brush passes
  // 0 for the hatch.
  GdiBrush(DrawingJob& job, UINT style, ULONG_PTR hatch, std::shared_ptr<const qv::raster::Surface> pattern = nullptr) {
    brush->log.lbStyle = style;
    brush->log.lbHatch = hatch;
    brush->log.lbColor = RGB(200, 0, 0);
    brush->pattern = std::move(pattern);
    eng = std::make_unique<qv::gdi::EngBrush>(brush, RGB(200, 0, 0), RGB(0, 0, 0), RGB(255, 255, 0), PAL_BGR,
                                              &job.surface, &DrvRealizeBrushImpl);
  }
};

// Fills a 64 x 64 square without source or mask and returns the ops of the whole job, those ahead
// of the brush included. The draw is checked with EXPECT because ASSERT does not compile in a
// helper that returns a value.
Ops Fill(DrawingJob& job, BRUSHOBJ* brush, ROP4 rop) {
  RECTL rect{0, 0, 64, 64};
  EXPECT_TRUE(DrvBitBltImpl(&job.surface, 0, 0, 0, 0, &rect, 0, 0, brush, 0, rop));
  return job.Ops();
}

TEST_F(BrushQntTest, AHatchGoesOutWithItsBackgroundAndStyle) {
  struct Case {
    const char* name;
    // The op carries the GDI style two higher: HS_CROSS (4) goes out as hatch=6 and HS_HORIZONTAL
    // (0) as hatch=2.
    ULONG_PTR hatch;
    // The low byte is the code for the foreground, the high byte the one for the background.
    // 0xF0F0 copies the brush in both; 0xAAF0 leaves the page untouched between the lines, which
    // the AQ op shows as mode=2.
    ROP4 rop;
    Ops brushOps;
  };
  // Hatch background yellow (0xFFFF00 as blue, green, red: 00FFFF), lines red.
  const std::vector<Case> cases = {
      {"opaque: the background converted", HS_CROSS, 0xF0F0,
       {"AQ target=2 mode=1 space=4 colour=00FFFF", "AN x=0 y=0 target=2 space=4 colour=0000C8 hatch=6"}},
      {"transparent: the background as it is", HS_HORIZONTAL, 0xAAF0,
       {"AQ target=2 mode=2 space=4 colour=00FFFF", "AN x=0 y=0 target=2 space=4 colour=0000C8 hatch=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job;
    GdiBrush brush(job, BS_HATCHED, c.hatch);
    const Ops ops = Fill(job, brush.eng->Get(), c.rop);
    // Two ops precede the brush's own, so the pair under test sits at indexes 2 and 3. The assert
    // keeps the iterators below inside the vector.
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(Ops(ops.begin() + 2, ops.begin() + 4), c.brushOps) << ::testing::PrintToString(ops);
  }
}

TEST_F(BrushQntTest, PatternsGoOutTopRowFirst) {
  // The same eight bytes are expected for both storage orders, so realisation has to follow the
  // surface's row direction and not its order in memory.
  for (const bool topDown : {true, false}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    DrawingJob job;
    auto pattern = qv::raster::Surface::Make(8, 8, 1, topDown);
    pattern->mono = true;
    pattern->palette = {0x000000, 0xFFFFFF};
    for (int y = 0; y < 8; ++y) pattern->Row(y)[0] = static_cast<uint8_t>(1 << y);  // row y: bit y
    GdiBrush brush(job, BS_PATTERN, 0, std::move(pattern));
    const Ops ops = Fill(job, brush.eng->Get(), 0xF0F0);
    EXPECT_EQ(CountOps(ops, "AO x=0 y=0 target=2"), 1u) << ::testing::PrintToString(ops);
    // Every row has a different bit set, so a pattern sent upside down would read 80 40 20 down to
    // 01.
    EXPECT_EQ(job.TailOf("AO", 8), std::string("\x01\x02\x04\x08\x10\x20\x40\x80", 8));
  }
}

TEST_F(BrushQntTest, AColourPatternGoesOutAsThreeBytesAPixelOrOneOfGrey) {
  struct Case {
    bool grey;  // the colour pipeline answers grey (the stand-in keeps each pixel's green)
    std::string op, samples;
  };
  // Samples go out blue first, so 0x112233 becomes 33 22 11. The lengths are 3 x 2 x 3 = 18 bytes
  // in colour and 3 x 2 = 6 in grey, with no padding between rows: the lower row starts at byte 9
  // with CC. The strings are built with an explicit length because they contain zero bytes, which
  // would end a plain literal early.
  const Case cases[] = {
      {false, "AP x=0 y=0 target=2 space=4 bits=8 width=3 height=2 constant=1 length=18",
       std::string("\x33\x22\x11\x66\x55\x44\x99\x88\x77\xCC\xBB\xAA\xFF\xEE\xDD\x01\x00\x00", 18)},
      {true, "AP x=0 y=0 target=2 space=3 bits=8 width=3 height=2 constant=1 length=6",
       std::string("\x22\x55\x88\xBB\xEE\x00", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grey ? "grey" : "colour");
    SeenColourAndImages seen;
    // The answer is reached through the class and not through the object, so each round sets it
    // outright, false included.
    SeenColourAndImages::grey() = c.grey;
    DrawingJob job;
    // The surface is bottom-up, so the row named top lies last in memory and still has to be sent
    // first.
    auto pattern = qv::raster::Surface::Make(3, 2, 24, false);
    const std::uint32_t top[3] = {0x112233, 0x445566, 0x778899}, bottom[3] = {0xAABBCC, 0xDDEEFF, 0x000001};
    pattern->SetRow(0, 0, 3, top);
    pattern->SetRow(0, 1, 3, bottom);
    GdiBrush brush(job, BS_PATTERN, 0, std::move(pattern));
    const Ops ops = Fill(job, brush.eng->Get(), 0xF0F0);
    EXPECT_EQ(CountOps(ops, c.op), 1u) << ::testing::PrintToString(ops);
    EXPECT_EQ(job.TailOf("AP", c.samples.size()), c.samples);
  }
}

// Under sheet-level drawing with a sheet-draw value a solid colour is counted for the page's colour
// detection and sent unconverted as the stipple colour (target 3); in every other state it is
// converted (the stand-in pipeline answers grey) and sent with 'AM'.
TEST_F(BrushQntTest, ASolidColourIsTheStippleOnlyWithASheetDrawValue) {
  for (const qv::render::test::SheetDrawCase& c : qv::render::test::SheetDrawCases()) {
    SCOPED_TRACE(c.name);
    SeenColourAndImages seen;
    SeenColourAndImages::grey() = true;
    DrawingJob job;
    ASSERT_EQ(EnsurePageStarted(job.record), 0);
    // The sheet-draw state is applied after the page has started and cleared before the ops are
    // read, so it covers just the one fill.
    c.Apply(job.record);
    qv::gdi::EngBrush brush(RGB(51, 102, 204), PAL_BGR);
    RECTL rect{0, 0, 64, 64};
    ASSERT_TRUE(DrvBitBltImpl(&job.surface, 0, 0, 0, 0, &rect, 0, 0, brush.Get(), 0, 0xF0F0));
    c.Clear(job.record);
    const Ops ops = job.Ops();
    // RGB(51, 102, 204) is 33, 66, CC in hex: the detection counts it as 0x3366CC, while the op
    // below writes it blue first as CC6633. It is counted in both kinds of state, stipple or not.
    EXPECT_EQ(seen.counted(), std::vector<ULONG>{0x3366CC}) << "counted for the page's colour detection";
    // The two counts are complementary: a state gives either the unconverted AO or the grey AM,
    // and never both.
    EXPECT_EQ(CountOps(ops, "AO x=0 y=0 target=3 space=4 colour=CC6633"), c.stipple ? 1u : 0u)
        << ::testing::PrintToString(ops);
    EXPECT_EQ(CountOps(ops, "AM target=2 space=3"), c.stipple ? 0u : 1u) << ::testing::PrintToString(ops);
  }
}

// A pattern surface over bytes the test owns.
struct PatternSurface {
  std::vector<BYTE> bits = std::vector<BYTE>(64, 0x5A);
  SURFOBJ surface{};
  // The scan pointers aim into this object's own vector, so a copy would still read the original's
  // bytes. The step is stored as given and not checked against the 64 bytes, which lets a case
  // describe a surface larger than its memory.
  PatternSurface(LONG width, LONG height, ULONG format, LONG step) {
    surface.sizlBitmap = {width, height};
    surface.pvScan0 = surface.pvBits = bits.data();
    surface.lDelta = step;
    surface.iBitmapFormat = format;
  }
};

TEST_F(BrushQntTest, RealisationRefusesWhatItCannotCopy) {
  DrawingJob job;
  qv::gdi::EngBrush solid(RGB(0, 0, 0), PAL_BGR);
  // The zeroed entries are enough here, as these cases look at whether realisation succeeds and
  // not at the colours.
  ULONG entries[300] = {};
  XLATEOBJ table{};
  table.flXlate = XO_TABLE;
  table.cEntries = 2;
  table.pulXlate = entries;
  struct Case {
    const char* name;
    LONG width, height;
    ULONG format;
    LONG step;
    bool bits;
    ULONG tableEntries;
    ULONG hatch;
    BOOL result;
  };
  // A hatch value of 6 is HS_DDI_MAX, one past the last style, and so means a pattern; 3 is a real
  // hatch and succeeds without bits. A 16 pixel row at 8 bits needs 16 bytes, so a step of 8 is
  // refused. The 70000 pixel row takes 8750 bytes, rounded up to 8752, far more than the 64 the
  // test owns: the width has to be refused before a row is read.
  const std::vector<Case> cases = {
      {"an 8 x 8 one-bit pattern", 8, 8, BMF_1BPP, 4, true, 2, 6, TRUE},
      {"rows shorter than the pattern's", 16, 4, BMF_8BPP, 8, true, 2, 6, FALSE},
      {"rows read bottom-up", 8, 4, BMF_8BPP, -8, true, 2, 6, TRUE},
      {"no bits", 8, 8, BMF_1BPP, 4, false, 2, 6, FALSE},
      {"a width beyond 16 bits", 70000, 1, BMF_1BPP, 8752, true, 2, 6, FALSE},
      {"an unknown format", 8, 8, 9, 4, true, 2, 6, FALSE},
      {"a table without entries", 8, 8, BMF_1BPP, 4, true, 0, 6, FALSE},
      {"a hatch needs no bits", 8, 8, BMF_1BPP, 4, false, 2, 3, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternSurface pattern(c.width, c.height, c.format, c.step);
    // With a negative step the first row lies highest in memory: row 3 of 4 at 8 bytes a row
    // starts at byte 24, and the rows then run down to byte 0.
    if (c.step < 0) pattern.surface.pvScan0 = pattern.bits.data() + 24;
    if (!c.bits) pattern.surface.pvScan0 = nullptr;
    table.cEntries = c.tableEntries;
    // Cleared each round, so that the code left by an earlier refusal cannot pass for this one's.
    SetLastError(0);
    // The engine keeps the realisation only while it realises: allocate through a brush it knows.
    qv::gdi::EngBrush target(RGB(0, 0, 0), PAL_BGR);
    EXPECT_EQ(DrvRealizeBrushImpl(target.Get(), &job.surface, &pattern.surface, nullptr, &table, c.hatch), c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }
  // The last case left the table with two entries, so the calls below are refused for their null
  // brush, null table or null pattern alone.
  PatternSurface pattern(8, 8, BMF_1BPP, 4);
  EXPECT_FALSE(DrvRealizeBrushImpl(nullptr, &job.surface, &pattern.surface, nullptr, &table, 6));
  EXPECT_FALSE(DrvRealizeBrushImpl(solid.Get(), &job.surface, &pattern.surface, nullptr, nullptr, 6));
  EXPECT_FALSE(DrvRealizeBrushImpl(solid.Get(), &job.surface, nullptr, nullptr, &table, 6));
}

TEST_F(BrushQntTest, TheRealisedBrushKeepsItsRowsAndAtMost256Colours) {
  DrawingJob job;
  std::vector<ULONG> palette(300);
  // Entry 255 is 765, which does not fit a byte, so the check at the end also shows that entries
  // are kept at full width.
  for (ULONG i = 0; i < palette.size(); ++i) palette[i] = i * 3;
  XLATEOBJ table{};
  table.flXlate = XO_TABLE;
  table.cEntries = 300;
  table.pulXlate = palette.data();
  // Three one-byte pixels stand in rows 8 bytes apart. The realised copy packs them into 4 byte
  // rows, so the second row moves from byte 8 to byte 4.
  PatternSurface pattern(3, 2, BMF_8BPP, 8);
  pattern.bits[0] = 1, pattern.bits[1] = 2, pattern.bits[2] = 255;
  pattern.bits[8] = 4, pattern.bits[9] = 5, pattern.bits[10] = 6;
  pattern.surface.fjBitmap = 0;
  // A brush object the engine knows, so that the realisation has somewhere to go.
  auto gdi = std::make_shared<qv::gdi::Brush>();
  gdi->log.lbStyle = BS_PATTERN;
  // A mere placeholder that makes this a pattern brush. The callback below ignores the surfaces
  // and table it is given and passes the test's own, which is why the realised size is 3 x 2 and
  // not 1 x 1.
  gdi->pattern = qv::raster::Surface::Make(1, 1, 8, true);
  qv::gdi::EngBrush brush(gdi, 0, 0, 0xFFFFFF, PAL_BGR, &job.surface,
                          [&](BRUSHOBJ* b, SURFOBJ* t, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
                            return DrvRealizeBrushImpl(b, t, &pattern.surface, nullptr, &table, 6);
                          });
  // Asking for the realisation is what runs the callback, so the pattern, palette and table
  // captured by reference must still be alive here.
  const auto* realised = static_cast<const RealisedBrush*>(BRUSHOBJ_pvGetRbrush(brush.Get()));
  ASSERT_NE(realised, nullptr);
  EXPECT_EQ(realised->width, 3);
  EXPECT_EQ(realised->height, 2);
  EXPECT_EQ(realised->format, 3);
  EXPECT_EQ(realised->flags, 1) << "rows are kept top-down";
  EXPECT_EQ(realised->paletteCount, 256);
  // The palette follows the 28 byte header and two rows of 4 bytes, at byte 36.
  EXPECT_EQ(realised->paletteOffset, 28 + 2 * 4);
  const BYTE* rows = reinterpret_cast<const BYTE*>(realised + 1);
  // The fourth byte of each row is the 0x5A filler of the source: the copy takes the rounded row
  // and not just the three pixels.
  EXPECT_EQ(std::vector<BYTE>(rows, rows + 8), (std::vector<BYTE>{1, 2, 255, 0x5A, 4, 5, 6, 0x5A}));
  const ULONG* colours = reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(realised) + 36);
  EXPECT_EQ(colours[255], 765u);
}

TEST_F(BrushQntTest, MixesAndThreeOperandCodesMapBothWays) {
  struct Case {
    MIX mix;
    WORD rop;
  };
  // The low byte of a mix belongs to the foreground and gives the low byte of the code; the high
  // byte does the same for the background. In 0x0B0D, 0x0D gives F0 and 0x0B gives AA. A zero byte
  // counts as 0x10, so 0x0000 and 0x1010 differ in no more than the spelling of white.
  const Case cases[] = {{0x0D0D, 0xF0F0}, {0x0B0D, 0xAAF0}, {0x0101, 0x0000}, {0x1010, 0xFFFF},
                        {0x0000, 0xFFFF}, {0x0607, 0x555A}, {0x0C0E, 0xAFF5}};
  for (const Case& c : cases) {
    EXPECT_EQ(MixToRop3(c.mix), c.rop) << c.mix;
    // The way back takes one code and so returns the foreground mix alone: 0x0607 gives 0x555A,
    // and 0x5A gives 7. White comes back as 16, never as 0.
    EXPECT_EQ(Rop3ToMix(static_cast<BYTE>(c.rop)), (c.mix & 0xF) == 0 ? 16 : c.mix & 0xF);
  }
  EXPECT_EQ(Rop3ToMix(0xCC), 13) << "a code with a source has no mix";
  EXPECT_EQ(Rop3ToMix(0xAA), 11);
}

TEST_F(BrushQntTest, ConstantAlphaPicksItsStipple) {
  struct Case {
    BYTE alpha, row;
    SHORT resolution;
  };
  // The alphas sit on both sides of the steps at 32, 160 and 224. The rows set 0, 2, 4, 6 and 8
  // bits of eight as the alpha grows; blank and solid need no resolution and carry 0.
  const Case cases[] = {{0, 0x00, 0},    {31, 0x00, 0},  {32, 0x11, 600}, {95, 0x11, 600}, {100, 0x55, 300},
                        {159, 0x55, 300}, {160, 0x77, 600}, {223, 0x77, 600}, {224, 0xFF, 0},  {255, 0xFF, 0}};
  for (const Case& c : cases) {
    const AlphaStipple s = AlphaStippleFor(c.alpha);
    EXPECT_EQ(s.row, c.row) << int{c.alpha};
    EXPECT_EQ(s.resolution, c.resolution) << int{c.alpha};
  }
}

TEST_F(BrushQntTest, TheColourAdjustmentRequestFollowsTheDeviceAttributes) {
  struct Case {
    const char* name;
    std::map<uint16_t, int64_t> attributes;
    WORD flags;
    LONG whitePoint, gamma;
    std::set<uint16_t> unreadable = {};
    std::map<uint16_t, std::u16string> paths = {};  // the profiles' texts
  };
  const std::u16string path = u"C:\\p.icc";
  // The low flags come in pairs of matrix and curve: 0x01 and 0x02 for text, 0x04 and 0x08 for
  // graphics, 0x20 and 0x40 for one set shared by all; 0x10 is the image matrix. So 0x0F is text
  // and graphics with curves, and 0x15 the three matrices alone. A preset adds 0x80, the profiles
  // 0x100 and 0x200, the engine 0x400.
  const std::vector<Case> cases = {
      {"nothing asked", {}, 0, 0, 0},
      {"text and graphics matrices with their curves", {{1314, 1}, {273, 3}, {270, 2}, {275, 5}, {280, 1}, {1326, 1},
                                                        {1327, 1}},
       0x0F, 0, 0},
      {"monochrome keeps the curves out", {{1314, 1}, {273, 7}, {270, 1}, {275, 5}, {276, 1}, {285, 2}, {1326, 1}},
       0x15, 0, 0},
      {"one matrix for all", {{273, 4}, {274, 1}, {270, 2}, {1327, 1}}, 0x60, 0, 0},
      {"a preset", {{286, 1}, {287, 2}, {288, 4}}, 0x80, 9300, 26},
      {"a white point past the table", {{286, 1}, {287, 4}, {288, 1}}, 0, 0, 0},
      {"a gamma past the table", {{286, 1}, {287, 0}, {288, 7}}, 0, 0, 0},
      {"two profiles, the second the first", {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}}, 0x300, 0, 0, {},
       {{1832, path}}},
      {"a second profile of its own", {{286, 2}, {1304, 1}, {1305, 0}}, 0x200, 0, 0, {}, {{1833, path}}},
      {"the outside engine", {{291, 1}}, 0x400, 0, 0},
      {"an adjustment that cannot be read asks for nothing", {{273, 7}, {270, 2}, {1326, 1}}, 0, 0, 0, {274}},
      {"a text adjustment that cannot be read asks for nothing", {{1314, 1}, {273, 1}, {270, 2}}, 0, 0, 0, {275}},
      {"a profile is named by its path, whatever its number reads", {{286, 2}, {1303, 1}, {1832, 0}}, 0x100, 0, 0,
       {}, {{1832, path}}},
      {"a first profile without a path", {{286, 2}, {1303, 1}, {1832, 5}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job(c.attributes);
    // Failures and texts are put on the device after the job is built and before the request is
    // read, so they bear on this read alone.
    job.device.unreadable = c.unreadable;
    job.device.texts = c.paths;
    const ColourAdjustRequest request = ReadColourAdjustRequest(job.record->owner->device);
    EXPECT_EQ(request.flags, c.flags);
    EXPECT_EQ(request.whitePoint, c.whitePoint);
    EXPECT_EQ(request.gamma, c.gamma);
  }
  // Attribute 291 alone asks for 0x400 in the table above; here the failed read of 286 takes even
  // that away.
  DrawingJob unreadable(std::map<uint16_t, int64_t>{{291, 1}});
  unreadable.device.unreadable = {286};
  EXPECT_EQ(ReadColourAdjustRequest(unreadable.record->owner->device).flags, 0) << "a failed read ends the request";
}

TEST_F(BrushQntTest, InvertedGreyWeighsBlueGreenAndRed) {
  // The weights are 28, 151 and 77 out of 256 for blue, green and red. Pure blue gives 255 x 28 /
  // 256 = 27 and so 228; the last pixel gives (280 + 3020 + 2310) / 256 = 21 and so 234. As the
  // weights add up to 256, white comes out as exactly 0.
  const BYTE pixels[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  BYTE grey[6] = {};
  ToInvertedGrey(pixels, grey, 3, 2);
  EXPECT_EQ(std::vector<BYTE>(grey, grey + 6), (std::vector<BYTE>{255, 0, 228, 105, 179, 234}));
}

TEST_F(BrushQntTest, InstalledFontsAreListedByTheirFullNames) {
  std::u16string buffer;
  ASSERT_TRUE(ListInstalledFontNames(&buffer));
  ASSERT_GE(buffer.size(), 2u);
  EXPECT_EQ(buffer.substr(buffer.size() - 2), std::u16string(2, u'\0')) << "the list ends in an empty name";
  std::vector<std::u16string> names;
  // Stops at the empty name that closes the list; an empty list leaves names empty.
  for (std::size_t at = 0; at < buffer.size() && buffer[at];) {
    const std::size_t end = buffer.find(u'\0', at);
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_NE(std::find(names.begin(), names.end(), u"Arial Bold"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"Arial"), names.end());
}

}  // namespace
