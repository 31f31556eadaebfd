// The mixed-size previews and texts: the fixed tables and their anchors, the pictures each preview
// picks for the settings, the page-description preview's seven codes and layers, the partner and
// info texts.
#include "ui/dialogs/mixed_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/mix_size_tables.h"

namespace Qvpf {
namespace {

// Checks the mixed-size dialog from its tables up to its pixels. The table tests fix the picture
// numbers and places; the preview tests then change settings in CMixData and compare the picture
// or layers chosen, many of them with those same table entries. MixedSizeTest starts each test
// from an A4 portrait page without folds, staples or holes, so a case lists only what differs.
// Later tests paint into memory bitmaps to check the kept background and the scaling, and the last
// compares the texts that name the partner size and tell how pages turn.
constexpr UINT kCheckBox = 1481;
constexpr UINT kPreview = 1484;

TEST(MixSizeTablesTest, TheCodeMapGivesEachPictureOnceAndHoldsTheAnchors) {
  const auto& table = MixBitmapCodeTable();
  ASSERT_EQ(table.size(), 770u);
  std::set<int> codes, ids;
  for (const auto& [code, id] : table) {
    codes.insert(code);
    ids.insert(id);
    // The allowed codes below 4096 are 2 size fields x 3 staple digits x 128 settings of the seven
    // other free bits, 768 in all; the two codes from 4096 on, both among the anchors, make up the
    // 770.
    if (code < 4096) {
      EXPECT_TRUE((code & 0xC00) == 0x400 || (code & 0xC00) == 0x800) << code;
      EXPECT_NE((code >> 8) & 3, 3) << "no option gives staple digit 3: " << code;
      EXPECT_EQ(code & 2, 0) << code;
    }
  }
  EXPECT_EQ(codes.size(), 770u);
  EXPECT_EQ(ids.size(), 770u);
  EXPECT_EQ(*ids.begin(), 55800);
  // 55800 to 56569 is a span of 770 numbers, so 770 different ids leave no gap in it.
  EXPECT_EQ(*ids.rbegin(), 56569);
  const std::map<int, int> byCode(table.begin(), table.end());
  const std::pair<int, int> anchors[] = {{1024, 55800}, {1032, 55801}, {1040, 55802}, {1048, 55803}, {1056, 55804},
                                         {2048, 55896}, {4096, 56568}, {4097, 56569}};
  for (const auto& [code, id] : anchors) EXPECT_EQ(byCode.at(code), id) << code;
}

TEST(MixSizeTablesTest, TheSecondSheetTableCoversEveryCodeWithSixtyFourPictures) {
  const auto& table = MixSecondSheetTable();
  ASSERT_EQ(table.size(), 96u);
  std::set<int> codes, ids;
  for (const auto& [code, id] : table) {
    codes.insert(code);
    ids.insert(id);
  }
  EXPECT_EQ(codes.size(), 96u);
  EXPECT_EQ(*codes.begin(), 0x21111);
  EXPECT_EQ(*codes.rbegin(), 0x218222);
  // 96 codes share 64 pictures, so a picture number does not lead back to one code. The two plain
  // pages the preview falls back to, 27264 and 27265, lie just past this range.
  EXPECT_EQ(ids.size(), 64u);
  EXPECT_EQ(*ids.begin(), 27200);
  EXPECT_EQ(*ids.rbegin(), 27263);
  const std::map<int, int> byCode(table.begin(), table.end());
  EXPECT_EQ(byCode.at(0x21111), 27202);
  EXPECT_EQ(byCode.at(0x21211), 27201);
  EXPECT_EQ(byCode.at(0x111211), 27200);
}

TEST(MixSizeTablesTest, TheNameMapAndTheFixedRowsHoldTheirAnchors) {
  const auto& names = MixNameMap();
  ASSERT_EQ(names.size(), 105u);
  std::set<std::string> distinct;
  for (const auto& [name, entry] : names) {
    distinct.insert(name);
    EXPECT_GE(entry.bitmapId, 24036) << name;
    EXPECT_LE(entry.bitmapId, 26180) << name;
    EXPECT_EQ(entry.flag, 3) << name;
  }
  EXPECT_EQ(distinct.size(), 105u);
  struct Anchor {
    const char* name;
    int id, x, y;
  };
  const Anchor anchors[] = {{"lbp", 26113, 23, 44},  {"lsp", 26178, 63, 31}, {"lA4p", 24140, 89, 53},
                            {"rA3l", 24148, 70, 41}, {"rl", 26180, 104, 41}};
  for (const Anchor& a : anchors) {
    BitmapImageEntry entry;
    ASSERT_TRUE(FindMixNamedImage(a.name, entry)) << a.name;
    EXPECT_EQ(entry.bitmapId, a.id) << a.name;
    EXPECT_EQ(entry.x, a.x) << a.name;
    EXPECT_EQ(entry.y, a.y) << a.name;
  }
  // The sixteen raised sheets.
  int raised = 0;
  // Each comparison adds 0 or 1, so this counts the entries placed at 96, -1.
  for (const auto& [name, entry] : names) raised += entry.x == 96 && entry.y == -1;
  EXPECT_EQ(raised, 16);
  for (const char* name : {"lA3lpr", "lL11ll", "lA3lp", "lL11llr"}) {
    BitmapImageEntry entry;
    ASSERT_TRUE(FindMixNamedImage(name, entry));
    EXPECT_EQ(entry.x, 96) << name;
    EXPECT_EQ(entry.y, -1) << name;
  }
  BitmapImageEntry missing;
  EXPECT_FALSE(FindMixNamedImage("lA5p", missing));

  EXPECT_EQ(MixFoldEntry(0).bitmapId, 24034);
  EXPECT_EQ(MixFoldEntry(7).bitmapId, 24037);
  EXPECT_EQ(MixStapleEntry(7).bitmapId, 23806);
  // A row without a picture has id 0, and so have indexes out of range, kMixNoImage among them: a
  // layer's code can be looked up without a range check as long as id 0 is taken as nothing to
  // draw.
  EXPECT_EQ(MixStapleEntry(3).bitmapId, 0);
  EXPECT_EQ(MixPunchEntry(9).bitmapId, 23823);
  for (const int outside : {-1, 16, kMixNoImage}) EXPECT_EQ(MixPunchEntry(outside).bitmapId, 0);
  for (const int outside : {-1, 256, kMixNoImage}) EXPECT_EQ(MixSheetEntry(MixSheetLayer::kCurrent, outside).bitmapId, 0);
  // Only a big sheet without Z-fold has the extra image: 64 of the 256 codes.
  int extra = 0;
  // Each code with an extra image adds 1; 64 is a quarter of the codes.
  for (int c1 = 0; c1 < 256; ++c1) extra += MixSheetEntry(MixSheetLayer::kExtra, c1).bitmapId != 0;
  EXPECT_EQ(extra, 64);
}

TEST(MixSizeTablesTest, SixtyOnePapersHaveTheirOwnCodes) {
  const std::pair<const char*, int> known[] = {{"Letter", 1}, {"Tabloid", 3}, {"A3", 8},      {"A4", 9},
                                               {"B4", 12},    {"B5", 13},     {"8KAI", 257},  {"16KAI", 258},
                                               {"8KAI_GCO", 282}, {"16KAI_GCO", 283}};
  for (const auto& [paper, code] : known) EXPECT_EQ(MixNameCode(paper, -1), code) << paper;
  std::set<int> codes;
  // Papers that are listed but belong to no pair have codes from 300 up. IsMixBigPaper answers
  // true for them, even for A5, so it tells big from small only for a paper whose family is not
  // -1.
  for (const char* paper : {"A5", "Legal", "SpecifySize", "Env_DL", "LONG_Bx4", "Kanban_S", "846x124"}) {
    const int code = MixNameCode(paper, -1);
    EXPECT_GE(code, 300) << paper;
    codes.insert(code);
    EXPECT_EQ(MixPaperFamily(code), -1) << paper;
    EXPECT_TRUE(IsMixBigPaper(code)) << paper;
    EXPECT_EQ(MixShortSizeName(code), "") << paper;
  }
  EXPECT_EQ(codes.size(), 7u);
  // The second argument is the answer for an unknown name. 9 is the code of A4, so a caller that
  // passes it treats such a paper as A4.
  EXPECT_EQ(MixNameCode("NoSuchPaper", 9), 9);
  // The map also holds names that are no papers, and "4Hole" has the same code 1 as Letter: a code
  // has a meaning only together with the setting it was read from.
  EXPECT_EQ(MixNameCode("4Hole", -1), 1);
}

// The dialog's settings, with the two size macros over the pairs.
class CMixData : public test::CControlData {
 public:
  // The two lists run in parallel: Letter and Tabloid both stand third, and Tabloid is the partner
  // the text test expects for Letter. Another macro or feature fails and leaves the options
  // untouched. Legal and A5 are in neither list, which is why the tests use them as sizes without
  // a pair.
  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override {
    if (feature != "PaperSize") return E_FAIL;
    if (macro == "@CM_PaperSize_Small") options = {"A4", "B5", "Letter", "16KAI", "16KAI_GCO"};
    else if (macro == "@CM_PaperSize_Big") options = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
    else return E_FAIL;
    return S_OK;
  }
};

class MixedSizeTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    // A real check box, since the main preview goes by the state of the window and not by
    // EnableMixSizePrint; its id is the link to the layout entry below.
    check_ = CreateWindowExW(0, u"Button", u"Mixed sizes", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 14,
                             page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCheckBox)), nullptr,
                             nullptr);
    data_.layouts["CHK_D010_EnableMixSizePrint"] = {3, {{"Resource", kCheckBox}}, {}, ""};
    // The settings the cases start from. Each of them is readable, so a case can make one
    // unreadable by erasing it.
    data_.values = {{"EnableMixSizePrint", "True"}, {"PaperSize", "A4"},         {"Orientation", "Portrait"},
                    {"MixPageOrientation", "Portrait"}, {"ImageRotation", "Off"}, {"FitToOrientation", "Off"},
                    {"BindPosition", "Pattern1"},    {"StapleInMenu", "Off"},    {"PunchHoleInMenu", "None"},
                    {"ZFoldHalfSheet", "Off"},      {"ZFoldHalfSheetOrientation", "LeftBind"},
                    {"pfsst_MixSizeSettingPattern", "First"}};
    data_.features["PaperSize"] = {u"Paper", {}, {{"Letter", u"Letter"}, {"Tabloid", u"Tabloid"}, {"Legal", u"Legal"}}};
    // The info control shows the display names of these two features as its texts; they have no
    // options.
    data_.features["MixSizeInfo_A"] = {u"Pages keep their orientation.", {}, {}};
    data_.features["MixSizeInfo_B"] = {u"Pages are turned.", {}, {}};
  }
  void TearDown() override {
    // The page's windows must go while the machine they live on still exists.
    page_.reset();
    MachineTest::TearDown();
  }
  void Check(bool on) { SendMessageW(check_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
  // The preview's item, `width` x `height`, bound to "BMP_D010_MixBitmap".
  HWND PreviewItem(int width, int height) {
    data_.layouts["BMP_D010_MixBitmap"] = {3, {{"Resource", kPreview}}, {}, ""};
    return CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 100, 20, width, height, page_->Window(),
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPreview)), nullptr, nullptr);
  }

  // Declared before context_, which keeps a pointer to it: members are built in this order and
  // destroyed in the reverse one.
  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CMixData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND check_ = nullptr;
};

