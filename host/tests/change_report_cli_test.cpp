// A command that changes something says in one line what it changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using ChangeReportCliTest = qvhost::test::SamplePrinterCliTest;

TEST_F(ChangeReportCliTest, EachChangingCommandPrintsOneLineSayingWhatChanged) {
  const std::string printer = "QV Office MFP C4500";
  const std::string key = "HKCU\\Software\\Demo";
  ASSERT_EQ(Run({"calls", "clear"}).status, 0);  // the calls the printer's installation made
  struct Case {
    std::vector<std::string> command;  // run in this order: later cases undo earlier ones
    std::string out;
  } cases[] = {
      {{"machine", "set", "user=bob", "locale="}, "set user=bob, locale to its default\n"},
      {{"printer", "data", "set", printer, "PrinterDriverData", "Foo", "7", "Baz", "1", "--type", "REG_DWORD"},
       "set Foo, Baz (REG_DWORD) in printer data PrinterDriverData of \"" + printer + "\"\n"},
      {{"printer", "data", "delete", printer, "PrinterDriverData", "Foo"},
       "deleted Foo from printer data PrinterDriverData of \"" + printer + "\"\n"},
      {{"forms", "add", "My Form", "100000", "150000"}, "added form \"My Form\" (100000 x 150000 micrometres)\n"},
      {{"forms", "delete", "My Form"}, "deleted form \"My Form\"\n"},
      {{"reg", "set", key, "v", "hello"}, "set " + key + " value \"v\" (REG_SZ)\n"},
      {{"reg", "delete", key, "v"}, "deleted " + key + " value \"v\"\n"},
      {{"reg", "delete", key}, "deleted " + key + " and everything below it\n"},
      {{"calls", "clear"}, "cleared 0 recorded calls\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    const auto run = Run(c.command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
