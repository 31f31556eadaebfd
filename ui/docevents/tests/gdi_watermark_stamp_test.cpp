/*
 * Draws text and bitmap watermarks on a printer DC whose device is a recorder, then reads back
 * what reached that device. Some tests call CGdiStampDrawer directly with a page size, a position
 * and drawing values. Others go through CGdiWatermarkStamp, which collects the same things from a
 * scripted model and a DEVMODE. The recorder keeps its calls, placements and texts in the global
 * g_seen, so a test that draws more than once has to reset it in between. An answer of true means
 * that the page counts as stamped, which includes having nothing to stamp, while false means that
 * a setting, a size or the device stood in the way.
 */
#include "ui/docevents/gdi_watermark_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/gdi_stamp_drawer.h"
#include "ui/docevents/tests/recording_printer.h"

namespace {

using Qvpf::BorderType;
using Qvpf::CGdiStampDrawer;
using Qvpf::PageStampInfo;
using namespace Qvpf::test;

// The scripted model with what the stamping reads beyond current options: DEVMODE-stored options,
// the papers' imageable areas (four values) and the watermark's LOGFONTW.
class StampModel : public CScriptedModelMgr {
 public:
  std::map<std::string, std::string> devmodeOptions;
  std::map<std::string, std::vector<std::string>> imageableAreas;
  std::optional<LOGFONTW> logfont;

  // The answer points into devmodeOptions, so it holds only until that map changes. A feature that
  // is not listed fails, while one listed with an empty value succeeds; the tests use both cases.
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR feature, LPCSTR* option) override {
    auto it = devmodeOptions.find(feature ? feature : "");
    if (it == devmodeOptions.end() || !option) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    auto it = imageableAreas.find(option);
    if (feature != "PaperSize" || attribute != "ImageableArea" || it == imageableAreas.end()) return E_FAIL;
    // Appends to the caller's vector and does not clear it first.
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    // The size must be exactly that of a LOGFONTW, so a caller with a different structure gets a
    // failure instead of a partial copy.
    if (feature != "wmLogfont" || !logfont || size != sizeof *logfont) return E_FAIL;
    std::memcpy(buffer, &*logfont, sizeof *logfont);
    return S_OK;
  }
};

// Puts the recording device behind a real DC and holds the font and the model that the tests below
// share.
class StampDrawingTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The recorder must be in place before CreateDCW, or the DC would be made on the ordinary
    // device. The previous maker is kept for TearDown.
    coreMaker_ = qv::gdi::SetPrinterDeviceMaker(&MakeRecording);
    // g_seen outlives a single test, so what an earlier one recorded is dropped here.
    g_seen = Seen{};
    dc_ = CreateDCW(u"WINSPOOL", u"Recorder", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    // A negative height asks for the character height in device units, not for the height of the
    // whole cell.
    font_.lfHeight = -200;
    font_.lfWeight = 400;
    std::u16string face = u"DejaVu Sans";
    // copy writes no terminating zero; the name ends properly because font_ starts zeroed and the
    // name is shorter than the array.
    face.copy(font_.lfFaceName, face.size());
  }
  void TearDown() override {
    // The DC goes first, while the maker that built its device is still installed. The check
    // covers a SetUp that failed to create it.
    if (dc_) DeleteDC(dc_);
    qv::gdi::SetPrinterDeviceMaker(coreMaker_);
    MachineTest::TearDown();
  }
  // The measured box of `text` in the test font.
  std::pair<int, int> Measure(const std::u16string& text) {
    // Asks the same DC that the drawing uses, so the tile counts the tests work out rest on the
    // size the drawer will meet. DT_CALCRECT only measures and draws nothing.
    HFONT font = CreateFontIndirectW(&font_);
    HGDIOBJ old = SelectObject(dc_, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOCLIP);
    // The old font is selected again before the deletion, because a font must not be deleted while
    // a DC has it selected.
    SelectObject(dc_, old);
    DeleteObject(font);
    return {r.right - r.left, r.bottom - r.top};
  }
  qv::gdi::PrinterDeviceMaker coreMaker_ = nullptr;
  HDC dc_ = nullptr;
  LOGFONTW font_{};
  StampModel model_;
};