TEST_F(MixedSizeTest, TheMainPreviewShowsTheSettingsPictureOnlyWhileTheBoxIsChecked) {
  CBitmapCtrl_MixBitmap preview(&context_, &data_, page_->Window(), "BMP_D010_MixBitmap");
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    bool checked;
    int id;
  };
  // With the box clear only the orientation counts, 56568 for portrait and 56569 for landscape,
  // and staples or holes are ignored. With it checked, a setting that cannot be coded gives 56568
  // even on a landscape page. A4 landscape shows a coded case: 55804 is the entry of code 1056,
  // which is 1024 for the small plain page and 32 more.
  const Case cases[] = {
      {"box clear, portrait", {{"StapleInMenu", "Staple1"}}, false, 56568},
      {"box clear, landscape", {{"Orientation", "Landscape"}, {"PunchHoleInMenu", "2Hole"}}, false, 56569},
      {"A4 portrait plain", {}, true, 55800},
      {"A4 landscape", {{"Orientation", "Landscape"}}, true, 55804},
      {"A3 plain", {{"PaperSize", "A3"}}, true, 55896},
      {"A4 with a Z-fold mixed landscape page", {{"ZFoldHalfSheet", "On"}, {"MixPageOrientation", "Landscape"}}, true,
       55994},  // the Z-fold block (2 x 96 on) and bit 4
      {"an unknown rotation, even in landscape", {{"ImageRotation", "Sideways"}, {"Orientation", "Landscape"}}, true,
       56568},
      {"a paper outside the pairs", {{"PaperSize", "Legal"}, {"Orientation", "Landscape"}}, true, 56568},
      {"an unreadable staple", {{"StapleInMenu", ""}}, true, 56568},
  };
  for (const Case& c : cases) {
    CMixData& data = data_;
    const auto saved = data.values;
    for (const auto& [feature, value] : c.changes) {
      // An empty value in the table stands for a setting that cannot be read, so the entry is
      // removed instead of being set to an empty string.
      if (value.empty()) data.values.erase(feature);
      else data.values[feature] = value;
    }
    Check(c.checked);
    // One preview object serves all cases, so the picture must be worked out from the present
    // settings and not kept from an earlier call.
    EXPECT_EQ(preview.GetBitmapId(), c.id) << c.name;
    data.values = saved;
  }
}

