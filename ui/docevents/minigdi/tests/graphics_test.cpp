/*
 * Drives CGraphics over print contexts that write into a spooler and paint contexts that draw on a
 * window or memory DC, then checks the spooler's bytes, the recorded points or the pixels.
 * PdlModel picks the page language, and the fixture supplies the memory DC and a devmode of 600
 * dpi. Tests declare model, spooler, context and drawing in that order, so the drawing ends before
 * what it uses. The graphics state is shared by the whole process, so a CGraphics still alive in a
 * test decides what a second one, or an object on another thread, can do.
 */
#include "ui/docevents/minigdi/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/window.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/gdi_info.h"
#include "ui/docevents/minigdi/gdi_object.h"
#include "ui/docevents/minigdi/path.h"
#include "ui/docevents/minigdi/xdriver_disp.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

using Qvpf::CGraphics;
using Qvpf::CPrintDC;

// A model whose only answer is the page-description language.
class PdlModel : public Qvpf::CDeviceModelMgr {
 public:
  explicit PdlModel(std::string pdl) : pdl_(std::move(pdl)) {}
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    // An empty language fails like an unknown feature and leaves `option` untouched, which stands
    // for a model that cannot tell its language.
    if (feature != "PDLKind" || pdl_.empty()) return E_FAIL;
    option = pdl_;
    return S_OK;
  }

 private:
  std::string pdl_;
};

class GraphicsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    qv::test::MachineTest::SetUp();
    memory_ = CreateCompatibleDC(nullptr);
    devmode_.dmPrintQuality = 600;
  }
  // Runs after the test body, whose local contexts and drawings over memory_ are gone by then.
  void TearDown() override {
    DeleteDC(memory_);
    qv::test::MachineTest::TearDown();
  }
  // A print context over the memory DC writing into `spooler`.
  std::unique_ptr<CPrintDC> PrintDc(PdlModel& model, Qvpf::CXSpooler& spooler) {
    // Model, devmode and spooler are passed by address: the caller keeps them alive as long as the
    // context, and a test that varies the print quality sets it before calling this.
    auto dc = std::make_unique<CPrintDC>(memory_, &model, &devmode_);
    dc->SetSpooler(&spooler);
    return dc;
  }
  // Fills a small red triangle; type 6 is a move-to, 2 a line-to and 3 a line-to that closes the
  // figure. It makes a path and a brush of its own, so it may only be called while a drawing is in
  // progress, or their constructors throw.
  static bool FillTriangle(CGraphics& g) {
    Qvpf::CPath path;
    path.AddPoint({0, 0}, 6);
    path.AddPoint({10, 0}, 2);
    path.AddPoint({5, 10}, 3);
    return g.FillPath(Qvpf::CSolidBrush(RGB(255, 0, 0)), path);
  }
  HDC memory_ = nullptr;
  DEVMODEW devmode_{};
};

TEST_F(GraphicsTest, DrawingObjectsExistOnlyWhileADrawingIsStarted) {
  auto make = [] { Qvpf::CSolidBrush brush(RGB(1, 2, 3)); };
  // A try block rather than EXPECT_THROW, because the message is compared too.
  try {
    make();
    FAIL() << "a brush was made before any drawing";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Mini-GDI module is not started!");
  }
  PdlModel model("PS");
  Qvpf::CXSpooler spooler;
  auto dc = PrintDc(model, spooler);
  {
    CGraphics graphics(*dc);
    EXPECT_NO_THROW(make());
    EXPECT_NO_THROW(Qvpf::CPath());
  }
  // The context still lives here; it is the end of the drawing that forbids new objects.
  EXPECT_THROW(make(), std::exception);
  EXPECT_THROW(Qvpf::CPath(), std::exception);
  EXPECT_THROW(Qvpf::CPen(0, 1), std::exception);
}

