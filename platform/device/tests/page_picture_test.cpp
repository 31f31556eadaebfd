#include "platform/device/page_picture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device/tests/allocation_limit.h"
#include "platform/device/tests/test_streams.h"

namespace qv::device {
namespace {

// A bare QNT stream built operator by operator, big-endian as the device reads it.
class Stream {
 public:
  Stream() { bytes_ = "%QVQNT-2.0.19%\n"; }
  Stream& Op(const char* letters) { return Raw(letters); }
  Stream& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  Stream& B(uint32_t v) { return Put(v, 1); }
  Stream& W(uint32_t v) { return Put(v, 2); }
  Stream& L(uint32_t v) { return Put(v, 4); }
  Stream& F(float v) { return Put(std::bit_cast<uint32_t>(v), 4); }
  Stream& Fs(std::initializer_list<float> vs) {
    for (float v : vs) F(v);
    return *this;
  }
  Stream& Ws(std::initializer_list<int> vs) {
    for (int v : vs) W(static_cast<uint16_t>(v));
    return *this;
  }
  // A sheet of 100 x 50 mm ('Q') at 72 dpi whose device pixels are the picture's pixels.
  Stream& Sheet() {
    Op("FA").B(1).W(72);
    Op("Ec").B(2).B(0).B('Q').F(100).F(50);
    Op("AA").Ws({1, 0, 0, -1, 0, 0});
    return Op("Aa").Fs({1, 0, 0, -1, 0, static_cast<float>(50 * 72 / 25.4)});
  }
  Stream& Fill(uint8_t b, uint8_t g, uint8_t r) { return Op("AM").B(2).B(4).B(b).B(g).B(r); }
  Stream& Rect(int l, int t, int r, int b) { return Op("AK").B(2).Op("CG").Ws({l, t, r, b}); }
  std::string Done() const { return bytes_ + "EDEB"; }
  size_t Size() const { return bytes_.size(); }

