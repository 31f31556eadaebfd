// The separator page list: what a typed list parses to, how the twenty numbers are written and shown
// again, and the box that checks the list when the user leaves it or the dialog validates.
#include "ui/dialogs/separator_locations.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

// Checks the separator page list at three levels. Plain parsing of text comes first, then the
// display info that stores a list in the numbered features and formats it back, then the edit box
// that runs both when it loses the focus or is validated. The features in the data object are the
// shared state: a list is parsed, sorted and written there, and what the box shows is built from
// them again. The box tests drive the handlers directly with hand-made messages and read the
// message boxes from the recorder.
constexpr UINT kItem = 1472;
constexpr const char* kLayout = "EDT_D008_SeparatorLocations";

using CSeparatorData = test::CNumberData;

// Reads the numbers in feature order. Indexing adds a missing feature as 0, so a cleared map and
// twenty stored zeros compare equal.
std::vector<LONG> Stored(CSeparatorData& data) {
  std::vector<LONG> stored;
  for (const std::string& feature : SeparatorLocationFeatures()) stored.push_back(data.numbers[feature]);
  return stored;
}

// Fills the unused places with 0, the value an empty place holds, so {3, 3, 5} becomes those three
// numbers and seventeen zeros.
std::vector<LONG> Padded(std::vector<LONG> numbers) {
  numbers.resize(kSeparatorLocationCount, 0);
  return numbers;
}

TEST(SeparatorListTest, ParsingAcceptsDigitsAndCommasWithinTheLimits) {
  struct Case {
    std::u16string text;
    SeparatorListResult result;
    std::vector<int> numbers;
  };
  std::u16string twenty;
  std::vector<int> twentyNumbers;
  // Builds "2,3,...,21": exactly twenty numbers, starting at 2 because 1 is out of range.
  for (int i = 2; i < 22; ++i) {
    if (i > 2) twenty += u',';
    for (const char c : std::to_string(i)) twenty += static_cast<char16_t>(c);
    twentyNumbers.push_back(i);
  }
  // The added 9 is in range and repeats are allowed, so only the count of twenty-one can refuse
  // this list.
  const std::u16string twentyOne = twenty + u",9";
  std::u16string longList;
  // Each round adds four digits and eight commas, 12 characters. The text is long but holds just
  // twenty numbers, which shows that the limit counts numbers and not characters or commas.
  for (int i = 0; i < 20; ++i) longList += u"9999,,,,,,,,";  // 240 characters
  const Case cases[] = {
      {u"5,3,3", kSeparatorListValid, {5, 3, 3}},
      {u",,7,,", kSeparatorListValid, {7}},
      {u"007", kSeparatorListValid, {7}},
      {u"2,9999", kSeparatorListValid, {2, 9999}},
      {u"", kSeparatorListValid, {}},
      {u",,,", kSeparatorListOnlyCommas, {}},
      {u"3, 5", kSeparatorListBadCharacter, {}},
      {u" ", kSeparatorListBadCharacter, {}},
      {u"3;5", kSeparatorListBadCharacter, {}},
      {u"1a", kSeparatorListBadCharacter, {}},
      {u"-3", kSeparatorListBadCharacter, {}},
      {u"\uFF13", kSeparatorListBadCharacter, {}},  // a full-width digit is no digit
      {u"1", kSeparatorListOutOfRange, {}},
      {u"0", kSeparatorListOutOfRange, {}},
      {u"10000", kSeparatorListOutOfRange, {}},
      {u"99999999999", kSeparatorListOutOfRange, {}},
      {u"4294967298", kSeparatorListOutOfRange, {}},  // 2 once wrapped to 32 bits
      {u"3,1,30", kSeparatorListOutOfRange, {}},
      {twenty, kSeparatorListValid, twentyNumbers},
      {twentyOne, kSeparatorListTooMany, {}},
      {longList, kSeparatorListValid, std::vector<int>(20, 9999)},
  };
  for (const Case& c : cases) {
    std::vector<int> numbers;
    const SeparatorListResult result = ParseSeparatorLocations(c.text, numbers);
    EXPECT_EQ(result, c.result) << std::string(c.text.begin(), c.text.end());
    // The numbers are compared for valid lists only; what a refused list leaves in the vector is
    // not part of the check.
    if (c.result == kSeparatorListValid) {
      EXPECT_EQ(numbers, c.numbers) << std::string(c.text.begin(), c.text.end());
    }
  }
}