TEST_F(StampDrawingTest, RepeatedTextIsDrawnOnceAPlacementWithItsShiftFromTheFirst) {
  const auto [w, h] = Measure(u"DRAFT");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(drawer.DrawTextWatermark(dc_, Page(4960, 7016), Qvpf::kRepeatOverPage, font_, u"DRAFT", 0x0000FF,
                                       BorderType::kNone, false));
  // Rounded up, so that a partly visible last column counts too: an item 500 wide would need (4960
  // + 499) / 500 = 10 columns.
  const long columns = (4960 + w - 1) / w;
  const long rows = (7016 + h - 1) / h;
  const auto placements = Placements();
  ASSERT_EQ(placements.size(), static_cast<std::size_t>(columns * rows));
  // Text is laid row by row: the second item is one width to the right, and the one after a full
  // row is back at the left edge, one height down.
  EXPECT_EQ(placements.front(), std::make_pair(0L, 0L));
  EXPECT_EQ(placements[1], std::make_pair(static_cast<long>(w), 0L));
  EXPECT_EQ(placements[columns], std::make_pair(0L, static_cast<long>(h)));
  EXPECT_EQ(CountCalls("DrvTextOut"), placements.size());
}

TEST_F(StampDrawingTest, RepeatedTextBeyondTheTileBoundDrawsNothingAndFails) {
  const auto [w, h] = Measure(u"DRAFT");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  CGdiStampDrawer drawer(&model_, nullptr, false);
  // A renderer's page record 300 pages wide and high: 90000 items, past the 65536 a page may take.
  EXPECT_FALSE(drawer.DrawTextWatermark(dc_, Page(300.0f * w, 300.0f * h), Qvpf::kRepeatOverPage, font_, u"DRAFT",
                                        0, BorderType::kNone, false));
  // The count is tested before the first item goes out, so a refusal leaves no half-covered page.
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(CountCalls("DrvTextOut"), 0u);
  // At the bound it still draws: 256 by 256 items.
  g_seen = Seen{};
  EXPECT_TRUE(drawer.DrawTextWatermark(dc_, Page(256.0f * w, 256.0f * h), Qvpf::kRepeatOverPage, font_, u"DRAFT",
                                       0, BorderType::kNone, false));
  EXPECT_EQ(Placements().size(), 65536u);
}

TEST_F(StampDrawingTest, PlacedTextWithABorderSendsNoPlacementAndDrawsItsShape) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  // 0x202 is the centre. Text placed once is drawn straight at its position, so no placement is
  // sent; the circle shows up as at least one stroke.
  ASSERT_TRUE(drawer.DrawTextWatermark(dc_, Page(4960, 7016), 0x202, font_, u"DRAFT", 0, BorderType::kCircle, true));
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(CountCalls("DrvTextOut"), 1u);
  EXPECT_GE(CountCalls("DrvStroke"), 1u);
}

TEST_F(StampDrawingTest, EmptyTextPlacesNothingAndBadPagesFail) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  // Empty text is a success with nothing to draw, unlike the page sizes below, which are failures.
  EXPECT_TRUE(
      drawer.DrawTextWatermark(dc_, Page(4960, 7016), Qvpf::kRepeatOverPage, font_, u"", 0, BorderType::kNone, false));
  EXPECT_TRUE(Placements().empty());
  // The three values stand for a size that is no number, one without end and one of nothing. They
  // are tried as the width of repeated text and as the height of placed text, so both paths must
  // check the page.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f}) {
    // A page without a size is no place to draw: a failure, not a stamped page.
    EXPECT_FALSE(drawer.DrawTextWatermark(dc_, Page(bad, 7016), Qvpf::kRepeatOverPage, font_, u"X", 0,
                                          BorderType::kNone, false));
    EXPECT_FALSE(drawer.DrawTextWatermark(dc_, Page(4960, bad), 0x203, font_, u"X", 0, BorderType::kNone, false));
  }
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(CountCalls("DrvTextOut"), 0u);
}

