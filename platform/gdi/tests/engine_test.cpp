/*
 * Checks the engine services offered to drivers: structure layouts, glyph sets, palettes, drawing
 * calls and font transforms. Glyph sets and palettes are handed to the caller, who frees them with
 * EngFreeMem or EngDeletePalette. Drawing calls are observed through a recorded list of names, and
 * font transforms through the points they move. The recorded list is shared state, so its test
 * clears it first.
 */
#include "platform/gdi/engine.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

using EngineTest = qv::test::MachineTest;

TEST_F(EngineTest, StoredDdiStructuresHaveTheir32BitLayouts) {
  EXPECT_EQ(sizeof(GDIINFO), 304u);
  EXPECT_EQ(sizeof(DEVINFO), 300u);
  EXPECT_EQ(offsetof(DEVINFO, cFonts), 280u);
  EXPECT_EQ(offsetof(DEVINFO, hpalDefault), 292u);
  EXPECT_EQ(sizeof(IFIMETRICS), 184u);
  EXPECT_EQ(sizeof(FONTSIM), 12u);
  EXPECT_EQ(sizeof(FONTDIFF), 20u);
  EXPECT_EQ(sizeof(FD_KERNINGPAIR), 6u);
  EXPECT_EQ(sizeof(FD_DEVICEMETRICS), 124u);
  // A pointer would take 8 bytes on a 64-bit build, so this handle has to be a 32-bit value.
  EXPECT_EQ(sizeof(HENGPALETTE), 4u);
}

// Every byte 1252 defines, as the code page maps it; the five undefined bytes are left out.
TEST_F(EngineTest, GlyphSetMapsEveryByteTheCodePageDefines) {
  FD_GLYPHSET* set = EngComputeGlyphSet(0, 0, 256);
  ASSERT_NE(set, nullptr);
  std::map<WCHAR, HGLYPH> glyphs;
  ULONG total = 0;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    // A run covers consecutive characters from wcLow, with one glyph handle for each in phg.
    for (USHORT i = 0; i < run.cGlyphs; ++i) glyphs[static_cast<WCHAR>(run.wcLow + i)] = run.phg[i];
    total += run.cGlyphs;
  }
  EXPECT_EQ(set->cGlyphsSupported, 251u);
  // 256 bytes less the five undefined ones. The map reaching the same size as the total shows that
  // no character appears in two runs.
  EXPECT_EQ(total, 251u);
  EXPECT_EQ(glyphs.size(), 251u);
  // The glyph handle is the byte itself, whatever character the code page gives it: the euro sign
  // has handle 0x80.
  EXPECT_EQ(glyphs[u'A'], 0x41u);
  EXPECT_EQ(glyphs[u'\u20AC'], 0x80u);  // euro sign
  EXPECT_EQ(glyphs[u'\u0178'], 0x9Fu);
  EXPECT_EQ(glyphs[u'\u00FF'], 0xFFu);
  for (HGLYPH undefined : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du})
    for (const auto& [wc, hg] : glyphs) EXPECT_NE(hg, undefined);
  EngFreeMem(set);

  // Three bytes from 0x41 are A, B and C, which are consecutive and so form one run.
  set = EngComputeGlyphSet(1252, 0x41, 3);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->cRuns, 1u);
  EXPECT_EQ(set->awcrun[0].wcLow, u'A');
  EXPECT_EQ(set->awcrun[0].cGlyphs, 3);
  EngFreeMem(set);

  // An empty range, one that ends at 200 + 57 = 257, one past the last byte, a negative start and
  // a count above 256.
  for (auto [first, count] : {std::pair{0, 0}, std::pair{200, 57}, std::pair{-1, 2}, std::pair{0, 257}}) {
    SetLastError(0);
    EXPECT_EQ(EngComputeGlyphSet(0, first, count), nullptr) << first << " " << count;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(EngineTest, PalettesAreCountedUntilDeleted) {
  HENGPALETTE a = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HENGPALETTE b = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, a);
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 2u);
  // An indexed palette without entries is refused and must not be counted; the zero at the end
  // confirms it.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), 0u);
  EXPECT_TRUE(EngDeletePalette(a));
  // The first delete retired the handle, so a second one fails and leaves the count alone.
  EXPECT_FALSE(EngDeletePalette(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(EngDeletePalette(b));
  EXPECT_EQ(qv::gdi::LivePaletteCount(), 0u);
}

TEST_F(EngineTest, DrawingServicesRecordAndAnswerTrue) {
  qv::gdi::ClearEngineCalls();
  // Null arguments will do, since only the answer and the recorded name are checked.
  EXPECT_TRUE(EngLineTo(nullptr, nullptr, nullptr, 0, 0, 1, 1, nullptr, 13));
  EXPECT_TRUE(EngPlgBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(EngGradientFill(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0));
  EXPECT_TRUE(EngBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(EngAlphaBlend(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(EngTransparentBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_EQ(qv::gdi::EngineCalls(), (std::vector<std::string>{"EngLineTo", "EngPlgBlt", "EngGradientFill", "EngBitBlt",
                                                              "EngAlphaBlend", "EngTransparentBlt"}));
}

TEST_F(EngineTest, FontTransformIsTheOneItsMakerSet) {
  qv::gdi::EngFont font(FD_XFORM{2.0f, 0.0f, 0.0f, 3.0f});
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font.Get());
  ASSERT_NE(xo, nullptr);
  // x is scaled by 2 and y by 3: 4096 becomes 8192 and 100 becomes 300.
  POINTL in[2] = {{4096, 0}, {0, 100}};
  POINTL out[2] = {};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].x, 8192);
  EXPECT_EQ(out[0].y, 0);
  EXPECT_EQ(out[1].y, 300);
  // XF_LTOFX answers in 28.4 fixed point, so each unit counts 16.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, in, out));
  EXPECT_EQ(out[0].x, 8192 * 16);
  // in + 1 is (0,100); the inverse gives 100 / 3 = 33.3, which comes back as 33.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 1, in + 1, out));
  EXPECT_EQ(out[0].y, 33);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, 7, 1, in, out));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, nullptr, out));

  // A shear: x' = x + 0.5 y (row vector times the row-major matrix), and back.
  qv::gdi::EngFont sheared(FD_XFORM{1.0f, 0.0f, 0.5f, 1.0f});
  XFORMOBJ* shear = FONTOBJ_pxoGetXform(sheared.Get());
  // The second point moves to x = 0 + 0.5 * 100 = 50, and the inverse takes 50 - 0.5 * 100 = 0
  // back.
  POINTL slanted[2] = {{100, 0}, {0, 100}};
  POINTL moved[2] = {};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(shear, XF_LTOL, 2, slanted, moved));
  EXPECT_EQ(moved[0].x, 100);
  EXPECT_EQ(moved[0].y, 0);
  EXPECT_EQ(moved[1].x, 50);
  EXPECT_EQ(moved[1].y, 100);
  POINTL back[1] = {};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(shear, XF_INV_LTOL, 1, moved + 1, back));
  EXPECT_EQ(back[0].x, 0);
  EXPECT_EQ(back[0].y, 100);

  // No EngFont made this object, so there is no transform to find for it.
  FONTOBJ stranger{};
  EXPECT_EQ(FONTOBJ_pxoGetXform(&stranger), nullptr);
  // The determinant is 1 * 0 - 0 * 0 = 0, so the inverse mode has to fail.
  qv::gdi::EngFont flat(FD_XFORM{1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(flat.Get()), XF_INV_LTOL, 1, in, out));
}

}  // namespace
