#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/registry/registry.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/debug_output.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "platform/user/shell_execute.h"

namespace {

using qv::user::Recorder;
using RecorderTest = qv::test::UserTest;

TEST_F(RecorderTest, MessageBoxesAnswerTheScriptInOrderThenIdok) {
  Recorder::SetMessageBoxScript("IDYES, idno ,2");
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Qv", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Really?", u"Qv", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Go on?", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Qv", MB_OK), IDOK);
  EXPECT_FALSE(machine().Knob(qv::user::kMessageBoxScript).has_value());

  auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].function, "MessageBoxW");
  EXPECT_EQ(calls[1].texts, (std::vector<std::u16string>{u"Really?", u"Qv"}));
  EXPECT_EQ(calls[1].flags, static_cast<std::int64_t>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(calls[1].result, IDNO);
  EXPECT_EQ(calls[2].texts, (std::vector<std::u16string>{u"Go on?", u""}));
  // The machine keeps the same record for other processes (qvhost).
  auto stored = Recorder::MachineCalls();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[1].texts, calls[1].texts);
  EXPECT_EQ(stored[3].result, IDOK);

  Recorder::Clear();
  EXPECT_TRUE(Recorder::Calls().empty());
  EXPECT_TRUE(Recorder::MachineCalls().empty());
}

TEST_F(RecorderTest, AnsiMessageBoxTextsFollowTheMachineCodePage) {
  struct Case {
    const char* acp;
    std::string text;
    std::u16string expected;
  } cases[] = {
      {"1252",
       "Gr\xfc\xdf"
       "e \x80",
       u"Gr\u00fc\u00dfe \u20ac"},
      {"932", "\x83\x65\x83\x58\x83\x67", u"\u30c6\u30b9\u30c8"},
  };
  for (const auto& c : cases) {
    machine().SetKnob("acp", c.acp);
    Recorder::Clear();
    EXPECT_EQ(MessageBoxA(nullptr, c.text.c_str(), nullptr, MB_OK), IDOK);
    auto calls = Recorder::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "MessageBoxA");
    EXPECT_EQ(calls[0].texts[0], c.expected) << c.acp;
    EXPECT_EQ(calls[0].texts[1], u"");
  }
}

TEST_F(RecorderTest, RejectsMalformedScriptsAndKeepsTheOldOne) {
  Recorder::SetMessageBoxScript("IDNO");
  for (const char* bad : {"IDMAYBE", "IDYES,,IDNO", "IDOK+TICK", "7x", "+CHECK"}) {
    EXPECT_THROW(Recorder::SetMessageBoxScript(bad), std::invalid_argument) << bad;
  }
  EXPECT_EQ(machine().Knob(qv::user::kMessageBoxScript), "IDNO");
  auto answer = Recorder::ParseAnswer("idyes+check");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->answer, IDYES);
  EXPECT_TRUE(answer->check);
}

TEST_F(RecorderTest, DoNotShowAgainIsKeptInTheUserRegistry) {
  Recorder::SetMessageBoxScript("IDNO,IDYES+CHECK,IDNO");
  // Without a value name the box cannot be suppressed; a plain answer does not tick the box.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"Warn", u"Qv", MB_YESNO, IDYES, u"{Printer-1}"), IDNO);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"Warn", u"Qv", MB_YESNO, IDYES, u"{Printer-1}"), IDYES);
  // Ticked: later calls answer the default without showing the box or using the script.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"Warn", u"Qv", MB_YESNO, IDNO, u"{printer-1}"), IDNO);
  EXPECT_EQ(machine().Knob(qv::user::kMessageBoxScript), "IDNO");
  // Another value name still shows its box.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"Other", u"Qv", MB_OK, IDOK, u"{Printer-2}"), IDNO);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"{Printer-1}", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"{Printer-2}", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(calls[1].shown);
  EXPECT_FALSE(calls[2].shown);
  EXPECT_EQ(calls[2].texts, (std::vector<std::u16string>{u"Warn", u"Qv", u"{printer-1}"}));
}

TEST_F(RecorderTest, ShellExecuteAndDebugOutputAreRecorded) {
  Recorder::SetShellExecuteScript("2");
  HINSTANCE failed = ShellExecuteW(nullptr, nullptr, u"C:\\Qv\\bidi.exe", u"\"Printer\" -u", nullptr, SW_SHOW);
  HINSTANCE started = ShellExecuteW(nullptr, u"open", u"http://example.invalid/", u"", u"", SW_SHOW);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(failed), 2);
  EXPECT_GT(reinterpret_cast<INT_PTR>(started), 32);
  OutputDebugStringW(u"UI Process attach.\n");

  auto calls = Recorder::MachineCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "ShellExecuteW");
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"", u"C:\\Qv\\bidi.exe", u"\"Printer\" -u", u""}));
  EXPECT_EQ(calls[0].flags, SW_SHOW);
  EXPECT_EQ(calls[1].texts[0], u"open");
  EXPECT_EQ(calls[2].function, "OutputDebugStringW");
  EXPECT_EQ(calls[2].texts, (std::vector<std::u16string>{u"UI Process attach.\n"}));
}

}  // namespace
