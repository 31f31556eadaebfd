/*
 * Runs SQLite statements on the machine database and turns their failures into Win32 errors. A
 * caller builds a DbStatement, binds parameters counted from 1, steps it and reads columns counted
 * from 0. A failed bind or step throws SqlError, which GuardDbCall catches and maps through
 * Win32ErrorFromSqlite, so code run inside it needs no error checks of its own.
 */
#include "platform/registry/db_statement.h"

#include <sqlite3.h>

#include <new>
#include <stdexcept>

#include "platform/base/win_errors.h"
#include "platform/machine/machine.h"

namespace qv {

DbStatement::DbStatement(MachineDb& db, const char* sql) : machineDb_(db), sql_(sql), db_(db.Handle()) {
  stmt_ = db.TakeStatement(sql);
  // A throw here means the object was never built, so the destructor does not run and no null
  // statement is given back.
  if (!stmt_) throw SqlError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
}

DbStatement::~DbStatement() { machineDb_.ReturnStatement(sql_.c_str(), stmt_); }

namespace {
void Check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK) throw SqlError{rc, sqlite3_errmsg(db)};
}
}  // namespace

DbStatement& DbStatement::Bind(int index, std::int64_t value) {
  Check(db_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

DbStatement& DbStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
  // away before Step.
  Check(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

DbStatement& DbStatement::BindBlob(int index, const void* data, std::size_t size) {
  // sqlite3_bind_blob64 with a null pointer would bind NULL, which a NOT NULL column refuses and
  // which "=" never matches; a zero-length zeroblob is a real empty BLOB.
  if (size == 0) Check(db_, sqlite3_bind_zeroblob(stmt_, index, 0));
  else Check(db_, sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT));
  return *this;
}

DbStatement& DbStatement::BindNull(int index) {
  Check(db_, sqlite3_bind_null(stmt_, index));
  return *this;
}

bool DbStatement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqlError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
}

void DbStatement::Run() {
  while (Step()) {
  }
}

void DbStatement::Reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound parameters, so they are cleared apart to stop old values from
  // leaking into the next run.
  sqlite3_clear_bindings(stmt_);
}

std::int64_t DbStatement::Int(int column) { return sqlite3_column_int64(stmt_, column); }

bool DbStatement::IsNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string DbStatement::Text(int column) {
  // The text is fetched before its size because the fetch may convert the column, and the size
  // then counts the converted bytes.
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::vector<std::uint8_t> DbStatement::Blob(int column) {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  // SQLite gives a null pointer for an empty BLOB as well as for NULL; both become an empty
  // vector, and IsNull tells them apart.
  if (!data || size <= 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

SqlError LastSqlError(MachineDb& db) {
  return SqlError{sqlite3_extended_errcode(db.Handle()), sqlite3_errmsg(db.Handle())};
}

DWORD Win32ErrorFromSqlite(int code) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, 266 & 0xFF is
  // 10, which is SQLITE_IOERR, so the answer is ERROR_CANTWRITE.
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR: return ERROR_CANTWRITE;
    default: return ERROR_BADDB;
  }
}

DWORD GuardDbCall(const std::function<DWORD(MachineDb&)>& body) {
  MachineDb* db = nullptr;
  try {
    db = &Machine::Current().Db();
  } catch (const std::logic_error&) {
    return ERROR_CANTOPEN;
  }
  // Holding the connection lock for the whole call keeps the connection's last error ours.
  std::lock_guard lock(db->Mutex());
  try {
    return body(*db);
  } catch (const SqlError& e) {
    return Win32ErrorFromSqlite(e.code);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::runtime_error&) {
    // MachineDb::Exec (BEGIN, COMMIT, schema) reports failures as text; the code is on the connection.
    int code = sqlite3_extended_errcode(db->Handle());
    return code == SQLITE_OK ? ERROR_BADDB : Win32ErrorFromSqlite(code);
  }
}

}  // namespace qv