// The background behind the main preview is what the control showed at its first paint, kept when
// the screen changes and stretched when a paint is bigger.
TEST_F(MixedSizeTest, TheMainPreviewKeepsItsFirstBackgroundAndStretchesIt) {
  HWND item = PreviewItem(40, 30);
  const auto paintItem = [item](COLORREF colour) {
    HDC dc = GetDC(item);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, 40, 30};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(item, dc);
  };
  constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
  CBitmapCtrl_MixBitmap preview(&context_, &data_, page_->Window(), "BMP_D010_MixBitmap");
  preview.UpdateFromDspInfo(nullptr);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's DC, as a new memory DC holds a monochrome bitmap and a canvas
  // compatible with that could not show red.
  HBITMAP canvas = CreateCompatibleBitmap(screen, 80, 60);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, canvas);

  paintItem(kRed);
  // The first copy takes the background from the item while it is red; the later one must use what
  // was kept, though the item is blue by then.
  ASSERT_EQ(preview.CopyBackground(memory, 40, 30), 1);
  EXPECT_EQ(GetPixel(memory, 39, 29), kRed);
  paintItem(kBlue);
  ASSERT_EQ(preview.CopyBackground(memory, 80, 60), 1);
  // The kept picture is 40 x 30 and the canvas 80 x 60, so the spots at 79, 59 and 60, 45 lie
  // outside it and turn red only if it was stretched.
  const POINT spots[] = {{0, 0}, {20, 15}, {79, 59}, {60, 45}};
  for (const POINT& spot : spots) EXPECT_EQ(GetPixel(memory, spot.x, spot.y), kRed) << spot.x << ", " << spot.y;

  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(canvas);
}