// Adds a bitmap file on the machine's drive, written afresh for a test with the dimensions,
// resolution and format it asks for.
class BitmapStampTest : public StampDrawingTest {
 protected:
  // A 300 x 300 24-bit file at 11811 pixels per metre unless told otherwise; RLE data is the end of bitmap.
  std::u16string WriteBitmap(std::int32_t width = 300, std::int32_t height = 300, std::int32_t pelsPerMetre = 11811,
                             std::uint16_t bitCount = 24, std::uint32_t compression = 0) {
    // Up to 8 bits the file needs a full palette, because the entry count written below is 0: 256
    // entries for 8 bits, which puts the pixels at 54 + 1024 = 1078.
    const std::uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    const std::uint32_t bitsOffset = 54 + 4 * colours;
    // Rows are padded to 4 bytes: (24 * 300 + 31) / 32 * 4 = 900, so the default file has 270000
    // bytes of pixels.
    const std::uint32_t stride = (bitCount * static_cast<std::uint32_t>(width) + 31) / 32 * 4;
    const std::uint32_t imageSize = compression == 0 ? stride * static_cast<std::uint32_t>(height) : 2;
    // Palette and pixels alike become a middle grey, so the content differs from blank paper.
    std::vector<BYTE> file(bitsOffset + imageSize, 0x80);
    qv::StoreLE<std::uint16_t>(file.data(), 0x4D42);
    qv::StoreLE<std::uint32_t>(file.data() + 10, bitsOffset);
    BYTE* h = file.data() + 14;
    qv::StoreLE<std::uint32_t>(h, 40);
    qv::StoreLE<std::int32_t>(h + 4, width);
    qv::StoreLE<std::int32_t>(h + 8, height);
    qv::StoreLE<std::uint16_t>(h + 12, 1);
    qv::StoreLE<std::uint16_t>(h + 14, bitCount);
    qv::StoreLE<std::uint32_t>(h + 16, compression);
    // Uncompressed files leave the size to be computed; for RLE it has to be declared, as it
    // cannot be told from the dimensions.
    qv::StoreLE<std::uint32_t>(h + 20, compression == 0 ? 0 : imageSize);
    qv::StoreLE<std::int32_t>(h + 24, pelsPerMetre);
    qv::StoreLE<std::int32_t>(h + 28, pelsPerMetre);
    // These zeros have to be stored, because the whole file was filled with 0x80 and the palette
    // entry count would otherwise be a huge number.
    qv::StoreLE<std::uint32_t>(h + 32, 0);
    qv::StoreLE<std::uint32_t>(h + 36, 0);
    if (compression != 0) {
      // An escape byte of 0 followed by 1 ends an RLE bitmap, so these two bytes are a complete,
      // empty picture.
      file[bitsOffset] = 0;  // end of bitmap
      file[bitsOffset + 1] = 1;
    }
    std::ofstream(machine().DriveC() / "logo.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return u"C:\\logo.bmp";
  }
};

// 11811 pixels per metre is 300 to the inch, so 300 pixels cover one inch and need 600 device
// pixels at 600 dpi and scale 100.
TEST_F(BitmapStampTest, ThreeHundredDpiFileAtSixHundredIsSixHundredPixelsAndTransparencyAnds) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(
      drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, WriteBitmap(), true, 100, true, false, 100));
  ASSERT_EQ(CountCalls("DrvStretchBlt"), 1u) << testing::PrintToString(g_seen.calls);
  std::string stretch;
  for (const std::string& call : g_seen.calls)
    if (call.rfind("DrvStretchBlt", 0) == 0) stretch = call;
  EXPECT_NE(stretch.find("0,0,600,600"), std::string::npos) << stretch;
  // 0x88 is the operation code that ANDs source and destination, so the white of the bitmap leaves
  // the page as it was.
  EXPECT_NE(stretch.find("0x8888"), std::string::npos) << stretch;
}