TEST_F(GraphicsTest, TheDriverFollowsThePageDescriptionLanguage) {
  const struct {
    const char* pdl;
    bool drawn;
    const char* start;
  } cases[] = {{"PS", true, "newpath\r\n0 0 moveto"}, {"PCL", true, "\xC0\x02\xF8\x03\x6A"},
               {"QNT", false, ""}, {"", false, ""}};
  for (const auto& c : cases) {
    PdlModel model(c.pdl);
    // The old text shows whether a driver took the spooler: with one it is gone, without one it
    // stays.
    Qvpf::CXSpooler spooler("left from before");
    auto dc = PrintDc(model, spooler);
    CGraphics graphics(*dc);
    EXPECT_EQ(graphics.HasDriver(), c.drawn) << c.pdl;
    EXPECT_EQ(FillTriangle(graphics), c.drawn) << c.pdl;
    if (c.drawn) {
      // The driver empties the spooler as it takes it.
      EXPECT_EQ(spooler.View().substr(0, std::string(c.start).size()), c.start) << c.pdl;
    } else {
      EXPECT_EQ(spooler.View(), "left from before") << c.pdl;
    }
  }
}

TEST_F(GraphicsTest, APrintQualityThatCountsNoDotsDrawsNothing) {
  // Negative values of dmPrintQuality name a quality level, from -1 for draft to -4 for high, and
  // 0 counts nothing, so none of them yields dots per inch.
  for (SHORT quality : {0, -1, -4}) {
    devmode_.dmPrintQuality = quality;
    PdlModel model("PS");
    Qvpf::CXSpooler spooler;
    auto dc = PrintDc(model, spooler);
    CGraphics graphics(*dc);
    int x = 0, y = 0;
    EXPECT_FALSE(graphics.GetResolution(&x, &y)) << quality;
    EXPECT_FALSE(FillTriangle(graphics)) << quality;
    EXPECT_EQ(spooler.Size(), 0u) << quality;
  }
  // The counterpart: a positive quality is taken as the resolution in both directions.
  devmode_.dmPrintQuality = 600;
  PdlModel model("PCL");
  Qvpf::CXSpooler spooler;
  auto dc = PrintDc(model, spooler);
  CGraphics graphics(*dc);
  int x = 0, y = 0;
  ASSERT_TRUE(graphics.GetResolution(&x, &y));
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, 600);
}

TEST_F(GraphicsTest, ASecondDrawingGetsNoDriverAndLeavesTheFirstOneRunning) {
  PdlModel model("PS");
  Qvpf::CXSpooler first, second, third;
  auto firstDc = PrintDc(model, first);
  auto secondDc = PrintDc(model, second);
  auto thirdDc = PrintDc(model, third);
  CGraphics graphics(*firstDc);
  {
    // Made on the thread that already holds the state and without a wait, so it is refused at
    // once.
    CGraphics intruder(*secondDc);
    EXPECT_FALSE(intruder.HasDriver());
    EXPECT_FALSE(FillTriangle(intruder));
  }
  // Starts as true, so that the check fails if the thread never gets as far as setting it.
  bool otherThreadDrew = true;
  std::thread([&] {
    CGraphics other(*thirdDc);
    // The result is kept in a variable and checked after join, when the thread can no longer be
    // writing it.
    otherThreadDrew = other.HasDriver() || FillTriangle(other);
  }).join();
  EXPECT_FALSE(otherThreadDrew);
  EXPECT_EQ(second.Size(), 0u);
  EXPECT_EQ(third.Size(), 0u);
  // The intruders' ends did not end this drawing.
  EXPECT_NO_THROW(Qvpf::CSolidBrush(RGB(0, 0, 0)));
  // Drawing still works after two refused drawings have come and gone, one on this thread and one
  // on another.
  EXPECT_TRUE(FillTriangle(graphics));
  EXPECT_GT(first.Size(), 0u);
}

