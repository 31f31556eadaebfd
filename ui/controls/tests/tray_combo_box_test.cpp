// The tray list: the valid trays it numbers by, the numbers of listed trays, the column texts, the
// feed icons and the padded tip.
#include "ui/controls/tray_combo_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/menu.h"
#include "platform/user/window_paint.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/controls/tests/tray_data.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

// Checks the tray combo box against a scripted data manager, with widths measured in the screen's
// font. A test fills data_ first and then calls Box(), which sets the hidden names and the bins
// and ends with LoadValidTrays, so the sequence must be in place by then. The valid trays are
// stored as "ValidTray" and read back, and the tray numbers follow from them. Tests of texts,
// widths, the tip or drawing also call BuildTrayColumns, and again when the values behind the
// texts change.
class CSequenceData : public test::CTrayData {
 public:
  std::vector<std::string> sequence;
  bool evaluates = true;
  std::string storedInstead;  // what the model keeps of "ValidTray", when the test says so
  bool replaceStored = false;

  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override {
    if (macro != "@CM_InputBin_ADCSequence" || feature != "InputBin" || !evaluates) return E_FAIL;
    options = sequence;
    return S_OK;
  }
  // Swaps the value on its way in, so a box that kept its own copy of what it wrote, instead of
  // reading "ValidTray" back, would show the wrong trays.
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    return CTrayData::SetValue(feature, feature == "ValidTray" && replaceStored ? storedInstead : option);
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout") return E_FAIL;
    name = u"qvres.dll";
    return S_OK;
  }
};

// Measures texts as the screen's font draws them (the box has no window of its own here).
class CTestTrayBox : public CComboBox_InputBinAndPaperInfo {
 public:
  using CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo;
  std::vector<std::string> hidden;
  std::vector<std::string> HiddenBins() override { return hidden; }
  // DT_CALCRECT draws nothing and stretches rect to the text. The tests measure through this
  // method too, which keeps their expected widths in step with the box's.
  int MeasureText(const std::u16string& text) override {
    HDC dc = GetDC(nullptr);
    RECT rect{};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    ReleaseDC(nullptr, dc);
    return rect.right - rect.left;
  }
};

// Bins with the current one the test names.
class CCurrentBins : public test::CFixedBins {
 public:
  CCurrentBins(IDataMgr_UI* data, std::vector<DspOptionEntry> bins, unsigned current)
      : CFixedBins(data, std::move(bins)) {
    // Set in the body because current_ belongs to a base class, out of reach of the initializer
    // list. It is an index into the bins: 1 in Auto, Tray1, Tray2 makes Tray1 the current one.
    current_ = current;
  }
};

class TrayComboBoxTest : public qv::test::MachineTest {
 protected:
  std::unique_ptr<CTestTrayBox> Box(std::vector<DspOptionEntry> bins, std::vector<std::string> hidden = {},
                                    int autoEntry = 1, const char* layout = "CMB_D066_InputBin",
                                    unsigned current = 0) {
    auto box = std::make_unique<CTestTrayBox>(nullptr, &data_, nullptr, layout, autoEntry);
    box->hidden = std::move(hidden);
    box->SetDspInfo(std::make_unique<CCurrentBins>(&data_, std::move(bins), current));
    box->LoadValidTrays();
    return box;
  }
  static std::vector<int> Numbers(CTestTrayBox& box, unsigned listed) {
    std::vector<int> numbers;
    for (unsigned i = 0; i < listed; ++i) numbers.push_back(box.TrayNumberOf(i));
    return numbers;
  }

  CSequenceData data_;
};

// Widens the name byte by byte to serve as the display name too, which works for plain ASCII
// names. In these tests a bin in state 7 takes no list position.
DspOptionEntry Bin(const char* name, int state = 0) { return {name, std::u16string(name, name + std::strlen(name)), state}; }

