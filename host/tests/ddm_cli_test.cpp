// qvhost ddm on the installed sample printer: settings by numeric id read from and written to the
// printer's default DEVMODE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class DdmCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    const auto run =
        Run({"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  std::string Get(const std::string& id) {
    const auto run = Run({"ddm", "get", "QV Office MFP C4500", id});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

TEST_F(DdmCliTest, ReadsIdsOfTheDefaultDevmode) {
  EXPECT_EQ(Get("0x102"), "0x102: 0x6113 (24851)\n");
  EXPECT_EQ(Get("258"), "0x102: 0x6113 (24851)\n");
  EXPECT_EQ(Get("0x10102"), "0x102: 0x6113 (24851)\n");  // only the low 16 bits count
  EXPECT_EQ(Get("0x200C"), "0x200C: 0x6113 (24851)\n");
  EXPECT_EQ(Get("1"), "0x1: \"QV Office MFP C4500\"\n");
  // The sample has no "FontSetupNotAppFontSize": the adapter succeeds without a value, and no
  // number is made up for it.
  EXPECT_EQ(Get("0x181"), "0x181: no value\n");
}

TEST_F(DdmCliTest, WritesAnIdAndSavesTheDevmode) {
  // A public field counts only while dmFields names it: the core's merge of the saved DEVMODE in
  // the next process drops a form name written without DM_FORMNAME.
  auto run = Run({"ddm", "set", "QV Office MFP C4500", "0x13", "My Form"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0x13: \"My Form\"\n");
  EXPECT_EQ(Get("0x13"), "0x13: \"\"\n");
  const std::string fields = Get("6");
  ASSERT_EQ(fields.rfind("0x6: 0x", 0), 0u) << fields;
  const unsigned long withFormName = std::stoul(fields.substr(5), nullptr, 16) | 0x10000;
  ASSERT_EQ(Run({"ddm", "set", "QV Office MFP C4500", "6", std::to_string(withFormName)}).status, 0);
  run = Run({"ddm", "set", "QV Office MFP C4500", "0x13", "My Form"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Get("0x13"), "0x13: \"My Form\"\n");
  run = Run({"ddm", "set", "QV Office MFP C4500", "0xE", "0x012C0000"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Get("0x14"), "0x14: 0x12C (300)\n");
  // A read-only id takes the write and stays as it was.
  run = Run({"ddm", "set", "QV Office MFP C4500", "0x102", "5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0x102: 0x6113 (24851)\n");
}

TEST_F(DdmCliTest, RefusedInputSavesNothing) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"ddm", "get", "QV Office MFP C4500", "0x9999"}, "no DEVMODE adapter serves id 0x9999"},
      {{"ddm", "get", "QV Office MFP C4500", "twelve"}, "expected a setting id"},
      {{"ddm", "set", "QV Office MFP C4500", "0x13", std::string(32, 'F')}, "the driver did not take"},
      {{"ddm", "set", "QV Office MFP C4500", "0x14", "high"}, "takes a number"},
      // The toner saving is kept in the OEMDM store, which saving the DEVMODE does not keep.
      {{"ddm", "set", "QV Office MFP C4500", "0x528", "0"},
       "id 0x528 sets TonerSave, kept in setting store 5 (OEMDM), which is not saved with the DEVMODE"},
  };
  for (const auto& c : cases) {
    const auto run = Run(c.args);
    EXPECT_NE(run.status, 0) << c.args[3];
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(Get("0x13"), "0x13: \"\"\n");
  EXPECT_EQ(Get("0x528"), "0x528: 0x1 (1)\n");
}

}  // namespace
