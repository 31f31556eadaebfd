// The edit dialog's value tree over the sample printer's saved settings: what an entry's tree shows
// and marks, when the tree is built again, that the sheet's settings survive every build (a failed
// one too), the trim width's conversion, and the scaling the administrator's pre-configuration shows
// or hides.
#include "ui/dialogs/favorite_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/preservation.h"
#include "platform/machine/machine.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/favorite_data_cache.h"

namespace Qvpf {
namespace {

constexpr int kTreeItem = 2212;  // the tree's item in the edit dialog's template

// A data manager whose tab list fails once asked to: a build that breaks half way.
class CFailingTabsData : public CDataMgr {
 public:
  bool failTabs = false;
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override {
    if (failTabs) throw std::runtime_error("no tabs");
    return CDataMgr::EnumTabs(sheet, names);
  }
};

class FavoriteTreeTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    context_.SetPermission(true);
    page_ = CreateWindowExW(0, u"Static", u"Edit", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, page_,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeItem)), nullptr, nullptr);
    // The branch names and the watermark font's parts are resource strings.
    resources_ = std::make_unique<::CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    store_ = std::make_unique<CUICmd_Favorite>(&data_);
  }
  void TearDown() override {
    tree_.reset();
    cache_.reset();
    store_.reset();
    DestroyWindow(page_);
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::TearDown();
  }
  void AddEntry(const std::u16string& name, const std::map<std::string, std::u16string>& values) {
    ASSERT_TRUE(store_->AddEntry(name));
    for (const auto& [feature, value] : values) ASSERT_TRUE(store_->SetEntryValue(name, feature, value)) << feature;
  }
  // The dialog's working copy on `entry` and its tree, initialised as the dialog does.
  void Open(const std::u16string& entry, IDataMgr_UI* dataMgr = nullptr) {
    dataMgr = dataMgr ? dataMgr : &data_;
    cache_ = std::make_unique<CFavoriteDataCache>(dataMgr);
    cache_->Load();
    cache_->SetCurrentIndex(cache_->IndexOf(entry));
    dialogContext_.firstObject = cache_.get();
    tree_ = std::make_unique<CTreeView_Favorite>(&context_, dataMgr, page_, "TV_D048_FavoriteTreeView",
                                                 &dialogContext_);
    tree_->Initialize(nullptr);
  }
  void Select(const std::u16string& entry) {
    cache_->SetCurrentIndex(cache_->IndexOf(entry));
    tree_->UpdateFromDspInfo(nullptr);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& record : tree_->Records()) {
      std::string line;
      for (char16_t c : FavoriteTreeLine(record)) line += c < 0x80 ? static_cast<char>(c) : '?';
      lines.push_back(line);
    }
    return lines;
  }
  // The line holding `text` and the lines of every branch above it.
  std::vector<std::string> PathTo(const std::string& text) const {
    const auto lines = Lines();
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.find(text) != std::string::npos; });
    if (found == lines.end()) return {};
    std::vector<std::string> path{*found};
    int depth = std::stoi(*found);
    for (auto it = std::make_reverse_iterator(found); it != lines.rend(); ++it)
      if (std::stoi(*it) == depth - 1) {
        path.insert(path.begin(), *it);
        --depth;
      }
    return path;
  }
  bool Contains(const std::string& text) const { return !PathTo(text).empty(); }
  // Every setting the sheet had holds its option again. (A setting the model could not read before
  // has nothing to go back to.)
  static void ExpectSettingsAsBefore(IDataMgr_UI& data, const std::map<std::string, std::string>& before) {
    std::unique_ptr<std::map<std::string, std::string>> after(data.CaptureCurrentOptions());
    for (const auto& [feature, option] : before) EXPECT_EQ((*after)[feature], option) << feature;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  HWND page_ = nullptr;
  std::unique_ptr<::CResourceHandler> resources_;
  std::unique_ptr<CUICmd_Favorite> store_;
  std::unique_ptr<CFavoriteDataCache> cache_;
  CFavoriteDlgContext dialogContext_;
  std::unique_ptr<CTreeView_Favorite> tree_;
};

