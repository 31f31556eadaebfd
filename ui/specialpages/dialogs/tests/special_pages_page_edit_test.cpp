// The page-list check: what the edit lets through is what the list can parse into pages it keeps.
#include "ui/specialpages/dialogs/special_pages_page_edit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/specialpages/dialogs/tests/special_pages_dialog_fixture.h"

namespace Qvpf {
namespace {

bool AnyText(const std::u16string&) { return true; }

TEST(CheckPageTextTest, EachTextGetsTheCodeOfItsFirstFault) {
  struct Case {
    const char16_t* text;
    int code;
  };
  const Case cases[] = {
      {u"", kPageTextGood},
      {u"1, 3-5, 8-", kPageTextGood},
      {u"-3, 7-", kPageTextGood},
      {u"  2 -  4 ,, 6", kPageTextGood},
      {u"999", kPageTextGood},
      {u"abc", kPageTextNoDigit},
      {u" , ,", kPageTextNoDigit},
      {u"---", kPageTextNoDigit},
      // Characters the list would skip, beside digits; digits of other scripts are no digits.
      {u"3a", kPageTextRefused},
      {u"1;2", kPageTextRefused},
      {u"\uFF11\uFF12", kPageTextNoDigit},
      {u"1\uFF12", kPageTextRefused},
      {u"1000", kPageTextOutOfRange},
      {u"0", kPageTextGood},
      // A run of digits of any length is above the limit, never wrapped into it.
      {u"18446744073709551617", kPageTextOutOfRange},
      {u"00000000000000000000003", kPageTextGood},
      {u"99999999999999999999999999999999-1", kPageTextOutOfRange},
      {u"5-3", kPageTextBackwards},
      {u"2-4, 9-7", kPageTextBackwards},
      {u"-3 7-", kPageTextOpenEnds},
      {u"-", kPageTextNoDigit},
      {u"1-3-5", kPageTextGood},
      // A trailing "-" after a range is a range of its own, open at both ends.
      {u"1-3-", kPageTextOpenEnds},
      {u"-1-", kPageTextOpenEnds},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(CheckPageText(cases[i].text, &AnyText, 0, 999), cases[i].code) << "case " << i;
}

TEST(CheckPageTextTest, TheRulesAndTheLowerLimitAreAskedToo) {
  EXPECT_EQ(CheckPageText(u"12", [](const std::u16string&) { return false; }, 0, 999), kPageTextRefused);
  // An empty text is never refused: there is nothing to add yet.
  EXPECT_EQ(CheckPageText(u"", [](const std::u16string&) { return false; }, 0, 999), kPageTextGood);
  EXPECT_EQ(CheckPageText(u"0-4", &AnyText, 1, 999), kPageTextOutOfRange);
  EXPECT_EQ(CheckPageText(u"1-4", &AnyText, 1, 999), kPageTextGood);
  // A negative highest page (the list refuses every page then) refuses every number.
  EXPECT_EQ(CheckPageText(u"1", &AnyText, 0, -1), kPageTextOutOfRange);
}

// A page edit whose text rules refuse an "x", as a description's inhibited characters would.
class CEditBox_PagesWithoutX : public CEditBox_Pages {
 public:
  using CEditBox_Pages::CEditBox_Pages;
  bool IsValidText(const std::u16string& text) override { return text.find(u'x') == std::u16string::npos; }
};

class SPPageEditTest : public test::SPDialogFixture {};

// A keystroke the rules refuse is taken back at once; what was typed before stays, and so does OK.
TEST_F(SPPageEditTest, ARefusedKeystrokeIsUndone) {
  HWND ok = page_->Add(u"Button", 1, u"OK");
  HWND window = page_->Add(u"Edit", 1632, u"");
  CEditBox_PagesWithoutX edit(&context_, &data_, page_->Window(), "EDT_D036_InsertPages");
  edit.Initialize(nullptr);
  auto type = [&](const char16_t* keys) {
    SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(keys));
    edit.OnEditUpdate(nullptr);
  };
  type(u"3");
  EXPECT_TRUE(IsWindowEnabled(ok));
  type(u"x");
  WCHAR text[16] = {};
  GetWindowTextW(window, text, 16);
  EXPECT_EQ(std::u16string(text), u"3");
  EXPECT_EQ(edit.GetDspInfo()->GetText(), u"3");
  EXPECT_TRUE(IsWindowEnabled(ok));
}

}  // namespace
}  // namespace Qvpf
