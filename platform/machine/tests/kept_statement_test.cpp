#include "platform/machine/kept_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/call_log.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

// The knobs and the call log keep their statements with the connection that prepared them. Every
// answer must still come from the machine open now, from its tables as they are now and with what
// other connections committed: a statement kept past its connection, or kept without being reset,
// answers another machine's or an older state's rows.
namespace {

using KeptStatementTest = qv::test::MachineTest;

// Another process's connection to the current machine's database.
class OtherConnection {
 public:
  OtherConnection() {
    sqlite3* db = nullptr;
    sqlite3_open((qv::Machine::Current().Root() / "machine.db").c_str(), &db);
    db_.reset(db);
    sqlite3_busy_timeout(db, 5000);
  }
  // Runs `sql` and answers SQLite's message on failure, empty on success.
  std::string Exec(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK ? "" : sqlite3_errmsg(db_.get());
  }

 private:
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_{nullptr, sqlite3_close};
};

std::vector<std::u16string> LoggedFirstTexts() {
  std::vector<std::u16string> texts;
  for (const auto& call : qv::MachineLoggedCalls()) texts.push_back(call.texts.empty() ? u"" : call.texts[0]);
  return texts;
}

// A walk that asks its own table again holds two statements of one text: each has its own place,
// and both are kept for the next takers.
TEST_F(KeptStatementTest, TwoStatementsOfOneTextAliveAtOnceStepApart) {
  for (const char* name : {"a", "b", "c"}) machine().SetKnob(name, name);
  constexpr const char* kWalk = "SELECT name FROM knobs ORDER BY name";
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    qv::KeptStatement outer(machine().Db(), kWalk);
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.ColumnText(0), "a");
    {
      qv::KeptStatement inner(machine().Db(), kWalk);
      std::string names;
      while (inner.Step()) names += inner.ColumnText(0);
      EXPECT_EQ(names, "abc");
    }
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.ColumnText(0), "b");
  }
}

// Two machine roots opened in turn: each reopening prepares on a new connection, and each answer
// is that machine's own, after its statements were kept and reused on the machine before.
TEST(KeptStatements, TwoMachinesOpenedInTurnAnswerTheirOwnRows) {
  qv::test::TempDir dirs[2];
  const char* names[2] = {"first", "second"};
  const char16_t* calls[2] = {u"first", u"second"};
  for (int round = 0; round < 3; ++round) {
    for (int m = 0; m < 2; ++m) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << names[m]);
      qv::Machine& machine = qv::Machine::Open(dirs[m].Path());
      EXPECT_EQ(machine.Knob("user"), round == 0 ? std::nullopt : std::optional<std::string>(names[m]));
      machine.SetKnob("user", names[m]);
      machine.SetKnob("round", std::to_string(round));
      EXPECT_EQ(machine.Knob("user"), names[m]);
      EXPECT_EQ(machine.Knob("round"), std::to_string(round));
      qv::LogCall(qv::LoggedCall{"MessageBoxW", {calls[m]}, 0, round, true});
      EXPECT_EQ(LoggedFirstTexts(), std::vector<std::u16string>(round + 1, calls[m]));
    }
  }
  qv::Machine::Close();
}

// Another process rebuilds the tables with their columns in another order and a column more, as a
// later version of the machine's set-up might: statements kept from before read and write by name.
TEST_F(KeptStatementTest, StatementsKeptBeforeATableIsRebuiltReadAndWriteTheNewTable) {
  machine().SetKnob("user", "alice");
  ASSERT_EQ(machine().Knob("user"), "alice");
  qv::LogCall(qv::LoggedCall{"MessageBoxW", {u"before"}, 16, 1, true});
  ASSERT_EQ(LoggedFirstTexts(), std::vector<std::u16string>{u"before"});

  OtherConnection other;
  ASSERT_EQ(
      other.Exec("BEGIN;"
                 "CREATE TABLE knobs2(note TEXT, value TEXT NOT NULL, name TEXT PRIMARY KEY);"
                 "INSERT INTO knobs2(note, value, name) SELECT 'moved', 'bob', name FROM knobs;"
                 "DROP TABLE knobs; ALTER TABLE knobs2 RENAME TO knobs;"
                 "CREATE TABLE calls2(shown INTEGER NOT NULL, result INTEGER NOT NULL, flags INTEGER NOT NULL,"
                 " texts TEXT NOT NULL, function TEXT NOT NULL, note TEXT,"
                 " seq INTEGER PRIMARY KEY AUTOINCREMENT);"
                 "INSERT INTO calls2(seq, function, texts, flags, result, shown)"
                 " SELECT seq, function, texts, flags, result, shown FROM user_calls;"
                 "INSERT INTO calls2(function, texts, flags, result, shown) VALUES('ShellExecuteW', 'other', 5, 42, 0);"
                 "DROP TABLE user_calls; ALTER TABLE calls2 RENAME TO user_calls;"
                 "COMMIT"),
      "");

  EXPECT_EQ(machine().Knob("user"), "bob");
  machine().SetKnob("user", "carol");
  machine().SetKnob("locale", "1041");
  EXPECT_EQ(machine().Knob("user"), "carol");
  EXPECT_EQ(machine().Knob("locale"), "1041");
  qv::LogCall(qv::LoggedCall{"MessageBoxW", {u"after"}, 48, 2, true});
  const auto logged = qv::MachineLoggedCalls();
  ASSERT_EQ(logged.size(), 3u);
  struct Expected {
    const char* function;
    const char16_t* text;
    std::int64_t flags, result;
    bool shown;
  } expected[] = {{"MessageBoxW", u"before", 16, 1, true},
                  {"ShellExecuteW", u"other", 5, 42, false},
                  {"MessageBoxW", u"after", 48, 2, true}};
  for (std::size_t i = 0; i < logged.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(logged[i].function, expected[i].function);
    EXPECT_EQ(logged[i].texts, std::vector<std::u16string>{expected[i].text});
    EXPECT_EQ(logged[i].flags, expected[i].flags);
    EXPECT_EQ(logged[i].result, expected[i].result);
    EXPECT_EQ(logged[i].shown, expected[i].shown);
  }
}

// The call log read again after another process logged or cleared sees its rows at once.
TEST_F(KeptStatementTest, CallLogReadsSeeAnotherProcessesCommits) {
  qv::LogCall(qv::LoggedCall{"MessageBoxW", {u"mine"}, 0, 1, true});
  ASSERT_EQ(LoggedFirstTexts(), std::vector<std::u16string>{u"mine"});
  OtherConnection other;
  ASSERT_EQ(other.Exec("INSERT INTO user_calls(function, texts, flags, result, shown)"
                       " VALUES('MessageBoxW', 'theirs', 0, 1, 1)"),
            "");
  EXPECT_EQ(LoggedFirstTexts(), (std::vector<std::u16string>{u"mine", u"theirs"}));
  ASSERT_EQ(other.Exec("DELETE FROM user_calls WHERE texts = 'mine'"), "");
  EXPECT_EQ(LoggedFirstTexts(), std::vector<std::u16string>{u"theirs"});
  qv::ClearLoggedCalls();
  EXPECT_TRUE(LoggedFirstTexts().empty());
}

}  // namespace