TEST_F(BitmapStampTest, RepeatedBitmapStopsAtARefusedPlacement) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(drawer.DrawBitmapWatermark(dc_, Page(1200, 1000), 600, Qvpf::kRepeatOverPage, WriteBitmap(), false, 100,
                                         false, false, 100));
  // 1200 / 600 gives two columns, and 1000 / 600 rounds up to two rows. Bitmaps go down a column
  // before moving right, whereas repeated text runs along the rows.
  const std::vector<std::pair<long, long>> expected = {{0, 0}, {0, 600}, {600, 0}, {600, 600}};
  EXPECT_EQ(Placements(), expected);
  g_seen = Seen{};
  // The recorder now refuses the placement. The shift is sent before the tile is drawn, so the
  // refusal stops the loop after one placement and no picture lands in the wrong place.
  g_seen.placementAnswer = 0;
  EXPECT_FALSE(drawer.DrawBitmapWatermark(dc_, Page(1200, 1000), 600, Qvpf::kRepeatOverPage, WriteBitmap(), false, 100,
                                          false, false, 100));
  EXPECT_EQ(Placements().size(), 1u);
  EXPECT_EQ(CountCalls("DrvStretchBlt"), 0u);
}

TEST_F(BitmapStampTest, TinyTilesPageWithoutSizeAndRefusedBitmapsAreFailures) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  // 2 x 2 pixels at 3780 per metre, scale 10, 600 dpi: 1 x 1 device pixel, 34.8 million tiles on this page.
  EXPECT_FALSE(drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, Qvpf::kRepeatOverPage, WriteBitmap(2, 2, 3780),
                                          false, 10, false, false, 100));
  EXPECT_TRUE(Placements().empty());
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f})
    EXPECT_FALSE(
        drawer.DrawBitmapWatermark(dc_, Page(bad, 7016), 600, 0x101, WriteBitmap(), false, 100, true, false, 100));
  // The DC draws no RLE bitmap: placed once or tiled, the refused blit is no stamped page.
  const std::u16string rle = WriteBitmap(300, 300, 11811, 8, 1);
  EXPECT_FALSE(drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, rle, false, 100, true, false, 100));
  EXPECT_FALSE(drawer.DrawBitmapWatermark(dc_, Page(1200, 1000), 600, Qvpf::kRepeatOverPage, rle, false, 100, false,
                                          false, 100));
  // The bitmap placed once sends no placement, so this single one comes from the tiled call, which
  // stopped when its first tile was refused.
  EXPECT_EQ(Placements().size(), 1u);
  EXPECT_EQ(CountCalls("DrvStretchBlt") + CountCalls("DrvBitBlt"), 0u);
}

TEST_F(BitmapStampTest, NoFileOrNoSizeDrawsNothingAndCountsAsDone) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  // A missing file counts as done, in contrast to the RLE file above, which is there but cannot be
  // drawn. A scale of 0 is treated in the same way as the missing file.
  EXPECT_TRUE(
      drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, u"C:\\none.bmp", false, 100, true, false, 100));
  EXPECT_TRUE(drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, WriteBitmap(), false, 0, true, false, 100));
  EXPECT_EQ(CountCalls("DrvStretchBlt") + CountCalls("DrvBitBlt"), 0u);
}

