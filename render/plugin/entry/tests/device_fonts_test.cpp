// The sample printer's device fonts as GDI sees them after DrvEnablePDEV: the face table and its
// order, the face blocks, DEVINFO's default font, the four font queries with their widths and
// leading, the shared glyph sets, and the font substitution look-up.
#include "render/plugin/entry/device_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/kernel/modules.h"
#include "render/engine/render_engine.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/font_face_block.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"
#include "render/plugin/support/plugin_environment.h"

namespace qv::test {
namespace {

// Enables the sample printer and inspects its device fonts through the same entry points GDI
// calls. NewPdev makes a device, EnableSample enables it and returns the engine's record, and the
// queries then take the device handle with a face number counted from 1. Queries about a sized
// font also need a font object carrying the face number and a transform. Installed fonts,
// attribute defaults and printer settings are read while enabling, so a test changes them before
// it enables the device that should see them. Glyph sets are shared by all devices, so the fixture
// frees them around each test.
constexpr ULONG kSans = 1, kMono = 2, kGothic = 3;

class DeviceFontsTest : public RenderSampleTest {
 protected:
  // Frees glyph sets that earlier tests in the process may have left, so that the test counting
  // their computation starts from none.
  void SetUp() override {
    RenderSampleTest::SetUp();
    FreeDeviceFontGlyphSets();
  }
  // The base class is torn down first and the shared glyph sets are freed after it. The last call
  // takes back the defaults installed by the test for attribute 384, whose font id 9 would
  // otherwise make later enables fail.
  void TearDown() override {
    RenderSampleTest::TearDown();
    FreeDeviceFontGlyphSets();
    SetAttributeDefaults(nullptr);
  }

