// The machine's log of calls made to recording stand-ins (message boxes, shell execute, debugger
// output, the outside libraries). Each call is kept in process memory and in machine.db, so that
// qvhost can list what another process asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace qv {

struct LoggedCall {
  std::string function;               // "MessageBoxW", "ShellExecuteW", "TAV_LoadTAV32", ...
  std::vector<std::u16string> texts;  // the call's text arguments in argument order (absent ones empty)
  std::int64_t flags = 0;             // style / show command
  std::int64_t result = 0;            // what the call answered
  bool shown = true;                  // false when a box was not shown (do-not-show-again ticked)
  HWND owner = nullptr;               // a box's owner window; kept in this process's record only
};

// The process keeps its newest calls only: a long job calls the outside libraries per glyph row.
inline constexpr std::size_t kProcessCallsKept = 10000;

// Appends a call; written to machine.db too when a machine is open.
void LogCall(LoggedCall call);
// The calls this process logged on the current machine since it was opened or since the last
// ClearLoggedCalls, oldest first (the newest kProcessCallsKept of them).
std::vector<LoggedCall> ProcessLoggedCalls();
// The calls logged on the current machine by any process, oldest first.
std::vector<LoggedCall> MachineLoggedCalls();
// Forgets the calls of this process and of the machine.
void ClearLoggedCalls();

}  // namespace qv
