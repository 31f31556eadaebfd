// The watermark preview: where the page lands in the control, what a drag stores, and what the two
// previews paint over the sample printer.
#include "ui/dialogs/watermark_preview.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/draw_objects.h"
#include "platform/user/capture.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog_items.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

// A4 as the sample describes it: 209994 × 296989 µm, printable origin 4233 µm.
constexpr long kA4Width = 209994, kA4Length = 296989, kA4Origin = 4233;
constexpr RECT kA4Area{kA4Origin, kA4Origin, kA4Width - kA4Origin, kA4Length - kA4Origin};

TEST(WatermarkPreviewGeometryTest, A4LandsWhereTheEditorAndTheListShowIt) {
  struct Case {
    const char* what;
    bool landscape;
    int cw, ch;
    PreviewGeometry want;
  };
  const RECT printable{16, 16, 778, 1106};
  const Case cases[] = {
      {"editor portrait", false, 200, 260, {12, 5, 176, 250, 794, 1122, printable, 3, 3}},
      {"editor landscape", true, 200, 260, {5, 63, 190, 134, 1122, 794, {16, 16, 1106, 778}, 2, 2}},
      {"list portrait", false, 150, 200, {8, 5, 134, 190, 794, 1122, printable, 2, 2}},
  };
  for (const Case& c : cases) {
    for (bool definedLandscape : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (definedLandscape ? ", paper defined length below width" : ""));
      PreviewGeometry g;
      const bool laid =
          definedLandscape
              ? LayoutPreviewPage(kA4Length, kA4Width, {kA4Area.top, kA4Area.left, kA4Area.bottom, kA4Area.right},
                                  c.landscape, c.cw, c.ch, 96, 96, g)
              : LayoutPreviewPage(kA4Width, kA4Length, kA4Area, c.landscape, c.cw, c.ch, 96, 96, g);
      ASSERT_TRUE(laid);
      EXPECT_EQ(g.left, c.want.left);
      EXPECT_EQ(g.top, c.want.top);
      EXPECT_EQ(g.width, c.want.width);
      EXPECT_EQ(g.height, c.want.height);
      EXPECT_EQ(g.pageWidth, c.want.pageWidth);
      EXPECT_EQ(g.pageHeight, c.want.pageHeight);
      EXPECT_EQ(g.printable.left, c.want.printable.left);
      EXPECT_EQ(g.printable.top, c.want.printable.top);
      EXPECT_EQ(g.printable.right, c.want.printable.right);
      EXPECT_EQ(g.printable.bottom, c.want.printable.bottom);
      EXPECT_EQ(g.insetX, c.want.insetX);
      EXPECT_EQ(g.insetY, c.want.insetY);
    }
  }
}

TEST(WatermarkPreviewGeometryTest, NoPageForAPaperOfNoSizeOrAClientTooSmall) {
  PreviewGeometry g;
  EXPECT_FALSE(LayoutPreviewPage(0, kA4Length, kA4Area, false, 200, 260, 96, 96, g));
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, -5, kA4Area, false, 200, 260, 96, 96, g));
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 10, 96, 96, g));  // d = 0
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, true, 10, 260, 96, 96, g));   // c = 0
  EXPECT_FALSE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 11, 96, 96, g));  // c = 0 from d = 1
  EXPECT_TRUE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 12, 96, 96, g));   // 1 × 2
}