  static DHPDEV Dhpdev(TestPdev& pdev) { return pdev.surface.dhpdev; }
};

// IFIMETRICS refers to its strings by byte offsets from its own start, hence the step through a
// BYTE pointer before the offset is added.
std::u16string FaceName(const IFIMETRICS* ifi) {
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

// With no installed font of the same name, the table keeps the order of the font ids and face n is
// simply font n.
TEST_F(DeviceFontsTest, TheSampleOffersItsThreeFontsInIdOrder) {
  TestPdev& pdev = NewPdev();
  RenderPdev* record = EnableSample(pdev);
  ASSERT_NE(record, nullptr);
  const DeviceFontTable* table = GetDeviceFontTable(record);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->total, 3u);
  EXPECT_EQ(record->deviceFontCount, 3u);
  EXPECT_EQ(std::u16string(record->defaultFaceName), u"Arial");
  const char16_t* names[] = {u"QV Sans", u"QV Mono", u"QV Gothic"};
  for (ULONG face = 1; face <= 3; ++face) {
    // Faces count from 1 and the table from 0, so face n is found at index n - 1.
    EXPECT_EQ(table->ids[face - 1], face);
    // A value the query would not give by itself, so the 0 checked below must have been written by
    // it.
    ULONG_PTR id = 77;
    const IFIMETRICS* ifi = DrvQueryFontImpl(Dhpdev(pdev), 0, face, &id);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(FaceName(ifi), names[face - 1]);
  }
}

// Such a font stays in the table but moves behind the available ones and is not counted. The total
// remains 3, the count falls to 2 and the order becomes 1, 3, 2, so face 2 is now font 3: a face
// number is not a font id.
TEST_F(DeviceFontsTest, AFontWhoseNameIsAnInstalledTrueTypeFaceComesLast) {
  auto fonts = gdi::DefaultInstalledFonts();
  fonts.push_back({u"QV Mono", {{u"QV Mono", u"QV Mono", true, false}}});
  // Must come before the enable, because the face table is built there from the fonts installed at
  // that moment.
  gdi::SetInstalledFonts(fonts);
  TestPdev& pdev = NewPdev();
  RenderPdev* record = EnableSample(pdev);
  ASSERT_NE(record, nullptr);
  const DeviceFontTable* table = GetDeviceFontTable(record);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(record->deviceFontCount, 2u);
  ASSERT_EQ(table->total, 3u);
  EXPECT_EQ(table->ids[0], 1);
  EXPECT_EQ(table->ids[1], 3);
  EXPECT_EQ(table->ids[2], 2);
  // Only the available faces are GDI's.
  SetLastError(0);
  // Face 3 has an entry in the table, but the limit is the count of available fonts, which is 2.
  EXPECT_EQ(DrvQueryFontImpl(Dhpdev(pdev), 0, 3, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceFontsTest, AFaceIndexOutsideTheDeviceFontsFailsWith87) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  // Just below the range, just above it, and the largest ULONG, which would wrap to 0 if 1 were
  // added to it.
  for (ULONG face : {0ul, 4ul, 0xFFFFFFFFul}) {
    // Cleared before each query; otherwise the 87 left by the previous one would satisfy the
    // check.
    SetLastError(0);
    ULONG_PTR id = 5;
    EXPECT_EQ(DrvQueryFontImpl(Dhpdev(pdev), 0, face, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << face;
    // The id output is set to 0 even when the query fails, so the 5 does not survive.
    EXPECT_EQ(id, 0u);
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontTreeImpl(Dhpdev(pdev), 0, face, QFT_GLYPHSET, nullptr), nullptr) << face;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << face;
  }
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTreeImpl(Dhpdev(pdev), 0, kSans, 7, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontImpl(nullptr, 0, kSans, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A face is one memory block with the IFIMETRICS, its strings and simulations, and the kerning
// pairs at fixed places. The queries hand out pointers into that block and not copies, which is
// why addresses are compared here.
TEST_F(DeviceFontsTest, TheFaceBlockHoldsItsPartsAtTheirOffsets) {
  TestPdev& pdev = NewPdev();
  RenderPdev* record = EnableSample(pdev);
  ASSERT_NE(record, nullptr);
  const BYTE* block = DeviceFontFace(record, kSans);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(FaceField(block, 0), 0x10000u);
  EXPECT_EQ(FaceField(block, kFaceIfiOffsetField), 676u);
  // The part that starts with the IFIMETRICS takes 1060 - 676 = 384 bytes, and the kerning pairs
  // follow directly.
  EXPECT_EQ(FaceField(block, kFaceKernOffsetField), 1060u);
  EXPECT_EQ(FaceField(block, kFaceKernCount), 4u);
  const IFIMETRICS* ifi = DrvQueryFontImpl(Dhpdev(pdev), 0, kSans, nullptr);
  ASSERT_EQ(reinterpret_cast<const BYTE*>(ifi), block + 676);
  EXPECT_EQ(ifi->dpwszFaceName, 184);
  // The offsets are nested: dpFontSim counts from the IFIMETRICS, while the three offsets inside
  // FONTSIM count from the FONTSIM itself.
  const auto* sim = reinterpret_cast<const FONTSIM*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim);
  // FONTSIM is three 4-byte offsets, 12 bytes in all, and each FONTDIFF takes 20, which gives 12,
  // 32 and 52.
  EXPECT_EQ(sim->dpBold, 12);
  EXPECT_EQ(sim->dpItalic, 32);
  EXPECT_EQ(sim->dpBoldItalic, 52);
  // Between the named fields and the IFIMETRICS nothing is written.
  for (DWORD at = 596; at < 676; ++at) ASSERT_EQ(block[at], 0) << at;

  const auto* pairs = static_cast<const FD_KERNINGPAIR*>(DrvQueryFontTreeImpl(Dhpdev(pdev), 0, kSans, QFT_KERNPAIRS, nullptr));
  ASSERT_EQ(reinterpret_cast<const BYTE*>(pairs), block + 1060);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].wcSecond, u'V');
  EXPECT_EQ(pairs[0].fwdKern, -80);
  EXPECT_EQ(pairs[4].wcFirst, 0);  // the zero pair ends them
  // A face without kerning pairs answers null instead of an empty list.
  EXPECT_EQ(DrvQueryFontTreeImpl(Dhpdev(pdev), 0, kMono, QFT_KERNPAIRS, nullptr), nullptr);

  // Asking for the size alone needs only the face number: with no output buffer the call returns
  // the 124 bytes required and the missing transform does no harm.
  FONTOBJ font{};
  font.iFace = kSans;
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), &font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
}

TEST_F(DeviceFontsTest, MetricsFollowTheFontRecords) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  const IFIMETRICS* sans = DrvQueryFontImpl(Dhpdev(pdev), 0, kSans, nullptr);
  const IFIMETRICS* mono = DrvQueryFontImpl(Dhpdev(pdev), 0, kMono, nullptr);
  const IFIMETRICS* gothic = DrvQueryFontImpl(Dhpdev(pdev), 0, kGothic, nullptr);
  ASSERT_TRUE(sans && mono && gothic);
  EXPECT_EQ(sans->jWinPitchAndFamily, 0x22);
  EXPECT_EQ(sans->flInfo, 0x82010u);
  EXPECT_EQ(sans->panose.bSerifStyle, 11);
  EXPECT_EQ(sans->fwdWinAscender, 800);
  // The Windows descender is a positive distance while the typographic one is negative, so the
  // same 200 units appear with both signs.
  EXPECT_EQ(sans->fwdWinDescender, 200);
  EXPECT_EQ(sans->fwdTypoDescender, -200);
  EXPECT_EQ(sans->fwdCapHeight, 718);
  EXPECT_EQ(sans->cKerningPairs, 4u);
  EXPECT_EQ(sans->wcDefaultChar, u' ');

  // Weight 0 reads as normal; the bold simulation adds 300.
  EXPECT_EQ(mono->usWinWeight, 400);
  EXPECT_EQ(mono->jWinPitchAndFamily, 0x31);
  EXPECT_EQ(mono->flInfo, 0x82010u | 0x401000u);
  EXPECT_EQ(mono->panose.bProportion, 3);
  const auto* monoBase = reinterpret_cast<const BYTE*>(mono);
  const auto* sim = reinterpret_cast<const FONTSIM*>(monoBase + mono->dpFontSim);
  // Two offsets are added to the face's base: the one to the FONTSIM, then the one inside it to
  // the bold or italic record.
  const auto* bold = reinterpret_cast<const FONTDIFF*>(monoBase + mono->dpFontSim + sim->dpBold);
  const auto* italic = reinterpret_cast<const FONTDIFF*>(monoBase + mono->dpFontSim + sim->dpItalic);
  // The record's weight 0 has become 400, and 400 + 300 = 700. The italic simulation leaves the
  // weight at 400 and slants the caret by 1 across for 3 up.
  EXPECT_EQ(bold->usWinWeight, 700);
  EXPECT_EQ(bold->fwdAveCharWidth, 601);
  EXPECT_EQ(bold->fsSelection & 0x20, 0x20);
  EXPECT_EQ(italic->usWinWeight, 400);
  EXPECT_EQ(italic->ptlCaret.x, 1);
  EXPECT_EQ(italic->ptlCaret.y, 3);

  // A fixed-pitch face of character set 128: its own flInfo, halved widths and default characters.
  EXPECT_EQ(gothic->flInfo, 0x10482010u);
  EXPECT_EQ(gothic->chDefaultChar, 0xA5);
  EXPECT_EQ(gothic->wcDefaultChar, 0xFF65);
  EXPECT_EQ(gothic->wcLastChar, 0xFFE5);
  // The metrics lie inside the face block, so stepping back by their offset gives the start of the
  // block, where the widths are addressed from.
  const BYTE* block = reinterpret_cast<const BYTE*>(gothic) - kFaceIfi;
  // Each of the 128 slots is 4 bytes and holds the width twice, in its upper and its lower half;
  // for this face both halves are 500.
  for (DWORD glyph = 0; glyph < 128; ++glyph)
    ASSERT_EQ(FaceField(block, kFaceWidths + 4 * glyph), (500u << 16) | 500u) << glyph;
}

// Points of leading at a size: p points at 600 dpi is an em of p x 600 / 72 pixels.
LONG LeadingAt(DHPDEV pdev, ULONG face, double points) {
  // The font's em is 1000 units, so the scale is pixels per unit: 12 points are 100 pixels at 600
  // dpi, which gives 0.1.
  const float scale = static_cast<float>(points * 600 / 72 / 1000);
  gdi::EngFont font(FD_XFORM{scale, 0, 0, scale});
  font.Get()->iFace = face;
  FD_DEVICEMETRICS metrics{};
  EXPECT_EQ(DrvQueryFontDataImpl(pdev, font.Get(), QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof metrics), 124);
  // The two kinds of leading are added up, so these tests fix the total and not how it is divided.
  return metrics.lNonLinearExtLeading + metrics.lNonLinearIntLeading;
}

// Leading is 2, 3 and 4 points at sizes 12, 13 and 14 for the sans face. The fixed-pitch faces get
// none at the sizes tried.
TEST_F(DeviceFontsTest, LeadingGrowsWithTheSizeOfAVariablePitchSansFace) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  // Points to whole pixels at 600 dpi, where 36 is half the divisor, and then to 28.4 fixed point
  // by the factor 16. For 2 points (1200 + 36) / 72 is 17 pixels, or 272; for 3 points it is 25,
  // or 400.
  auto pixels = [](LONG points) { return (points * 600 + 36) / 72 * 16; };
  EXPECT_EQ(LeadingAt(Dhpdev(pdev), kSans, 12), pixels(2));
  EXPECT_EQ(LeadingAt(Dhpdev(pdev), kSans, 13), pixels(3));
  EXPECT_EQ(LeadingAt(Dhpdev(pdev), kSans, 14), pixels(4));
  EXPECT_EQ(LeadingAt(Dhpdev(pdev), kMono, 12), 0);
  EXPECT_EQ(LeadingAt(Dhpdev(pdev), kGothic, 14), 0);
}

TEST_F(DeviceFontsTest, AdvanceWidthsAreScaledTo28Point4) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  // ((s x w) >> 12 + 8) rounded down to 16; glyphs beyond the table take the default slot's width.
  const struct {
    float scale;
    HGLYPH glyph;
    // Adding 8 and clearing the low four bits rounds to whole pixels in 28.4. For 'A' at scale 1
    // this is 667 + 8 = 675, cut to 672, which is 42 pixels; at scale 2 it is 1342, cut to 1328,
    // or 83 pixels.
    USHORT width;
  } cases[] = {{1, 'A', (667 + 8) & ~15}, {2, 'A', (1334 + 8) & ~15}, {1, ' ', (278 + 8) & ~15},
               {2, ' ', (556 + 8) & ~15}, {1, 'W', (944 + 8) & ~15},  {2, 'i', (444 + 8) & ~15},
               {1, 200, (278 + 8) & ~15}, {2, 0xFFFF, (556 + 8) & ~15}};
  for (const auto& c : cases) {
    gdi::EngFont font(FD_XFORM{c.scale, 0, 0, c.scale});
    font.Get()->iFace = kSans;
    // The query takes an array of glyphs through a pointer, so the constant row is copied into a
    // variable that serves as an array of one.
    HGLYPH glyph = c.glyph;
    USHORT width = 0;
    ASSERT_TRUE(DrvQueryAdvanceWidthsImpl(Dhpdev(pdev), font.Get(), 0, &glyph, &width, 1)) << c.glyph;
    EXPECT_EQ(width, c.width) << c.scale << " " << c.glyph;
    GLYPHDATA data{};
    // The return value is 0 because no bitmap is asked for; the result is in the GLYPHDATA. Its
    // fxD must equal the advance width from the other query, or text would be measured differently
    // from how it is placed.
    EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), font.Get(), QFD_GLYPHANDBITMAP, glyph, &data, nullptr, 0), 0);
    EXPECT_EQ(data.fxD, c.width);
    EXPECT_EQ(data.hg, glyph);
  }
}

