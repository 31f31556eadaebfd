/*
 * Checks the helpers that tell the plugin about its surroundings, such as its folder, the
 * logged-on user, the process name and the debug log folder, along with the number and string
 * helpers beside them. Tests that depend on the machine set its knobs, registry or files first and
 * then call the helper, which reads them at that moment; the others need no fixture. Buffers and
 * outputs start with marker values, so a test can tell an untouched output from one that was
 * cleared or filled.
 */
#include "render/plugin/support/plugin_environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

using qv::test::kDriverFolder;

// Holds the two steps the user name tests share: storing the fallback name in the registry and
// asking for the name with a guarded buffer.
class PluginEnvironmentTest : public qv::test::RenderPluginTest {
 protected:
  // Creates the key when it is missing and opens it otherwise. The size is in bytes and includes
  // the terminator, as REG_SZ data should.
  void SetWinlogonUser(const std::u16string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // Asks with a buffer of the given number of characters plus one guard character that must stay
  // '#'. The length comes back both as the answer and in size, without the terminator, so it is
  // below the capacity. A failure answers 0 and is turned into "<failed:...>" around the buffer's
  // text; "<failed:>" therefore also shows that the buffer was left as an empty string.
  std::u16string LogonUser(DWORD chars = 64) {
    std::vector<char16_t> buffer(chars + 1, u'#');
    DWORD size = chars;
    const DWORD answer = GetLogonUserName(buffer.data(), &size);
    EXPECT_EQ(answer, size);
    EXPECT_LT(size, chars);
    EXPECT_EQ(buffer[chars], u'#') << "wrote past the buffer";
    if (answer == 0) return u"<failed:" + std::u16string(buffer.data()) + u">";
    return std::u16string(buffer.data());
  }
};

// The whole text must be a number: no sign, blank or trailing character is let through. The
// largest value is 4294967295, or 0xFFFFFFFF; one more is refused, not clamped or wrapped.
TEST(ParseNumberWTest, AcceptsHexAfterPrefixOrDecimalDigitsOnly) {
  struct Case {
    const char16_t* text;
    bool ok;
    DWORD value;
  } cases[] = {
      {u"0x1F", true, 31},
      {u"0X1f", true, 31},
      {u"31", true, 31},
      {u"0", true, 0},
      {u"0xFFFFFFFF", true, 0xFFFFFFFF},
      {u"4294967295", true, 0xFFFFFFFF},
      {u"0x", false, 0},
      {u"12a", false, 0},
      {u"", false, 0},
      {u"-1", false, 0},
      {u" 1", false, 0},
      {u"0x1G", false, 0},
      {u"x1", false, 0},
      {u"0x100000000", false, 0},
      {u"4294967296", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    DWORD value = 0xDEAD;
    EXPECT_EQ(ParseNumberW(c.text, &value) != FALSE, c.ok);
    // A refused text leaves the caller's value as it was, so a default set beforehand survives.
    EXPECT_EQ(value, c.ok ? c.value : 0xDEAD);
  }
  DWORD value = 7;
  EXPECT_FALSE(ParseNumberW(nullptr, &value));
  EXPECT_FALSE(ParseNumberW(u"1", nullptr));
}

// Unlike ParseNumberW, this skips leading blanks, takes a sign, stops at the first character that
// is no digit and clamps what does not fit. Its 0 may mean "no number" as well as zero.
TEST(WideToIntTest, ReadsLeadingNumberAndClampsOverflow) {
  EXPECT_EQ(WideToInt(u"  42abc"), 42);
  EXPECT_EQ(WideToInt(u"-17"), -17);
  EXPECT_EQ(WideToInt(u"+8"), 8);
  EXPECT_EQ(WideToInt(u"abc"), 0);
  EXPECT_EQ(WideToInt(nullptr), 0);
  EXPECT_EQ(WideToInt(u"99999999999999999999"), INT_MAX);
  EXPECT_EQ(WideToInt(u"-99999999999999999999"), INT_MIN);
}

// The size is in bytes: 520 is 260 two-byte characters. One byte less is refused before anything
// is written.
TEST_F(PluginEnvironmentTest, PluginFolderNeedsA520ByteBufferAndEndsInBackslash) {
  InstallPluginModule();
  std::vector<char16_t> buffer(300, u'#');
  EXPECT_FALSE(GetPluginFolder(buffer.data(), 519));
  EXPECT_EQ(buffer[0], u'#');
  ASSERT_TRUE(GetPluginFolder(buffer.data(), 520));
  EXPECT_EQ(std::u16string(buffer.data()), kDriverFolder);
  // The terminator is at index size(), so the character after it must still be the marker.
  EXPECT_EQ(buffer[kDriverFolder.size() + 1], u'#');
}

// The module is never installed here, and the buffer has the full 520 bytes, so the missing module
// is the only reason to fail.
TEST_F(PluginEnvironmentTest, PluginFolderFailsWithoutTheModule) {
  char16_t buffer[260] = {};
  EXPECT_FALSE(GetPluginFolder(buffer, sizeof(buffer)));
}

// The account name SYSTEM, in any case, gives way to the Winlogon default user, and a missing,
// empty or blank default to "UnknownUser". U+3000, the ideographic space, counts as blank.
TEST_F(PluginEnvironmentTest, LogonUserNameFallsBackForSystemAndBlankNames) {
  struct Case {
    const char* user;          // the machine's user knob
    const char16_t* winlogon;  // DefaultUserName, or null for none
    const char16_t* expected;
  } cases[] = {
      {"Alice", u"Bob", u"Alice"},
      {"SYSTEM", u"Bob", u"Bob"},
      {"system", u"Bob", u"Bob"},
      {"SYSTEM", nullptr, u"UnknownUser"},
      {"SYSTEM", u"\u3000\u3000", u"UnknownUser"},
      {"SYSTEM", u"  ", u"UnknownUser"},
      {"SYSTEM", u"", u"UnknownUser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    machine().SetKnob(qv::knob::kUser, c.user);
    // The cases share one machine, so the value of the case before is removed; otherwise the case
    // without a default would still find "Bob".
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                      KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"DefaultUserName");
      RegCloseKey(key);
    }
    if (c.winlogon) SetWinlogonUser(c.winlogon);
    EXPECT_EQ(LogonUser(), c.expected);
  }
}

// A name needs its length plus one character. "UnknownUser" has 11, so 12 is enough and 11 is not;
// "Alexandra" has 9 and needs 10. At 12 the 17-character registry name does not fit, and the
// replacement is given in its place.
TEST_F(PluginEnvironmentTest, LogonUserNameIsNeverCut) {
  machine().SetKnob(qv::knob::kUser, "SYSTEM");
  SetWinlogonUser(u"AVeryLongUserName");
  EXPECT_EQ(LogonUser(12), u"UnknownUser");
  EXPECT_EQ(LogonUser(11), u"<failed:>");  // not even the replacement fits: no name rather than a cut one
  EXPECT_EQ(LogonUser(64), u"AVeryLongUserName");
  machine().SetKnob(qv::knob::kUser, "Alexandra");
  EXPECT_EQ(LogonUser(10), u"Alexandra");
  EXPECT_EQ(LogonUser(9), u"<failed:>");
  DWORD size = 0;
  char16_t buffer[4];
  EXPECT_EQ(GetLogonUserName(buffer, &size), 0u);
  EXPECT_EQ(GetLogonUserName(nullptr, &size), 0u);
}

// The name is what is left after the folder, the quotes and the arguments are taken off, with its
// case kept. The splwow64 check ignores case and accepts a missing ".exe", but not a further
// extension.
TEST_F(PluginEnvironmentTest, ProcessExeNameAndSplwow64) {
  struct Case {
    const char* commandLine;
    const char16_t* name;
    bool splwow64;
  } cases[] = {
      {"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe", true},
      {"C:\\Windows\\SPLWOW64.EXE", u"SPLWOW64.EXE", true},
      {"splwow64", u"splwow64", true},
      {"C:\\Windows\\splwow64.exe.bak", u"splwow64.exe.bak", false},
      {"\"C:\\Program Files\\App\\word.exe\" /p", u"word.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    machine().SetKnob(qv::knob::kProcessCommandLine, c.commandLine);
    LPWSTR name = GetProcessExeNameAlloc();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), c.name);
    GlobalFree(name);
    EXPECT_EQ(IsSplwow64Process() != FALSE, c.splwow64);
  }
}

