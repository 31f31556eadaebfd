/*
 * Runs the `qvhost gdi` commands and checks what they produce: a drawing script is turned into a
 * PNG, which is read back and examined pixel by pixel, and a face name is resolved to the font
 * files that stand in for it. The pixel checks rely on text being drawn without anti-aliasing, so
 * that exact colours can be counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;
using GdiCliTest = qvhost::test::CliTest;

TEST_F(GdiCliTest, DrawWritesTheScriptsPicture) {
  const fs::path script = Root() / "hg.txt";
  std::ofstream(script) << "size 60 40\npen none\nbrush 255 0 0\nrect 5 5 20 20\n"
                           "font \"Arial\" 24\ntextcolor 0 0 255\nbkmode transparent\ntext 28 4 \"Hg\"\n";
  const fs::path png = Root() / "hg.png";
  auto run = Run({"gdi", "draw", script.string(), "--png", png.string(), "--dpi", "72"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + png.string() + " (60 x 40 pixels at 72 dpi)\n");
  std::string error;
  auto picture = qv::raster::ReadPng(png.string(), &error);
  ASSERT_TRUE(picture) << error;
  ASSERT_EQ(picture->width, 60);
  EXPECT_EQ(picture->Get(15, 15), 0xFF0000u);  // red inside
  EXPECT_EQ(picture->Get(2, 2), 0xFFFFFFu);    // white outside
  // The rectangle starts at 5 and is 20 wide, so it would reach column 24; with the null pen the
  // fill ends at column 23.
  EXPECT_EQ(picture->Get(24, 15), 0xFFFFFFu);  // the null pen leaves the rectangle's last column
  // Blue on the glyphs: the H's left stem and the g's bowl, nothing else but white and red.
  int blue = 0, other = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      std::uint32_t v = picture->Get(x, y);
      if (v == 0x0000FFu) {
        ++blue;
        // The text starts at x = 28, so blue further left would mean a misplaced glyph.
        EXPECT_GE(x, 28);
      } else if (v != 0xFFFFFFu && v != 0xFF0000u) {
        ++other;
      }
    }
  EXPECT_GT(blue, 40);
  EXPECT_EQ(other, 0);  // no anti-aliasing

  // Opening the script again replaces its content. The `rect` has three of its four numbers, and
  // the error must name its line, counted from 1.
  std::ofstream(script) << "pen none\nrect 1 2 3\n";
  run = Run({"gdi", "draw", script.string(), "--png", png.string()});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("line 2: rect expects X Y W H"), std::string::npos) << run.err;
}

TEST_F(GdiCliTest, FontsNameTheFileOfAFace) {
  auto run = Run({"gdi", "fonts", "Helvetica"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  // The last field is the font file's full path, which depends on the host, so it is split off at
  // the last tab and only its file name is compared.
  EXPECT_EQ(lines[0].substr(0, lines[0].rfind('\t')), "Helvetica\tArial\tLiberation Sans\tRegular");
  EXPECT_EQ(fs::path(lines[0].substr(lines[0].rfind('\t') + 1)).filename(), "LiberationSans-Regular.ttf");
  EXPECT_EQ(lines[3].substr(0, lines[3].rfind('\t')), "Helvetica\tArial\tLiberation Sans\tBold Italic");
  run = Run({"gdi", "fonts"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("MS Shell Dlg\tMicrosoft Sans Serif\tDejaVu Sans\tRegular\t"), std::string::npos);
}

}  // namespace
