#include "platform/base/utf.h"

#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"

namespace {

class UtfTest : public qv::test::MachineTest {};

TEST_F(UtfTest, SurrogatePairsRoundTrip) {
  const std::u16string wide = u"A\u00E9\u65E5\U0001F600\U0010FFFF";
  const std::string utf8 = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  EXPECT_EQ(qv::Utf16ToUtf8(wide), utf8);
  EXPECT_EQ(qv::Utf8ToUtf16(utf8), wide);
  std::u16string strict;
  ASSERT_TRUE(qv::TryUtf8ToUtf16(utf8, strict));
  EXPECT_EQ(strict, wide);
}

TEST_F(UtfTest, InvalidInputIsReplacedOrRefused) {
  struct Case {
    std::string utf8;
    std::u16string lenient;
  } cases[] = {
      {"a\x80z", u"a\uFFFDz"},                                // stray continuation byte
      {"a\xC0\xAFz", u"a\uFFFD\uFFFDz"},                      // overlong '/'
      {"a\xED\xA0\x80z", u"a\uFFFD\uFFFD\uFFFDz"},            // encoded surrogate
      {"a\xF4\x90\x80\x80z", u"a\uFFFD\uFFFD\uFFFD\uFFFDz"},  // above U+10FFFF
      {"a\xE6\x97", u"a\uFFFD\uFFFD"},                        // truncated at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::Utf8ToUtf16(c.utf8), c.lenient);
    std::u16string untouched = u"keep";
    EXPECT_FALSE(qv::TryUtf8ToUtf16(c.utf8, untouched));
    EXPECT_EQ(untouched, u"keep");
  }
  for (std::u16string bad : {std::u16string(u"a\xD800"), std::u16string(u"\xDC00z"), std::u16string(u"\xD800\xD800")}) {
    std::string out = "keep";
    EXPECT_FALSE(qv::TryUtf16ToUtf8(bad, out));
    EXPECT_EQ(out, "keep");
    EXPECT_NE(qv::Utf16ToUtf8(bad).find("\xEF\xBF\xBD"), std::string::npos);
  }
}

}  // namespace
