/*
 * Checks that a drawing script is refused with the right line number or draws the right pixels.
 * The fixture selects a small white bitmap into a memory DC, and its Run method parses a script
 * and plays it into that DC at 72 dpi, which makes a point equal a pixel. The tests then read
 * single pixels back with GetPixel. Syntax errors surface while parsing, whereas an unreadable
 * picture surfaces when the script runs, so the two are tested through different calls.
 */
#include "host/draw_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/raster/png_file.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qvhost::DrawScript;

// A 72-dpi white picture (one pixel a point) in a memory DC.
class DrawScriptTest : public qv::test::MachineTest {
 protected:
  // The base class comes first because the GDI calls need its machine. The bitmap is created
  // without initial bits, so it is painted white to give the pixel checks a known background.
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(100, 60, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, 100, 60, WHITENESS);
  }
  // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the old one
  // goes back first. The count of live objects is read before the base class tears the machine
  // down.
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    EXPECT_TRUE(DeleteObject(bitmap_));
    EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), 0u);  // the script leaves nothing behind
    qv::test::MachineTest::TearDown();
  }
  void Run(const std::string& text) {
    DrawScript::Target target;
    target.dpiX = target.dpiY = 72;
    // Picture names in a script are looked up in this folder, which is where the tests write their
    // PNG files.
    target.folder = Root();
    DrawScript::Parse(text).Run(dc_, target);
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(DrawScriptTest, BadLinesAreNamedByNumberBeforeAnythingIsDrawn) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"rect 1 2 3", "line 1: rect expects X Y W H"},
      {"# comment\n\nbrush 300 0 0", "line 3: brush expects none, R G B, hatch STYLE R G B, pattern FILE or bits B0 .. B7"},
      {"pen 0 0 0\nwobble", "line 2: unknown statement 'wobble'"},
      {"rect 0 0 1 1\nsize 10 10", "line 2: size comes before any drawing"},
      {"paper A9", "line 1: paper expects A3, A4, A5, Letter or Legal"},
      {"rect 1 2 3 x4", "line 1: rect expects X Y W H"},
      {"polygon 0 0 1 1", "line 1: polygon expects 3 or more X Y pairs"},
      {"patblt 0 0 1 1 0xZZ", "line 1: patblt expects X Y W H ROP"},
      {"text 1 2 \"open", "line 1: a quote is not closed"},
  };
  for (const Case& c : cases) {
    try {
      // Nothing but the parser is called here and no DC is passed, so an error has to be found
      // without running any statement.
      DrawScript::Parse(c.script);
      ADD_FAILURE() << c.script << " was taken";
    } catch (const qvhost::DrawScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Letter is 8.5 inches wide, and 8.5 * 72 is 612 points. The second check shows that a
  // fractional size comes out as a whole number, 10.4 as 10.
  EXPECT_EQ(DrawScript::Parse("paper Letter").SizeInPoints().cx, 612);
  EXPECT_EQ(DrawScript::Parse("size 10.4 20").SizeInPoints().cx, 10);
}

TEST_F(DrawScriptTest, ShapesLandWherePointsSay) {
  // The ellipse would fill 60 to 79 but is clipped to the 5 by 5 square at (60, 10). The restore
  // has to drop that clip, or the last square could not be seen; the transform moves it from x 0
  // to 4 to x 80 to 84.
  Run("pen none\nbrush 255 0 0\nrect 10 10 20 10\n"
      "pen 0 0 255 0\nbrush none\nrect 40 10 10 10\n"
      "brush 0 255 0\nsave\nclip 60 10 5 5\nellipse 60 10 20 20\nrestore\n"
      "transform 1 0 0 1 80 0\npatblt 0 0 5 5 blackness\n");
  EXPECT_EQ(GetPixel(dc_, 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 28, 15), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 29, 15), RGB(255, 255, 255));  // a null pen loses the right column
  EXPECT_EQ(GetPixel(dc_, 9, 15), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc_, 40, 15), RGB(0, 0, 255));  // the frame
  EXPECT_EQ(GetPixel(dc_, 45, 15), RGB(255, 255, 255));  // a hollow inside
  EXPECT_EQ(GetPixel(dc_, 64, 14), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 70, 20), RGB(255, 255, 255));  // clipped away
  EXPECT_EQ(GetPixel(dc_, 82, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 86, 2), RGB(255, 255, 255));
  // The DC is as it was.
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
  // The white stock brush is what a new DC starts with, so finding it shows that the script's
  // brushes were deselected.
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

// A picture with straight alpha blends the same each time it is used.
TEST_F(DrawScriptTest, APictureAlphaBlendedTwiceLooksTheSameBothTimes) {
  // A 1 x 1 RGBA PNG: red at alpha 128.
  static const unsigned char kHalfRed[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
      "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xd0"
      "\x00\x00\x04\x81\x01\x80\x2c\x55\xce\xb0\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  // The subtraction leaves out the zero that the compiler adds to the string literal, which is not
  // part of the PNG.
  std::ofstream(Root() / "half.png", std::ios::binary).write(reinterpret_cast<const char*>(kHalfRed), sizeof kHalfRed - 1);
  Run("alphablend half.png 0 0 1 1 255\nalphablend half.png 5 0 1 1 255");
  EXPECT_NE(GetPixel(dc_, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc_, 0, 0), GetPixel(dc_, 5, 0));
}

TEST_F(DrawScriptTest, PicturesComeFromPngFilesBesideTheScript) {
  // Colours here are 0xRRGGBB, so 0x0000FF is blue. A COLORREF has the opposite order, which is
  // why the checks below use RGB().
  auto picture = qv::raster::Surface::Make(2, 1, 32);
  picture->Set(0, 0, 0xFF00FF);
  picture->Set(1, 0, 0x0000FF);
  std::string error;
  ASSERT_TRUE(qv::raster::WritePng(*picture, (Root() / "two.png").string(), &error)) << error;
  // The image is stretched from 2 by 1 to 4 by 2, so columns 0 and 1 are magenta and 2 and 3 blue.
  // The transparent copy leaves out magenta: x 10 stays white and x 11 turns blue.
  Run("image two.png 0 0 4 2\ntransparent two.png 10 0 2 1 255 0 255");
  EXPECT_EQ(GetPixel(dc_, 1, 1), RGB(255, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 3, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 10, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc_, 11, 0), RGB(0, 0, 255));
  // A missing or damaged file stops the script at its line.
  std::ofstream(Root() / "bad.png") << "\x89PNG\r\n\x1a\n truncated";
  for (const char* line : {"image missing.png 0 0 1 1", "image bad.png 0 0 1 1"}) {
    try {
      Run(std::string("pen none\n") + line);
      ADD_FAILURE() << line;
    } catch (const qvhost::DrawScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("line 2: cannot read ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
