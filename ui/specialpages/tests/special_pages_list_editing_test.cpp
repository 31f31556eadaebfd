/*
 * Exercises the editing of the special pages list: parsing page texts, adding and editing inserts
 * and exceptions, rebuilding the covers, and undoing. Lists are written as short texts such as "F
 * I2 E5-6B* B"; Build turns a text into elements and Describe turns the result back, so a table
 * row can state the list before and after an edit. The fixture holds the settings a dialog would
 * leave, and Run performs one operation on them and then records the last action that Undo depends
 * on. Rows that share the fixture must reset its settings first, or values from an earlier row
 * would leak in. Refused edits are checked for leaving the list, its undo copy and its modified
 * flag alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ui/specialpages/special_pages_list_info.h"
#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"
#include "ui/specialpages/tests/special_pages_test_data.h"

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
// As in the dialog's page list, page 0 means a "Before" insert and is the only page that does.
std::unique_ptr<CSPElement> Insert(int page) {
  return std::make_unique<CSP_InsertElement>(page == 0 ? "Before" : "After", "A4", "White", "Plain", "Off",
                                             "Millimeter", 1, page, 0, 0);
}
// Only the range and the colour vary, so two exceptions built here have equal settings, and may
// join, exactly when their colours match.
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
      // Whatever is not a cover or an insert is written as an exception range, so a one-page
      // exception reads "E5-5", not "E5".
      default: out += "E" + std::to_string(e->GetFirstPage()) + "-" + std::to_string(e->GetLastPage());
    }
    // The colour is added for covers and inserts too: a blue insert after page 3 reads "I3B", and
    // "I3B*" when selected.
    if (e->GetPaperColor() != "White") out += e->GetPaperColor().substr(0, 1);
    if (e->GetState() == kSPStateSelected) out += "*";
  }
  return out;
}

// The list Describe writes: "F" / "B" covers, "I<page>", "E<first>-<last>", a "B"lue or "Y"ellow
// paper after the pages, "*" for a selected element.
void Build(CSP_ListViewDisplayInfo& list, const std::string& text) {
  std::size_t at = 0;
  // Tokens are parted by exactly one blank. A doubled or trailing blank would make an empty token,
  // and calling back() on that is undefined.
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(at, end - at);
    at = end + 1;
    // The star is written last, so it has to come off before the colour letter can be seen at the
    // end of the token.
    const bool selected = token.back() == '*';
    if (selected) token.pop_back();
    std::string color = "White";
    // The length check keeps a lone "B" a back cover; without it the token would be read as the
    // colour blue with nothing in front.
    if (token.size() > 1 && (token.back() == 'B' || token.back() == 'Y')) {
      color = token.back() == 'B' ? "Blue" : "Yellow";
      token.pop_back();
    }
    std::unique_ptr<CSPElement> element;
    // std::stoi stops at the first character that is not a digit, so for "E4-5" it reads 4 from
    // "4-5", and the last page is read from behind the dash.
    if (token == "F") element = Front();
    else if (token == "B") element = Back();
    else if (token[0] == 'I') element = Insert(std::stoi(token.substr(1)));
    else element = Exception(std::stoi(token.substr(1)), std::stoi(token.substr(token.find('-', 1) + 1)), color);
    // Front, Back and Insert start out white, so their colour is set here; for an exception this
    // repeats what its builder was given.
    element->SetPaperColor(color);
    if (selected) element->SetState(kSPStateSelected);
    // Append puts the element at the end as it is, without sorting, merging or limits. Tests use
    // this to start from lists that the editing itself would not produce, such as overlapping or
    // unordered exceptions.
    list.Append(std::move(element));
  }
}

// "E1-1 E3-3 ..." with `count` one-page exceptions.
std::string Exceptions(int count, int firstPage = 1) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // The step of two leaves a free page between neighbours, so that exceptions with equal
    // settings do not join: Exceptions(3) is "E1-1 E3-3 E5-5".
    const std::string page = std::to_string(firstPage + 2 * i);
    text += (text.empty() ? "E" : " E") + page + "-" + page;
  }
  return text;
}

// Holds the settings and one list. Tests that walk a table make a new list for each row and use
// list_ only when a single list will do.
class SPListEditingTest : public ::testing::Test {
 protected:
  // GoogleTest calls this before each test, and Reset and some loops call it again between rows.
  // It restores the settings but leaves the elements already in list_.
  void SetUp() override {
    // Assigning the whole container also drops entries that are not listed here, such as the page
    // lists and "NoChange" values of an earlier row.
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
    // These entries are set one by one, which brings back a quantity or maximum that a row erased
    // or replaced, but does not remove other keys.
    data_.numbers["InsertQuantity"] = 1;
    data_.keywords["InsertPages *MaxValue:"] = {"999"};
    data_.keywords["ExceptionPages *MaxValue:"] = {"999"};
    data_.keywords["CoverPrintingOptions DefaultOption"] = {"Blank"};
    list_.BuildValueMaps(&data_);
  }
  enum Operation { kCovers, kAddInserts, kEditInserts, kAddExceptions, kEditExceptions };
  // The dialog's OK, then the last action as its caller sets it: covers only when the list
  // changed, the others on 0.
  int Run(CSP_ListViewDisplayInfo& list, Operation operation) {
    // Cleared first so that the flag afterwards speaks for this operation alone. The cover branch
    // reads it to pick the action, and callers check it after a refusal.
    list.SetModified(false);
    int code = 0, action = 0;
    switch (operation) {
      // The comma operator runs ApplyCoverOptions before IsModified is read. Choosing the same
      // covers again leaves the flag false, so the action stays 0 and Undo has nothing to take
      // back.
      case kCovers: code = list.ApplyCoverOptions(&data_), action = list.IsModified() ? kSPActionCovers : 0; break;
      case kAddInserts: code = list.AddInserts(&data_), action = kSPActionInserts; break;
      case kEditInserts: code = list.EditInserts(&data_), action = kSPActionEdit; break;
      case kAddExceptions: code = list.AddExceptions(&data_), action = kSPActionExceptions; break;
      case kEditExceptions: code = list.EditExceptions(&data_), action = kSPActionEdit; break;
    }
    // A refusal records no action, so a following Undo leaves the list as it is.
    if (action != 0 && code == kSPEditDone) list.SetLastAction(&action);
    return code;
  }
  // Settings as "Feature=option", "#Feature=number", "*Feature=maximum" ("#Feature", "*Feature"
  // alone: none).
  void Set(const std::vector<std::string>& settings) {
    for (const std::string& setting : settings) {
      // Only the first "=" splits a setting, and a value may be empty: "InsertPages=" stores an
      // empty text.
      const std::size_t equals = setting.find('=');
      const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
      // The order of the tests matters: the "#" forms go first, then everything without a "*",
      // which leaves the two maximum forms. "*InsertPages=-1" stores "-1" under "InsertPages
      // *MaxValue:", and "*InsertPages" alone removes that entry, which is not the same as a
      // maximum of 0.
      if (setting[0] == '#' && equals == std::string::npos) data_.numbers.erase(setting.substr(1));
      else if (setting[0] == '#') data_.numbers[setting.substr(1, equals - 1)] = std::stol(value);
      else if (setting[0] != '*') data_.values[setting.substr(0, equals)] = value;
      else if (equals == std::string::npos) data_.keywords.erase(setting.substr(1) + " *MaxValue:");
      else data_.keywords[setting.substr(1, equals - 1) + " *MaxValue:"] = {value};
    }
  }
  // A table row's start: the fixture's settings with the row's, and `list` (new) built from `start`.
  void Reset(const std::vector<std::string>& settings, CSP_ListViewDisplayInfo& list, const std::string& start = "") {
    // The defaults have to come before the row's own settings, which would otherwise be
    // overwritten. The list is built last, from elements that bypass the settings.
    SetUp();
    Set(settings);
    list.BuildValueMaps(&data_);
    Build(list, start);
  }
  void Put(std::unique_ptr<CSPElement> element, bool selected = false) {
    if (selected) element->SetState(kSPStateSelected);
    list_.Append(std::move(element));
  }

  CSPTestData data_;
  CSP_ListViewDisplayInfo list_;
};

// A missing first page becomes INT_MIN and a missing last page INT_MAX; the editing later closes
// them to real pages. In "1-3-5" the item ends after 1-3, and the rest, "-5", is read as a range
// open at its start. A number too large for an int becomes INT_MAX - 1, one below the open-end
// mark.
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
      {"", {}},
      {", ,", {}},
      {"--", {{INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}}},
      {"9-3", {{9, 3}}},  // kept as written: the editing counts it as no page
      {"0-2", {{0, 2}}},
      {"99999999999", {{INT_MAX - 1, INT_MAX - 1}}},
      {"2x3", {{2, 2}, {3, 3}}},  // a character the page-list box never lets through is skipped
      {"1\t-\t3", {{1, 3}}},      // tabs are blanks
      {"5-x7 9", {{9, 9}}},       // a stray character after "-" opens no range: the item goes
      {"-x, 4", {{4, 4}}},
      {"2-3-x", {{2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The vector starts with an entry to show that the parser replaces the old contents, also when
    // the text names no page.
    std::vector<SPPageRange> entries = {{7, 7}};
    ParsePageList(c.text, entries);
    EXPECT_EQ(entries, c.entries);
  }
  // Long runs of blanks take one pass, next to a "-" or not: scanned again at every blank, these
  // six million would keep the test past its time limit.
  const std::string blanks(2000000, ' ');
  std::vector<SPPageRange> entries;
  ParsePageList("1" + blanks + "2" + blanks + "-" + blanks + "3", entries);
  EXPECT_EQ(entries, (std::vector<SPPageRange>{{1, 1}, {2, 3}}));
}

// An insert goes behind others of lower pages but ahead of an exception that starts later: with
// exceptions on 5-6, the insert after page 4 still comes before "E5-6". The cover printing option
// is put back to its default as a side effect of adding inserts.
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
  // The setting still says "After" here; page 0 alone turns this insert into a "Before" one.
  EXPECT_EQ(empty.Elements()[0]->GetInsertOption(), "Before");
}

TEST_F(SPListEditingTest, InsertsPastTheLimitOrUnderANegativeHighestPageAreRefused) {
  Put(Exception(1, 1));
  // Checks that a refusal touches neither the list nor the undo copy. The copy is still empty at
  // this point, as Put does not save one.
  const auto unchanged = [&](const char* pages) {
    SCOPED_TRACE(pages);
    data_.values["InsertPages"] = pages;
    EXPECT_EQ(list_.AddInserts(&data_), kSPEditRefused);
    EXPECT_EQ(Describe(list_.Elements()), "E1-1");
    EXPECT_TRUE(list_.UndoCopy().empty());
  };
  // With a highest page of 999 the open range is 5 to 999, which is 995 inserts against a limit of
  // 250.
  unchanged("5-");  // 995 pages
  data_.keywords["InsertPages *MaxValue:"] = {"-1"};
  unchanged("2");
  data_.keywords.erase("InsertPages *MaxValue:");
  unchanged("5-");  // without a highest page, open ends run to 65535
  // 249 and one more is the most.
  data_.keywords["InsertPages *MaxValue:"] = {"999"};
  // Pages 2 to 250 make 249 inserts and page 300 the 250th. The same call once more would make 251
  // and is refused; the exception in the list does not count.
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
  // Nothing is added, yet the result is "done". Editing an existing insert into the same position
  // is refused instead, as the next test shows.
  EXPECT_EQ(list_.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "F I3") << "not added behind the front cover";

  CSP_ListViewDisplayInfo list;
  list.Append(Insert(0));
  list.Append(Insert(3));
  EXPECT_EQ(list.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list.Elements()), "I0 I0 I3") << "after the leading Before inserts";
}

// An insert edited to "Before" behind a front cover has nowhere to go: refused, and still there.
TEST_F(SPListEditingTest, AnInsertEditedToBeforeBehindAFrontCoverStays) {
  // None of these texts names a page of 1 or above, so the insert cannot go anywhere else either.
  for (const char* pages : {"", "0", "9-3"}) {
    SCOPED_TRACE(pages);
    CSP_ListViewDisplayInfo list;
    Reset({"InsertOptions=Before", std::string("InsertPages=") + pages}, list, "I9");
    // Deleting saves "I9" as the undo copy, and Build then fills the list without saving another.
    // The copy therefore differs from the list, and one taken by the refused edit would show.
    list.DeleteAllElements();  // the undo copy
    Build(list, "F I3*");
    EXPECT_EQ(Run(list, kEditInserts), kSPEditRefused);
    EXPECT_EQ(Describe(list.Elements()), "F I3*");
    EXPECT_EQ(Describe(list.UndoCopy()), "I9");
    EXPECT_FALSE(list.IsModified());
  }
}

// Whether leading "Before" inserts survive depends on the covers already there. FrontOnly drops
// them when the list has no cover but keeps them over a lone back cover, while Both drops them in
// that case. An unknown option is reported as done and changes nothing.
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
    // Kinds 1, 2 and 0 are matched by name; any other number, here 4, makes the exception on page
    // 5.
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
  // The first choice of FrontOnly set the flag, so it is cleared to show whether the second one
  // sets it again.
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
  // The front cover is replaced rather than kept: it carries the new option as well as the new A3
  // paper, although it stays in the same place.
  EXPECT_EQ(list_.Elements().front()->GetCoverOption(), "Both");
  EXPECT_EQ(Describe(list_.UndoCopy()), "F E5-5");
}

// Equal settings extend a range: 3-6 over 5-9 gives 3-9. Different ones win for their own pages
// and cut the older range around them: 4-5 in blue over 1-9 leaves 1-3 and 6-9 white. An open end
// closes at the maximum of 999, and an exception goes ahead of an insert of the same page.
TEST_F(SPListEditingTest, ExceptionsMergeWithEqualOnesAndOverrideOthers) {
  struct Case {
    const char* name;
    // A function makes the elements because std::vector copies out of an initializer list, which
    // unique_ptr does not allow. Lambdas without captures convert to this plain pointer.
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
  // Saved before the last element is added, so the copy lacks "E20-20". If the refused call took a
  // new copy, it would show up there.
  list_.SaveUndo();
  Put(Exception(20, 20));
  std::string pages;
  // Makes 250 single pages, 100 to 598 in steps of two so that they cannot join. With the two
  // exceptions already in the list that is 252, over the limit of 250. The trailing comma adds no
  // page.
  for (int page = 100; page < 100 + 2 * 250; page += 2) pages += std::to_string(page) + ",";
  data_.values["ExceptionPages"] = pages;
  data_.values["SPPaperColor"] = "Blue";  // nothing merges
  EXPECT_EQ(list_.AddExceptions(&data_), kSPEditTooManyExceptions);
  EXPECT_EQ(Describe(list_.Elements()), "I3 E10-10 E20-20");
  EXPECT_EQ(Describe(list_.UndoCopy()), "I3 E10-10");
  data_.keywords["ExceptionPages *MaxValue:"] = {"-5"};
  data_.values["ExceptionPages"] = "1";
  // A negative maximum gives the general refusal, not the code for too many exceptions.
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
  // "Off" lets the new colour through, while "On" for the size keeps the element's A4 although the
  // setting now says A3.
  data_.values["SPPaperColorNoChange"] = "Off";
  data_.values["SPPaperSizeNoChange"] = "On";
  data_.values["SPPaperSize"] = "A3";
  EXPECT_EQ(list_.EditInserts(&data_), kSPEditDone);
  EXPECT_EQ(Describe(list_.Elements()), "I2 I3B* E5-5") << "in place";
  EXPECT_EQ(list_.Elements()[1]->GetQuantity(), 4);
  EXPECT_EQ(list_.Elements()[1]->GetPaperSize(), "A4") << "kept by its NoChange";

  // With new pages the insert is taken out and added again at its sorted place, once per page, and
  // loses its selection. On its old page it was changed in place and stayed selected.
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

// In these rows a single entry that starts at page 3 counts as unchanged, even "3-5". Two entries
// count as a change although both name page 3, and so does an empty text.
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
  // As the only selected exception it is removed and added again with pages 4-5, so 12-12
  // disappears and the new range cuts through 1-9.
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
  // With several selected, the page setting is not used: it still says "4-5", but the two keep 3-4
  // and 6-7. Turning yellow makes 3-4 equal to its neighbour 1-2, so they join into 1-4, which
  // takes the unselected state of the older element.
  data_.values["SPPaperColor"] = "Yellow";
  data_.values["SPPaperColorNoChange"] = "Off";
  EXPECT_EQ(list.EditExceptions(&data_), kSPEditDone);
  // The ranges 1-2 and 3-4 join into the older element; the exception leads the insert of page 3.
  EXPECT_EQ(Describe(list.Elements()), "E1-4Y I3 E6-7Y*");
}

// The dialogs' OK over one start list each: the code, the list after it and what Undo then puts
// back (a refusal leaves no last action, so Undo changes nothing).
TEST_F(SPListEditingTest, EditsAndTheirUndo) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> settings;
    Operation operation;
    // 0 is done, 1 refused, 3 too many exceptions and 5 a wrong selection.
    int code;
    std::string after;
    // After an add or a cover change Undo selects the first element, hence "E5-6* B" for a start
    // of "E5-6 B". After an edit the earlier selection comes back instead, as in "I2 I3* E5-5".
    std::string undone;
  };
  // Fills the limit of 250 with the odd pages 1 to 499; page 600 in blue can neither join nor
  // cover one of them, so it has to be the 251st.
  const std::string full = Exceptions(250);
  const Case cases[] = {
      {"inserts before a later exception and the back cover",
       "E5-6 B",
       {"InsertPages=2-4"},
       kAddInserts,
       0,
       "I2 I3 I4 E5-6 B",
       "E5-6* B"},
      {"page 0 is a Before insert", "", {"InsertPages=0-2"}, kAddInserts, 0, "I0 I1 I2", ""},
      {"an open end past the limit", "E1-1", {"InsertPages=5-"}, kAddInserts, 1, "E1-1", "E1-1"},
      {"no Before insert behind a front cover", "F I3", {"InsertOptions=Before"}, kAddInserts, 0, "F I3", "F* I3"},
      {"FrontOnly without covers drops the leading Before inserts",
       "I0 I0 E5-5",
       {"CoverOptions=FrontOnly"},
       kCovers,
       0,
       "F E5-5",
       "I0* I0 E5-5"},
      {"FrontOnly over a lone back cover keeps them",
       "I0 E5-5 B",
       {"CoverOptions=FrontOnly"},
       kCovers,
       0,
       "F I0 E5-5",
       "I0* E5-5 B"},
      {"Both over a lone back cover drops them",
       "I0 E5-5 B",
       {"CoverOptions=Both"},
       kCovers,
       0,
       "F E5-5 B",
       "I0* E5-5 B"},
      {"Both after FrontOnly", "F E5-5", {"CoverOptions=Both", "SPPaperSize=A3"}, kCovers, 0, "F E5-5 B", "F* E5-5"},
      {"FrontOnly twice takes no undo copy", "F E5-5", {"CoverOptions=FrontOnly"}, kCovers, 0, "F E5-5", "F E5-5"},
      {"equal settings join", "E5-9", {"ExceptionPages=3-6"}, kAddExceptions, 0, "E3-9", "E5-9*"},
      {"other settings split an older range",
       "E1-9",
       {"ExceptionPages=4-5", "SPPaperColor=Blue"},
       kAddExceptions,
       0,
       "E1-3 E4-5B E6-9",
       "E1-9*"},
      {"a newer range covers older ones",
       "E2-3 E7-8",
       {"ExceptionPages=1-9", "SPPaperColor=Blue"},
       kAddExceptions,
       0,
       "E1-9B",
       "E2-3* E7-8"},
      {"one insert edited on its page",
       "I2 I3* E5-5",
       {"InsertPages=3", "SPPaperColor=Blue"},
       kEditInserts,
       0,
       "I2 I3B* E5-5",
       "I2 I3* E5-5"},
      {"one insert edited to other pages",
       "I2 I3* E5-5",
       {"InsertPages=6-7", "SPPaperColor=Blue"},
       kEditInserts,
       0,
       "I2 E5-5 I6B I7B",
       "I2 I3* E5-5"},
      {"an edit of inserts with an exception selected",
       "I2 E5-5*",
       {"InsertPages=3"},
       kEditInserts,
       5,
       "I2 E5-5*",
       "I2 E5-5*"},
      {"an edit with kinds mixed", "I2* E5-5*", {"ExceptionPages=3"}, kEditExceptions, 5, "I2* E5-5*", "I2* E5-5*"},
      {"an edit with nothing selected", "I2 E5-5", {"ExceptionPages=3"}, kEditExceptions, 5, "I2 E5-5", "I2 E5-5"},
      {"a 251st exception", full, {"ExceptionPages=600", "SPPaperColor=Blue"}, kAddExceptions, 3, full, full},
      {"a refused one-element edit", "I2* E5-5", {"InsertPages=1-300"}, kEditInserts, 1, "I2* E5-5", "I2* E5-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSP_ListViewDisplayInfo list;
    Reset(c.settings, list, c.start);
    EXPECT_EQ(Run(list, c.operation), c.code);
    EXPECT_EQ(Describe(list.Elements()), c.after);
    // Undo changes nothing after a refusal, so the undo copy shows what was taken.
    if (c.after == c.start && c.undone == c.start) {
      // The "done" rows that add nothing behind a front cover do not get here, because their Undo
      // still selects the first element.
      EXPECT_TRUE(list.UndoCopy().empty());
    }
    list.Undo(&data_);
    EXPECT_EQ(Describe(list.Elements()), c.undone);
  }
}

// Pages the value cannot keep, counts that would wrap or run backwards, and lists that leave no
// room in the value: refused, the list and its undo copy as they were.
TEST_F(SPListEditingTest, GuardsRefuseAndKeepTheListAndItsUndoCopy) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> settings;
    Operation operation;
    int code;
  };
  // The six bytes left are too few for another insert, exception or cover, so these rows are
  // refused for size and not for the number of elements.
  const std::string crowded = Exceptions(517);  // a value no list wrote: 8277 of its 8283 bytes
  // 65537 times 65535 pages and 2 more: a 32-bit count wraps to 1.
  std::string manyOpen;
  // The items are open at both ends, so with a maximum of 65535 they hold 65537 * 65535 =
  // 4294967295 pages. With the two from "1-2" that is 2^32 + 1.
  for (int i = 0; i < 65537; ++i) manyOpen += "-,";
  manyOpen += "1-2";
  std::string inserts = "I0";  // 250 inserts, with room left in the value
  for (int page = 2; page <= 250; ++page) inserts += " I" + std::to_string(page);
  // In the backward row, counting 300-1 as 1 - 300 + 1 = -298 pages would bring the 300 pages of
  // the first range down to 2, under the limit. The cover row expects 0 because ApplyCoverOptions
  // reports "done" even when the cover does not fit; only the list and the modified flag show that
  // nothing happened.
  const Case cases[] = {
      {"an insert after page 70000", "E1-1", {"InsertPages=70000"}, kAddInserts, 1},
      {"an exception of page 70000", "E1-1", {"ExceptionPages=5, 70000"}, kAddExceptions, 3},
      {"an open end under the largest maximum", "E1-1", {"InsertPages=1-", "*InsertPages=2147483647"}, kAddInserts, 1},
      {"open ranges past 32 bits of pages", "E1-1", {"InsertPages=" + manyOpen, "*InsertPages=65535"}, kAddInserts, 1},
      {"a backward range does not count below the limit", "E1-1", {"InsertPages=1-300, 300-1"}, kAddInserts, 1},
      {"20 digits", "E1-1", {"InsertPages=12345678901234567890"}, kAddInserts, 1},
      {"a negative maximum", "E1-1", {"InsertPages=2", "*InsertPages=-1"}, kAddInserts, 1},
      {"a negative maximum of exceptions", "E1-1", {"ExceptionPages=2", "*ExceptionPages=-7"}, kAddExceptions, 1},
      {"inserts into a crowded value", crowded, {"InsertPages=2000"}, kAddInserts, 1},
      {"a Before insert into a crowded value", crowded, {"InsertOptions=Before"}, kAddInserts, 1},
      {"a 251st insert before the first page", inserts, {"InsertOptions=Before"}, kAddInserts, 1},
      {"exceptions into a crowded value", crowded, {"ExceptionPages=2000"}, kAddExceptions, 3},
      {"a cover into a crowded value", crowded, {"CoverOptions=FrontOnly"}, kCovers, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSP_ListViewDisplayInfo list;
    Reset(c.settings, list, "I9");
    list.DeleteAllElements();  // the undo copy
    Build(list, c.start);
    // Run clears the modified flag first, so the deletion above cannot be what the last check
    // sees.
    EXPECT_EQ(Run(list, c.operation), c.code);
    EXPECT_EQ(Describe(list.Elements()), c.start);
    EXPECT_EQ(Describe(list.UndoCopy()), "I9");
    EXPECT_FALSE(list.IsModified());
  }
}

// The splits of an edit of several exceptions are not limited to 250, but must fit the value.
TEST_F(SPListEditingTest, AnEditWhoseSplitsDoNotFitIsRefused) {
  // The list starts with 250 inserts and 250 exceptions. Painting pages 150 and 160 blue cuts
  // 100-200 into 100-149, 151-159 and 161-200, two exceptions more than before, and there is no
  // room left for them.
  std::string start = "F";
  for (int page = 1000; page < 1250; ++page) start += " I" + std::to_string(page);
  start += " E100-200 E150-150* E160-160* " + Exceptions(247, 2001) + " B";  // 8283 bytes, overlapping ranges
  Build(list_, start);
  list_.SaveUndo();
  const std::string undo = Describe(list_.UndoCopy());
  Set({"SPPaperColor=Blue", "SPPaperColorNoChange=Off"});
  EXPECT_EQ(Run(list_, kEditExceptions), kSPEditTooManyExceptions);
  EXPECT_EQ(Describe(list_.Elements()), start);
  EXPECT_EQ(Describe(list_.UndoCopy()), undo);
  DWORD size = 0;
  // The list can still be written after the refusal, so it was left within the size of the value.
  EXPECT_NE(list_.Serialize(&size), nullptr);
}

// Texts no page-list box checked reach the list from the settings exchange or qvhost.
TEST_F(SPListEditingTest, UncheckedPageTextsAndMaximaAddOnlyWhatTheyName) {
  // A backward range or a text without digits names no page and counts as done with nothing added.
  // A maximum is read from its leading number, so " 4 pages" closes "3-" at 4, while "five" holds
  // no number and leaves open ends at 65535, far over the limit.
  struct Case {
    const char* pages;
    std::vector<std::string> settings;
    int code;
    const char* after;
  } cases[] = {
      {"9-3", {}, 0, "E1-1"},  // names no page
      {"--", {}, 1, "E1-1"},   // two open ranges: 1998 inserts
      {"abc", {}, 0, "E1-1"},
      {"   ", {}, 0, "E1-1"},
      {"2 x 4", {}, 0, "E1-1 I2 I4"},
      {"5-", {"*InsertPages"}, 1, "E1-1"},  // without a maximum, open ends run to 65535
      {"3", {"*InsertPages"}, 0, "E1-1 I3"},
      {"3-", {"*InsertPages=five"}, 1, "E1-1"},  // no number: as without the keyword
      {"3-", {"*InsertPages= 4 pages"}, 0, "E1-1 I3 I4"},
      {"2", {"#InsertQuantity"}, 0, "E1-1 I2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    // Brings back the maximum and the quantity that the row before may have removed.
    SetUp();
    Set(c.settings);
    data_.values["InsertPages"] = c.pages;
    CSP_ListViewDisplayInfo list;
    list.BuildValueMaps(&data_);
    Build(list, "E1-1");
    EXPECT_EQ(list.AddInserts(&data_), c.code);
    EXPECT_EQ(Describe(list.Elements()), c.after);
  }
  // An unreadable quantity is -1 in the element and 0 in the value; unreadable sizes are 0.
  data_.numbers.erase("InsertQuantity");
  data_.values["InsertPages"] = "2";
  CSP_ListViewDisplayInfo list;
  list.BuildValueMaps(&data_);
  ASSERT_EQ(list.AddInserts(&data_), kSPEditDone);
  EXPECT_EQ(list.Elements()[0]->GetQuantity(), -1);
  EXPECT_EQ(list.Elements()[0]->GetCustomLength(), 0);
  DWORD size = 0;
  const BYTE* value = list.Serialize(&size);
  ASSERT_NE(value, nullptr);
  // Puts the two bytes of the first element's quantity together, low byte first. Without the
  // special case -1 would be written as 65535.
  EXPECT_EQ(value[4 + 9] | value[4 + 10] << 8, 0) << "quantity";
  // Open exception ranges close at the maximum, and at 65535 without one.
  data_.keywords.erase("ExceptionPages *MaxValue:");
  data_.values["ExceptionPages"] = "-, 7";
  CSP_ListViewDisplayInfo exceptions;
  ASSERT_EQ(exceptions.AddExceptions(&data_), kSPEditDone);
  // The missing first page closes at 1, and page 7 lies inside the open range with equal settings,
  // so a single exception is left.
  EXPECT_EQ(Describe(exceptions.Elements()), "E1-65535");
}

// An edit of several exceptions: a "NoChange" setting keeps each one's own value, so the edited
// ranges may end with different settings and stay apart; unreadable sizes are -1.
TEST_F(SPListEditingTest, NoChangeSettingsKeepEachEditedExceptionsOwnValue) {
  struct Case {
    // The setting that the row holds back. The two exceptions start with different values for it,
    // so they still differ after the edit and stay apart although 1-2 and 3-4 are neighbours. If
    // the switch were ignored, both would end up equal and join into 1-4.
    const char* keep;
    std::string size, color, type, duplex;  // of the second exception after the edit
  } cases[] = {
      {"SPPaperSizeNoChange", "A3", "Yellow", "Labels", "DuplexShortEdge"},
      {"SPPaperColorNoChange", "A5", "Blue", "Labels", "DuplexShortEdge"},
      {"SPPaperTypeNoChange", "A5", "Yellow", "Thick", "DuplexShortEdge"},
      {"ExceptionDuplexNoChange", "A5", "Yellow", "Labels", "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    CSP_ListViewDisplayInfo list;
    Reset({"SPPaperSize=A5", "SPPaperColor=Yellow", "SPPaperType=Labels", "ExceptionDuplex=DuplexShortEdge",
           std::string(c.keep) + "=On"},
          list);
    auto first = Exception(1, 2, "Yellow");
    auto second = Exception(3, 4, "Blue");
    second->SetPaperSize("A3");
    second->SetPaperType("Thick");
    second->SetExceptionDuplex("None");
    // The elements are handed over to the list here; first and second are empty afterwards, so the
    // checks go through the list.
    for (auto* element : {&first, &second}) {
      (*element)->SetState(kSPStateSelected);
      list.Append(std::move(*element));
    }
    ASSERT_EQ(Run(list, kEditExceptions), kSPEditDone);
    // Has to stop the test on failure, since the second element is read next.
    ASSERT_EQ(list.Elements().size(), 2u) << "different settings stay apart";
    const CSPElement& edited = *list.Elements()[1];
    EXPECT_EQ(edited.GetFirstPage(), 3);
    EXPECT_EQ(edited.GetPaperSize(), c.size);
    EXPECT_EQ(edited.GetPaperColor(), c.color);
    EXPECT_EQ(edited.GetPaperType(), c.type);
    EXPECT_EQ(edited.GetExceptionDuplex(), c.duplex);
    // An edit stores -1 for a custom size that cannot be read, where adding an insert stores 0.
    EXPECT_EQ(edited.GetCustomLength(), -1);
    EXPECT_EQ(edited.GetCustomWidth(), -1);
  }
}

// Exceptions from texts no page-list box checked, and from a value whose exceptions are out of page
// order: no page 0, and the newer settings win with the list back in page order.
TEST_F(SPListEditingTest, UncheckedExceptionsNameNoPageZeroAndNewerOnesWin) {
  // Page 0 is dropped from a range, so 0-3 becomes 1-3, and alone it adds nothing but still counts
  // as done. In the last row the selected page 2 cuts the loaded 1-3 into 1-1 and 3-3, and both
  // edited exceptions stay selected.
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> settings;
    Operation operation;
    const char* after;
  } cases[] = {
      {"page 0 alone", "E8-9", {"ExceptionPages=0-0"}, kAddExceptions, "E8-9"},
      {"a range from page 0", "E8-9", {"ExceptionPages=0-3"}, kAddExceptions, "E1-3 E8-9"},
      {"0 among others", "I0 E8-9", {"ExceptionPages=0, 5"}, kAddExceptions, "I0 E5-5 E8-9"},
      {"added over loaded ranges out of order",
       "E8-9 E1-3",
       {"ExceptionPages=2", "SPPaperColor=Blue"},
       kAddExceptions,
       "E1-1 E2-2B E3-3 E8-9"},
      {"edited over loaded ranges out of order",
       "E8-9 E1-3 E2-2B* E5-5*",
       {"SPPaperColor=Yellow"},
       kEditExceptions,
       "E1-1 E2-2Y* E3-3 E5-5Y* E8-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSP_ListViewDisplayInfo list;
    Reset(c.settings, list, c.start);
    EXPECT_EQ(Run(list, c.operation), kSPEditDone);
    EXPECT_EQ(Describe(list.Elements()), c.after);
  }
}

// A value of 517 exceptions (no list writes one, but the settings exchange may store it) loads;
// adding to it is refused rather than written past the value.
TEST_F(SPListEditingTest, AValueWithMoreThanItsShareOfExceptionsTakesNoMore) {
  const sp::Media a4{9, 1, 1, 0, 1, 0, 0};
  sp::SummaryBuilder builder;
  // One-page exceptions on the odd pages 1 to 1033, with gaps so that none could join.
  for (int i = 0; i < 517; ++i)
    builder.Exception(static_cast<std::uint16_t>(2 * i + 1), static_cast<std::uint16_t>(2 * i + 1), 2, a4);
  const std::vector<BYTE> value = builder.Bytes();
  ASSERT_EQ(value.size(), kSpecialPagesSummarySize);
  // Loading accepts more than the 250 exceptions that adding allows; only the size of the value
  // bounds it.
  ASSERT_TRUE(list_.LoadFromBuffer(&data_, value.data(), static_cast<DWORD>(value.size())));
  ASSERT_EQ(list_.Elements().size(), 517u);
  data_.values["InsertPages"] = "2000";
  EXPECT_EQ(Run(list_, kAddInserts), kSPEditRefused);
  EXPECT_EQ(list_.Elements().size(), 517u);
  DWORD size = 0;
  const BYTE* written = list_.Serialize(&size);
  ASSERT_NE(written, nullptr);
  // Writing the list back gives the same bytes that were loaded, so neither the load nor the
  // refused insert changed an element or its order.
  EXPECT_TRUE(std::equal(value.begin(), value.end(), written));
}

}  // namespace
}  // namespace Qvpf