 private:
  Stream& Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes_ += static_cast<char>(v >> (8 * i) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

SheetPicture Draw(const std::string& job, int sheet = 1, int dpi = 0) {
  SheetRequest request;
  request.sheet = sheet;
  request.dpi = dpi;
  request.paper[9] = {210, 297};
  // Resident fonts as the sample's device data holds them: Sans, Mono, and a far-eastern one.
  request.deviceFonts = {{u"QV Sans", 0, 0x20, false}, {u"QV Mono", 0, 0x30, true}, {u"QV Gothic", 128, 0x30, true}};
  return DrawQntSheet(std::span(reinterpret_cast<const uint8_t*>(job.data()), job.size()), request);
}

// Picture colour as 0xRRGGBB.
uint32_t At(const SheetPicture& p, int x, int y) {
  const uint8_t* px = p.Pixel(x, y);
  if (!px) return 0xDEAD0000;
  return uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
}

struct Probe {
  int x, y;
  uint32_t rgb;
};

struct Case {
  const char* name;
  Stream stream;
  std::vector<Probe> probes;
};

TEST(PagePicture, DrawsTheOperatorsOfASheet) {
  const std::string set8x8 = "\xAA\x55\xAA\x55\xAA\x55\xAA\x55";
  Case cases[] = {
      {"solid fill in the device's blue, green, red order", Stream().Sheet().Fill(0x10, 0x20, 0x30).Rect(10, 10, 20, 20),
       {{10, 10, 0x302010}, {19, 19, 0x302010}, {20, 20, 0xFFFFFF}, {9, 15, 0xFFFFFF}}},
      {"grey is darkness", Stream().Sheet().Op("AM").B(2).B(3).B(0x40).Rect(0, 0, 5, 5), {{2, 2, 0xBFBFBF}}},
      {"float rectangle", Stream().Sheet().Fill(0, 0, 0).Op("AK").B(2).Op("Cg").Fs({30.2f, 5, 40.4f, 9}),
       {{31, 6, 0x000000}, {29, 6, 0xFFFFFF}, {41, 6, 0xFFFFFF}}},
      {"clip rectangle, then its reset",
       Stream().Sheet().Fill(0, 0, 255).Op("AB").Ws({10, 10, 20, 20}).Rect(0, 0, 30, 30).Op("AR").Rect(50, 0, 60, 10),
       {{15, 15, 0xFF0000}, {5, 5, 0xFFFFFF}, {25, 25, 0xFFFFFF}, {55, 5, 0xFF0000}}},
      {"even-odd path leaves the overlap open",
       Stream().Sheet().Fill(0, 0, 0).Op("AJ").B(1).Op("AK").B(2).Op("BA").Op("BB").Ws({0, 0}).Op("BP").W(3)
           .Ws({40, 0, 40, 40, 0, 40}).Op("BC").Op("BB").Ws({10, 10}).Op("BP").W(3).Ws({30, 10, 30, 30, 10, 30})
           .Op("BC").Op("BD"),
       {{5, 5, 0x000000}, {20, 20, 0xFFFFFF}}},
      {"winding path fills it",
       Stream().Sheet().Fill(0, 0, 0).Op("AJ").B(2).Op("AK").B(2).Op("BA").Op("BB").Ws({0, 0}).Op("BP").W(3)
           .Ws({40, 0, 40, 40, 0, 40}).Op("BC").Op("BB").Ws({10, 10}).Op("BP").W(3).Ws({30, 10, 30, 30, 10, 30})
           .Op("BC").Op("BD"),
       {{5, 5, 0x000000}, {20, 20, 0x000000}}},
      {"relative polyline from the current point",
       Stream().Sheet().Fill(0, 0, 0).Op("AK").B(2).Op("BA").Op("BB").Ws({50, 10}).Op("B0").W(3)
           .Raw(std::string("\x14\x00" "\x00\x14" "\x54\x00", 6)).Op("BC").Op("BD"),
       {{65, 25, 0x000000}, {45, 20, 0xFFFFFF}, {75, 5, 0xFFFFFF}}},
      {"stroke in the pen's width and colour",
       Stream().Sheet().Op("AM").B(1).B(4).B(0).B(0).B(255).Op("AD").W(6).Op("AK").B(1).Op("BA").Op("BB")
           .Ws({10, 40}).Op("BP").W(1).Ws({90, 40}).Op("BD"),
       {{50, 40, 0xFF0000}, {50, 42, 0xFF0000}, {50, 45, 0xFFFFFF}}},
      {"ellipse", Stream().Sheet().Fill(0, 255, 0).Op("AK").B(2).Op("Cc").Fs({50, 50, 20, 10, 0, 360}),
       {{50, 50, 0x00FF00}, {32, 50, 0x00FF00}, {31, 41, 0xFFFFFF}}},
      {"hatch over an opaque background",
       Stream().Sheet().Op("AQ").B(2).B(1).B(4).B(0).B(255).B(0).Op("AN").Ws({0, 0}).B(2).B(4).B(0).B(0).B(0).B(2)
           .Rect(0, 0, 16, 16),
       {{3, 4, 0x000000}, {11, 12, 0x000000}, {3, 3, 0x00FF00}, {3, 5, 0x00FF00}}},
      {"one-bit pattern with a transparent background keeps what lies under it",
       Stream().Sheet().Fill(0, 0, 255).Rect(0, 0, 16, 16).Op("AQ").B(2).B(2).B(4).B(0).B(0).B(0)
           .Op("AO").Ws({0, 0}).B(2).B(4).B(0).B(0).B(0).B(1).W(8).W(8).Raw(set8x8).Rect(0, 0, 16, 16),
       {{0, 0, 0x000000}, {1, 0, 0xFF0000}, {0, 1, 0xFF0000}, {1, 1, 0x000000}}},
      {"exclusive-or mix",
       Stream().Sheet().Fill(0, 0, 0).Rect(0, 0, 10, 10).Op("AL").B(1).L(7).Fill(255, 255, 255).Rect(5, 0, 15, 10),
       {{2, 2, 0x000000}, {7, 2, 0xFFFFFF}, {12, 2, 0x000000}}},
      {"RGB image stretched nearest-neighbour",
       Stream().Sheet().Op("Cq").Fs({10, 10, 0.1f, 0, 0, 0.1f, 0, 0}).W(2).W(2).B(1).B(2).B(4).B(1).B(8).B(1).L(12)
           .Raw(std::string("\x00\x00\xFF" "\x00\xFF\x00" "\xFF\x00\x00" "\x00\x00\x00", 12)),
       {{12, 12, 0xFF0000}, {25, 12, 0x00FF00}, {12, 25, 0x0000FF}, {25, 25, 0x000000}, {31, 31, 0xFFFFFF}}},
      // Red then green, 2 x 1 pixels, each 10 x 10 on the sheet.
      {"image turned a quarter runs down the page",
       Stream().Sheet().Op("Cq").Fs({0, 0, 0, 0.1f, -0.1f, 0, 2, 0}).W(2).W(1).B(1).B(2).B(4).B(1).B(8).B(1).L(6)
           .Raw(std::string("\x00\x00\xFF" "\x00\xFF\x00", 6)),
       {{5, 15, 0xFF0000}, {5, 5, 0x00FF00}, {5, 25, 0xFFFFFF}, {15, 5, 0xFFFFFF}}},
      {"image mirrored left to right",
       Stream().Sheet().Op("Cq").Fs({0, 0, -0.1f, 0, 0, 0.1f, 2, 0}).W(2).W(1).B(1).B(2).B(4).B(1).B(8).B(1).L(6)
           .Raw(std::string("\x00\x00\xFF" "\x00\xFF\x00", 6)),
       {{15, 5, 0xFF0000}, {5, 5, 0x00FF00}}},
      {"masked image turned a quarter takes its mask along",
       Stream().Sheet().Fill(0, 0, 255).Rect(0, 0, 30, 30).Op("Cq").Fs({0, 0, 0, 0.1f, 0.1f, 0, 0, 0}).W(2).W(1).B(2)
           .B(0).L(1).B(2).B(4).B(1).B(8).B(1).L(6).B(0x80).Raw(std::string("\x00\xFF\x00" "\x00\xFF\x00", 6)),
       {{5, 5, 0x00FF00}, {5, 15, 0xFF0000}, {15, 5, 0xFF0000}}},
      {"indexed image with its palette",
       Stream().Sheet().Op("Cq").Fs({0, 0, 0.5f, 0, 0, 0.5f, 0, 0}).W(2).W(1).B(1).B(2).B(11).B(8).W(2).W(6)
           .Raw(std::string("\xFF\x00\x00" "\x00\x00\xFF", 6)).B(1).B(1).B(1).L(1).B(0x40),
       {{0, 0, 0x0000FF}, {3, 1, 0xFF0000}}},
      {"grey image of one bit a sample", Stream().Sheet().Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(16).W(1).B(1).B(2)
           .B(3).B(1).B(1).B(1).L(2).B(0xF0).B(0x0F),
       {{0, 0, 0x000000}, {3, 0, 0x000000}, {4, 0, 0xFFFFFF}, {11, 0, 0xFFFFFF}, {12, 0, 0x000000}}},
      {"grey image of four bits a sample", Stream().Sheet().Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(3).W(1).B(1).B(2)
           .B(3).B(1).B(4).B(1).L(2).B(0xF8).B(0x00),
       {{0, 0, 0x000000}, {1, 0, 0x777777}, {2, 0, 0xFFFFFF}}},
      {"the pattern operand of images leaves the fill brush alone",
       Stream().Sheet().Fill(0, 0, 255).Op("AM").B(3).B(4).B(255).B(0).B(0).Rect(0, 0, 10, 10),
       {{5, 5, 0xFF0000}}},
      {"an image drawn as its pattern operand takes the operand's colour",
       Stream().Sheet().Fill(0, 0, 255).Op("AM").B(3).B(4).B(255).B(0).B(0).Op("AL").B(2).L(0xF0)
           .Op("Cq").Fs({20, 20, 0.1f, 0, 0, 0.1f, 0, 0}).W(2).W(2).B(1).B(2).B(3).B(1).B(8).B(1).L(4).L(0),
       {{25, 25, 0x0000FF}, {19, 19, 0xFFFFFF}}},
      {"a blend through a black pattern operand keeps the destination",
       Stream().Sheet().Fill(0, 0, 255).Rect(0, 0, 40, 40).Op("AM").B(3).B(4).B(0).B(0).B(0).Op("AL").B(2).L(0xCA)
           .Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(2).W(1).B(1).B(2).B(4).B(1).B(8).B(1).L(6)
           .Raw(std::string("\x00\xFF\x00" "\x00\xFF\x00", 6))
           .Op("AM").B(3).B(4).B(255).B(255).B(255)
           .Op("Cq").Fs({10, 0, 1, 0, 0, 1, 0, 0}).W(2).W(1).B(1).B(2).B(4).B(1).B(8).B(1).L(6)
           .Raw(std::string("\x00\xFF\x00" "\x00\xFF\x00", 6)),
       {{0, 0, 0xFF0000}, {1, 0, 0xFF0000}, {10, 0, 0x00FF00}, {11, 0, 0x00FF00}}},
      {"grey image is darkness", Stream().Sheet().Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(1).W(1).B(1).B(2).B(3)
           .B(1).B(8).B(1).L(1).B(0xFF),
       {{0, 0, 0x000000}}},
      {"masked image keeps what the mask leaves out",
       Stream().Sheet().Fill(0, 0, 255).Rect(0, 0, 20, 20).Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(2).W(1).B(2)
           .B(0).L(1).B(2).B(4).B(1).B(8).B(1).L(6).B(0x80).Raw(std::string(6, '\0')),
       {{0, 0, 0x000000}, {1, 0, 0xFF0000}}},
      {"stencil paints the brush where its polarity says",
       Stream().Sheet().Fill(0, 0, 255).Op("Cp").Fs({0, 0}).W(8).W(1).B(0).Fs({1, 0, 0, 1, 0, 0}).L(1).B(0xF0)
           .Op("Cp").Fs({0, 5}).W(8).W(1).B(1).Fs({1, 0, 0, 1, 0, 0}).L(1).B(0xF0),
       {{0, 0, 0xFF0000}, {7, 0, 0xFFFFFF}, {0, 5, 0xFFFFFF}, {7, 5, 0xFF0000}}},
  };
  for (const Case& c : cases) {
    const SheetPicture p = Draw(c.stream.Done());
    ASSERT_TRUE(p.ok) << c.name << ": " << p.error << " at " << p.errorOffset;
    EXPECT_EQ(p.width, 283) << c.name;
    EXPECT_EQ(p.height, 142) << c.name;
    for (const Probe& probe : c.probes)
      EXPECT_EQ(At(p, probe.x, probe.y), probe.rgb) << c.name << " at " << probe.x << ", " << probe.y;
  }
}

// A bitmap glyph record: origin, height, width, row length, 1, rows, filler to a multiple of 4.
std::string BitmapGlyph(float ox, float oy, int width, const std::string& rows) {
  const int rowBytes = (width + 7) / 8, height = static_cast<int>(rows.size()) / rowBytes;
  const uint32_t size = static_cast<uint32_t>((rows.size() + 21) & ~3u);
  Stream s;
  s.L(0x400000 + size).F(ox).F(oy).W(height).W(width).B(rowBytes).B(1).Raw(rows);
  std::string record = s.Done().substr(15);
  record.resize(record.size() - 4);  // no 'EDEB'
  record.resize(size, '\x11');
  return record;
}

TEST(PagePicture, DrawsGlyphsFromGlyphMemoryAndInPlace) {
  const std::string glyph = BitmapGlyph(0, -3, 8, "\xFF\x81\xFF");
  Stream s = Stream().Sheet().Fill(0, 0, 255);
  s.Op("DL").W(2).Raw(glyph).Op("DM").Ws({10, 20}).W(2).Op("DH").L(512).Raw(glyph).Op("DI").Ws({30, 20}).L(512);
  s.Op("DE").Ws({50, 20}).B(1).W(0).W(1).Raw(glyph);
  const SheetPicture p = Draw(s.Done());
  ASSERT_TRUE(p.ok) << p.error;
  for (int x : {10, 30, 50}) {
    EXPECT_EQ(At(p, x, 17), 0xFF0000u) << x;
    EXPECT_EQ(At(p, x + 7, 18), 0xFF0000u) << x;
    EXPECT_EQ(At(p, x + 3, 18), 0xFFFFFFu) << x;
    EXPECT_EQ(At(p, x + 3, 20), 0xFFFFFFu) << x;
  }
}

// Whether any pixel of the box is not paper white.
bool Inked(const SheetPicture& p, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (At(p, x, y) != 0xFFFFFF) return true;
  return false;
}

// Strings in resident fonts, at 40 pixels an em: "I" is a stem about 0.1 em wide from the baseline
// up to 0.7 em, a little right of its origin. The text output sends 16-bit codes with an advance a
// gap and numbers the font n | 1 (plus 8 italic, 0x30 bold); a fax cover's annotation block sends
// the code page's bytes with an advance a character and numbers the font n | 2.
TEST(PagePicture, DrawsDeviceFontStringsInTheFaceOfTheirMetrics) {
  auto text = [](const char* letters) {
    std::string codes;
    for (const char* c = letters; *c; ++c) codes += std::string(1, '\0') + *c;
    return codes;
  };
  Stream s = Stream().Sheet().Fill(0, 0, 255).Op("DA").W(1).Op("Db").Fs({40, 0, 0, -40, 0, 0});
  s.Op("DC").Ws({10, 60}).B(1).W(30).W(4).Raw(text("II"));
  s.Op("DD").Ws({100, 60}).B(2).W(2).Ws({20, 40}).W(6).Raw(text("III"));
  s.Op("DA").W(3).Op("Dd").Fs({10, 120}).B(2).W(2).Fs({50, 50}).W(2).Raw("II");
  const SheetPicture p = Draw(s.Done());
  ASSERT_TRUE(p.ok) << p.error;
  for (int x : {10, 40, 100, 120, 160}) {
    EXPECT_TRUE(Inked(p, x, 35, x + 10, 59)) << x;
    EXPECT_EQ(At(p, x + 5, 45), 0xFF0000u) << x;  // the text colour
    EXPECT_FALSE(Inked(p, x + 12, 35, x + 18, 59)) << x;
    EXPECT_FALSE(Inked(p, x, 5, x + 10, 25)) << x;  // nothing above the cap height
  }
  // Number 3 of the annotation block is record 1, "QV Sans", whose "I" is a stem, not Mono's serifs.
  for (int x : {10, 60}) {
    EXPECT_TRUE(Inked(p, x, 95, x + 10, 119)) << x;
    EXPECT_FALSE(Inked(p, x - 5, 117, x + 2, 119)) << x;
  }
  // The same number from the text output is record 2 or 3 with bit 0: Mono, whose "I" has serifs.
  Stream mono = Stream().Sheet().Op("AM").B(2).B(4).B(0).B(0).B(0).Op("DA").W(3).Op("Db").Fs({40, 0, 0, -40, 0, 0});
  mono.Op("DC").Ws({10, 60}).B(1).W(0).W(2).Raw(text("I"));
  const SheetPicture serifs = Draw(mono.Done());
  ASSERT_TRUE(serifs.ok) << serifs.error;
  EXPECT_TRUE(Inked(serifs, 10, 57, 15, 60));
  EXPECT_TRUE(Inked(serifs, 25, 57, 30, 60));

  // A number no resident font answers to, and more characters than advances.
  Stream none = Stream().Sheet().Op("DA").W(7).Op("Db").Fs({40, 0, 0, -40, 0, 0});
  const size_t dcAt = none.Size();
  none.Op("DC").Ws({10, 60}).B(1).W(0).W(2).Raw(text("I"));
  const SheetPicture refused = Draw(none.Done());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "'DC': no device font answers to number 7");
  EXPECT_EQ(refused.errorOffset, dcAt);

  // A letter taller than the sheet is refused before any glyph of that size is made.
  Stream giant = Stream().Sheet().Op("DA").W(1).Op("Db").Fs({5000, 0, 0, -5000, 0, 0});
  const size_t giantAt = giant.Size();
  giant.Op("DC").Ws({10, 60}).B(1).W(0).W(2).Raw(text("I"));
  const SheetPicture tooLarge = Draw(giant.Done());
  EXPECT_FALSE(tooLarge.ok);
  EXPECT_EQ(tooLarge.error, "'DC': a device font larger than the sheet");
  EXPECT_EQ(tooLarge.errorOffset, giantAt);
}

// Before the job's first 'Aa' the device draws in its own pixels, from the sheet's top left, at the
// job's resolution (a fax cover's raw drawing may begin so).
TEST(PagePicture, DrawsInDevicePixelsBeforeTheFirstPageMatrix) {
  Stream s = Stream().Op("FA").B(1).W(144).Op("Ec").B(2).B(0).B('Q').F(100).F(50).Op("AA").Ws({1, 0, 0, -1, 0, 0});
  s.Fill(0, 0, 0).Rect(20, 40, 40, 60);
  const SheetPicture p = Draw(s.Done(), 1, 72);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(At(p, 15, 25), 0x000000u);
  EXPECT_EQ(At(p, 9, 19), 0xFFFFFFu);
  EXPECT_EQ(At(p, 21, 31), 0xFFFFFFu);
}

// The four orientation codes on a sheet of 283 x 142 points at 72 dpi, a black square at device
// pixels 10 to 12 across and 20 to 22 down. 'AA' turns the sheet as its pages read; the page matrix
// gives points of the sheet, or of the sheet turned a quarter when the job laid it out turned.
TEST(PagePicture, DrawsEachOrientationCodeAsItsPagesRead) {
  const struct {
    const char* name;
    std::initializer_list<int> orientation;
    std::initializer_list<float> page;
    int width, height, x, y;  // the picture's size, and where the square lands
  } cases[] = {
      {"1: upright", {1, 0, 0, -1, 0, 0}, {1, 0, 0, -1, 0, 141.73f}, 283, 142, 10, 20},
      {"2: turned half round", {-1, 0, 0, 1, 0, 0}, {1, 0, 0, -1, 0, 141.73f}, 283, 142, 271, 120},
      // A booklet's spread: pages turned on the sheet by their matrix, read across it.
      {"3: pages turned by their matrix", {0, 1, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0}, 142, 283, 10, 20},
      {"4: pages turned the other way", {0, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 283.46f, 141.73f}, 142, 283, 10, 20},
      // A landscape page: the matrix gives points of the sheet turned a quarter, read as it is.
      {"3: a page laid out on the turned sheet", {0, 1, 1, 0, 0, 0}, {1, 0, 0, -1, 0, 283.46f}, 142, 283, 10, 20},
      // Two landscape pages on it, each turned: the sheet reads upright.
      {"1: pages turned on the turned sheet", {1, 0, 0, -1, 0, 0}, {0, -1, -1, 0, 141.73f, 283.46f}, 283, 142, 10, 20},
  };
  for (const auto& c : cases) {
    Stream s = Stream().Op("FA").B(1).W(72).Op("Ec").B(2).B(0).B('Q').F(100).F(50).Op("AA").Ws(c.orientation);
    s.Op("Aa").Fs(c.page).Fill(0, 0, 0).Rect(10, 20, 12, 22);
    const SheetPicture p = Draw(s.Done());
    ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
    EXPECT_EQ(p.width, c.width) << c.name;
    EXPECT_EQ(p.height, c.height) << c.name;
    EXPECT_EQ(At(p, c.x + 1, c.y + 1), 0x000000u) << c.name;
    EXPECT_TRUE(Inked(p, 0, 0, p.width, p.height)) << c.name;
    EXPECT_FALSE(Inked(p, 0, 0, c.x, p.height)) << c.name;
    EXPECT_FALSE(Inked(p, 0, 0, p.width, c.y)) << c.name;
  }
}

TEST(PagePicture, SheetSizesComeFromThePaperRecordsAndTheResolution) {
  const std::string a4 = Stream().Op("FA").B(1).W(600).Op("Ec").B(2).B(0).B(9).Done();
  const SheetPicture p = Draw(a4);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.width, 4961);
  EXPECT_EQ(p.height, 7016);
  EXPECT_EQ(p.dpi, 600);
  EXPECT_EQ(p.operators, 2u);  // 'Ec' and 'ED'