TEST(WatermarkPreviewGeometryTest, ADragStoresTenthsOfAMillimetreAtEitherPageScale) {
  PreviewGeometry g;
  ASSERT_TRUE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 260, 96, 96, g));
  const RECT none{};
  // The press at the client's centre (100, 130) is (85, 122) of the draggable area.
  const POINT centre{100 - 12 - 3, 130 - 5 - 3};
  struct Case {
    POINT at;
    int horizontal, vertical;
  };
  for (const Case& c :
       {Case{centre, 0, 0}, Case{{centre.x + 9, centre.y}, 100, 0}, Case{{centre.x, centre.y - 9}, 0, 100}}) {
    const DragResult r = ConvertDrag(g, c.at, none, none, {200, 50}, 4, 1.0f, 96, 96);
    EXPECT_EQ(r.horizontal, c.horizontal) << c.at.x << "," << c.at.y;
    EXPECT_EQ(r.vertical, c.vertical) << c.at.x << "," << c.at.y;
  }
  const DragResult right = ConvertDrag(g, {centre.x + 9, centre.y}, none, none, {200, 50}, 4, 1.0f, 96, 96);
  EXPECT_EQ(FormatOffset(right.millimetresX, "Millimeter"), u"10");
  EXPECT_EQ(FormatOffset(right.millimetresX, "Inches"), u"0.4");
  EXPECT_EQ(FormatOffset(1099511627776.0f, "Millimeter"), u"109951162");  // cut at 9 characters
  // The tenth-size page: its pixels stand for ten of the page's (3 of them are 8 mm, not 0.8).
  PreviewGeometry tenth = g;
  tenth.pageWidth = 79;
  tenth.pageHeight = 112;
  tenth.printable = {2, 2, 78, 111};
  EXPECT_EQ(ConvertDrag(tenth, {centre.x + 9, centre.y}, none, none, {20, 5}, 4, 0.1f, 96, 96).horizontal, 80);
}

TEST(WatermarkPreviewGeometryTest, ADragFromACornerOrSideAnchorCountsTheWatermarkAndTheMargins) {
  PreviewGeometry g;
  ASSERT_TRUE(LayoutPreviewPage(kA4Width, kA4Length, kA4Area, false, 200, 260, 96, 96, g));
  // The watermark at the page centre (the press point of the other test), 200 × 50 page pixels;
  // margins 10, 20, 30, 40; printable 762 × 1090. The columns add 381 - 100 - 10, 30 - 10 and
  // 30 - 381 + 100 page pixels, the rows 25 + 20 - 545, 20 - 40 and 545 - 40 - 25, at 96 dpi in
  // whole millimetres.
  const POINT centre{85, 122};
  const RECT margins{10, 20, 30, 40}, none{};
  const int columns[] = {720, 50, -660}, rows[] = {-1320, -50, 1270};
  for (int position = 0; position <= 9; ++position) {
    const DragResult r = ConvertDrag(g, centre, margins, none, {200, 50}, position, 1.0f, 96, 96);
    EXPECT_EQ(r.horizontal, position < 9 ? columns[position % 3] : 0) << position;
    EXPECT_EQ(r.vertical, position < 9 ? rows[position / 3] : 0) << position;
  }
}