TEST(SeparatorListTest, AValidListIsStoredSortedAndShownAgain) {
  CSeparatorData data;
  // Starts every place at 99, so the places after a short list must really be overwritten with 0
  // to pass.
  for (const std::string& feature : SeparatorLocationFeatures()) data.numbers[feature] = 99;
  CDspInfo_SeparatorLocations info(&data, nullptr, nullptr);
  info.SetText(u"5,3,3");
  EXPECT_TRUE(info.StoreValue());
  // Sorting keeps duplicates: 5,3,3 is stored as 3,3,5 and not as 3,5.
  EXPECT_EQ(Stored(data), Padded({3, 3, 5}));
  EXPECT_EQ(FormatSeparatorLocations(SeparatorLocationFeatures(), &data), u"3,3,5");

  // An invalid list writes nothing.
  for (const char16_t* bad : {u"3, 5", u"1", u",,"}) {
    info.SetText(bad);
    EXPECT_FALSE(info.StoreValue());
    EXPECT_EQ(Stored(data), Padded({3, 3, 5}));
  }
  // An empty list clears them all.
  info.SetText(u"");
  EXPECT_TRUE(info.StoreValue());
  EXPECT_EQ(Stored(data), Padded({}));
  EXPECT_EQ(FormatSeparatorLocations(SeparatorLocationFeatures(), &data), u"");

  // Zeros and unreadable features are skipped wherever they stand.
  data.numbers = {{"SeparatorLocation02", 8}, {"SeparatorLocation05", 0}, {"SeparatorLocation20", 4}};
  // Formatting follows the feature order and does not sort, so 8 from place 02 comes before 4 from
  // place 20.
  EXPECT_EQ(FormatSeparatorLocations(SeparatorLocationFeatures(), &data), u"8,4");
}

TEST(SeparatorListTest, LoadingKeepsWhatTheUserTypesUntilTheStoredListIsEmpty) {
  CSeparatorData data;
  data.numbers = {{"SeparatorLocation01", 4}, {"SeparatorLocation02", 9}};
  CDspInfo_SeparatorLocations info(&data, nullptr, nullptr);
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetText(), u"4,9");
  info.SetText(u"4,9,1");  // being typed
  // The stored list is still 4,9, so loading leaves the differing text alone, even though its 1
  // would be refused when stored.
  EXPECT_FALSE(info.LoadValue());
  EXPECT_EQ(info.GetText(), u"4,9,1");
  // An empty stored list empties the box.
  data.numbers.clear();
  info.LoadValue();
  EXPECT_EQ(info.GetText(), u"");
}

// Puts one edit control on a test page, with a box over it and 4 as the stored list. The helpers
// play the user's part: Type and Leave call the box's handlers themselves, since setting the
// window text is not followed by a notification here.
class SeparatorBoxTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    item_ = page_->Add(u"Edit", kItem, u"");
    data_.layouts[kLayout] = {3, {{"Resource", kItem}}, {}, ""};
    data_.itemFeatures[kLayout] = "SeparatorLocation01";
    // This entry is what makes the feature exist for the box; a data object without it makes
    // Initialize fail.
    data_.features["SeparatorLocation01"] = {u"Separators", {}, {}};
    data_.strings = {{4043, u"Separator Pages"}, {4044, u"Type page numbers from 2 to 9999."},
                     {4045, u"Too Many Separators"}, {4046, u"At most 20 separator pages."}};
    data_.numbers = {{"SeparatorLocation01", 4}};
    box_ = std::make_unique<CEditBox_SeparatorLocations>(&context_, &data_, page_->Window(), kLayout);
    ASSERT_TRUE(box_->Initialize(nullptr));
    box_->GetDspInfo()->Update("SeparatorLocation01");
    box_->GetDspInfo()->LoadValue();
    // Forgets the calls made while setting up, so that Titles sees those of the test alone.
    Recorder::Clear();
  }
  void TearDown() override {
    // The box was built on the page's window, so it goes before the page.
    box_.reset();
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  // Types `text` as the user does: the window text, then the box's update notification.
  void Type(const char16_t* text) {
    SetWindowTextW(item_, text);
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(kItem, EN_UPDATE), reinterpret_cast<LPARAM>(item_), page_->Window());
    box_->OnEditUpdate(&update);
  }
  void Leave() {
    CMsgInfo leave(WM_COMMAND, MAKEWPARAM(kItem, EN_KILLFOCUS), reinterpret_cast<LPARAM>(item_), page_->Window());
    box_->OnEditKillFocus(&leave);
  }
  std::u16string WindowText() {
    WCHAR text[300] = {};
    GetWindowTextW(item_, text, 300);
    return text;
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> titles;
    for (const auto& call : Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) titles.push_back(call.texts[1]);
    return titles;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CSeparatorData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::unique_ptr<CEditBox_SeparatorLocations> box_;
  HWND item_ = nullptr;
};

