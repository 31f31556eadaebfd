#include <gtest/gtest.h>

#include "host/tests/qvhost_runner.h"
#include "platform/user/debug_output.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"

namespace {

using qvhost::test::Lines;
using CallsCliTest = qvhost::test::CliTest;

TEST_F(CallsCliTest, ScriptsSetThroughQvhostAnswerAndCallsAreListed) {
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDNO,IDYES+CHECK"}).status, 0);
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete the form?", u"Forms", MB_YESNO), IDNO);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"Line one\nline two", u"Warning", MB_OK, IDOK, u"QV Printer"), IDYES);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"Line one\nline two", u"Warning", MB_OK, IDOK, u"QV Printer"), IDOK);
  OutputDebugStringW(u"UI Process attach.\n");
  OutputDebugStringW(u"\x1b[2J");

  auto list = Run({"calls", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  auto lines = Lines(list.out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "FUNCTION\tFLAGS\tRESULT\tSHOWN\tTEXTS");
  lines.erase(lines.begin());
  EXPECT_EQ(lines[0], "MessageBoxW\t4\t7\t1\tDelete the form?\tForms");
  EXPECT_EQ(lines[1], "SHMessageBoxCheckW\t0\t6\t1\tLine one\\nline two\tWarning\tQV Printer");
  EXPECT_EQ(lines[2], "SHMessageBoxCheckW\t0\t1\t0\tLine one\\nline two\tWarning\tQV Printer");
  EXPECT_EQ(lines[3], "OutputDebugStringW\t0\t0\t1\tUI Process attach.\\n");
  EXPECT_EQ(lines[4], "OutputDebugStringW\t0\t0\t1\t\\x1b[2J");

  const auto cleared = Run({"calls", "clear"});
  ASSERT_EQ(cleared.status, 0);
  EXPECT_EQ(cleared.out, "cleared 5 recorded calls\n");
  EXPECT_TRUE(qv::user::Recorder::MachineCalls().empty());
  EXPECT_EQ(Lines(Run({"calls", "list"}).out).size(), 1u) << "the header alone";
}

}  // namespace
