// The finishing preview control over the sample printer (refreshes, redraws, the painted picture),
// its hot spots' texts and places, and the output-bin caption.
#include "ui/dialogs/finishing_bitmap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/resources.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

// The name under which the preview looks up its layout. The sample printer supplies that layout
// itself, while the test without pictures has to enter one under the same name.
constexpr const char* kLayout = "BMP_T013_FinishingBitmap";
constexpr UINT kItem = 2170;
// The size of the item's client area and also of the bitmap the composite is read back from, so a
// pixel position means the same in both.
constexpr int kWidth = 203;
constexpr int kHeight = 132;

// The page's tooltip as the hot spots hand it their tools.
class CRecordingToolTip : public CToolTip {
 public:
  // What the tooltip currently holds for one hot spot. An empty rectangle with an empty text is
  // how the tests recognise an area that has nothing to show.
  struct Tool {
    RECT rect{};
    std::u16string text;
  };
  bool AddToolRect(UINT id, const RECT& rect, const std::u16string& text) override {
    tools[id] = {rect, text};
    return true;
  }
  // Indexing creates a missing entry, so an update to a tool that was never registered becomes
  // visible in the map. The test that expects no calls before registration relies on this.
  void SetToolRect(UINT id, const RECT& rect) override { tools[id].rect = rect; }
  void UpdateToolText(UINT id, const std::u16string& text) override { tools[id].text = text; }
  std::map<UINT, Tool> tools;
};

// RECT is a plain structure without a comparison operator, so the four edges are compared one by
// one. Two empty rectangles are equal here only if their coordinates agree too.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The composite as the control paints it, read back pixel by pixel.
class Composite {
 public:
  // The bitmap is made compatible with the screen and not with the new memory context. A fresh
  // memory context holds a one-by-one monochrome bitmap, and a bitmap compatible with that would
  // lose the colours the tests look for.
  explicit Composite(CFinishingBitmap& preview) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    preview.PaintComposite(dc_);
  }
  // The order matters: a bitmap cannot be deleted while it is selected into a context, so the
  // original one is put back first and only then are the context and the bitmap released.
  ~Composite() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  // GetPixel gives CLR_INVALID outside the bitmap, so callers keep x below kWidth and y below
  // kHeight.
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class FinishingBitmapTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function. Without this check the code
    // would go on to use a page that may not have been made.
    if (HasFatalFailure()) return;
    // The Basic tab's item, 203 x 132.
    item_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 20, kWidth, kHeight, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
    Set("Finisher", "Installed");
  }

  // Initialize alone leaves the preview without a state; activating the page performs the first
  // refresh, which reads the settings and builds the layers. Settings a test needs in the first
  // picture must therefore be set before this call.
  std::unique_ptr<CFinishingBitmap> Activate(CToolTip* tips = nullptr) {
    auto preview = std::make_unique<CFinishingBitmap>(&context_, &data_, page_->Window(), kLayout);
    preview->Initialize(tips);
    preview->OnPageActivate(nullptr);
    return preview;
  }

  HMODULE Layout() {
    std::u16string library;
    if (FAILED(data_.GetResourceDllName(u"Layout", library))) return nullptr;
    return data_.LoadResourceDll(library, 24257, RT_BITMAP);
  }
  // Gives 0 x 0 when the picture cannot be loaded, because the structure starts zeroed. Callers
  // assert a positive width, so a missing picture fails there and does not pass as a layer that
  // covers nothing.
  SIZE PictureSize(int id) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(Layout(), MAKEINTRESOURCEW(static_cast<WORD>(id)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    BITMAP info{};
    if (bitmap) GetObjectW(bitmap, sizeof info, &info);
    // The size has already been copied out, and a bitmap loaded without LR_SHARED belongs to the
    // caller, so it is freed at once. The loops call this very often and would otherwise use up
    // GDI handles.
    if (bitmap) DeleteObject(bitmap);
    return SIZE{info.bmWidth, info.bmHeight};
  }

  // A child of the page's window, so the system destroys it together with that window and the
  // fixture does not have to.
  HWND item_ = nullptr;
};