TEST_F(FavoriteTreeTest, AStoredMarginIsMarkedWithEveryBranchAboveIt) {
  AddEntry(u"Mine", {{"SpecifyMargins", u"On"}, {"Margins_Left", u"100"}});
  Open(u"Mine");
  const auto path = PathTo("*Left Margin : ");
  ASSERT_EQ(path.size(), 4u) << ::testing::PrintToString(Lines());
  EXPECT_EQ(path, (std::vector<std::string>{"0\tme\tFinishing", "1\tme\tPrint Margins", "2\tme\tAll Paper Sizes",
                                            path.back()}));
  EXPECT_EQ(path.back().rfind("3\tm\t*Left Margin : ", 0), 0u) << path.back();
  // Nothing else is marked; the predefined entry marks nothing at all.
  const auto lines = Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("\tm") != l.npos; }),
            10)
      << ::testing::PrintToString(lines);
  Select(cache_->EntryAt(0)->name);
  for (const auto& line : Lines()) EXPECT_EQ(line.find("\tm"), std::string::npos) << line;
}

// A user reads every node: each branch has a name (the menus of the quick settings and of the
// watermark too), and a two-sided setting shows its option as the sheet names it.
TEST_F(FavoriteTreeTest, EveryNodeIsNamedAndAPickOneShowsItsOptionsName) {
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}, {"wmName", u"Confidential"}});
  Open(u"Mine");
  const auto lines = Lines();
  for (const auto& line : lines) EXPECT_NE(line.back(), '\t') << ::testing::PrintToString(lines);
  EXPECT_EQ(PathTo("*Duplex : "), (std::vector<std::string>{"0\tme\tBasic Settings", "1\tm\t*Duplex : Short Edge"}));
  EXPECT_EQ(PathTo("*Watermark Name : "),
            (std::vector<std::string>{"0\tme\tLayout/Watermark", "1\tme\tWatermark", "2\tme\tEdit Watermark",
                                      "3\tm\t*Watermark Name : Confidential"}));
}

TEST_F(FavoriteTreeTest, TheMarginsBranchFollowsTheEntrysMarginSettings) {
  AddEntry(u"PerPaper", {{"SpecifyMargins", u"On"}, {"SpecifyMarginsPaperSize", u"On"}, {"Margins_Left", u"100"}});
  AddEntry(u"NoMargins", {{"Margins_Left", u"100"}});
  Open(u"PerPaper");
  // Margins per paper size: these are the margins of the other sizes.
  const auto path = PathTo("*Left Margin : ");
  ASSERT_EQ(path.size(), 4u) << ::testing::PrintToString(Lines());
  EXPECT_EQ(path[2], "2\tme\tOther Sizes");
  // Without margins of its own the entry's margins are not shown, though it holds one.
  Select(u"NoMargins");
  EXPECT_FALSE(Contains("Left Margin : "));
  EXPECT_FALSE(Contains("All Paper Sizes"));
}

TEST_F(FavoriteTreeTest, OnlyAnotherEntryBuildsAgainAndTheSettingsStayTheSheets) {
  AddEntry(u"Mine", {{"SpecifyMargins", u"On"}, {"Margins_Left", u"100"}, {"Duplex", u"None"}});
  AddEntry(u"Other", {{"JobPassword", u"abcd"}});
  std::unique_ptr<std::map<std::string, std::string>> before(data_.CaptureCurrentOptions());
  Open(u"Mine");
  EXPECT_EQ(tree_->BuildCount(), 1);
  tree_->UpdateFromDspInfo(nullptr);
  tree_->OnPageActivate(nullptr);
  Select(u"Mine");
  EXPECT_EQ(tree_->BuildCount(), 1);
  Select(u"Other");
  EXPECT_EQ(tree_->BuildCount(), 2);
  EXPECT_TRUE(Contains("*Job Password : ****"));
  EXPECT_FALSE(Contains("*Left Margin"));
  Select(u"Mine");
  EXPECT_EQ(tree_->BuildCount(), 3);
  ExpectSettingsAsBefore(data_, *before);
}

