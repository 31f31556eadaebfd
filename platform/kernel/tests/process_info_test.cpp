#include "platform/kernel/process_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using ProcessInfoTest = qv::test::MachineTest;

// The arguments of CommandLineToArgvW, checked against its count and its closing null.
std::vector<std::u16string> Argv(LPCWSTR line) {
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(line, &count);
  EXPECT_NE(argv, nullptr);
  if (!argv) return {};
  std::vector<std::u16string> args;
  for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
  EXPECT_EQ(argv[count], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);
  return args;
}

TEST_F(ProcessInfoTest, CommandLineComesFromTheKnobWithTheSpoolerAsDefault) {
  const std::u16string spooler = GetCommandLineW();
  EXPECT_EQ(spooler, u"C:\\Windows\\System32\\spoolsv.exe");

  machine().SetKnob(qv::knob::kProcessCommandLine, "C:\\Windows\\splwow64.exe 8192");
  LPWSTR host = GetCommandLineW();
  EXPECT_EQ(std::u16string(host), u"C:\\Windows\\splwow64.exe 8192");

  // A text handed out earlier stays readable after the knob changes.
  machine().ClearKnob(qv::knob::kProcessCommandLine);
  EXPECT_EQ(std::u16string(GetCommandLineW()), spooler);
  EXPECT_EQ(std::u16string(host), u"C:\\Windows\\splwow64.exe 8192");
}

TEST_F(ProcessInfoTest, SplitsArgumentsByTheQuoteAndBackslashRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  };
  const std::vector<Case> cases = {
      {u"app.exe", {u"app.exe"}},
      {u"app.exe  one\ttwo   ", {u"app.exe", u"one", u"two"}},
      // The program name keeps its backslashes and ends at the closing quote.
      {u"\"C:\\Program Files\\app.exe\" x", {u"C:\\Program Files\\app.exe", u"x"}},
      {u"C:\\dir\\\"q\" x", {u"C:\\dir\\\"q\"", u"x"}},
      {u"\"C:\\a b\\\"rest x", {u"C:\\a b\\", u"rest", u"x"}},
      // Leading blanks leave the program empty.
      {u"  x y", {u"", u"x", u"y"}},
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p \"\"", {u"p", u""}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},            // backslashes not before a quote stay
      {u"p a\\\"b", {u"p", u"a\"b"}},              // \"    -> "
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},      // \\"   -> \ and a quote that opens
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},        // \\\"  -> \"
      {u"p \"a\"\"b\" c", {u"p", u"a\"b", u"c"}},  // "" inside quotes -> "
      {u"p \"open ended", {u"p", u"open ended"}},
      {u"p trailing\\", {u"p", u"trailing\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    EXPECT_EQ(Argv(c.line), c.args);
  }
}

TEST_F(ProcessInfoTest, EmptyLineGivesTheProgramOfTheProcess) {
  machine().SetKnob(qv::knob::kProcessCommandLine, "\"C:\\Program Files\\Host\\host.exe\" /print");
  EXPECT_EQ(Argv(u""), std::vector<std::u16string>{u"C:\\Program Files\\Host\\host.exe"});
  EXPECT_EQ(Argv(nullptr), std::vector<std::u16string>{u"C:\\Program Files\\Host\\host.exe"});
}

TEST_F(ProcessInfoTest, ArrayIsOneBlockThatLocalFreeReleases) {
  const std::size_t before = qv::LiveLocalGlobalBlocks();
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(u"p one two", &count);
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(qv::LiveLocalGlobalBlocks(), before + 1);
  EXPECT_EQ(LocalFree(argv), nullptr);
  EXPECT_EQ(qv::LiveLocalGlobalBlocks(), before);

  SetLastError(0);
  EXPECT_EQ(CommandLineToArgvW(u"p", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