TEST_F(FinishingBitmapTest, RedrawsOnlyWhenTheStateChangesAndPaintsWithoutRecursion) {
  // What the window owes a paint for: the whole client after a redraw, nothing otherwise.
  auto owed = [this] {
    RECT rect{};
    // Passing FALSE asks for the pending area without sending an erase message. The call returns
    // zero when nothing is pending, and an empty rectangle then stands for "no paint owed".
    return GetUpdateRect(item_, &rect, FALSE) ? rect : RECT{};
  };
  const RECT whole{0, 0, kWidth, kHeight};
  auto preview = Activate();
  EXPECT_TRUE(Same(owed(), whole));  // the first state differs from none
  // Clears the pending area without painting, so whatever the next check finds can only come from
  // the refresh in between. An unchanged state must add nothing.
  ValidateRect(item_, nullptr);
  preview->UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(Same(owed(), RECT{}));
  Set("Collate", "Off");
  preview->UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(Same(owed(), whole));
  EXPECT_EQ(preview->State()->collate, 0);
  // Every refresh takes the window again; a procedure chained to itself would never return.
  for (int i = 0; i < 100; ++i) {
    // The refresh comes before a forced repaint in each round. UpdateWindow delivers the paint
    // message before it returns, so a window procedure that had been chained to itself would
    // recurse here and not at some later time.
    preview->UpdateFromDspInfo(nullptr);
    InvalidateRect(item_, nullptr, TRUE);
    UpdateWindow(item_);
  }
  EXPECT_TRUE(Same(owed(), RECT{}));
  preview->UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(Same(owed(), RECT{}));
  // The control gives the item a sunken edge. Such an edge normally takes its width out of the
  // client area, yet the client must still measure 203 x 132 afterwards, or the composite would
  // lose its right and bottom pixels.
  EXPECT_EQ(GetWindowLongPtrW(item_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  RECT client{};
  GetClientRect(item_, &client);
  EXPECT_EQ(client.right, kWidth);
  EXPECT_EQ(client.bottom, kHeight);
}

// With no state there are no layers to build, and painting must still cover the background. The
// squares are four pixels wide: (0,0) is dark, (4,0) one square across is light, and (4,4) one
// across and one down is dark again.
TEST_F(FinishingBitmapTest, PaintBeforeTheFirstRefreshShowsTheCheckerAlone) {
  CFinishingBitmap preview(&context_, &data_, page_->Window(), kLayout);
  preview.Initialize(nullptr);
  EXPECT_FALSE(preview.BuildLayers());
  Composite picture(preview);
  EXPECT_EQ(picture.At(0, 0), RGB(192, 192, 192));
  EXPECT_EQ(picture.At(4, 0), RGB(224, 224, 224));
  EXPECT_EQ(picture.At(4, 4), RGB(192, 192, 192));
}

TEST_F(FinishingBitmapTest, CompositeShowsLayersOverTheCheckerAndNeverTheKeyColour) {
  struct Case {
    const char* staple;
    bool red;
  };
  // The second round is the control for the first: the same corner is set but stapling is off, so
  // red found in both rounds would not come from the staple.
  for (const Case c : {Case{"Staple1", true}, Case{"Off", false}}) {
    SCOPED_TRACE(c.staple);
    Set("StapleInMenu", c.staple);
    Set("1Staple", "P_TL_L_TL");
    auto preview = Activate();
    const PreviewLayers layers = preview->Layers();
    // Where each picture lies, with right and bottom edges excluded as usual for RECT. Pixels
    // outside all of these must be pure checker, while pixels inside are only tested against the
    // key colour and for red.
    std::vector<RECT> covered;
    for (const PreviewLayer& layer : layers.layers) {
      const SIZE size = PictureSize(layer.layer.id);
      ASSERT_GT(size.cx, 0) << layer.layer.id;
      covered.push_back(RECT{layer.layer.x, layer.layer.y, layer.layer.x + size.cx, layer.layer.y + size.cy});
    }
    Composite picture(*preview);
    int red = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF pixel = picture.At(x, y);
        // This magenta marks the transparent parts of the pictures. Finding it in the result would
        // mean that a layer was copied whole instead of with its key colour left out.
        ASSERT_NE(pixel, RGB(255, 0, 255)) << x << "," << y;
        bool under = false;
        for (const RECT& r : covered) under = under || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        if (!under) {
          // Repeats the pattern by calculation. For x = 5, y = 2 the column gives 5 / 4 = 1 and
          // the row 2 / 4 = 0, the sum 1 is odd, and the pixel must be the light grey 224.
          const COLORREF checker = ((x % 8) / 4 + (y % 8) / 4) % 2 == 0 ? RGB(192, 192, 192) : RGB(224, 224, 224);
          ASSERT_EQ(pixel, checker) << x << "," << y;
        }
        // The limits accept slightly different reds. A red pixel must lie in the 24 x 24 square at
        // (95,15), that is x from 95 to 118 and y from 15 to 38, so a staple drawn at another
        // corner fails although red is present.
        if (GetRValue(pixel) > 200 && GetGValue(pixel) < 40 && GetBValue(pixel) < 40) {
          ++red;
          EXPECT_TRUE(x >= 95 && x < 95 + 24 && y >= 15 && y < 15 + 24) << x << "," << y;
        }
      }
    EXPECT_EQ(red > 0, c.red);
  }
}

// A booklet with subsets shows a second sheet moved 35 px across and 29 or 35 px up or down; both
// sheets, with every picture over them, must stay whole inside the preview.
TEST_F(FinishingBitmapTest, BookletPicturesStayInsideThePreviewWhereverTheyAreMoved) {
  // Counts the layers of steps C1 to C3. If the builder produced none of them for these states,
  // the bounds below would hold without those pictures having been tested, so the test demands at
  // least one.
  int moved = 0;
  for (const bool qnt : {true, false})
    for (const std::int16_t pages : {1, 2, 4, 8, 9})
      for (const std::int16_t orientation : {1, 2})
        for (const std::int16_t nupOrientation : {0, 1, 2})
          for (const std::int16_t edge : {0, 1})
            for (const std::int32_t foldAndStaple : {0, 1}) {
              // The fields not named here stay zero. The loops then cover 2 x 5 x 2 x 3 x 2 x 2 =
              // 240 states, built directly without a printer's settings, so combinations the
              // constraints might refuse are tested as well.
              FinishingPreviewState state{};
              state.pageLayout = 2;
              state.subsets = 1;
              state.sheetOrientation = 1;
              state.duplex = 1;
              state.pagesPerSheet = pages;
              state.imageOrder = pages == 2 ? 1 : 3;
              state.orientation = orientation;
              state.nupOrientation = nupOrientation;
              state.bindingEdge = edge;
              state.foldAndStaple = foldAndStaple;
              const PreviewLayers built = CFinishingLayerBuilder(state, qnt).Build();
              ASSERT_TRUE(built.modeSetOk);
              for (const PreviewLayer& layer : built.layers) {
                const SIZE size = PictureSize(layer.layer.id);
                ASSERT_GT(size.cx, 0) << layer.layer.id;
                const finishing::FinishingLayer& at = layer.layer;
                // The far edges are excluded, so a picture may end exactly at 203 or 132. The
                // picture's real size is used, since the layer itself only carries its id and its
                // corner.
                EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + size.cx <= kWidth && at.y + size.cy <= kHeight)
                    << layer.step << "[" << layer.index << "] " << at.id << " at " << at.x << "," << at.y << " "
                    << size.cx << "x" << size.cy << " qnt " << qnt << " pages " << pages << " orientation "
                    << orientation << " n-up " << nupOrientation << " edge " << edge;
                moved += layer.step == "C1" || layer.step == "C2" || layer.step == "C3" ? 1 : 0;
              }
            }
  EXPECT_GT(moved, 0);
}