TEST(WatermarkPreviewGeometryTest, AnchorLinesRunFromTheAnchorToTheBoxPoint) {
  const RECT printable{16, 16, 778, 1106}, margins{0, 0, 0, 0}, box{100, 200, 300, 260};
  struct Case {
    int position;
    POINT a, b;
  };
  const Case cases[] = {
      {0, {17, 17}, {101, 201}},    {1, {397, 17}, {200, 201}},   {2, {777, 17}, {299, 201}},
      {3, {17, 561}, {101, 230}},   {5, {777, 561}, {299, 230}},  {6, {17, 1105}, {101, 259}},
      {7, {397, 1105}, {200, 259}}, {8, {777, 1105}, {299, 259}}, {42, {777, 1105}, {299, 259}},
  };
  for (const Case& c : cases) {
    POINT a{}, b{};
    AnchorLine(c.position, printable, 794, 1122, margins, box, a, b);
    EXPECT_EQ(a.x, c.a.x) << c.position;
    EXPECT_EQ(a.y, c.a.y) << c.position;
    EXPECT_EQ(b.x, c.b.x) << c.position;
    EXPECT_EQ(b.y, c.b.y) << c.position;
  }
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// A preview that cannot have a full-size page image, as on a machine short of memory.
class CRefusingPreview : public CBitmapCtrl_WatermarkPreview {
 public:
  using CBitmapCtrl_WatermarkPreview::CBitmapCtrl_WatermarkPreview;

 protected:
  HBITMAP CreatePageBitmap(HDC, int, int) override { return nullptr; }
};

// The editor's or the list's preview over the sample printer, on a page window of its own: its
// picture item at (10, 10) with the client size the sample's templates give it.
class WatermarkPreviewCtrlTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    if (HasFatalFailure()) return;
    Set("PaperSize", "A4");
    Set("wmPreviewPaperSize", "A4");
    Set("wmPreviewOrientation", "Portrait");
    Set("Units", "Millimeter");
    Set("wmPosition", "Center");
    Set("wmRepeatOnWholePage", "Off");
    ASSERT_EQ(SetTextValue(&data_, "wmName", u"Confidential"), S_OK);
    ASSERT_EQ(SetTextValue(&data_, "wmText", u"Confidential"), S_OK);
    CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(false);
  }
  void TearDown() override {
    preview_.reset();
    SampleDialogTest::TearDown();
  }
  template <class T = CBitmapCtrl_WatermarkPreview>
  void Open(const char* layout, int width, int height, UINT id, IDataMgr_UI* dataMgr = nullptr) {
    preview_.reset();
    if (item_) DestroyWindow(item_);
    item_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | 0x0E, 10, 10, width, height, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    for (UINT box : {41038u, 41040u}) page_->Add(u"Edit", box, u"");
    preview_ = std::make_unique<T>(&context_, dataMgr ? dataMgr : &data_, page_->Window(), layout);
    ASSERT_TRUE(preview_->Initialize(nullptr));
    CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
    preview_->OnPageActivate(&activate);
    UpdateWindow(item_);
  }
  bool Step(const std::string& text) {
    auto steps = qv::user::ParseDialogScript(text);
    return steps.size() == 1 && qv::user::RunDialogStep(page_->Window(), steps.front());
  }
  // A mouse message at a client point of the preview, the pointer moved there first.
  void Mouse(UINT message, WPARAM keys, int x, int y) {
    POINT at{x, y};
    ClientToScreen(item_, &at);
    SetCursorPos(at.x, at.y);
    SendMessageW(item_, message, keys, MAKELPARAM(x, y));
  }
  // Pixels of the preview as the window shows them.
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(item_);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(item_, dc);
    return colour;
  }

  HWND item_ = nullptr;
  std::unique_ptr<CBitmapCtrl_WatermarkPreview> preview_;
};

TEST_F(WatermarkPreviewCtrlTest, TheEditorLaysTheSampleA4OutAndADragStoresTheOffsets) {
  Open("BMP_D026_wmPreviewBitmap", 200, 260, 1289);
  const PreviewGeometry& g = preview_->Geometry();
  EXPECT_EQ(g.left, 12);
  EXPECT_EQ(g.top, 5);
  EXPECT_EQ(g.width, 176);
  EXPECT_EQ(g.height, 250);
  EXPECT_EQ(g.pageWidth, 794);
  EXPECT_EQ(g.pageHeight, 1122);
  EXPECT_EQ(g.printable.left, 16);
  EXPECT_EQ(g.printable.right, 778);
  EXPECT_EQ(g.printable.bottom, 1106);

  ASSERT_TRUE(Step("drag:#1289=109,130"));
  EXPECT_EQ(Get("wmHorizontal"), "100");
  EXPECT_EQ(Get("wmVertical"), "0");
  WCHAR text[16] = {};
  GetDlgItemTextW(page_->Window(), 41038, text, 16);
  EXPECT_EQ(std::u16string(text), u"10");
  EXPECT_FALSE(preview_->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  Set("wmHorizontal", "0");
  ASSERT_TRUE(Step("drag:#1289=100,121"));
  EXPECT_EQ(Get("wmVertical"), "100");
  Set("Units", "Inches");
  ASSERT_TRUE(Step("drag:#1289=109,130"));
  GetDlgItemTextW(page_->Window(), 41038, text, 16);
  EXPECT_EQ(std::u16string(text), u"0.4");
}

TEST_F(WatermarkPreviewCtrlTest, ATenthSizePageStoresTheSameOffsetsItsPixelsAllow) {
  Open<CRefusingPreview>("BMP_D026_wmPreviewBitmap", 200, 260, 1289);
  EXPECT_EQ(preview_->PageScale(), 0.1f);
  EXPECT_EQ(preview_->Geometry().pageWidth, 79);
  ASSERT_TRUE(Step("drag:#1289=109,130"));
  // Ten times the stored offset a page of a tenth would give without taking its scale back.
  EXPECT_EQ(Get("wmHorizontal"), "80");
}

TEST_F(WatermarkPreviewCtrlTest, PressesOutsideThePageOrRightAfterAFileDialogMoveNothing) {
  Open("BMP_D026_wmPreviewBitmap", 200, 260, 1289);
  // A press in the corner, outside the page: no drag, and moves with the button down do nothing.
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
  EXPECT_FALSE(preview_->Dragging());
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, 120, 130);
  Mouse(WM_LBUTTONUP, 0, 120, 130);
  EXPECT_EQ(Get("wmHorizontal"), "0");
  // Right after a file was chosen, the first press is the dialog's closing click.
  CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(true);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 120, 130);
  Mouse(WM_LBUTTONUP, 0, 120, 130);
  EXPECT_EQ(Get("wmHorizontal"), "0");
  EXPECT_FALSE(CBitmapCtrl_WatermarkPreview::IgnoringNextMouseEvent());
  ASSERT_TRUE(Step("drag:#1289=109,130"));
  EXPECT_EQ(Get("wmHorizontal"), "100");
}

