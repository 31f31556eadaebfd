/*
 * Checks the PCL XL bytes CXDriverPCL produces for paths. A drawing call goes through the driver
 * into the spooler attached by the fixture, and the test copies the bytes out to compare them
 * whole, as a slice, or as operator names from WalkPcl. gtest builds a new fixture per test, so a
 * stream starts empty, but a second drawing call adds to it until Empty is called.
 */
#include "ui/docevents/minigdi/xdriver_pcl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/draw_objects.h"
#include "ui/docevents/minigdi/tests/pcl_grammar.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

using Qvpf::CXDriverPCL;
using Qvpf::XBrushInfo;
using Qvpf::XPathPoint;
using Bytes = std::vector<BYTE>;

class XDriverPclTest : public ::testing::Test {
 protected:
  XDriverPclTest() { driver_.SetSpooler(&spooler_); }
  Bytes Written() const { return Bytes(spooler_.View().begin(), spooler_.View().end()); }
  Qvpf::CXSpooler spooler_;
  CXDriverPCL driver_;
  Qvpf::XOutputContext context_;
  const int reserved_ = 0;
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(XDriverPclTest, AFillOfOneBezierWritesTheOperatorBytes) {
  // The third number is the GDI point type: 6 moves, 2 draws a line, 4 is a Bezier point, and
  // adding 1 closes the figure, so 5 ends both curve and figure.
  const std::vector<XPathPoint> curve = {{0x0102, 0x0304, 6}, {10, 20, 4}, {-1, 0x7FFF, 4}, {70000, -2, 5}};
  const XBrushInfo brush{1, RGB(0x11, 0x22, 0x33), 2};
  ASSERT_TRUE(driver_.FillPath(&context_, &reserved_, &curve, &brush));
  // Numbers go out low byte first: 0x0102 becomes 02 01 and -2 becomes FE FF.
  const Bytes expected = Cat({
      {0xC0, 0x02, 0xF8, 0x03, 0x6A},                    // SetColorSpace RGB
      {0xC1, 0x02, 0x00, 0xF8, 0x4B, 0x7A},              // SetPenWidth 2
      {0xC8, 0xC0, 0x03, 0x11, 0x22, 0x33, 0xF8, 0x0B, 0x79},  // the brush colour is the pen's too
      {0xC8, 0xC0, 0x03, 0x11, 0x22, 0x33, 0xF8, 0x0B, 0x63},  // a hatch brush prints solid
      {0x85},
      {0xD3, 0x02, 0x01, 0x04, 0x03, 0xF8, 0x4C, 0x6B},
      // 70000 keeps its low 16 bits (0x1170).
      {0xD3, 10, 0, 20, 0, 0xF8, 0x51, 0xD3, 0xFF, 0xFF, 0xFF, 0x7F, 0xF8, 0x52, 0xD3, 0x70, 0x11, 0xFE, 0xFF, 0xF8,
       0x45, 0x93},
      {0x84},
      {0x86},
  });
  EXPECT_EQ(Written(), expected);
}

TEST_F(XDriverPclTest, AStrokeHasNoBrushAndStillAnswersFalse) {
  const std::vector<XPathPoint> line = {{1, 2, 6}, {3, 4, 2}};
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  const Qvpf::XPenInfo pen{0, 0x0105};
  // The answer is false although the whole stream below is written, so the bytes need their own
  // check.
  EXPECT_FALSE(driver_.StrokePath(&context_, &reserved_, &line, &red, &pen));
  EXPECT_EQ(Written(), Cat({{0xC0, 0x02, 0xF8, 0x03, 0x6A},
                            {0xC1, 0x05, 0x01, 0xF8, 0x4B, 0x7A},
                            {0xC8, 0xC0, 0x03, 0xFF, 0x00, 0x00, 0xF8, 0x0B, 0x79},
                            {0xC0, 0x00, 0xF8, 0x04, 0x63},  // NullBrush
                            {0x85},
                            {0xD3, 1, 0, 2, 0, 0xF8, 0x4C, 0x6B},
                            {0xD3, 3, 0, 4, 0, 0xF8, 0x45, 0x9B},
                            {0x86}}));
  spooler_.Empty();
  // Neither pen nor brush: NullPen and NullBrush.
  ASSERT_TRUE(driver_.FillStrokePath(&context_, &reserved_, &line, nullptr, nullptr, nullptr));
  const Bytes written = Written();
  // The colour space takes 5 bytes and the pen width 6, so the two 5-byte null sources fill
  // offsets 11 to 20.
  EXPECT_EQ(Bytes(written.begin() + 11, written.begin() + 21),
            Bytes({0xC0, 0x00, 0xF8, 0x05, 0x79, 0xC0, 0x00, 0xF8, 0x04, 0x63}));
}

TEST_F(XDriverPclTest, EveryByteWrittenIsKnownToTheTagGrammar) {
  const std::vector<XPathPoint> figures = {{0, 0, 6},     {100, 0, 2},  {100, 100, 3}, {200, 200, 6},
                                           {210, 190, 4}, {230, 190, 4}, {240, 200, 5}, {-300, -40000, 6},
                                           {5, 5, 2}};
  // The data holds bytes that are also tags: F8 and C8 here, and C0 63 from the y of -40000. A
  // wrong data length would make the walker read them as tags.
  const XBrushInfo green{1, RGB(0, 0xF8, 0xC8), 1};
  const Qvpf::XPenInfo pen{0, 300};
  ASSERT_TRUE(driver_.FillPath(&context_, &reserved_, &figures, &green));
  driver_.StrokePath(&context_, &reserved_, &figures, &green, &pen);
  ASSERT_TRUE(driver_.FillStrokePath(&context_, &reserved_, &figures, &green, &pen, &green));
  // The last figure ends in a plain line-to, so no CloseSubPath precedes PaintPath. A stroke
  // yields the same names because its null brush also goes through SetBrushSource.
  const std::vector<std::string> one = {"SetColorSpace", "SetPenWidth", "SetPenSource", "SetBrushSource", "NewPath",
                                        "SetCursor",     "LinePath",    "LinePath",     "CloseSubPath",   "SetCursor",
                                        "BezierPath",    "CloseSubPath", "SetCursor",   "LinePath",       "PaintPath"};
  std::vector<std::string> three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(qv::test::WalkPcl(Written()), three);
}

TEST_F(XDriverPclTest, BitmapsAndEmptyPathsWriteNothing) {
  BITMAPINFOHEADER header{40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0};
  const BYTE pixels[4] = {};
  const RECT target{0, 0, 1, 1};
  const std::vector<XPathPoint> none;
  const XBrushInfo red{0, RGB(255, 0, 0), -1};
  EXPECT_FALSE(driver_.DrawBitmap(&context_, &reserved_, &target, &header, pixels, 0, 0));
  EXPECT_FALSE(driver_.FillPath(&context_, &reserved_, &none, &red));
  EXPECT_TRUE(Written().empty());
}

}  // namespace
