#include "platform/gdi/text_out.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_faces.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"

namespace {

LOGFONTW Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0, LONG escapement = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfEscapement = escapement;
  std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return lf;
}

std::string Stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

// A white 32-bit picture in a memory DC.
class TextOutTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(120, 80, 1, 32, nullptr);
    SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
  }
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    for (HGDIOBJ f : fonts_) EXPECT_TRUE(DeleteObject(f));
    qv::test::MachineTest::TearDown();
  }
  void Use(const LOGFONTW& lf) {
    HFONT f = CreateFontIndirectW(&lf);
    fonts_.push_back(f);
    SelectObject(dc_, f);
  }
  // The box of the pixels of one colour, or an empty box.
  RECT Ink(COLORREF colour) {
    RECT box{1000, 1000, -1, -1};
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x)
        if (GetPixel(dc_, x, y) == colour) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  std::vector<HGDIOBJ> fonts_;
};

TEST_F(TextOutTest, FacesMapToTheirFilesThroughTheSubstitutes) {
  struct Case {
    const char16_t* face;
    LONG weight;
    BYTE italic;
    BYTE pitch;
    const char* family;
    const char* stem;
  };
  const Case cases[] = {
      {u"Arial", FW_NORMAL, 0, 0, "Liberation Sans", "LiberationSans-Regular"},
      {u"Helvetica", FW_BOLD, 0, 0, "Liberation Sans", "LiberationSans-Bold"},
      {u"Times", FW_NORMAL, 1, 0, "Liberation Serif", "LiberationSerif-Italic"},
      {u"Courier", FW_BOLD, 1, 0, "Liberation Mono", "LiberationMono-BoldItalic"},
      {u"MS Shell Dlg", FW_NORMAL, 0, 0, "DejaVu Sans", "DejaVuSans"},
      {u"Source Sans Pro", FW_NORMAL, 1, 0, "DejaVu Sans", "DejaVuSans-Oblique"},
      {u"Georgia", FW_NORMAL, 1, 0, "DejaVu Serif", "DejaVuSerif-Italic"},
      {u"Lucida Console", FW_NORMAL, 0, 0, "DejaVu Sans Mono", "DejaVuSansMono"},
      {u"Anything", FW_NORMAL, 0, 0x31, "DejaVu Sans Mono", "DejaVuSansMono"},  // FIXED_PITCH | FF_MODERN
  };
  for (const Case& c : cases) {
    LOGFONTW lf = Font(c.face, -12, c.weight, c.italic);
    lf.lfPitchAndFamily = c.pitch;
    qv::gdi::FaceChoice choice = qv::gdi::ChooseFace(lf);
    EXPECT_EQ(choice.family, c.family);
    EXPECT_EQ(Stem(choice.file), c.stem);
    EXPECT_FALSE(choice.emboldened || choice.sheared);
  }
  EXPECT_EQ(qv::gdi::ChooseFace(Font(u"MS Shell Dlg", -11)).substitute, u"Microsoft Sans Serif");
  // The map honours a changed substitute.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, qv::gdi::kFontSubstitutesKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const std::u16string courier = u"Courier New";
  RegSetValueExW(key, u"Helvetica", 0, REG_SZ, reinterpret_cast<const BYTE*>(courier.c_str()),
                 static_cast<DWORD>((courier.size() + 1) * 2));
  RegCloseKey(key);
  EXPECT_EQ(qv::gdi::ChooseFace(Font(u"Helvetica", -12)).family, "Liberation Mono");
}

// An application that names face after face keeps a bounded set of substitute answers, and the
// answers stay right when the set starts again.
TEST_F(TextOutTest, ManyFaceNamesKeepABoundedSetOfSubstitutes) {
  for (std::size_t i = 0; i < qv::gdi::kMostKeptSubstitutes * 2; ++i) {
    std::u16string face = u"Face ";
    for (char digit : std::to_string(i)) face += static_cast<char16_t>(digit);
    EXPECT_EQ(qv::gdi::ChooseFace(Font(face.c_str(), -12)).substitute, face);
    ASSERT_LE(qv::gdi::KeptSubstitutes(), qv::gdi::kMostKeptSubstitutes) << i;
  }
  EXPECT_EQ(qv::gdi::ChooseFace(Font(u"Helvetica", -12)).substitute, u"Arial");
  EXPECT_EQ(qv::gdi::ChooseFace(Font(u"Face 3", -12)).substitute, u"Face 3");
}