TEST_F(BitmapStampTest, PageStampOfABitmapNeedsItsSettingsAndTakesTheRasterOperationFromTheOptions) {
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // A positive print quality is the resolution in dots per inch.
  devmode.dmPrintQuality = 600;
  const std::u16string path = WriteBitmap();
  // The complete set for a bitmap watermark. The cases below change one entry at a time.
  const std::map<std::string, std::string> settings = {{"wmType", "Bitmap"},
                                                       {"wmText", ""},
                                                       {"wmBitmap", std::string(path.begin(), path.end())},
                                                       {"wmColor", "0"},
                                                       {"wmAngle", "0"},
                                                       {"wmScale", "100"},
                                                       {"wmDensity", "100"},
                                                       {"wmPosition", "LeftTop"},
                                                       {"wmHorizontal", "0"},
                                                       {"wmVertical", "0"},
                                                       {"wmBorder", "Off"},
                                                       {"wmRepeatOnWholePage", "Off"},
                                                       {"WatermarkOptions", "Transparency"}};
  model_.logfont = font_;
  // Starts again from the full settings on every call, so a change never carries over to the next
  // case. The value "-" removes a feature, which the model then fails to read, while an empty
  // string is a value that can be read.
  auto stamp = [&](std::map<std::string, std::string> changes, std::string colorMode = "Mono") {
    g_seen = Seen{};
    model_.current = settings;
    for (const auto& [feature, option] : changes) {
      if (option == "-") model_.current.erase(feature);
      else model_.current[feature] = option;
    }
    model_.devmodeOptions.clear();
    if (colorMode != "-") model_.devmodeOptions["ColorMode"] = colorMode;
    return Qvpf::CGdiWatermarkStamp(&model_, &devmode, dc_).DrawOnPage(Page(4960, 7016));
  };
  // Gives the first stretch call, or an empty string when no bitmap was drawn.
  auto stretch = [] {
    for (const std::string& call : g_seen.calls)
      if (call.rfind("DrvStretchBlt", 0) == 0) return call;
    return std::string();
  };
  ASSERT_TRUE(stamp({}));
  EXPECT_NE(stretch().find("0,0,600,600"), std::string::npos) << stretch();
  EXPECT_NE(stretch().find("0x8888"), std::string::npos) << "transparency ANDs: " << stretch();
  ASSERT_TRUE(stamp({{"WatermarkOptions", "None"}}));
  EXPECT_NE(stretch(), "");
  EXPECT_EQ(stretch().find("0x8888"), std::string::npos) << "else it copies: " << stretch();

  EXPECT_TRUE(stamp({{"wmBitmap", ""}})) << "no bitmap chosen is a page stamped";
  EXPECT_EQ(stretch(), "");
  // One of these belongs to the watermark's own settings and the other to the way it is printed;
  // missing either, the page fails before anything is drawn.
  for (const char* unreadable : {"wmScale", "WatermarkOptions"}) {
    EXPECT_FALSE(stamp({{unreadable, "-"}})) << unreadable;
    EXPECT_EQ(stretch(), "") << unreadable;
  }
  // The colour mode is read from the DEVMODE's options. Missing and empty are both refusals, so
  // neither is taken for a default mode.
  for (const char* colorMode : {"-", ""}) {
    EXPECT_FALSE(stamp({}, colorMode)) << "colour mode '" << colorMode << "'";
    EXPECT_EQ(stretch(), "");
  }
}

}  // namespace