// The printer's own output-bin rule: the first mailbox bin as output method derives that bin, which
// the caption writes; normal output derives a centre tray this printer has not, so the bin stays.
TEST_F(FinishingBitmapTest, OutputBinCaptionAppliesTheBinTheRuleDerives) {
  // The method and the bin in force before the refresh, and the bin expected after it. In the
  // second row the derived bin is already set, so the refresh must leave it as it is.
  struct Case {
    const char* method;
    const char* before;
    const char* after;
  };
  for (const Case c : {Case{"MailBin1", "FaceDownTray", "MainBin1"}, Case{"MailBin1", "MainBin1", "MainBin1"},
                       Case{"Normal", "FaceUpTray", "FaceUpTray"}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.before);
    // Values already in force are not set again. The method is handled first and the bin last, so
    // the bin the caption meets is the one the row names.
    for (const auto& [feature, option] : {std::pair{"OutputMethod", c.method}, std::pair{"OutputBin", c.before}})
      if (Get(feature) != option) Set(feature, option);
    CStaticText_OutputBin caption(&context_, &data_, page_->Window(), "TXT_T016_OutputBin", "TAB_T003_PaperOutput");
    caption.Initialize(nullptr);
    caption.UpdateFromDspInfo(nullptr);
    EXPECT_EQ(Get("OutputBin"), c.after);
  }
}

