// A transaction's BEGIN, COMMIT and ROLLBACK, run from statements the connection keeps prepared:
// every registry and spooler call runs two of them, and parsing them anew cost more than most of
// those calls' own queries.
#pragma once

#include "platform/machine/machine.h"

namespace qv {

// SQLite's result code of the statement.
int StepKept(MachineDb& db, const char* sql);
// Throws std::runtime_error on failure, as MachineDb::Exec does.
void ExecKept(MachineDb& db, const char* sql);

}  // namespace qv
