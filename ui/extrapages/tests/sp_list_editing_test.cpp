#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ui/extrapages/sp_list_info.h"
#include "ui/extrapages/tests/sp_test_data.h"

namespace Qvpf {
namespace {

using test::CSPTestData;

std::unique_ptr<CSPElement> Front(const std::string& option = "FrontOnly", const std::string& size = "A4") {
  return std::make_unique<CSP_CoverElement>(kSPKindFrontCover, option, size, "White", "Plain", "Front", "Off",
                                            "Millimeter", 0, 0);
}
std::unique_ptr<CSPElement> Back(const std::string& option = "BackOnly") {
  return std::make_unique<CSP_CoverElement>(kSPKindBackCover, option, "A4", "White", "Plain", "Blank", "Off",
                                            "Millimeter", 0, 0);
}
std::unique_ptr<CSPElement> Insert(int page) {
  return std::make_unique<CSP_InsertElement>(page == 0 ? "Before" : "After", "A4", "White", "Plain", "Off",
                                             "Millimeter", 1, page, 0, 0);
}
std::unique_ptr<CSPElement> Exception(int first, int last, const std::string& color = "White") {
  return std::make_unique<CSP_ExceptionElement>("A4", color, "Plain", "DuplexLongEdge", "Millimeter", first, last, 0,
                                                0);
}

// "F" / "B" covers (with "*" when selected), "I<page>", "E<first>-<last>" and the colour's first letter
// when it is not white.
std::string Describe(const SPElementList& list) {
  std::string out;
  for (const auto& e : list) {
    if (!out.empty()) out += ' ';
    switch (e->GetKind()) {
      case kSPKindFrontCover: out += "F"; break;
      case kSPKindBackCover: out += "B"; break;
      case kSPKindInsert: out += "I" + std::to_string(e->GetPage()); break;
      default: out += "E" + std::to_string(e->GetFirstPage()) + "-" + std::to_string(e->GetLastPage());
    }
    if (e->GetPaperColor() != "White") out += e->GetPaperColor().substr(0, 1);
    if (e->GetState() == kSPStateSelected) out += "*";
  }
  return out;
}

class SPListEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.values = {{"SPPaperSize", "A4"},
                    {"SPPaperColor", "White"},
                    {"SPPaperType", "Plain"},
                    {"SPTray8Inserter", "Off"},
                    {"Units", "Millimeter"},
                    {"SPPaperSize2nd", "A4"},
                    {"SPPaperColor2nd", "White"},
                    {"SPPaperType2nd", "Plain"},
                    {"SPTray8Inserter2nd", "Off"},
                    {"CoverPrintingOptions", "Front"},
                    {"BackCoverPrintingOptions", "Blank"},
                    {"ExceptionDuplex", "DuplexLongEdge"},
                    {"InsertOptions", "After"}};
    data_.numbers["InsertQuantity"] = 1;
    data_.keywords["InsertPages *MaxValue:"] = {"999"};
    data_.keywords["ExceptionPages *MaxValue:"] = {"999"};
    data_.keywords["CoverPrintingOptions DefaultOption"] = {"Blank"};
    list_.BuildValueMaps(&data_);
  }
  void Put(std::unique_ptr<CSPElement> element, bool selected = false) {
    if (selected) element->SetState(kSPStateSelected);
    list_.Append(std::move(element));
  }

  CSPTestData data_;
  CSP_ListViewDisplayInfo list_;
};

