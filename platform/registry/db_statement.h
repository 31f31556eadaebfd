// Small SQLite helpers shared by the platform components that keep their state in machine.db
// (registry, spooler): a prepared statement that throws SqlError with the SQLite result code, and
// the Win32 error that a failed database call is reported as.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class MachineDb;

// A failed SQLite call; `code` is the (extended) SQLite result code.
struct SqlError {
  int code = 0;
  std::string message;
};

// A statement taken from the machine database's kept statements and given back, reset, when destroyed.
class DbStatement {
 public:
  DbStatement(MachineDb& db, const char* sql);
  ~DbStatement();
  DbStatement(const DbStatement&) = delete;
  DbStatement& operator=(const DbStatement&) = delete;

  DbStatement& Bind(int index, std::int64_t value);
  DbStatement& Bind(int index, std::string_view text);
  // Binds bytes as a BLOB; an empty span binds an empty BLOB (never NULL).
  DbStatement& BindBlob(int index, const void* data, std::size_t size);
  DbStatement& BindNull(int index);

  // Steps once: true while a row is available, false when done; throws SqlError on failure.
  bool Step();
  // Steps to completion (statements without rows).
  void Run();
  void Reset();

  std::int64_t Int(int column);
  bool IsNull(int column);
  std::string Text(int column);
  std::vector<std::uint8_t> Blob(int column);

 private:
  MachineDb& machineDb_;
  std::string sql_;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The database's last error as a SqlError (for code that called sqlite directly).
SqlError LastSqlError(MachineDb& db);

// The Win32 error a failed machine.db call stands for: a damaged database is
// ERROR_REGISTRY_CORRUPT, a read-only one ERROR_ACCESS_DENIED, full or failing storage ERROR_CANTWRITE.
DWORD Win32ErrorFromSqlite(int code);

// Runs `body` with the machine's database under its connection lock, turning every failure into a
// Win32 error: database errors through Win32ErrorFromSqlite, no open machine into ERROR_CANTOPEN,
// exhausted memory into ERROR_NOT_ENOUGH_MEMORY. `body` returns a Win32 error itself.
DWORD GuardDbCall(const std::function<DWORD(MachineDb&)>& body);

}  // namespace qv
