/*
 * Checks how CBitmap reads bitmap files, and how its 24-bit copy is resampled, lightened and
 * turned grey. BmpFile encodes a file in memory, the fixture writes it under a Windows path, and
 * Pixel reads the loaded copy back by picture position. The fixture keeps a drawing running on a
 * memory context, because a picture loaded without one has no copy to read.
 */
#include "ui/docevents/minigdi/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `size` bytes, least significant first, as bitmap headers store them: Le(out,
// 0x0102, 2) adds 02 01.
void Le(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bitmap file: the two headers (biSize bytes of information header), `colors` table entries and
// the rows as given.
struct BmpFile {
  std::uint32_t infoSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t bitCount = 24;
  // The count the header claims, apart from `colors`, so that a file can announce more entries
  // than it holds.
  std::uint32_t colorsUsed = 0;
  std::uint32_t colors = 0;  // table entries written
  Bytes rows;
  std::string magic = "BM";

  Bytes Encode() const {
    Bytes out(magic.begin(), magic.end());
    // Where the rows begin: 14 bytes of file header, the information header and 4 bytes a colour,
    // so 54 for a plain 24-bit file and 62 with two colours.
    const std::uint32_t offset = 14 + infoSize + 4 * colors;
    Le(out, offset + rows.size(), 4);
    Le(out, 0, 4);
    Le(out, offset, 4);
    Le(out, infoSize, 4);
    // A negative size keeps its two's complement bytes, which is how a top-down height of -2 gets
    // into the file.
    Le(out, static_cast<std::uint32_t>(width), 4);
    Le(out, static_cast<std::uint32_t>(height), 4);
    Le(out, 1, 2);
    Le(out, bitCount, 2);
    Le(out, 0, 4);
    Le(out, rows.size(), 4);
    Le(out, 0, 4);  // pixels per metre: 0 reads as 3780
    Le(out, 0, 4);
    Le(out, colorsUsed, 4);
    Le(out, 0, 4);
    // Pads the 40 header bytes written so far with zeros up to 108 or 124. With infoSize 12 it
    // cuts them back to 26 bytes in all.
    out.resize(14 + infoSize, 0);
    for (std::uint32_t i = 0; i < colors; ++i) Le(out, i == 0 ? 0x000000FFu : 0x0000FF00u, 4);  // blue, then green
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
  }
};

// 2 x 2, 24 bits, rows of 8 bytes: stored first (1,2,3)(4,5,6), then (7,8,9)(10,11,12) as BGR.
Bytes TwoByTwoRows() { return {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}; }

class BitmapTest : public qv::test::MachineTest {
 protected:
  class Model : public Qvpf::CDeviceModelMgr {};
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    memory_ = CreateCompatibleDC(nullptr);
    dc_ = std::make_unique<Qvpf::CPaintDC>(memory_, &model_);
    graphics_ = std::make_unique<Qvpf::CGraphics>(*dc_);
  }
  // The drawing holds a reference to the context, which in turn wraps memory_, so they go in the
  // reverse order of their making.
  void TearDown() override {
    graphics_.reset();
    dc_.reset();
    DeleteDC(memory_);
    qv::test::MachineTest::TearDown();
  }
  // Writes the bytes, less `cut` from the end, to a new file and gives its Windows name. The names
  // run testa.bmp, testb.bmp and so on, so one test has letters for 26 files; `cut` must not
  // exceed the size.
  std::u16string Write(const Bytes& bytes, std::size_t cut = 0) {
    const std::u16string name = u"C:\\Pictures\\test" + std::u16string(1, static_cast<char16_t>(u'a' + files_++)) + u".bmp";
    auto host = qv::HostPathFromWindows(name);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size() - cut));
    return name;
  }
  // The loaded 24-bit copy's pixel (x, y) counted from the top, as red, green, blue.
  static std::vector<int> Pixel(const Qvpf::CBitmap& bitmap, int x, int y) {
    const BITMAPINFOHEADER* h = nullptr;
    const BYTE* pixels = nullptr;
    // Without a copy the answer is empty, so a comparison fails instead of reading through null.
    if (!bitmap.GetDIB(&h, &pixels)) return {};
    // Rows are padded to a multiple of four bytes: a width of 2 gives (6 + 3) / 4 * 4 = 8, a width
    // of 3 gives 12.
    const std::size_t stride = (3 * static_cast<std::size_t>(h->biWidth) + 3) / 4 * 4;
    // The copy's rows run from the bottom up, so with a height of 2 the top row, y = 0, is stored
    // row 1.
    const BYTE* p = pixels + stride * static_cast<std::size_t>(h->biHeight - 1 - y) + 3 * static_cast<std::size_t>(x);
    return {p[2], p[1], p[0]};
  }
  Model model_;
  HDC memory_ = nullptr;
  std::unique_ptr<Qvpf::CPaintDC> dc_;
  std::unique_ptr<Qvpf::CGraphics> graphics_;
  int files_ = 0;
};