TEST_F(MixedSizeTest, TheSecondSheetPreviewCodesTheSizesOrientationsAndFit) {
  CBitmapCtrl_MixBitmap_Second preview(&context_, &data_, page_->Window(), "BMP_D010_MixBitmap_Second");
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    int id;
  };
  // The box is never checked in this test: this preview goes by the EnableMixSizePrint setting.
  // The first three ids are the table's anchors for 0x21111, 0x21211 and 0x111211. When no code
  // can be formed, the orientation still chooses between the plain pages 27264 and 27265, unlike
  // in the main preview.
  const Case cases[] = {
      {"A4 all portrait", {}, 27202},
      {"landscape mixed pages", {{"MixPageOrientation", "Landscape"}}, 27201},
      {"fitted to the first pattern", {{"MixPageOrientation", "Landscape"}, {"FitToOrientation", "On"}}, 27200},
      {"mixed sizes off", {{"EnableMixSizePrint", "False"}}, 27264},
      {"mixed sizes off, landscape", {{"EnableMixSizePrint", "False"}, {"Orientation", "Landscape"}}, 27265},
      {"a paper outside the pairs", {{"PaperSize", "Legal"}}, 27264},
      {"an unreadable fit", {{"FitToOrientation", ""}}, 27264},
      {"an unreadable binding, landscape", {{"BindPosition", ""}, {"Orientation", "Landscape"}}, 27265},
  };
  for (const Case& c : cases) {
    const auto saved = data_.values;
    for (const auto& [feature, value] : c.changes) {
      if (value.empty()) data_.values.erase(feature);
      else data_.values[feature] = value;
    }
    EXPECT_EQ(preview.GetBitmapId(), c.id) << c.name;
    data_.values = saved;
  }
}