TEST_F(FinishingBitmapTest, PageLinesShowOverTheWhiteSheet) {
  Set("ColorMode", "Mono");  // no colour block over the first lines
  auto preview = Activate();
  const PreviewLayers layers = preview->Layers();
  // The points sampled below are taken relative to the first two layers. The step names are
  // therefore asserted first, since with another order the colours would be compared at unrelated
  // places.
  ASSERT_GE(layers.layers.size(), 2u);
  const PreviewLayer& sheet = layers.layers[0];
  const PreviewLayer& pages = layers.layers[1];
  ASSERT_EQ(sheet.step, "A1");
  ASSERT_EQ(pages.step, "A2");
  Composite picture(*preview);
  // The first line of the page picture lies inside the sheet, two pixels into the page area.
  const int x = pages.layer.x + 4;
  const int y = pages.layer.y + 2;
  // Grey shows that the page picture was drawn over the sheet, and white near the sheet's corner
  // shows that the sheet itself was drawn. Swapping the two layers would hide the line under the
  // white.
  EXPECT_EQ(picture.At(x, y), RGB(128, 128, 128));
  EXPECT_EQ(picture.At(sheet.layer.x + 3, sheet.layer.y + 3), RGB(255, 255, 255));
}

// ---- hot spots

class FinishingTipsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // These values describe a job without extras, so a test only has to change the settings it is
    // about. The names and option texts below are separate tables, which lets a test remove a name
    // while its value stays readable.
    data_.values = {{"Orientation", "Portrait"}, {"ImageRotation", "Off"},    {"Collate", "On"},
                    {"OHPInsertEnabled", "Off"}, {"AddFrontCover", "Off"},    {"AddBackCover", "Off"},
                    {"InsertSeparators", "Off"}, {"BannerSheet", "None"},     {"FormOverlay", "Off"},
                    {"StapleInMenu", "Off"},     {"PunchHoleInMenu", "None"}, {"EnableMixSizePrint", "False"},
                    {"FoldingType", "Off"},      {"ZFoldHalfSheet", "Off"},   {"HFDateToPrint", "Off"},
                    {"HFTimeToPrint", "Off"}};
    auto onOff = [](const char16_t* name) { return test::FeatureRow{name, {}, {{"Off", u"Off"}, {"On", u"On"}}}; };
    // The ampersand marks the access key in a dialog label. The tip texts expected below have
    // none, so the hot spots must strip it, also from the middle of a word as in "C&ollate".
    data_.features["Orientation"] = {u"&Orientation", {}, {{"Portrait", u"Portrait"}, {"Landscape", u"Landscape"}}};
    data_.features["ImageRotation"] = {u"Rotate", {}, {{"Off", u"Off"}, {"All", u"All Pages"}}};
    data_.features["Collate"] = onOff(u"C&ollate");
    data_.features["AddBackCover"] = onOff(u"Back Cover");
    data_.features["InsertSeparators"] = onOff(u"Separators");
    data_.features["FormOverlay"] = onOff(u"Form");
    data_.features["StapleInMenu"] = {u"Staple", {}, {{"Off", u"Off"}, {"Staple1", u"Top Left"}}};
    data_.features["HFPrintedItems"] = {u"Items", {}, {{"Date", u"Date"}, {"Time", u"Time"}}};
    // The pieces the tips are joined from: the text between name and value, the gap between two
    // items, and the "On" and heading used for the header and footer item.
    data_.strings = {{26300, u": "}, {26301, u"; "}, {26302, u"On"}, {20510, u"Header/Footer"}};
    page_ = std::make_unique<test::CTestPage>();
    item_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 20, kWidth, kHeight, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
  }
  void TearDown() override {
    // The page owns a window, so it goes before the base class takes down the machine that window
    // lives on.
    page_.reset();
    MachineTest::TearDown();
  }

  void Refresh(CFinishingBitmapTT& tips) { tips.UpdateTools(page_->Window(), kItem); }

  test::CControlData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND item_ = nullptr;
  CRecordingToolTip tool_;
};