TEST_F(GraphicsTest, TransformsCombineAfterTheCurrentOneAndZeroScalesAreRefused) {
  PdlModel model("PS");
  Qvpf::CXSpooler spooler;
  auto dc = PrintDc(model, spooler);
  CGraphics graphics(*dc);
  // Sends one point through the world transform. The vector is made anew for each call because
  // TransformPoints overwrites it.
  auto place = [&](POINT p) {
    std::vector<POINT> points{p};
    EXPECT_TRUE(graphics.TransformPoints(points));
    return std::make_pair(static_cast<int>(points[0].x), static_cast<int>(points[0].y));
  };
  ASSERT_TRUE(graphics.Translate(5, 0));
  ASSERT_TRUE(graphics.Scale(2, 3));
  EXPECT_EQ(place({10, 10}), std::make_pair(30, 30));  // translated first, then scaled
  const XFORM before = graphics.GetTransform();
  EXPECT_FALSE(graphics.Scale(0, 1));
  EXPECT_FALSE(graphics.Scale(1, 0));
  // Compares the six floats bit for bit, so even a partly applied step would show.
  EXPECT_EQ(std::memcmp(&before, &graphics.GetTransform(), sizeof before), 0);
  ASSERT_TRUE(graphics.ResetTransform());
  ASSERT_TRUE(graphics.Rotate(90));
  // A quarter turn takes the x axis to the y axis, which is clockwise where y runs downwards.
  EXPECT_EQ(place({10, 0}), std::make_pair(0, 10));
  ASSERT_TRUE(graphics.ScaleRaw(1, -1));
  // The flip applies after the turn: (10, 0) goes to (0, 10) and then to (0, -10). Applied first,
  // it would leave (0, 10).
  EXPECT_EQ(place({10, 0}), std::make_pair(0, -10));
  // The context's own transform is left as it was.
  XFORM own{};
  SetGraphicsMode(memory_, GM_ADVANCED);
  ASSERT_TRUE(GetWorldTransform(memory_, &own));
  // An identity transform gives 1 x 1000 + 1 = 1001; packing the two factors checks both at once.
  EXPECT_EQ(own.eM11 * 1000 + own.eM22, 1001.0f);
  EXPECT_EQ(own.eDx, 0.0f);
}

TEST_F(GraphicsTest, AReversedRectangleRunsBackFromAMoveToWithoutClosing) {
  PdlModel model("PS");
  Qvpf::CXSpooler spooler;
  auto dc = PrintDc(model, spooler);
  CGraphics graphics(*dc);
  Qvpf::CPath path;
  // GDI records a rectangle as four points of types 6, 2, 2 and 3, the last one closing the figure
  // instead of repeating the start.
  ASSERT_TRUE(path.AddRectangle({10, 20, 110, 220}));
  std::vector<Qvpf::XPathPoint> forward;
  path.GetPoints(forward);
  ASSERT_EQ(forward.size(), 4u);
  ASSERT_EQ(forward[0].type, 6);
  ASSERT_EQ(forward[3].type, 3);
  path.Reverse();
  std::vector<Qvpf::XPathPoint> back;
  path.GetPoints(back);
  ASSERT_EQ(back.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back[i].x, forward[3 - i].x);
    EXPECT_EQ(back[i].y, forward[3 - i].y);
    // The close is lost in the turn: the old last point is now the move-to, and the new last one
    // takes the plain line type before it.
    EXPECT_EQ(back[i].type, i == 0 ? 6 : 2) << i;
  }
  // One point and none stay as they are; a path of nothing collects nothing.
  Qvpf::CPath single;
  single.AddPoint({1, 2}, 6);
  single.Reverse();
  EXPECT_EQ(single.Points().size(), 1u);
  EXPECT_EQ(single.Points()[0].type, 6);
  Qvpf::CPath empty;
  // A path begun and ended with nothing drawn is valid but has no points, which makes CollectPath
  // answer false.
  BeginPath(memory_);
  EndPath(memory_);
  EXPECT_FALSE(empty.CollectPath());
  EXPECT_TRUE(empty.Points().empty());
  EXPECT_FALSE(graphics.FillPath(Qvpf::CSolidBrush(0), empty));
  EXPECT_EQ(spooler.Size(), 0u);
}

// The ink box of a text path and the box DrawTextW measures for it on the same context.
struct TextBoxes {
  // Begins inside out, so the first point sets all four sides; a path without points would leave
  // it that way.
  RECT ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  RECT measured{0, 0, 0, 0};
};

// Outlines the text through CPath and measures it with DrawTextW. A drawing must be running on
// `hdc`, since the path records on that drawing's context and the two boxes can only be compared
// on the same one.
TextBoxes MeasureAndOutline(HDC hdc, const Qvpf::CFont& font, std::u16string_view text) {
  TextBoxes boxes;
  Qvpf::CPath path;
  EXPECT_TRUE(path.AddText(text, font, {0, 0}));
  for (const auto& p : path.Points()) {
    boxes.ink.left = std::min(boxes.ink.left, static_cast<LONG>(p.x));
    boxes.ink.top = std::min(boxes.ink.top, static_cast<LONG>(p.y));
    boxes.ink.right = std::max(boxes.ink.right, static_cast<LONG>(p.x));
    boxes.ink.bottom = std::max(boxes.ink.bottom, static_cast<LONG>(p.y));
  }
  // AddText has already put its own font away, so the measuring needs one made from the same
  // LOGFONTW.
  HFONT handle = CreateFontIndirectW(&font.GetLogFont());
  HGDIOBJ old = SelectObject(hdc, handle);
  EXPECT_GT(DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &boxes.measured,
                      DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE),
            0);
  SelectObject(hdc, old);
  DeleteObject(handle);
  return boxes;
}

