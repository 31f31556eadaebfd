// Description texts used as formats: only the named inserts are replaced, nothing else of a
// formatter runs, and the result is bounded.
#include "ui/dialogs/text_inserts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qvpf {
namespace {

// Texts are taken by position and only "%s" takes one. In "%%s" the first percent sign is copied
// and the rest still becomes "118.5", so a doubled sign is no escape. With three texts the fourth
// insert becomes empty.
TEST(TextInsertsTest, TextInsertsTakeTheirTextsInOrderAndLeaveOtherSequences) {
  const std::vector<std::u16string> range = {u"118.5", u"138.5", u"mm"};
  struct Case {
    const char16_t* format;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"(%s - %s %s)", u"(118.5 - 138.5 mm)"},
      {u"%s to %s", u"118.5 to 138.5"},
      {u"%s %s %s %s!", u"118.5 138.5 mm !"},  // a fourth insert has no text
      {u"%n%d %1!s! %%s 50%", u"%n%d %1!s! %118.5 50%"},
      {u"no inserts", u"no inserts"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertTexts(c.format, range, 128), c.text) << std::u16string(c.format).size();
  // The bound counts the whole result, not one text: 100 x leave room for 28 of the y in 128.
  EXPECT_EQ(InsertTexts(u"%s%s", {std::u16string(100, u'x'), std::u16string(100, u'y')}, 128),
            std::u16string(100, u'x') + std::u16string(28, u'y'));
}

TEST(TextInsertsTest, OnlyTheFirstTextInsertIsFilled) {
  EXPECT_EQ(InsertFirstText(u"Centre margin for up to %s", u"15 sheets", 256), u"Centre margin for up to 15 sheets");
  EXPECT_EQ(InsertFirstText(u"%s and %s", u"a", 256), u"a and %s");
  EXPECT_EQ(InsertFirstText(u"No insert", u"a", 256), u"No insert");
  EXPECT_EQ(InsertFirstText(u"%s", std::u16string(300, u'z'), 256), std::u16string(256, u'z'));
}

// Numbers count from 1 and may repeat or come in any order. With two texts "%3" and "%0" stay as
// written, and in "%1!10s!" the width is plain text after the insert.
TEST(TextInsertsTest, NumberedInsertsTakeTheirTextsAndNoWidths) {
  const std::vector<std::u16string> trim = {u"18.5", u"mm"};
  struct Case {
    const char16_t* format;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"Trimmed by %1 %2", u"Trimmed by 18.5 mm"},
      {u"%2 %1 %1", u"mm 18.5 18.5"},
      {u"%1!10s! %3 %n %0 %", u"18.5!10s! %3 %n %0 %"},
      {u"%s %d", u"%s %d"},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertNumberedTexts(c.format, trim, 256), c.text);
  // The third insert is cut inside its text: 100 + 100 + 56 characters make 256.
  EXPECT_EQ(InsertNumberedTexts(u"%1%1%1", {std::u16string(100, u'q')}, 256), std::u16string(256, u'q'));
}

}  // namespace
}  // namespace Qvpf
