// The bitmap controls on real window surfaces: which picture and library the settings name, the
// size a picture is drawn at by the screen's resolution, the transparent colour, mixed pictures,
// and what a click on the select-option and action pictures does. The pictures live in crafted
// resource libraries, found through the real resource handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/control_classes.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

constexpr UINT kPicture = 1092;
constexpr int kItemAt = 50;
constexpr const char* kLayout = "BMP_T001_Test";
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr const char16_t kFolder[] = u"C:\\Pictures\\";

// A 24-bit bitmap resource: `paint` gives each pixel's colour (x, y from the top left).
template <class Paint>
std::vector<std::uint8_t> BitmapResource(int width, int height, Paint paint) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> bytes(40 + static_cast<std::size_t>(stride * height), 0);
  auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  bytes[12] = 1;
  bytes[14] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = paint(x, y);
      const std::size_t at = 40 + static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
      bytes[at] = GetBValue(c);
      bytes[at + 1] = GetGValue(c);
      bytes[at + 2] = GetRValue(c);
    }
  return bytes;
}

// Left half transparent, right half blue.
std::vector<std::uint8_t> HalfPicture(int size) {
  return BitmapResource(size, size, [size](int x, int) { return x < size / 2 ? kMagenta : kBlue; });
}

// The table data, with pictures found through the real resource handler over the test's folder.
class CPictureData : public test::CControlData {
 public:
  CPictureData() : handler(kFolder) {}
  CResourceHandler handler;
  std::u16string layoutLibrary = u"L.dll";
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> optionValues;  // (option, keyword)
  std::vector<std::string> changes;

  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override {
    return handler.GetModule(libraries, id, type);
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout") return E_FAIL;
    name = layoutLibrary;
    return S_OK;
  }
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    auto it = optionValues.find({option, keyword});
    if (it == optionValues.end()) return CControlData::GetOptionKeyword(feature, option, keyword, out);
    out = it->second;
    return S_OK;
  }
  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    changes.push_back(feature + "=" + option);
    return true;
  }
};

// Entries whose states the test sets; SelectIndex makes the chosen entry current.
class CFixedInfo : public CDspInfo_Select {
 public:
  CFixedInfo(IDataMgr_UI* data, const std::vector<int>& states, unsigned current) : CDspInfo_Select(data, nullptr) {
    feature_ = "F";
    for (std::size_t i = 0; i < states.size(); ++i) options_.push_back({"O" + std::to_string(i), u"", states[i]});
    current_ = current;
  }
  bool BindFeature(const std::string&) override { return false; }
  bool UpdateFeatureState() override { return false; }
  bool UpdateOptionStates() override { return false; }
  bool LoadValue() override { return false; }
};

class CCountingOpener : public IDialogOpener {
 public:
  std::vector<std::string> opened;
  int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
    opened.push_back(request.layout);
    return IDOK;
  }
};

class BitmapCtrlTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    qv::user::Recorder::Clear();
    data_.layouts[kLayout] = {20, {{"Resource", kPicture}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"Feature", {}, {{"O0", u"Zero"}}};
  }
  void TearDown() override {
    page_.reset();
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }
  // A resource library of the folder made of the given bitmaps (id -> resource bytes).
  void Library(const char16_t* name, const std::map<std::uint16_t, std::vector<std::uint8_t>>& bitmaps,
               std::uint16_t type = 2) {
    qv::test::ResBuilder res;
    for (const auto& [id, bytes] : bitmaps) res.Add(type, id, bytes);
    auto host = qv::HostPathFromWindows(std::u16string(kFolder) + name);
    fs::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
  }
  // The page and its picture item at (50, 50) of the given size, clear of the page's own text.
  HWND Page(int width, int height) {
    page_ = std::make_unique<test::CTestPage>();
    item_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, kItemAt, kItemAt, width, height, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPicture)), nullptr, nullptr);
    return item_;
  }
  template <class Control = CBitmapCtrl>
  std::unique_ptr<Control> Make(const std::vector<int>& states = {}, unsigned current = 0) {
    auto control = std::make_unique<Control>(&context_, &data_, page_->Window(), kLayout);
    control->SetDspInfo(std::make_unique<CFixedInfo>(&data_, states, current));
    return control;
  }
  // Takes the window over and paints the page twice: the first paint may size the control.
  void Show(CBitmapCtrl& control) {
    control.UpdateFromDspInfo(nullptr);
    PaintPage();
    PaintPage();
  }
  void PaintPage() {
    RedrawWindow(page_->Window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_UPDATENOW);
  }
  // A pixel of the page, in the picture item's coordinates.
  COLORREF At(int x, int y) {
    HDC dc = GetDC(page_->Window());
    const COLORREF c = GetPixel(dc, kItemAt + x, kItemAt + y);
    ReleaseDC(page_->Window(), dc);
    return c;
  }
  SIZE ItemSize() {
    RECT r{};
    GetWindowRect(item_, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  int RefreshesPosted() {
    int posted = 0;
    MSG msg{};
    while (PeekMessageW(&msg, page_->Window(), kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE)) ++posted;
    return posted;
  }
  std::vector<std::u16string> CursorsSet() {
    std::vector<std::u16string> set;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "SetCursor") set.push_back(call.texts.at(0));
    return set;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CPictureData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND item_ = nullptr;
};

TEST_F(BitmapCtrlTest, ThePictureIdIsTheSecondOfExactlyTwoValues) {
  struct Case {
    const char* what;
    bool optionLevel;
    std::vector<std::string> values;  // as the keyword reader hands them over; empty: the read fails
    int id;
  };
  const Case cases[] = {
      {"one value", false, {"Lib"}, 0},
      {"library and id", true, {"Lib", "123"}, 123},
      {"three values", false, {"Lib", "1", "2"}, 0},
      {"leading digits", true, {"Lib", "12ab"}, 12},
      {"no digits", true, {"Lib", "x"}, 0},
      {"negative", false, {"Lib", "-7"}, -7},
      {"no keyword", true, {}, 0},
  };
  Page(16, 16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data_.features["F"].keywords.erase("*Bitmap:");
    data_.optionValues.clear();
    if (!c.values.empty()) {
      if (c.optionLevel) data_.optionValues[{"O1", "*Bitmap:"}] = c.values;
      else data_.features["F"].keywords["*Bitmap:"] = c.values;
    }
    auto control = c.optionLevel ? Make({0, 0}, 1) : Make();
    EXPECT_EQ(control->GetBitmapId(), c.id);
  }
}

TEST_F(BitmapCtrlTest, ThePictureComesFromTheFirstListedLibraryHoldingItElseFromLayout) {
  Library(u"A.dll", {{7, HalfPicture(4)}});
  Library(u"B.dll", {{9, HalfPicture(4)}});
  Library(u"L.dll", {{8, HalfPicture(4)}});
  Page(16, 16);
  data_.features["F"].keywords["*Bitmap:"] = {"A.dll,B.dll", "9"};
  auto control = Make();
  EXPECT_EQ(control->FindBitmapModule(9), data_.handler.GetModule(u"B.dll", 0, RT_BITMAP));
  EXPECT_EQ(control->FindBitmapModule(7), data_.handler.GetModule(u"A.dll", 0, RT_BITMAP));
  EXPECT_EQ(control->FindBitmapModule(8), data_.handler.GetModule(u"L.dll", 0, RT_BITMAP));
  EXPECT_EQ(control->FindBitmapModule(5), nullptr);
}

struct ScaleCase {
  const char* dpi;
  int pictureSize;
  int drawnSize;
};

// The transparent half shows the page's background, the blue half is drawn, and the picture
// reaches exactly its scaled size.
TEST_F(BitmapCtrlTest, APictureIsDrawnAtTheScreensScaleWithItsMagentaTransparent) {
  const ScaleCase cases[] = {{"96", 16, 16}, {"120", 16, 20}, {"120", 15, 19}};
  Library(u"L.dll", {{16, HalfPicture(16)}, {15, HalfPicture(15)}});
  const COLORREF background = GetSysColor(COLOR_BTNFACE);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dpi) + " dpi, " + std::to_string(c.pictureSize));
    machine().SetKnob("display.dpi", c.dpi);
    Page(c.drawnSize, c.drawnSize);
    data_.features["F"].keywords["*Bitmap:"] = {"L.dll", std::to_string(c.pictureSize)};
    auto control = Make();
    Show(*control);
    const int last = c.drawnSize - 1;
    EXPECT_EQ(At(last, last), kBlue);
    EXPECT_EQ(At(last, 0), kBlue);
    EXPECT_EQ(At(0, 0), background);
    EXPECT_EQ(At(c.drawnSize / 2 - 2, last), background);
    EXPECT_EQ(At(c.drawnSize, last), background);  // beyond the picture
    EXPECT_EQ(control->MinWidth(), c.drawnSize);
    EXPECT_EQ(control->MinHeight(), c.drawnSize);
    control.reset();
  }
}