  const std::string two = Stream().Sheet().Op("ED").Op("Ec").B(2).B(0).B(9).Op("Eg").W(1).Raw("F").Fs({1, 0, 0, 1, 0, 0})
                              .B(1).Done();
  const SheetPicture second = Draw(two, 2);
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.width, 595);  // the first sheet's resolution stays
  EXPECT_EQ(second.formPlacements, 1u);
  EXPECT_EQ(second.sheets, 2);

  // A smaller picture of a 600-dpi job still takes the images the job's sheet can hold.
  Stream fine = Stream().Op("FA").B(1).W(600).Op("Ec").B(2).B(0).B('Q').F(100).F(50);
  fine.Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(500).W(500).B(1).B(2).B(3).B(1).B(8).B(1).L(250000);
  fine.Raw(std::string(250000, '\x80'));
  const SheetPicture small = Draw(fine.Done(), 1, 72);
  EXPECT_TRUE(small.ok) << small.error;
  EXPECT_EQ(small.width, 283);

  // The largest paper fits either way round.
  const SheetPicture largest = Draw(Stream().Op("FA").B(1).W(72).Op("Ec").B(2).B(0).B('Q').F(482.6f).F(330.2f).Done());
  ASSERT_TRUE(largest.ok) << largest.error;
  EXPECT_EQ(largest.width, 1368);

