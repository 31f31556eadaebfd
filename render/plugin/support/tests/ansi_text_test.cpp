/*
 * Tests the conversions between ANSI and wide text with the machine's ANSI code page set to 932,
 * where one character may take two bytes.
 */
#include "render/plugin/support/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/memory.h"
#include "platform/machine/knobs.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

class AnsiTextTest : public qv::test::RenderPluginTest {};

TEST_F(AnsiTextTest, ConvertsThroughTheAnsiCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  DWORD length = 0;
  LPWSTR wide = AnsiToWideAlloc("A\x82\xa0", &length);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"A\u3042");
  EXPECT_EQ(length, 3u);  // with the terminator
  // The earlier length counted wide characters with the terminator; this one counts bytes without
  // it, and both happen to be 3.
  LPSTR narrow = WideToAnsiAlloc(wide, &length);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(std::string(narrow), "A\x82\xa0");
  EXPECT_EQ(length, 3u);  // without it
  GlobalFree(wide);
  GlobalFree(narrow);
  EXPECT_EQ(AnsiToWideAlloc(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST_F(AnsiTextTest, SlotTextIsCutWithoutSplittingACharacter) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  LPWSTR slots[2] = {};
  DWORD used = 0;
  // The limit is in bytes: 3 would split the two-byte character, so it is left out whole, while 4
  // takes it in. The literal is broken before "C" because C would be read as part of the hex
  // escape.
  ASSERT_TRUE(
      AppendAnsiTextSlot("AB\x82\xa0"
                         "C",
                         3, slots, 2, &used));
  EXPECT_EQ(std::u16string(slots[0]), u"AB");
  ASSERT_TRUE(
      AppendAnsiTextSlot("AB\x82\xa0"
                         "C",
                         4, slots, 2, &used));
  EXPECT_EQ(std::u16string(slots[1]), u"AB\u3042");
  EXPECT_EQ(used, 2u);
  EXPECT_FALSE(AppendAnsiTextSlot("D", 4, slots, 2, &used));  // every slot taken
  EXPECT_EQ(used, 2u);
  GlobalFree(slots[0]);
  GlobalFree(slots[1]);
}

}  // namespace
