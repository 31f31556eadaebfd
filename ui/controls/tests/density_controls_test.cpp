// The toner-density dialog on real window surfaces: the indicator's bars by target colour and
// value, cells measured from the dialog's items, the painting of the invalid part only; the range
// message of the density boxes; the colour-correction lists under the general graphics mode.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/shapes.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/density_controls.h"
#include "ui/controls/tests/numeric_control_data.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kIndicator = 1338;
// The 21 cell items take consecutive ids row by row from here: row r, step s has id 1339 + 7r + s.
// The Mid row therefore starts at 1346 and the last cell, High_P3, is 1359. SetUp and AddCells
// both count in this order and have to agree.
constexpr UINT kFirstCell = 1339;
constexpr int kAt = 20;        // the indicator's corner on the page
constexpr int kCellStep = 16;  // cells of 12 x 12 every 16 pixels, from (4, 4) of the indicator
constexpr const char* kRowNames[] = {"Low", "Mid", "High"};
constexpr const char* kStepNames[] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};
constexpr COLORREF kWhite = RGB(255, 255, 255);

class CDensityData : public test::CNumericControlData {
 public:
  bool LoadStringFromDlls(const std::u16string& library, UINT id, std::u16string& text) override {
    // The range message shows its three inserts.
    if (id != 4031) return test::CNumericControlData::LoadStringFromDlls(library, id, text);
    // With this text a box for a feature called Low with the limits -3 and 3 reads "Low|-3|3",
    // which can be compared as one string.
    text = u"%1|%2|%3";
    return true;
  }
};

class DensityControlsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    // Boxes() returns whatever the recorder holds, so the list starts empty for each test.
    qv::user::Recorder::Clear();
    data_.layouts["BMP_D023_INDICATOR"] = {20, {{"Resource", kIndicator}}, {}, ""};
    data_.itemFeatures["BMP_D023_INDICATOR"] = "TargetColor";
    data_.features["TargetColor"] = {u"Target", {}, {{"Cyan", u"Cyan"}, {"Yellow", u"Yellow"}}};
    UINT id = kFirstCell;
    for (const char* row : kRowNames)
      for (const char* step : kStepNames)
        data_.layouts[std::string("BMP_D023_") + row + "_" + step] = {20, {{"Resource", id++}}, {}, ""};
    page_ = std::make_unique<test::CTestPage>();
    // The window is 120 x 56 at (20, 20), so it covers the page pixels 20 to 139 across and 20 to
    // 75 down. The pixel checks depend on these numbers.
    CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, kAt, kAt, 120, 56, page_->Window(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kIndicator)), nullptr, nullptr);
  }
  void TearDown() override {
    // The indicator works on the page's window, so it goes before the page does.
    indicator_.reset();
    page_.reset();
    MachineTest::TearDown();
  }
  // The dialog's frame items, hidden as the template keeps them; `skip` is left out.
  void AddCells(UINT skip = 0) {
    for (int row = 0; row < kDensityRows; ++row)
      for (int step = 0; step < kDensitySteps; ++step) {
        // Row 1, step 3 gives id 1339 + 7 + 3 = 1349, placed at x = 20 + 4 + 48 = 72 and y = 20 +
        // 4 + 18 = 42 of the page.
        const UINT id = kFirstCell + static_cast<UINT>(row * kDensitySteps + step);
        if (id == skip) continue;
        CreateWindowExW(0, u"Static", u"", WS_CHILD, kAt + 4 + step * kCellStep, kAt + 4 + row * 18, 12, 12,
                        page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
      }
  }
  void Open() {
    // The cells are measured during activation, so AddCells has to run before Open. A later Open
    // in the same test builds the new indicator first and then destroys the old one.
    indicator_ = std::make_unique<CBitmapCtrl_Indicator>(&context_, &data_, page_->Window(), "BMP_D023_INDICATOR");
    indicator_->Initialize(nullptr);
    indicator_->OnPageActivate(nullptr);
    PaintPage();
  }
  void PaintPage() {
    // RDW_ERASENOW and RDW_UPDATENOW make the painting happen inside this call, so the pixels can
    // be read as soon as it returns.
    RedrawWindow(page_->Window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_UPDATENOW);
  }
  COLORREF Page(int x, int y) {
    HDC dc = GetDC(page_->Window());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(page_->Window(), dc);
    return c;
  }
  // The inside of a cell and its outline, as painted.
  COLORREF Inside(int row, int step) { return Page(kAt + 10 + step * kCellStep, kAt + 10 + row * 18); }
  // This point lies on the cell's left pixel column, 6 pixels left of the one Inside reads and at
  // the same height.
  COLORREF Outline(int row, int step) { return Page(kAt + 4 + step * kCellStep, kAt + 10 + row * 18); }
  std::vector<COLORREF> Row(int row) {
    std::vector<COLORREF> cells;
    for (int step = 0; step < kDensitySteps; ++step) cells.push_back(Inside(row, step));
    return cells;
  }
  static std::vector<COLORREF> Bar(COLORREF colour, int filled) {
    // The bar starts out all white and is coloured from the left, so Bar(c, 4) is four cells of c
    // followed by three white ones. A count of 0 leaves it white.
    std::vector<COLORREF> cells(kDensitySteps, kWhite);
    for (int i = 0; i < filled && i < kDensitySteps; ++i) cells[i] = colour;
    return cells;
  }
  std::vector<std::vector<std::u16string>> Boxes() {
    std::vector<std::vector<std::u16string>> shown;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW") shown.push_back(call.texts);
    return shown;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CDensityData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::unique_ptr<CBitmapCtrl_Indicator> indicator_;
};

// A value v fills v + 4 of the seven cells: -3 fills one, 0 fills four and 3 fills all. Each row
// has its own shade of the target colour. The literals are COLORREFs, with blue in the high byte
// and red in the low one, so 0xFFFF00 is full cyan and 0x00FFFF full yellow.
TEST_F(DensityControlsTest, TheBarsGrowFromTheLeftInTheTargetsShades) {
  const struct {
    const char* target;
    std::map<std::string, std::string> values;  // low, middle, high features
    std::vector<std::vector<COLORREF>> rows;
  } cases[] = {
      {"Cyan",
       {{"LowDensity_Cyan", "-3"}, {"MiddleDensity_Cyan", "3"}, {"HighDensity_Cyan", "0"}},
       {Bar(0xF9F9A4, 1), Bar(0xFFFF00, 7), Bar(0xCDCD30, 4)}},
      {"Magenta",
       {{"LowDensity_Magenta", "1"}, {"MiddleDensity_Magenta", "-2"}, {"HighDensity_Magenta", "2"}},
       {Bar(0xF9A4F9, 5), Bar(0xFF00FF, 2), Bar(0xCD1ECD, 6)}},
      {"Black",
       {{"LowDensity_Black", "3"}, {"MiddleDensity_Black", "3"}, {"HighDensity_Black", "3"}},
       {Bar(0x787878, 7), Bar(0x464646, 7), Bar(0x000000, 7)}},
      // Any other target is yellow; values beyond the steps fill all or nothing; unreadable is 0.
      {"Purple",
       {{"LowDensity_Yellow", "9"}, {"MiddleDensity_Yellow", "-2147483648"}, {"HighDensity_Yellow", "x"}},
       {Bar(0xA4F9F9, 7), Bar(0x00FFFF, 0), Bar(0x30CDCD, 4)}},
  };
  AddCells();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // This replaces the whole map, so no density of an earlier case survives. The target has to be
    // added afterwards or it would be wiped too.
    data_.values = c.values;
    data_.values["TargetColor"] = c.target;
    Open();
    for (int row = 0; row < kDensityRows; ++row) EXPECT_EQ(Row(row), c.rows[row]) << "row " << row;
    // In the Magenta and Purple cases this cell is not filled, so the outline does not depend on
    // the fill.
    EXPECT_EQ(Outline(1, 3), RGB(0, 0, 0));
    EXPECT_EQ(Page(kAt, kAt), RGB(0, 0, 0));       // the border
    // The last cell ends at 4 + 6 * 16 + 12 = 112, so column 118 is past the cells and still
    // inside the border at 119.
    EXPECT_EQ(Page(kAt + 118, kAt + 54), kWhite);  // the white client beside the cells
  }
}

