#include <gtest/gtest.h>

#include "host/tests/qvhost_runner.h"

namespace {

using CoreCliTest = qv::test::MachineTest;

TEST_F(CoreCliTest, ListsWhatEachCoreSeesOfAnInstalledPrinter) {
  auto root = machine().Root();
  qv::Machine::Close();  // qvhost opens the machine root itself
  auto run = [&](std::vector<std::string> args) { return qvhost::test::RunQvhost(QvhostPath(), root, args); };
  std::string driver = (SamplesBuildDir() / "driver").string();
  ASSERT_EQ(run({"printer", "add", "Office PS", "--driver", driver, "--core", "ps"}).status, 0);
  ASSERT_EQ(run({"printer", "add", "Office", "--driver", driver}).status, 0);

  auto ps = run({"core", "features", "Office PS"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_EQ(ps.out.rfind("core ps\n", 0), 0u);
  EXPECT_NE(ps.out.find("feature FinisherUnit\tFinisher\tdefault=None\tgroup=InstallableOptions\n"), std::string::npos);
  EXPECT_NE(ps.out.find("feature %PagePerSheet\t\tdefault=1\n"), std::string::npos);

  auto unidrv = run({"core", "features", "Office"});
  ASSERT_EQ(unidrv.status, 0) << unidrv.err;
  EXPECT_NE(unidrv.out.find("feature PaperSize\tPaper Size\tdefault=LETTER\n  option LETTER\tLetter\n"),
            std::string::npos);

  auto missing = run({"core", "features", "Nobody"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "error: no printer named Nobody\n");
  qv::Machine::Open(root);
}

}  // namespace