TEST_F(DeviceFontsTest, ABadTransformOrArgumentFailsWithoutDividing) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  // An all-zero transform has no scale to work with, so both the width query and the two data
  // queries must refuse it.
  gdi::EngFont flat(FD_XFORM{0, 0, 0, 0});
  flat.Get()->iFace = kSans;
  HGLYPH glyph = 'A';
  USHORT width = 0;
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidthsImpl(Dhpdev(pdev), flat.Get(), 0, &glyph, &width, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  FD_DEVICEMETRICS metrics{};
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), flat.Get(), QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof metrics), -1);
  GLYPHDATA data{};
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), flat.Get(), QFD_GLYPHANDBITMAP, glyph, &data, nullptr, 0), -1);

  // A valid font from here on, so each failure below comes from the argument being tested and not
  // from the transform.
  gdi::EngFont font(FD_XFORM{1, 0, 0, 1});
  font.Get()->iFace = kSans;
  // Modes 0 and 1 are the ones accepted; anything else fails with 87.
  for (ULONG mode : {2ul, 7ul}) {
    SetLastError(0);
    EXPECT_FALSE(DrvQueryAdvanceWidthsImpl(Dhpdev(pdev), font.Get(), mode, &glyph, &width, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(DrvQueryAdvanceWidthsImpl(Dhpdev(pdev), font.Get(), 0, nullptr, &width, 1));
  // A count of 0 is a success with nothing to do, whereas a missing glyph array with a count of 1
  // is an error.
  EXPECT_TRUE(DrvQueryAdvanceWidthsImpl(Dhpdev(pdev), font.Get(), 1, &glyph, &width, 0));
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), font.Get(), 2, glyph, &data, nullptr, 0), -1);
  // The GLYPHDATA output is optional: without it the call still succeeds and returns 0.
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), font.Get(), QFD_GLYPHANDBITMAP, glyph, nullptr, nullptr, 0), 0);
  // The caller's buffer must hold the full 124 bytes. At 100 the call fails instead of filling in
  // a part.
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), font.Get(), QFD_MAXEXTENTS, 0, nullptr, &metrics, 100), -1);
  // No record: 87, and 0 rather than -1 when no font was passed either.
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontDataImpl(nullptr, font.Get(), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DrvQueryFontDataImpl(nullptr, nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 0);
  // The record is valid here but the printer has no face 9, and this fails with -1 as well.
  font.Get()->iFace = 9;
  EXPECT_EQ(DrvQueryFontDataImpl(Dhpdev(pdev), font.Get(), QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof metrics), -1);
}