TEST_F(DensityControlsTest, CellsAreMeasuredOnceAndAMissingItemIsAnEmptyCell) {
  AddCells(kFirstCell + 7);  // no "BMP_D023_Mid_M3"
  data_.values = {{"TargetColor", "Cyan"}, {"MiddleDensity_Cyan", "3"}};
  Open();
  // Cell() answers in the indicator's own coordinates: the item stands at page x = 40, which is 20
  // from the indicator's left edge.
  EXPECT_EQ(indicator_->Cell(0, 1).left, 4 + kCellStep);
  EXPECT_EQ(indicator_->Cell(2, 0).top, 4 + 2 * 18);
  const RECT& missing = indicator_->Cell(1, 0);
  EXPECT_EQ(missing.right - missing.left, 0);
  // The value 3 would fill this cell too, but an empty rectangle draws nothing. The cells after it
  // keep their places, as the next check shows.
  EXPECT_EQ(Inside(1, 0), kWhite);
  EXPECT_EQ(Inside(1, 1), 0xFFFF00);

  // Moving an item later changes nothing: the cells were read at the first activation.
  SetWindowPos(GetDlgItem(page_->Window(), static_cast<int>(kFirstCell + 1)), nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  // The item now stands at page x = 0. Measured again, its cell would start at 0 - 20 = -20
  // instead of 20.
  indicator_->OnPageActivate(nullptr);
  EXPECT_EQ(indicator_->Cell(0, 1).left, 4 + kCellStep);
}

// A paint copies only the part asked for: a part painted over on the screen comes back, the
// rest of the window is left as it is.
TEST_F(DensityControlsTest, APaintCopiesTheInvalidPartFromTheSurface) {
  AddCells();
  // The value 3 fills the whole Low row, so both cells read at the end were cyan before the red
  // was painted.
  data_.values = {{"TargetColor", "Cyan"}, {"LowDensity_Cyan", "3"}};
  Open();
  HWND window = GetDlgItem(page_->Window(), static_cast<int>(kIndicator));
  // Drawing through GetDC goes straight to the screen and past the control's painting, so the
  // control does not know that its picture was covered.
  HDC dc = GetDC(window);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 120, 56};
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(window, dc);
  // The part ends at column 60. The first cell's test pixel is at window column 10, inside it; the
  // seventh's is at 10 + 6 * 16 = 106, outside it, and stays red.
  RECT part{4, 4, 60, 16};
  RedrawWindow(window, &part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(Inside(0, 0), 0xF9F9A4);
  EXPECT_EQ(Inside(0, 6), RGB(255, 0, 0));
}

// The label loses its leading white space and its accelerator, either "&" or a whole "(&L)", and
// ends at the first line break or "%s". A space before the cut stays, so "Low " and "Middle " keep
// theirs, and a blank text gives an empty label.
TEST_F(DensityControlsTest, TheRangeMessageNamesTheFeatureByItsFirstLine) {
  const struct {
    const char16_t* display;
    const char16_t* label;
  } cases[] = {
      {u"&Low Density", u"Low Density"},
      {u"  Low (&L)\r\nSecond line", u"Low "},
      {u"\tMiddle %s density", u"Middle "},
      {u"   ", u""},
  };
  constexpr UINT kEdit = 1332;
  constexpr UINT kUpDown = 1333;
  data_.layouts["SPN_D023_LowDensity"] = {19, {{"Resource", kEdit}, {"SubResource", kUpDown}}, {}, ""};
  data_.itemFeatures["SPN_D023_LowDensity"] = "LowDensity_Cyan";
  data_.values["LowDensity_Cyan"] = "0";
  page_->Add(u"Edit", kEdit, u"4");
  for (const auto& c : cases) {
    // The feature is set before the box is made, so each case gets a new box that reads its own
    // display text.
    data_.features["LowDensity_Cyan"] = {c.display, {{"*MinValue:", {"-3"}}, {"*MaxValue:", {"3"}}}, {}};
    CSpinEditBox_Density box(&context_, &data_, page_->Window(), "SPN_D023_LowDensity");
    box.Initialize(nullptr);
    box.OnPageActivate(nullptr);
    box.ShowInputError();
    ASSERT_FALSE(Boxes().empty());
    // Boxes pile up over the cases and the last one belongs to this case. Neighbouring cases have
    // different labels, so a case that showed no box would fail here.
    EXPECT_EQ(Boxes().back()[0], std::u16string(c.label) + u"|-3|3");
  }
}

TEST_F(DensityControlsTest, TheCorrectionListsAreDisabledUnderTheGeneralGraphicsMode) {
  constexpr UINT kCombo = 1361;
  data_.layouts["CMB_D022_RGBColorCorrection"] = {8, {{"Resource", kCombo}}, {}, ""};
  data_.itemFeatures["CMB_D022_RGBColorCorrection"] = "RGBColorCorrection";
  data_.features["RGBColorCorrection"] = {u"RGB", {}, {{"Vivid", u"Vivid"}, {"Off", u"Off"}}};
  data_.values = {{"RGBColorCorrection", "Vivid"}, {"GraphicsMode", "General"}};
  HWND combo = page_->Add(u"ComboBox", kCombo, u"");
  CComboBox_RGBColorCorrection list(&context_, &data_, page_->Window(), "CMB_D022_RGBColorCorrection");
  list.Initialize(nullptr);
  // The state is worked out from the settings at the moment of the call, so it has to be called
  // again after GraphicsMode changes.
  list.ShowByCurrentState();
  EXPECT_FALSE(IsWindowEnabled(combo));
  EXPECT_TRUE(IsWindowVisible(combo));
  data_.values["GraphicsMode"] = "Photo";
  // The second call must enable the list again: the disabling follows the mode and is not
  // permanent.
  list.ShowByCurrentState();
  EXPECT_TRUE(IsWindowEnabled(combo));
}

}  // namespace
}  // namespace Qvpf