TEST_F(GraphicsTest, TextOutlinesFitTheBoxDrawTextMeasuresOnPrintAndWindowContexts) {
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_TRUE(window);
  HDC windowDc = GetDC(window);
  PdlModel model("PS");
  Qvpf::CXSpooler spooler;
  auto printDc = PrintDc(model, spooler);
  Qvpf::CPaintDC paintDc(windowDc, &model);
  std::vector<TextBoxes> seen;
  for (Qvpf::CDC* dc : {static_cast<Qvpf::CDC*>(printDc.get()), static_cast<Qvpf::CDC*>(&paintDc)}) {
    // Lives for one round of the loop, so the print drawing has ended before the window's drawing
    // asks for the state.
    CGraphics graphics(*dc);
    for (LONG height : {-40L, -600L}) {
      const Qvpf::CFont font(u"Arial", height);
      const TextBoxes b = MeasureAndOutline(dc->GetHDC(), font, u"WQV");
      // The letters lie inside the measured box and fill its width but for the side bearings.
      EXPECT_GE(b.ink.left, 0) << height;
      EXPECT_LE(b.ink.right, b.measured.right) << height;
      // Of a measured width of 100, the ink must cover more than 90, which a wrong face or size
      // would miss.
      EXPECT_GT(b.ink.right - b.ink.left, b.measured.right * 9 / 10) << height;
      EXPECT_GE(b.ink.top, 0) << height;
      EXPECT_LE(b.ink.bottom, b.measured.bottom) << height;
      seen.push_back(b);
    }
  }
  // The window measures and outlines with the same face and size as print.
  ASSERT_EQ(seen.size(), 4u);
  // Print fills entries 0 and 1, the window 2 and 3, both with heights -40 and -600 in that order,
  // so i and i + 2 are the same height.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i].measured.right, seen[i + 2].measured.right);
    EXPECT_EQ(seen[i].ink.right, seen[i + 2].ink.right);
  }
  ReleaseDC(window, windowDc);
  DestroyWindow(window);
}