TEST_F(TextOutTest, MissingStylesAreMadeAndBrokenFilesFallBackToDejaVuSans) {
  // A font folder with a damaged Liberation Sans and DejaVu Sans without its style files.
  const auto folder = Root() / "fonts";
  std::filesystem::create_directories(folder / "liberation2");
  std::filesystem::create_directories(folder / "dejavu");
  std::ofstream(folder / "liberation2" / "LiberationSans-Regular.ttf") << "not a font";
  std::filesystem::copy_file(qv::gdi::FontFolder() + "/dejavu/DejaVuSans.ttf", folder / "dejavu" / "DejaVuSans.ttf");
  machine().SetKnob(qv::gdi::kFontFolderKnob, folder.string());
  qv::gdi::FaceChoice bold = qv::gdi::ChooseFace(Font(u"Tahoma", -12, FW_BOLD, 1));
  EXPECT_EQ(Stem(bold.file), "DejaVuSans");
  EXPECT_TRUE(bold.emboldened);
  EXPECT_TRUE(bold.sheared);

  std::vector<std::u16string> reports;
  qv::gdi::SetDiagnosticSink([&](const std::u16string& text) { reports.push_back(text); });
  Use(Font(u"Arial", -20));
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32W(dc_, u"Hg", 2, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_TRUE(TextOutW(dc_, 5, 5, u"Hg", 2));
  EXPECT_LT(Ink(RGB(0, 0, 0)).left, 1000);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(u"DejaVu Sans draws Arial"), std::u16string::npos);
  // Made styles still draw.
  Use(Font(u"Tahoma", -20, FW_BOLD, 1));
  EXPECT_TRUE(TextOutW(dc_, 5, 40, u"Hg", 2));
  qv::gdi::SetDiagnosticSink(nullptr);
}

// A CID-keyed face that claims `glyphs` glyphs: glyph 0 (the missing glyph) a square of 300 units
// from (100, 100), every other glyph empty. Its glyph map lies in a hole of the file, so a claim of
// billions writes a few hundred bytes.
void WriteFaceClaiming(const std::filesystem::path& file, std::uint32_t glyphs) {
  // hsbw 0 500; rmoveto 100 100; rlineto 300 0, 0 300, -300 0; closepath; endchar
  const std::string square = "\x8B\xF8\x88\x0D\xEF\xEF\x15\xF7\xC0\x8B\x05\x8B\xF7\xC0\x05\xFB\xC0\x8B\x05\x09\x0E";
  const std::string count = std::to_string(glyphs);
  std::string text = "%!PS-Adobe-3.0 Resource-CIDFont\n/CIDFontName /QvMany def\n/CIDFontType 0 def\n";
  text += "/FontMatrix [1 0 0 1 0 0] def\n/FontBBox [0 0 1000 1000] def\n/FDBytes 0 def\n/GDBytes 1 def\n";
  text += "/CIDMapOffset " + std::to_string(square.size()) + " def\n/CIDCount " + count + " def\n";
  text += "/FDArray 1 array\ndup 0\n%ADOBeginFontDict\n14 dict begin\n/FontMatrix [0.001 0 0 0.001 0 0] def\n";
  text += "/Private 14 dict begin\n/lenIV -1 def\n/SubrCount 0 def\n/SDBytes 1 def\n/SubrMapOffset 0 def\nend def\n";
  text += "end\n%ADOEndFontDict\nput\n(Binary) " + count + " StartData " + square;
  // The map: glyph 0 spans the square, glyph 1 starts past it; the rest read zero (empty).
  text += std::string{'\0', static_cast<char>(square.size())};
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  std::filesystem::resize_file(file, text.size() - 2 + glyphs + 1);
}