TEST_F(BitmapTest, BadFilesDoNotLoad) {
  // Starts from a good 2 x 2 file and applies one case's change before encoding, so that the
  // change alone can make the load fail.
  auto with = [](auto change) {
    BmpFile f;
    f.rows = TwoByTwoRows();
    change(f);
    return f.Encode();
  };
  // The good file has 14 + 40 + 16 = 70 bytes: cutting 60 leaves 10, inside the file header, and
  // cutting 36 leaves 34, inside the information header. 2^15 x (2^13 + 1) is 2^15 pixels over the
  // limit of 2^28. INT32_MIN has no positive counterpart in 32 bits, so its sign cannot simply be
  // turned. The last case leaves biClrUsed at 0, which stands for 256 colours at 8 bits, and
  // supplies two.
  const struct {
    const char* what;
    Bytes bytes;
    std::size_t cut;
  } cases[] = {
      {"not BM", with([](BmpFile& f) { f.magic = "MB"; }), 0},
      {"short file header", with([](BmpFile&) {}), TwoByTwoRows().size() + 40 + 4},
      {"short information header", with([](BmpFile&) {}), TwoByTwoRows().size() + 20},
      {"bit count 0", with([](BmpFile& f) { f.bitCount = 0; }), 0},
      {"core header", with([](BmpFile& f) { f.infoSize = 12; }), 0},
      {"width 0", with([](BmpFile& f) { f.width = 0; }), 0},
      {"negative width", with([](BmpFile& f) { f.width = -2; }), 0},
      {"height 0", with([](BmpFile& f) { f.height = 0; }), 0},
      {"beyond 2^28 pixels", with([](BmpFile& f) { f.width = 1 << 15; f.height = (1 << 13) + 1; }), 0},
      {"absurd height", with([](BmpFile& f) { f.height = INT32_MIN; }), 0},
      {"colour table past 2^bits",
       with([](BmpFile& f) { f.bitCount = 1; f.colorsUsed = 3; f.colors = 3; f.rows = Bytes(8, 0); }), 0},
      {"colour table of 2^32 - 1 entries",
       with([](BmpFile& f) { f.bitCount = 8; f.colorsUsed = 0xFFFFFFFF; f.colors = 2; f.rows = Bytes(8, 0); }), 0},
      {"short colour table", with([](BmpFile& f) { f.bitCount = 8; f.colors = 2; f.rows = {}; }), 0},
  };
  for (const auto& c : cases) {
    Qvpf::CBitmap bitmap(Write(c.bytes, c.cut));
    EXPECT_FALSE(bitmap.Load()) << c.what;
    // Null outputs ask only whether there is a copy.
    EXPECT_FALSE(bitmap.GetDIB(nullptr, nullptr)) << c.what;
    EXPECT_FALSE(graphics_->DrawBitmap(bitmap, {0, 0, 10, 10})) << c.what;
  }
  Qvpf::CBitmap missing(u"C:\\Pictures\\none.bmp");
  EXPECT_FALSE(missing.Load());
}

// The four files hold one picture and must give the same pixels. With a positive height the row
// stored first is the bottom one, hence (7, 8, 9) at the top left. The longer headers move the
// rows from byte 54 to 122 and 138, so a reader with a fixed offset would fail.
TEST_F(BitmapTest, LongHeadersTopDownFilesAndPalettesReadTheirRealPixels) {
  const struct {
    const char* what;
    std::uint32_t infoSize;
    std::int32_t height;
    Bytes rows;
  } cases[] = {
      {"bottom-up", 40, 2, TwoByTwoRows()},
      {"108-byte header", 108, 2, TwoByTwoRows()},
      {"124-byte header", 124, 2, TwoByTwoRows()},
      // Top-down: the same picture with its rows stored the other way round.
      {"top-down", 40, -2, {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
  };
  for (const auto& c : cases) {
    BmpFile f;
    f.infoSize = c.infoSize;
    f.height = c.height;
    f.rows = c.rows;
    Qvpf::CBitmap bitmap(Write(f.Encode()));
    ASSERT_TRUE(bitmap.Load()) << c.what;
    EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<int>{7, 8, 9})) << c.what;
    EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<int>{10, 11, 12})) << c.what;
    EXPECT_EQ(Pixel(bitmap, 0, 1), (std::vector<int>{1, 2, 3})) << c.what;
    EXPECT_EQ(bitmap.GetXPelsPerMeter(), 3780);
  }
  // A 1-bit file with biClrUsed 0 has two colour entries: blue for 0, green for 1.
  BmpFile mono;
  mono.bitCount = 1;
  mono.colors = 2;
  // The high bit is the leftmost pixel: 0x40 begins with bits 01 and 0x80 with 10. Three bytes
  // fill each row up to four.
  mono.rows = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom row: 0 1, top row: 1 0
  Qvpf::CBitmap bitmap(Write(mono.Encode()));
  ASSERT_TRUE(bitmap.Load());
  ASSERT_EQ(bitmap.GetPalette().size(), 2u);
  EXPECT_EQ(bitmap.GetPalette()[0].rgbBlue, 0xFF);
  EXPECT_EQ(bitmap.GetPalette()[1].rgbGreen, 0xFF);
  EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(Pixel(bitmap, 1, 1), (std::vector<int>{0, 255, 0}));
}