// Counts the window's pixels inside and outside the preview page that `test` picks.
struct PixelCount {
  int inside = 0, outside = 0;
};

TEST_F(WatermarkPreviewCtrlTest, TheWatermarkIsTintedOnlyInColourAndOnlyOnThePage) {
  auto count = [this](auto test) {
    InvalidateRect(item_, nullptr, FALSE);
    UpdateWindow(item_);
    const PreviewGeometry& g = preview_->Geometry();
    PixelCount n;
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF c = Pixel(x, y);
        if (!test(GetRValue(c), GetGValue(c), GetBValue(c))) continue;
        const bool onPage = x >= g.left && x < g.left + g.width && y >= g.top && y < g.top + g.height;
        ++(onPage ? n.inside : n.outside);
      }
    return n;
  };
  auto tinted = [](int r, int g, int b) { return r > g + 20 && g == b; };
  auto magenta = [](int r, int g, int b) { return r == b && r > g + 20; };
  auto coloured = [](int r, int g, int b) { return r != g || g != b; };
  Set("wmPreviewInColor", "On");
  Open("BMP_D026_wmPreviewBitmap", 200, 260, 1289);
  PixelCount red = count(tinted);
  EXPECT_GT(red.inside, 50);
  EXPECT_EQ(red.outside, 0);
  EXPECT_EQ(count(magenta).inside, 0);  // centred, no offsets: no box, no anchor
  Set("wmPreviewInColor", "Off");
  EXPECT_EQ(count(coloured).inside, 0);

  // Moved from its top-left anchor: the box, the circles and the line in magenta.
  Set("wmPosition", "LeftTop");
  Set("wmHorizontal", "100");
  EXPECT_GT(count(magenta).inside, 20);
}

TEST_F(WatermarkPreviewCtrlTest, LosingTheMouseMidDragEndsTheDragWhereItWas) {
  Open("BMP_D026_wmPreviewBitmap", 200, 260, 1289);
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 109, 130);
  ASSERT_TRUE(preview_->Dragging());
  EXPECT_EQ(GetCapture(), item_);
  // Another window takes the mouse (a message box, another application): the drag is over.
  SetCapture(page_->Window());
  EXPECT_FALSE(preview_->Dragging());
  ReleaseCapture();
  EXPECT_EQ(Get("wmHorizontal"), "100");
}

TEST_F(WatermarkPreviewCtrlTest, TheListPreviewIsFramedAndCastsAShadowOfThree) {
  Open("BMP_T014_wmPreviewBitmap", 150, 200, 2145);
  ASSERT_TRUE(preview_->IsListPreview());
  const PreviewGeometry& g = preview_->Geometry();
  EXPECT_EQ(g.left, 8);
  EXPECT_EQ(g.top, 5);
  EXPECT_EQ(g.width, 134);
  EXPECT_EQ(g.height, 190);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  for (int x : {142, 143, 144}) EXPECT_EQ(Pixel(x, 100), dark) << x;
  EXPECT_NE(Pixel(145, 100), dark);
  EXPECT_EQ(Pixel(8, 100), dark);  // the frame
  EXPECT_EQ(Pixel(141, 100), dark);
  EXPECT_EQ(Pixel(9, 100), RGB(255, 255, 255));
  // The list preview only shows: a press moves nothing.
  ASSERT_TRUE(Step("drag:#2145=90,100"));
  EXPECT_EQ(Get("wmHorizontal"), "0");
}

