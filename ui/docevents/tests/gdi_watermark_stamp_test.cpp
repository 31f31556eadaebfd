#include "ui/docevents/gdi_watermark_stamp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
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

class StampDrawingTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    coreMaker_ = qv::gdi::SetPrinterDeviceMaker(&MakeRecording);
    g_seen = Seen{};
    dc_ = CreateDCW(u"WINSPOOL", u"Recorder", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    font_.lfHeight = -200;
    font_.lfWeight = 400;
    std::u16string face = u"DejaVu Sans";
    face.copy(font_.lfFaceName, face.size());
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    qv::gdi::SetPrinterDeviceMaker(coreMaker_);
    MachineTest::TearDown();
  }
  // The measured box of `text` in the test font.
  std::pair<int, int> Measure(const std::u16string& text) {
    HFONT font = CreateFontIndirectW(&font_);
    HGDIOBJ old = SelectObject(dc_, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOCLIP);
    SelectObject(dc_, old);
    DeleteObject(font);
    return {r.right - r.left, r.bottom - r.top};
  }
  qv::gdi::PrinterDeviceMaker coreMaker_ = nullptr;
  HDC dc_ = nullptr;
  LOGFONTW font_{};
  Qvpf::test::CScriptedModelMgr model_;
};

TEST_F(StampDrawingTest, RepeatedTextIsDrawnOnceAPlacementWithItsShiftFromTheFirst) {
  const auto [w, h] = Measure(u"DRAFT");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(drawer.DrawTextWatermark(dc_, Page(4960, 7016), Qvpf::kRepeatOverPage, font_, u"DRAFT", 0x0000FF,
                                       BorderType::kNone, false));
  const long columns = (4960 + w - 1) / w;
  const long rows = (7016 + h - 1) / h;
  const auto placements = Placements();
  ASSERT_EQ(placements.size(), static_cast<std::size_t>(columns * rows));
  EXPECT_EQ(placements.front(), std::make_pair(0L, 0L));
  EXPECT_EQ(placements[1], std::make_pair(static_cast<long>(w), 0L));
  EXPECT_EQ(placements[columns], std::make_pair(0L, static_cast<long>(h)));
  EXPECT_EQ(CountCalls("DrvTextOut"), placements.size());
}

TEST_F(StampDrawingTest, PlacedTextWithABorderSendsNoPlacementAndDrawsItsShape) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(drawer.DrawTextWatermark(dc_, Page(4960, 7016), 0x202, font_, u"DRAFT", 0, BorderType::kCircle, true));
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(CountCalls("DrvTextOut"), 1u);
  EXPECT_GE(CountCalls("DrvStroke"), 1u);
}

TEST_F(StampDrawingTest, EmptyTextAndBadPagesPlaceNothing) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  EXPECT_TRUE(
      drawer.DrawTextWatermark(dc_, Page(4960, 7016), Qvpf::kRepeatOverPage, font_, u"", 0, BorderType::kNone, false));
  EXPECT_TRUE(Placements().empty());
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f}) {
    EXPECT_TRUE(drawer.DrawTextWatermark(dc_, Page(bad, 7016), Qvpf::kRepeatOverPage, font_, u"X", 0, BorderType::kNone,
                                         false));
  }
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(CountCalls("DrvTextOut"), 0u);
}