TEST_F(SeparatorBoxTest, LeavingTheBoxWritesAValidListAndPutsTheStoredOneBackOtherwise) {
  // The remaining checks mean something only if the box made the display info for separator lists.
  ASSERT_NE(dynamic_cast<CDspInfo_SeparatorLocations*>(box_->GetDspInfo()), nullptr);
  Type(u"5,3,3");
  EXPECT_EQ(Stored(data_), Padded({4})) << "typing alone writes nothing";
  Leave();
  EXPECT_EQ(Stored(data_), Padded({3, 3, 5}));
  EXPECT_TRUE(Titles().empty());

  struct Case {
    const char16_t* text;
    const char16_t* title;
  };
  const Case refused[] = {
      {u"3, 5", u"Separator Pages"},
      {u",,,", u"Separator Pages"},
      {u"10000", u"Separator Pages"},
      {u"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22", u"Too Many Separators"},
  };
  for (const Case& c : refused) {
    // Clearing on each round lets the title check below prove that one refusal shows exactly one
    // message.
    Recorder::Clear();
    Type(c.text);
    Leave();
    EXPECT_EQ(Stored(data_), Padded({3, 3, 5}));
    // The refused text is replaced both in the window and in the display info; if one kept it,
    // they would disagree about the list.
    EXPECT_EQ(WindowText(), u"3,3,5");
    EXPECT_EQ(box_->GetDspInfo()->GetText(), u"3,3,5");
    EXPECT_EQ(Titles(), std::vector<std::u16string>{c.title});
  }

  // Validation reads the window itself.
  Recorder::Clear();
  // No update notification is sent, so the display info still holds 3,3,5. Validate can refuse the
  // 1 only by reading the window.
  SetWindowTextW(item_, u"1");
  EXPECT_FALSE(box_->Validate());
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Separator Pages"});
  SetWindowTextW(item_, u",,7,,");
  EXPECT_TRUE(box_->Validate());
  EXPECT_EQ(Stored(data_), Padded({7}));
}

TEST_F(SeparatorBoxTest, ADisabledOrMissingBoxChecksNothing) {
  // Without the right to change settings the box is dimmed.
  context_.SetPermission(false);
  ASSERT_NE(box_->GetDisplayState(), 0);
  // Both 1 and x would be refused in an enabled box. Here neither brings up a message, and the
  // stored 4 stays.
  Type(u"1");
  Leave();
  SetWindowTextW(item_, u"x");
  EXPECT_TRUE(box_->Validate());
  EXPECT_EQ(Stored(data_), Padded({4}));
  EXPECT_TRUE(Titles().empty());

  // A model without the feature hides the box.
  CSeparatorData bare;
  // Layout and feature name are copied, so the control is still found and the absent feature alone
  // makes Initialize fail.
  bare.layouts = data_.layouts;
  bare.itemFeatures = data_.itemFeatures;
  CEditBox_SeparatorLocations missing(&context_, &bare, page_->Window(), kLayout);
  EXPECT_FALSE(missing.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(item_));
}

}  // namespace
}  // namespace Qvpf
