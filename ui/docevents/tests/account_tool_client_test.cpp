#include "ui/docevents/account_tool_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "framework/description/support/scrambler.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

// A tool whose answers the test scripts; it keeps the rules it was given.
class ScriptedTool : public qv::outside::IAccountTool {
 public:
  std::map<std::string, std::string> rules;
  std::string refuse;  // the method that fails
  HRESULT askAnswer = S_OK;
  std::string reply;  // copied into the 1024-byte buffer as it is

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetPrinterNumber(LONG) override { return refuse == "number" ? E_FAIL : S_OK; }
  HRESULT Reserved() override { return E_NOTIMPL; }
  HRESULT SetFieldRules(LPCSTR field, LPCSTR list) override {
    if (refuse == field) return E_FAIL;
    std::string texts;
    for (const char* p = list; *p; p += std::strlen(p) + 1) texts += std::string(p) + ";";
    rules[field] = texts;
    return S_OK;
  }
  HRESULT Ask(HWND, LPCSTR, LPSTR answer) override {
    std::memcpy(answer, reply.data(), std::min(reply.size(), qv::outside::kAccountAnswerBytes));
    return askAnswer;
  }
};

class AccountToolClientTest : public qv::test::MachineTest {
 protected:
  bool Ask(ScriptedTool& tool, bool& cancelled) {
    CAccountToolClient client(answer_, true);
    return client.AskToolForAccount(&tool, nullptr, cancelled);
  }
  AccountToolAnswerBuffer answer_{};
};

TEST_F(AccountToolClientTest, TheToolGetsTheRulesOfTheThreeFields) {
  ScriptedTool tool;
  tool.reply = std::string("UserID=u1\0\0", 11);
  bool cancelled = true;
  EXPECT_TRUE(Ask(tool, cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(tool.rules["UserID"],
            "CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc;ValidLength=1-32;NullValid=False;");
  EXPECT_EQ(tool.rules["Password"], "CodeRange=0x20-0x7e;ValidLength=4-12;NullValid=True;");
  EXPECT_EQ(tool.rules["AccountID"], "CodeRange=0x20-0x7e;ValidLength=0-32;NullValid=True;");
  // A field without a code range still gets its other rules.
  EXPECT_EQ(FieldRules(0x20, 1, 2), std::string("ValidLength=1-2\0NullValid=False\0\0", 33));
  EXPECT_EQ(FieldRules(0x4 | 0x8, 0, 1).substr(0, 19), "CodeRange=0xa0-0xff");
}

TEST_F(AccountToolClientTest, TheAnswerFillsItsSlotsWithTheScrambledPassword) {
  ScriptedTool tool;
  tool.reply = std::string("UserID=alice\0Password=abcdefghijkl\0AccountID=acct-7\0\0", 52);
  bool cancelled = false;
  ASSERT_TRUE(Ask(tool, cancelled));
  const AccountToolAnswer answer = AccountToolAnswerOf(answer_);
  EXPECT_EQ(answer.userId, u"alice");
  EXPECT_EQ(answer.accountId, u"acct-7");
  ASSERT_EQ(answer.password.size(), 16u);
  EXPECT_EQ(std::string(answer.password.begin(), answer.password.end()), ScrambleSettingValue("abcdefghijkl"));
}

TEST_F(AccountToolClientTest, ACancelOrARefusalLeavesTheFieldsUntouched) {
  const struct {
    const char* name;
    std::string refuse;
    HRESULT askAnswer;
    bool cancelled;
  } cases[] = {
      {"the user cancelled", "", 1, true},
      {"an unknown answer", "", 2, false},
      {"the number refused", "number", S_OK, false},
      {"the rules refused", "Password", S_OK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer_.fill(u'#');
    ScriptedTool tool;
    tool.refuse = c.refuse;
    tool.askAnswer = c.askAnswer;
    tool.reply = std::string("UserID=u1\0\0", 11);
    bool cancelled = !c.cancelled;
    EXPECT_FALSE(Ask(tool, cancelled));
    EXPECT_EQ(cancelled, c.cancelled);
    for (char16_t unit : answer_) ASSERT_EQ(unit, u'#');
  }
}

TEST_F(AccountToolClientTest, TextsAreReadWithinTheBufferAndOnlyWhenTheyFit) {
  ScriptedTool tool;
  // A text without "=", a user id one character too long, then an account id whose NUL would lie
  // past the buffer's end.
  std::string reply = std::string("junk\0UserID=", 12) + std::string(33, 'u') + std::string(1, '\0') + "Password=pw";
  reply += '\0';
  reply += "AccountID=";
  reply += std::string(qv::outside::kAccountAnswerBytes - reply.size(), 'a');
  ASSERT_EQ(reply.size(), qv::outside::kAccountAnswerBytes);
  tool.reply = reply;
  answer_.fill(u'\0');
  bool cancelled = false;
  ASSERT_TRUE(Ask(tool, cancelled));
  const AccountToolAnswer answer = AccountToolAnswerOf(answer_);
  EXPECT_EQ(answer.userId, u"");
  EXPECT_EQ(answer.accountId, u"");
  EXPECT_EQ(std::string(answer.password.begin(), answer.password.end()), ScrambleSettingValue("pw"));
  // A user id of 32 characters fits.
  tool.reply = std::string("UserID=") + std::string(32, 'v') + std::string(2, '\0');
  ASSERT_TRUE(Ask(tool, cancelled));
  EXPECT_EQ(AccountToolAnswerOf(answer_).userId, std::u16string(32, u'v'));
}

}  // namespace
}  // namespace Qvpf