class BitmapStampTest : public StampDrawingTest {
 protected:
  // A 300 x 300 24-bit file at 11811 pixels per metre.
  std::u16string WriteBitmap() {
    const std::uint32_t stride = 900;
    std::vector<BYTE> file(54 + stride * 300, 0x80);
    qv::StoreLE<std::uint16_t>(file.data(), 0x4D42);
    qv::StoreLE<std::uint32_t>(file.data() + 10, 54);
    BYTE* h = file.data() + 14;
    qv::StoreLE<std::uint32_t>(h, 40);
    qv::StoreLE<std::int32_t>(h + 4, 300);
    qv::StoreLE<std::int32_t>(h + 8, 300);
    qv::StoreLE<std::uint16_t>(h + 12, 1);
    qv::StoreLE<std::uint16_t>(h + 14, 24);
    qv::StoreLE<std::uint32_t>(h + 16, 0);
    qv::StoreLE<std::uint32_t>(h + 20, 0);
    qv::StoreLE<std::int32_t>(h + 24, 11811);
    qv::StoreLE<std::int32_t>(h + 28, 11811);
    qv::StoreLE<std::uint32_t>(h + 32, 0);
    qv::StoreLE<std::uint32_t>(h + 36, 0);
    std::ofstream(machine().DriveC() / "logo.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return u"C:\\logo.bmp";
  }
};

TEST_F(BitmapStampTest, ThreeHundredDpiFileAtSixHundredIsSixHundredPixelsAndTransparencyAnds) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(
      drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, WriteBitmap(), true, 100, true, false, 100));
  ASSERT_EQ(CountCalls("DrvStretchBlt"), 1u) << testing::PrintToString(g_seen.calls);
  std::string stretch;
  for (const std::string& call : g_seen.calls)
    if (call.rfind("DrvStretchBlt", 0) == 0) stretch = call;
  EXPECT_NE(stretch.find("0,0,600,600"), std::string::npos) << stretch;
  EXPECT_NE(stretch.find("0x8888"), std::string::npos) << stretch;
}

TEST_F(BitmapStampTest, RepeatedBitmapStopsAtARefusedPlacement) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  ASSERT_TRUE(drawer.DrawBitmapWatermark(dc_, Page(1200, 1000), 600, Qvpf::kRepeatOverPage, WriteBitmap(), false, 100,
                                         false, false, 100));
  const std::vector<std::pair<long, long>> expected = {{0, 0}, {0, 600}, {600, 0}, {600, 600}};
  EXPECT_EQ(Placements(), expected);
  g_seen = Seen{};
  g_seen.placementAnswer = 0;
  EXPECT_FALSE(drawer.DrawBitmapWatermark(dc_, Page(1200, 1000), 600, Qvpf::kRepeatOverPage, WriteBitmap(), false, 100,
                                          false, false, 100));
  EXPECT_EQ(Placements().size(), 1u);
  EXPECT_EQ(CountCalls("DrvStretchBlt"), 0u);
}

TEST_F(BitmapStampTest, NoFileOrNoSizeDrawsNothingAndCountsAsDone) {
  CGdiStampDrawer drawer(&model_, nullptr, false);
  EXPECT_TRUE(
      drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, u"C:\\none.bmp", false, 100, true, false, 100));
  EXPECT_TRUE(drawer.DrawBitmapWatermark(dc_, Page(4960, 7016), 600, 0x101, WriteBitmap(), false, 0, true, false, 100));
  EXPECT_EQ(CountCalls("DrvStretchBlt") + CountCalls("DrvBitBlt"), 0u);
}

}  // namespace

namespace {

TEST_F(StampDrawingTest, PageStampNeedsAResolutionAndAReadableRecord) {
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = -4;  // DMRES_HIGH: no resolution
  EXPECT_TRUE(Qvpf::CGdiWatermarkStamp(&model_, &devmode, dc_).DrawOnPage(Page(4960, 7016)));
  devmode.dmPrintQuality = 600;
  EXPECT_FALSE(Qvpf::CGdiWatermarkStamp(&model_, &devmode, dc_).DrawOnPage(Page(4960, 7016))) << "no record";
  EXPECT_TRUE(g_seen.escapes.empty());
  EXPECT_EQ(CountCalls("Drv"), 0u);
}

TEST(WatermarkPositionTest, NamesOutsideTheNineRepeat) {
  EXPECT_EQ(Qvpf::WatermarkPositionCode("Center"), 0x202);
  EXPECT_EQ(Qvpf::WatermarkPositionCode("RightBottom"), 0x303);
  EXPECT_EQ(Qvpf::WatermarkPositionCode("Middle"), Qvpf::kRepeatOverPage);
}

}  // namespace
