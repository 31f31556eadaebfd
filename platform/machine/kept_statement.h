// A statement of the machine database's own tables (knobs, the call log) taken from the
// connection's kept statements and given back, reset, when it goes: the knobs and the call log are
// written on every scripted step and every recorded call, and parsing their SQL anew each time
// cost more than the write.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace qv::detail {

class KeptStatement {
 public:
  KeptStatement(MachineDb& db, const char* sql) : db_(db), sql_(sql), stmt_(db.TakeStatement(sql)) {
    if (!stmt_) Fail();
  }
  ~KeptStatement() { db_.ReturnStatement(sql_, stmt_); }
  KeptStatement(const KeptStatement&) = delete;
  KeptStatement& operator=(const KeptStatement&) = delete;

  void Text(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Int(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  // True while a row is available, false when done; throws on failure.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  std::string ColumnText(int column) {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  std::int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error(std::string("machine.db: ") + sqlite3_errmsg(db_.Handle())); }
  MachineDb& db_;
  const char* sql_;
  sqlite3_stmt* stmt_;
};

}  // namespace qv::detail