TEST_F(WatermarkPreviewCtrlTest, AClientTooSmallForAPageShowsNoneAndTakesNoDrag) {
  Open("BMP_D026_wmPreviewBitmap", 200, 11, 1289);
  EXPECT_FALSE(preview_->LayoutPreview());
  ASSERT_TRUE(Step("drag:#1289=150,5"));
  EXPECT_EQ(Get("wmHorizontal"), "0");
  EXPECT_EQ(GetCapture(), nullptr);
}

// The sample's data with a paper's keywords answered from a table instead, as a broken or hostile
// description would give them.
class CPaperKeywordsDataMgr : public CDataMgr {
 public:
  std::map<std::string, std::vector<std::string>> keywords;  // by "option keyword"

  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& values) override {
    if (feature == "PaperSize")
      if (auto it = keywords.find(option + " " + keyword); it != keywords.end()) {
        values = it->second;
        return S_OK;
      }
    return CDataMgr::GetOptionKeyword(feature, option, keyword, values);
  }
  std::vector<std::string> marginEntries;  // the options of "MarginsEntryList" when not empty

  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int flag) override {
    if (feature == "MarginsEntryList" && !marginEntries.empty()) {
      names = marginEntries;
      return S_OK;
    }
    return CDataMgr::EnumOptions(feature, names, flag);
  }
  using CDataMgr::EnumOptions;
  std::map<std::string, std::string> values;  // settings answered from here first

  HRESULT GetValue(const std::string& feature, std::string& value) override {
    if (auto it = values.find(feature); it != values.end()) {
      value = it->second;
      return S_OK;
    }
    return CDataMgr::GetValue(feature, value);
  }
};

class WatermarkPreviewPaperTest : public WatermarkPreviewCtrlTest {
 protected:
  void SetUp() override {
    WatermarkPreviewCtrlTest::SetUp();
    if (HasFatalFailure()) return;
    papers_.SetModelMgr(&Manager());
    papers_.SetLayoutHandler(&layout_);
    papers_.SetCstHandler(cst_.get());
    papers_.SetResourceHandler(resources_.get());
  }
  void TearDown() override {
    preview_.reset();
    papers_.SetResourceHandler(nullptr);
    WatermarkPreviewCtrlTest::TearDown();
  }
  CPaperKeywordsDataMgr papers_;
};