// A face claiming more glyphs than a font keeps places for (2^20) draws and measures on the road
// as any face: glyphs up to the places held are its own, those past them are answered by the
// missing glyph, and nothing reads outside the page table however many glyphs are claimed.
TEST_F(TextOutTest, AFaceClaimingMoreGlyphsThanAreHeldDrawsTheMissingGlyphPastThem) {
  constexpr UINT kHeld = 1u << 20;
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (const std::uint32_t claimed : {kHeld + 256, 0x7FFFFFFFu}) {
    SCOPED_TRACE(claimed);
    const auto folder = Root() / ("fonts" + std::to_string(claimed));
    WriteFaceClaiming(folder / "dejavu" / "DejaVuSans.ttf", claimed);
    machine().SetKnob(qv::gdi::kFontFolderKnob, folder.string());
    Use(Font(u"Many Glyphs", -40));
    PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
    EXPECT_TRUE(TextOutW(dc_, 10, 10, u"A", 1));  // no character map: the missing glyph
    const RECT square = Ink(RGB(0, 0, 0));
    EXPECT_EQ(square.right - square.left, 12);
    const WORD glyphs[] = {1, 5, 0xFFFF};
    EXPECT_TRUE(ExtTextOutW(dc_, 10, 10, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 3, nullptr));
    struct Case {
      UINT index;
      bool missing;  // answered by the square of glyph 0
    } cases[] = {{0, true}, {5, false}, {kHeld - 1, false}, {kHeld, true}, {kHeld + 5, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
      GLYPHMETRICS metrics{};
      EXPECT_EQ(GetGlyphOutlineW(dc_, c.index, GGO_METRICS | GGO_GLYPH_INDEX, &metrics, 0, nullptr, &identity), 0u)
          << c.index;
      EXPECT_EQ(metrics.gmBlackBoxX, c.missing ? 12u : 1u) << c.index;
    }
  }
}

TEST_F(TextOutTest, WindowDcsMeasureByTheModelAndBitmapsByTheFace) {
  const LOGFONTW dialog = Font(u"MS Shell Dlg", -11);
  HFONT font = CreateFontIndirectW(&dialog);
  fonts_.push_back(font);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  SelectObject(display, font);
  SIZE model{};
  ASSERT_TRUE(GetTextExtentPoint32W(display, u"Hello", 5, &model));
  EXPECT_EQ(model.cx, 30);
  EXPECT_EQ(model.cy, 13);
  SelectObject(display, GetStockObject(SYSTEM_FONT));
  DeleteDC(display);

  // The face's own advances at 11 pixels, read straight from FreeType.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, qv::gdi::ChooseFace(dialog).file.c_str(), 0, &face), 0);
  FT_Set_Char_Size(face, 0, 11 * 64, 72, 72);
  long expected = 0;
  for (char16_t c : std::u16string(u"Hello")) {
    FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    expected += std::lround(face->glyph->linearHoriAdvance / 65536.0);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  SelectObject(dc_, font);
  SIZE real{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"Hello", 5, &real));
  EXPECT_EQ(real.cx, expected);
  EXPECT_NE(real.cx, model.cx);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_EQ(tm.tmHeight, real.cy);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  INT widths[5];
  ASSERT_TRUE(GetCharWidth32W(dc_, u'H', u'L', widths));
  EXPECT_GT(widths[0], 0);
  // Drawn text spans what was measured.
  SetTextColor(dc_, RGB(0, 0, 255));
  ASSERT_TRUE(TextOutW(dc_, 10, 10, u"Hello", 5));
  RECT ink = Ink(RGB(0, 0, 255));
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + real.cx + 1);
  EXPECT_GE(ink.right, 10 + real.cx - 3);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 10 + real.cy);
}

TEST_F(TextOutTest, AlignmentEscapementAndOptionsPlaceTheText) {
  SetTextColor(dc_, RGB(0, 0, 255));
  SetBkMode(dc_, TRANSPARENT);
  Use(Font(u"Arial", -20, FW_NORMAL, 0, 900));
  ASSERT_TRUE(TextOutW(dc_, 40, 70, u"HHHH", 4));
  RECT up = Ink(RGB(0, 0, 255));
  EXPECT_GT(up.bottom - up.top, 2 * (up.right - up.left));  // runs upward
  EXPECT_LE(up.bottom, 71);
  EXPECT_GE(up.left, 40);  // the glyph tops face the reference point: the ink lies to its right
  PatBlt(dc_, 0, 0, 120, 80, WHITENESS);

  Use(Font(u"Arial", -20));
  SIZE size{};
  GetTextExtentPoint32W(dc_, u"H", 1, &size);
  SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);
  ASSERT_TRUE(TextOutW(dc_, 60, 40, u"H", 1));
  RECT right = Ink(RGB(0, 0, 255));
  EXPECT_LE(right.right, 60);
  EXPECT_GE(right.right, 60 - size.cx / 2);
  EXPECT_LE(right.bottom, 41);
  EXPECT_GE(right.bottom, 38);
  PatBlt(dc_, 0, 0, 120, 80, WHITENESS);

  // ETO_OPAQUE fills the rectangle; ETO_CLIPPED keeps glyphs inside it.
  SetTextAlign(dc_, TA_LEFT | TA_TOP);
  SetBkColor(dc_, RGB(255, 255, 0));
  const RECT box{10, 10, 20, 40};
  ASSERT_TRUE(ExtTextOutW(dc_, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &box, u"WWWW", 4, nullptr));
  EXPECT_EQ(GetPixel(dc_, 19, 39), RGB(255, 255, 0));
  EXPECT_LE(Ink(RGB(0, 0, 255)).right, 20);
  // TA_UPDATECP moves the current position by the text's width.
  SetTextAlign(dc_, TA_UPDATECP);
  MoveToEx(dc_, 0, 50, nullptr);
  GetTextExtentPoint32W(dc_, u"Hg", 2, &size);
  ASSERT_TRUE(TextOutW(dc_, 99, 99, u"Hg", 2));
  POINT p{};
  MoveToEx(dc_, 0, 0, &p);
  EXPECT_EQ(p.x, size.cx);
  EXPECT_EQ(p.y, 50);
}