// These sizes are in characters, unlike the byte size of GetPluginFolder, and a refused call
// empties the buffer instead of leaving it alone.
TEST_F(PluginEnvironmentTest, DebugLogFolderNameMakesNothing) {
  char16_t buffer[260] = {u'#'};
  EXPECT_FALSE(GetDebugLogFolderName(buffer, 259));
  EXPECT_EQ(buffer[0], u'\0');
  ASSERT_TRUE(GetDebugLogFolderName(buffer, 260));
  EXPECT_EQ(std::u16string(buffer), u"C:\\DEBUG_LOG\\WIN2000");
  EXPECT_EQ(GetFileAttributesW(u"C:\\DEBUG_LOG"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PluginEnvironmentTest, DebugLogFolderIsMadeOnTheWindowsDrive) {
  char16_t buffer[260] = {u'#'};
  EXPECT_FALSE(GetDebugLogFolder(buffer, 259));
  EXPECT_EQ(buffer[0], u'\0');
  ASSERT_TRUE(GetDebugLogFolder(buffer, 260));
  EXPECT_EQ(std::u16string(buffer), u"C:\\DEBUG_LOG\\WIN2000");
  EXPECT_NE(GetFileAttributesW(u"C:\\DEBUG_LOG\\WIN2000") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_TRUE(GetDebugLogFolder(buffer, 260));  // existing folders are fine
}

// The call fails because a folder cannot be made under a file, and it must not replace or change
// that file.
TEST_F(PluginEnvironmentTest, DebugLogFolderFailsWhenAFileTakesItsName) {
  qv::test::WriteMachineFile(u"C:\\DEBUG_LOG", "not a folder");
  char16_t buffer[260] = {};
  EXPECT_FALSE(GetDebugLogFolder(buffer, 260));
  EXPECT_EQ(qv::test::ReadMachineFile(u"C:\\DEBUG_LOG"), "not a folder");
}

// The limit wins when no terminator comes before it, and null counts as length 0. IsAtLeast
// compares unsigned: read as signed, 0x80000000 would be negative and both answers would turn
// round.
TEST(BoundedLengthTest, StopsAtTheLimit) {
  EXPECT_EQ(WideStrLenBounded(u"abcdef", 4), 4u);
  EXPECT_EQ(WideStrLenBounded(u"ab", 4), 2u);
  EXPECT_EQ(WideStrLenBounded(nullptr, 4), 0u);
  EXPECT_EQ(StrLenBounded("abcdef", 3), 3u);
  EXPECT_EQ(StrLenBounded("", 3), 0u);
  EXPECT_EQ(StrLenBounded(nullptr, 3), 0u);
  EXPECT_TRUE(IsAtLeast(0x80000000u, 1));
  EXPECT_FALSE(IsAtLeast(1, 0x80000000u));
  LONG pair[2] = {5, 6};
  EXPECT_TRUE(GetZeroOffsetPair(nullptr, pair));
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 0);
}

// Page 0 is the ANSI page, and 12345, which does not exist, falls back to it, so the three rounds
// give the same bytes. The two lengths differ by rule: the narrow one leaves out the terminator
// (4), the wide one counts it (5).
TEST_F(PluginEnvironmentTest, ConversionsUseTheAnsiPageForAnUnknownCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
  for (UINT page : {0u, 1252u, 12345u}) {
    SCOPED_TRACE(page);
    LPSTR narrow = nullptr;
    DWORD length = 99;
    ASSERT_TRUE(WideToMultiByteAlloc(u"caf\u00e9", &narrow, &length, page));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(narrow), "caf\xe9");
    LPWSTR wide = nullptr;
    ASSERT_TRUE(MultiByteToWideGlobal(narrow, &wide, &length, page));
    EXPECT_EQ(length, 5u);  // with the terminator
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    GlobalFree(narrow);
    GlobalFree(wide);
  }
  // The outputs start with non-zero values to show that a failed call resets both; a caller never
  // sees an old pointer that it might free.
  LPSTR narrow = reinterpret_cast<LPSTR>(1);
  DWORD length = 9;
  EXPECT_FALSE(WideToMultiByteAlloc(nullptr, &narrow, &length, 0));
  EXPECT_EQ(narrow, nullptr);
  EXPECT_EQ(length, 0u);
}

}  // namespace