TEST_F(MixedSizeTest, ThePageDescriptionPreviewCodesTheSheetsAndPicksItsLayers) {
  CBitmapCtrl_MixBitmap_QNT preview(&context_, &data_, page_->Window(), "BMP_D010_MixBitmap");
  const auto codes = [](const MixPreviewState& s) {
    return std::vector<int>{s.c0, s.c1, s.c2, s.c3, s.c4, s.shown, s.zfoldSide};
  };
  data_.values["MixPageOrientation"] = "Landscape";
  MixPreviewState state = preview.ReadState();
  // 0x7FFF at c2 means that this layer has no picture; the 1 is the shown flag, without which only
  // the plain page is drawn.
  EXPECT_EQ(codes(state), (std::vector<int>{0, 4, 0x7FFF, 0, 0, 1, 0}));
  std::vector<BitmapImageEntry> images = preview.StateImages(state);
  ASSERT_FALSE(images.empty());
  // Layers are listed from the bottom up, so the fold picture, row 0 of its table for c0 = 0,
  // comes first.
  EXPECT_EQ(images[0].bitmapId, 24034);
  EXPECT_EQ(images[0].x, 32);
  EXPECT_EQ(images[0].y, 31);

  // A3 landscape, one staple, two holes, mixed portrait pages: staple row 7, punch row 9.
  data_.values.insert_or_assign("PaperSize", "A3");
  data_.values.insert_or_assign("Orientation", "Landscape");
  data_.values.insert_or_assign("MixPageOrientation", "Portrait");
  data_.values.insert_or_assign("StapleInMenu", "Staple1");
  data_.values.insert_or_assign("PunchHoleInMenu", "2Hole");
  state = preview.ReadState();
  EXPECT_EQ(state.c0, 2);
  EXPECT_EQ(state.c3, 7);
  EXPECT_EQ(state.c4, 9);
  images = preview.StateImages(state);
  // Looks for a picture at an exact place anywhere in the list, so these checks do not depend on
  // how many layers lie below it.
  const auto has = [&](int id, int x, int y) {
    return std::any_of(images.begin(), images.end(),
                       [&](const BitmapImageEntry& e) { return e.bitmapId == id && e.x == x && e.y == y; });
  };
  // Row 7 of the staple table and row 9 of the punch table, the same ids the table test fixes.
  EXPECT_TRUE(has(23806, 30, 29));
  EXPECT_TRUE(has(23823, 34, 53));

  // A Z-fold bound left on a small portrait page without staple or punch takes the named picture.
  data_.values.insert_or_assign("PaperSize", "A4");
  data_.values.insert_or_assign("Orientation", "Portrait");
  data_.values.insert_or_assign("StapleInMenu", "Off");
  data_.values.insert_or_assign("PunchHoleInMenu", "None");
  data_.values.insert_or_assign("ZFoldHalfSheet", "On");
  images = preview.StateImages(preview.ReadState());
  // This is the entry called "lsp" in the name map, with its place 63, 31.
  EXPECT_TRUE(has(26178, 63, 31));

  // A paper outside the 61 is drawn as A4; A5 is listed but has no pair, so no sheet.
  data_.values.insert_or_assign("ZFoldHalfSheet", "Off");
  const MixPreviewState a4 = preview.ReadState();
  data_.values.insert_or_assign("PaperSize", "NoSuchPaper");
  // Only c1 is compared, as that is the code in which the paper falls back to A4; the rest of the
  // state is not claimed to be equal.
  EXPECT_EQ(codes(preview.ReadState())[1], codes(a4)[1]);
  data_.values.insert_or_assign("PaperSize", "A5");
  state = preview.ReadState();
  EXPECT_EQ(state.c1, 0x7FFF);
  EXPECT_EQ(state.shown, 0);
  images = preview.StateImages(state);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].bitmapId, 56568);
}