// Glyphs follow the world transform under GM_ADVANCED and turn by lfOrientation there, by the
// escapement under GM_COMPATIBLE; the run follows the escapement through the transform.
TEST_F(TextOutTest, WorldTransformsAndOrientationTurnAndScaleTheGlyphs) {
  SetTextColor(dc_, RGB(0, 0, 255));
  SetBkMode(dc_, TRANSPARENT);
  auto count = [&] {
    int n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) n += GetPixel(dc_, x, y) == RGB(0, 0, 255);
    return n;
  };
  // The plain texts' boxes and ink.
  Use(Font(u"Arial", -16));
  struct Plain {
    LONG w, h;
    int ink;
  };
  auto plain = [&](const char16_t* text) {
    PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
    EXPECT_TRUE(TextOutW(dc_, 40, 20, text, static_cast<int>(std::char_traits<char16_t>::length(text))));
    const RECT box = Ink(RGB(0, 0, 255));
    return Plain{box.right - box.left, box.bottom - box.top, count()};
  };
  const Plain hg = plain(u"Hg"), h = plain(u"H");
  ASSERT_GT(hg.w, 10);
  ASSERT_GT(hg.h, 10);
  struct Case {
    const char* name;
    const char16_t* text;
    int mode;
    XFORM world;
    LONG escapement, orientation;
    LONG width, height;  // the ink's box, within a pixel or two
    int ink;             // within a tenth
  };
  const Case cases[] = {
      {"quarter turn", u"Hg", GM_ADVANCED, {0, -1, 1, 0, 0, 0}, 0, 0, hg.h, hg.w, hg.ink},
      {"twice as large", u"Hg", GM_ADVANCED, {2, 0, 0, 2, 0, 0}, 0, 0, 2 * hg.w, 2 * hg.h, 4 * hg.ink},
      {"mirrored", u"Hg", GM_ADVANCED, {-1, 0, 0, 1, 0, 0}, 0, 0, hg.w, hg.h, hg.ink},
      {"escapement turns glyphs", u"Hg", GM_COMPATIBLE, {1, 0, 0, 1, 0, 0}, 900, 0, hg.h, hg.w, hg.ink},
      {"orientation turns glyphs", u"H", GM_ADVANCED, {1, 0, 0, 1, 0, 0}, 0, 900, h.h, h.w, h.ink},
  };
  for (const Case& c : cases) {
    PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
    SetGraphicsMode(dc_, GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(dc_, &c.world));
    SetGraphicsMode(dc_, c.mode);
    LOGFONTW lf = Font(u"Arial", -16);
    lf.lfEscapement = c.escapement;
    lf.lfOrientation = c.orientation;
    Use(lf);
    // The reference lands in the middle of the picture whatever the transform.
    POINT at{60, 40};
    if (c.mode == GM_ADVANCED) {
      const double det = c.world.eM11 * c.world.eM22 - c.world.eM12 * c.world.eM21;
      at = POINT{static_cast<LONG>(std::lround((60 * c.world.eM22 - 40 * c.world.eM21) / det)),
                 static_cast<LONG>(std::lround((40 * c.world.eM11 - 60 * c.world.eM12) / det))};
    }
    SetTextAlign(dc_, TA_CENTER | TA_BASELINE);
    const int length = static_cast<int>(std::char_traits<char16_t>::length(c.text));
    ASSERT_TRUE(TextOutW(dc_, at.x, at.y, c.text, length)) << c.name;
    // Pixels are read back in device units.
    const XFORM identity{1, 0, 0, 1, 0, 0};
    SetGraphicsMode(dc_, GM_ADVANCED);
    SetWorldTransform(dc_, &identity);
    SetGraphicsMode(dc_, GM_COMPATIBLE);
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
    const RECT box = Ink(RGB(0, 0, 255));
    EXPECT_NEAR(box.right - box.left, c.width, 2) << c.name;
    EXPECT_NEAR(box.bottom - box.top, c.height, 2) << c.name;
    EXPECT_NEAR(count(), c.ink, c.ink * 0.1) << c.name;
  }
  // A turned run: "HHH" climbs under a quarter turn, each H lying on its side.
  PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
  SetGraphicsMode(dc_, GM_ADVANCED);
  const XFORM quarter{0, -1, 1, 0, 0, 0};
  SetWorldTransform(dc_, &quarter);
  Use(Font(u"Arial", -16));
  SetTextAlign(dc_, TA_LEFT | TA_BASELINE);
  ASSERT_TRUE(TextOutW(dc_, -70, 40, u"HHH", 3));  // device (40, 70)
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(dc_, &identity);
  const RECT run = Ink(RGB(0, 0, 255));
  EXPECT_LE(run.bottom, 71);
  EXPECT_GT(run.bottom - run.top, 2 * (run.right - run.left));
  EXPECT_LE(run.right, 41);  // the glyph tops face left
}

