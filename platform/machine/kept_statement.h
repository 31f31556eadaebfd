// A statement of the machine's own tables (knobs, the call log) taken from the connection's kept
// statements (MachineDb::TakeStatement) and given back, reset, when it goes: knobs are written at
// every scripted step and the call log at every recorded call, and parsing their SQL anew each
// time cost more than the write. Failures throw std::runtime_error. Defined beside the connection
// in machine.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace qv {

class MachineDb;

class KeptStatement {
 public:
  KeptStatement(MachineDb& db, const char* sql);
  ~KeptStatement();
  KeptStatement(const KeptStatement&) = delete;
  KeptStatement& operator=(const KeptStatement&) = delete;

  void Text(int index, std::string_view text);
  void Int(int index, std::int64_t value);
  // True while a row is available, false when done.
  bool Step();
  std::string ColumnText(int column);
  std::int64_t ColumnInt(int column);

 private:
  [[noreturn]] void Fail();
  MachineDb& db_;
  const char* sql_;
  sqlite3_stmt* stmt_;
};

}  // namespace qv