namespace {

TEST_F(StampDrawingTest, PageStampNeedsAResolutionAndAReadableRecord) {
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Negative qualities are GDI's device-independent grades and give no dots per inch. The page
  // then goes through unstamped and counts as done.
  devmode.dmPrintQuality = -4;  // DMRES_HIGH: no resolution
  EXPECT_TRUE(Qvpf::CGdiWatermarkStamp(&model_, &devmode, dc_).DrawOnPage(Page(4960, 7016)));
  devmode.dmPrintQuality = 600;
  // With a resolution the watermark's settings are needed, and the model has none, so the same
  // call turns into a failure.
  EXPECT_FALSE(Qvpf::CGdiWatermarkStamp(&model_, &devmode, dc_).DrawOnPage(Page(4960, 7016))) << "no record";
  EXPECT_TRUE(g_seen.escapes.empty());
  // Neither of the two answers may leave anything on the device.
  EXPECT_EQ(CountCalls("Drv"), 0u);
}

// One row of the offset table: what the DEVMODE, the paper and the watermark settings say, and the
// shift in device pixels that must come out.
struct OffsetCase {
  const char* name;
  bool headerFooter;
  std::map<std::string, std::string> devmode;
  std::vector<std::string> area;
  std::map<std::string, std::string> settings;
  double dx;
  double dy;
};

TEST_F(StampDrawingTest, OffsetsScaleTenthsOfAMillimetreByTheImageableAreaAndTheTurnedPage) {
  // The model's A4 answer: bottom, top, right, left of the imageable area in micrometres; extents
  // right less left (2000 tenths) and bottom less top (2870).
  const std::vector<std::string> a4 = {"292000", "5000", "205000", "5000"};
  const std::map<std::string, std::string> portrait = {{"PaperSize", "A4"}, {"Orientation", "Portrait"}};
  const std::map<std::string, std::string> landscape = {{"PaperSize", "A4"}, {"Orientation", "Landscape"}};
  const std::map<std::string, std::string> shift = {{"wmHorizontal", "100"}, {"wmVertical", "-200"}};
  // Portrait gives 100 * 4960 / 2000 = 248 across and 7016 * -200 / 2870, about -488.9, down. In
  // landscape the divisors change places, giving about 172.8 and -701.6. In the rows after these
  // two one input is missing, malformed or not wanted, and both shifts fall to 0 together, even
  // when only the vertical offset is absent.
  const OffsetCase cases[] = {
      {"portrait", false, portrait, a4, shift, 100.0 * 4960 / 2000, 7016 * -200.0 / 2870},
      {"landscape exchanges the extents", false, landscape, a4, shift, 100.0 * 4960 / 2870, 7016 * -200.0 / 2000},
      {"header and footer", true, portrait, a4, shift, 0, 0},
      {"no paper in the DEVMODE", false, {{"Orientation", "Portrait"}}, a4, shift, 0, 0},
      {"empty paper", false, {{"PaperSize", ""}, {"Orientation", "Portrait"}}, a4, shift, 0, 0},
      {"no imageable area", false, portrait, {}, shift, 0, 0},
      {"short imageable area", false, portrait, {"297000", "4200", "210000"}, shift, 0, 0},
      {"area not a number", false, portrait, {"297000", "4200", "wide", "5000"}, shift, 0, 0},
      {"area without width", false, portrait, {"292000", "5000", "5000", "5000"}, shift, 0, 0},
      {"area upside down", false, portrait, {"5000", "292000", "205000", "5000"}, shift, 0, 0},
      {"no orientation", false, {{"PaperSize", "A4"}}, a4, shift, 0, 0},
      {"no vertical offset", false, portrait, a4, {{"wmHorizontal", "100"}}, 0, 0},
  };
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    StampModel model;
    model.devmodeOptions = c.devmode;
    // An empty list leaves the paper without an entry, so the lookup itself fails. The short list
    // is a different case, where the lookup succeeds with too few values.
    if (!c.area.empty()) model.imageableAreas["A4"] = c.area;
    model.current = c.settings;
    const Qvpf::StampOffsets offsets = CGdiStampDrawer(&model, &devmode, c.headerFooter).GetOffsets(4960, 7016);
    // The tolerance allows for rounding, since the drawer may multiply and divide in another order
    // than the table.
    EXPECT_NEAR(offsets.dx, c.dx, 1e-9);
    EXPECT_NEAR(offsets.dy, c.dy, 1e-9);
  }
}

// The page stamp over a scripted text watermark: 36-point red "DRAFT" at density 50, centred.
class PageStampTest : public StampDrawingTest {
 protected:
  void SetUp() override {
    StampDrawingTest::SetUp();
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmPrintQuality = 600;
    // A complete text watermark; the tests change single entries of it and call Stamp again.
    model_.current = {{"wmType", "Text"},          {"wmText", "DRAFT"},      {"wmBitmap", ""},
                      {"wmColor", "255"},          {"wmAngle", "0"},         {"wmScale", "100"},
                      {"wmDensity", "50"},         {"wmPosition", "Center"}, {"wmHorizontal", "0"},
                      {"wmVertical", "0"},         {"wmBorder", "Off"},      {"wmRepeatOnWholePage", "Off"},
                      {"WatermarkOptions", "None"}};
    LOGFONTW font = font_;
    // Here the height is in points, while the base class's font is in device units. The change is
    // made on a copy, so font_ stays as it was.
    font.lfHeight = 36;
    model_.logfont = font;
  }
  // Clears the record first, so that counts and texts belong to this one page. Changes made to
  // model_ stay in force for later calls.
  bool Stamp() {
    g_seen = Seen{};
    return Qvpf::CGdiWatermarkStamp(&model_, &devmode_, dc_).DrawOnPage(Page(4960, 7016));
  }
  DEVMODEW devmode_{};
};

