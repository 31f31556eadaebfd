#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/machine_fixture.h"

namespace {

using MachineRootTest = qv::test::MachineTest;

TEST_F(MachineRootTest, FreshRootHasSystemDriveAndDatabase) {
  EXPECT_TRUE(std::filesystem::is_directory(machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3"));
  EXPECT_TRUE(std::filesystem::is_regular_file(machine().Root() / "machine.db"));
}

TEST_F(MachineRootTest, KnobsPersistAcrossReopen) {
  EXPECT_FALSE(machine().Knob("user").has_value());
  machine().SetKnob("user", "alice");
  machine().SetKnob("user", "bob");
  auto root = machine().Root();
  qv::Machine::Open(root);
  EXPECT_EQ(machine().Knob("user"), "bob");
  machine().ClearKnob("user");
  EXPECT_FALSE(machine().Knob("user").has_value());
}

TEST(MachineRoot, UnusableRootIsAClearError) {
  qv::test::TempDir dir;
  std::filesystem::path file = dir.Path() / "not-a-folder";
  { std::ofstream(file) << "x"; }
  EXPECT_THROW(qv::Machine::Open(file / "root"), std::runtime_error);
  EXPECT_THROW(qv::Machine::Current(), std::logic_error);
}

}  // namespace

namespace {

TEST_F(MachineRootTest, ReopensFromItsOwnRootPath) {
  machine().SetKnob("user", "carol");
  qv::Machine::Open(machine().Root());
  EXPECT_EQ(machine().Knob("user"), "carol");
}

}  // namespace