// Only exact magenta is transparent: the colours a faulty mask would lose or let through, white,
// black and the near-magentas, are drawn as they are.
TEST_F(BitmapCtrlTest, OnlyExactMagentaIsTransparent) {
  const COLORREF columns[] = {kMagenta,         RGB(255, 255, 255), RGB(0, 0, 0), RGB(254, 0, 255),
                              RGB(255, 1, 255), RGB(255, 0, 254),   kBlue,        kMagenta};
  constexpr int kSize = 16;
  Library(u"L.dll", {{kSize, BitmapResource(kSize, kSize, [&columns](int x, int) { return columns[x / 2]; })}});
  data_.features["F"].keywords["*Bitmap:"] = {"L.dll", std::to_string(kSize)};
  Page(kSize, kSize);
  auto control = Make();
  Show(*control);
  const COLORREF background = GetSysColor(COLOR_BTNFACE);
  for (int column = 0; column < 8; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(At(column * 2 + 1, 7), columns[column] == kMagenta ? background : columns[column]);
  }
}

// A background the first paint could not capture (no bitmap that large) is taken at a later one,
// so the transparent parts show the page and not the blank canvas.
TEST_F(BitmapCtrlTest, ABackgroundThatCouldNotBeCapturedIsTakenAtTheNextPaint) {
  Library(u"L.dll", {{16, HalfPicture(16)}});
  data_.features["F"].keywords["*Bitmap:"] = {"L.dll", "16"};
  Page(20000, 20000);
  auto control = Make();
  Show(*control);
  SetWindowPos(item_, nullptr, 0, 0, 16, 16, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PaintPage();
  EXPECT_EQ(At(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(At(15, 15), kBlue);
}

TEST_F(BitmapCtrlTest, ASinglePictureWidensItsControlAndAMixedOneDrawsLayersInPlace) {
  machine().SetKnob("display.dpi", "120");
  Library(u"L.dll", {{16, HalfPicture(16)}, {4, BitmapResource(4, 4, [](int, int) { return kRed; })}});
  data_.features["F"].keywords["*Bitmap:"] = {"L.dll", "16"};
  Page(8, 30);
  auto single = Make();
  Show(*single);
  EXPECT_EQ(ItemSize().cx, 20);  // at least the scaled picture, never narrower than before
  EXPECT_EQ(ItemSize().cy, 30);
  single.reset();

  // Mixed: the options in state 7 in list order, the later on top, at their offsets, 1:1.
  data_.features["F"].keywords["*ImageMixed:"] = {"True"};
  data_.optionValues[{"O0", "*Bitmap:"}] = {"L.dll", "16"};
  data_.optionValues[{"O1", "*Bitmap:"}] = {"L.dll", "4"};
  data_.optionValues[{"O1", "*XOffset:"}] = {"10"};
  data_.optionValues[{"O1", "*YOffset:"}] = {"2"};
  data_.optionValues[{"O2", "*Bitmap:"}] = {"L.dll", "4"};  // not in state 7: not drawn
  data_.optionValues[{"O3", "*Bitmap:"}] = {"L.dll", "4"};
  data_.optionValues[{"O3", "*XOffset:"}] = {"abc"};  // no number: 0
  Page(30, 30);
  auto mixed = Make({7, 7, 0, 7});
  Show(*mixed);
  EXPECT_EQ(ItemSize().cx, 30);
  EXPECT_EQ(ItemSize().cy, 30);
  ASSERT_EQ(mixed->Images().size(), 3u);
  EXPECT_EQ(mixed->Images()[1].x, 10);
  EXPECT_EQ(mixed->Images()[2].x, 0);
  EXPECT_EQ(At(11, 3), kRed);    // O1 over the blue half of O0
  EXPECT_EQ(At(14, 10), kBlue);  // O0, unscaled: its 16 pixels end at 15
  EXPECT_EQ(At(16, 10), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(At(1, 1), kRed);  // O3 at 0, 0 over O0's transparent half
  EXPECT_EQ(At(5, 5), GetSysColor(COLOR_BTNFACE));
}

// Ids that name nothing, another resource type, or a bitmap that does not load draw nothing and
// leave the background.
TEST_F(BitmapCtrlTest, PicturesThatCannotBeHadDrawNothing) {
  Library(u"L.dll", {{16, HalfPicture(16)}, {3, {1, 2, 3}}});
  Library(u"R.dll", {{16, HalfPicture(16)}}, 10);
  const std::vector<std::string> bad[] = {{"L.dll", "99"}, {"R.dll", "16"}, {"L.dll", "3"}, {"L.dll", "0"}};
  for (const auto& values : bad) {
    SCOPED_TRACE(values[0] + " " + values[1]);
    Page(16, 16);
    data_.features["F"].keywords["*Bitmap:"] = values;
    data_.layoutLibrary = values[0] == "R.dll" ? u"R.dll" : u"L.dll";
    auto control = Make();
    Show(*control);
    EXPECT_EQ(At(15, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(control->MinWidth(), 0);
  }
}

TEST_F(BitmapCtrlTest, MessagesBeforeTheWindowIsTakenOverFail) {
  Page(16, 16);
  const auto own = GetWindowLongPtrW(item_, GWLP_WNDPROC);
  auto control = Make<CClickBitmap>();
  CMsgInfo message(WM_MOUSEMOVE, 0, 0, page_->Window());
  EXPECT_EQ(control->OnWindowMessage(&message), E_FAIL);
  control->UpdateFromDspInfo(nullptr);
  EXPECT_NE(GetWindowLongPtrW(item_, GWLP_WNDPROC), own);
  EXPECT_EQ(control->OnWindowMessage(&message), 0);
  // The destructor gives the window its own procedure back.
  control.reset();
  EXPECT_EQ(GetWindowLongPtrW(item_, GWLP_WNDPROC), own);
  EXPECT_EQ(GetWindowLongPtrW(item_, GWLP_USERDATA), 0);
}

TEST_F(BitmapCtrlTest, AClickSelectsTheNextSelectableOptionOnce) {
  Page(16, 16);
  auto control = Make<CSelectOptionBitmap>({0, 4, 0, 7}, 2);
  const ULONG_PTR style = GetClassLongPtrW(item_, GCL_STYLE);
  SetClassLongPtrW(item_, GCL_STYLE, static_cast<LONG_PTR>(style | CS_DBLCLKS));
  control->OnPageActivate(nullptr);
  EXPECT_EQ(GetClassLongPtrW(item_, GCL_STYLE) & CS_DBLCLKS, 0u);
  SetClassLongPtrW(item_, GCL_STYLE, static_cast<LONG_PTR>(style));
  RefreshesPosted();

  ASSERT_TRUE(qv::user::RunDialogStep(page_->Window(), {"click:#1092", "click", u"#1092", std::nullopt}));
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=O0"});
  EXPECT_EQ(control->GetDspInfo()->GetCurrentIndex(), 0u);
  EXPECT_EQ(RefreshesPosted(), 1);
  EXPECT_EQ(CursorsSet(), std::vector<std::u16string>{u"IDC_HAND"});
  EXPECT_TRUE(control->ClickChanged());
  EXPECT_TRUE(control->NeedsRedraw(0, false));
  control->UpdateFromDspInfo(nullptr);  // the refresh redraws and clears the flag
  EXPECT_FALSE(control->ClickChanged());

  // With one selectable option a click keeps it and posts nothing.
  control.reset();
  data_.changes.clear();
  auto single = Make<CSelectOptionBitmap>({4, 0, 7}, 1);
  single->UpdateFromDspInfo(nullptr);
  ASSERT_TRUE(qv::user::RunDialogStep(page_->Window(), {"click:#1092", "click", u"#1092", std::nullopt}));
  EXPECT_TRUE(data_.changes.empty());
  EXPECT_EQ(RefreshesPosted(), 0);
  EXPECT_FALSE(single->ClickChanged());
}

TEST_F(BitmapCtrlTest, AnActionPictureOpensItsDialogAndRefreshesWheneverThereIsAnAction) {
  CCountingOpener opener;
  context_.SetDialogOpener(&opener);
  struct Case {
    const char* what;
    std::vector<std::string> action;  // empty: no "*Action:"
    std::vector<std::string> opened;
    int refreshes;
  };
  const Case cases[] = {
      {"open a dialog", {"OpenDialog", "DLG_D029_About"}, {"DLG_D029_About"}, 1},
      {"defaults", {"Default"}, {}, 1},
      {"no action", {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page(16, 16);
    opener.opened.clear();
    if (c.action.empty()) data_.features["F"].keywords.erase("*Action:");
    else data_.features["F"].keywords["*Action:"] = c.action;
    auto control = Make<CActionBitmap>();
    control->UpdateFromDspInfo(nullptr);
    RefreshesPosted();
    ASSERT_TRUE(qv::user::RunDialogStep(page_->Window(), {"click:#1092", "click", u"#1092", std::nullopt}));
    EXPECT_EQ(opener.opened, c.opened);
    EXPECT_EQ(RefreshesPosted(), c.refreshes);
  }
  context_.SetDialogOpener(nullptr);
}

// A disabled picture keeps the arrow: the hand is for pictures a user can click.
TEST_F(BitmapCtrlTest, TheHandShowsOnlyOverAnEnabledVisiblePicture) {
  Page(16, 16);
  auto control = Make<CClickBitmap>();
  control->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(SendMessageW(item_, WM_SETCURSOR, reinterpret_cast<WPARAM>(item_), 0), 1);
  EnableWindow(item_, FALSE);
  EXPECT_EQ(SendMessageW(item_, WM_SETCURSOR, reinterpret_cast<WPARAM>(item_), 0), 1);
  EXPECT_EQ(CursorsSet(), std::vector<std::u16string>{u"IDC_HAND"});
}

}  // namespace
}  // namespace Qvpf
