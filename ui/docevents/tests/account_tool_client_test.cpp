/*
 * Checks how CAccountToolClient questions an accounting tool and stores its answer in a buffer.
 * ScriptedTool plays the tool: it records the printer number and field rules the client hands
 * over, then returns the reply and result the test has set. Every test but the one on printer
 * libraries goes through the fixture's Ask, which builds a new client over the same answer_, so
 * what one call leaves there is what the next one finds. The printer library test builds its own
 * clients and changes process-wide settings, which it resets at its end.
 */
#include "ui/docevents/jobdata/account_tool_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/description/support/scrambler.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

// A tool whose answers the test scripts; it keeps the rules it was given.
class ScriptedTool : public qv::outside::IAccountTool {
 public:
  std::map<std::string, std::string> rules;
  // "number" refuses the printer number, a field name refuses just that field's rules, and empty
  // refuses nothing.
  std::string refuse;  // the method that fails
  HRESULT askAnswer = S_OK;
  std::string reply;  // copied into the 1024-byte buffer as it is

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count stays fixed because the tools live on the tests' stacks and must not be deleted by a
  // Release.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // -1 tells a tool that was never told a number from one told 0.
  LONG number = -1;
  HRESULT SetPrinterNumber(LONG told) override {
    number = told;
    return refuse == "number" ? E_FAIL : S_OK;
  }
  HRESULT Reserved() override { return E_NOTIMPL; }
  HRESULT SetFieldRules(LPCSTR field, LPCSTR list) override {
    if (refuse == field) return E_FAIL;
    std::string texts;
    // Each text ends in a NUL and an empty text ends the list; the NULs become ";" so the tests
    // can compare plain strings.
    for (const char* p = list; *p; p += std::strlen(p) + 1) texts += std::string(p) + ";";
    rules[field] = texts;
    return S_OK;
  }
  HRESULT Ask(HWND, LPCSTR, LPSTR answer) override {
    // The reply goes over without an added NUL, so a test can end it at the buffer's last byte.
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
  // The length 11 keeps both closing NULs, which a plain literal would lose.
  tool.reply = std::string("UserID=u1\0\0", 11);
  // Starts as the opposite of what is expected, so the check proves the client wrote it.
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

// The tool is told the number of the printer library of the job's own driver, even when another
// driver's library was loaded before in the process; a text that is no number tells 0.
TEST_F(AccountToolClientTest, TheToolIsToldTheNumberOfTheJobsOwnPrinterLibrary) {
  const std::filesystem::path built = SamplesBuildDir() / "driver";
  std::ifstream in(built / "qvsample.fpl", std::ios::binary);
  const std::string library((std::istreambuf_iterator<char>(in)), {});
  // The number as UTF-16LE. The literals are split so that no digit joins the \0 before it as an
  // octal escape.
  const std::string number("4\0" "5\0" "0\0" "0\0", 8);
  ASSERT_NE(library.find(number), std::string::npos);
  const struct {
    const char16_t* folder;
    std::string text;  // string 8308, four characters
    LONG told;
  } drivers[] = {
      {u"C:\\qvA\\", std::string("4\0" "5\0" "0\0" "0\0", 8), 4500},
      {u"C:\\qvB\\", std::string("6\0" "1\0" "2\0" "3\0", 8), 6123},
      {u"C:\\qvC\\", std::string(" \0" "4\0" "5\0" "0\0", 8), 0},
  };
  std::vector<HMODULE> strings;
  for (const auto& d : drivers) {
    const std::filesystem::path folder = *qv::HostPathFromWindows(d.folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built / "qvres.dll", folder / "qvres.dll");
    std::string copy = library;
    // Both texts are 8 bytes long, so the library's other offsets stay as they were.
    copy.replace(copy.find(number), number.size(), d.text);
    std::ofstream(folder / "qvsample.fpl", std::ios::binary) << copy;
    strings.push_back(LoadLibraryW((std::u16string(d.folder) + u"qvres.dll").c_str()));
    ASSERT_NE(strings.back(), nullptr);
  }
  // Coming back to driver 0 after driver 1 would show a number kept from the driver before.
  for (std::size_t i : {0u, 1u, 0u, 2u}) {
    SCOPED_TRACE(i);
    // The process-wide library is driver 0's in every round, so for drivers 1 and 2 a client
    // reading that one would report 4500.
    SetCoreMainSettings({drivers[0].folder, strings[0], kTraceNone, u"qvui"});
    ASSERT_NE(GetPrinterLibrary(), nullptr);
    ScriptedTool tool;
    tool.reply = std::string("UserID=u1\0\0", 11);
    CAccountToolClient client(answer_, true);
    client.UsePrinterLibrary({drivers[i].folder, strings[i], kTraceNone, u"qvui"});
    bool cancelled = false;
    EXPECT_TRUE(client.AskToolForAccount(&tool, nullptr, cancelled));
    EXPECT_EQ(tool.number, drivers[i].told);
  }
  // Two jobs of the two drivers on two threads: each tool hears its own driver's number.
  std::atomic<int> wrong{0};
  // Each round has its own tool, buffer and client; the counter that both threads write is atomic.
  auto job = [&](std::size_t i) {
    for (int round = 0; round < 50; ++round) {
      ScriptedTool tool;
      tool.reply = std::string("UserID=u1\0\0", 11);
      AccountToolAnswerBuffer answer{};
      CAccountToolClient client(answer, true);
      client.UsePrinterLibrary({drivers[i].folder, strings[i], kTraceNone, u"qvui"});
      bool cancelled = false;
      if (!client.AskToolForAccount(&tool, nullptr, cancelled) || tool.number != drivers[i].told) ++wrong;
    }
  };
  std::thread first(job, 0), second(job, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  // The settings still name strings[0], so they are cleared before the modules are freed.
  FreePrinterLibrary();
  SetCoreMainSettings({});
  for (HMODULE module : strings) FreeLibrary(module);
}

TEST_F(AccountToolClientTest, TheAnswerFillsItsSlotsWithTheScrambledPassword) {
  ScriptedTool tool;
  tool.reply = std::string("UserID=alice\0Password=abcdefghijkl\0AccountID=acct-7\0\0", 52);
  bool cancelled = false;
  ASSERT_TRUE(Ask(tool, cancelled));
  const AccountToolAnswer answer = AccountToolAnswerOf(answer_);
  EXPECT_EQ(answer.userId, u"alice");
  EXPECT_EQ(answer.accountId, u"acct-7");
  // Twelve characters, the longest password the rules allow, take 16 units once scrambled.
  ASSERT_EQ(answer.password.size(), 16u);
  EXPECT_EQ(std::string(answer.password.begin(), answer.password.end()), ScrambleSettingValue("abcdefghijkl"));
  // The stored form is the one the device unscrambles, not merely one of the right length.
  tool.reply = std::string("Password=secret12\0\0", 19);
  ASSERT_TRUE(Ask(tool, cancelled));
  EXPECT_EQ(AccountToolAnswerOf(answer_).password, u"AhMIBRQCWkU=");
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
    // The reply is a good one in every case, so only the refusal or the result of Ask can keep the
    // slots at "#".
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
  // 68 bytes come before the id, so 956 letters run up to byte 1024 and leave no room for a NUL.
  reply += std::string(qv::outside::kAccountAnswerBytes - reply.size(), 'a');
  ASSERT_EQ(reply.size(), qv::outside::kAccountAnswerBytes);
  tool.reply = reply;
  // Zeroed slots read as empty texts, which is what the two rejected fields must still show.
  answer_.fill(u'\0');
  bool cancelled = false;
  ASSERT_TRUE(Ask(tool, cancelled));
  const AccountToolAnswer answer = AccountToolAnswerOf(answer_);
  EXPECT_EQ(answer.userId, u"");
  EXPECT_EQ(answer.accountId, u"");
  // The password lies between two rejected texts, so a bad text is skipped without ending the
  // reading.
  EXPECT_EQ(std::string(answer.password.begin(), answer.password.end()), ScrambleSettingValue("pw"));
  // A user id of 32 characters fits.
  tool.reply = std::string("UserID=") + std::string(32, 'v') + std::string(2, '\0');
  ASSERT_TRUE(Ask(tool, cancelled));
  EXPECT_EQ(AccountToolAnswerOf(answer_).userId, std::u16string(32, u'v'));
}

}  // namespace
}  // namespace Qvpf
