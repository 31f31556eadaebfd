#include "platform/machine/machine.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/machine/kept_statement.h"

namespace qv {
namespace {

std::mutex g_machineMutex;
std::unique_ptr<Machine> g_machine;
unsigned g_generation = 0;
thread_local int t_transactionDepth = 0;
// The connection's changed rows when this thread's outermost write transaction began.
thread_local std::int64_t t_changesAtBegin = 0;

bool Writable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
  return std::filesystem::path(file.string() + suffix);
}

// Gives the write-ahead log and its index the database file's permissions when this process owns
// them: they outlive every connection, and whoever may write machine.db must be able to write them.
void MatchLogModes(const std::filesystem::path& file) {
  struct stat db {};
  if (::stat(file.c_str(), &db) != 0) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const auto side = WithSuffix(file, suffix);
    struct stat st {};
    if (::stat(side.c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    if ((st.st_mode & 07777) != (db.st_mode & 07777)) ::chmod(side.c_str(), db.st_mode & 07777);
  }
}

// Percent-escapes a path for a "file:" URI.
std::string FileUri(const std::filesystem::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

}  // namespace

MachineDb::MachineDb(const std::filesystem::path& file) {
  // A database that exists but that this process cannot write (another user's root, a read-only
  // mount, a log or index left by another user that this one may not write) is opened read-only
  // rather than failing every call.
  std::error_code error;
  const auto wal = WithSuffix(file, "-wal"), shm = WithSuffix(file, "-shm");
  const bool exists = std::filesystem::exists(file, error);
  readOnly_ = exists && (!Writable(file) || !Writable(file.parent_path()) ||
                         (std::filesystem::exists(wal, error) && !Writable(wal)) ||
                         (std::filesystem::exists(shm, error) && !Writable(shm)));
  std::string target = file.string();
  int mode = readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (readOnly_) {
    // A reader that may not write the folder cannot make the log and its index. With neither there
    // the database file holds everything (the log is emptied when the last writer closes), and is
    // read as it is; a writer that starts later is not seen. With only one of them it cannot be
    // read safely.
    const bool hasWal = std::filesystem::exists(wal, error), hasShm = std::filesystem::exists(shm, error);
    if (!hasWal && !hasShm) {
      target = FileUri(file) + "?immutable=1";
      mode |= SQLITE_OPEN_URI;
    } else if (!hasWal || !hasShm) {
      throw std::runtime_error("cannot read " + file.string() + ": its write-ahead log or index is missing and " +
                               "this process may not make it; open it once as its owner");
    }
  }
  int rc = sqlite3_open_v2(target.c_str(), &db_, mode | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file.string() + ": " + message);
  }
  // Two processes (settings and printing) share one machine: wait for each other's writes.
  sqlite3_busy_timeout(db_, 30000);
  if (readOnly_) return;
  // The write-ahead log and its index stay when the last connection closes, so that a process that
  // cannot create them (the root read-only to it) can still read the database. The log is emptied
  // as it closes: the database file alone holds the data.
  int persist = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  try {
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA journal_size_limit=0");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("CREATE TABLE IF NOT EXISTS knobs(name TEXT PRIMARY KEY, value TEXT NOT NULL)");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  MatchLogModes(file);
}

MachineDb::~MachineDb() {
  for (auto& [sql, statements] : idleStatements_)
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  sqlite3_finalize(dataVersion_);
  sqlite3_close(db_);
}

sqlite3_stmt* MachineDb::TakeStatement(const char* sql) {
  {
    std::lock_guard lock(statementsMutex_);
    auto idle = idleStatements_.find(sql);
    if (idle != idleStatements_.end() && !idle->second.empty()) {
      sqlite3_stmt* statement = idle->second.back();
      idle->second.pop_back();
      return statement;
    }
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return statement;
}

void MachineDb::ReturnStatement(const char* sql, sqlite3_stmt* statement) {
  if (!statement) return;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  // A statement nested in itself (a walk that queries its own table) needs a second one; a few idle
  // copies are enough for any depth seen, the rest are dropped.
  constexpr std::size_t kIdlePerText = 4;
  std::lock_guard lock(statementsMutex_);
  auto& idle = idleStatements_[sql];
  if (idle.size() < kIdlePerText) idle.push_back(statement);
  else sqlite3_finalize(statement);
}

KeptStatement::KeptStatement(MachineDb& db, const char* sql) : db_(db), sql_(sql), stmt_(db.TakeStatement(sql)) {
  if (!stmt_) Fail();
}

KeptStatement::~KeptStatement() { db_.ReturnStatement(sql_, stmt_); }

void KeptStatement::Text(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void KeptStatement::Int(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

bool KeptStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) Fail();
  return false;
}

std::string KeptStatement::ColumnText(int column) {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::int64_t KeptStatement::ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }

void KeptStatement::Fail() { throw std::runtime_error(std::string("machine.db: ") + sqlite3_errmsg(db_.Handle())); }

std::uint64_t MachineDb::ChangeStamp() {
  // SQLite's data version moves only with other connections' commits; this connection's own writes
  // are counted by their writers.
  if (!dataVersion_ && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK) {
    dataVersion_ = nullptr;
    return ++localChanges_;  // nothing to compare with: every call counts as a change
  }
  std::int64_t version = sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
  sqlite3_reset(dataVersion_);
  if (version < 0 || version != lastDataVersion_) {
    lastDataVersion_ = version;
    ++localChanges_;
  }
  return localChanges_;
}

std::uint64_t MachineDb::DataStamp() {
  const std::uint64_t changes = ChangeStamp();
  const std::int64_t ownRows = sqlite3_total_changes64(db_) - rowsNoCacheReads_;
  if (changes != dataStampChanges_ || ownRows != dataStampRows_) {
    dataStampChanges_ = changes;
    dataStampRows_ = ownRows;
    ++dataStamp_;
  }
  return dataStamp_;
}

MachineDb::RowsNoCacheReads::RowsNoCacheReads(MachineDb& db)
    : db_(db), before_(sqlite3_total_changes64(db.db_)) {}

MachineDb::RowsNoCacheReads::~RowsNoCacheReads() {
  db_.rowsNoCacheReads_ += sqlite3_total_changes64(db_.db_) - before_;
}

void MachineDb::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("machine.db: " + message);
  }
}

int MachineDb::StepKept(const char* sql) {
  sqlite3_stmt* statement = TakeStatement(sql);
  if (!statement) return sqlite3_errcode(db_);
  const int result = sqlite3_step(statement);
  ReturnStatement(sql, statement);
  return result;
}

void MachineDb::ExecKept(const char* sql) {
  const int result = StepKept(sql);
  if (result != SQLITE_DONE && result != SQLITE_ROW)
    throw std::runtime_error(std::string("machine.db: ") + sqlite3_errstr(result));
}

void MachineDb::EnsureSchema(std::string_view component, const char* ddl) {
  std::lock_guard lock(schemaMutex_);
  std::string tag = "|" + std::string(component) + "|";
  if (schemasDone_.find(tag) != std::string::npos) return;
  // A read-only database is used as it was set up. Tables never made there are made empty in this
  // connection's temporary schema, so that reads of a part never used on this machine find nothing
  // rather than failing.
  if (readOnly_) {
    std::vector<std::string> missing;
    bool anyPresent = false;
    const std::string_view text(ddl);
    const std::string_view create = "CREATE TABLE IF NOT EXISTS ";
    for (std::size_t at = text.find(create); at != std::string_view::npos; at = text.find(create, at + 1)) {
      std::size_t begin = at + create.size(), end = begin;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      std::string name(text.substr(begin, end - begin));
      KeptStatement present(*this, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?");
      present.Text(1, name);
      bool found = false;
      try {
        found = present.Step();
      } catch (const std::runtime_error&) {
        // Unreadable counts as missing: the temporary schema then stands in for it.
      }
      if (found) anyPresent = true;
      else missing.push_back(name);
    }
    if (!missing.empty()) {
      // With none of them present the whole set-up (its seed rows too) goes to the temporary
      // schema; otherwise only the missing tables, empty.
      std::string temp;
      if (!anyPresent) {
        temp = ddl;
        for (std::size_t at = temp.find(create); at != std::string::npos; at = temp.find(create, at + 1))
          temp.replace(at, 6, "CREATE TEMP");
      } else {
        for (const auto& name : missing) {
          std::size_t at = text.find(std::string(create) + name);
          std::size_t end = at;
          int depth = 0;
          while (end < text.size()) {
            if (text[end] == '(') ++depth;
            if (text[end] == ')' && --depth == 0) break;
            ++end;
          }
          temp += "CREATE TEMP" + std::string(text.substr(at + 6, end + 1 - (at + 6))) + ";";
        }
      }
      Exec(temp.c_str());
    }
    schemasDone_ += tag;
    return;
  }
  Transaction tx(*this);
  Exec(ddl);
  tx.Commit();
  schemasDone_ += tag;
}

Transaction::Transaction(MachineDb& db) : db_(db), lock_(db.Mutex()) {
  if (t_transactionDepth++ == 0) {
    outer_ = true;
    t_changesAtBegin = sqlite3_total_changes64(db_.Handle());
    try {
      db_.ExecKept(db_.IsReadOnly() ? "BEGIN" : "BEGIN IMMEDIATE");
    } catch (...) {
      --t_transactionDepth;
      throw;
    }
  }
}

void Transaction::Commit() {
  if (done_) return;
  if (outer_) db_.ExecKept("COMMIT");
  done_ = true;
}

Transaction::~Transaction() {
  if (!done_ && outer_) {
    // What was read inside it may have been undone, unless it changed nothing (a write refused
    // before it began, such as one through a handle without the right).
    const bool changed = sqlite3_total_changes64(db_.Handle()) != t_changesAtBegin;
    db_.StepKept("ROLLBACK");
    if (changed) db_.NoteChange();
  }
  --t_transactionDepth;
}

ReadTransaction::ReadTransaction(MachineDb& db) : db_(db), lock_(db.Mutex()) {
  if (t_transactionDepth++ == 0) {
    outer_ = true;
    try {
      db_.ExecKept("BEGIN");
    } catch (...) {
      --t_transactionDepth;
      throw;
    }
  }
}

ReadTransaction::~ReadTransaction() {
  if (outer_) db_.StepKept("COMMIT");
  --t_transactionDepth;
}

Machine::Machine(std::filesystem::path root, unsigned generation) : root_(std::move(root)), generation_(generation) {
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  if (ec) throw std::runtime_error("cannot create machine root " + root_.string() + ": " + ec.message());
  // The colour folder is where the colour-profile page's browser starts.
  for (const char* dir :
       {"drive_c/Windows/System32/spool/drivers/W32X86/3", "drive_c/Windows/System32/spool/drivers/color",
        "drive_c/Windows/Temp", "drive_c/Users", "spool"}) {
    std::filesystem::create_directories(root_ / dir, ec);
    if (ec) throw std::runtime_error("cannot prepare machine root " + root_.string() + ": " + ec.message());
  }
  db_ = std::make_unique<MachineDb>(root_ / "machine.db");
}

Machine::~Machine() = default;

Machine& Machine::Open(const std::filesystem::path& root) {
  // `root` may be the current machine's own Root(): take it before that machine goes away.
  std::filesystem::path absoluteRoot = std::filesystem::absolute(root);
  std::lock_guard lock(g_machineMutex);
  g_machine.reset();
  g_machine.reset(new Machine(std::move(absoluteRoot), ++g_generation));
  return *g_machine;
}

void Machine::Close() {
  std::lock_guard lock(g_machineMutex);
  g_machine.reset();
}

Machine& Machine::Current() {
  std::lock_guard lock(g_machineMutex);
  if (!g_machine) throw std::logic_error("no machine root is open");
  return *g_machine;
}

bool Machine::IsOpen() {
  std::lock_guard lock(g_machineMutex);
  return g_machine != nullptr;
}

std::filesystem::path Machine::DefaultRoot() {
  if (const char* env = std::getenv("QV_ROOT"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/root") / ".local/share/qv";
}

std::optional<std::string> Machine::Knob(std::string_view name) {
  std::lock_guard lock(db_->Mutex());
  std::uint64_t stamp = db_->ChangeStamp();
  if (stamp != knobsStamp_) {
    knobs_.clear();
    knobsStamp_ = stamp;
  }
  if (auto cached = knobs_.find(name); cached != knobs_.end()) return cached->second;
  std::optional<std::string> value;
  try {
    // Preparing reads the schema too, and fails as the read would.
    KeptStatement st(*db_, "SELECT value FROM knobs WHERE name = ?");
    st.Text(1, name);
    if (st.Step()) value = st.ColumnText(0);
  } catch (const std::runtime_error&) {
    // A database that cannot be read now (locked past the wait, an I/O error) has no knob set for
    // this read: callers fall back to their defaults, and the next read asks again.
    return std::nullopt;
  }
  knobs_.emplace(std::string(name), value);
  return value;
}

namespace {

void CheckWritable(MachineDb& db) {
  if (db.IsReadOnly()) throw std::runtime_error("machine.db is read-only: this process cannot write the machine root");
}

}  // namespace

void Machine::SetKnob(std::string_view name, std::string_view value) {
  CheckWritable(*db_);
  Transaction tx(*db_);
  KeptStatement st(
      *db_, "INSERT INTO knobs(name, value) VALUES(?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  st.Text(1, name);
  st.Text(2, value);
  db_->NoteChange();
  st.Step();
  tx.Commit();
}

void Machine::ClearKnob(std::string_view name) {
  CheckWritable(*db_);
  Transaction tx(*db_);
  KeptStatement st(*db_, "DELETE FROM knobs WHERE name = ?");
  st.Text(1, name);
  db_->NoteChange();
  // A delete the database refuses throws as a refused set does: the knob keeps its value and the
  // caller learns that it does.
  st.Step();
  tx.Commit();
}

}  // namespace qv