TEST(SPPageListTest, ParsesGroupsItemsAndOpenEnds) {
  struct Case {
    const char* text;
    std::vector<SPPageRange> entries;
  } cases[] = {
      {"1 - 3 ,5,, 7-", {{1, 3}, {5, 5}, {7, INT_MAX}}},
      {"1-3-5", {{1, 3}, {INT_MIN, 5}}},
      {"-4 9", {{INT_MIN, 4}, {9, 9}}},
      {"-", {{INT_MIN, INT_MAX}}},
      {" , ,", {}},
      {"0-2", {{0, 2}}},
      {"99999999999", {{INT_MAX - 1, INT_MAX - 1}}},
      {"2x3", {{2, 2}, {3, 3}}},  // a character the page-list box never lets through is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SPPageRange> entries = {{7, 7}};
    ParsePageList(c.text, entries);
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(SPListEditingTest, InsertsGoAfterTheirPagesBeforeLaterExceptionsAndTheBackCover) {
  Put(Front());
  Put(Exception(5, 6));
  Put(Back());
  data_.values["InsertPages"] = "2-4";
  EXPECT_EQ(list_.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "F I2 I3 I4 E5-6 B");
  EXPECT_EQ(Describe(list_.UndoCopy()), "F E5-6 B");
  EXPECT_TRUE(list_.IsModified());
  EXPECT_EQ(data_.values["CoverPrintingOptions"], "Blank") << "back to its default";

  // Page 0 is one "Before" insert, at the front when no front cover leads.
  CSP_ListViewDisplayInfo empty;
  data_.values["InsertPages"] = "0-2";
  EXPECT_EQ(empty.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(empty.Elements()), "I0 I1 I2");
  EXPECT_EQ(empty.Elements()[0]->GetInsertOption(), "Before");
}

TEST_F(SPListEditingTest, InsertsPastTheLimitOrWithoutAHighestPageAreRefused) {
  Put(Exception(1, 1));
  const auto unchanged = [&](const char* pages) {
    SCOPED_TRACE(pages);
    data_.values["InsertPages"] = pages;
    EXPECT_EQ(list_.AddInserts(&data_), kSPEditRefused);
    EXPECT_EQ(Describe(list_.Elements()), "E1-1");
    EXPECT_TRUE(list_.UndoCopy().empty());
  };
  unchanged("5-");  // 995 pages
  data_.keywords["InsertPages *MaxValue:"] = {"-1"};
  unchanged("2");
  data_.keywords.erase("InsertPages *MaxValue:");
  unchanged("2");
  // 249 and one more is the most.
  data_.keywords["InsertPages *MaxValue:"] = {"999"};
  data_.values["InsertPages"] = "2-250";
  ASSERT_EQ(list_.AddInserts(&data_), kSPEditDone);
  data_.values["InsertPages"] = "300";
  EXPECT_EQ(list_.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(list_.CountInserts(), 250);
  EXPECT_EQ(list_.AddInserts(&data_), kSPEditRefused);
}

TEST_F(SPListEditingTest, BeforeInsertsNeverFollowAFrontCover) {
  data_.values["InsertOptions"] = "Before";
  Put(Front());
  Put(Insert(3));
  EXPECT_EQ(list_.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "F I3") << "not added behind the front cover";

  CSP_ListViewDisplayInfo list;
  list.Append(Insert(0));
  list.Append(Insert(3));
  EXPECT_EQ(list.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list.Elements()), "I0 I0 I3") << "after the leading Before inserts";
}

TEST_F(SPListEditingTest, CoverOptionsRebuildTheCovers) {
  struct Case {
    const char* name;
    std::vector<int> start;  // 1 front, 2 back, 0 a Before insert, 4 an exception 5-5
    const char* option;
    const char* after;
  } cases[] = {
      {"FrontOnly on an empty list", {}, "FrontOnly", "F"},
      {"FrontOnly without covers drops the leading Before inserts", {0, 0, 4}, "FrontOnly", "F E5-5"},
      {"FrontOnly over a back cover keeps the Before inserts", {0, 4, 2}, "FrontOnly", "F I0 E5-5"},
      {"Both over a back cover drops them", {0, 4, 2}, "Both", "F E5-5 B"},
      {"BackOnly over both", {1, 4, 2}, "BackOnly", "E5-5 B"},
      {"BackOnly without covers", {0, 4}, "BackOnly", "I0 E5-5 B"},
      {"Both over a front cover", {1, 4}, "Both", "F E5-5 B"},
      {"None", {1, 4, 2}, "None", "E5-5"},
      {"an unknown option", {1, 4}, "Sideways", "F E5-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSP_ListViewDisplayInfo list;
    for (int kind : c.start)
      list.Append(kind == 1 ? Front() : kind == 2 ? Back() : kind == 0 ? Insert(0) : Exception(5, 5));
    data_.values["CoverOptions"] = c.option;
    EXPECT_EQ(list.ApplyCoverOptions(&data_), kSPEditDone);
    EXPECT_EQ(Describe(list.Elements()), c.after);
  }
}

TEST_F(SPListEditingTest, ChoosingTheSameCoversAgainChangesNothing) {
  data_.values["CoverOptions"] = "FrontOnly";
  ASSERT_EQ(list_.ApplyCoverOptions(&data_), kSPEditDone);
  list_.SetModified(false);
  Put(Exception(5, 5));
  list_.SaveUndo();
  EXPECT_EQ(list_.ApplyCoverOptions(&data_), kSPEditDone);
  EXPECT_FALSE(list_.IsModified());
  EXPECT_EQ(Describe(list_.UndoCopy()), "F E5-5") << "no new undo copy";

  // Both after FrontOnly: the front cover replaced, a back cover added at the end.
  data_.values["CoverOptions"] = "Both";
  data_.values["SPPaperSize"] = "A3";
  EXPECT_EQ(list_.ApplyCoverOptions(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "F E5-5 B");
  EXPECT_EQ(list_.Elements().front()->GetPaperSize(), "A3");
  EXPECT_EQ(list_.Elements().front()->GetCoverOption(), "Both");
  EXPECT_EQ(Describe(list_.UndoCopy()), "F E5-5");
}

TEST_F(SPListEditingTest, ExceptionsMergeWithEqualOnesAndOverrideOthers) {
  struct Case {
    const char* name;
    std::vector<std::unique_ptr<CSPElement>> (*start)();
    const char* color;  // of the new exceptions
    const char* pages;
    const char* after;
  } cases[] = {
      {"equal settings join",
       [] {
         std::vector<std::unique_ptr<CSPElement>> v;
         v.push_back(Exception(5, 9));
         return v;
       },
       "White", "3-6", "E3-9"},
      {"other settings split an older range",
       [] {
         std::vector<std::unique_ptr<CSPElement>> v;
         v.push_back(Exception(1, 9));
         return v;
       },
       "Blue", "4-5", "E1-3 E4-5B E6-9"},
      {"a newer range covers older ones",
       [] {
         std::vector<std::unique_ptr<CSPElement>> v;
         v.push_back(Exception(2, 3));
         v.push_back(Exception(7, 8));
         return v;
       },
       "Blue", "1-9", "E1-9B"},
      {"among inserts and covers",
       [] {
         std::vector<std::unique_ptr<CSPElement>> v;
         v.push_back(Front());
         v.push_back(Insert(2));
         v.push_back(Insert(6));
         v.push_back(Back());
         return v;
       },
       "White", "2, 8-", "F E2-2 I2 I6 E8-999 B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSP_ListViewDisplayInfo list;
    for (auto& element : c.start()) list.Append(std::move(element));
    const std::string before = Describe(list.Elements());
    data_.values["SPPaperColor"] = c.color;
    data_.values["ExceptionPages"] = c.pages;
    EXPECT_EQ(list.AddExceptions(&data_), kSPEditDone);
    EXPECT_EQ(Describe(list.Elements()), c.after);
    EXPECT_EQ(Describe(list.UndoCopy()), before);
  }
}

TEST_F(SPListEditingTest, TooManyExceptionsLeaveTheListAndItsUndoCopy) {
  Put(Insert(3));
  Put(Exception(10, 10));
  list_.SaveUndo();
  Put(Exception(20, 20));
  std::string pages;
  for (int page = 100; page < 100 + 2 * 250; page += 2) pages += std::to_string(page) + ",";
  data_.values["ExceptionPages"] = pages;
  data_.values["SPPaperColor"] = "Blue";  // nothing merges
  EXPECT_EQ(list_.AddExceptions(&data_), kSPEditTooManyExceptions);
  EXPECT_EQ(Describe(list_.Elements()), "I3 E10-10 E20-20");
  EXPECT_EQ(Describe(list_.UndoCopy()), "I3 E10-10");
  data_.keywords["ExceptionPages *MaxValue:"] = {"-5"};
  data_.values["ExceptionPages"] = "1";
  EXPECT_EQ(list_.AddExceptions(&data_), kSPEditRefused);
  EXPECT_EQ(Describe(list_.Elements()), "I3 E10-10 E20-20");
  EXPECT_EQ(Describe(list_.UndoCopy()), "I3 E10-10");
}

TEST_F(SPListEditingTest, EditingOneInsertKeepsItOrMovesItToItsNewPages) {
  Put(Insert(2));
  Put(Insert(3), true);
  Put(Exception(5, 5));
  data_.values["InsertPages"] = "3";
  data_.numbers["InsertQuantity"] = 4;
  data_.values["SPPaperColor"] = "Blue";
  data_.values["SPPaperColorNoChange"] = "Off";
  data_.values["SPPaperSizeNoChange"] = "On";
  data_.values["SPPaperSize"] = "A3";
  EXPECT_EQ(list_.EditInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "I2 I3B* E5-5") << "in place";
  EXPECT_EQ(list_.Elements()[1]->GetQuantity(), 4);
  EXPECT_EQ(list_.Elements()[1]->GetPaperSize(), "A4") << "kept by its NoChange";

  data_.values["InsertPages"] = "6-7";
  EXPECT_EQ(list_.EditInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "I2 E5-5 I6B I7B");
  EXPECT_EQ(Describe(list_.UndoCopy()), "I2 I3B* E5-5");

  // Not inserts, or nothing selected.
  list_.Elements()[1]->SetState(kSPStateSelected);
  EXPECT_EQ(list_.EditInserts(&data_), kSPEditWrongSelection);
  list_.Elements()[1]->SetState(0);
  EXPECT_EQ(list_.EditInserts(&data_), kSPEditWrongSelection);
  EXPECT_EQ(list_.EditExceptions(&data_), kSPEditWrongSelection);
}

TEST_F(SPListEditingTest, InsertPageChangesUnlessTheListNamesExactlyItsPage) {
  const auto insert = Insert(3);
  const std::pair<const char*, bool> cases[] = {{"3", false}, {" 3 ", false}, {"3-5", false},
                                                {"4", true},  {"3,3", true},  {"", true}};
  for (const auto& [pages, changed] : cases) {
    SCOPED_TRACE(pages);
    data_.values["InsertPages"] = pages;
    EXPECT_EQ(list_.InsertPageChanged(&data_, insert.get()), changed);
  }
}

TEST_F(SPListEditingTest, EditedExceptionsTakeTheirPlaceAmongTheOthers) {
  // One: re-added with its new settings over the others.
  Put(Exception(1, 9));
  Put(Exception(12, 12), true);
  data_.values["ExceptionPages"] = "4-5";
  data_.values["SPPaperColor"] = "Blue";
  EXPECT_EQ(list_.EditExceptions(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "E1-3 E4-5B E6-9");
  EXPECT_EQ(Describe(list_.UndoCopy()), "E1-9 E12-12*");

  // Several: changed in place, then merged with the equal ones.
  CSP_ListViewDisplayInfo list;
  list.Append(Exception(1, 2, "Yellow"));
  list.Append(Insert(3));
  auto selected = Exception(3, 4);
  selected->SetState(kSPStateSelected);
  list.Append(std::move(selected));
  selected = Exception(6, 7);
  selected->SetState(kSPStateSelected);
  list.Append(std::move(selected));
  data_.values["SPPaperColor"] = "Yellow";
  data_.values["SPPaperColorNoChange"] = "Off";
  EXPECT_EQ(list.EditExceptions(&data_), kSPEditDone);
  // The ranges 1-2 and 3-4 join into the older element; the exception leads the insert of page 3.
  EXPECT_EQ(Describe(list.Elements()), "E1-4Y I3 E6-7Y*");
}

}  // namespace
}  // namespace Qvpf