TEST_F(FinishingTipsTest, DefaultsShowOrientationAndCollationBesideThePreview) {
  CFinishingBitmapTT tips(&tool_, &data_, nullptr);
  tips.RegisterTools();
  // All six tools are registered up front, also for areas with nothing to show. Later refreshes
  // only change the text and rectangle of these tools.
  ASSERT_EQ(tool_.tools.size(), 6u);
  Refresh(tips);
  EXPECT_EQ(tool_.tools[23300].text, u"Orientation: Portrait");
  EXPECT_EQ(tool_.tools[23301].text, u"Collate: On");
  // The item stands at (10,20) in the page. Areas are 32 pixels square and start 2 pixels in, so
  // area 0 runs from 12 to 44 across and from 20 to 52 down, and area 1 follows directly below it.
  EXPECT_TRUE(Same(tool_.tools[23300].rect, RECT{12, 20, 44, 52}));
  EXPECT_TRUE(Same(tool_.tools[23301].rect, RECT{12, 52, 44, 84}));
  for (UINT id = 23302; id <= 23305; ++id) {
    EXPECT_TRUE(Same(tool_.tools[id].rect, RECT{})) << id;
    EXPECT_EQ(tool_.tools[id].text, u"") << id;
  }
}

TEST_F(FinishingTipsTest, AreasJoinTheirItemsWithOneGap) {
  data_.values["ImageRotation"] = "All";
  data_.values["AddBackCover"] = "On";
  data_.values["InsertSeparators"] = "On";
  // Date and time are both on, yet the area must show "Header/Footer: On" once, not once for each
  // of them.
  data_.values["HFDateToPrint"] = "On";
  data_.values["HFTimeToPrint"] = "On";
  data_.values["StapleInMenu"] = "Staple1";
  CFinishingBitmapTT tips(&tool_, &data_, nullptr);
  tips.RegisterTools();
  Refresh(tips);
  EXPECT_EQ(tool_.tools[23300].text, u"Orientation: Portrait; Rotate: All Pages");
  EXPECT_EQ(tool_.tools[23302].text, u"Back Cover: On; Separators: On");
  EXPECT_EQ(tool_.tools[23303].text, u"Header/Footer: On");
  EXPECT_EQ(tool_.tools[23304].text, u"Staple: Top Left");
  // Area 4 heads the second column.
  EXPECT_TRUE(Same(tool_.tools[23304].rect, RECT{46, 20, 78, 52}));
  // Area 3 is the fourth in its column: 20 + 3 x 32 = 116. The second column starts 2 pixels after
  // the first one ends, at 44 + 2 = 46, and begins again at the top.
  EXPECT_TRUE(Same(tool_.tools[23303].rect, RECT{12, 116, 44, 148}));
}

TEST_F(FinishingTipsTest, AMissingNameClearsItsAreaAndLeavesTheLaterOnes) {
  data_.values["StapleInMenu"] = "Staple1";
  CFinishingBitmapTT tips(&tool_, &data_, nullptr);
  tips.RegisterTools();
  Refresh(tips);
  ASSERT_EQ(tool_.tools[23304].text, u"Staple: Top Left");
  data_.values["AddBackCover"] = "On";
  // The value stays "On" while the name is gone, so the item is wanted but cannot be written.
  // Building stops at area 2, which is emptied.
  data_.features.erase("AddBackCover");
  // Turned off so that stopping can be seen: a refresh that reached area 4 would clear its text,
  // while one that stops earlier leaves the old staple text there.
  data_.values["StapleInMenu"] = "Off";
  Refresh(tips);
  EXPECT_EQ(tool_.tools[23302].text, u"");
  EXPECT_TRUE(Same(tool_.tools[23302].rect, RECT{}));
  EXPECT_EQ(tool_.tools[23304].text, u"Staple: Top Left");  // built no more after area 2
  EXPECT_EQ(tool_.tools[23301].text, u"Collate: On");
}