TEST_F(PageStampTest, TextIsLightenedByTheDensityScaledToTheResolutionAndTurnedByTheAngle) {
  ASSERT_TRUE(Stamp());
  // front() and back() below need a recorded text, so its presence is asserted first.
  ASSERT_EQ(g_seen.texts.size(), 1u);
  // Red at density 50: green and blue go halfway to white (the device takes red in the high byte).
  EXPECT_EQ(g_seen.texts[0].color, 0xFF7F7Fu);
  // Five glyphs for the five letters, and 36 points at 600 dpi are 36 * 600 / 72 = 300 device
  // units.
  EXPECT_EQ(CountCalls("DrvTextOut glyphs=5 font=truetype:DejaVu Sans:300"), 1u)
      << testing::PrintToString(g_seen.calls);
  EXPECT_TRUE(Placements().empty()) << "placed once, on the sheet itself";
  // The step from the first glyph to the last shows which way the line runs, wherever on the page
  // it was placed.
  auto direction = [](const DrawnText& text) {
    const POINTL first = text.glyphs.front();
    const POINTL last = text.glyphs.back();
    return std::make_pair(last.x - first.x, last.y - first.y);
  };
  const auto [across, down] = direction(g_seen.texts[0]);
  EXPECT_GT(across, 0);
  EXPECT_EQ(down, 0);

  model_.current["wmAngle"] = "90";
  ASSERT_TRUE(Stamp());
  ASSERT_EQ(g_seen.texts.size(), 1u);
  const auto [turnedAcross, turnedDown] = direction(g_seen.texts[0]);
  EXPECT_EQ(turnedAcross, 0);
  // Device y grows downwards, so a negative step leads towards the top of the sheet.
  EXPECT_LT(turnedDown, 0) << "a quarter turn runs up the page";
}

TEST_F(PageStampTest, TextNeedsItsOptionsAndTakesBorderAndRepeatFromTheSettings) {
  // Without this option the stamp must fail before it reaches the device. It is put back
  // afterwards because model_ is shared by the calls that follow.
  model_.current.erase("WatermarkOptions");
  EXPECT_FALSE(Stamp());
  EXPECT_EQ(CountCalls("Drv"), 0u);
  model_.current["WatermarkOptions"] = "None";

  ASSERT_TRUE(Stamp());
  EXPECT_EQ(CountCalls("DrvStroke"), 0u) << "no border";
  // The run without a border above sets the baseline of no strokes, so the ones counted here come
  // from the border.
  for (const char* border : {"Circle", "Square"}) {
    model_.current["wmBorder"] = border;
    ASSERT_TRUE(Stamp());
    EXPECT_GE(CountCalls("DrvStroke"), 1u) << border;
  }

  // The position is still "Center" and the border still "Square", yet the first item lands at 0,
  // 0: repeating takes the place of the chosen position.
  model_.current["wmRepeatOnWholePage"] = "On";
  ASSERT_TRUE(Stamp());
  const auto placements = Placements();
  ASSERT_GT(placements.size(), 1u);
  EXPECT_EQ(placements.front(), std::make_pair(0L, 0L));
  // One text for each placement, so no shift is sent without its drawing.
  EXPECT_EQ(g_seen.texts.size(), placements.size());
}

TEST(WatermarkPositionTest, NamesOutsideTheNineRepeat) {
  EXPECT_EQ(Qvpf::WatermarkPositionCode("Center"), 0x202);
  EXPECT_EQ(Qvpf::WatermarkPositionCode("RightBottom"), 0x303);
  // A name that is not known does not fail; the watermark is repeated over the page instead.
  EXPECT_EQ(Qvpf::WatermarkPositionCode("Middle"), Qvpf::kRepeatOverPage);
}

}  // namespace