TEST_F(WatermarkPreviewPaperTest, PrintableAreasReadAsWrittenAndOverflowingOnesShowNoPage) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* pdl;
    std::map<std::string, Words> keywords;
    bool readable;
    RECT area;
  };
  const Words huge{"2000000000", "2000000000"};
  const Case cases[] = {
      {"the sample's A4", "PCL", {}, true, kA4Area},
      {"a number that does not read is 0", "PCL", {{"A4 *PrintableOrigin:", {"(abc", " 12)"}}}, true,
       {0, 254, kA4Width, kA4Length - 254}},
      {"an origin past 32 bits once in micrometres", "PCL", {{"A4 *PrintableOrigin:", {"(900000000", " 12)"}}},
       false, {}},
      {"a negative origin on a huge paper", "PCL",
       {{"A4 *PrintableOrigin:", {"(-90000000", " 0)"}}, {"A4 PaperDimension", huge}}, false, {}},
      {"a custom size's origin", "PCL", {{"SpecifySize *CustPrintableOriginY:", {"-900000000"}}}, false, {}},
      {"PostScript: bottom, top, right, left", "PS", {{"A4 ImageableArea", {"10", "20", "30", "40"}}}, true,
       {40, 20, 30, 10}},
      {"PostScript: three numbers", "PS", {{"A4 ImageableArea", {"10", "20", "30"}}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    papers_.keywords = c.keywords;
    Set("PDLKind", c.pdl);
    const bool custom = c.keywords.contains("SpecifySize *CustPrintableOriginY:");
    if (custom) papers_.keywords["QVC_1 PaperDimension"] = {"209994", "296989"};
    Open("BMP_D026_wmPreviewBitmap", 200, 260, 1289, &papers_);
    RECT area{-1, -1, -1, -1};
    EXPECT_EQ(preview_->GetPrintableArea(custom ? "QVC_1" : "A4", area), c.readable);
    if (c.readable) {
      EXPECT_EQ(area.left, c.area.left);
      EXPECT_EQ(area.top, c.area.top);
      EXPECT_EQ(area.right, c.area.right);
      EXPECT_EQ(area.bottom, c.area.bottom);
    }
    // An area that cannot be read leaves the preview without a page, as a paper of no size does.
    if (!custom && (!c.readable || std::string(c.pdl) == "PCL")) {
      EXPECT_EQ(preview_->LayoutPreview(), c.readable);
      ASSERT_TRUE(Step("drag:#1289=109,130"));
      EXPECT_EQ(Get("wmHorizontal") != "0", c.readable);
      Set("wmHorizontal", "0");
    }
  }
}

TEST_F(WatermarkPreviewPaperTest, UserMarginsComeFromThePapersEntryOrTheOtherPaperMargins) {
  using Entry = std::vector<std::string>;  // paper, left, top, right, bottom (tenths of a millimetre)
  struct Case {
    const char* what;
    const char* specify;
    const char* perPaper;
    std::vector<Entry> entries;  // entries 1, 2, ...; the rest "NotDefined"
    int listOptions;             // 0: the sample's list
    RECT want;                   // page pixels of A4 at 96 dpi
  };
  const Entry a4{"A4", "100", "200", "300", "400"}, letter{"Letter", "500", "500", "500", "500"};
  // Margins count from the printable origin (4233 µm): 10 mm are 5767 µm, 22 pixels; the other
  // papers' 5 mm are 3 pixels.
  const RECT entry{22, 60, 97, 135}, other{3, 3, 3, 3};
  const Case cases[] = {
      {"margins not asked for", "Off", "On", {letter, a4}, 0, {0, 0, 0, 0}},
      {"the entry of the preview paper", "On", "On", {letter, a4}, 0, entry},
      {"a later entry for the same paper wins", "On", "On", {{"A4", "500", "500", "500", "500"}, letter, a4}, 0,
       entry},
      {"per-paper margins off", "On", "Off", {letter, a4}, 0, other},
      {"entries naming unknown papers", "On", "On", {{"Nope", "1", "1", "1", "1"}, {"A4 ", "1", "1", "1", "1"}}, 0,
       other},
      {"a list longer than its entries", "On", "On", {letter, letter, letter, letter, letter, a4}, 10, entry},
  };
  Open("BMP_D026_wmPreviewBitmap", 200, 260, 1289, &papers_);
  const char* sides[] = {"_Left", "_Top", "_Right", "_Bottom"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set("SpecifyMargins", c.specify);
    Set("SpecifyMarginsPaperSize", c.perPaper);
    for (const char* side : sides) Set(std::string("Margins") + side, "50");
    for (std::size_t n = 1; n <= 6; ++n) {
      const std::string name = "MarginsEntry" + std::to_string(n);
      const Entry e = n <= c.entries.size() ? c.entries[n - 1] : Entry{"NotDefined", "0", "0", "0", "0"};
      // A paper name no option has cannot be set: the data manager answers it, as a broken store would.
      papers_.values.erase(name + "_PaperSize");
      if (data_.SetValue(name + "_PaperSize", e[0]) != S_OK) papers_.values[name + "_PaperSize"] = e[0];
      for (int side = 0; side < 4; ++side) Set(name + sides[side], e[side + 1]);
    }
    papers_.marginEntries.clear();
    for (int n = 1; n < c.listOptions; ++n) papers_.marginEntries.push_back("MarginsEntry" + std::to_string(n));
    if (c.listOptions) papers_.marginEntries.push_back("MarginsEntry_OtherSize");
    RECT m{-1, -1, -1, -1};
    ASSERT_TRUE(preview_->GetUserMargins(m));
    EXPECT_EQ(m.left, c.want.left);
    EXPECT_EQ(m.top, c.want.top);
    EXPECT_EQ(m.right, c.want.right);
    EXPECT_EQ(m.bottom, c.want.bottom);
  }
}

}  // namespace
}  // namespace Qvpf