  // A page turned on the sheet: the picture shows it upright, the sheet's sides swapped.
  const std::string turned = Stream().Op("FA").B(1).W(72).Op("Ec").B(2).B(0).B('Q').F(100).F(50)
                                 .Op("AA").Ws({0, 1, 1, 0, 0, 0}).Op("Aa").Fs({0, 1, 1, 0, 0, 0})
                                 .Fill(0, 0, 0).Rect(10, 20, 12, 22).Done();
  const SheetPicture upright = Draw(turned);
  ASSERT_TRUE(upright.ok) << upright.error;
  EXPECT_EQ(upright.width, 142);
  EXPECT_EQ(upright.height, 283);
  EXPECT_EQ(At(upright, 11, 21), 0x000000u);  // device x runs along the picture's x
  EXPECT_EQ(At(upright, 21, 11), 0xFFFFFFu);
}

TEST(PagePicture, RefusesWhatItCannotDrawWithTheByteOffset) {
  Stream unknownSize = Stream().Op("FA").B(1).W(72);
  const size_t ecAt = unknownSize.Size();
  Stream noGlyph = Stream().Sheet();
  const size_t dmAt = noGlyph.Size();
  noGlyph.Op("DM").Ws({0, 0, 1});
  Stream huge = Stream().Sheet();
  const size_t cqAt = huge.Size();
  huge.Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(60000).W(60000).B(1).B(2).B(4).B(1).B(8).B(8).L(4).L(0);
  // Full-sheet fills: the 65th takes the drawing past 64 sheets' worth of pixels.
  Stream fills = Stream().Sheet().Fill(0, 0, 0);
  size_t overAt = 0;
  for (int k = 1; k <= 1000; ++k) {
    if (k == 65) overAt = fills.Size() + 3;  // behind 'AK' and its byte
    fills.Rect(0, 0, 283, 142);
  }
  Stream stray = Stream().Sheet().Op("AD").W(4);
  const size_t bbAt = stray.Size();
  stray.Op("BB").Ws({0, 0});
  const std::string cut = Stream().Sheet().Fill(0, 0, 0).Done();
  // Clip paths zig-zagging down the sheet, 6 points in a box of 6 x 142 pixels: each edge crosses
  // every row, so making the clip costs about 1,000 row crossings; the third goes past the budget.
  Stream clips = Stream().Sheet();
  size_t thirdClipAt = 0;
  for (int k = 1; k <= 8; ++k) {
    clips.Op("BA").Op("BB").Ws({0, 0}).Op("BP").W(5);
    for (int i = 1; i < 6; ++i) clips.Ws({i, i % 2 ? 142 : 0});
    if (k == 3) thirdClipAt = clips.Size();
    clips.Op("AC");
  }
  // Wide strokes zig-zagging down the sheet: each segment and join is a region as tall as its rows,
  // about 900 row crossings a path with a 40-pixel pen; the third goes past the budget.
  Stream strokes = Stream().Sheet().Op("AK").B(1).Op("AD").W(40);
  size_t thirdStrokeAt = 0;
  for (int k = 1; k <= 8; ++k) {
    strokes.Op("BA").Op("BB").Ws({0, 0}).Op("BP").W(5);
    for (int i = 1; i < 6; ++i) strokes.Ws({i, i % 2 ? 142 : 0});
    if (k == 3) thirdStrokeAt = strokes.Size();
    strokes.Op("BD");
  }
  const struct {
    const char* name;
    std::string job;
    int sheet;
    const char* error;
    size_t offset;
  } cases[] = {
      {"wide strokes of many tall segments", strokes.Done(), 1, "'BD': more drawing than 64 times the sheet's pixels",
       thirdStrokeAt},
      {"paper code outside the records", unknownSize.Op("Ec").B(2).B(0).B(77).Done(), 1,
       "'Ec': paper size code 77 is not in the device data's paper records", ecAt},
      {"glyph never stored", noGlyph.Done(), 1, "'DM': no glyph was stored at offset 64", dmAt},
      {"a sheet no paper record allows", Stream().Op("FA").B(1).W(72).Op("Ec").B(2).B(0).B('Q').F(690).F(690).Done(),
       1, "'Ec': a sheet of 690 x 690 mm is larger than the device's largest paper (330.2 x 482.6 mm)", 0},
      {"image beyond four sheets", huge.Done(), 1, "more than four times the sheet's", cqAt},
      {"a thousand full-sheet fills", fills.Done(), 1, "'CG': more drawing than 64 times the sheet's pixels", overAt},
      {"clip paths of many tall edges", clips.Done(), 1, "'AC': more drawing than 64 times the sheet's pixels",
       thirdClipAt},
      {"a sheet begun before the last one ends", Stream().Sheet().Fill(0, 0, 0).Raw("Ec").B(2).B(0).B(9).Done(), 1,
       "'Ec': sheet 2 begins before sheet 1 ends", 0},
      {"sheet the job lacks", Stream().Sheet().Done(), 3, "the job has 1 sheet, not sheet 3", 0},
      {"a line outside a path", stray.Op("BP").W(1).Ws({50, 50}).Op("BD").Done(), 1,
       "'BB': a path operator outside a path ('BA' to 'BD')", bbAt},
      {"unknown operator", Stream().Sheet().Op("Zz").Done(), 1, "unknown operator 0x5A 0x7A", 0},
      {"cut stream", cut.substr(0, cut.size() - 6), 1, "the job cannot be read: truncated operands of 'AM'", 0},
      {"empty", "", 1, "the job cannot be read: empty input", 0},
  };
  for (const auto& c : cases) {
    const SheetPicture p = Draw(c.job, c.sheet);
    EXPECT_FALSE(p.ok) << c.name;
    EXPECT_FALSE(p.bitmap) << c.name;
    EXPECT_NE(p.error.find(c.error), std::string::npos) << c.name << ": " << p.error;
    if (c.offset) {
      EXPECT_EQ(p.errorOffset, c.offset) << c.name;
    }
  }
}

// A uniform grey JPEG of 8 x 8 pixels at `lightness`.
std::string GreyJpeg(uint8_t lightness) {
  const uint8_t row[8] = {lightness, lightness, lightness, lightness, lightness, lightness, lightness, lightness};
  return test_streams::EightByEightGreyJpeg(row, false);
}

// A grey JPEG holds lightness (the driver turns darkness over before compressing), unlike raw grey.
TEST(PagePicture, GreyJpegImagesHoldLightness) {
  for (const uint8_t lightness : {40, 200}) {
    const std::string jpeg = GreyJpeg(lightness);
    Stream s = Stream().Sheet();
    s.Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(8).W(8).B(1).B(2).B(5).B(1).B(8).B(4);
    s.L(static_cast<uint32_t>(jpeg.size())).Raw(jpeg);
    const SheetPicture p = Draw(s.Done());
    ASSERT_TRUE(p.ok) << p.error;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.Pixel(4, 4)[c], lightness, 2) << int{lightness};
  }
}