// DrawTextW draws what it measures: placed by the format inside the rectangle, cut to it unless DT_NOCLIP;
// DT_CALCRECT only measures.
TEST_F(TextOutTest, DrawTextPlacesAndClipsItsLinesInTheRectangle) {
  SetTextColor(dc_, RGB(0, 0, 255));
  SetBkMode(dc_, TRANSPARENT);
  Use(Font(u"Arial", -16));
  struct Case {
    const char16_t* text;
    UINT format;
    RECT rect;
    RECT inkWithin;  // the ink lies inside this box...
    RECT inkReaches;  // ...and covers at least this one (empty: no ink at all)
  };
  const Case cases[] = {
      {u"HH", DT_LEFT | DT_SINGLELINE, {10, 10, 110, 70}, {10, 10, 40, 30}, {12, 14, 20, 20}},
      {u"HH", DT_RIGHT | DT_SINGLELINE, {10, 10, 110, 70}, {80, 10, 110, 30}, {100, 14, 108, 20}},
      {u"HH", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {10, 10, 110, 70}, {45, 25, 75, 55}, {55, 38, 65, 43}},
      {u"HH", DT_BOTTOM | DT_SINGLELINE, {10, 10, 110, 70}, {10, 45, 40, 70}, {12, 58, 20, 64}},
      {u"H\nH", DT_LEFT, {10, 10, 110, 70}, {10, 10, 25, 50}, {12, 14, 14, 36}},
      {u"WWWWWWWW", DT_LEFT | DT_SINGLELINE, {10, 10, 30, 70}, {10, 10, 30, 30}, {12, 14, 28, 20}},
      {u"WWWWWWWW", DT_LEFT | DT_SINGLELINE | DT_NOCLIP, {10, 10, 30, 70}, {10, 10, 120, 30}, {12, 14, 60, 20}},
      {u"HH", DT_LEFT | DT_CALCRECT, {10, 10, 110, 70}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // A third line with room for half of it shows that half, except as an edit control shows
      // lines: whole or not at all, the first one always.
      {u"H\nH\nH", DT_LEFT, {10, 10, 110, 56}, {10, 10, 25, 56}, {12, 14, 14, 53}},
      {u"H\nH\nH", DT_LEFT | DT_EDITCONTROL, {10, 10, 110, 56}, {10, 10, 25, 48}, {12, 14, 14, 36}},
      {u"H\nH", DT_LEFT | DT_EDITCONTROL, {10, 10, 110, 20}, {10, 10, 25, 20}, {12, 14, 14, 19}},
  };
  for (const Case& c : cases) {
    PatBlt(dc_, 0, 0, 120, 80, WHITENESS);
    RECT r = c.rect;
    SetLastError(0);
    EXPECT_GT(DrawTextW(dc_, c.text, -1, &r, c.format), 0) << c.format;
    RECT ink = Ink(RGB(0, 0, 255));
    if (c.inkReaches.right == 0) {
      EXPECT_GT(ink.left, ink.right) << "format " << c.format << " drew";
      continue;
    }
    EXPECT_GE(ink.left, c.inkWithin.left) << "format " << c.format;
    EXPECT_GE(ink.top, c.inkWithin.top) << "format " << c.format;
    EXPECT_LE(ink.right, c.inkWithin.right) << "format " << c.format;
    EXPECT_LE(ink.bottom, c.inkWithin.bottom) << "format " << c.format;
    EXPECT_LE(ink.left, c.inkReaches.left) << "format " << c.format;
    EXPECT_LE(ink.top, c.inkReaches.top) << "format " << c.format;
    EXPECT_GE(ink.right, c.inkReaches.right) << "format " << c.format;
    EXPECT_GE(ink.bottom, c.inkReaches.bottom) << "format " << c.format;
  }
}

// On a bitmap DrawTextW wraps and sizes by the face, as GetTextExtentPoint32W measures.
TEST_F(TextOutTest, DrawTextMeasuresAsTheExtentsDo) {
  Use(Font(u"Times New Roman", -15));
  auto extent = [&](const char16_t* text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc_, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size));
    return size;
  };
  const SIZE line = extent(u"the quick"), next = extent(u"brown fox"), long_ = extent(u"the quick brown");
  // Just too narrow for three words: two lines of two.
  RECT r{10, 5, 10 + long_.cx - 1, 5};
  EXPECT_EQ(DrawTextW(dc_, u"the quick brown fox", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * line.cy);
  EXPECT_EQ(r.right, 10 + std::max(line.cx, next.cx));
  EXPECT_EQ(r.bottom, 5 + 2 * line.cy);
  // Right-aligned text ends at the rectangle's right edge, as wide as measured.
  SetTextColor(dc_, RGB(0, 0, 255));
  SetBkMode(dc_, TRANSPARENT);
  RECT box{0, 0, 110, 40};
  ASSERT_GT(DrawTextW(dc_, u"Hill", -1, &box, DT_RIGHT | DT_SINGLELINE), 0);
  const RECT ink = Ink(RGB(0, 0, 255));
  EXPECT_NEAR(ink.left, 110 - extent(u"Hill").cx, 2);
  EXPECT_LE(ink.right, 110);
}