TEST_F(DeviceFontsTest, TwoDevicesShareOneGlyphSetComputedOnce) {
  // The counter belongs to the whole process, so only the difference from this point on says
  // anything.
  const std::size_t before = gdi::ComputeGlyphSetCalls();
  TestPdev& first = NewPdev();
  TestPdev& second = NewPdev();
  ASSERT_NE(EnableSample(first), nullptr);
  ASSERT_NE(EnableSample(second), nullptr);
  PVOID a = DrvQueryFontTreeImpl(Dhpdev(first), 0, kSans, QFT_GLYPHSET, nullptr);
  PVOID b = DrvQueryFontTreeImpl(Dhpdev(second), 0, kMono, QFT_GLYPHSET, nullptr);
  ASSERT_NE(a, nullptr);
  // Different devices and different faces get the same pointer, so nobody may free or alter the
  // set on behalf of one device.
  EXPECT_EQ(a, b);
  EXPECT_EQ(gdi::ComputeGlyphSetCalls() - before, 1u);

  // The character-set-128 face takes the runs of the resource library instead.
  const auto* set = static_cast<const FD_GLYPHSET*>(DrvQueryFontTreeImpl(Dhpdev(second), 0, kGothic, QFT_GLYPHSET, nullptr));
  ASSERT_NE(set, nullptr);
  EXPECT_NE(static_cast<const void*>(set), a);
  EXPECT_EQ(DrvQueryFontTreeImpl(Dhpdev(first), 0, kGothic, QFT_GLYPHSET, nullptr), set);
  ASSERT_EQ(set->cRuns, 3u);
  EXPECT_EQ(set->cGlyphsSupported, 159u);
  EXPECT_EQ(set->awcrun[1].wcLow, 0xFF61);
  // The second run starts at U+FF61, so index 4 is U+FF65, and its glyph handle is the single-byte
  // code 0xA5.
  EXPECT_EQ(set->awcrun[1].phg[4], 0xA5u);  // U+FF65, the default character
  // Still 1: making the set for the third face did not go through the engine's glyph set
  // computation.
  EXPECT_EQ(gdi::ComputeGlyphSetCalls() - before, 1u);
}