// A small job must not make the printer unpack a giant image: its size is weighed against the sheet
// before a single row is made, and the job's resolution is one a printer can have.
TEST(PagePicture, WeighsImagesBeforeUnpackingThem) {
  // 3,688 x 2,368 pixels (26 MB at 24 bits) from 1,345 bytes, on a sheet of 40,186 pixels.
  const std::string runs = test_streams::LongestRuns(512);
  Stream s = Stream().Sheet();
  const size_t cqAt = s.Size();
  s.Op("Cq").Fs({0, 0, 1, 0, 0, 1, 0, 0}).W(3688).W(2368).B(1).B(2).B(4).B(1).B(8).B(8);
  s.L(static_cast<uint32_t>(runs.size())).Raw(runs);
  {
    test_memory::AllocationLimit limit(4 << 20);
    const SheetPicture p = Draw(s.Done());
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find("more than four times the sheet's"), std::string::npos) << p.error;
    EXPECT_EQ(p.errorOffset, cqAt);
  }
  // A picture of its own resolution does not lift the job's out of range.
  const std::string fine = Stream().Op("FA").B(1).W(65535).Op("Ec").B(2).B(0).B(9).Done();
  const SheetPicture p = Draw(fine, 1, 72);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find("a resolution of 65535 dpi"), std::string::npos) << p.error;
}