TEST_F(GraphicsTest, TheWindowDriverDrawsAtTheScreensResolutionAndRefusesMissingArguments) {
  // Set before the drawing is made, so that the 120 expected below can only come from the screen's
  // setting and not from the devmode's 600.
  machine().SetKnob("display.dpi", "120");
  EXPECT_EQ(Qvpf::GDIInfo().GetDpiX(), 120);
  // A new memory DC holds a bitmap of a single pixel; without a real surface the pixel checks
  // below would have nothing to read.
  HBITMAP surface = CreateBitmap(40, 40, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(memory_, surface);
  PatBlt(memory_, 0, 0, 40, 40, WHITENESS);
  PdlModel model("");
  Qvpf::CPaintDC paint(memory_, &model);
  Qvpf::CGraphics graphics(paint);
  int x = 0, y = 0;
  ASSERT_TRUE(graphics.GetResolution(&x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_TRUE(FillTriangle(graphics));
  // (5, 3) lies inside the triangle, and (5, 12) lies below its tip at (5, 10).
  EXPECT_EQ(GetPixel(memory_, 5, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory_, 5, 12), RGB(255, 255, 255));
  Qvpf::CXDriverDisp driver;
  const std::vector<Qvpf::XPathPoint> line{{0, 20, 6}, {30, 20, 2}};
  const Qvpf::XBrushInfo blue{0, RGB(0, 0, 255), -1};
  const Qvpf::XPenInfo pen{0, 3};
  const Qvpf::XOutputContext context{nullptr, nullptr, memory_}, noDc{};
  const int reserved = 0;
  // Each of these calls leaves out something the driver needs: the second argument, the HDC, the
  // points, the brush or the bitmap.
  EXPECT_FALSE(driver.StrokePath(&context, nullptr, &line, &blue, &pen));
  EXPECT_FALSE(driver.StrokePath(&noDc, &reserved, &line, &blue, &pen));
  EXPECT_FALSE(driver.StrokePath(&context, &reserved, nullptr, &blue, &pen));
  EXPECT_FALSE(driver.FillPath(&context, &reserved, &line, nullptr));
  EXPECT_FALSE(driver.DrawBitmap(&context, &reserved, nullptr, nullptr, nullptr, 0, 0));
  // A point on the line that the refused calls would have drawn is still white.
  EXPECT_EQ(GetPixel(memory_, 10, 20), RGB(255, 255, 255));
  // A hatch brush paints solid on a window.
  EXPECT_TRUE(driver.StrokePath(&context, &reserved, &line, &blue, &pen));
  EXPECT_EQ(GetPixel(memory_, 10, 20), RGB(0, 0, 255));
  const std::vector<Qvpf::XPathPoint> box{{20, 25, 6}, {39, 25, 2}, {39, 39, 2}, {20, 39, 3}};
  const Qvpf::XBrushInfo hatch{1, RGB(0, 160, 0), 1};
  EXPECT_TRUE(driver.FillPath(&context, &reserved, &box, &hatch));
  // Two neighbours are read because one alone could happen to lie on a hatch line.
  EXPECT_EQ(GetPixel(memory_, 30, 32), RGB(0, 160, 0));
  EXPECT_EQ(GetPixel(memory_, 31, 32), RGB(0, 160, 0));
  // GDI does not delete a bitmap that is still selected, so the old one goes back first.
  SelectObject(memory_, old);
  DeleteObject(surface);
}

TEST_F(GraphicsTest, TextInARectangleIsPlacedByTheFormatAndGivesItsHeight) {
  PdlModel model("PS");
  Qvpf::CXSpooler spooler;
  auto dc = PrintDc(model, spooler);
  CGraphics graphics(*dc);
  const Qvpf::CFont font(u"Arial", -100);
  int left = 0, centred = 0;
  Qvpf::CPath leftPath, centredPath;
  ASSERT_TRUE(leftPath.AddTextInRect(u"Mill", font, {0, 0, 2000, 500}, DT_SINGLELINE | DT_LEFT, &left));
  ASSERT_TRUE(centredPath.AddTextInRect(u"Mill", font, {0, 0, 2000, 500}, DT_SINGLELINE | DT_CENTER, &centred));
  // A height of -100 asks for an em of 100; the line DrawTextW answers for is taller than that.
  EXPECT_GT(left, 100);
  EXPECT_EQ(left, centred);
  // The left edge of the outline; a path without points answers INT32_MAX, which would fail the
  // first check below.
  auto minX = [](const Qvpf::CPath& p) {
    LONG x = INT32_MAX;
    for (const auto& point : p.Points()) x = std::min(x, static_cast<LONG>(point.x));
    return x;
  };
  EXPECT_LT(minX(leftPath), 50);
  // The middle of the rectangle is 1000, so a centred text starting beyond 800 is less than 400
  // wide.
  EXPECT_GT(minX(centredPath), 800);
  // Measuring only draws nothing: no path, and nothing collected.
  Qvpf::CPath measured;
  int height = 0;
  // The call itself succeeds and measures, but it leaves an empty path, and that is what makes the
  // answer false.
  EXPECT_FALSE(measured.AddTextInRect(u"Mill", font, {0, 0, 2000, 500}, DT_CALCRECT, &height));
  EXPECT_TRUE(measured.Points().empty());
}

TEST_F(GraphicsTest, AWaitingDrawingTakesOverWhenTheOtherEndsButNeverWaitsForItsOwnThread) {
  PdlModel model("PS");
  Qvpf::CXSpooler first, second;
  auto firstDc = PrintDc(model, first);
  auto secondDc = PrintDc(model, second);
  // Held in an optional so that the test can end the drawing in the middle, with reset.
  std::optional<CGraphics> graphics;
  graphics.emplace(*firstDc);
  // The thread that holds the graphics would wait for itself: refused at once.
  const auto before = std::chrono::steady_clock::now();
  {
    CGraphics nested(*secondDc, std::chrono::seconds(30));
    EXPECT_TRUE(nested.Refused());
  }
  // The wide gap between the 30 seconds asked for and the 5 allowed tells a refusal from a wait
  // even on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  bool waitedAndDrew = false;
  std::thread waiting([&] {
    // Runs on another thread, so Start really waits here until the first drawing's Stop wakes it.
    CGraphics job(*secondDc, std::chrono::seconds(30));
    waitedAndDrew = !job.Refused() && FillTriangle(job);
  });
  // Gives the thread time to begin waiting. Should it start later, it still finds the state taken
  // or already free, and the test holds either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(FillTriangle(*graphics)) << "the waiting drawing took nothing from this one";
  // Must come before join: the thread waits for this drawing's end, and joining first would hold
  // the test up until the 30 seconds ran out.
  graphics.reset();  // this drawing ends, and the waiting one goes on
  waiting.join();
  EXPECT_TRUE(waitedAndDrew);
  EXPECT_GT(second.Size(), 0u);
}

TEST_F(GraphicsTest, ASecondDrawingsObjectsReachNoContextAndLeaveTheFirstDrawingsPathAlone) {
  PdlModel model("PS");
  Qvpf::CXSpooler first, second;
  auto firstDc = PrintDc(model, first);
  // A DC of its own, so that the second context differs from the first in its handle as well as in
  // its spooler.
  HDC otherMemory = CreateCompatibleDC(nullptr);
  CPrintDC secondDc(otherMemory, &model, &devmode_);
  secondDc.SetSpooler(&second);
  CGraphics graphics(*firstDc);
  // The first drawing's caller is in the middle of a path on its context.
  ASSERT_TRUE(BeginPath(memory_));
  ASSERT_TRUE(Rectangle(memory_, 0, 0, 10, 10));
  {
    // While this refused drawing lives, Join answers 0 on this thread, so the path made next has
    // no context to record on.
    CGraphics intruder(secondDc);
    Qvpf::CPath path;
    EXPECT_FALSE(path.AddEllipse({0, 0, 50, 50}));
    EXPECT_FALSE(path.AddRectangle({0, 0, 5, 5}));
    EXPECT_TRUE(path.Points().empty());
  }
  bool otherThreadRecorded = true;
  std::thread([&] {
    // The constructor does not throw, since a drawing is in progress, but another thread owns that
    // drawing and the path joins nothing.
    Qvpf::CPath path;
    otherThreadRecorded = path.AddEllipse({0, 0, 50, 50}) || !path.Points().empty();
  }).join();
  EXPECT_FALSE(otherThreadRecorded);
  ASSERT_TRUE(EndPath(memory_));
  EXPECT_EQ(GetPath(memory_, nullptr, nullptr, 0), 4);  // the rectangle alone
  // Once the intruder is gone this thread's objects are the first drawing's again.
  Qvpf::CPath own;
  // Also replaces the path left on memory_, which is why the count of 4 was read first.
  EXPECT_TRUE(own.AddRectangle({0, 0, 5, 5}));
  EXPECT_EQ(own.Points().size(), 4u);
  EXPECT_EQ(second.Size(), 0u);
  DeleteDC(otherMemory);
}

TEST_F(GraphicsTest, ObjectsOfAnotherThreadNeverTouchADrawingThatComesAndGoes) {
  // One thread starts and ends drawings on contexts it frees each time; another makes paths all the
  // while. The paths of the other thread join no drawing: they record nothing and the drawings' own
  // paths stay whole (under AddressSanitizer: nothing reads a freed context).
  PdlModel model("PS");
  // Atomic, like strayPoints, because both threads touch them without a lock.
  std::atomic<bool> done{false};
  std::atomic<int> strayPoints{0};
  std::thread other([&] {
    while (!done) {
      // Between two drawings nothing is started and the constructor throws; that is expected here,
      // and the loop simply tries again.
      try {
        Qvpf::CPath path;
        path.AddEllipse({0, 0, 50, 50});
        strayPoints += static_cast<int>(path.Points().size());
      } catch (const std::exception&) {
      }
    }
  });
  int broken = 0;
  // Many short rounds, so that the other thread meets drawings that are starting, running and
  // ending.
  for (int i = 0; i < 300; ++i) {
    HDC memory = CreateCompatibleDC(nullptr);
    Qvpf::CXSpooler spooler;
    auto dc = std::make_unique<CPrintDC>(memory, &model, &devmode_);
    dc->SetSpooler(&spooler);
    {
      auto graphics = std::make_unique<CGraphics>(*dc);
      Qvpf::CPath own;
      // Own paths must come out whole: the rectangle recorded, with exactly its four points.
      if (!own.AddRectangle({0, 0, 5, 5}) || own.Points().size() != 4) ++broken;
    }
    // The drawing has ended with the block above, so the context and then its DC can be freed
    // while the other thread is still making paths.
    dc.reset();
    DeleteDC(memory);
  }
  done = true;
  other.join();
  EXPECT_EQ(broken, 0);
  // Read after join, so no late path can add to the count.
  EXPECT_EQ(strayPoints, 0);
}

TEST_F(GraphicsTest, APrintContextWithoutASpoolerDrawsNothing) {
  for (const char* pdl : {"PS", "PCL"}) {
    PdlModel model(pdl);
    // Built directly instead of through PrintDc, which would set a spooler.
    CPrintDC dc(memory_, &model, &devmode_);
    CGraphics graphics(dc);
    EXPECT_FALSE(FillTriangle(graphics)) << pdl;
    EXPECT_FALSE(graphics.StrokeRectangle(Qvpf::CPen(RGB(0, 0, 255), 4), {0, 0, 10, 10})) << pdl;
  }
}

TEST_F(GraphicsTest, FactorsThatAreNoFiniteNumberAreRefusedAndKeepTheTransform) {
  PdlModel model("PS");
  Qvpf::CXSpooler spooler;
  auto dc = PrintDc(model, spooler);
  CGraphics graphics(*dc);
  ASSERT_TRUE(graphics.Translate(5, 7));
  // A copy, not the reference GetTransform gives, which would change along with the drawing.
  const XFORM before = graphics.GetTransform();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // In the last case 1e30 still fits a float, whose limit is about 3.4e38, so the first Scale
  // succeeds; the second would make 1e60 and has to be refused.
  const struct {
    const char* name;
    std::function<bool()> step;
  } cases[] = {
      {"Scale NaN", [&] { return graphics.Scale(nan, 1); }},
      {"Scale infinite", [&] { return graphics.Scale(1, -inf); }},
      {"ScaleRaw NaN", [&] { return graphics.ScaleRaw(nan, 1); }},
      {"Translate NaN", [&] { return graphics.Translate(0, nan); }},
      {"Translate infinite", [&] { return graphics.Translate(inf, 0); }},
      {"Rotate infinite", [&] { return graphics.Rotate(inf); }},
      {"Rotate NaN", [&] { return graphics.Rotate(nan); }},
      {"a product beyond float", [&] { return graphics.Scale(1e30f, 1e30f) && graphics.Scale(1e30f, 1e30f); }},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.step()) << c.name;
    EXPECT_TRUE(std::isfinite(graphics.GetTransform().eM11)) << c.name;
    // Puts the starting transform back, since the last case keeps the factor of 1e30 from its
    // first step.
    graphics.ResetTransform();
    graphics.Translate(5, 7);
  }
  EXPECT_EQ(std::memcmp(&before, &graphics.GetTransform(), sizeof before), 0);
  EXPECT_TRUE(FillTriangle(graphics));
  // The triangle's first point (0, 0) comes out at (5, 7), so the translation really reaches the
  // driver after the refusals.
  EXPECT_NE(spooler.View().find("5 7 moveto"), std::string::npos) << spooler.View();
}

TEST_F(GraphicsTest, AWindowContextMeasuresWithItsOwnTextModelAgainAfterAPaintContext) {
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_TRUE(window);
  HDC windowDc = GetDC(window);
  LOGFONTW font{};
  font.lfHeight = -40;
  // The structure was zeroed, so the five letters copied are already followed by a terminator.
  std::char_traits<char16_t>::copy(font.lfFaceName, u"Arial", 5);
  HFONT handle = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(windowDc, handle);
  // Measures the same text with the font selected above; DT_CALCRECT only fills the rectangle and
  // draws nothing.
  auto width = [&] {
    RECT r{0, 0, 0, 0};
    DrawTextW(windowDc, u"Wide Mill", 9, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right;
  };
  const LONG layout = width();
  PdlModel model("");
  LONG preview = 0;
  {
    // No CGraphics is made: the paint context alone changes how this DC measures, and its end
    // changes it back.
    Qvpf::CPaintDC paint(windowDc, &model);
    preview = width();
  }
  EXPECT_NE(preview, layout);  // the real face, measured while the preview draws
  EXPECT_EQ(width(), layout);
  // The font is put away before it is deleted and before the DC goes back to its window, which is
  // destroyed last.
  SelectObject(windowDc, old);
  DeleteObject(handle);
  ReleaseDC(window, windowDc);
  DestroyWindow(window);
}

}  // namespace
