// qvhost ddm on the installed sample printer: settings by numeric id read from and written to the
// printer's default DEVMODE.
#include <gtest/gtest.h>

#include <string>
#include <utility>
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
  // The sample's font size "10.0" in tenths of a point.
  EXPECT_EQ(Get("0x181"), "0x181: 0x64 (100)\n");
}

TEST_F(DdmCliTest, WritesAnIdAndSavesTheDevmode) {
  // A public field counts only while dmFields names it: the core's merge of the saved DEVMODE in
  // the next process drops a form name written without DM_FORMNAME.
  auto run = Run({"ddm", "set", "QV Office MFP C4500", "0x13", "My Form"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "0x13: \"My Form\"\n"
            "note: id 0x13 reads otherwise once saved; the printer's default reads 0x13: \"\"\n");
  EXPECT_EQ(Get("0x13"), "0x13: \"\"\n");
  const std::string fields = Get("6");
  ASSERT_EQ(fields.rfind("0x6: 0x", 0), 0u) << fields;
  const unsigned long withFormName = std::stoul(fields.substr(5), nullptr, 16) | 0x10000;
  ASSERT_EQ(Run({"ddm", "set", "QV Office MFP C4500", "6", std::to_string(withFormName)}).status, 0);
  run = Run({"ddm", "set", "QV Office MFP C4500", "0x13", "My Form"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Get("0x13"), "0x13: \"My Form\"\n");
  // The print quality chooses the device's resolution of those dots per inch; one the device does
  // not offer is refused and the resolution stays.
  run = Run({"ddm", "set", "QV Office MFP C4500", "0xE", "0x04B00000"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Get("0x14"), "0x14: 0x4B0 (1200)\n");
  run = Run({"ddm", "set", "QV Office MFP C4500", "0xE", "0x012C0000"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the driver did not take 0x012C0000 for id 0xE; nothing was saved"), std::string::npos)
      << run.err;
  EXPECT_EQ(Get("0x14"), "0x14: 0x4B0 (1200)\n");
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
      // The paper in tray 1 is kept in the temporary store, which saving the DEVMODE does not keep.
      {{"ddm", "set", "QV Office MFP C4500", "0x1801", "8"},
       "id 0x1801 sets PaperSize_Tray1, kept in setting store 6 (TEMPORARY), which is not saved with the DEVMODE"},
  };
  for (const auto& c : cases) {
    const auto run = Run(c.args);
    EXPECT_NE(run.status, 0) << c.args[3];
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(Get("0x13"), "0x13: \"\"\n");
  EXPECT_EQ(Get("0x528"), "0x528: 0x1 (1)\n");
}

TEST_F(DdmCliTest, ReachesTheTrayAndFinishingIdsOfTheSample) {
  const struct {
    const char* id;
    const char* shown;
  } reads[] = {
      {"0x1801", "0x1801: 0x9 (9)\n"},      // tray 1 holds A4
      {"0x182E", "0x182E: 0x834 (2100)\n"},  // its width and length in tenths of a millimetre
      {"0x183D", "0x183D: 0xB9A (2970)\n"},
      {"0x1802", "0x1802: 0x113 (275)\n"},   // tray 2 holds a custom size
      {"0x1807", "0x1807: 0x111 (273)\n"},   // tray 7, which the device has not reported: undefined
      {"0x146", "0x146: 0x0 (0)\n"},
      {"0x158", "0x158: 0x0 (0)\n"},
      {"0x1BD", "0x1BD: 0x0 (0)\n"},
  };
  for (const auto& r : reads) EXPECT_EQ(Get(r.id), r.shown);

  // Finishing is kept in the private part of the DEVMODE and saved with it.
  const struct {
    const char* id;
    const char* value;
    const char* shown;
  } writes[] = {
      {"0x146", "0x303", "0x146: 0x303 (771)\n"},  // two staples on the left
      {"0x1BD", "1", "0x1BD: 0x1 (1)\n"},          // four holes
      {"0x158", "0x101", "0x158: 0x101 (257)\n"},  // punched along the top
      {"0x146", "0x104", "0x146: 0x104 (260)\n"},  // one staple top right
  };
  for (const auto& w : writes) {
    const auto run = Run({"ddm", "set", "QV Office MFP C4500", w.id, w.value});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, w.shown);
    EXPECT_EQ(Get(w.id), w.shown);
  }
  // The sample keeps the trays' paper in the temporary store, which saving the DEVMODE would not
  // keep: the write is refused and nothing is saved.
  auto run = Run({"ddm", "set", "QV Office MFP C4500", "0x1801", "0x113"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("id 0x1801 sets PaperSize_Tray1, kept in setting store 6 (TEMPORARY)"), std::string::npos)
      << run.err;
  EXPECT_EQ(Get("0x1801"), "0x1801: 0x9 (9)\n");
  // Codes the adapters do not know change nothing.
  for (const auto& [id, value] : {std::pair{"0x146", "0x505"}, std::pair{"0x158", "0x306"}, std::pair{"0x1BD", "7"}}) {
    run = Run({"ddm", "set", "QV Office MFP C4500", id, value});
    EXPECT_NE(run.status, 0) << id;
    EXPECT_NE(run.err.find("the driver did not take"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Get("0x146"), "0x146: 0x104 (260)\n");
  // Punching and two staples share their edge: the punch edge moved the staples' too.
  EXPECT_EQ(Get("0x158"), "0x158: 0x101 (257)\n");
  run = Run({"ddm", "get", "QV Office MFP C4500", "0x1851"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("no DEVMODE adapter serves id 0x1851"), std::string::npos) << run.err;
}

TEST_F(DdmCliTest, KeepsTheSettingsOfAStoredDevmodeWithoutThePluginsPart) {
  // `model set` stores the core's DEVMODE without the plug-ins' part; the administrator's duplex
  // default for a new part must not replace the duplex stored there.
  auto run = Run({"model", "set", "QV Office MFP C4500", "Duplex=DuplexShortEdge", "Orientation=Landscape"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({"ddm", "set", "QV Office MFP C4500", "0x146", "0x303"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({"model", "show", "QV Office MFP C4500"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("feature Duplex\tDuplex\tcurrent=DuplexShortEdge\t"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("feature Orientation\tOrientation\tcurrent=Landscape\t"), std::string::npos);
  EXPECT_NE(run.out.find("feature StapleInMenu\tStaple\tcurrent=Staple2\t"), std::string::npos);
  EXPECT_EQ(Get("0x146"), "0x146: 0x303 (771)\n");
}

}  // namespace
