#include "render/plugin/support/system_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/sysinfo.h"
#include "platform/machine/knobs.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

class SystemQueriesTest : public qv::test::RenderPluginTest {};

TEST(VersionCodeTest, CodesByPlatformAndVersion) {
  struct Case {
    DWORD platform, major, minor;
    WORD code;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 3, 51, 512},      {VER_PLATFORM_WIN32_NT, 4, 0, 513},
      {VER_PLATFORM_WIN32_NT, 5, 0, 514},       {VER_PLATFORM_WIN32_NT, 5, 1, 514},
      {VER_PLATFORM_WIN32_NT, 10, 0, 514},      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 257},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 258}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 258},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 0, 258},  {VER_PLATFORM_WIN32_WINDOWS, 3, 95, 256},
      {VER_PLATFORM_WIN32s, 3, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.platform) + ":" + std::to_string(c.major) + "." + std::to_string(c.minor));
    EXPECT_EQ(VersionCodeOf(c.platform, c.major, c.minor), c.code);
  }
}

TEST_F(SystemQueriesTest, VersionCodeAndNewerSystemFollowTheWindowsVersion) {
  struct Case {
    const char* version;
    WORD code;
    int newer;
  } cases[] = {{"4.0.1381", 513, 0}, {"5.0.2195", 514, 1}, {"10.0.19045", 514, 1}, {"3.51.1057", 512, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    machine().SetKnob(qv::knob::kWindowsVersion, c.version);
    WORD code = 0;
    EXPECT_EQ(GetWindowsVersionCode(&code), 1);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(IsNewerWindows(), c.newer);
  }
  EXPECT_EQ(GetWindowsVersionCode(nullptr), -1);
}

TEST_F(SystemQueriesTest, XpOrLaterIsAskedOncePerProcess) {
  machine().SetKnob(qv::knob::kWindowsVersion, "5.0.2195");
  EXPECT_FALSE(IsWindowsAtLeast(5, 1));
  EXPECT_FALSE(IsWindowsXpOrLater());
  machine().SetKnob(qv::knob::kWindowsVersion, "5.1.2600");
  EXPECT_TRUE(IsWindowsAtLeast(5, 1));
  EXPECT_FALSE(IsWindowsXpOrLater());
  ResetRenderPluginForTest();
  EXPECT_TRUE(IsWindowsXpOrLater());
  for (const char* version : {"6.0.6002", "10.0.19045"}) {
    SCOPED_TRACE(version);
    machine().SetKnob(qv::knob::kWindowsVersion, version);
    ResetRenderPluginForTest();
    EXPECT_TRUE(IsWindowsAtLeast(5, 1));
    EXPECT_TRUE(IsWindowsXpOrLater());  // a higher major passes whatever its minor
  }
}

TEST(DeviceAttributeDescriptionTest, OnlyAttribute36905IsDescribed) {
  DWORD type = 9, size = 9, value = 9;
  EXPECT_EQ(GetDeviceAttributeDescription(36905, &type, &size, &value), 0);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(value, 0u);
  type = size = value = 9;
  EXPECT_EQ(GetDeviceAttributeDescription(36904, &type, &size, &value), 16);
  EXPECT_EQ(type, 9u);
  EXPECT_EQ(GetDeviceAttributeDescription(36905, nullptr, &size, &value), 1);
}

TEST_F(SystemQueriesTest, WideToMultiByteCountedNeedsRoomForTheTerminator) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  const char16_t* text = u"A\u3042B";  // the kana takes two bytes
  struct Case {
    int size;
    int answer;
    const char* buffer;  // null: the buffer is not looked at
  } cases[] = {
      {0, 5, nullptr},  // bytes plus the terminator
      {-1, 0, nullptr},
      {4, 0, ""},  // one short: refused, buffer emptied
      {5, 4,
       "A\x82\xa0"
       "B"},
      {16, 4,
       "A\x82\xa0"
       "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(WideToMultiByteCounted(0, text, buffer, c.size), c.answer);
    if (c.buffer) {
      EXPECT_EQ(std::string(buffer), c.buffer);
    }
    if (c.size > 0 && c.size < 16) {
      EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
  }
  EXPECT_EQ(WideToMultiByteCounted(0, text, nullptr, 8), 0);
  EXPECT_EQ(WideToMultiByteCounted(0, nullptr, nullptr, 0), 0);
}

TEST_F(SystemQueriesTest, NarrowToNewWideCountsDoubleByteCharactersOnce) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  DWORD count = 99;
  LPWSTR wide = MultiByteToWideAllocZ(0,
                                      "A\x82\xa0"
                                      "B",
                                      &count);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::u16string(wide), u"A\u3042B");
  GlobalFree(wide);
  LPSTR narrow = WideToMultiByteAllocZ(777777, u"A\u3042B");  // unknown page: the ANSI one
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(std::string(narrow),
            "A\x82\xa0"
            "B");
  GlobalFree(narrow);
  EXPECT_EQ(MultiByteToWideAllocZ(0, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(SystemQueriesTest, NarrowToNewWideInTheGivenCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
  struct Case {
    UINT page;
    const char* narrow;
    std::u16string wide;
  } cases[] = {
      {65001, "caf\xc3\xa9", u"caf\u00e9"},  // two UTF-8 bytes give one character
      {932,
       "A\x82\xa0"
       "B",
       u"A\u3042B"},                 // the page asked for, not the ANSI one
      {0, "caf\xe9", u"caf\u00e9"},  // 0 means the ANSI page
      {777777, "\x82", u"\u201a"},   // so does an unknown page
      {65001, "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.narrow);
    DWORD count = 99;
    LPWSTR wide = MultiByteToWideAllocZ(c.page, c.narrow, &count);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), c.wide);
    EXPECT_EQ(count, c.wide.size());
    GlobalFree(wide);
  }
}

TEST_F(SystemQueriesTest, WideToNewNarrowInTheGivenCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
  LPSTR narrow = nullptr;
  DWORD length = 99;
  ASSERT_TRUE(WideToMultiByteAlloc(u"\u3042", &narrow, &length, 932));
  EXPECT_EQ(std::string(narrow), "\x82\xa0");
  EXPECT_EQ(length, 2u);
  GlobalFree(narrow);
  LPSTR allocZ = WideToMultiByteAllocZ(932, u"A\u3042");
  ASSERT_NE(allocZ, nullptr);
  EXPECT_EQ(std::string(allocZ), "A\x82\xa0");
  GlobalFree(allocZ);
  char buffer[8] = {};
  EXPECT_EQ(WideToMultiByteCounted(65001, u"caf\u00e9", buffer, 8), 5);
  EXPECT_EQ(std::string(buffer), "caf\xc3\xa9");
}

TEST_F(SystemQueriesTest, MultiByteToWideBoundedCutsAndAlwaysTerminates) {
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(MultiByteToWideBounded(buffer, "abcdefghij", 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(buffer[4], u'#');
  EXPECT_EQ(MultiByteToWideBounded(buffer, "ab", 8), 2);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  EXPECT_EQ(buffer[7], u'\0');
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(MultiByteToWideBounded(buffer, "ab", 0), -1);
  EXPECT_EQ(MultiByteToWideBounded(buffer, "ab", -3), -1);
  EXPECT_EQ(buffer[0], u'#');
}

TEST(CopyWideStringPaddedTest, FillsEverySlot) {
  char16_t buffer[6];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  CopyWideStringPadded(buffer, u"abcdefgh", 5);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"abcd\0", 5));
  EXPECT_EQ(buffer[5], u'#');
  CopyWideStringPadded(buffer, u"ab", 5);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"ab\0\0\0", 5));
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  CopyWideStringPadded(buffer, u"ab", 0);
  EXPECT_EQ(buffer[0], u'#');
}

}  // namespace