TEST_F(TextOutTest, GlyphOutlinesAndBitmapsDescribeTheGlyph) {
  Use(Font(u"Arial", -40));
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  EXPECT_EQ(GetGlyphOutlineW(dc_, u'H', GGO_METRICS, &gm, 0, nullptr, &identity), 0u);
  INT width = 0;
  GetCharWidth32W(dc_, u'H', u'H', &width);
  EXPECT_EQ(gm.gmCellIncX, width);
  DWORD bytes = GetGlyphOutlineW(dc_, u'H', GGO_BITMAP, &gm, 0, nullptr, &identity);
  EXPECT_EQ(bytes, ((gm.gmBlackBoxX + 31) / 32) * 4 * gm.gmBlackBoxY);
  bytes = GetGlyphOutlineW(dc_, u'H', GGO_BEZIER, &gm, 0, nullptr, &identity);
  std::vector<std::uint8_t> outline(bytes);
  ASSERT_EQ(GetGlyphOutlineW(dc_, u'H', GGO_BEZIER, &gm, bytes, outline.data(), &identity), bytes);
  TTPOLYGONHEADER header;
  std::memcpy(&header, outline.data(), sizeof header);
  EXPECT_EQ(header.dwType, TT_POLYGON_TYPE);
  EXPECT_EQ(header.cb, bytes);  // 'H' is one contour
  MAT2 twice = identity;
  twice.eM11.value = 2;
  SetLastError(0);
  EXPECT_EQ(GetGlyphOutlineW(dc_, u'H', GGO_BEZIER, &gm, 0, nullptr, &twice), GDI_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(GetGlyphOutlineW(dc_, u'H', GGO_NATIVE, &gm, 0, nullptr, &identity), GDI_ERROR);
  WORD indexes[2];
  EXPECT_EQ(GetGlyphIndicesW(dc_, u"H\xFFFF", 2, indexes, GGI_MARK_NONEXISTING_GLYPHS), 2u);
  EXPECT_NE(indexes[0], 0xFFFF);
  EXPECT_EQ(indexes[1], 0xFFFF);
}

}  // namespace