// An item that does not fit is left out whole: never a name without its value, nor a dangling gap.
TEST_F(FinishingTipsTest, OverlongItemsAreDroppedWholeAndTheTextStaysTerminated) {
  struct Case {
    std::size_t nameUnits;
    std::u16string text;
  };
  // ": Portrait" adds 10 units. A name of 240 makes 250 and fits, but the next item with its gap
  // needs 2 + 17 more and is dropped. A name of 250 would make 260 and is itself dropped, and the
  // rotation then stands alone without a leading gap.
  for (const Case& c : {Case{240, std::u16string(240, u'o') + u": Portrait"}, Case{250, u"Rotate: All Pages"},
                        Case{300, u"Rotate: All Pages"}}) {
    SCOPED_TRACE(c.nameUnits);
    data_.features["Orientation"].display = std::u16string(c.nameUnits, u'o');
    data_.values["ImageRotation"] = "All";
    CFinishingBitmapTT tips(&tool_, &data_, nullptr);
    tips.RegisterTools();
    Refresh(tips);
    const std::u16string text = tool_.tools[23300].text;
    EXPECT_EQ(text, c.text);
    // Looks at the buffer directly, since the recorded text is a string that carries its own
    // length and could not show a missing terminator.
    EXPECT_EQ((*tips.Buffer())[0].text[text.size()], u'\0');
    EXPECT_EQ(tool_.tools[23301].text, u"Collate: On");
  }
}

// A resource text that is missing empties the area that needs it and ends the building, so the
// later areas keep what they showed; one too long to fit drops its item and the building goes on.
TEST_F(FinishingTipsTest, MissingOrOverlongResourceTexts) {
  struct Case {
    UINT id;
    std::u16string text;  // empty: missing
    std::vector<std::u16string> tips;
  };
  const std::u16string overlong(300, u'x');
  // The six texts are those of areas 0 to 5 after the second refresh. A missing gap text already
  // stops area 0, because that area has two items to join. An overlong heading only empties area
  // 3, and area 4 is then reached and cleared. An overlong separator drops each item, so all areas
  // end up empty.
  const Case cases[] = {
      {26300, u"", {u"", u"Collate: On", u"", u"Header/Footer: On", u"Staple: Top Left", u""}},
      {26301, u"", {u"", u"Collate: On", u"", u"Header/Footer: On", u"Staple: Top Left", u""}},
      {26302, u"", {u"Orientation: Portrait; Rotate: All Pages", u"Collate: On", u"", u"", u"Staple: Top Left", u""}},
      {20510, u"", {u"Orientation: Portrait; Rotate: All Pages", u"Collate: On", u"", u"", u"Staple: Top Left", u""}},
      {20510, overlong, {u"Orientation: Portrait; Rotate: All Pages", u"Collate: On", u"", u"", u"", u""}},
      {26302, overlong, {u"Orientation: Portrait; Rotate: All Pages", u"Collate: On", u"", u"", u"", u""}},
      {26300, overlong, {u"", u"", u"", u"", u"", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.text.empty() ? " missing" : " overlong"));
    // The previous row may have erased or replaced one of these texts, so the full set is restored
    // before the first refresh, which has to succeed and fill the areas.
    data_.strings = {{26300, u": "}, {26301, u"; "}, {26302, u"On"}, {20510, u"Header/Footer"}};
    data_.values["ImageRotation"] = "All";
    data_.values["HFDateToPrint"] = "On";
    data_.values["StapleInMenu"] = "Staple1";
    tool_.tools.clear();
    CFinishingBitmapTT tips(&tool_, &data_, nullptr);
    tips.RegisterTools();
    Refresh(tips);
    ASSERT_EQ(tool_.tools[23304].text, u"Staple: Top Left");
    if (c.text.empty()) data_.strings.erase(c.id);
    else data_.strings[c.id] = c.text;
    data_.values["StapleInMenu"] = "Off";  // a refresh that reaches area 4 empties it
    Refresh(tips);
    for (int area = 0; area < kFinishingAreas; ++area) {
      const UINT id = kFinishingFirstTool + static_cast<UINT>(area);
      EXPECT_EQ(tool_.tools[id].text, c.tips[static_cast<std::size_t>(area)]) << area;
      // An area without text must also give up its rectangle, or an empty tip would still react to
      // the mouse there.
      if (c.tips[static_cast<std::size_t>(area)].empty()) { EXPECT_TRUE(Same(tool_.tools[id].rect, RECT{})) << area; }
    }
  }
}

