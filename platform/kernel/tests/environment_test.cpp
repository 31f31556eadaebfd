#include "platform/kernel/environment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/win_errors.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using EnvironmentTest = qv::test::MachineTest;

TEST_F(EnvironmentTest, ExpandsTheUsersVariablesAndLeavesUnknownOnesAsWritten) {
  machine().SetKnob(qv::knob::kUser, "Alice");
  machine().SetKnob(qv::knob::kComputer, "desk");
  struct Case {
    std::u16string text, expanded;
  } cases[] = {
      {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
      {u"%WINDIR%|%systemdrive%", u"C:\\Windows|C:"},
      {u"%TEMP%\\", u"C:\\Users\\Alice\\AppData\\Local\\Temp\\"},
      {u"%TMP%", u"C:\\Users\\Alice\\AppData\\Local\\Temp"},
      {u"%USERPROFILE%", u"C:\\Users\\Alice"},
      {u"%APPDATA%", u"C:\\Users\\Alice\\AppData\\Roaming"},
      {u"%LOCALAPPDATA%", u"C:\\Users\\Alice\\AppData\\Local"},
      {u"%ProgramFiles%\\Qv", u"C:\\Program Files\\Qv"},
      {u"%USERNAME%@%COMPUTERNAME%", u"Alice@DESK"},
      {u"%NOSUCH%\\x", u"%NOSUCH%\\x"},
      {u"%NOSUCH%TEMP%", u"%NOSUCH%TEMP%"},
      {u"%NOSUCH%%TEMP%", u"%NOSUCH%C:\\Users\\Alice\\AppData\\Local\\Temp"},
      {u"100% sure", u"100% sure"},
      {u"%%", u"%%"},
      {u"%", u"%"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::ExpandEnvironment(c.text), c.expanded);
}

TEST_F(EnvironmentTest, KnobsOverrideOrRemoveAVariable) {
  machine().SetKnob("env.TMP", "D:\\Scratch");
  machine().SetKnob("env.TEMP", "");
  machine().SetKnob("env.QVEXTRA", "extra");
  EXPECT_EQ(qv::ExpandEnvironment(u"%tmp%|%TEMP%|%qvextra%"), u"D:\\Scratch|%TEMP%|extra");
}

TEST_F(EnvironmentTest, TheUsersFoldersExistOnceAsked) {
  machine().SetKnob(qv::knob::kUser, "Bob");
  auto temp = qv::HostPathFromWindows(qv::UserTempFolder());
  ASSERT_TRUE(temp.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(*temp));
  EXPECT_TRUE(std::filesystem::is_directory(machine().DriveC() / "Users/Bob/Documents"));
  EXPECT_TRUE(std::filesystem::is_directory(machine().DriveC() / "Users/Bob/AppData/Roaming"));
}

// Without a user's token only the machine's variables expand; the user's own stay as written, and
// TEMP is the machine's temporary folder, not the user's.
TEST_F(EnvironmentTest, WithoutATokenOnlyTheSystemVariablesExpand) {
  machine().SetKnob(qv::knob::kUser, "Alice");
  machine().SetKnob(qv::knob::kComputer, "desk");
  machine().SetKnob("env.QVUSERONLY", "user");
  machine().SetKnob("sysenv.QVMACHINE", "machine");
  struct Case {
    std::u16string text, forUser, withoutToken;
  } cases[] = {
      {u"%TEMP%\\", u"C:\\Users\\Alice\\AppData\\Local\\Temp\\", u"C:\\Windows\\TEMP\\"},
      {u"%TMP%", u"C:\\Users\\Alice\\AppData\\Local\\Temp", u"C:\\Windows\\TEMP"},
      {u"%windir%|%SystemRoot%|%SystemDrive%", u"C:\\Windows|C:\\Windows|C:", u"C:\\Windows|C:\\Windows|C:"},
      {u"%ProgramFiles%", u"C:\\Program Files", u"C:\\Program Files"},
      {u"%COMPUTERNAME%", u"DESK", u"DESK"},
      {u"%USERPROFILE%", u"C:\\Users\\Alice", u"%USERPROFILE%"},
      {u"%APPDATA%|%LOCALAPPDATA%|%USERNAME%",
       u"C:\\Users\\Alice\\AppData\\Roaming|C:\\Users\\Alice\\AppData\\Local|Alice",
       u"%APPDATA%|%LOCALAPPDATA%|%USERNAME%"},
      {u"%QVUSERONLY%", u"user", u"%QVUSERONLY%"},
      {u"%QVMACHINE%", u"machine", u"machine"},  // the user's environment holds the machine's too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::ExpandEnvironment(c.text), c.forUser);
    WCHAR out[200] = {};
    ASSERT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, c.text.c_str(), out, 200));
    EXPECT_EQ(std::u16string(out), c.withoutToken);
  }
  // A system variable the machine changes reaches both; the user's own setting wins for the user.
  machine().SetKnob("sysenv.TEMP", "D:\\MachineTemp");
  machine().SetKnob("env.TEMP", "E:\\Mine");
  WCHAR out[200] = {};
  ASSERT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, u"%TEMP%", out, 200));
  EXPECT_EQ(std::u16string(out), u"D:\\MachineTemp");
  EXPECT_EQ(qv::ExpandEnvironment(u"%TEMP%"), u"E:\\Mine");
  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(reinterpret_cast<HANDLE>(4), u"%TEMP%", out, 200));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(EnvironmentTest, BufferSizesFollowEachCall) {
  const char16_t* src = u"%SystemRoot%\\x";  // expands to 12 characters
  EXPECT_EQ(ExpandEnvironmentStringsW(src, nullptr, 0), 13u);
  WCHAR small[12] = {u'#'};
  EXPECT_EQ(ExpandEnvironmentStringsW(src, small, 12), 13u);
  EXPECT_EQ(small[0], u'#');  // nothing written into a buffer that is too small
  WCHAR exact[13];
  EXPECT_EQ(ExpandEnvironmentStringsW(src, exact, 13), 13u);
  EXPECT_EQ(std::u16string(exact), u"C:\\Windows\\x");

  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(nullptr, src, small, 12));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, src, exact, 13));
  EXPECT_EQ(std::u16string(exact), u"C:\\Windows\\x");
  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(nullptr, nullptr, exact, 13));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
