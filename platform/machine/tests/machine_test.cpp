#include <gtest/gtest.h>
#include <sqlite3.h>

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

// Knob reads are cached; every way the stored value can change must reach the reader.
TEST_F(MachineRootTest, KnobReadsSeeEveryChange) {
  machine().SetKnob("user", "alice");
  EXPECT_EQ(machine().Knob("user"), "alice");
  EXPECT_FALSE(machine().Knob("locale").has_value());

  // Another process (another connection) writes.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((machine().Root() / "machine.db").c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 5000);
  ASSERT_EQ(sqlite3_exec(other,
                         "UPDATE knobs SET value = 'bob' WHERE name = 'user';"
                         "INSERT INTO knobs(name, value) VALUES('locale', '1041')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(machine().Knob("user"), "bob");
  EXPECT_EQ(machine().Knob("locale"), "1041");

  // A write of this process read inside its transaction, then rolled back.
  {
    qv::Transaction tx(machine().Db());
    machine().SetKnob("user", "carol");
    EXPECT_EQ(machine().Knob("user"), "carol");
  }
  EXPECT_EQ(machine().Knob("user"), "bob");
  machine().ClearKnob("locale");
  EXPECT_FALSE(machine().Knob("locale").has_value());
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