// The sample's default font size (attribute 385, in tenths of a point) is 10.0 points.
class DeviceFontsSizedTest : public DeviceFontsTest {};

TEST_F(DeviceFontsSizedTest, DevInfoCarriesTheDefaultFontOfAttribute384) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  const DEVINFO& dev = pdev.devInfo;
  EXPECT_EQ(std::u16string(dev.lfDefaultFont.lfFaceName), u"QV Sans");
  // Tenths of a point to pixels: 720 is 72 points times 10, so 100 * 600 / 720 gives 83 in whole
  // numbers. A negative lfHeight asks for the height of the em and not of the cell.
  EXPECT_EQ(dev.lfDefaultFont.lfHeight, -(100 * 600 / 720));
  EXPECT_EQ(dev.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(dev.lfDefaultFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(dev.lfAnsiVarFont.lfFaceName), u"Helvetica");
  // 34 is 0x22 and the 49 below is 0x31, the same pitch and family bytes that the sans and mono
  // faces report.
  EXPECT_EQ(dev.lfAnsiVarFont.lfPitchAndFamily, 34);
  EXPECT_EQ(dev.lfAnsiVarFont.lfHeight, dev.lfDefaultFont.lfHeight);
  EXPECT_EQ(std::u16string(dev.lfAnsiFixFont.lfFaceName), u"Courier");
  EXPECT_EQ(dev.lfAnsiFixFont.lfPitchAndFamily, 49);
  // The sample sends text as graphics (attribute 292 = 1): GDI is offered no device font.
  EXPECT_EQ(dev.cFonts, 0u);
}