// Size macros that fail or answer nothing put the size in no pair: the plain page. A size listed
// in a macro that has no sheet pictures (A5) keeps the folds but draws no sheet.
TEST_F(MixedSizeTest, ThePageDescriptionPreviewWithoutAPairDrawsNoSheet) {
  // Gives the same answer to either macro, and fills the options even when it fails: in the first
  // case "A4" is in the list but must not count, because the result is an error.
  class CAnswerData : public CMixData {
   public:
    HRESULT EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>& options) override {
      options = answer;
      return result;
    }
    HRESULT result = S_OK;
    std::vector<std::string> answer;
  };
  struct Case {
    const char* name;
    HRESULT result;
    std::vector<std::string> answer;
    const char* paper;
    bool shown;
  };
  const Case cases[] = {
      {"the macros fail", E_FAIL, {"A4"}, "A4", false},
      {"the macros are empty", S_OK, {}, "A4", false},
      {"the size is in neither", S_OK, {"B5"}, "A4", false},
      {"A5 listed, without sheets", S_OK, {"A4", "A5"}, "A5", true},
  };
  // Gathers the picture ids of the three sheet layers over all 256 codes. Codes without a picture
  // put 0 in the set too, so the last check also refuses an empty entry among the images.
  std::set<int> sheetIds;
  for (const MixSheetLayer layer : {MixSheetLayer::kPartner, MixSheetLayer::kExtra, MixSheetLayer::kCurrent})
    for (int code = 0; code < 256; ++code) sheetIds.insert(MixSheetEntry(layer, code).bitmapId);
  for (const Case& c : cases) {
    CAnswerData data;
    data.values = data_.values;
    data.values["PaperSize"] = c.paper;
    data.result = c.result;
    data.answer = c.answer;
    EXPECT_EQ(IsPaperSizeInMacro(&data, "@CM_PaperSize_Small"), c.shown) << c.name;
    CBitmapCtrl_MixBitmap_QNT preview(&context_, &data, page_->Window(), "BMP_D010_MixBitmap");
    const MixPreviewState state = preview.ReadState();
    EXPECT_EQ(state.shown, c.shown ? 1 : 0) << c.name;
    const std::vector<BitmapImageEntry> images = preview.StateImages(state);
    ASSERT_FALSE(images.empty()) << c.name;
    if (!c.shown) {
      EXPECT_EQ(images.size(), 1u) << c.name;
      EXPECT_EQ(images[0].bitmapId, 56568) << c.name;
      continue;
    }
    EXPECT_EQ(state.c1, 0x7FFF) << c.name;
    // The A5 page keeps its fold picture as the first layer although c1 names no sheet.
    EXPECT_EQ(images[0].bitmapId, MixFoldEntry(state.c0).bitmapId) << c.name;
    for (const BitmapImageEntry& image : images) EXPECT_EQ(sheetIds.count(image.bitmapId), 0u) << image.bitmapId;
  }
}