// Imported entries are told apart by themselves, not by their names: a second import of the same
// name, or an imported entry renamed, shows that entry's own values.
TEST_F(FavoriteTreeTest, EachImportedEntryShowsItsOwnValuesThoughTheyShareAName) {
  Open(u"Standard");
  auto imported = [](const char16_t* left) {
    SavedSettingEntry entry;
    entry.storedName = entry.name = u"Shared";
    entry.values = {{"SpecifyMargins", u"On"}, {"Margins_Left", left}};
    return entry;
  };
  cache_->AppendEntry(imported(u"100"), true);
  tree_->UpdateFromDspInfo(nullptr);
  const auto first = PathTo("*Left Margin : ");
  ASSERT_FALSE(first.empty()) << ::testing::PrintToString(Lines());
  const int builds = tree_->BuildCount();
  cache_->AppendEntry(imported(u"300"), true);
  tree_->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(tree_->BuildCount(), builds + 1);
  const auto second = PathTo("*Left Margin : ");
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first.back(), second.back());
  // Back to the first one, renamed on the way: its own values again.
  cache_->SetCurrentIndex(cache_->Count() - 2);
  cache_->RenameCurrent(u"Renamed");
  tree_->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(PathTo("*Left Margin : ").back(), first.back());
}

TEST_F(FavoriteTreeTest, ABuildThatFailsStillPutsTheSettingsBackAndIsTriedAgain) {
  AddEntry(u"Mine", {{"JobPassword", u"abcd"}, {"Margins_Left", u"100"}});
  CFailingTabsData failing;
  failing.SetModelMgr(&Manager());
  failing.SetLayoutHandler(&layout_);
  failing.SetCstHandler(cst_.get());
  std::unique_ptr<std::map<std::string, std::string>> before(failing.CaptureCurrentOptions());
  ASSERT_NE((*before)["Margins_Left"], "100");
  failing.failTabs = true;
  Open(u"Mine", &failing);
  EXPECT_TRUE(tree_->Records().empty());
  EXPECT_FALSE(tree_->Refresh());
  ExpectSettingsAsBefore(failing, *before);
  // Picking the same entry again, once the cause has gone, builds the tree after all.
  failing.failTabs = false;
  Select(u"Mine");
  EXPECT_TRUE(Contains("*Job Password : ****")) << ::testing::PrintToString(Lines());
}

TEST_F(FavoriteTreeTest, TheTrimWidthShowsItsComplementOnTheReferencePaper) {
  // A4's long edge 2970: half of it less the stored 200 is 128.5 mm.
  qv::Machine::Current().SetKnob("locale.LOCALE_IMEASURE", "0");
  AddEntry(u"Mine", {{"BookletTrim", u"On"}, {"TrimWidth", u"200"}, {"PaperSize", u"A4"}});
  Open(u"Mine");
  // 200 is the setting's default: the entry keeps no value of its own, so no "*".
  EXPECT_TRUE(Contains("2\tm\t*Trim Booklet : On"));
  EXPECT_TRUE(Contains("2\t-\tTrim Width : 128.5")) << ::testing::PrintToString(Lines());
}