// The sample's description has no "FontSetupNotAppFontSize": its size adapter succeeds without a
// value, so the built-in default of attribute 385 (10 points) gives the height, not a height of 0.
TEST_F(DeviceFontsTest, WithoutASizeInTheDescriptionTheDefaultFontTakesTheBuiltInSize) {
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  EXPECT_EQ(pdev.devInfo.lfDefaultFont.lfHeight, -(100 * 600 / 720));
  EXPECT_EQ(pdev.devInfo.lfAnsiFixFont.lfHeight, -(100 * 600 / 720));
}

// Attribute 292 is the printer's "DeviceFontChoice" setting: once it chooses device fonts, a device
// enabled afterwards offers GDI the sample's three fonts.
TEST_F(DeviceFontsTest, DeviceFontsAreOfferedUnlessTextGoesAsGraphics) {
  TestPdev& first = NewPdev();
  ASSERT_NE(EnableSample(first), nullptr);
  // The count is filled in while the device is enabled. The later change of the setting therefore
  // needs a second device to show.
  EXPECT_EQ(first.devInfo.cFonts, 0u);
  auto* model = Pdev(first)->GetDeviceModel();
  ASSERT_EQ(model->SetCurrentOption("DeviceFontChoice", "Table"), S_OK);
  // Changing the option alters only the first device's model. Saving it to the printer is what
  // lets the next device pick it up.
  ASSERT_EQ(model->SaveSettings(printer_, 0), S_OK);  // kind 0 keeps the printer's own settings
  TestPdev& second = NewPdev();
  ASSERT_NE(EnableSample(second), nullptr);
  EXPECT_EQ(second.devInfo.cFonts, 3u);
}