TEST_F(MixedSizeTest, ThePageDescriptionPreviewRepaintsOnlyWhenItsCodesChange) {
  HWND item = PreviewItem(154, 143);
  // What the control owes a paint for: the whole client after a repaint, nothing otherwise.
  const auto owesPaint = [item] {
    RECT rect{};
    return GetUpdateRect(item, &rect, FALSE) && rect.right == 154 && rect.bottom == 143;
  };
  CBitmapCtrl_MixBitmap_QNT preview(&context_, &data_, page_->Window(), "BMP_D010_MixBitmap");
  preview.UpdateFromDspInfo(nullptr);
  // The first update has codes to show for the first time and may ask for a paint; clearing that
  // lets the next check see only what the second update does.
  ValidateRect(item, nullptr);
  preview.UpdateFromDspInfo(nullptr);
  EXPECT_FALSE(owesPaint()) << "the same codes";
  data_.values["ImageRotation"] = "All";
  preview.UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(owesPaint()) << "a new rotation";
  // The low two bits of c1 carry the rotation, and "All" sets both.
  EXPECT_EQ(preview.State().c1 & 3, 3);
  ValidateRect(item, nullptr);
  data_.values["FitToOrientation"] = "On";  // read by none of the seven codes
  preview.UpdateFromDspInfo(nullptr);
  EXPECT_FALSE(owesPaint()) << "a setting the preview does not draw";
}

// A layer drawn at its place in the 154 x 143 preview, as one blue square of 10 x 10.
class CSquarePreview : public CBitmapCtrl_MixBitmap_QNT {
 public:
  CSquarePreview(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, int x, int y)
      : CBitmapCtrl_MixBitmap_QNT(context, dataMgr, parent, "BMP_D010_MixBitmap"), x_(x), y_(y) {}
  // Replaces the choice of layers with a single one and, together with LoadMaskedImage, lets the
  // composite be painted without picture resources. Picture number 1 is a mere placeholder, as the
  // loader ignores the number.
  bool BuildLayers() override {
    AppendImage({1, x_, y_, 3});
    return true;
  }
  bool LoadMaskedImage(HMODULE, int, MaskedImage& record) override {
    HDC screen = GetDC(nullptr);
    record.picture = CreateCompatibleBitmap(screen, 10, 10);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, record.picture);
    HBRUSH blue = CreateSolidBrush(kBlue);
    const RECT all{0, 0, 10, 10};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    // The picture must be out of this DC before MaskPicture works on it, since a bitmap can be
    // selected into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return MaskPicture(record);
  }
  static constexpr COLORREF kBlue = RGB(0, 0, 255);

 private:
  int x_, y_;
};