TEST_F(TrayComboBoxTest, ValidTraysAreTheSequenceLessHiddenBinsAsTheModelKeepsThem) {
  data_.sequence = {"Tray1", "Tray2", "Tray3"};
  auto box = Box({Bin("Auto"), Bin("Tray1"), Bin("Tray2", 7), Bin("Tray3")}, {"Tray2"});
  // Tray2 is named as hidden and drops out. The stored text ends each name with '#', the last one
  // as well.
  EXPECT_EQ(data_.values["ValidTray"], "Tray1#Tray3#");
  EXPECT_EQ(box->ValidTrays(), (std::vector<std::string>{"Tray1", "Tray3"}));

  struct Case {
    const char* name;
    bool evaluates;
    const char* stored;
    std::vector<std::string> trays;
  };
  // The split drops empty parts, so "##Tray1###Tray3" gives two names, and it needs no '#' at the
  // end. Names are not checked against the bins: "Drawer9" stays although no bin has it. In the
  // first case "Tray1#Tray3#" is still stored from the box above and must not come through.
  const Case cases[] = {
      {"a macro that evaluates to nothing", false, nullptr, {}},
      {"a value without '#'", true, "Tray2", {"Tray2"}},
      {"empty parts", true, "##Tray1###Tray3", {"Tray1", "Tray3"}},
      {"a value naming no option", true, "Drawer9#", {"Drawer9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.evaluates = c.evaluates;
    data_.replaceStored = c.stored != nullptr;
    data_.storedInstead = c.stored ? c.stored : "";
    auto other = Box({Bin("Auto"), Bin("Tray1"), Bin("Tray2"), Bin("Tray3")});
    EXPECT_EQ(other->ValidTrays(), c.trays);
    // A listed tray the valid trays do not name has no number.
    EXPECT_EQ(other->TrayNumberOf(1), c.trays.size() > 0 && c.trays[0] == "Tray1" ? 1 : 0);
  }
}

TEST_F(TrayComboBoxTest, TrayNumbersFollowTheValidTraysAndMoveUpAfterTheBypassTray) {
  struct Case {
    const char* name;
    std::vector<DspOptionEntry> bins;
    std::vector<std::string> hidden;
    std::vector<int> numbers;  // by listed position
  };
  // A tray's number is its place among the valid trays, plus one when it is listed after the
  // bypass tray; the other bins get 0. With the bypass tray third in the list, Tray1 keeps 1,
  // while Tray2 and Tray3 go from 2 and 3 to 3 and 4. In the last case hiding Tray1 makes Tray2
  // the first valid tray, and the bypass tray lifts it to 2.
  const Case cases[] = {
      {"no bypass tray", {Bin("Auto"), Bin("Tray1"), Bin("Tray2"), Bin("Tray3")}, {}, {0, 1, 2, 3}},
      {"the bypass tray second",
       {Bin("Auto"), Bin("Tray1"), Bin("Bypass"), Bin("Tray2"), Bin("Tray3")},
       {},
       {0, 1, 0, 3, 4}},
      {"a hidden tray", {Bin("Auto"), Bin("Tray1", 7), Bin("Tray2"), Bin("Tray3")}, {"Tray1"}, {0, 1, 2}},
      {"a hidden bin before the bypass tray",
       {Bin("Auto"), Bin("Auto_Type_Color"), Bin("Tray1", 7), Bin("Bypass"), Bin("Tray2")},
       {"Tray1"},
       {0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.sequence = {"Tray1", "Tray2", "Tray3"};
    auto box = Box(c.bins, c.hidden);
    EXPECT_EQ(Numbers(*box, static_cast<unsigned>(c.numbers.size())), c.numbers);
  }
}

TEST_F(TrayComboBoxTest, ColumnsHoldEachTraysPaper) {
  data_.sequence = {"Tray1", "Tray2"};
  // The keys carry tray numbers, not bin names: Tray2 is listed after the bypass tray and reads
  // the "_Tray3" keys, so its "_Tray2" values here must not show up. Auto takes the plain
  // "PaperType" and "PaperColor".
  data_.values = {{"PaperType", "Plain"},         {"PaperColor", "Blue"},          {"PDLKind", "QNT"},
                  {"BypassPaperType", "Plain"},   {"PaperSize_Tray1", "A4"},       {"PaperDirection_Tray1", "LEF"},
                  {"pfsst_FeedDirection", "FB"},  {"PaperType_Tray1", "OHP"},      {"PaperColor_Tray1", "White"},
                  {"PaperSize_Tray2", "*Size:210000,297000"}, {"PaperType_Tray2", "Tab2"}, {"NumberInSequence", "4"}};
  data_.features["OHPPaperTypeDisplayName"] = {u"Transparency", {}, {}};
  const std::vector<DspOptionEntry> bins = {Bin("Auto"), Bin("Tray1"), Bin("Bypass"), Bin("Tray2"),
                                            Bin("Interposer"), Bin("Tray9")};
  auto box = Box(bins);
  box->BuildTrayColumns();
  ASSERT_NE(box->TrayInfo("Auto"), nullptr);
  EXPECT_EQ(box->TrayInfo("Auto")->type, u"Plain");
  EXPECT_EQ(box->TrayInfo("Auto")->colour, u"Blue");
  ASSERT_NE(box->TrayInfo("Tray1"), nullptr);
  EXPECT_EQ(box->TrayInfo("Tray1")->size, u"A4 Base Short Edge");
  EXPECT_EQ(box->TrayInfo("Tray1")->type, u"Transparency");
  EXPECT_EQ(box->TrayInfo("Tray1")->colour, u"White");
  ASSERT_NE(box->TrayInfo("Bypass"), nullptr);
  EXPECT_EQ(box->TrayInfo("Bypass")->type, u"Plain Bypass");
  ASSERT_NE(box->TrayInfo("Tray2"), nullptr);  // tray 3 after the bypass tray
  EXPECT_EQ(box->TrayInfo("Tray2")->size, u"");
  EXPECT_EQ(box->TrayInfo("Tray2")->type, u"");
  data_.values["PaperSize_Tray3"] = "*Size:210000,297000";
  data_.values["PaperType_Tray3"] = "Tab2";
  // The texts are made by this call, so the new "_Tray3" values need another run. No direction is
  // set for tray 3, which leaves its size without an edge.
  box->BuildTrayColumns();
  EXPECT_EQ(box->TrayInfo("Tray2")->size, u"210x297mm");
  EXPECT_EQ(box->TrayInfo("Tray2")->type, u"Tab 2(4)");
  ASSERT_NE(box->TrayInfo("Interposer"), nullptr);
  EXPECT_EQ(box->TrayInfo("Interposer")->type, u"");
  EXPECT_EQ(box->TrayInfo("Tray9"), nullptr) << "a tray without a number has no columns";

  auto transparencies = Box(bins, {}, 0, "CMB_D009_OHPPaperTray");
  transparencies->BuildTrayColumns();
  EXPECT_EQ(transparencies->TrayInfo("Auto"), nullptr);
  data_.values["PDLKind"] = "PS";
  data_.values["InputBin"] = "Tray1";
  data_.values["OHPPaperType"] = "Clear";
  transparencies->BuildTrayColumns();
  // "BypassPaperType" still holds "Plain", so this text shows that "OHPPaperType" took its place.
  EXPECT_EQ(transparencies->TrayInfo("Bypass")->type, u"Clear Film");
}

TEST_F(TrayComboBoxTest, FeedIconsFollowTheDirectionAndTheFeed) {
  // LEF with FB gives 22720, and changing either the direction or the feed gives the other icon. A
  // feed other than FB, even an empty one, acts like LR; an unknown direction gives 0, for no
  // icon.
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("LEF", "FB"), 22720u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("LEF", "LR"), 22721u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("SEF", "FB"), 22721u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("SEF", ""), 22720u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("Rotated", "FB"), 0u);
}

// The tip lines the current tray's four texts up under the list's columns: each, the colour too,
// is padded to its column.
TEST_F(TrayComboBoxTest, TheTipPadsEachOfTheFourTextsToItsColumn) {
  // The other tray's texts are the wider ones, so every text of the current tray needs padding.
  data_.sequence = {"Tray1", "Tray2"};
  data_.features["PaperColor"].options.push_back({"Turquoise", u"Turquoise"});
  data_.values = {{"PaperSize_Tray1", "A4"},         {"PaperDirection_Tray1", "LEF"}, {"pfsst_FeedDirection", "FB"},
                  {"PaperType_Tray1", "Plain"},      {"PaperColor_Tray1", "White"},   {"PaperSize_Tray2", "Letter"},
                  {"PaperDirection_Tray2", "LEF"},   {"PaperType_Tray2", "Tab2"},     {"PaperColor_Tray2", "Turquoise"},
                  {"NumberInSequence", "12"}};
  auto box = Box({Bin("Auto"), Bin("Tray1"), Bin("Tray2")}, {}, 1, "CMB_D066_InputBin", 1);
  box->BuildTrayColumns();
  const CTrayInfo* tray = box->TrayInfo("Tray1");
  ASSERT_NE(tray, nullptr);
  ASSERT_FALSE(tray->colour.empty());
  const int* columns = box->ColumnWidths();
  const int space = box->MeasureText(u" ");
  ASSERT_GT(space, 0);
  // Makes sure the colour needs more than one space of padding, or a tip that left it out could
  // pass the half-space tolerance below.
  ASSERT_GT(box->MeasureText(u"Turquoise") - box->MeasureText(tray->colour), space);
  std::u16string tip;
  box->GetCurrentOptionText(tip);
  std::size_t at = 0;
  const std::u16string texts[] = {u"Tray1", tray->size, tray->type, tray->colour};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(tip.compare(at, texts[i].size(), texts[i]), 0) << std::string(tip.begin(), tip.end());
    // The search starts behind the text, so spaces inside it do not count. After the last text
    // there is nothing but padding, and npos then stands for the end of the tip.
    const std::size_t end = tip.find_first_not_of(u' ', at + texts[i].size());
    const std::size_t spaces = (end == std::u16string::npos ? tip.size() : end) - at - texts[i].size();
    const double fill = static_cast<double>(columns[i] - box->MeasureText(texts[i])) / space;
    // Rounding to whole spaces misses the column by half a space at most: a gap of 21 with spaces
    // of 4 is 5.25, so 5 are expected.
    EXPECT_NEAR(static_cast<double>(spaces), fill, 0.5);
    at += texts[i].size() + spaces;
  }
  EXPECT_EQ(at, tip.size());
}

// The feed icon and the column texts land where each layout puts them: the icon after the name
// column with the extension on, at 71 dialog units without it; the texts in the measured columns
// or in the fixed ones.
TEST_F(TrayComboBoxTest, OwnerDrawPlacesTheFeedIconAndTheColumnsByTheLayout) {
  HMODULE library = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
  ASSERT_NE(library, nullptr);
  data_.module = library;
  data_.sequence = {"Tray1"};
  constexpr int kWidth = 400, kHeight = 20;
  // Real names: the name column is wide, so a column start that leaves it out lands elsewhere.
  const std::vector<DspOptionEntry> bins = {{"Auto", u"Auto Select", 0}, {"Tray1", u"Tray 1", 0}};
  auto item = [&](HDC dc) {
    DRAWITEMSTRUCT record{};
    record.CtlType = ODT_COMBOBOX;
    record.itemID = 1;
    record.itemAction = ODA_DRAWENTIRE;
    record.hDC = dc;
    record.rcItem = RECT{0, 0, kWidth, kHeight};
    return record;
  };
  auto same = [&](HDC a, HDC b) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (GetPixel(a, x, y) != GetPixel(b, x, y)) return false;
    return true;
  };
  // The icon as drawn straight from the library at x.
  auto reference = [&](test::CSurface& surface, UINT id, int x) {
    auto icon = static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED));
    ASSERT_NE(icon, nullptr);
    DrawIconEx(surface.Dc(), x, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
  };
  {
    test::CSurface a(kWidth, kHeight), b(kWidth, kHeight);
    reference(a, 22720, 0);
    reference(b, 22721, 0);
    ASSERT_FALSE(same(a.Dc(), b.Dc())) << "the two feed icons must tell apart";
  }
  // The first x in [from, to) with ink on any row; -1 for none.
  auto firstInk = [&](HDC dc, int from, int to) {
    // With x in the outer loop the result is the leftmost ink, whatever its row. Anything but pure
    // white counts, so the surface has to start white.
    for (int x = from; x < to; ++x)
      for (int y = 0; y < kHeight; ++y)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return x;
    return -1;
  };

  for (const bool extension : {true, false}) {
    SCOPED_TRACE(extension ? "extension on" : "extension off");
    data_.values = {{"pfsst_UseComboBoxExtension", extension ? "On" : "Off"},
                    {"PaperSize_Tray1", "A4"},
                    {"PaperType_Tray1", "Plain"},
                    {"PaperColor_Tray1", "White"}};
    auto box = Box(bins);
    box->BuildTrayColumns();
    const int* columns = box->ColumnWidths();
    ASSERT_GT(columns[0], 0) << "the names give the name column its width";
    const int iconAt = extension ? GetSystemMetrics(SM_CXSMICON) + columns[0] + 4 : 71;
    struct Case {
      const char* direction;
      const char* feed;
      UINT icon;
    };
    for (const Case& c : {Case{"LEF", "FB", 22720}, Case{"LEF", "LR", 22721}, Case{"SEF", "FB", 22721},
                          Case{"SEF", "LR", 22720}, Case{"Rotated", "FB", 0}}) {
      SCOPED_TRACE(std::string(c.direction) + "/" + c.feed);
      // No BuildTrayColumns follows this: the icon must come from the current values, not from the
      // built columns.
      data_.values["PaperDirection_Tray1"] = c.direction;
      data_.values["pfsst_FeedDirection"] = c.feed;
      test::CSurface drawn(kWidth, kHeight), expected(kWidth, kHeight);
      DRAWITEMSTRUCT record = item(drawn.Dc());
      box->DrawItemIcons(record);
      // Icon 0 leaves expected blank. The whole surface is compared, so DrawItemIcons may draw
      // nothing beside the feed icon.
      if (c.icon) reference(expected, c.icon, iconAt);
      EXPECT_TRUE(same(drawn.Dc(), expected.Dc()));
    }

    // The texts: each column's text starts in its own column.
    data_.values["PaperDirection_Tray1"] = "Rotated";
    box->BuildTrayColumns();
    const CTrayInfo* tray = box->TrayInfo("Tray1");
    ASSERT_NE(tray, nullptr);
    ASSERT_FALSE(tray->size.empty() || tray->type.empty() || tray->colour.empty());
    int size = 0, type = 0, colour = 0;
    if (extension) {
      // columns was fetched before the second BuildTrayColumns, so this counts on the box
      // refilling the same array. With a small icon of 16 and columns of 60, 50 and 40 the texts
      // start at 94, 144 and 184.
      size = 14 + GetSystemMetrics(SM_CXSMICON) + columns[0] + 4;
      type = size + columns[1];
      colour = type + columns[2];
    } else {
      // The fixed columns ignore the measured widths: they start at 85, 123 and 164, which leaves
      // 38 for the size and 41 for the type.
      size = 71 + 14;
      type = 123;
      colour = 164;
    }
    test::CSurface drawn(kWidth, kHeight);
    DRAWITEMSTRUCT record = item(drawn.Dc());
    box->DrawItemText(record);
    // The tray's name comes first, clear of the size column.
    EXPECT_NE(firstInk(drawn.Dc(), 0, size), -1);
    EXPECT_EQ(firstInk(drawn.Dc(), size - 4, size), -1);
    for (const auto& [from, to] : {std::pair{size, type}, std::pair{type, colour}, std::pair{colour, kWidth}}) {
      SCOPED_TRACE(from);
      // The search stops at the next column, so a missing text gives -1 and not its neighbour's
      // ink. The four pixels allow for blank space at the left of a glyph.
      const int x = firstInk(drawn.Dc(), from, to);
      EXPECT_GE(x, from);
      EXPECT_LT(x, from + 4);
    }
  }
  FreeLibrary(library);
}

TEST_F(TrayComboBoxTest, TipColumnsArePaddedWithRoundedSpaces) {
  struct Case {
    int text, column, space;
    std::size_t spaces;
  };
  // The gap divided by the width of a space is rounded to the nearest: 21 / 4 is 5.25 and gives 5,
  // 22 / 4 is 5.5 and gives 6. A space width of 0 adds nothing instead of dividing by zero, and a
  // text as wide as its column or wider gets no padding.
  const Case cases[] = {{10, 30, 4, 5}, {10, 31, 4, 5}, {10, 32, 4, 6}, {10, 30, 0, 0}, {40, 30, 4, 0}, {30, 30, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << "/" << c.column << "/" << c.space);
    EXPECT_EQ(CComboBox_InputBinAndPaperInfo::PadToColumn(u"A4", c.text, c.column, c.space),
              u"A4" + std::u16string(c.spaces, u' '));
  }
}

}  // namespace
}  // namespace Qvpf