// The steps work on one bitmap in turn, so the densities are computed from the resampled pixels
// and each from the result of the one before.
TEST_F(BitmapTest, DensityGreyAndResamplingChangeTheCopy) {
  BmpFile f;
  f.width = 3;
  f.height = 3;
  // Pixel (x, y) counted from the bottom holds red 10x and blue y; rows of 12 bytes.
  for (int y = 0; y < 3; ++y) {
    // Bytes go in as blue, green, red; three pixels make 9 bytes and the next line pads them to
    // 12.
    for (int x = 0; x < 3; ++x) f.rows.insert(f.rows.end(), {static_cast<std::uint8_t>(y), 0, static_cast<std::uint8_t>(10 * x)});
    f.rows.insert(f.rows.end(), 3, 0);
  }
  Qvpf::CBitmap bitmap(Write(f.Encode()));
  ASSERT_TRUE(bitmap.Load());
  bitmap.Resample(0.5);
  const BITMAPINFOHEADER* h = nullptr;
  ASSERT_TRUE(bitmap.GetDIB(&h, nullptr));
  EXPECT_EQ(h->biWidth, 2);
  EXPECT_EQ(h->biHeight, 2);
  // Two pixels take 6 bytes, padded to 8, and there are two rows.
  EXPECT_EQ(h->biSizeImage, 16u);
  // From source (0, 0), (2, 0), (0, 2), (2, 2): red 10x, blue y of the source, counted from the bottom.
  EXPECT_EQ(Pixel(bitmap, 0, 1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Pixel(bitmap, 1, 1), (std::vector<int>{20, 0, 0}));
  EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<int>{20, 0, 2}));
  // Factors above 1, not above 0 or not finite change nothing.
  for (double factor : {2.0, 0.0, -1.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    bitmap.Resample(factor);
    ASSERT_TRUE(bitmap.GetDIB(&h, nullptr));
    // Packs both sides into one number: 2 x 10 + 2 = 22.
    EXPECT_EQ(h->biWidth * 10 + h->biHeight, 22) << factor;
  }
  bitmap.ApplyDensity(50);
  EXPECT_EQ(Pixel(bitmap, 0, 1), (std::vector<int>{127, 127, 127}));  // 0 + 255 x 50 / 100
  // Red is 20 / 2 + 127.5 = 137.5, cut to 137; blue is 2 / 2 + 127.5 = 128.5, cut to 128.
  EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<int>{137, 127, 128}));
  bitmap.ApplyDensity(250);  // taken as 100: unchanged
  EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<int>{137, 127, 128}));
  bitmap.ApplyDensity(-50);  // taken as 0: white, never wrapped round
  EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<int>{255, 255, 255}));
  BmpFile red;
  red.rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};  // bottom: red, green; top: blue, black
  Qvpf::CBitmap grey(Write(red.Encode()));
  ASSERT_TRUE(grey.Load());
  grey.MakeGrey();
  EXPECT_EQ(Pixel(grey, 0, 1), (std::vector<int>{76, 76, 76}));     // red: 0.3 x 255 = 76.5
  // The values fit weights of 0.6 for green, 153 exactly, and 0.1 for blue, 25.5 cut to 25.
  EXPECT_EQ(Pixel(grey, 1, 1), (std::vector<int>{153, 153, 153}));  // green
  EXPECT_EQ(Pixel(grey, 0, 0), (std::vector<int>{25, 25, 25}));     // blue
}

TEST_F(BitmapTest, LoadAnswersWhetherThePictureLoadedAndDrawsOnlyWithItsCopy) {
  BmpFile f;
  f.rows = TwoByTwoRows();
  const std::u16string file = Write(f.Encode());
  {
    // The drawing ends before the load: the picture loads, but there is no context for its copy.
    Qvpf::CBitmap bitmap(file);
    // The bitmap was made while this drawing ran, so it outlives the drawing it belongs to.
    graphics_.reset();
    EXPECT_TRUE(bitmap.Load());
    EXPECT_TRUE(bitmap.IsLoaded());
    EXPECT_FALSE(bitmap.GetDIB(nullptr, nullptr));
  }
  graphics_ = std::make_unique<Qvpf::CGraphics>(*dc_);
  {
    // A refused second drawing's bitmap loads nothing.
    HDC other = CreateCompatibleDC(nullptr);
    Qvpf::CPaintDC otherDc(other, &model_);
    {
      // graphics_ still holds the state, so this drawing is refused, and the bitmap made beside it
      // on this thread belongs to no running drawing.
      Qvpf::CGraphics intruder(otherDc);
      Qvpf::CBitmap bitmap(file);
      EXPECT_FALSE(bitmap.Load());
      EXPECT_FALSE(bitmap.GetDIB(nullptr, nullptr));
    }
    DeleteDC(other);
  }
  // With the refused drawing gone, objects on this thread join graphics_ again and the same file
  // loads with its copy.
  Qvpf::CBitmap bitmap(file);
  EXPECT_TRUE(bitmap.Load());
  EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<int>{7, 8, 9}));
}

}  // namespace