// The preview's places are those of a 154 x 143 preview whatever the control's size: a layer near
// the far corner of that canvas lands near the far corner of a control half as big.
TEST_F(MixedSizeTest, ThePageDescriptionPreviewScalesItsCanvasToTheControl) {
  struct Case {
    int width, height;  // the control's client
    int x, y;           // the layer's place in the 154 x 143 canvas
  };
  // In the half-size control the layer's place 140, 130 lies outside the 77 x 72 client, so an
  // unscaled layer would not be seen at all.
  const Case cases[] = {{77, 72, 140, 130}, {154, 143, 140, 130}, {308, 286, 20, 10}};
  for (const Case& c : cases) {
    HWND item = PreviewItem(c.width, c.height);
    CSquarePreview preview(&context_, &data_, page_->Window(), c.x, c.y);
    preview.UpdateFromDspInfo(nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, c.width, c.height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    preview.PaintComposite(dc);
    // The square's centre, scaled; and the canvas's centre, which no layer covers.
    const int x = (c.x + 5) * c.width / 154, y = (c.y + 5) * c.height / 143;
    EXPECT_EQ(GetPixel(dc, x, y), CSquarePreview::kBlue) << c.width << " x " << c.height;
    EXPECT_NE(GetPixel(dc, c.width / 2, c.height / 2), CSquarePreview::kBlue) << c.width << " x " << c.height;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // The next case creates an item with the same id, and a window left over could be found in its
    // place.
    DestroyWindow(item);
  }
}

TEST_F(MixedSizeTest, TheTextsNameThePartnerAndHowPagesTurn) {
  CStaticText_MixPageSize size(&context_, &data_, page_->Window(), "TXT_D010_MixPageSize", "DLG_D010", 3);
  data_.values["PaperSize"] = "Letter";
  // The partner is named by its display name from the PaperSize options; a size without a partner
  // gives an empty text and no error.
  EXPECT_EQ(size.PartnerText(), u"Tabloid");
  data_.values["PaperSize"] = "Legal";
  EXPECT_EQ(size.PartnerText(), u"");

  CStaticText_MixPageInfo info(&context_, &data_, page_->Window(), "TXT_D010_MixSizeInfo", "DLG_D010", 0);
  const std::u16string a = u"Pages keep their orientation.", b = u"Pages are turned.";
  struct Case {
    const char* paper;
    const char* orientation;
    const char* mix;
    const char* rotation;
    // True when the text of MixSizeInfo_A is due, false for that of MixSizeInfo_B. The first two
    // rows differ only in the rotation: "Off" gives B, and "Portrait", which is the page's own
    // orientation, gives A.
    bool aText;
  };
  const Case cases[] = {
      // Small: a portrait page with landscape mixed pages is turned (B) unless rotation turns it back.
      {"A4", "Portrait", "Landscape", "Off", false},
      {"A4", "Portrait", "Landscape", "Portrait", true},
      {"A4", "Portrait", "Portrait", "Off", true},
      {"A4", "Landscape", "Portrait", "Landscape", false},
      {"A4", "Landscape", "Landscape", "All", true},
      // Big: the same with portrait and landscape exchanged.
      {"A3", "Landscape", "Portrait", "Off", false},
      {"A3", "Landscape", "Portrait", "Landscape", true},
      {"A3", "Portrait", "Landscape", "Off", true},
      {"A3", "Portrait", "Portrait", "Portrait", false},
      // Neither size.
      {"Legal", "Portrait", "Landscape", "Off", true},
  };
  for (const Case& c : cases) {
    data_.values.insert_or_assign("PaperSize", c.paper);
    data_.values.insert_or_assign("Orientation", c.orientation);
    data_.values.insert_or_assign("MixPageOrientation", c.mix);
    data_.values.insert_or_assign("ImageRotation", c.rotation);
    EXPECT_EQ(info.InfoText(), c.aText ? a : b) << c.paper << " " << c.orientation << " " << c.mix << " " << c.rotation;
  }
  // The fitted second pattern asks only about rotation; mixed sizes off always read A.
  data_.values.insert_or_assign("pfsst_MixSizeSettingPattern", "Second");
  data_.values.insert_or_assign("FitToOrientation", "On");
  data_.values.insert_or_assign("ImageRotation", "Off");
  EXPECT_EQ(info.InfoText(), a);
  data_.values.insert_or_assign("ImageRotation", "All");
  EXPECT_EQ(info.InfoText(), b);
  data_.values.insert_or_assign("EnableMixSizePrint", "False");
  EXPECT_EQ(info.InfoText(), a);
}

}  // namespace
}  // namespace Qvpf
