#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Refuses reads of the knobs table from the connection's next statement on, as a database that
// cannot answer (locked, failing storage) does; other tables and pragmas stay readable.
int RefuseKnobReads(void*, int action, const char* table, const char*, const char*, const char*) {
  return action == SQLITE_READ && table && std::string_view(table) == "knobs" ? SQLITE_DENY : SQLITE_OK;
}

// A knob read the database cannot answer is no knob for that read: the caller takes its default,
// nothing throws, and the next read after the database answers again sees the knob. Both on the
// connection's first read of a knob (its statement prepared then) and with the statement kept.
TEST_F(MachineRootTest, AKnobReadTheDatabaseCannotAnswerIsNoKnobForThatReadOnly) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept statement" : "first read");
    machine().SetKnob("user", "alice");
    qv::Machine::Open(machine().Root());
    if (kept) {
      EXPECT_FALSE(machine().Knob("locale").has_value());
    }
    sqlite3* db = machine().Db().Handle();
    sqlite3_set_authorizer(db, RefuseKnobReads, nullptr);
    std::optional<std::string> refused = "unread";
    EXPECT_NO_THROW(refused = machine().Knob("user"));
    EXPECT_FALSE(refused.has_value());
    sqlite3_set_authorizer(db, nullptr, nullptr);
    EXPECT_EQ(machine().Knob("user"), "alice");
  }
}

// Another process holding the write lock past this connection's wait: knob reads go on with what
// was committed, a knob write fails with a clear error and changes nothing, and once the lock is
// given up writes pass again.
TEST_F(MachineRootTest, AWriteLockHeldPastTheWaitFailsWritesClearlyAndLeavesReads) {
  machine().SetKnob("user", "alice");
  sqlite3_busy_timeout(machine().Db().Handle(), 20);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((machine().Root() / "machine.db").c_str(), &other), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(other, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE knobs SET value = 'uncommitted'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(machine().Knob("user"), "alice");
  for (const auto& write : std::vector<std::function<void()>>{[&] { machine().SetKnob("user", "bob"); },
                                                              [&] { machine().ClearKnob("user"); }}) {
    try {
      write();
      ADD_FAILURE() << "a write under another process's lock passed";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_EQ(machine().Knob("user"), "alice");
  }
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  machine().SetKnob("user", "bob");
  EXPECT_EQ(machine().Knob("user"), "bob");
}

// A delete the database refuses (here a trigger, as a failing store would) is an error the caller
// sees, and the knob keeps its value: with the delete's statement prepared then or kept from before.
TEST_F(MachineRootTest, AKnobClearTheDatabaseRefusesThrowsAndKeepsTheKnob) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept statement" : "first clear");
    qv::Machine::Open(machine().Root());
    machine().SetKnob("user", "alice");
    if (kept) machine().ClearKnob("locale");
    ASSERT_EQ(sqlite3_exec(machine().Db().Handle(),
                           "CREATE TRIGGER refuse_clear BEFORE DELETE ON knobs BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_THROW(machine().ClearKnob("user"), std::runtime_error);
    EXPECT_EQ(machine().Knob("user"), "alice");
    ASSERT_EQ(sqlite3_exec(machine().Db().Handle(), "DROP TRIGGER refuse_clear", nullptr, nullptr, nullptr), SQLITE_OK);
    machine().ClearKnob("user");
    EXPECT_FALSE(machine().Knob("user").has_value());
  }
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