TEST_F(FinishingTipsTest, NothingHappensWithoutAParentOrBeforeTheTools) {
  CFinishingBitmapTT tips(&tool_, &data_, nullptr);
  // The text buffer comes with RegisterTools, so a refresh before that has nowhere to write and
  // must not touch the tooltip either.
  tips.UpdateTools(page_->Window(), kItem);  // no buffer yet
  EXPECT_TRUE(tool_.tools.empty());
  tips.RegisterTools();
  tips.UpdateTools(nullptr, kItem);
  EXPECT_EQ(tool_.tools[23300].text, u"");
  // The tooltip is optional: without one the texts are still built and can be read through Text.
  CFinishingBitmapTT alone(nullptr, &data_, nullptr);
  alone.RegisterTools();
  alone.UpdateTools(page_->Window(), kItem);
  EXPECT_EQ(alone.Text(1), u"Collate: On");
}

// Without the resource library nothing loads, the checker neither: the layers are skipped and a plain
// grey stands for the checker, never the key colour.
TEST_F(FinishingTipsTest, MissingPicturesLeaveAPlainBackdrop) {
  data_.layouts[kLayout] = {20, {{"Resource", kItem}}, {}, ""};
  data_.itemFeatures[kLayout] = "FinishingPreview";
  data_.features["FinishingPreview"] = {u"Preview", {}, {{"Show", u"Show"}}};
  CFinishingBitmap preview(nullptr, &data_, page_->Window(), kLayout);
  preview.Initialize(nullptr);
  preview.OnPageActivate(nullptr);
  // The settings were read and a state exists, so the plain grey below is due to the pictures that
  // could not be loaded and not to a preview that was never refreshed.
  ASSERT_NE(preview.State(), nullptr);
  Composite picture(preview);
  // Steps of 5 and 7 do not divide the 8-pixel pattern, so the samples fall on both kinds of
  // square. A checker would already show its light grey at (5,0).
  for (int y = 0; y < kHeight; y += 7)
    for (int x = 0; x < kWidth; x += 5) ASSERT_EQ(picture.At(x, y), RGB(192, 192, 192)) << x << "," << y;
}