TEST_F(DeviceFontsTest, ADefaultFontIdNamingNoFaceFailsTheEnable) {
  AttributeDefaults defaults = SampleAttributeDefaults();
  // Written to both blocks of defaults, so the bad id is found whichever block the record reads.
  SetDefaultAttributeValue(defaults, 384, 9, 1);
  SetDefaultAttributeValue(defaults, 384, 9, 2);
  // Has to precede the enable, which looks up the default font.
  SetAttributeDefaults(&defaults);
  // The plug-in keeps its object (its drawing then fails), but the engine makes no record.
  TestPdev& pdev = NewPdev();
  // Calls Enable directly, since success of the plug-in and absence of a record have to be checked
  // separately.
  ASSERT_EQ(Enable(pdev), S_OK);
  ASSERT_NE(Pdev(pdev), nullptr);
  EXPECT_EQ(Pdev(pdev)->Record(), nullptr);
  // The enable that stopped halfway must have given back its palette, because no record is left to
  // release it later.
  EXPECT_EQ(gdi::LivePaletteCount(), 0u);
}

TEST_F(DeviceFontsTest, SubstitutesComeFromThePackedNameValueList) {
  // The length is given because the list contains NULs and would otherwise end after "Arial". It
  // counts the four texts with their terminators, 6 + 8 + 12 + 8 = 34, and the extra NUL that
  // closes the list.
  const std::u16string list(u"Arial\0QV Sans\0Courier New\0QV Mono\0\0", 35);
  const auto* table = reinterpret_cast<const BYTE*>(list.data());
  // The table size is in bytes, two for each character: 70 here.
  const auto size = static_cast<DWORD>(list.size() * 2);
  const struct {
    const char* name;
    const char16_t* value;
  } cases[] = {{"Arial", u"QV Sans"}, {"courier new", u"QV Mono"}, {"Tahoma", nullptr}, {"", nullptr},
               {"QV Sans", nullptr}};
  for (const auto& c : cases) {
    // Names are compared without regard to case. Only the first text of each pair is a name, so
    // "QV Sans", which appears only as a value, finds nothing, and neither does an empty name.
    LPCWSTR found = FindFontSubstitute(table, size, c.name);
    if (c.value) {
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_EQ(std::u16string(found), c.value) << c.name;
    } else {
      EXPECT_EQ(found, nullptr) << c.name;
    }
  }
  // A table without its closing double NUL inside its bytes is not read at all.
  const std::u16string open(u"Arial\0QV Sans", 13);
  EXPECT_EQ(FindFontSubstitute(reinterpret_cast<const BYTE*>(open.data()), 26, "Arial"), nullptr);
  // Twenty bytes end after ten characters, inside the first value, so the closing NULs lie outside
  // the given size and the list is refused although they exist in memory.
  EXPECT_EQ(FindFontSubstitute(table, 20, "Courier New"), nullptr);
  EXPECT_EQ(FindFontSubstitute(nullptr, size, "Arial"), nullptr);
  // A Japanese name arrives in code page 932.
  const std::u16string japanese(u"\u660E\u671D\0QV Gothic\0\0", 14);
  // Four bytes for two double-byte characters. The look-up has to convert them to U+660E U+671D
  // before it can match the wide name in the table.
  const char mincho[] = "\x96\xBE\x92\xA9";
  LPCWSTR found = FindFontSubstitute(reinterpret_cast<const BYTE*>(japanese.data()), 28, mincho);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::u16string(found), u"QV Gothic");
}

}  // namespace
}  // namespace qv::test