TEST_F(FavoriteTreeTest, EachSpecialPageOfTheEntryIsAMarkedChild) {
  std::ifstream in(SamplesBuildDir() / "sample.sps", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  const std::string hex = BytesToHexA(bytes.data(), bytes.size());
  AddEntry(u"Mine", {{"SpecialPagesSummary", std::u16string(hex.begin(), hex.end())}});
  Open(u"Mine");
  const auto lines = Lines();
  const auto tab = std::find(lines.begin(), lines.end(), "0\tme\tSpecial Pages");
  ASSERT_NE(tab, lines.end()) << ::testing::PrintToString(lines);
  // The sample's four: a front cover, two inserts before page 3, an exception for pages 5 and 6.
  ASSERT_GE(lines.end() - tab, 5);
  EXPECT_EQ(tab[1], "1\tm\t*Cover : Front Cover : Print on Front; A4, Blue, Thick Paper");
  EXPECT_EQ(tab[2], "1\tm\t*Insert : 3 : Sheets: 1; Letter, Yellow, Labels");
  EXPECT_EQ(tab[3], tab[2]);
  EXPECT_EQ(tab[4], "1\tm\t*Exception : 5-6 : 2-Sided, Long Edge; A4, White, Plain Paper");
  // An entry whose value does not decode keeps the branch alone.
  AddEntry(u"Broken", {{"SpecialPagesSummary", u"zz"}});
  Select(u"Broken");
  const auto again = Lines();
  const auto alone = std::find(again.begin(), again.end(), "0\t-\tSpecial Pages");
  ASSERT_NE(alone, again.end());
  EXPECT_TRUE(alone + 1 == again.end() || (*(alone + 1))[0] == '0');
}

// A setting's node whose layout holds nodes of its own shows them below it: in the Advanced tab the
// toner save sits under the colour mode.
TEST_F(FavoriteTreeTest, ASettingsNodeKeepsTheNodesItsLayoutHoldsBelowIt) {
  AddEntry(u"Mine", {{"TonerSave", u"Off"}});
  Open(u"Mine");
  const auto lines = Lines();
  const auto advanced = std::find(lines.begin(), lines.end(), "0\tme\tAdvanced");
  ASSERT_NE(advanced, lines.end()) << ::testing::PrintToString(lines);
  const auto colour = std::find_if(advanced, lines.end(), [](const std::string& l) {
    return l.rfind("4\tme\tColor Mode : ", 0) == 0;
  });
  ASSERT_NE(colour, lines.end()) << ::testing::PrintToString(lines);
  ASSERT_NE(colour + 1, lines.end());
  EXPECT_EQ(colour[1], "5\tm\t*Toner Save : Off");
}

// The tree's own settings came to the private DEVMODE part last: every setting there before keeps
// its offset, so a DEVMODE saved by an earlier driver still reads back.
TEST_F(FavoriteTreeTest, TheTreesOwnSettingsFollowEveryEarlierSettingInThePrivatePart) {
  std::vector<FeatureStoreEntry> layout;
  ASSERT_TRUE(CollectDevmodeStoreLayout(Manager().GetDescription(), layout));
  const std::set<std::string> added{"IndependentScaling", "ScaleHorizontal", "ScaleVertical", "JobPassword"};
  WORD lastEarlier = 0;
  std::map<std::string, WORD> addedAt;
  for (const FeatureStoreEntry& entry : layout) {
    const DxdNodeHandle node{0, entry.nodeIndex};
    const std::string name = Manager().GetDescription()->GetValueOf(&node);
    if (added.count(name))
      addedAt[name] = entry.offset;
    else
      lastEarlier = std::max(lastEarlier, entry.offset);
  }
  ASSERT_EQ(addedAt.size(), added.size());
  for (const auto& [name, offset] : addedAt) EXPECT_GT(offset, lastEarlier) << name;
}

// The sample with a display line of the pre-configuration for the scaling pair (the sample has none).
class FavoriteTreeScalingTest : public FavoriteTreeTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::filesystem::path DriverFolder() override {
    const std::filesystem::path copy = SampleDriverCopy("scaling");
    std::ifstream in(copy / "qvsample.cfg", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string section = "[DEFAULT]";
    const std::size_t at = text.find(section);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
      text.insert(text.find('\n', at) + 1, std::string("IndependentScaling.display=") + GetParam() + "\r\n");
    std::ofstream(copy / "qvsample.cfg", std::ios::binary | std::ios::trunc) << text;
    return copy;
  }
};

TEST_P(FavoriteTreeScalingTest, TheSeparateScalingShowsOnlyWhenThePreConfigurationShowsIt) {
  AddEntry(u"Mine", {{"ScaleHorizontal", u"10050"}});
  Open(u"Mine");
  EXPECT_TRUE(Contains("*Width Scale : 100.50"));
  EXPECT_EQ(Contains("Scale Width and Height Separately : "), std::string(GetParam()) == "show");
}

INSTANTIATE_TEST_SUITE_P(Display, FavoriteTreeScalingTest, ::testing::Values("show", "hide"));

}  // namespace
}  // namespace Qvpf