// A long job is drawn as it is read: the memory its drawing holds stays near the job's own bytes
// and its picture's, where its records kept at once would take about a hundred bytes an operator.
TEST(PagePicture, HoldsMemoryNearTheJobsOwnBytes) {
  Stream s = Stream().Sheet();
  for (int i = 0; i < 100000; ++i) s.Op("BA");
  const std::string job = s.Done();
  const size_t pictureBytes = 284 * 3 * 142;
  test_memory::PeakMeter meter;
  const SheetPicture p = Draw(job);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_LT(meter.Growth(), job.size() + 2 * pictureBytes);
}

// Every cut and every byte made 0x00, 0x7F or 0xFF of a job with a glyph, an image, a pattern and a
// path: each gives a picture or an error inside the bytes, never a crash, a hang or a huge picture.
TEST(PagePicture, SurvivesEveryCutAndDamagedByteOfAJob) {
  Stream s = Stream().Sheet().Fill(1, 2, 3).Rect(1, 1, 9, 9);
  s.Op("DL").W(1).Raw(BitmapGlyph(0, -3, 8, "\xFF\x81\xFF")).Op("DM").Ws({10, 20}).W(1);
  s.Op("Cq").Fs({10, 10, 0.5f, 0, 0, 0.5f, 0, 0}).W(2).W(1).B(1).B(2).B(11).B(8).W(2).W(6);
  s.Raw(std::string("\xFF\x00\x00\x00\x00\xFF", 6)).B(1).B(1).B(1).L(1).B(0x40);
  s.Op("AO").Ws({0, 0}).B(2).B(4).B(0).B(0).B(0).B(1).W(8).W(1).B(0xAA).Rect(0, 0, 8, 8);
  s.Op("BA").Op("BB").Ws({0, 0}).Op("BU").W(1).Ws({10, 0, 20, 10, 20, 20}).Op("BC").Op("AK").B(3).Op("BD");
  s.Op("DA").W(1).Op("Db").Fs({12, 0, 0, -12, 0, 0});
  s.Op("DD").Ws({5, 30}).B(2).W(1).W(7).W(4).Raw(std::string("\0A\0B", 4));
  const std::string job = s.Done();
  ASSERT_TRUE(Draw(job).ok) << Draw(job).error;
  int pictures = 0, errors = 0;
  auto check = [&](const std::string& bytes, const std::string& what) {
    const SheetPicture p = Draw(bytes);
    if (p.ok) {
      ++pictures;
      EXPECT_LE(static_cast<int64_t>(p.width) * p.height, int64_t{1} << 28) << what;
    } else {
      ++errors;
      EXPECT_LE(p.errorOffset, bytes.size()) << what;
      EXPECT_FALSE(p.error.empty()) << what;
    }
  };
  for (size_t cut = 0; cut < job.size(); ++cut) check(job.substr(0, cut), "cut at " + std::to_string(cut));
  for (size_t at = 0; at < job.size(); ++at)
    for (char value : {'\x00', '\x7F', '\xFF'}) {
      std::string damaged = job;
      damaged[at] = value;
      check(damaged, "byte " + std::to_string(at) + " made " + std::to_string(static_cast<unsigned char>(value)));
    }
  EXPECT_GT(errors, static_cast<int>(job.size()));
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace qv::device
