// The select-paper menus of the special pages over the sample printer: which class each item gets,
// what a pick changes (the paper, the inserters, the other cover under "Both", the kept values of
// multi-edit), and when the summaries open them.
#include "ui/specialpages/dialogs/special_pages_paper_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/base/utf.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/menu_creator.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/specialpages/dialogs/special_pages_paper_controls.h"
#include "ui/specialpages/dialogs/tests/special_pages_dialog_fixture.h"

namespace Qvpf {
namespace {

constexpr UINT kFirstId = 100;

std::unique_ptr<CSPElement> Insert(int page, const std::string& size) {
  return std::make_unique<CSP_InsertElement>("After", size, "White", "Plain", "Off", "Millimeter", 1, page, 0, 0);
}

class SPPaperMenusTest : public test::SPDialogFixture {
 protected:
  std::unique_ptr<CMenuEntry> Item(const std::string& name) {
    return CMenuCreator(&context_, &data_).CreateMenu(nullptr, 25, name, kFirstId);
  }
  // Chooses the item showing `text`; false when the entry lists none.
  bool Pick(CMenuEntry& entry, const std::u16string& text) {
    const auto& items = entry.GetMenuItems();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (entry.GetMenuItemText(i) == text) return entry.OnMenuCommand(items[i].wID);
    return false;
  }
  void EditTwoInserts() {
    list_->Append(Insert(2, "A4"));
    list_->Append(Insert(5, "A3"));
    for (const auto& element : list_->Elements()) element->SetState(kSPStateSelected);
    const int edit = 4;
    list_->SetOpenDialog(&edit);
  }
};

TEST_F(SPPaperMenusTest, EachSelectPaperMenuAndItemGetsItsOwnClass) {
  EditTwoInserts();  // so that the "NoChange" item is built
  const std::pair<const char*, const std::type_info*> items[] = {
      {"MI_CoverPaperSize", &typeid(CMenuItems_SPPaper)},
      {"MI_BackCoverPaperType", &typeid(CMenuItems_SPPaper)},
      {"MI_ExceptionPaperColor", &typeid(CMenuItems_SPPaper)},
      {"MI_SPNoChange", &typeid(CMenuAction_SPNoChange)},
      {"MI_SPTray8Inserter2nd", &typeid(CMenuAction_SPTray8Inserter)},
  };
  for (const auto& [name, type] : items) {
    SCOPED_TRACE(name);
    auto entry = Item(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(typeid(*entry), *type);
  }
  auto menu = CMenuCreator(&context_, &data_).CreateMenu(nullptr, 24, "MN_InsertSelectPaper", kFirstId);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(typeid(*menu), typeid(CMenu_SPSelectPaper));
  EXPECT_EQ(static_cast<CMenu&>(*menu).GetMenuText(), u"&Paper");
  // The tray menu is made by name too, although without trays it lists nothing.
  CMenuItems_SPPaperInDevice trays(&context_, &data_, nullptr, "MI_SPPaperInDevice", kFirstId);
  EXPECT_TRUE(trays.GetMenuItems().empty());
}

// A cover's paper picked under "Both" is the other cover's too, and a paper picked turns both
// inserters off; with different covers each keeps its own.
TEST_F(SPPaperMenusTest, APaperPickedSwitchesTheInsertersOffAndCopiesTheCoverUnderBoth) {
  struct Case {
    const char* covers;
    const char* item;
    const char16_t* text;
    const char* feature;
    const char* other;
    const char* otherAfter;
  };
  const Case cases[] = {
      {"Both", "MI_CoverPaperSize", u"A3", "SPPaperSize", "SPPaperSize2nd", "A3"},
      {"Both", "MI_BackCoverPaperColor", u"Blue", "SPPaperColor2nd", "SPPaperColor", "Blue"},
      {"BothDifferent", "MI_CoverPaperSize", u"A3", "SPPaperSize", "SPPaperSize2nd", "Letter"},
      {"Both", "MI_InsertPaperSize", u"A3", "SPPaperSize", "SPPaperSize2nd", "Letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.covers) + " " + c.item);
    Set("CoverOptions", c.covers);
    for (const char* paper : {"SPPaperSize", "SPPaperSize2nd"}) Set(paper, "Letter");
    for (const char* colour : {"SPPaperColor", "SPPaperColor2nd"}) Set(colour, "White");
    Set("SPTray8Inserter", "On");
    Set("SPTray8Inserter2nd", "On");
    auto entry = Item(c.item);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(Pick(*entry, c.text));
    EXPECT_EQ(Get(c.feature), qv::Utf16ToUtf8(c.text));
    EXPECT_EQ(Get(c.other), c.otherAfter);
    EXPECT_EQ(Get("SPTray8Inserter"), "Off");
    EXPECT_EQ(Get("SPTray8Inserter2nd"), "Off");
  }
}

// In multi-edit the list leads with the kept entry: every later item still picks the paper it shows.
TEST_F(SPPaperMenusTest, InMultiEditEachItemPicksThePaperItShows) {
  EditTwoInserts();
  Set("SPPaperSize", "A4");
  Set("SPPaperSizeNoChange", "On");
  auto entry = Item("MI_InsertPaperSize");
  ASSERT_NE(entry, nullptr);
  auto& list = static_cast<CMenuItems_SPPaper&>(*entry);
  ASSERT_GT(entry->GetMenuItems().size(), 3u);
  EXPECT_EQ(entry->GetMenuItemText(0), u"(Each Keeps Its Own)");
  EXPECT_TRUE(list.IsNoChangeItem(0));
  EXPECT_FALSE(list.IsNoChangeItem(1));
  EXPECT_EQ(entry->GetMenuItems()[0].fState & MFS_CHECKED, static_cast<UINT>(MFS_CHECKED));
  for (const char16_t* paper : {u"Letter", u"A3", u"Legal"}) {
    SCOPED_TRACE(qv::Utf16ToUtf8(paper));
    ASSERT_TRUE(Pick(*entry, paper));
    EXPECT_EQ(Get("SPPaperSize"), qv::Utf16ToUtf8(paper));
    EXPECT_EQ(Get("SPPaperSizeNoChange"), "Off");
  }
  // The kept entry keeps the paper and raises its setting again.
  ASSERT_TRUE(entry->OnMenuCommand(kFirstId));
  EXPECT_EQ(Get("SPPaperSizeNoChange"), "On");
  EXPECT_EQ(Get("SPPaperSize"), "Legal");
  // An id past the list is not the menu's.
  EXPECT_FALSE(entry->OnMenuCommand(entry->GetNextCommandId()));
}

TEST_F(SPPaperMenusTest, TheKeepItemShowsOnlyInMultiEditAndKeepsAllThreePapers) {
  EXPECT_TRUE(Item("MI_SPNoChange")->GetMenuItems().empty()) << "one page edited: no item";
  EditTwoInserts();
  for (const char* kept : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"}) Set(kept, "Off");
  Set("SPPaperColorNoChange", "On");
  auto entry = Item("MI_SPNoChange");
  ASSERT_EQ(entry->GetMenuItems().size(), 1u);
  EXPECT_EQ(entry->GetMenuItemText(0), u"Keep Each Page's Paper");
  EXPECT_EQ(entry->GetMenuItems()[0].fState, 0u);
  auto& keep = static_cast<CMenuAction_SPNoChange&>(*entry);
  EXPECT_FALSE(keep.IsAllNoChange());
  EXPECT_TRUE(entry->OnMenuCommand(kFirstId));
  for (const char* kept : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
    EXPECT_EQ(Get(kept), "On") << kept;
  EXPECT_TRUE(keep.IsAllNoChange());
  EXPECT_EQ(Item("MI_SPNoChange")->GetMenuItems()[0].fState, static_cast<UINT>(MFS_CHECKED));
  context_.SetPermission(false);
  EXPECT_EQ(Item("MI_SPNoChange")->GetMenuItems()[0].fState, static_cast<UINT>(MFS_GRAYED | MFS_DISABLED));
}

TEST_F(SPPaperMenusTest, TheInserterItemSwitchesItsInserterOnAndNeverOff) {
  Set("SPTray8Inserter2nd", "Off");
  auto entry = Item("MI_SPTray8Inserter2nd");
  ASSERT_EQ(entry->GetMenuItems().size(), 1u);
  EXPECT_EQ(entry->GetMenuItems()[0].fState & MFS_CHECKED, 0u);
  EXPECT_TRUE(entry->OnMenuCommand(kFirstId));
  EXPECT_EQ(Get("SPTray8Inserter2nd"), "On");
  auto again = Item("MI_SPTray8Inserter2nd");
  EXPECT_EQ(again->GetMenuItems()[0].fState & MFS_CHECKED, static_cast<UINT>(MFS_CHECKED));
  EXPECT_TRUE(again->OnMenuCommand(kFirstId));
  EXPECT_EQ(Get("SPTray8Inserter2nd"), "On");
  EXPECT_EQ(Get("SPTray8Inserter"), "Off") << "the other cover's inserter is its own";
}

// A tray's paper lands in the special pages' settings (the document's custom size untouched), on
// both covers under "Both", with nothing kept and the inserters off.
TEST_F(SPPaperMenusTest, ATraysPaperIsAppliedToTheSpecialPagesAndUnderBothToBothCovers) {
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomPageWidth", 1500), S_OK);
  CTrayRecord custom{"SpecifySize", "Blue", "Thick", u"200x280mm", 200000, 280000};
  CTrayRecord a3{"A3", "White", "Plain", u"A3", 0, 0};
  for (const char* covers : {"Both", "FrontOnly"}) {
    SCOPED_TRACE(covers);
    Set("CoverOptions", covers);
    Set("SPPaperSize2nd", "Letter");
    ASSERT_EQ(data_.SetCurrentOptionInt("SPCustomPageLength2nd", 2970), S_OK);
    Set("SPPaperSizeNoChange", "On");
    Set("SPTray8Inserter", "On");
    Set("SPTray8Inserter2nd", "On");
    CMenuItems_SPPaperInDevice trays(&context_, &data_, nullptr, "MI_SPPaperInDevice", kFirstId);
    trays.SetTrayFeatureNames();
    EXPECT_FALSE(trays.IsTrayCurrent(a3)) << "a kept paper is no tray's";
    ASSERT_TRUE(trays.ApplyDevicePaper(custom));
    EXPECT_EQ(Get("SPPaperSize"), "SpecifySize");
    EXPECT_EQ(Get("SPPaperColor"), "Blue");
    EXPECT_EQ(Get("SPCustomPageWidth"), "2000");
    EXPECT_EQ(Get("SPCustomPageLength"), "2800");
    EXPECT_EQ(Get("CustomPageWidth"), "1500");
    EXPECT_EQ(Get("SPPaperSizeNoChange"), "Off");
    EXPECT_EQ(Get("SPTray8Inserter"), "Off");
    const bool both = std::string(covers) == "Both";
    EXPECT_EQ(Get("SPTray8Inserter2nd"), both ? "Off" : "On");
    EXPECT_EQ(Get("SPPaperSize2nd"), both ? "SpecifySize" : "Letter");
    EXPECT_EQ(Get("SPCustomPageLength2nd"), both ? "2800" : "2970");
    EXPECT_TRUE(trays.IsTrayCurrent(custom));
  }
}

// A summary offers its button's menu only while that button is in the dialog and enabled.
TEST_F(SPPaperMenusTest, ASummaryOpensItsButtonsMenuWhileTheButtonIsEnabled) {
  HWND button = page_->Add(u"Button", 1664, u"Paper...");
  CEditBox_SPPaperSummary inserts(&context_, &data_, page_->Window(), "EDT_D036_InsertPaperSummary");
  CEditBox_SPPaperSummary covers(&context_, &data_, page_->Window(), "EDT_D035_CoverPaperSummary");
  CEditBox_SPPaperSummary job(&context_, &data_, page_->Window(), "EDT_D036_JobSettingReferenceSummary");
  EXPECT_EQ(inserts.GetSummaryMenuName(), "MN_InsertSelectPaper");
  EXPECT_EQ(covers.GetSummaryMenuName(), "") << "the cover's button is not in this page";
  EXPECT_EQ(job.GetSummaryMenuName(), "");
  EnableWindow(button, FALSE);
  EXPECT_EQ(inserts.GetSummaryMenuName(), "");
}

}  // namespace
}  // namespace Qvpf