// Every field read from its setting, and the value a setting that cannot be read takes.
TEST_F(FinishingTipsTest, StateFieldsFollowTheirSettingsAndUnreadableOnesTakeTheOtherValue) {
  // Puts all fields into one line, so a single comparison covers them and a failure prints each
  // name with its value.
  auto describe = [](const FinishingPreviewState& state) {
    std::string text;
    for (const auto& [field, value] : DescribeFinishingPreviewState(state))
      text += std::string(field) + "=" + std::to_string(value) + " ";
    return text;
  };
  // With no setting readable, each field takes the value of its last alternative, which is not
  // always zero: separators becomes 1 because the value is not known to be "Off", while collate
  // becomes 0 because it is not known to be "On".
  data_.values.clear();
  EXPECT_EQ(describe(ReadFinishingPreviewState(&data_)),
            "nup-orientation=2 orientation=2 sheet-orientation=0 collate=0 duplex=3 monochrome=0 "
            "transparency-inserts=1 pages-per-sheet=32 image-order=6 page-layout=2 poster-grid=1028 "
            "poster-crop-marks=1 watermark=0 staple-position=0 punch-position=0 binding-edge=1 subsets=2 "
            "image-rotation=3 transparency-printing=1 punch-holes=0 fold-and-staple=0 banner=0 front-cover=0 "
            "print-on-front-cover=0 back-cover=0 separators=1 form-overlay=0 mixed-sizes=1 folding-position=0 "
            "z-fold-orientation=1 outside-fold=0 header-or-footer=0 ");
  // Some fields combine settings. "1x3" is packed as 1 x 256 + 3 = 259, monochrome is 1 through
  // the gray OutputColor although ColorMode says Color, and the time alone sets header-or-footer.
  // StapleInMenu is still absent, so the staple position stays 0.
  data_.values = {{"NupOrientation", "Auto"},
                  {"Orientation", "Portrait"},
                  {"Collate", "On"},
                  {"Duplex", "DuplexLongEdge"},
                  {"ColorMode", "Color"},
                  {"OutputColor", "Gray"},
                  {"OHPInsertEnabled", "Off"},
                  {"MultipleUp", "2Up"},
                  {"ImageOrder", "Converse_Horz"},
                  {"PageLayout", "Poster"},
                  {"PosterMode", "1x3"},
                  {"PosterCropMarks", "Off"},
                  {"BindEdge", "LeftTop"},
                  {"Divide", "AutoSubsets"},
                  {"ImageRotation", "Portrait"},
                  {"OHPInsertPrint", "Blank"},
                  {"PunchHoleInMenu", "3Hole"},
                  {"BookletFinishing", "FoldAndStaple"},
                  {"BannerSheet", "StartPage"},
                  {"AddFrontCover", "On"},
                  {"PrintOnFrontCover", "On"},
                  {"AddBackCover", "On"},
                  {"InsertSeparators", "Off"},
                  {"FormOverlay", "On"},
                  {"EnableMixSizePrint", "False"},
                  {"ZFoldHalfSheetOrientation", "LeftBind"},
                  {"FoldingType", "BiFoldSingleOutside"},
                  {"HFTimeToPrint", "On"}};
  // The watermark name is kept in a separate table of wide texts, and a name there is enough to
  // set the watermark field.
  data_.wideValues["wmName"] = u"Draft";
  EXPECT_EQ(describe(ReadFinishingPreviewState(&data_)),
            "nup-orientation=0 orientation=1 sheet-orientation=0 collate=1 duplex=2 monochrome=1 "
            "transparency-inserts=0 pages-per-sheet=2 image-order=2 page-layout=1 poster-grid=259 "
            "poster-crop-marks=0 watermark=1 staple-position=0 punch-position=0 binding-edge=0 subsets=1 "
            "image-rotation=2 transparency-printing=0 punch-holes=2 fold-and-staple=1 banner=1 front-cover=1 "
            "print-on-front-cover=1 back-cover=1 separators=0 form-overlay=1 mixed-sizes=0 folding-position=0 "
            "z-fold-orientation=0 outside-fold=1 header-or-footer=1 ");
}

// ---- the output-bin caption

class CCountedOutputBin : public CStaticText_OutputBin {
 public:
  using CStaticText_OutputBin::CStaticText_OutputBin;
  // How many results the next refresh is to find. It is read during the refresh, so a test sets it
  // after construction.
  int solutions = 0;

 protected:
  // Replaces the search with a fixed result: one solution is OutputBin = Bin1, and a second adds
  // OutputMethod = Bin2. The caption's own handling of the result stays under test.
  void ResolveOutputBin(CFinalSolutionsInfo& found) override {
    for (int i = 0; i < solutions; ++i)
      found.SetSolution(i == 0 ? "OutputBin" : "OutputMethod", "Bin" + std::to_string(i + 1));
  }
};

// No solution gives nothing to apply and two leave the choice open, so in both cases the tray
// stays. With two, OutputMethod must also remain "Off", which shows that the caption did not apply
// part of the result.
TEST_F(FinishingTipsTest, OutputBinMovesOnlyForASingleSolution) {
  data_.layouts["TXT_T016_OutputBin"] = {13, {{"Resource", 2171}}, {}, ""};
  data_.itemFeatures["TXT_T016_OutputBin"] = "OutputBin";
  data_.features["OutputBin"] = {u"Output Bin", {}, {{"Tray", u"Tray"}, {"Bin1", u"Bin 1"}}};
  for (int count : {0, 1, 2}) {
    SCOPED_TRACE(count);
    data_.values["OutputBin"] = "Tray";
    data_.values["OutputMethod"] = "Off";
    CCountedOutputBin caption(nullptr, &data_, page_->Window(), "TXT_T016_OutputBin", "TAB_T003_PaperOutput");
    caption.Initialize(nullptr);
    caption.solutions = count;
    caption.UpdateFromDspInfo(nullptr);
    EXPECT_EQ(data_.values["OutputBin"], count == 1 ? "Bin1" : "Tray");
    EXPECT_EQ(data_.values["OutputMethod"], "Off");
  }
}

}  // namespace
}  // namespace Qvpf
