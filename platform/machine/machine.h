// The machine root: one folder that stands for the Windows machine. It holds drive_c/ (the system
// drive), spool/ (job files) and machine.db (registry, spooler state and the machine's knobs).
// All platform state hangs off the current machine; a test opens a fresh one, qvhost opens the one
// named by --root or $QV_ROOT.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class MachineDb;

class Machine {
 public:
  // Opens (creating when missing) the machine at `root` and makes it the process's current machine.
  // Throws std::runtime_error with a clear text when the root or its database cannot be used.
  static Machine& Open(const std::filesystem::path& root);
  // Forgets the current machine (tests call this on tear-down).
  static void Close();
  // The current machine; throws std::logic_error when none is open.
  static Machine& Current();
  static bool IsOpen();
  // The folder qvhost uses when no --root is given: $QV_ROOT, else ~/.local/share/qv.
  static std::filesystem::path DefaultRoot();

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path DriveC() const { return root_ / "drive_c"; }
  std::filesystem::path SpoolDir() const { return root_ / "spool"; }
  MachineDb& Db() { return *db_; }

  // Knobs: named settings of the machine (clock, user, locale, version, ...). Names are the
  // kernel's; a missing knob answers nullopt and its reader applies the default. Reads are served
  // from a cache that is dropped whenever the database changed (MachineDb::ChangeStamp), so that
  // a knob asked on every call of a stand-in costs no query.
  std::optional<std::string> Knob(std::string_view name);
  void SetKnob(std::string_view name, std::string_view value);
  void ClearKnob(std::string_view name);

  // Bumps on every Open, so caches keyed by machine can tell a fresh machine from the old one.
  unsigned Generation() const { return generation_; }

  ~Machine();

 private:
  explicit Machine(std::filesystem::path root, unsigned generation);
  std::filesystem::path root_;
  std::unique_ptr<MachineDb> db_;
  unsigned generation_;
  std::map<std::string, std::optional<std::string>, std::less<>> knobs_;  // guarded by the db's mutex
  std::uint64_t knobsStamp_ = 0;
};

// Thin SQLite access shared by the platform components. Every public platform call that changes
// state runs inside one Transaction, so a second process sees all of it or none of it.
class MachineDb {
 public:
  // Opens for reading and writing; a database that exists but that this process cannot write (the
  // file or its folder not writable) is opened read-only: reads are answered, set-up is skipped and
  // writes fail as SQLITE_READONLY (ERROR_ACCESS_DENIED to the platform's callers).
  explicit MachineDb(const std::filesystem::path& file);
  ~MachineDb();
  MachineDb(const MachineDb&) = delete;
  MachineDb& operator=(const MachineDb&) = delete;

  sqlite3* Handle() { return db_; }
  bool IsReadOnly() const { return readOnly_; }
  // Runs statements without results; throws std::runtime_error on failure.
  void Exec(const char* sql);
  // One statement without results (a transaction's BEGIN, COMMIT or ROLLBACK) from a prepared copy
  // the connection keeps: every registry and spooler call runs two, and parsing them anew cost more
  // than most of those calls' own queries. StepKept answers SQLite's result code; ExecKept throws as
  // Exec does.
  int StepKept(const char* sql);
  void ExecKept(const char* sql);
  // Creates a component's tables once per machine (CREATE TABLE IF NOT EXISTS ...).
  void EnsureSchema(std::string_view component, const char* ddl);
  // Serialises this process's use of the connection; held for the length of a transaction.
  std::recursive_mutex& Mutex() { return mutex_; }
  // A number that differs from its last value whenever the data may have changed: another
  // connection committed, or this one made a change that its writer noted (NoteChange) or rolled a
  // transaction back. Caches of the data compare it; call it with Mutex() held.
  std::uint64_t ChangeStamp();
  // ChangeStamp that also moves whenever this connection changed rows, for caches of data that any
  // of this process's own calls may write (a printer's record, the registry); with Mutex() held.
  std::uint64_t DataStamp();
  void NoteChange() { ++localChanges_; }

  // Rows this connection changes that no cache keyed on DataStamp reads: a spooling job's page and
  // byte counts, written at every page's end. Counted apart, they leave DataStamp where it was, so
  // that each page does not send the font substitutes and the printer look-ups back to the
  // database. Held around such a write, with Mutex() held.
  class RowsNoCacheReads {
   public:
    explicit RowsNoCacheReads(MachineDb& db);
    ~RowsNoCacheReads();
    RowsNoCacheReads(const RowsNoCacheReads&) = delete;
    RowsNoCacheReads& operator=(const RowsNoCacheReads&) = delete;

   private:
    MachineDb& db_;
    std::int64_t before_;
  };

  // Prepared statements are kept by their SQL text and handed out again: preparing costs more than
  // most of the registry's and spooler's queries. TakeStatement answers an idle statement of that
  // text or prepares a new one (nullptr on failure, with the error on the connection);
  // ReturnStatement resets it and keeps it for the next taker.
  sqlite3_stmt* TakeStatement(const char* sql);
  void ReturnStatement(const char* sql, sqlite3_stmt* statement);

 private:
  sqlite3* db_ = nullptr;
  std::mutex statementsMutex_;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idleStatements_;
  sqlite3_stmt* dataVersion_ = nullptr;  // PRAGMA data_version, prepared once
  std::int64_t lastDataVersion_ = -1;
  std::uint64_t dataStamp_ = 0, dataStampChanges_ = 0;
  std::int64_t dataStampRows_ = 0;
  std::uint64_t localChanges_ = 0;
  bool readOnly_ = false;
  std::recursive_mutex mutex_;
  std::mutex schemaMutex_;
  std::string schemasDone_;
  std::int64_t rowsNoCacheReads_ = 0;  // changed under RowsNoCacheReads
};

// One write transaction (BEGIN IMMEDIATE ... COMMIT; a plain BEGIN on a read-only database, whose
// writes then fail); rolls back when destroyed uncommitted.
// Nested transactions on the same thread join the outer one.
class Transaction {
 public:
  explicit Transaction(MachineDb& db);
  ~Transaction();
  void Commit();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  MachineDb& db_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool outer_ = false;
  bool done_ = false;
};

// One read transaction (BEGIN ... COMMIT): the calls made while it lives see one state of the
// database, whatever other processes commit meanwhile. Transactions nested inside join it, so hold
// it for reads only. Nested inside another transaction it joins that one.
class ReadTransaction {
 public:
  explicit ReadTransaction(MachineDb& db);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  MachineDb& db_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool outer_ = false;
};

}  // namespace qv
